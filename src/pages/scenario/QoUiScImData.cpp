// The Import Data page.
#include "pages/scenario/QoUiScImData.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsEllipse.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoPl.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/scenario/QoUiScImport.h"
#include "pages/scenario/QoUiScToolPage.h"
#include "platform/PxPath.h"
#include "platform/PxProcess.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace px = pyx::platform;

namespace {

constexpr double kRad = M_PI / 180.0;
constexpr double kEllipseStep = M_PI / 180.0;  // one boundary point a degree round the centre

enum Kind { kPoint, kPolygon, kEllipse, kStar };

// What ReadBlock takes from one CLASS ... SSALC block before Create makes anything. The layout of
// numbers follows the kind: latitude, longitude and altitude for a point, the same three for each
// point of a polygon, the centre and then semi-major axis, semi-minor axis and bearing for an
// ellipse, and right ascension, declination and their proper motions for a star. up and down mean
// something only when hasInterval is set.
struct Block {
  Kind kind = kPoint;
  std::string classPath, name, desc;
  std::vector<double> numbers;  // as the kind reads them, converted
  bool hasInterval = false;
  double up = 0, down = 0;
};

// The file's lines without their line ends, leading blanks and tabs; empty ones left out.
class Lines {
 public:
  explicit Lines(const std::string& text) {
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      size_t first = l.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      lines_.push_back(l.substr(first));
    }
  }
  bool Next(std::string& l) {
    if (at_ >= lines_.size()) return false;
    l = lines_[at_++];
    return true;
  }
  std::vector<std::string>& All() { return lines_; }

 private:
  std::vector<std::string> lines_;
  size_t at_ = 0;
};

std::string FirstWord(const std::string& l) { return l.substr(0, l.find_first_of(" \t")); }
std::string AfterFirstWord(const std::string& l) {
  size_t end = l.find_first_of(" \t");
  if (end == std::string::npos) return {};
  size_t start = l.find_first_not_of(" \t", end);
  return start == std::string::npos ? std::string() : l.substr(start);
}

// Exactly n numbers in the text (doubles, whatever the locale's decimal sign would be).
bool Numbers(const std::string& text, size_t n, std::vector<double>& out) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  // Reading stops at the first thing that is not a number, and only the end of the text is a good
  // reason to stop: "1 2" passes for n = 2, "1 2 ;" fails.
  if (!in.eof() || v.size() != n) return false;
  // out grows only on success and keeps what it had, so the rows of a polygon or ellipse follow
  // one another and row k starts at 3 * k.
  out.insert(out.end(), v.begin(), v.end());
  return true;
}

bool DataLine(Lines& ls, std::string& l, size_t n, std::vector<double>& out) {
  return ls.Next(l) && FirstWord(l).find("DATA") != std::string::npos &&
         Numbers(AfterFirstWord(l), n, out);
}

bool EpochSeconds(const std::string& text, double& t) {
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  QoUtDateConvert(text.c_str(), QO_DATE_YMDSLASH, out, QO_DATE_EPSEC, e);
  // out starts empty, so a conversion that reports no error but writes nothing is refused too; t
  // is then left as it was.
  if (e || !out[0]) return false;
  t = std::strtod(out, nullptr);
  return true;
}

// One block after its CLASS line; false when it is not in the format.
bool ReadBlock(Lines& ls, const std::string& classLine, const std::string& scenario, Block& b) {
  // For "CLASS Facility" this is "Facility". AreaTarget and AreaTargetEll make the same class of
  // object and differ only in how their numbers are read and their boundary is made.
  const std::string word = FirstWord(AfterFirstWord(classLine));
  if (word == "Target")
    b.kind = kPoint, b.classPath = scenario + "/Target";
  else if (word == "Facility")
    b.kind = kPoint, b.classPath = scenario + "/Facility";
  else if (word == "AreaTarget")
    b.kind = kPolygon, b.classPath = scenario + "/AreaTarget";
  else if (word == "AreaTargetEll")
    b.kind = kEllipse, b.classPath = scenario + "/AreaTarget";
  else if (word == "Star")
    b.kind = kStar, b.classPath = scenario + "/Star";
  else
    return false;
  std::string l;
  if (!ls.Next(l) || FirstWord(l).find("NAME") == std::string::npos) return false;
  std::string name = AfterFirstWord(l);
  // With no name on the line, find_last_not_of gives npos, npos + 1 wraps to 0 and the text stays
  // empty; QoUiImportObjectName then answers "Blank".
  name.erase(name.find_last_not_of(" \t") + 1);
  b.name = QoUiImportObjectName(name);
  switch (b.kind) {
    case kPoint:
      if (!DataLine(ls, l, 3, b.numbers)) return false;
      // Angles go from degrees to radians, so 45 becomes about 0.785; the third number, the
      // altitude, stays as written.
      b.numbers[0] *= kRad, b.numbers[1] *= kRad;
      break;
    case kPolygon:
    case kEllipse: {
      std::vector<double> count;
      // The count must be whole and from 1 to 1000000, so 3.5 is refused. The range is checked
      // before the cast to size_t, which is not defined for a negative or too large double.
      if (!DataLine(ls, l, 1, count) || count[0] != std::floor(count[0]) || count[0] < 1 ||
          count[0] > 1e6)
        return false;
      const auto n = static_cast<size_t>(count[0]);
      if (b.kind == kEllipse && n != 2) return false;
      if (b.kind == kPolygon && n < 3) return false;  // a boundary needs three points
      for (size_t k = 0; k < n; ++k) {
        if (!ls.Next(l) || !Numbers(l, 3, b.numbers)) return false;
        // Each polygon row is a position, but of an ellipse only row 0 is; converting row 1 here
        // would take its axes for angles.
        if (b.kind == kPolygon || k == 0) {
          b.numbers[3 * k] *= kRad;
          b.numbers[3 * k + 1] *= kRad;
        }
      }
      if (b.kind == kEllipse) {
        // In the second ellipse row the axes are multiplied by 1000 and the bearing goes to
        // radians, so "10 5 45" becomes 10000, 5000 and about 0.785.
        b.numbers[3] *= 1000.0, b.numbers[4] *= 1000.0, b.numbers[5] *= kRad;
        // The negated comparison refuses NaN as well as zero and negative axes.
        if (!(b.numbers[3] > 0) || !(b.numbers[4] > 0)) return false;
      }
      break;
    }
    case kStar:
      if (!DataLine(ls, l, 4, b.numbers)) return false;
      b.numbers[0] *= kRad, b.numbers[1] *= kRad;
      // The proper motions are divided by 3600 before the change to radians, so they are read as
      // arcseconds: 1 becomes about 4.85e-6.
      b.numbers[2] = b.numbers[2] / 3600.0 * kRad, b.numbers[3] = b.numbers[3] / 3600.0 * kRad;
      break;
  }
  std::vector<double> descCount;
  if (!ls.Next(l) || FirstWord(l).find("DESC") == std::string::npos ||
      !Numbers(AfterFirstWord(l), 1, descCount) || descCount[0] < 0 ||
      descCount[0] != std::floor(descCount[0]))
    return false;
  // These lines are taken without looking for keywords, so "DESC 2" takes the next two whatever
  // they say. Lines has already dropped blank lines and indentation, so the count covers only
  // lines with text.
  for (int64_t k = 0; k < static_cast<int64_t>(descCount[0]); ++k) {
    if (!ls.Next(l)) return false;
    b.desc += l + "\n";
  }
  if (!ls.Next(l) || l.find("CSED") == std::string::npos) return false;
  if (!ls.Next(l)) return false;
  // The interval is optional: with no UPTIME this same line must already be the SSALC line.
  if (l.find("UPTIME") != std::string::npos) {
    std::string down;
    // UPTIME and one blank take seven characters, so the date starts at 7 and the line needs at
    // least 8. For DOWNTIME the figures are 9 and 10.
    if (l.size() < 8 || !EpochSeconds(l.substr(7), b.up)) return false;
    if (!ls.Next(down) || down.find("DOWNTIME") == std::string::npos || down.size() < 10 ||
        !EpochSeconds(down.substr(9), b.down))
      return false;
    b.hasInterval = true;
    if (!ls.Next(l)) return false;
  }
  return l.find("SSALC") != std::string::npos;
}

void DisplayInterval(const std::string& path, const Block& b) {
  QoErr e = 0;
  if (!b.hasInterval || QoUtHasHandler(path.c_str(), QO_LOCAL, "SetDisplayList", e) != 1) return;
  ExecFirst(path.c_str(), QO_LOCAL, "SetDisplayCmd", QO_DISPLAY_INTERVAL, e);
  QoTList* list = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (list && iv) {
    iv->start = b.up;
    iv->stop = b.down;
    QoUtListAddEntry(iv, list, e);
    ExecFirst(path.c_str(), QO_LOCAL, "SetDisplayList", reinterpret_cast<QoWord>(list), e);
  }
  // Deleting the list also frees the interval through QoUtIntervalFree, so it must come after the
  // SetDisplayList call.
  QoUtListDelete(list, e);
}

// The ellipse's ring of boundary points round its centre, as latitude, longitude, altitude.
bool EllipseBoundary(QoTAreaTarget* at, QoErr& err) {
  double* ring = nullptr;
  int32_t count = 0;
  QoAsEllipseBoundary(at->centralBody, at->fixedPos, at->semiMajor, at->semiMinor, at->bearing,
                      kEllipseStep, &ring, &count, err);
  // A missing or too short ring fails without an error code; Create supplies one for that case.
  if (err || !ring || count < 3) {
    QoErr e = 0;
    QoMMemFree(ring, e);
    return false;
  }
  std::vector<double> lla(3 * static_cast<size_t>(count));
  for (int32_t k = 0; k < count && !err; ++k)
    QoAsCb1PtCartToLLA(at->centralBody, ring + 3 * k, nullptr, lla.data() + 3 * k, nullptr, err);
  // The ring is freed with an error variable of its own, so that a conversion error in err
  // survives to the test below.
  QoErr e = 0;
  QoMMemFree(ring, e);
  if (err) return false;
  QoAtSetBoundary(at, lla.data(), count, err);
  return !err;
}

bool Create(const Block& b, QoTList* made) {
  QoErr e = 0;
  const std::string path = QoUiImportCreate(b.classPath, b.name, e);
  if (path.empty()) return false;
  const QoWord data = QoUtGetInstData(path.c_str(), e);
  // se holds the errors that cost the object its place; those left in e do not undo it.
  QoErr se = 0;
  switch (b.kind) {
    case kPoint: {
      double lla[3] = {b.numbers[0], b.numbers[1], b.numbers[2]};
      ExecFirst(path.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), se);
      break;
    }
    case kPolygon: {
      QoTList* pts =
          QoUtListCreate([](void* p, QoErr& er) { QoMMemFree(p, er); }, nullptr, QO_LIST_APPEND, e);
      for (size_t k = 0; pts && k + 2 < b.numbers.size(); k += 3) {
        auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
        if (!p) break;
        std::memcpy(p, &b.numbers[k], 3 * sizeof(double));
        QoUtListAddEntry(p, pts, e);
      }
      ExecFirst(path.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(pts), se);
      // Deleting the list frees the points too, so this waits until SetBoundary has returned.
      QoUtListDelete(pts, e);
      if (!se) ExecFirst(path.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, se);
      if (!se) ExecFirst(path.c_str(), QO_LOCAL, "SetPos", data, se);
      break;
    }
    case kEllipse: {
      auto* at = QoAtRec(data);
      const double centre[3] = {b.numbers[0], b.numbers[1], b.numbers[2]};
      // The position is set first, since EllipseBoundary works from the record's fixedPos as well
      // as from the axes and bearing stored below.
      ExecFirst(path.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(centre), se);
      if (at && !se) {
        at->semiMajor = b.numbers[3];
        at->semiMinor = b.numbers[4];
        at->bearing = b.numbers[5];
        // Gives a code to a failure that came without one, so that the test after the switch
        // unloads the object.
        if (!EllipseBoundary(at, se) && !se) se = QO_ERR_NULL_ARG;
        at->areaType = 1;  // after the boundary, which makes a pattern of its own
        at->autoCentroid = 0;
        if (!se) ExecFirst(path.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, se);
      }
      break;
    }
    case kStar: {
      auto* st = reinterpret_cast<QoTStar*>(data);
      if (st) {
        st->ra = b.numbers[0], st->dec = b.numbers[1];
        st->pmRa = b.numbers[2], st->pmDec = b.numbers[3];
      }
      break;
    }
  }
  if (se) {
    // nothing half made: an object whose shape was refused goes again
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, se, nullptr, 0,
                "%s could not take its position or shape (error %u)", path.c_str(), se);
    QoUtUnloadInst(path.c_str(), e);
    return false;
  }
  DisplayInterval(path, b);
  ExecFirst(path.c_str(), QO_UPLOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "SetLongDesc", reinterpret_cast<QoWord>(b.desc.c_str()), e);
  QoUtListAddEntry(reinterpret_cast<void*>(data), made, e);
  return true;
}

int32_t Enable(QoTUiImportData* b) {
  const bool on = b->useConverter.value != 0;
  for (QoTUiWidgetState* s : {&b->converterName.state, &b->converterBrowse.state}) {
    s->disabled = on ? 0 : 1;
    s->refresh = 1;
  }
  return 0;
}

int32_t InputChosen(void* block) {
  auto* b = static_cast<QoTUiImportData*>(block);
  if (!b) return 0;
  qoscpage::TakeChosen(b->inputBrowse, b->inputDirectory, b->inputName);
  return 0;
}

int32_t ConverterChosen(void* block) {
  auto* b = static_cast<QoTUiImportData*>(block);
  if (!b) return 0;
  qoscpage::TakeChosen(b->converterBrowse, b->converterDirectory, b->converterName);
  return 0;
}

const QoTUiLayout& Layout() {
  // Built on the first call and shared by later ones. Each row ties a widget kind to a member by
  // its offset, so the kind must match the member's type.
  static const QoTUiLayout l = qouipage::StandaloneLayout({
      {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(QoTUiImportData, label)), ""},
      {QO_UI_EDIT, 2, 1, qouipage::At(offsetof(QoTUiImportData, inputName)), ""},
      {QO_UI_FILE, 3, 1, qouipage::At(offsetof(QoTUiImportData, inputBrowse)), ""},
      {QO_UI_CHECK, 4, 1, qouipage::At(offsetof(QoTUiImportData, useConverter)), "Converter: "},
      {QO_UI_EDIT, 5, 1, qouipage::At(offsetof(QoTUiImportData, converterName)), ""},
      {QO_UI_FILE, 6, 1, qouipage::At(offsetof(QoTUiImportData, converterBrowse)), ""},
  });
  return l;
}

QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiImportData;
  // Kept because QoUiImDataApply is given only the block and still needs to know where the objects
  // go.
  b->scenario = path;
  b->inputDirectory = b->converterDirectory = qoscpage::Database(path);
  b->label.text = "Original File:";
  b->inputName.valueKind = b->converterName.valueKind = QO_UI_EDIT_TEXT;
  b->inputBrowse.label = b->converterBrowse.label = "...";
  b->inputBrowse.directory = b->inputDirectory;
  b->converterBrowse.directory = b->converterDirectory;
  b->inputBrowse.change = InputChosen;
  b->converterBrowse.change = ConverterChosen;
  b->useConverter.label = "Converter: ";
  b->useConverter.change = QoUiImDataConverterMode;
  Enable(b);
  return qoscpage::NewPage(b);
}

constexpr char kHelp[] = "Import_Data";

using ImportDataRows = qouipage::PageRows<"Import Data">;
const QoTMethod kMethods[] = {
    ImportDataRows::Layout(qoscpage::LayoutH<Layout>),
    ImportDataRows::Init(InitH),
    ImportDataRows::Apply(qoscpage::ApplyH<QoTUiImportData, QoUiImDataApply>),
    ImportDataRows::Free(qoscpage::FreeH<QoTUiImportData>),
    ImportDataRows::Help(qoscpage::HelpH<kHelp>),
};

std::string Join(const std::string& dir, const std::string& name) {
  if (name.empty() || px::isAbsolute(name) || dir.empty()) return name;
  return dir + "/" + name;
}

}  // namespace

const QoTMethod* QoUiScImDataMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

int32_t QoUiImDataConverterMode(void* block) {
  auto* b = static_cast<QoTUiImportData*>(block);
  return b ? Enable(b) : 0;
}

// Reads the whole file into memory, then runs ReadBlock and Create in turn, one block at a time. A
// file that cannot be opened answers 0 with failed still false.
int32_t QoUiImDataImportFile(const std::string& scenario, const std::string& file, bool& failed) {
  failed = false;
  FILE* f = std::fopen(px::resolve(file).c_str(), "rb");
  if (!f) {
    QoUiWndInfo({"Error! Couldn't open preprocessor output file.", file});
    return 0;
  }
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // the file's first word is passed over
  size_t w = text.find_first_not_of(" \t\r\n");
  if (w != std::string::npos) {
    // The word goes whatever it is, so something must stand before the first CLASS: a file that
    // opened with "CLASS Target" would lose that keyword and its first block would be skipped. A
    // file of one word leaves no text.
    size_t end = text.find_first_of(" \t\r\n", w);
    text.erase(0, end == std::string::npos ? text.size() : end);
  }
  Lines ls(text);
  QoErr e = 0;
  QoTList* made = QoUiImportObjectList(e);
  std::string l;
  while (ls.Next(l)) {
    if (l.compare(0, 5, "CLASS") != 0) continue;
    Block b;
    // The whole block is parsed before Create is called, so a format error leaves no object of
    // that block behind. Either failure ends the import, with no attempt to find the next CLASS.
    if (!ReadBlock(ls, l, scenario, b) || !Create(b, made)) {
      failed = true;
      break;
    }
  }
  const int32_t count = made ? made->count : 0;
  if (count > 0) QoUiImportFinish(scenario, made);
  // Shallow, because the entries are the data of objects that live on in the scenario.
  QoUtListDeleteShallow(made, e);
  if (failed) QoUiWndInfo({"Error processing input file.", "Make sure file is in correct format."});
  return count;
}

int32_t QoUiImDataApply(QoTUiImportData* b) {
  if (!b || b->inputName.text.empty()) return 0;
  const bool convert = b->useConverter.value != 0;
  if (convert && b->converterName.text.empty()) {
    QoUiWndInfo({"Error!  Preprocessor has not been chosen."});
    return 0;
  }
  const std::string input = Join(b->inputDirectory, b->inputName.text);
  int32_t kind = 0;
  // Tested before the converter is started, so an unreadable input is reported as such and not as
  // a converter failure.
  if (!QoUtFileIsReadable(input.c_str(), &kind)) {
    QoUiWndInfo(
        {"Error!  Input File is not readable.", "Make sure file exists and is readable.", input});
    return 0;
  }
  bool failed = false;
  if (!convert) return QoUiImDataImportFile(b->scenario, input, failed);

  QoErr e = 0;
  const char* temp = QoUtTempFileName(e);
  if (!temp) {
    QoUiWndInfo({"Error!  No temporary file could be made for the converter's output."});
    return 0;
  }
  const std::string converter = Join(b->converterDirectory, b->converterName.text);
  // the converter gets the two file names as its own arguments: no shell reads them
  QoErr pe = 0;
  const QoWord pct = QoUtPctCmpltBegin("Converting the input file", 0, pe);
  double percent = 0;
  const px::CapturedRun run =
      px::runCaptured(std::vector<std::string>{px::resolve(converter), px::resolve(input), temp},
                      std::string(), -1, [&] {
                        QoErr s = 0;
                        // The bar climbs by one a call and stops at 90, because nothing here tells
                        // how far the converter has come; a long run stays at 90 until
                        // QoUtPctCmpltEnd.
                        percent = percent < 90 ? percent + 1 : percent;
                        QoUtPctCmpltUpdate(percent, "Running the converter", pct, s);
                        return s == QO_PCT_CANCELLED;
                      });
  QoUtPctCmpltEnd(pct);
  if (!run.ok()) {
    // Cancelling is tested first, so a run stopped by the user is reported that way even if a
    // signal or exit status was recorded too.
    std::string why = run.cancelled ? std::string("it was cancelled")
                      : run.startError
                          ? std::string("it could not be started: ") + std::strerror(run.startError)
                      : run.signal ? "it was ended by signal " + std::to_string(run.signal)
                                   : "it ended with exit status " + std::to_string(run.exitStatus);
    QoUiWndInfo(
        {"Error!  The converter " + converter + " failed: " + why + ".", "Nothing was imported."});
    return 0;
  }
  return QoUiImDataImportFile(b->scenario, temp, failed);
}
