// The chain file (.c) and the constellation file (.cn): a version line and one block named
// after the class, with the members as paths below the scenario, resolved once every object
// of the scenario is loaded.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChGfx.h"
#include "addons/chains/QoChain.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"

namespace {

constexpr char kSource[] = "QoChFile";
// Matrix sizes beyond this are no sizes of a file (a constellation of that many members
// would need a grid of a hundred million cells).
constexpr int32_t kMaxMatrix = 10000;

// The writer indexes this table with setOperator, so the order here must follow the values of the
// QO_CH_OP_ constants. The reader compares upper-cased words with its own literals, so a name
// changed here must be changed there too.
const char* const kOperators[] = {"Or", "And", "NofM", "XNofM", "PassThru"};

// The block readers get just a stream and a record from the parser, so the names that their
// warnings need travel through this shared state. QoChLoad fills it before parsing and empties it
// afterwards; a reader called outside a load warns with empty names.
struct ReadState {
  std::string file;  // the file being read, for the warnings
  std::string path;
};
ReadState g_read;

// Keys of the unresolved members already reported, each built as chain path, bar, member path. The
// set lives as long as the process, so running QoChLoadPP again does not repeat a warning;
// QoChFileResetForTest empties it.
std::set<std::string>& Warned() {
  static std::set<std::string> s;
  return s;
}

// Posts the code with its source line first and then, if there is text, the same code again with
// the text in the source's place. Posting uses a local error, so the caller's err is untouched and
// must be set separately.
void Post(QoErr code, int line, const std::string& text) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (!text.empty()) QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

// A warning that names the file and the object.
void Warn(int line, const std::string& text) {
  QoErr e;
  QoUtErrorPost(0, kSource, line, 0, e);
  QoUtErrorPost(0, text.c_str(), 0, 0, e);
}

std::string Upper(std::string s) { return QoDbUpper(std::move(s)); }
// A prefix test, so longer words pass too: "ENDING" leads with "END". The keyword must be given in
// upper case and the word must already have gone through Upper.
bool Lead(const std::string& w, const char* k) {
  const size_t n = std::strlen(k);
  return w.size() >= n && w.compare(0, n, k) == 0;
}

// The next word, '#' words commenting out the rest of their line.
bool Next(FILE* f, std::string& w) {
  while (QoDbReadWord(f, w)) {
    if (!w.empty() && w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    return true;
  }
  return false;
}

// The value is written only on success, so a caller may pass a record's field directly and a bad
// word leaves its old value standing. The bad word itself is consumed, and reading goes on with
// the one after it.
bool ReadInt(FILE* f, int32_t& v) {
  std::string w;
  if (!Next(f, w)) return false;
  char* end = nullptr;
  errno = 0;
  // The whole word must be a number: "12x" stops at the x and is refused. The explicit limits
  // matter where long is wider than 32 bits, because there strtol accepts 3000000000 without
  // setting errno and the cast would change it.
  const long x = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end || errno || x < INT32_MIN || x > INT32_MAX) {
    Warn(__LINE__, g_read.file + ": \"" + w + "\" is no whole number; the value is not read");
    return false;
  }
  v = static_cast<int32_t>(x);
  return true;
}

bool ReadDouble(FILE* f, double& v) {
  std::string w;
  if (!Next(f, w)) return false;
  if (!QoDbNumberWord(w, v)) {
    Warn(__LINE__, g_read.file + ": \"" + w + "\" is no number; the value is not read");
    return false;
  }
  return true;
}

// Joins directory, instance name and extension, adding a slash only if the directory does not
// already end in either kind. A null or empty directory gives a bare file name. Saving and loading
// both build the name here, so they agree on it.
std::string FileName(const char* dir, const char* path, const QoTChain* ch) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  std::string f = dir ? dir : "";
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return f + (name ? name : "") + (ch->kind == 1 ? ".cn" : ".c");
}

// Looks a type up by its numeric code and answers null for an unknown one. The list is fetched and
// deleted within the call while the type found is handed out, so callers depend on the types
// outliving the list.
const QoTChAvailType* TypeOfCode(int c) {
  QoErr e = 0;
  QoTList* types = QoChGetAvailTypes(e);
  const QoTChAvailType* found = nullptr;
  for (int32_t i = 0; types && i < types->count && !found; ++i) {
    auto* t = static_cast<const QoTChAvailType*>(types->entries[i]);
    if (t->code == c) found = t;
  }
  if (types) QoUtListDelete(types, e);
  return found;
}

// Changes a cell's type together with the data that belongs to it. A null type, which is what an
// unknown code gives, leaves the cell as it was.
void SetCellType(QoTChAvailCell& cell, const QoTChAvailType* t) {
  if (!t) return;
  QoErr e = 0;
  // The old data must go through the old type's free before the type is replaced; afterwards the
  // cell would no longer know which function releases it.
  if (cell.data && cell.type && cell.type->free) cell.type->free(cell.data, e);
  cell.data = nullptr;
  cell.type = t;
  if (t->create) cell.data = t->create(0, e);
}

// Tells a grid cell from the keyword that follows the grid: one to fifteen digits and nothing
// else. "0" and "312" are cells, "End" and "MatrixEntryData" are not.
bool GridWord(const std::string& w) {
  if (w.empty() || w.size() > 15) return false;
  for (char c : w)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Reads the grid of a Matrix block; a grid that cannot be the record's is passed over.
// Answers a word read past the grid that the Definition reader must look at, or empty.
std::string ReadGrid(FILE* f, QoTChain* ch, bool usable) {
  std::string w;
  // The digits of a refused grid still have to be consumed. The first word that is no cell already
  // belongs to what follows, so it is handed back instead of being lost.
  if (!usable) {
    while (Next(f, w))
      if (!GridWord(w)) return w;
    return {};
  }
  QoErr e = 0;
  // The size is held in a local across QoChFreeMatrix and put back afterwards, since the new
  // matrix must have the size that the Definition reader has just checked against the members.
  const int32_t n = ch->matrixSize;
  QoChFreeMatrix(ch);
  ch->matrixSize = n;
  ch->matrix = QoChAvailMatrixNew(n, e);
  if (!ch->matrix) {
    ch->matrixSize = 0;
    return {};
  }
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (!Next(f, w)) return {};
      if (!GridWord(w)) {
        Warn(__LINE__, g_read.file + ": the availability matrix of " + g_read.path +
                           " ends early at \"" + w + "\"; the cells not read keep their defaults");
        return w;
      }
      QoTChAvailCell& cell = ch->matrix[i][j];
      // One digit gives only the cell's type. In a longer word each digit has its own place: "312"
      // sets type 3, defaultIn 1 and defaultOut 2, and "31" leaves defaultOut alone. Digits after
      // the third are ignored.
      if (w.size() == 1) {
        SetCellType(cell, TypeOfCode(w[0] - '0'));
      } else {
        SetCellType(cell, TypeOfCode(w[0] - '0'));
        if (const QoTChAvailType* t = TypeOfCode(w[1] - '0')) cell.defaultIn = t;
        if (w.size() > 2)
          if (const QoTChAvailType* t = TypeOfCode(w[2] - '0')) cell.defaultOut = t;
      }
    }
  return {};
}

// Passes over one "Begin <name> ... End <name>" entry.
void SkipEntry(FILE* f) {
  // An entry that does not start with Begin is given up after that one word. Otherwise words are
  // consumed until End is followed by the same name, ignoring case; an End with another name does
  // not stop the skipping.
  std::string w, name;
  if (!Next(f, w) || Upper(w) != "BEGIN" || !Next(f, name)) return;
  name = Upper(name);
  while (Next(f, w))
    if (Upper(w) == "END") {
      if (!Next(f, w)) return;
      if (Upper(w) == name) return;
    }
}

void ReadEntry(FILE* f, QoTChain* ch) {
  int32_t r = -1, c = -1;
  if (!ReadInt(f, r) || !ReadInt(f, c)) return;
  // Both indexes count from 0, so a matrix of size 3 accepts 0 to 2. If the grid was passed over
  // there is no matrix, and each of its entries ends up here and is skipped with a warning.
  if (!ch->matrix || r < 0 || c < 0 || r >= ch->matrixSize || c >= ch->matrixSize) {
    Warn(__LINE__,
         g_read.file + ": MatrixEntryData " + std::to_string(r) + " " + std::to_string(c) + " of " +
             g_read.path + " lies outside its availability matrix (size " +
             std::to_string(ch->matrix ? ch->matrixSize : 0) + "); the entry is passed over");
    SkipEntry(f);
    return;
  }
  QoTChAvailCell& cell = ch->matrix[r][c];
  // A type without a loader has nowhere to put the entry. Its block must still be skipped, or the
  // Definition reader would take the entry's words for keywords of its own.
  if (!cell.type || !cell.type->load) {
    SkipEntry(f);
    return;
  }
  QoErr e = 0;
  if (!cell.data && cell.type->create) cell.data = cell.type->create(0, e);
  // The loader gets the stream standing before the entry's Begin word, the same place from which
  // SkipEntry starts.
  if (cell.data)
    cell.type->load(f, cell.data);
  else
    SkipEntry(f);
}

// An angle is held by pointer, and null means that none was set: QoChDefinitionWrite then leaves
// its line out. The first value allocates the slot, later ones overwrite it. If the allocation
// fails the angle stays unset.
void SetAngle(double*& slot, double v) {
  QoErr e = 0;
  if (!slot) slot = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  if (slot) *slot = v;
}

// Reads name and value pairs until End Attributes or the end of the file. Unknown words are passed
// over, and an End followed by another name does not close the block.
QoWord AttributesRead(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!f || !ch) {
    Post(QO_CH_ERR_NULL, __LINE__, "");
    // The comma expression sets err and then returns 0; the same form is used for the other null
    // checks.
    return err = QO_CH_ERR_NULL, 0;
  }
  std::string w;
  while (Next(f, w)) {
    const std::string u = Upper(w);
    if (u == "STATICCOLOR")
      ReadInt(f, ch->staticColor);
    else if (u == "ANIMATIONCOLOR")
      ReadInt(f, ch->animationColor);
    else if (u == "ANIMATIONLINEWIDTH") {
      double v;
      if (ReadDouble(f, v)) ch->animationLineWidth = v;
    } else if (u == "STATICLINEWIDTH") {
      double v;
      if (ReadDouble(f, v)) ch->staticLineWidth = v;
    } else if (u == "END") {
      if (!Next(f, w) || Upper(w) == "ATTRIBUTES") break;
    }
  }
  return 0;
}

// Unlike the other block readers this one is given the graphics record as its data, not the chain,
// as registered in QoChLoad.
QoWord GraphicsRead(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<QoTChGfx*>(data);
  if (!f || !g) {
    Post(QO_CH_ERR_NULL, __LINE__, "");
    return err = QO_CH_ERR_NULL, 0;
  }
  std::string w;
  // The word is looked for inside "YESONTRUE", so Off, No and False give 0. The empty test is
  // needed because strstr finds an empty string in any text. At the end of the file the switch
  // keeps its value.
  auto on = [&](int32_t& sw) {
    std::string v;
    if (!Next(f, v)) return;
    // Yes, On and True switch on
    sw = std::strstr("YESONTRUE", Upper(v).c_str()) != nullptr && !v.empty() ? 1 : 0;
  };
  while (Next(f, w)) {
    const std::string u = Upper(w);
    if (u == "SHOWSTATIC")
      on(g->showStatic);
    else if (u == "SHOWANIMATIONHIGHLIGHT")
      on(g->showAnimationHighlight);
    else if (u == "SHOWANIMATIONLINE")
      on(g->showAnimationLine);
    else if (u == "SHOWLINKDIRECTION")
      on(g->showLinkDirection);
    else if (u == "END") {
      if (!Next(f, w) || Upper(w) == "GRAPHICS") break;
    }
  }
  return 0;
}

}  // namespace

// Fills the chain from one Definition block. Order matters within the block: the members come
// first, then MatrixSize, then the grid, then its entries, because each step is checked against
// the one before. QoChDefinitionWrite writes them in that order.
QoWord QoChDefinitionRead(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!f || !ch) {
    Post(QO_CH_ERR_NULL, __LINE__, "");
    return err = QO_CH_ERR_NULL, 0;
  }
  // InitGfx turns the animation line on for a new chain. A loaded chain starts with it off, and
  // the Graphics block, which QoChSave writes after this one, turns it on again. A file without
  // that block leaves the line off.
  if (ch->gfx) ch->gfx->showAnimationLine = 0;
  std::string w, pending;
  // ReadGrid may already have consumed the keyword after the grid. That word is handled here
  // first, before another is read from the stream, so that a MatrixEntryData or End is not lost.
  while (!pending.empty() || Next(f, w)) {
    if (!pending.empty()) w = std::move(pending), pending.clear();
    const std::string u = Upper(w);
    if (Lead(u, "END")) {
      if (!Next(f, w)) break;
      // End Matrix also arrives here; its second word is not Definition, so reading continues. The
      // block ends only at End Definition, at the end of the file, or where a break gives up.
      if (Lead(Upper(w), "DEFINITION")) break;
    } else if (Lead(u, "TYPE")) {
      if (!Next(f, w)) break;
      const std::string t = Upper(w);
      if (Lead(t, "CONSTELLATION"))
        ch->kind = 1;
      else if (Lead(t, "CHAIN"))
        ch->kind = 0;
    } else if (Lead(u, "OPERATOR")) {
      if (!Next(f, w)) break;
      const std::string o = Upper(w);
      if (Lead(o, "AND"))
        ch->setOperator = QO_CH_OP_ALL;
      else if (Lead(o, "OR"))
        ch->setOperator = QO_CH_OP_ANY;
      else if (Lead(o, "XNOFM"))
        ch->setOperator = QO_CH_OP_EXACTLY;
      else if (Lead(o, "NOFM"))
        ch->setOperator = QO_CH_OP_ATLEAST;
      else if (Lead(o, "PASSTHRU"))
        ch->setOperator = QO_CH_OP_PASSTHRU;
      else  // as SETOPERATOR refuses it: said, and the operator kept
        Warn(__LINE__, g_read.file + " line " + std::to_string(QoDbLineAt(f)) + ": Operator \"" +
                           w + "\" of " + g_read.path +
                           " is not And, Or, NofM, XNofM or PassThru; the operator is kept");
    } else if (Lead(u, "ORDER")) {
      int32_t n = 0;
      if (!ReadInt(f, n)) continue;
      // no count of members is below 0, as the commands and the page refuse
      if (n < 0)
        Warn(__LINE__, g_read.file + " line " + std::to_string(QoDbLineAt(f)) + ": Order " +
                           std::to_string(n) + " of " + g_read.path +
                           " is below 0; the order is kept");
      else
        ch->order = n;
    } else if (Lead(u, "MINANGLE") || Lead(u, "MAXANGLE")) {
      double v;
      // The value goes through a local so that a word that is no number neither allocates an angle
      // nor changes one.
      if (ReadDouble(f, v)) SetAngle(Lead(u, "MIN") ? ch->minAngle : ch->maxAngle, v);
    } else if (Lead(u, "OBJECT")) {
      if (!Next(f, w)) break;
      QoErr e = 0;
      auto* m = QoMMemNew<QoTChMember>(e);
      if (!m) break;
      m->tag = QO_CH_MEMBER_TAG;
      // Only the path is kept for now, since the object may not be loaded yet. QoChLoadPP later
      // replaces it with the object's record, and until then a member is recognised as unresolved
      // by its relPath.
      m->relPath = QoDbNewText(w, e);
      QoUtListAddEntry(m, ch->members, e);
      // a member after the matrix leaves it one row short: it cannot be used
      if (ch->matrix && ch->matrixSize != QoChMemberCount(ch)) {
        Warn(__LINE__, g_read.file + " line " + std::to_string(QoDbLineAt(f)) + ": the Object " +
                           w + " of " + g_read.path + " follows its availability matrix of size " +
                           std::to_string(ch->matrixSize) + "; the matrix is passed over");
        QoChFreeMatrix(ch);
        ch->matrixSize = 0;
      }
    } else if (u == "MATRIXSIZE") {
      int32_t n = 0;
      if (!ReadInt(f, n)) continue;
      // The test comes after the number is read, so the number is consumed even when CHAINS30 is
      // not set.
      if (!QoChChains30()) continue;
      if (n < 0 || n > kMaxMatrix) {
        Warn(__LINE__, g_read.file + ": MatrixSize " + std::to_string(n) + " of " + g_read.path +
                           " is no size of a matrix; its grid is passed over");
        // No count of members equals -1, so the size check at Begin Matrix is certain to refuse
        // the grid. The value is turned back into 0 at the end of this method.
        n = -1;
      }
      QoChFreeMatrix(ch);
      ch->matrixSize = n;
    } else if (u == "BEGIN") {
      if (!Next(f, w)) break;
      // Other nested blocks are not skipped as a whole: their words simply run through this loop,
      // and those that match no keyword have no effect.
      if (!Lead(Upper(w), "MATRIX")) continue;
      const int32_t members = QoChMemberCount(ch);
      bool usable = true;
      if (!QoChChains30()) {
        Warn(__LINE__, g_read.file + ": the availability matrix of " + g_read.path +
                           " is passed over: CHAINS30 is not set");
        usable = false;
      } else if (ch->matrixSize != members || members < 1) {
        Warn(__LINE__, g_read.file + ": the availability matrix of " + g_read.path + " has size " +
                           std::to_string(ch->matrixSize) + " but " + std::to_string(members) +
                           " members; it is passed over");
        usable = false;
      }
      if (!usable) {
        QoChFreeMatrix(ch);
        ch->matrixSize = 0;
      }
      pending = ReadGrid(f, ch, usable);
    } else if (u == "MATRIXENTRYDATA") {
      ReadEntry(f, ch);
    }
  }
  // A MatrixSize line without a grid leaves a positive size and no matrix. Both must agree when
  // the reader is done, so such a size becomes 0, as does the -1 of a refused one.
  if (ch->matrixSize < 0 || (ch->matrixSize > 0 && !ch->matrix)) ch->matrixSize = 0;
  return 0;
}

void QoChDefinitionWrite(FILE* f, const QoTChain* ch, QoErr& err) {
  err = 0;
  if (!f || !ch) {
    Post(QO_CH_ERR_NULL, __LINE__, "");
    err = QO_CH_ERR_NULL;
    return;
  }
  // A chain without members gets no Definition block at all, and this counts as success.
  if (QoChMemberCount(ch) == 0) return;
  std::fprintf(f, "BEGIN Definition\n\n");
  std::fprintf(f, "   Type        %s\n", ch->kind == 1 ? "Constellation" : "Chain");
  // A value outside the table is written as "Or", so a damaged operator cannot index past its end.
  const int32_t op = ch->setOperator >= 0 && ch->setOperator <= 4 ? ch->setOperator : 0;
  std::fprintf(f, "   Operator    %s\n", kOperators[op]);
  std::fprintf(f, "   Order       %d\n", ch->order);
  if (ch->minAngle) std::fprintf(f, "   MinAngle    %lf\n", *ch->minAngle);
  if (ch->maxAngle) std::fprintf(f, "   MaxAngle    %lf\n", *ch->maxAngle);
  // QoChMemberAt counts from 1, unlike the matrix indexes below, which count from 0.
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const QoTChMember* m = QoChMemberAt(ch, i);
    // a member never found keeps its place in the file
    const std::string rel = m->data ? QoChMemberRelPath(m) : (m->relPath ? m->relPath : "");
    if (!rel.empty()) std::fprintf(f, "    Object  %s\n", rel.c_str());
  }
  if (ch->kind == 1 && ch->matrix && ch->matrixSize > 0) {
    const int32_t n = ch->matrixSize;
    std::fprintf(f, "    MatrixSize\t\t%d\n", n);
    std::fprintf(f, "BEGIN Matrix\n\n");
    auto code = [](const QoTChAvailType* t) { return t ? t->code : 0; };
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        const QoTChAvailCell& c = ch->matrix[i][j];
        // Only the diagonal cells carry the two defaults. Type 2 with defaultIn 0 and defaultOut 1
        // is written as "201", and the same type off the diagonal as "2". ReadGrid splits the word
        // by position, so this works only while each code is a single digit.
        if (i == j)
          std::fprintf(f, "%d%d%d", code(c.type), code(c.defaultIn), code(c.defaultOut));
        else
          std::fprintf(f, "%d", code(c.type));
        std::fputs(j + 1 == n ? "\n" : " ", f);
      }
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        const QoTChAvailCell& c = ch->matrix[i][j];
        if (!c.data || !c.type || !c.type->save) continue;
        std::string name;
        // The name must be a single word, because SkipEntry reads one word after Begin and one
        // after End. A type called "Some Type" is therefore written as "SomeType".
        for (const char* p = c.type->name; p && *p; ++p)
          if (*p != ' ') name += *p;
        std::fprintf(f, "MatrixEntryData %d %d\n", i, j);
        std::fprintf(f, "Begin %s\n", name.c_str());
        QoErr e = 0;
        c.type->save(f, c.data, e);
        std::fprintf(f, "End %s\n", name.c_str());
      }
    std::fprintf(f, "END Matrix\n\n");
  }
  std::fprintf(f, "\nEND Definition\n");
}

// Writes the file through QoDbSaveFile, whose callback produces the whole content, and then, for a
// chain saved alone, saves its loaded members. A failed write returns before any member is saved.
QoWord QoChSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !ch || !req) {
    Post(QO_CH_ERR_NULL, __LINE__, "");
    return err = QO_CH_ERR_NULL, 0;
  }
  const std::string file = FileName(req->dir, path, ch);
  const char* cls = ch->kind == 1 ? "Constellation" : "Chain";
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& we) {
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", cls);
        std::fprintf(f, "\nName  %s\n", name ? name : "");
        QoErr de = 0;
        QoChDefinitionWrite(f, ch, de);
        // Colours, widths and switches are written for chains only. QoChLoad registers the readers
        // of these two blocks under the same condition.
        if (ch->kind == 0) {
          std::fprintf(f, "\nBEGIN Attributes\n\n");
          std::fprintf(f, "StaticColor\t\t\t\t\t%d\n", ch->staticColor);
          std::fprintf(f, "AnimationColor\t\t\t\t\t%d\n", ch->animationColor);
          std::fprintf(f, "AnimationLineWidth\t\t\t\t\t%lf\n", ch->animationLineWidth);
          std::fprintf(f, "StaticLineWidth\t\t\t\t\t%lf\n", ch->staticLineWidth);
          std::fprintf(f, "\nEND Attributes\n");
          if (const QoTChGfx* g = ch->gfx) {
            auto oo = [](int32_t v) { return v ? "On" : "Off"; };
            std::fprintf(f, "\nBEGIN Graphics\n\n");
            std::fprintf(f, "    ShowStatic\t\t%s\n", oo(g->showStatic));
            std::fprintf(f, "    ShowAnimationHighlight\t\t%s\n", oo(g->showAnimationHighlight));
            std::fprintf(f, "    ShowAnimationLine\t\t%s\n", oo(g->showAnimationLine));
            std::fprintf(f, "    ShowLinkDirection\t\t%s\n", oo(g->showLinkDirection));
            std::fprintf(f, "\nEND Graphics\n");
          } else {
            Post(QO_CH_ERR_NULL, __LINE__,
                 std::string(path) + " has no graphics; its file gets no Graphics block");
          }
        }
        QoErr xe = 0;
        // The request is copied because the extensions need this object's path in it, while the
        // caller's request is constant and may serve other objects.
        QoTDbSaveRequest sub = *req;
        sub.path = path;
        QoDbExtSave(&sub, f, xe);
        std::fprintf(f, ch->kind == 1 ? "\nEND Constellation\n" : "\nEND Chain\n\n");
      },
      err);
  if (err) {
    Post(QO_CH_ERR_OPEN, __LINE__, "Chain file " + file + " of " + path + " cannot be written");
    err = QO_CH_ERR_OPEN;
    return 0;
  }
  if (!(req->word6 & 1)) {
    // saved alone: the loaded members are saved too
    const std::string root = QoChRootPath(path);
    auto* loaded = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Loaded", 0, e));
    for (int32_t i = 0; loaded && !root.empty() && i < loaded->count; ++i) {
      // The entries of the list are paths below the scenario, so the root is put in front. Without
      // a root no member can be addressed and the loop does not run.
      const std::string member = root + "/" + static_cast<const char*>(loaded->entries[i]);
      QoTDbSaveRequest sub = *req;
      sub.path = member.c_str();
      // Each member has an error of its own, so one that fails to save neither stops the others
      // nor changes what this method returns.
      QoErr se = 0;
      ExecFirst(member.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&sub), se);
    }
    if (loaded) QoUtListDelete(loaded, e);
  }
  return data;
}

// Opens the file, checks the version line and lets the parser hand each block to its reader.
// Members are left as paths here; QoChLoadPP has to run later to connect them.
QoWord QoChLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !ch || !req) {
    Post(QO_CH_ERR_NULL, __LINE__, "");
    return err = QO_CH_ERR_NULL, 0;
  }
  const std::string file = FileName(req->dir, path, ch);
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    err = QO_CH_ERR_OPEN;
    Post(err, __LINE__,
         "Chain file " + file + " of " + path + " cannot be opened: " + std::strerror(errno));
    return 0;
  }
  // The version line must be read before parsing starts, since it stands in front of the class
  // block. If it is not valid the stream is closed and nothing of the record has been changed.
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  if (ve) {
    std::fclose(f);
    err = QO_CH_ERR_VERSION;
    Post(err, __LINE__,
         "Chain file " + file + " of " + path + " does not begin with a version line");
    return 0;
  }
  g_read.file = file;
  g_read.path = path;
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  QoDbParserAddKeyword(table, "Definition", QoChDefinitionRead, data, e);
  // The extensions get the load request as their data, whereas the chain's own readers get the
  // record.
  QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, arg, e);
  if (ch->kind == 0) {
    // The Graphics reader needs an existing graphics record, so InitGfx must have run before the
    // load for the saved switches to be taken over.
    QoDbParserAddKeyword(table, "Attributes", AttributesRead, data, e);
    if (ch->gfx)
      QoDbParserAddKeyword(table, "Graphics", GraphicsRead, reinterpret_cast<QoWord>(ch->gfx), e);
  }
  QoErr pe = 0;
  QoDbParserParse(f, table, ch->kind == 1 ? "Constellation" : "Chain", pe);
  QoDbParserDelete(table, e);
  std::fclose(f);
  g_read = {};
  return data;
}

// Turns the members' paths into records after loading. A member that has no relPath is already
// resolved and is skipped, so a second run only tries again those still missing.
QoWord QoChLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch || !path) return 0;
  const std::string root = QoChRootPath(path);
  std::string missing;
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    QoTChMember* m = QoChMemberAt(ch, i);
    if (!m->relPath) continue;
    QoErr e = 0;
    char* full = root.empty() ? nullptr : QoUtPathToFull(m->relPath, root.c_str(), e);
    const QoWord obj = full ? QoUtGetInstData(full, e) : 0;
    if (full) QoMMemFree(full, e);
    if (obj) {
      m->data = obj;
      // Once data is set the path is freed and cleared, because a relPath that is not null marks a
      // member as unresolved. From then on the writer asks QoChMemberRelPath for the path.
      QoMMemFree(m->relPath, e);
      m->relPath = nullptr;
      continue;
    }
    // kept, out of the computation and the queries, and written back at the next save
    const std::string key = std::string(path) + "|" + m->relPath;
    // insert answers true only for a new key, so a member is listed the first time it is missed.
    // The names are gathered into one warning per chain.
    if (Warned().insert(key).second)
      missing += std::string(missing.empty() ? "" : ", ") + m->relPath;
  }
  if (!missing.empty())
    Warn(__LINE__,
         std::string(path) + ": members not found in the scenario, kept unresolved: " + missing);
  QoErr e = 0;
  // Sent after the loop, when the members that exist have their records.
  ExecFirst(path, QO_LOCAL, "AddRefs", 0, e);
  if (const QoTChGfx* g = ch->gfx;
      g && (g->showStatic || g->showAnimationHighlight || g->showAnimationLine) &&
      ch->autoCompute != 2)
    ch->autoCompute = 1;
  return 0;
}

void QoChFileResetForTest() {
  Warned().clear();
  g_read = {};
}
