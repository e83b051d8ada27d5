/*
 * Serves the messages an access object receives after its creation and reads and writes the blocks
 * of the access file. A change at one end arrives as a notification, which recomputes the stored
 * record in place or removes the access, depending on its update setting. Saving writes the two
 * end paths first and the settings after them. Loading relies on that order: the file reader takes
 * the paths, creates the access and then passes the same stream to the new object's handler for
 * the remaining lines. The other handlers work on the record's interval lists or combine the
 * answers of its two ends.
 */
#include "objects/access/QoIvAccFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvGfx.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kRefSource[] = "QoIvRefOps";
constexpr char kOpsSource[] = "QoIvOps";

QoTIvAccess* Rec(QoWord data) { return reinterpret_cast<QoTIvAccess*>(data); }

QoErr Post(QoErr code, const char* source, int line) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
  return code;
}

// Owns a string obtained from the memory module and frees it at the end of the scope, so the early
// returns below need no cleanup. Copying is disabled because two owners would free the same block.
struct Text {
  char* p = nullptr;
  Text() = default;
  explicit Text(char* t) : p(t) {}
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() {
    QoErr e;
    QoMMemFree(p, e);
  }
};

void Redraw(const char* path) {
  QoErr e = 0;
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  e = 0;
  Exec(path, QO_LOCAL, "DrawGfx", 0, nullptr, e);
}

// The graphics go first because the message is addressed by the path, which the unload takes away.
// A caller must not touch the access's record afterwards.
void RemoveAndUnload(const char* path) {
  QoErr e = 0;
  Exec(path, QO_BOTTOMUP, "RemoveGfx", 0, nullptr, e);
  e = 0;
  QoUtUnloadInst(path, e);
}

// Refills the record in place; `stored` starts from the stored considered intervals.
void Recompute(QoTIvAccess* r, bool stored, QoErr& err) {
  err = 0;
  QoErr e = 0;
  Text from(QoUtGetInstPath(r->fromData, e));
  e = 0;
  Text to(QoUtGetInstPath(r->toData, e));
  // An end that no longer has a path leaves nothing to compute: the record stays as it is and err
  // stays 0.
  if (!from.p || !to.p) return;
  QoTList* list = QoIvBuildConstraintList(from.p, to.p, err);
  if (err) {
    QoUtListDelete(list, e);
    return;
  }
  QoTList* stages = QoIvBuildStages(from.p, to.p, list, r->stageMode, err);
  if (err || !stages) {
    QoUtListDelete(stages, e);
    return;
  }
  // Holds the list obtained here, if one is needed, apart from the record's own list, so that the
  // end of the function deletes just what it created.
  QoTList* fresh = nullptr;
  QoTList* considered = r->considered;
  if (!stored || !considered) {
    fresh = QoIvGetAvailableTimes(from.p, to.p, err);
    // An empty list replaces a missing one because QoIvComputeBegin reads null as a request for
    // the stored intervals, which is the opposite of what is meant here.
    if (!fresh) fresh = QoIvNewIntervals(e);
    considered = fresh;
  }
  QoIvComputeAccess(considered, from.p, to.p, stages, 0, r->stageMode, 0, &r, err);
  // The computation copies the list it is given, so this one still has to be deleted here. The
  // comparison guards the list the record holds.
  if (fresh && fresh != r->considered) QoUtListDelete(fresh, e);
}

// Events 2 and 16 mean a new computation if the access is set to update and removal if it is not,
// so outdated intervals do not stay on display. Event 8 removes the access whatever its settings.
// Other values are ignored, and the argument is handed back unchanged.
QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!path || !r || !n) return err = Post(QO_IV_ERR_NULL_ARG, kRefSource, 70), 0;
  switch (n->event) {
    case 1:
      Redraw(path);
      break;
    case 2:
    case 16:
      if (r->updateOnReference) {
        // Event 16 keeps the stored considered intervals, while event 2 asks both ends for their
        // available times again.
        Recompute(r, n->event == 16, err);
        Redraw(path);
      } else {
        RemoveAndUnload(path);
      }
      break;
    case 8:
      RemoveAndUnload(path);
      break;
    default:
      break;
  }
  return arg;
}

QoWord RecomputeH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path) return err = Post(QO_IV_ERR_NULL_ARG, kOpsSource, 1046), 0;
  QoErr e = 0;
  // Called without data, the handler finds the record through the path.
  QoTIvAccess* r = Rec(data ? data : QoUtGetInstData(path, e));
  if (!r) return err = e ? e : QO_IV_ERR_NULL_ARG, 0;
  Recompute(r, false, err);
  // Drawn after a failure too, so the display follows whatever the record now holds.
  Redraw(path);
  return 0;
}

// Both ends' answers to a message sent UpLocal (each new, or null).
template <class T>
void AskEnds(const QoTIvAccess* r, const char* message, T* out[2]) {
  // The order is fixed: out[0] is the first end's answer and out[1] the second's. Both belong to
  // the caller, which has to free them.
  const QoWord datas[2] = {r->fromData, r->toData};
  for (int i = 0; i < 2; ++i) {
    out[i] = nullptr;
    QoErr e = 0;
    Text p(QoUtGetInstPath(datas[i], e));
    if (!p.p) continue;
    e = 0;
    out[i] = reinterpret_cast<T*>(ExecFirst(p.p, QO_UPLOCAL, message, 0, e));
    // An answer that came with an error is discarded, so the callers need to test just the
    // pointer.
    if (e && out[i]) {
      QoMMemFree(out[i], e);
      out[i] = nullptr;
    }
  }
}

QoWord TimePeriod(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (!r) return 0;
  QoTUtInterval* ends[2];
  AskEnds(r, "TimePeriod", ends);
  QoTUtInterval* out = nullptr;
  // Both periods are needed; with one missing the answer is null. For 0 to 10 and 20 to 30 the
  // result is 0 to 30, including the gap.
  if (ends[0] && ends[1]) {
    out = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
    if (out) {
      // the hull of both periods, not their overlap
      out->start = ends[0]->start < ends[1]->start ? ends[0]->start : ends[1]->start;
      out->stop = ends[0]->stop > ends[1]->stop ? ends[0]->stop : ends[1]->stop;
    }
  }
  QoErr e;
  QoMMemFree(ends[0], e);
  QoMMemFree(ends[1], e);
  return reinterpret_cast<QoWord>(out);
}

QoWord StepSize(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (!r) return 0;
  double* steps[2];
  AskEnds(r, "StepSize", steps);
  double* out = nullptr;
  // The finer step wins: 60 and 10 give 10. The answer is a new block because both ends' values
  // are freed below.
  if (steps[0] && steps[1]) {
    out = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
    if (out) *out = *steps[0] < *steps[1] ? *steps[0] : *steps[1];
  }
  QoErr e;
  QoMMemFree(steps[0], e);
  QoMMemFree(steps[1], e);
  return reinterpret_cast<QoWord>(out);
}

// Moves the entries in place by the same offset and stops at the first error. A null list counts
// as empty.
void Shift(QoTList* list, double* offset, QoErr& err) {
  for (int32_t i = 0; list && i < list->count && !err; ++i)
    QoUtIntervalShift(list->entries[i], reinterpret_cast<QoWord>(offset), err);
}

// Shifts the lists the record owns: considered, results, stage outputs and the constraints'
// intervals. A stage's input is left out on purpose, as it points to the considered list or to the
// previous stage's output, and those times would move twice.
QoWord EpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  auto* shift = reinterpret_cast<double*>(arg);
  if (!r || !shift) return err = Post(QO_IV_ERR_NULL_ARG, kOpsSource, __LINE__), 0;
  Shift(r->considered, shift, err);
  Shift(r->intervals, shift, err);
  for (int32_t i = 0; r->stages && i < r->stages->count && !err; ++i) {
    auto* st = static_cast<QoTIvStage*>(r->stages->entries[i]);
    Shift(st->output, shift, err);
    for (int32_t j = 0; st->constraints && j < st->constraints->count && !err; ++j)
      Shift(static_cast<QoTIvConstraint*>(st->constraints->entries[j])->intervals, shift, err);
  }
  return 0;
}

// ---- the access file

const char* YesNo(int32_t v) { return v ? "Yes" : "No"; }

// The path without the application part ("/Application/<name>/"); a path that has none
// is written as it is.
std::string Relative(const char* path) {
  // Steps past three slashes: "/Application/a/X/y" becomes "X/y". With fewer slashes the search
  // ends in null and the whole path is returned.
  const char* p = path;
  for (int n = 0; n < 3 && p; ++n) {
    p = std::strchr(p, '/');
    if (p) ++p;
  }
  return p ? p : path;
}

// Paths with blanks are quoted so that they read back as one word.
std::string Quoted(const std::string& path) {
  for (char c : path)
    if (std::isspace(static_cast<unsigned char>(c))) return "\"" + path + "\"";
  return path;
}

// One path word: a quoted text up to its closing quote on the same line, else a word.
bool ReadPath(FILE* f, std::string& out) {
  out.clear();
  int c;
  do c = std::getc(f);
  while (c != EOF && std::isspace(c));
  if (c == EOF) return false;
  if (c != '"') {
    // The character already read belongs to the word and goes back, so that the word reader sees
    // it from its start.
    std::ungetc(c, f);
    return QoDbReadWord(f, out);
  }
  // A line end stops the scan as well, so a missing closing quote cannot swallow the rest of the
  // file.
  while ((c = std::getc(f)) != EOF && c != '"' && c != '\n') {
    if (QoDbIsControlByte(c)) return false;
    out.push_back(static_cast<char>(c));
  }
  // An unclosed quote and an empty pair of quotes are both refused.
  return c == '"' && !out.empty();
}

QoWord AccessSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  FILE* f = reinterpret_cast<FILE*>(arg);
  if (!r || !f) return err = Post(QO_IV_ERR_NULL_ARG, kOpsSource, __LINE__), 0;
  QoErr e = 0;
  Text from(QoUtGetInstPath(r->fromData, e));
  e = 0;
  Text to(QoUtGetInstPath(r->toData, e));
  if (!from.p || !to.p) {
    // an access whose end is gone cannot be recreated from the file
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kOpsSource, __LINE__, path,
                  "the access has lost one of its ends and is not saved");
    return data;
  }
  // The paths have to follow the opening words directly: QoIvAccessFileLoad reads them by position
  // before it hands the rest to AccessLoad. They are written without the application part, so the
  // file can be loaded under another application.
  std::fprintf(f, "BEGIN Access \n");
  std::fprintf(f, "        %s\n", Quoted(Relative(from.p)).c_str());
  std::fprintf(f, "        %s\n\n", Quoted(Relative(to.p)).c_str());
  std::fprintf(f, "    UpdateOnReference        %s\n", YesNo(r->updateOnReference));
  std::fprintf(f, "    DupIsDifferent           %s\n", YesNo(r->dupIsDifferent));
  std::fprintf(f, "    UIOrderReversed          %s\n", YesNo(r->uiOrderReversed));
  if (QoTIvAccessGfx* g = r->gfx) {
    std::fprintf(f, "    ShowIV                   %s\n", YesNo(g->showIV));
    std::fprintf(f, "    ShowLineGfx              %s\n", YesNo(g->showLineGfx));
    std::fprintf(f, "    ShowHiliteGfx            %s\n", YesNo(g->showHiliteGfx));
    // every digit, so that a reload gives the same width
    std::fprintf(f, "    LineWidth                %.16le\n", g->lineWidth);
  }
  std::fprintf(f, "\nEND Access\n\n");
  // One test at the end is enough, because a stream keeps its error flag once a write has failed.
  if (std::ferror(f)) err = Post(QO_ERR_DB_PARSE, kOpsSource, __LINE__);
  return data;
}

// The display record of a block that has graphics lines: a block without them was written
// by an access without one and reads back the same.
void Gfx(const char* path, QoTIvAccess* r) {
  if (r->gfx) return;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "InitGfx", 0, e);
}

// Continues where QoIvAccessFileLoad stopped, behind the two paths, and consumes the block through
// its closing word. Unless it reaches that word it reports a parse error. Settings absent from the
// block keep the record's values.
QoWord AccessLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  FILE* f = reinterpret_cast<FILE*>(arg);
  if (!r || !f) return err = Post(QO_IV_ERR_NULL_ARG, kOpsSource, __LINE__), 0;
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "ENDACCESS") return data;
    if (u == "END") {
      // Takes the word behind END with it, so the file reader goes on after the block.
      QoDbNextWord(f, w);
      return data;
    }
    int32_t* flag = nullptr;
    if (u == "UPDATEONREFERENCE")
      flag = &r->updateOnReference;
    else if (u == "DUPISDIFFERENT")
      flag = &r->dupIsDifferent;
    else if (u == "UIORDERREVERSED")
      flag = &r->uiOrderReversed;
    else if (u == "SHOWIV" || u == "SHOWLINEGFX" || u == "SHOWHILITEGFX") {
      // If no display record could be made, the value still has to be read, or it would be taken
      // for the next keyword. It is stored in this unused place instead.
      static int32_t ignored;
      flag = &ignored;
      Gfx(path, r);
      if (r->gfx)
        flag = u == "SHOWIV"        ? &r->gfx->showIV
               : u == "SHOWLINEGFX" ? &r->gfx->showLineGfx
                                    : &r->gfx->showHiliteGfx;
    } else if (u == "LINEWIDTH") {
      Gfx(path, r);
      if (!QoDbNextWord(f, w)) break;
      char* end = nullptr;
      const double v = std::strtod(w.c_str(), &end);
      // The whole word must be a number: "2.5" passes, "2.5x" does not. A bad width keeps the old
      // one and reading goes on, with err still set when the block ends.
      if (!end || *end || end == w.c_str()) {
        err = QO_IV_ERR_VALUE;
        QoUtErrorPost(err, kOpsSource, __LINE__, path,
                      ("LineWidth " + w + " is not a number").c_str());
      } else if (r->gfx) {
        r->gfx->lineWidth = v;
      }
      continue;
    }
    if (!flag) continue;  // an unknown word, passed over by itself
    if (!QoDbNextWord(f, w)) break;
    *flag = QoDbYesWord(w) ? 1 : 0;
  }
  // Reached when the words run out before the closing one. The settings read so far stay in the
  // record.
  err = QO_ERR_DB_PARSE;
  QoUtErrorPost(err, kOpsSource, __LINE__, path, "the file ends inside an Access block");
  return data;
}

// Gives the prefix for paths read from a file, taken from the first application's BasePath answer,
// or that application's own path when there is none. Trailing slashes are cut because the caller
// adds one: "/Application/a/" becomes "/Application/a". Without an application the result is
// empty.
std::string BasePath() {
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames("/Application", &n, e);
  std::string out;
  if (names && n > 0) {
    const std::string app = std::string("/Application/") + names[0];
    e = 0;
    Text base(reinterpret_cast<char*>(ExecFirst(app.c_str(), QO_UPLOCAL, "BasePath", 0, e)));
    out = base.p && !e ? base.p : app;
  }
  if (names) QoUtFreeNames(names, n);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// The part after the third "/", or false when there is none.
bool CutApplication(const std::string& path, std::string& rest) {
  // For "/Application/a/X/y" the third slash stands before X, so rest becomes "X/y". Unlike
  // Relative, a path with fewer slashes is an error here, and rest is then left untouched.
  size_t at = 0;
  for (int n = 0; n < 3; ++n) {
    at = path.find('/', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  rest = path.substr(at);
  return true;
}

void Warn(QoErr code, const std::string& from, const std::string& to, const char* why) {
  QoUtMsgPost(QO_MSG_WARNING, 1, -1, code, kOpsSource, __LINE__,
              "The access from %s to %s in the access file is not loaded: %s", from.c_str(),
              to.c_str(), why);
}

const QoTMethod kMethods[] = {
    {"REFNOTIFY", RefNotify, 0},     {"AccessSave", AccessSave, 0}, {"AccessLoad", AccessLoad, 0},
    {"Recompute", RecomputeH, 0},    {"TimePeriod", TimePeriod, 0}, {"StepSize", StepSize, 0},
    {"EpochUpdate", EpochUpdate, 0},
};

}  // namespace

const QoTMethod* QoIvAccFileMethods(int32_t* count) {
  // Compute shares the handler of the extension's Access
  static const QoTMethod* table = [] {
    // One row more than kMethods, for Compute. The table is static and filled once, on the first
    // call, so the returned pointer stays valid.
    static QoTMethod rows[std::size(kMethods) + 1];
    size_t n = 0;
    for (const QoTMethod& m : kMethods) rows[n++] = m;
    int32_t k = 0;
    const QoTMethod* ext = QoIvExtMethods(&k);
    rows[n] = {"Compute", nullptr, 0};
    // The handler is found by name, so it does not depend on the order of the extension's table.
    // Without a match the row keeps its null handler.
    for (int32_t i = 0; i < k; ++i)
      if (std::strcmp(ext[i].name, "Access") == 0) rows[n].handler = ext[i].handler;
    return rows;
  }();
  if (count) *count = static_cast<int32_t>(std::size(kMethods) + 1);
  return table;
}

// Given the root path it removes the accesses of the whole scenario; given an object's path, those
// that concern this object. The comparison of the path with the RootPath answer decides.
QoWord QoIvRemoveAllAccess(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path) return err = Post(QO_IV_ERR_NULL_ARG, kOpsSource, __LINE__), 0;
  QoErr e = 0;
  Text root(reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e)));
  if (!root.p) return err = e ? e : QO_ERR_NO_PATH, 0;
  const std::string slot = std::string(root.p) + "/Access";
  int32_t n = 0;
  e = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  const bool scenario = std::strcmp(path, root.p) == 0;
  e = 0;
  // the handler also serves the objects' extension, whose data is not the object's
  (void)data;
  // The object's record is looked up by path, to be compared with the ends stored in each access.
  // The scenario case compares nothing and needs none.
  const QoWord self = scenario ? 0 : QoUtGetInstData(path, e);
  for (int32_t i = 0; names && i < n; ++i) {
    const std::string ap = slot + "/" + names[i];
    e = 0;
    QoTIvAccess* r = Rec(QoUtGetInstData(ap.c_str(), e));
    // The names were collected before the loop, so an access that has gone in the meantime has no
    // data and is passed over.
    if (!r) continue;
    if (scenario) {
      RemoveAndUnload(ap.c_str());
      continue;
    }
    // an access to this object that counts apart from its reverse stays
    if (r->fromData != self && !(r->toData == self && r->dupIsDifferent == 0)) continue;
    e = 0;
    Exec(ap.c_str(), QO_DOWN, "RemoveGfx", 0, nullptr, e);
    e = 0;
    Exec(ap.c_str(), QO_LOCAL, "RemoveGfx", 0, nullptr, e);
    e = 0;
    QoUtUnloadInst(ap.c_str(), e);
  }
  if (names) QoUtFreeNames(names, n);
  e = 0;
  // Sent once after the loop, so that the display is refreshed for the removals together.
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  return 0;
}

const QoTMethod* QoIvRemoveAllAccessMethods(int32_t* count) {
  static const QoTMethod rows[] = {{"RemoveAllAccess", QoIvRemoveAllAccess, 0},
                                   {"UiToolRemove Accesses", QoIvRemoveAllAccess, 0}};
  if (count) *count = static_cast<int32_t>(std::size(rows));
  return rows;
}

// Reads the blocks one after another and recreates each access through QoIvGetAccess. A pair that
// cannot be made is warned about and skipped, so one bad block does not cost the others. err keeps
// the first failure, which means that accesses may have been loaded even when it is set.
void QoIvAccessFileLoad(FILE* f, QoErr& err) {
  err = 0;
  if (!f) return void(err = Post(QO_IV_ERR_NULL_ARG, kOpsSource, __LINE__));
  std::string w;
  std::string base;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    // The opening may be written as one word or as two, in upper or lower case.
    bool block = u == "BEGINACCESS";
    if (!block && u == "BEGIN") {
      if (!QoDbNextWord(f, w)) break;
      block = QoDbUpper(w) == "ACCESS";
    }
    // Words outside a block are passed over one at a time. This also carries the reader across the
    // remaining lines of a block that was given up after its paths.
    if (!block) continue;
    std::string from, to;
    if (!ReadPath(f, from) || !ReadPath(f, to)) {
      if (!err) err = QO_ERR_DB_PARSE;
      Warn(QO_ERR_DB_PARSE, from, to, "the block does not hold two object paths");
      // Without two paths it is unclear where the block goes on, so reading stops here; accesses
      // loaded before stay.
      break;
    }
    if (base.empty()) base = BasePath();
    std::string fromRest = from, toRest = to;
    // The 12 is the length of "/Application". With the base "/Application/new", both
    // "/Application/old/X/y" and the relative "X/y" lead to "/Application/new/X/y".
    if (from.compare(0, 12, "/Application") == 0) {
      // written under another application: both paths lose their application part
      if (!CutApplication(from, fromRest) || !CutApplication(to, toRest)) {
        if (!err) err = QO_IV_ERR_NOT_ALLOWED;
        Warn(QO_IV_ERR_NOT_ALLOWED, from, to, "one path holds no application part to replace");
        continue;
      }
    }
    const std::string fp = base + "/" + fromRest, tp = base + "/" + toRest;
    QoErr ce = 0;
    QoTIvAccess* r = QoIvGetAccess(fp.c_str(), tp.c_str(), nullptr, 1, 0, 0, ce);
    if (!r) {
      // A missing access may come without an error code, and the load must still not report
      // success.
      if (!err) err = ce ? ce : QO_IV_ERR_NOT_ALLOWED;
      Warn(ce, fp, tp, "the pair cannot be computed (is an end missing?)");
      continue;
    }
    if (ce) {
      if (!err) err = ce;
      // the block is still read below: the access exists with its settings
      QoUtMsgPost(QO_MSG_WARNING, 1, -1, ce, kOpsSource, __LINE__,
                  "The access from %s to %s in the access file is loaded with its settings, but "
                  "its computation failed (error %u): it has no intervals until it is computed "
                  "again",
                  fp.c_str(), tp.c_str(), static_cast<unsigned>(ce));
    }
    QoErr e = 0;
    Text ap(QoUtGetInstPath(reinterpret_cast<QoWord>(r), e));
    if (!ap.p) continue;
    e = 0;
    // The handler reads from this same stream, which now stands just behind the two paths. When it
    // returns, the stream is past the block's end and the loop can look for the next one.
    ExecFirst(ap.p, QO_LOCAL, "AccessLoad", reinterpret_cast<QoWord>(f), e);
    if (e && !err) err = e;
  }
}

QoWord QoIvAccessFinder(const char* fromPath, const char* toPath, int32_t* temporary, QoErr& err) {
  QoTIvAccess* r = QoIvGetAccess(fromPath, toPath, nullptr, 1, 1, 0, err);
  // always a new object of its own, whatever else the pair has
  if (temporary) *temporary = r ? 1 : 0;
  return reinterpret_cast<QoWord>(r);
}

std::string QoIvAccessLabeler(const char* fromPath, const char* toPath) {
  char label[512];
  QoErr e = 0;
  // The buffer size is passed on so that a long label is reported as an error rather than written
  // past the end. The fallback joins the full paths, such as "/A/x-To-/B/y", and puts an empty
  // text for a null path.
  QoIvAccessLabel(fromPath, toPath, nullptr, 0, label, sizeof label, e);
  if (!e) return label;
  // a label too long for the buffer: the two paths say the same
  return std::string(fromPath ? fromPath : "") + "-To-" + (toPath ? toPath : "");
}
