// Style files (.rst reports, .rsg graphs): the writer and the reader of the Report
// extension's SaveRptStyle and LoadRptStyle.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace px = pyx::platform;

namespace {

// Passed to QoUtErrorPost as the source of an error, so a report tells whether the writer or the
// reader posted it.
constexpr const char* kSaveSource = "QoRptSave";
constexpr const char* kLoadSource = "QoRptLoad";

char* Dup(const std::string& s) {
  QoErr e;
  return QoDbNewText(s, e);
}

// Makes one owned value for the records' optional pointer fields, where null means "not set".
// Returns null when the allocation fails, so callers check the pointer before writing through it.
template <typename T>
T* NewValue(T v) {
  QoErr e;
  auto* p = static_cast<T*>(QoMMemAlloc(1, sizeof(T), e));
  if (p) *p = v;
  return p;
}

// Frees the old text and puts an owned copy in its place. The value comes in as a std::string, so
// a char pointer into the field itself has already been copied by the time the field is freed.
void Replace(char*& field, const std::string& value) {
  QoErr e;
  QoMMemFree(field, e);
  field = Dup(value);
}

const char* YesNo(int32_t flag) { return flag ? "Yes" : "No"; }

// ---- writing

void WriteElement(FILE* f, const QoTRptElement* el) {
  std::fprintf(f, "\nBEGIN Element\n");
  if (el->Name) std::fprintf(f, "\tName\t\t%s\n", el->Name);
  std::fprintf(f, "\tIsIndepVar\t\t%s\n", YesNo(el->IsIndepVar));
  if (el->IndepVarName) std::fprintf(f, "\tIndepVarName\t\t%s\n", el->IndepVarName);
  if (el->Title) std::fprintf(f, "\tTitle\t\t%s\n", el->Title);
  std::fprintf(f, "\tNameInTitle\t\t%s\n", YesNo(el->NameInTitle));
  if (el->Service) std::fprintf(f, "\tService\t\t%s\n", el->Service);
  if (el->Type) std::fprintf(f, "\tType\t\t%s\n", el->Type);
  if (el->Element) std::fprintf(f, "\tElement\t\t%s\n", el->Element);
  if (el->Format) std::fprintf(f, "\tFormat\t\t%s\n", el->Format);
  if (el->ColumnWidth) std::fprintf(f, "\tColumnWidth\t\t%d\n", *el->ColumnWidth);
  std::fprintf(f, "\tSumAllowedMask\t\t%u\n", el->SumAllowedMask);
  std::fprintf(f, "\tSummaryOnly\t\t%s\n", YesNo(el->SummaryOnly));
  if (el->SumRequestMask) std::fprintf(f, "\tSumRequestMask\t\t%u\n", *el->SumRequestMask);
  std::fprintf(f, "\tDataType\t\t%d\n", el->DataType);
  std::fprintf(f, "\tUnitType\t\t%d\n", el->UnitType);
  std::fprintf(f, "\tLineStyle\t\t%d\n\tLineWidth\t\t%d\n\tLineColor\t\t%d\n", el->LineStyle,
               el->LineWidth, el->LineColor);
  std::fprintf(f, "\tPointStyle\t\t%d\n\tPointSize\t\t%d\n\tPointColor\t\t%d\n", el->PointStyle,
               el->PointSize, el->PointColor);
  // UseScenUnits has to stay the last keyword of the element: ReadElement stops its keyword loop
  // there, and a line written after it would not be read.
  if (el->UseScenUnits) {
    std::fprintf(f, "\tUseScenUnits\t\tYes\n");
  } else {
    std::fprintf(f, "\tUseScenUnits\t\tNo\n");
    // The Units block is written even when the element has no unit list, so the reader finds a
    // block of its own after every "No".
    std::fprintf(f, "BEGIN Units\n");
    QoErr e;
    if (el->Units) QoDbUnitsSave(f, el->Units, e);
    std::fprintf(f, "END Units\n");
  }
  std::fprintf(f, "END Element\n");
}

// Intervals are held as epoch seconds and stored as UTCG dates; ReadInterval converts them back.
// The buffers start zeroed, so a conversion that writes nothing leaves an empty text to print. The
// 17 digits are enough to carry a double into the converter unchanged.
void WriteInterval(FILE* f, const QoTUtInterval* iv) {
  char start[QO_UT_TEXT_SIZE] = {}, stop[QO_UT_TEXT_SIZE] = {}, in[64];
  QoErr e;
  std::snprintf(in, sizeof in, "%.17g", iv->start);
  QoUtDateConvert(in, QO_DATE_EPSEC, start, QO_DATE_UTCG, e);
  std::snprintf(in, sizeof in, "%.17g", iv->stop);
  QoUtDateConvert(in, QO_DATE_EPSEC, stop, QO_DATE_UTCG, e);
  std::fprintf(f, "\nBEGIN Interval\n\tStart\t\t%s\n\tStop\t\t%s\nEND Interval\n", start, stop);
}

// Writes a section's own fields, then its counts, then the interval and line blocks. The counts
// come first because the reader makes that many records before it looks for the blocks that fill
// them.
void WriteSection(FILE* f, const QoTRptSection* s) {
  std::fprintf(f, "\nBEGIN Section\n");
  if (s->Name) std::fprintf(f, "\tName\t\t%s\n", s->Name);
  if (s->ClassName) std::fprintf(f, "\tClassName\t\t%s\n", s->ClassName);
  if (s->Title) std::fprintf(f, "\tTitle\t\t%s\n", s->Title);
  std::fprintf(f, "\tNameInTitle\t\t%s\n", YesNo(s->NameInTitle));
  std::fprintf(f, "\tExpandMethod\t\t%d\n", s->ExpandMethod);
  std::fprintf(f, "\tPropMask\t\t%u\n", s->PropMask);
  // A granularity of a millionth of a second or less counts as not set and gets no line.
  if (s->Granularity && std::abs(*s->Granularity) > 1e-6)
    std::fprintf(f, "\tGranularity\t\t%.17g\n", *s->Granularity);
  std::fprintf(f, "\tShowIntervals\t\t%s\n", YesNo(s->ShowIntervals));
  const int32_t numIntervals = s->Intervals ? s->Intervals->count : 0;
  const int32_t numLines = s->Lines ? s->Lines->count : 0;
  std::fprintf(f, "\tNumIntervals\t\t%d\n", numIntervals);
  // NumLines must follow the other section keywords, NumIntervals included, because ReadSection
  // stops scanning keywords at it and goes on to the blocks.
  std::fprintf(f, "\tNumLines\t\t%d\n", numLines);
  for (int32_t i = 0; i < numIntervals; ++i)
    WriteInterval(f, static_cast<const QoTUtInterval*>(s->Intervals->entries[i]));
  for (int32_t i = 0; i < numLines; ++i) {
    auto* l = static_cast<const QoTRptLine*>(s->Lines->entries[i]);
    std::fprintf(f, "\nBEGIN Line\n");
    if (l->Name) std::fprintf(f, "\tName\t\t%s\n", l->Name);
    if (l->Title) std::fprintf(f, "\tTitle\t\t%s\n", l->Title);
    const int32_t n = l->Elements ? l->Elements->count : 0;
    std::fprintf(f, "\tNumElements\t\t%d\n", n);
    for (int32_t k = 0; k < n; ++k)
      WriteElement(f, static_cast<const QoTRptElement*>(l->Elements->entries[k]));
    std::fprintf(f, "END Line\n");
  }
  std::fprintf(f, "END Section\n");
}

// Writes the whole style in the order the loader depends on: version, the style's Name, ClassId,
// Header, then the sections. Name must come before the first BEGIN, as ReadStyleName gives up
// there, and Header must come before the sections, as its NumSections makes the records they are
// read into.
void WriteStyle(FILE* f, const QoTRptStyle* s, const char* className, QoErr& err) {
  QoDbVersionWrite(f, err);
  std::fprintf(f, "\nBEGIN ReportStyle\n");
  if (s->Name) std::fprintf(f, "Name\t\t%s\n", s->Name);
  std::fprintf(f, "\nBEGIN ClassId\n\tClass\t\t%s\nEND ClassId\n", className ? className : "");
  std::fprintf(f, "\nBEGIN Header\n");
  std::fprintf(f, "\tStyleType\t\t%d\n", s->StyleType);
  if (s->Title) std::fprintf(f, "\tTitle\t\t%s\n", s->Title);
  std::fprintf(f, "\tDate\t\t%s\n", YesNo(s->Date));
  // Inside Header, Name is the Yes/No flag for showing the object's name, while the Name line
  // above ClassId carries the style's own name. The position alone tells them apart.
  std::fprintf(f, "\tName\t\t%s\n", YesNo(s->ShowName));
  std::fprintf(f, "\tDescShort\t\t%s\n", YesNo(s->DescShort));
  std::fprintf(f, "\tDescLong\t\t%s\n", YesNo(s->DescLong));
  std::fprintf(f, "\tYLog10\t\t%s\n", YesNo(s->YLog10));
  std::fprintf(f, "\tY2Log10\t\t%s\n", YesNo(s->Y2Log10));
  std::fprintf(f, "\tTicks\t\t%s\n", YesNo(s->Ticks));
  std::fprintf(f, "\tGridLines\t\t%s\n", YesNo(s->GridLines));
  std::fprintf(f, "\tNumAnnotations\t\t%d\n", s->NumAnnotations);
  std::fprintf(f, "\tAnnotationRotation\t\t%d\n", s->AnnotationRotation);
  std::fprintf(f, "\tNumTick\t\t%d\n", s->NumTick);
  std::fprintf(f, "\tNumGridX\t\t%d\n", s->NumGridX);
  std::fprintf(f, "\tNumGridY\t\t%d\n", s->NumGridY);
  std::fprintf(f, "\tViewableDuration\t\t%.17g\n", s->ViewableDuration);
  if (s->PointLabelFrequency)
    std::fprintf(f, "\tPointLabelFrequency\t\t%d\n", *s->PointLabelFrequency);
  if (s->TextPointSize) std::fprintf(f, "\tTextPointSize\t\t%.17g\n", *s->TextPointSize);
  if (s->TextForegroundColor)
    std::fprintf(f, "\tTextForegroundColor\t\t%d\n", *s->TextForegroundColor);
  if (s->TextBackgroundColor)
    std::fprintf(f, "\tTextBackgroundColor\t\t%d\n", *s->TextBackgroundColor);
  if (s->PostProcessors) {
    std::fprintf(f, "\nBEGIN PostProcessor\n");
    for (int32_t i = 0; i < s->PostProcessors->count; ++i) {
      auto* p = static_cast<const QoTRptPostProc*>(s->PostProcessors->entries[i]);
      // Destination goes first in each entry because the reader uses it to select the entry that
      // the Use and ScriptName lines after it belong to.
      std::fprintf(f, "\tDestination\t%d\n\tUse\t%d\n", p->Destination, p->Use);
      if (p->ScriptName) std::fprintf(f, "\tScriptName\t%s\n", p->ScriptName);
    }
    std::fprintf(f, "END PostProcessor\n");
  }
  const int32_t n = s->Sections ? s->Sections->count : 0;
  std::fprintf(f, "\tNumSections\t\t%d\n", n);
  std::fprintf(f, "END Header\n");
  for (int32_t i = 0; i < n; ++i)
    WriteSection(f, static_cast<const QoTRptSection*>(s->Sections->entries[i]));
  std::fprintf(f, "END ReportStyle\n\n");
}

// ---- reading

struct Reader {
  FILE* f;
  QoTRptStyle* style;
  const char* objectPath;  // the current object of the reading
  std::string fileClass;
  bool haveClass = false;
  long size = 0;        // of the file: no count may announce more blocks than it holds
  // Kept as a text rather than an error code because the readers have no error result;
  // QoRptLoadStyle looks at it once the sections are done and then drops the whole style.
  std::string refused;  // why the file is refused, when a count was
};

// Every block takes at least "BEGIN Line\nEND Line\n": a count of blocks beyond what the rest
// of the file can hold is refused before anything is made for them.
constexpr long kMinBlockBytes = 16;
// Compares a count with the bytes between the current position and the end of the file. With 100
// bytes left, 100 / 16 allows 6 blocks, and a count of 7 is refused. Zero and negative counts
// pass, as callers make nothing for them. The first refusal is the one kept for the message.
bool Fits(Reader& r, int32_t n, const char* what) {
  const long left = r.size - std::ftell(r.f);
  if (n <= 0 || n <= left / kMinBlockBytes) return true;
  if (r.refused.empty())
    r.refused = std::string(what) + " " + std::to_string(n) + " announces more blocks than the " +
                std::to_string(left) + " bytes after it can hold";
  return false;
}

bool Word(FILE* f, std::string& w) { return QoDbNextWord(f, w); }
std::string Up(const std::string& w) { return QoDbUpper(w); }
bool StartsWith(const std::string& w, const char* p) { return w.rfind(p, 0) == 0; }

// The rest of the line: leading blanks and tabs skipped, the line end consumed, one
// trailing carriage return removed. Any length.
std::string RestOfLine(FILE* f) {
  int c;
  while ((c = std::fgetc(f)) == ' ' || c == '\t') {
  }
  std::string s;
  while (c != EOF && c != '\n') {
    s.push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

// A number word; a word that is no number leaves the value as it was.
template <typename T, typename Parse>
bool ReadNumber(FILE* f, T& v, Parse parse) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  char* end = nullptr;
  // errno has to be cleared first, since the strto functions set it on overflow but do not reset
  // it on success; an old ERANGE would reject a good number.
  errno = 0;
  const auto x = parse(w.c_str(), &end);
  if (end == w.c_str() || errno == ERANGE) return false;
  v = static_cast<T>(x);
  return true;
}

bool ReadInt(FILE* f, int32_t& v) {
  return ReadNumber(f, v, [](const char* s, char** e) { return std::strtol(s, e, 10); });
}
bool ReadUInt(FILE* f, uint32_t& v) {
  return ReadNumber(f, v, [](const char* s, char** e) { return std::strtoull(s, e, 10); });
}
bool ReadDouble(FILE* f, double& v) {
  return ReadNumber(f, v, [](const char* s, char** e) { return std::strtod(s, e); });
}

// Compares prefixes without regard to case, so "yes" and "YES" both give 1. Any other word leaves
// the flag alone, which lets the caller choose the default beforehand.
void ReadFlag(FILE* f, int32_t& flag) {
  std::string w;
  if (!QoDbReadWord(f, w)) return;
  const std::string u = Up(w);
  if (StartsWith(u, "YES"))
    flag = 1;
  else if (StartsWith(u, "NO"))
    flag = 0;
}

template <typename T>
void ReadIntPtr(FILE* f, T*& p) {
  int32_t v;
  if (!ReadInt(f, v)) return;
  if (!p) p = NewValue<T>(0);
  if (p) *p = static_cast<T>(v);
}

void ReadDoublePtr(FILE* f, double*& p) {
  double v;
  if (!ReadDouble(f, v)) return;
  if (!p) p = NewValue<double>(0);
  if (p) *p = v;
}

// Finds the next "BEGIN <name>" inside the enclosing block: a BEGIN of another block, or the
// END of the enclosing one, leaves the stream before it and answers false, so a missing
// block never takes one that belongs elsewhere.
bool FindBlock(FILE* f, const char* name, const char* enclosing) {
  std::string w;
  const std::string upEnclosing = Up(enclosing);
  for (;;) {
    const long at = std::ftell(f);
    if (!Word(f, w)) return false;
    const std::string u = Up(w);
    if (u == "BEGIN") {
      if (!QoDbReadWord(f, w)) return false;
      if (w == name) return true;
      // Goes back to before BEGIN, so the next search sees the whole block header. A section whose
      // Interval blocks run out early can thus still find its first Line.
      std::fseek(f, at, SEEK_SET);
      return false;
    }
    if (u == "END") {
      const long endAt = at;
      if (!QoDbReadWord(f, w)) return false;
      if (StartsWith(Up(w), upEnclosing.c_str())) {
        std::fseek(f, endAt, SEEK_SET);
        return false;
      }
    }
  }
}

// After END: true when the word that follows begins with the block's name.
bool EndsBlock(FILE* f, const char* upName) {
  std::string w;
  // The end of the file counts as the end of the block, so the calling loop stops. When the name
  // does not match, its word has been consumed all the same and the caller reads on.
  if (!QoDbReadWord(f, w)) return true;
  return StartsWith(Up(w), upName);
}

// ---- header

void ReadPostProcessors(Reader& r) {
  FILE* f = r.f;
  QoTRptPostProc* sel = nullptr;
  std::string w;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (StartsWith(u, "END")) {
      QoDbReadWord(f, w);
      return;
    }
    if (u == "DESTINATION") {
      int32_t d;
      sel = ReadInt(f, d) ? QoRptStyleGetPostProc(r.style, d) : nullptr;
      if (!sel) QoDbSkipLine(f);
    } else if (u == "USE") {
      int32_t v;
      if (!sel)
        QoDbSkipLine(f);
      else if (ReadInt(f, v))
        sel->Use = v;
    } else if (u == "SCRIPTNAME") {
      if (!sel) {
        QoDbSkipLine(f);
      } else if (QoDbReadWord(f, w)) {
        Replace(sel->ScriptName, w);
      }
    }
  }
}

// Parser handler for the Header block; data is the address of the Reader. Keywords may come in any
// order and are matched in any case. Values go straight into the style, and one that cannot be
// read keeps what the field held before.
QoWord HeaderHandler(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  Reader& r = *reinterpret_cast<Reader*>(data);
  QoTRptStyle* s = r.style;
  // Defaults for files that lack these lines; they have to be set before the loop so that values
  // from the file replace them.
  s->NumTick = s->NumGridX = s->NumGridY = 12;
  s->NumAnnotations = 3;
  std::string w;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (u == "END") {
      if (EndsBlock(f, "HEADER")) break;
    } else if (u == "BEGIN") {
      // The position lies just after BEGIN. When the block is not PostProcessor, the stream
      // returns there and the block's name is looked at as an ordinary word by this loop.
      const long at = std::ftell(f);
      if (QoDbReadWord(f, w) && w == "PostProcessor")
        ReadPostProcessors(r);
      else
        std::fseek(f, at, SEEK_SET);
    } else if (u == "STYLETYPE") {
      ReadInt(f, s->StyleType);
    } else if (u == "TITLE") {
      Replace(s->Title, RestOfLine(f));
    } else if (u == "DATE") {
      ReadFlag(f, s->Date);
    } else if (u == "NAME") {
      ReadFlag(f, s->ShowName);
    } else if (u == "DESCSHORT") {
      ReadFlag(f, s->DescShort);
    } else if (u == "DESCLONG") {
      ReadFlag(f, s->DescLong);
    } else if (u == "YLOG10") {
      ReadFlag(f, s->YLog10);
    } else if (u == "Y2LOG10") {
      ReadFlag(f, s->Y2Log10);
    } else if (u == "TICKS") {
      ReadFlag(f, s->Ticks);
    } else if (u == "GRIDLINES") {
      ReadFlag(f, s->GridLines);
    } else if (u == "NUMANNOTATIONS") {
      ReadInt(f, s->NumAnnotations);
    } else if (u == "ANNOTATIONROTATION") {
      ReadInt(f, s->AnnotationRotation);
    } else if (u == "NUMTICK") {
      ReadInt(f, s->NumTick);
    } else if (u == "NUMGRIDX") {
      ReadInt(f, s->NumGridX);
    } else if (u == "NUMGRIDY") {
      ReadInt(f, s->NumGridY);
    } else if (u == "VIEWABLEDURATION") {
      ReadDouble(f, s->ViewableDuration);
    } else if (u == "POINTLABELFREQUENCY") {
      ReadIntPtr(f, s->PointLabelFrequency);
    } else if (u == "TEXTPOINTSIZE") {
      ReadDoublePtr(f, s->TextPointSize);
    } else if (u == "TEXTFOREGROUNDCOLOR") {
      ReadIntPtr(f, s->TextForegroundColor);
    } else if (u == "TEXTBACKGROUNDCOLOR") {
      ReadIntPtr(f, s->TextBackgroundColor);
    } else if (u == "NUMSECTIONS") {
      int32_t n = 0;
      // Makes the empty sections here; QoRptLoadStyle fills them from the Section blocks later.
      // Fits runs before anything is allocated, and a second NumSections line is ignored once the
      // list exists.
      if (ReadInt(f, n) && n > 0 && !s->Sections && Fits(r, n, "NumSections")) {
        QoErr e;
        s->Sections = QoRptSectionListNew(e);
        for (int32_t i = 0; s->Sections && i < n; ++i)
          if (QoTRptSection* sec = QoRptSectionNew(e)) QoUtListAddEntry(sec, s->Sections, e);
      }
    }
  }
  return 0;
}

// Parser handler that records the class the style was saved for. The comparison is left to
// QoRptLoadStyle, where haveClass tells a file without a Class line from one whose class differs.
QoWord ClassIdHandler(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  Reader& r = *reinterpret_cast<Reader*>(data);
  std::string w;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (StartsWith(u, "END")) {
      if (EndsBlock(f, "CLASSID")) break;
    } else if (u == "CLASS") {
      if (QoDbReadWord(f, w)) {
        r.fileClass = w;
        r.haveClass = true;
      }
    }
  }
  return 0;
}

// ---- sections, lines, elements

// Fills in what older files left out of an element, from its provider's description.
void CompleteElement(Reader& r, QoTRptElement* el, int32_t typeIndex, int32_t elementIndex) {
  if (!el->Service || !r.objectPath || !QoRptServiceOffered(r.objectPath, el->Service)) return;
  QoTRpDataRequest req{};
  // Asks for the provider's description without fetching data.
  req.wantData = 0;
  QoErr e = 0;
  auto* answer = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(r.objectPath, QO_UPLOCAL, el->Service, reinterpret_cast<QoWord>(&req), e));
  if (!answer) return;
  // An answer may come together with an error, and it must be freed then too.
  if (e) {
    QoErr fe;
    QoRpDataAnswerFree(answer, 1, fe);
    return;
  }
  auto* groups = reinterpret_cast<QoTList*>(answer->head);
  QoTList* elems = answer->list;
  // The first named independent element of the provider is taken. Replace copies the name, because
  // the answer that owns it is freed at the end.
  if (!el->IndepVarName && elems) {
    for (int32_t i = 0; i < elems->count; ++i) {
      auto* d = static_cast<QoTRpDataElem*>(elems->entries[i]);
      if (d->independent && d->name) {
        Replace(el->IndepVarName, d->name);
        break;
      }
    }
  }
  // Splits the name at its first two dashes. With a type index, "A-B-C" gives type "B" and element
  // "C", while "A-C" gives element "C" and takes the type from the provider's first group. Without
  // a type index, "A-B-C" gives element "B-C". A name without a dash is the element as a whole.
  const std::string name = el->Name ? el->Name : "";
  const size_t dash1 = name.find('-');
  const size_t dash2 = dash1 == std::string::npos ? std::string::npos : name.find('-', dash1 + 1);
  if (typeIndex >= 0) {
    if (dash2 != std::string::npos) {
      Replace(el->Type, name.substr(dash1 + 1, dash2 - dash1 - 1));
    } else if (groups && groups->count > 0) {
      auto* g = static_cast<QoTRpDataGroup*>(groups->entries[0]);
      if (g->name) Replace(el->Type, g->name);
    }
  }
  if (typeIndex >= 0 || elementIndex >= -1) {
    std::string element;
    if (dash1 == std::string::npos)
      element = name;
    else if (typeIndex >= 0)
      element = name.substr((dash2 != std::string::npos ? dash2 : dash1) + 1);
    else
      element = name.substr(dash1 + 1);
    Replace(el->Element, element);
    for (int32_t i = 0; elems && i < elems->count; ++i) {
      auto* d = static_cast<QoTRpDataElem*>(elems->entries[i]);
      if (d->name && element == d->name) {
        // The provider's word on whether this is the independent variable replaces the flag read
        // from the file, and an independent variable does not get its name in the title.
        el->IsIndepVar = d->independent;
        if (d->independent) el->NameInTitle = 0;
        break;
      }
    }
  }
  QoRpDataAnswerFree(answer, 1, e);
}

// Reads keyword lines up to UseScenUnits or the element's END, then settles what depends on
// several of them: the completion from the provider and the units. BEGIN Element has already been
// consumed by FindBlock.
void ReadElement(Reader& r, QoTRptElement* el) {
  FILE* f = r.f;
  // Both start values mean that no such line was seen. ElementIndex needs -2 for this, because -1
  // in a file counts as a line that is present.
  int32_t typeIndex = -1, elementIndex = -2;
  bool indepYes = false, sawUnits = false;
  std::string w;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (u == "END") {
      if (EndsBlock(f, "ELEMENT")) break;
    } else if (u == "NAME") {
      Replace(el->Name, RestOfLine(f));
      // Default for files without a NameInTitle line. A NameInTitle line further down replaces it;
      // an element already marked as independent variable does not get it.
      if (!indepYes) el->NameInTitle = 1;
    } else if (u == "ISINDEPVAR") {
      ReadFlag(f, el->IsIndepVar);
      indepYes = el->IsIndepVar == 1;
    } else if (u == "INDEPVARNAME") {
      Replace(el->IndepVarName, RestOfLine(f));
    } else if (u == "TITLE") {
      Replace(el->Title, RestOfLine(f));
    } else if (u == "NAMEINTITLE") {
      ReadFlag(f, el->NameInTitle);
    } else if (u == "SERVICE") {
      if (QoDbReadWord(f, w)) Replace(el->Service, w);
    } else if (u == "TYPE") {
      Replace(el->Type, RestOfLine(f));
    } else if (u == "ELEMENT") {
      Replace(el->Element, RestOfLine(f));
    } else if (u == "FORMAT") {
      if (QoDbReadWord(f, w)) Replace(el->Format, w);
    } else if (u == "COLUMNWIDTH") {
      ReadIntPtr(f, el->ColumnWidth);
    } else if (u == "SUMALLOWEDMASK") {
      ReadUInt(f, el->SumAllowedMask);
    } else if (u == "SUMMARYONLY") {
      ReadFlag(f, el->SummaryOnly);
    } else if (u == "SUMREQUESTMASK") {
      uint32_t v;
      if (ReadUInt(f, v)) {
        if (!el->SumRequestMask) el->SumRequestMask = NewValue<uint32_t>(0);
        if (el->SumRequestMask) *el->SumRequestMask = v;
      }
    } else if (u == "DATATYPE") {
      ReadInt(f, el->DataType);
    } else if (u == "UNITTYPE") {
      ReadInt(f, el->UnitType);
    } else if (u == "LINESTYLE") {
      ReadInt(f, el->LineStyle);
    } else if (u == "LINEWIDTH") {
      ReadInt(f, el->LineWidth);
    } else if (u == "LINECOLOR") {
      ReadInt(f, el->LineColor);
    } else if (u == "POINTSTYLE") {
      ReadInt(f, el->PointStyle);
    } else if (u == "POINTSIZE") {
      ReadInt(f, el->PointSize);
    } else if (u == "POINTCOLOR") {
      ReadInt(f, el->PointColor);
    } else if (u == "TYPEINDEX") {
      ReadInt(f, typeIndex);
    } else if (u == "ELEMENTINDEX") {
      ReadInt(f, elementIndex);
    } else if (u == "USESCENUNITS") {
      el->UseScenUnits = 1;  // a word that is neither Yes nor No keeps the scenario's units
      ReadFlag(f, el->UseScenUnits);
      sawUnits = true;
      break;
    }
  }
  // An element that does not say otherwise shows the scenario's units.
  if (!sawUnits) el->UseScenUnits = 1;
  // Runs after the keyword loop because it needs the final Name and Service. Elements without an
  // IndepVarName line come here as well, whatever their indices.
  if (typeIndex >= 0 || elementIndex >= -1 || !el->IndepVarName)
    CompleteElement(r, el, typeIndex, elementIndex);
  if (el->UseScenUnits == 0) {
    QoErr e = 0;
    QoUtListDelete(el->Units, e);
    // Starts from the internal unit set and lets the file's Units block load into it, so an
    // element whose block is missing still has a usable list.
    el->Units = QoUtUnitsCreateInternalSet(e);
    // Only the Units block that belongs to this element, never one further on.
    if (el->Units && FindBlock(f, "Units", "Element")) QoDbUnitsLoad(f, el->Units, e);
  }
}

// Reads a line's names up to NumElements, makes that many empty elements and fills them from the
// Element blocks in file order. When a block is missing, the remaining elements stay as they were
// made.
void ReadLine(Reader& r, QoTRptLine* l) {
  FILE* f = r.f;
  std::string w;
  int32_t n = 0;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (u == "END") {
      if (EndsBlock(f, "LINE")) return;
    } else if (u == "NAME") {
      Replace(l->Name, RestOfLine(f));
    } else if (u == "TITLE") {
      Replace(l->Title, RestOfLine(f));
    } else if (u == "NUMELEMENTS") {
      ReadInt(f, n);
      break;
    }
  }
  if (n <= 0 || !Fits(r, n, "NumElements")) return;
  QoErr e;
  if (!l->Elements) l->Elements = QoRptElementListNew(e);
  for (int32_t i = 0; l->Elements && i < n; ++i)
    if (QoTRptElement* el = QoRptElementNewEmpty(e)) QoUtListAddEntry(el, l->Elements, e);
  for (int32_t i = 0; l->Elements && i < n; ++i) {
    if (!FindBlock(f, "Element", "Line")) break;
    ReadElement(r, static_cast<QoTRptElement*>(l->Elements->entries[i]));
  }
}

void ReadInterval(FILE* f, QoTUtInterval* iv) {
  std::string w;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (u == "END") {
      if (EndsBlock(f, "INTERVAL")) return;
    } else if (u == "START" || u == "STOP") {
      const std::string text = RestOfLine(f);
      char out[QO_UT_TEXT_SIZE] = {};
      QoErr e = 0;
      QoUtDateConvert(text.c_str(), QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
      // A date that does not convert leaves that end of the interval as it was.
      if (!e) (u == "START" ? iv->start : iv->stop) = std::strtod(out, nullptr);
    }
  }
}

// Reads keywords up to NumLines, then the interval blocks and then the line blocks, which is the
// order WriteSection uses. A section that ends before NumLines returns at once and gets neither
// intervals nor lines, even if NumIntervals was read.
void ReadSection(Reader& r, QoTRptSection* s) {
  FILE* f = r.f;
  std::string w;
  int32_t numIntervals = 0, numLines = 0;
  while (Word(f, w)) {
    const std::string u = Up(w);
    if (u == "END") {
      if (EndsBlock(f, "SECTION")) return;
    } else if (u == "NAME") {
      Replace(s->Name, RestOfLine(f));
    } else if (u == "CLASSNAME") {
      Replace(s->ClassName, RestOfLine(f));
    } else if (u == "TITLE") {
      Replace(s->Title, RestOfLine(f));
    } else if (u == "NAMEINTITLE") {
      ReadFlag(f, s->NameInTitle);
    } else if (u == "EXPANDMETHOD") {
      ReadInt(f, s->ExpandMethod);
    } else if (u == "PROPMASK") {
      ReadUInt(f, s->PropMask);
    } else if (u == "GRANULARITY") {
      ReadDoublePtr(f, s->Granularity);
    } else if (u == "SHOWINTERVALS") {
      ReadFlag(f, s->ShowIntervals);
    } else if (u == "NUMINTERVALS") {
      ReadInt(f, numIntervals);
    } else if (u == "NUMLINES") {
      ReadInt(f, numLines);
      break;
    }
  }
  QoErr e;
  // Both counts are checked before either list is made. The return leaves the section partly read,
  // which does no harm since a refusal makes QoRptLoadStyle discard the style.
  if (!Fits(r, numIntervals, "NumIntervals") || !Fits(r, numLines, "NumLines")) return;
  if (numIntervals > 0) {
    if (!s->Intervals)
      s->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    for (int32_t i = 0; s->Intervals && i < numIntervals; ++i)
      if (auto* iv = QoMMemNew<QoTUtInterval>(e)) QoUtListAddEntry(iv, s->Intervals, e);
    for (int32_t i = 0; s->Intervals && i < numIntervals; ++i) {
      if (!FindBlock(f, "Interval", "Section")) break;
      ReadInterval(f, static_cast<QoTUtInterval*>(s->Intervals->entries[i]));
    }
  }
  if (numLines > 0) {
    if (!s->Lines) s->Lines = QoRptLineListNew(e);
    for (int32_t i = 0; s->Lines && i < numLines; ++i)
      if (QoTRptLine* l = QoRptLineNew(e)) QoUtListAddEntry(l, s->Lines, e);
    for (int32_t i = 0; s->Lines && i < numLines; ++i) {
      if (!FindBlock(f, "Line", "Section")) break;
      ReadLine(r, static_cast<QoTRptLine*>(s->Lines->entries[i]));
    }
  }
}

// The style's name: a Name line of ReportStyle itself, which comes before its first block;
// the Header's Name line (the object-name flag) is never taken for it.
void ReadStyleName(Reader& r) {
  FILE* f = r.f;
  std::string w;
  for (;;) {
    const long at = std::ftell(f);
    if (!Word(f, w)) return;
    const std::string u = Up(w);
    if (u == "BEGIN") {
      if (!QoDbReadWord(f, w)) return;
      // The style's own BEGIN is stepped into; any other block is put back whole so that the
      // parser can read it.
      if (w == "ReportStyle") continue;
      std::fseek(f, at, SEEK_SET);
      return;
    }
    if (u.compare(0, 4, "NAME") == 0) {
      Replace(r.style->Name, RestOfLine(f));
      return;
    }
  }
}

void PostOpenFailure(const char* source, const std::string& path, const char* reason, int line) {
  QoUtErrorPost(QO_RPT_ERR_OPEN, source, line, path.c_str(), reason);
}

}  // namespace

// Builds the path shared by saving and loading, so both reach the same file for the same
// reference. The separator and the suffix's dot are added when missing: directory "styles", file
// form "x" and suffix "rst" give "styles/x.rst". The converted name is an owned text and is freed
// here.
std::string QoRptStylePath(const QoTRptStyleRef* ref) {
  std::string path = ref && ref->Directory ? ref->Directory : "";
  if (!path.empty() && !px::isSeparator(path.back())) path += '/';
  char* file = nullptr;
  QoRptStyleNameConvert(ref ? ref->Name : nullptr, &file, 1);
  if (file) path += file;
  QoErr e;
  QoMMemFree(file, e);
  const std::string suffix = ref && ref->Suffix ? ref->Suffix : "";
  if (!suffix.empty() && suffix[0] != '.') path += '.';
  return path + suffix;
}

// Returns the style it was given whether or not the save worked, so callers must look at err. The
// text is built completely in memory before the target file is touched, so running out of memory
// midway does not leave a half-written style.
QoTRptStyle* QoRptSaveStyle(const char* path, QoTRptStyle* style, const QoTRptStyleRef* ref,
                            QoErr& err) {
  err = 0;
  if (!path || !style || !ref) {
    err = QO_RPT_ERR_MISSING;
    return style;
  }
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  const std::string className = cls ? cls : "";
  const std::string file = QoRptStylePath(ref);
  char* buf = nullptr;
  size_t size = 0;
  FILE* mem = ::open_memstream(&buf, &size);
  if (!mem) {
    err = QO_RPT_ERR_OPEN;
    PostOpenFailure(kSaveSource, file, "out of memory while writing the style", __LINE__);
    return style;
  }
  WriteStyle(mem, style, className.c_str(), e);
  // The error state must be read before fclose, which ends the stream. The buffer and its size, in
  // turn, are final after fclose, and the buffer belongs to malloc, hence std::free and not
  // QoMMemFree.
  const bool bad = std::ferror(mem) != 0;
  std::fclose(mem);
  const std::string text = buf ? std::string(buf, size) : std::string();
  std::free(buf);
  const int rc = bad ? EIO : px::saveFileAtomically(px::resolveForWrite(file), text);
  if (rc) {
    err = QO_RPT_ERR_OPEN;
    PostOpenFailure(kSaveSource, file, px::saveErrorText(rc).c_str(), __LINE__);
  }
  return style;
}

// Reads a style file into an existing record and returns that record, or null with err set. The
// record remains the caller's in both cases. It is cleared before the file is opened, so a failed
// load does not bring back its earlier contents.
QoTRptStyle* QoRptLoadStyle(const char* path, QoTRptStyle* style, const QoTRptStyleRef* ref,
                            QoErr& err) {
  err = 0;
  if (!style || !ref) {
    err = QO_RPT_ERR_MISSING;
    return nullptr;
  }
  QoErr e = 0;
  QoRptStyleClear(style, e);
  const std::string file = QoRptStylePath(ref);
  FILE* f = px::openFile(file, "rb");
  if (!f) {
    err = QO_RPT_ERR_OPEN;
    PostOpenFailure(kLoadSource, file, std::strerror(errno), __LINE__);
    return nullptr;
  }
  int32_t version = 0;
  QoDbVersionRead(f, &version, e);
  if (e || version == 0) {
    std::fclose(f);
    err = QO_RPT_ERR_OPEN;
    PostOpenFailure(kLoadSource, file, "the first line is no version line this program reads",
                    __LINE__);
    return nullptr;
  }
  std::string w;
  QoDbReadWord(f, w);  // the version word
  Reader r{f, style, path, {}, false, 0, {}};
  struct stat st;
  // If the size cannot be had it becomes 0, and Fits then refuses every positive count, which
  // fails the load instead of allocating without a limit.
  r.size = px::statPath(file, st) == 0 ? static_cast<long>(st.st_size) : 0;
  // Must run before the parser: the Name line lies ahead of the first block, and the stream is
  // left at that block for the parser to start on.
  ReadStyleName(r);
  QoTList* table = QoDbParserCreate(e);
  QoDbParserAddKeyword(table, "ClassId", ClassIdHandler, reinterpret_cast<QoWord>(&r), e);
  QoDbParserAddKeyword(table, "Header", HeaderHandler, reinterpret_cast<QoWord>(&r), e);
  QoDbParserParse(f, table, nullptr, e);
  QoDbParserDelete(table, e);
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  const std::string className = cls ? cls : "";
  // Checked before the sections are read, so none are filled for a style of another class. Case
  // does not matter. A file without a Class line is refused, and a null path compares as an empty
  // class name.
  if (!r.haveClass || Up(r.fileClass) != Up(className)) {
    QoRptStyleClear(style, e);
    std::fclose(f);
    err = QO_RPT_ERR_CLASS;
    char message[128];
    std::snprintf(message, sizeof message,
                  "Pyx Error: %08d Style class does not match current class\n",
                  static_cast<int>(err));
    QoUtErrorPost(err, kLoadSource, __LINE__, file.c_str(), message);
    return nullptr;
  }
  // The list was made by the Header's NumSections, so its count limits the loop. When there are
  // fewer Section blocks than announced, the rest stay empty and the load still succeeds.
  for (int32_t i = 0; style->Sections && i < style->Sections->count; ++i) {
    auto* s = static_cast<QoTRptSection*>(style->Sections->entries[i]);
    if (!FindBlock(f, "Section", "ReportStyle")) break;
    ReadSection(r, s);
    // A section that names no class but has elements gets the class of the object the style is
    // loaded for.
    if (!s->ClassName && QoRptSectionCountElements(s, e) > 0) Replace(s->ClassName, className);
  }
  std::fclose(f);
  // A refused count anywhere in the file fails the whole load, so the caller does not get a style
  // that silently lacks lines or elements.
  if (!r.refused.empty()) {
    QoRptStyleClear(style, e);
    err = QO_RPT_ERR_OPEN;
    PostOpenFailure(kLoadSource, file, r.refused.c_str(), __LINE__);
    return nullptr;
  }
  return style;
}

// Handler form of QoRptSaveStyle: data and arg are pointers carried as words, and the result is
// the style's own pointer even when err is set.
QoWord SaveRptStyle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return reinterpret_cast<QoWord>(QoRptSaveStyle(path, reinterpret_cast<QoTRptStyle*>(data),
                                                 reinterpret_cast<const QoTRptStyleRef*>(arg),
                                                 err));
}

// Handler form of QoRptLoadStyle: the result is the style's pointer, or 0 when the load failed.
QoWord LoadRptStyle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return reinterpret_cast<QoWord>(QoRptLoadStyle(path, reinterpret_cast<QoTRptStyle*>(data),
                                                 reinterpret_cast<const QoTRptStyleRef*>(arg),
                                                 err));
}
