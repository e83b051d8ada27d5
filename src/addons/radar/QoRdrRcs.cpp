// The RCS extension: its record, block, files, aspect angles, table look-up and the
// ComputeRCS answer, with inheritance from the nearest ancestor that carries it.
#include "addons/radar/QoRdrRcs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "math/QoUtInterpTable.h"
#include "math/QoUtVector.h"

namespace {
constexpr const char* kSrc = "QoRdrRcs";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Bound in dB on either side of zero for the value and clutter coefficient handed out by
// QoRdrRcsCompute. The stored record keeps whatever was set.
constexpr double kLimit = 200.0;

// An empty subject or reason is passed on as a null pointer, so callers can give "" or {} for a
// part they do not have.
void Post(QoErr code, int line, const std::string& subject, const std::string& reason) {
  QoUtErrorPost(code, kSrc, line, subject.empty() ? nullptr : subject.c_str(),
                reason.empty() ? nullptr : reason.c_str());
}

// The handlers' data word is the record's address as RcsNew returned it. A zero word becomes a
// null record, so it has to be tested before any field is read.
QoTRdrRcsExt* Rec(QoWord d) { return reinterpret_cast<QoTRdrRcsExt*>(d); }

// A word counts as yes when its upper-cased form occurs inside YESONTRUE: "yes", "On", "TRUE" and
// the short form "t" give 1, while "No", "False" and an empty word give 0.
int32_t Yes(const std::string& w) {
  const std::string u = QoDbUpper(w);
  return !u.empty() && std::string("YESONTRUE").find(u) != std::string::npos ? 1 : 0;
}

// A null path or a failed class look-up answers false, so such an object is handled like any
// non-scenario object.
bool IsScenario(const char* path) {
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  return cls && !e && std::strcmp(cls, "Scenario") == 0;
}

// For example 250 becomes 200 and -317.5 becomes -200, while 12.5 passes unchanged.
double Limit(double v) { return std::clamp(v, -kLimit, kLimit); }

// Takes the whole remaining line rather than one word, so a file name may contain blanks. Blanks
// around it are trimmed, and a line of blanks gives an empty string.
std::string RestOfLine(FILE* f) {
  std::string s = QoUtStrReadLine(f);
  const size_t b = s.find_first_not_of(" \t");
  s = b == std::string::npos ? std::string() : s.substr(b);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The next keyword, upper-cased; false at "END RCS" or the end of the stream.
bool NextKey(FILE* f, std::string& key) {
  std::string w;
  // After END the following word is consumed too. If it is not RCS, both words are dropped and the
  // search goes on, so only the pair "END RCS" closes the block.
  while (QoDbNextWord(f, w)) {
    key = QoDbUpper(w);
    if (key != "END") return true;
    if (QoDbNextWord(f, w) && QoDbUpper(w) == "RCS") return false;
  }
  return false;
}

// A count of zero still requests one element, so a null result means that the allocation failed
// and not that the array is empty. The caller has to fill the elements.
double* Doubles(size_t n, QoErr& err) {
  return static_cast<double*>(QoMMemAllocNoZero(n ? n : 1, sizeof(double), err));
}

void FreeGrid(QoTRdrRcsGrid* g) {
  if (!g) return;
  // Release errors go into a local code and are dropped here, since the function has no way to
  // report them.
  QoErr e = 0;
  QoMMemFree(g->matrix, e);
  QoMMemFree(g->rho, e);
  QoMMemFree(g->theta, e);
  QoMMemFree(g, e);
}
void FreeCurve(QoTRdrRcsCurve* c) {
  if (!c) return;
  QoErr e = 0;
  QoMMemFree(c->values, e);
  QoMMemFree(c->rho, e);
  QoMMemFree(c, e);
}

// One data line of a file: rho and theta in radians, the value in dBsm.
struct Line {
  double rho, theta, value;
};

// Reads a "%lf" word (comments skipped); the word is kept for the caller when it is none.
bool Number(FILE* f, double& v, std::string& w) {
  // An empty w after a false answer means the stream ended; a non-empty w is the word that was not
  // a number. QoRdrRcsReadStream relies on this to tell the end of the data from a bad line.
  if (!QoDbNextWord(f, w)) {
    w.clear();
    return false;
  }
  return QoDbNumberWord(w, v);
}
// The whole word has to be a decimal integer: "37" reads, while "37.0" and "37x" do not. A value
// too large for long long sets errno and is refused too; sign and int range are left to the
// caller.
bool Count(FILE* f, long long& n) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  char* end = nullptr;
  errno = 0;
  n = std::strtoll(w.c_str(), &end, 10);
  return end != w.c_str() && !*end && errno == 0;
}

// Common exit for a table under construction: sets and posts the error, frees the table with
// whatever is already attached, and returns null for the caller to pass on. The table must not be
// touched afterwards. The release uses its own error code so that err keeps the reason.
QoTRdrRcsTable* Fail(QoTRdrRcsTable* t, QoErr code, int line, const char* name,
                     const std::string& why, QoErr& err) {
  err = code;
  Post(code, line, name ? name : "", why);
  QoErr e = 0;
  QoRdrRcsFreeTable(t, e);
  return nullptr;
}

QoTRdrRcsTable* BuildCurve(QoTRdrRcsTable* t, std::vector<Line>& lines, const char* name,
                           QoErr& err) {
  // a curve is used in rho order whatever order the file gives
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.rho < b.rho; });
  auto* c = QoMMemNew<QoTRdrRcsCurve>(err);
  if (!c) return Fail(t, 9, __LINE__, name, "no memory for the curve", err);
  // Attached before its arrays are allocated, so that Fail releases the curve together with the
  // table.
  t->curve = c;
  c->count = static_cast<int32_t>(lines.size());
  c->rho = Doubles(lines.size(), err);
  c->values = Doubles(lines.size(), err);
  if (!c->rho || !c->values) return Fail(t, 9, __LINE__, name, "no memory for the curve", err);
  for (size_t i = 0; i < lines.size(); ++i) {
    c->rho[i] = lines[i].rho;
    c->values[i] = lines[i].value;
  }
  return t;
}

// Derives the two axes from the data lines themselves, then places each line in its cell. The
// declared RhoPoints and ThetaPoints are not consulted here; what counts is that every distinct
// rho is paired with every distinct theta.
QoTRdrRcsTable* BuildGrid(QoTRdrRcsTable* t, std::vector<Line>& lines, const char* name,
                          QoErr& err) {
  // Sorting by rho first puts equal values side by side, so comparing with the last one kept is
  // enough to collect the distinct rho values. The stable sort keeps repeated pairs in file order,
  // which decides which of them is used.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return a.rho < b.rho || (a.rho == b.rho && a.theta < b.theta);
  });
  std::vector<double> rho, theta;
  for (const Line& l : lines) {
    if (rho.empty() || rho.back() != l.rho) rho.push_back(l.rho);
    theta.push_back(l.theta);
  }
  // Theta values repeat across the rho rows and are not in order overall, so they need a sort of
  // their own before duplicates can be removed. Equality is exact, so 10 and 10.0001 degrees make
  // two columns.
  std::sort(theta.begin(), theta.end());
  theta.erase(std::unique(theta.begin(), theta.end()), theta.end());
  if (rho.empty() || theta.empty())
    return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name, "the grid has no data", err);
  // every cell needs a line of its own, so a grid larger than the lines read lacks one
  const size_t cells = rho.size() * theta.size();
  std::vector<char> seen;
  if (cells <= lines.size()) seen.assign(cells, 0);
  auto* g = QoMMemNew<QoTRdrRcsGrid>(err);
  if (!g) return Fail(t, 9, __LINE__, name, "no memory for the grid", err);
  t->grid = g;
  g->nRho = static_cast<int32_t>(rho.size());
  g->nTheta = static_cast<int32_t>(theta.size());
  bool complete = cells <= lines.size();
  if (complete) {
    g->matrix = Doubles(cells, err);
    g->rho = Doubles(rho.size(), err);
    g->theta = Doubles(theta.size(), err);
    if (!g->matrix || !g->rho || !g->theta)
      return Fail(t, 9, __LINE__, name, "no memory for the grid matrix", err);
    std::copy(rho.begin(), rho.end(), g->rho);
    std::copy(theta.begin(), theta.end(), g->theta);
    // The row index only moves forward. This works because the lines are sorted by rho and the rho
    // list was taken from these same lines, so the search for a match always ends.
    size_t i = 0;
    for (const Line& l : lines) {
      while (rho[i] != l.rho) ++i;
      const size_t j = static_cast<size_t>(std::lower_bound(theta.begin(), theta.end(), l.theta) -
                                           theta.begin());
      // Row-major index with theta running fastest: with 3 theta values, row 1 and column 2 give
      // cell 5. QoRdrRcsTableValue hands the matrix over in this layout.
      const size_t k = i * theta.size() + j;
      if (!seen[k]) g->matrix[k] = l.value;  // the first line of a pair listed twice
      seen[k] = 1;
    }
    // Enough lines do not prove a full grid, because repeated pairs may hide a gap. Six lines for
    // a 2 by 3 grid with one pair listed twice leave one cell unseen.
    complete = std::find(seen.begin(), seen.end(), 0) == seen.end();
  }
  if (!complete) {
    // Fail has freed the table and the grid by the time the second message is posted, so only the
    // null result is left to return.
    QoTRdrRcsTable* r = Fail(t, QO_RDR_ERR_RCS_GRID, __LINE__, name,
                             "a rho and theta pair of the grid has no data line", err);
    Post(QO_RDR_ERR_RCS_GRID, __LINE__, name ? name : "", "Matrix not evenly spaced");
    return r;
  }
  return t;
}

// ---- handlers

QoWord RcsNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* r = QoMMemNew<QoTRdrRcsExt>(err);
  if (!r) return 0;
  // The scenario is where the upward search ends, so it answers with its own values, while other
  // objects start out by taking an ancestor's answer.
  r->inherited = IsScenario(path) ? 0 : 1;
  r->useConstant = 1;
  // A limit of pi covers the full range of bistatic angles, so switching the limit on has no
  // effect until a smaller angle is set.
  r->bistatLimitAngle = kPi;
  return reinterpret_cast<QoWord>(r);
}

QoWord RcsUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (data) QoRdrRcsFree(Rec(data), err);
  return 0;
}

// Returns a newly allocated result that the caller has to free. On an error the block is freed
// here and 0 is returned with err set.
QoWord ComputeRcs(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTRdrRcsRequest*>(arg);
  if (!data || !req || !req->geom) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "",
         "ComputeRCS without a cross-section record or geometry block");
    return 0;
  }
  auto* out = QoMMemNew<QoTRdrRcsResult>(err);
  if (!out) return 0;
  QoRdrRcsCompute(path, Rec(data), req, out, err);
  if (err) {
    QoErr e = 0;
    QoMMemFree(out, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(out);
}

// Fills the caller's block instead of allocating one. QoRdrRcsCompute calls this method on an
// ancestor when a record inherits. A missing record or request is caught and posted there, so only
// the result pointer is tested here.
QoWord ComputeRcsInto(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* into = reinterpret_cast<const QoTRdrRcsInto*>(arg);
  if (!into || !into->result) return err = QO_RDR_ERR_NULL, 0;
  QoRdrRcsCompute(path, Rec(data), into->request, into->result, err);
  return err ? 0 : reinterpret_cast<QoWord>(into->result);
}

QoWord ScenarioRcsUpdate(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!data) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "", "no cross-section record");
    return 0;
  }
  // Only an object that inherits gets a new answer when the scenario's values change, so
  // dependents of an object with values of its own are not notified.
  if (Rec(data)->inherited && path) {
    QoErr e = 0;
    QoUtRefNotify(path, QO_REF_DATA, e);
  }
  return 0;
}

// Hands the record word back in every case, failures included, so the result does not tell whether
// the load worked; err does.
QoWord LoadExt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  if (!data || !req || !req->stream) return err = QO_RDR_ERR_NULL, data;
  QoRdrRcsReadBlock(req->stream, path, req->dir, IsScenario(path) ? 1 : 0, Rec(data), err);
  return data;
}

QoWord SaveExt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!data || !req || !req->stream) return err = QO_RDR_ERR_NULL, data;
  // Writing can change the record: without a table file to name, it is switched to its constant
  // value.
  QoRdrRcsWriteBlock(req->stream, path, Rec(data), err);
  return data;
}

// The RCS page comes with the radar pages; until then its callbacks answer nothing.
const QoTMethod kMethods[] = {
    {"NEW", RcsNew, 0},
    {"UNLOAD", RcsUnload, 0},
    {"ComputeRCS", ComputeRcs, 0},
    {"ComputeRCSInto", ComputeRcsInto, 0},
    {"ScenarioRcsUpdate", ScenarioRcsUpdate, 0},
    {"LoadRCSExt", LoadExt, 0},
    {"SaveRCSExt", SaveExt, 0},
};

}  // namespace

const char* const QoRdrRcsClasses[9] = {"Scenario",  "Facility", "Target",
                                        "Satellite", "Missile",  "LaunchVehicle",
                                        "Aircraft",  "Ship",     "GroundVehicle"};

const QoTMethod* QoRdrRcsMethods(int32_t* count) {
  // The count is taken from the array, so a handler added to it is counted without a second edit.
  // The array is static and must not be freed.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

QoTRdrRcsTable* QoRdrRcsReadFile(const char* fileName, QoErr& err) {
  err = 0;
  if (!fileName || !*fileName) {
    err = 3;
    Post(err, __LINE__, {}, "no RCS file name");
    return nullptr;
  }
  FILE* f = std::fopen(fileName, "rb");
  if (!f) {
    err = QO_RDR_ERR_RCS_FILE;
    Post(err, __LINE__, fileName,
         std::string("the RCS file cannot be opened: ") + std::strerror(errno));
    return nullptr;
  }
  // The stream is closed here whether or not the read succeeded, because QoRdrRcsReadStream leaves
  // its stream open. The file name is what the table keeps and what the messages quote.
  QoTRdrRcsTable* t = QoRdrRcsReadStream(f, fileName, err);
  std::fclose(f);
  return t;
}

QoTRdrRcsTable* QoRdrRcsReadStream(FILE* f, const char* name, QoErr& err) {
  err = 0;
  if (!f) {
    err = QO_RDR_ERR_RCS_FILE;
    Post(err, __LINE__, name ? name : "", "no RCS stream");
    return nullptr;
  }
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  // No table exists yet, so this returns directly instead of going through Fail.
  if (ve || version == 0) {
    err = QO_RDR_ERR_RCS_FILE;
    Post(err, __LINE__, name ? name : "", "the RCS file has no valid version line");
    return nullptr;
  }
  auto* t = QoMMemNew<QoTRdrRcsTable>(err);
  if (!t) return nullptr;
  t->fileName = QoDbNewText(name ? name : "", err);
  // Three states: -1 not yet given, 0 a grid over rho and theta, 1 a curve over rho. The keywords
  // below depend on it, so IsSymmetric has to come before the counts and the data.
  int symmetric = -1;  // not yet given
  long long rhoPoints = -1, thetaPoints = -1;
  bool haveData = false;
  std::vector<Line> lines;
  std::string w, k;
  // A keyword that matches no branch is passed over, and the word after it is then read as a
  // keyword in its turn.
  while (NextKey(f, k)) {
    if (k == "RHOAXIS") {
      if (!QoDbNextWord(f, w)) break;
      const std::string u = QoDbUpper(w);
      // A word found inside RHOFROMZ selects the z axis, so "RhoFromZ" and "z" give 1 while
      // "RhoFromX" gives 0 and the x axis.
      t->rhoFromZ = !u.empty() && std::string("RHOFROMZ").find(u) != std::string::npos ? 1 : 0;
    } else if (k == "ISSYMMETRIC") {
      if (!QoDbNextWord(f, w)) break;
      symmetric = Yes(w);
      t->isSymmetric = symmetric;
    } else if (k == "RHOPOINTS" || k == "THETAPOINTS") {
      long long n = 0;
      const bool read = Count(f, n);
      if (symmetric < 0)
        return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name, k + " comes before IsSymmetric", err);
      if (k == "THETAPOINTS" && symmetric)
        return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name,
                    "a symmetric table takes no ThetaPoints", err);
      if (!read || n < 0 || n > INT_MAX)
        return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name, k + " is not a count", err);
      (k == "RHOPOINTS" ? rhoPoints : thetaPoints) = n;
    } else if (k == "RCSDATA") {
      if (symmetric < 0 || rhoPoints < 0 || (!symmetric && thetaPoints < 0))
        return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name, "RcsData comes before the point counts",
                    err);
      // the product is of two ints: it fits a long long, but no table has more lines than int
      const long long want = symmetric ? rhoPoints : rhoPoints * thetaPoints;
      if (want > INT_MAX)
        return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name,
                    "RhoPoints times ThetaPoints " + std::to_string(want) + " is too large", err);
      haveData = true;
      // the lines are kept as read: none are reserved ahead of what the file holds
      bool ended = false;
      for (long long i = 0; i < want; ++i) {
        Line l{0, 0, 0};
        double a = 0, b = 0, c = 0;
        if (!Number(f, a, w)) {
          // the data end early at the end of the file or of its block: what was read stands
          if (w.empty()) break;
          // Number has already consumed END, so NextKey could no longer recognise "END RCS" and
          // would read on past the block. The flag ends the keyword loop instead. A curve cut
          // short keeps the points it has; a grid still has to pass the completeness test in
          // BuildGrid.
          if (QoDbUpper(w) == "END") {
            ended = true;
            break;
          }
          return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name,
                      "data line " + std::to_string(i + 1) + " does not read", err);
        }
        // Once a line has its first number, the rest must follow. An end of file or of the block
        // in the middle of a line is an error, unlike one between lines.
        if (!Number(f, b, w) || (!symmetric && !Number(f, c, w)))
          return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name,
                      "data line " + std::to_string(i + 1) + " does not read", err);
        l.rho = a * kDeg;
        // The second column is the value in a symmetric file and theta in a grid file, where the
        // value comes third. Angles are given in degrees: 90 is stored as about 1.5708.
        if (symmetric) {
          l.value = b;
        } else {
          l.theta = b * kDeg;
          l.value = c;
        }
        lines.push_back(l);
      }
      if (ended) break;
    }
  }
  // A point count of zero passes the earlier checks and ends here, because it leaves no lines.
  if (!haveData || lines.empty())
    return Fail(t, QO_RDR_ERR_RCS_FILE, __LINE__, name, "the file gives no table", err);
  return symmetric ? BuildCurve(t, lines, name, err) : BuildGrid(t, lines, name, err);
}

// A null source gives null with err 0, so callers must test err and not the pointer to detect a
// failure, as QoRdrRcsSet does.
QoTRdrRcsTable* QoRdrRcsCopyTable(const QoTRdrRcsTable* s, QoErr& err) {
  err = 0;
  if (!s) return nullptr;
  auto* t = QoMMemNew<QoTRdrRcsTable>(err);
  if (!t) return nullptr;
  t->fileName = s->fileName ? QoDbNewText(s->fileName, err) : nullptr;
  t->rhoFromZ = s->rhoFromZ;
  t->isSymmetric = s->isSymmetric;
  auto dup = [&](const double* p, size_t n) {
    // A null array stays null in the copy and does not count as a failure.
    double* d = p ? Doubles(n, err) : nullptr;
    if (d) std::memcpy(d, p, n * sizeof(double));
    return d;
  };
  if (s->grid) {
    t->grid = QoMMemNew<QoTRdrRcsGrid>(err);
    if (t->grid) {
      const size_t nr = size_t(s->grid->nRho), nt = size_t(s->grid->nTheta);
      *t->grid = QoTRdrRcsGrid{dup(s->grid->matrix, nr * nt), dup(s->grid->rho, nr),
                               dup(s->grid->theta, nt), s->grid->nRho, s->grid->nTheta};
    }
  }
  if (s->curve) {
    t->curve = QoMMemNew<QoTRdrRcsCurve>(err);
    if (t->curve) {
      const size_t n = size_t(s->curve->count);
      *t->curve = QoTRdrRcsCurve{dup(s->curve->values, n), dup(s->curve->rho, n), s->curve->count};
    }
  }
  // A partial copy is not handed out. It is released under a separate error code so that err still
  // carries the failure.
  if (err) {
    QoErr e = 0;
    QoRdrRcsFreeTable(t, e);
    return nullptr;
  }
  return t;
}

void QoRdrRcsFreeTable(QoTRdrRcsTable* t, QoErr& err) {
  // err is reset on entry, so a caller that already holds an error to report must pass a different
  // variable, as Fail does.
  err = 0;
  if (!t) return;
  FreeGrid(t->grid);
  FreeCurve(t->curve);
  QoMMemFree(t->fileName, err);
  QoMMemFree(t, err);
}

QoTRdrRcsExt* QoRdrRcsSet(const QoTRdrRcsExt* s, QoTRdrRcsExt* d, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no cross-section record to copy");
    return d;
  }
  if (s == d) return d;
  if (!d) d = QoMMemNew<QoTRdrRcsExt>(err);
  if (!d) return nullptr;
  // The table is copied before the destination is touched, so a failed copy returns with the
  // destination's old table and fields still in place.
  QoTRdrRcsTable* copy = QoRdrRcsCopyTable(s->table, err);
  if (err) return d;
  QoErr e = 0;
  QoRdrRcsFreeTable(d->table, e);
  *d = *s;
  // The structure assignment has just put the source's table pointer into the destination. It must
  // be replaced by the copy, or both records would own one table and free it twice.
  d->table = copy;
  return d;
}

void QoRdrRcsFree(QoTRdrRcsExt* r, QoErr& err) {
  err = 0;
  if (!r) return;
  QoRdrRcsFreeTable(r->table, err);
  QoMMemFree(r, err);
}

// Rho is the angle between the look direction and the chosen axis, x or z. Theta turns around that
// axis, from the other of the two towards y. For v = (1, 1, 0), rho from x gives 45 degrees with
// theta 90, and rho from z gives 90 with theta 45.
void QoRdrRcsAspectAngles(const QoTRdrRcsTable* t, const double v[3], QoTRdrRcsAspect* out,
                          QoErr& err) {
  err = 0;
  if (!t || !out || !v || (t->isSymmetric && !t->curve) || (!t->isSymmetric && !t->grid)) {
    err = QO_RDR_ERR_RCS_TABLE;
    Post(err, __LINE__, t && t->fileName ? t->fileName : "", "no usable cross-section table");
    return;
  }
  out->rhoFromZ = t->rhoFromZ;
  const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated comparison so that a NaN length is caught together with a zero vector.
  // Both give zero angles without an error and avoid the division by m.
  if (!(m > 0)) {
    out->rho = out->theta = 0.0;
    return;
  }
  const double along = t->rhoFromZ ? v[2] : v[0];
  const double o = t->rhoFromZ ? v[0] : v[2];
  // When y is below a millionth of the length, theta is set by the sign of the other component: 0
  // when it is not negative, which includes a look along the axis itself, and otherwise pi or -pi
  // by the sign of y.
  QoErr e = 0;
  out->rho = QoUtSafeAcos(along / m, e);
  if (std::fabs(v[1] / m) >= 1e-6)
    out->theta = QoUtSafeAtan2(v[1], o, e);
  else if (o >= 0)
    out->theta = 0.0;
  else
    out->theta = v[1] >= 0 ? kPi : -kPi;
}

// Needs rho, and theta for a grid, already set in the aspect, so QoRdrRcsAspectAngles has to run
// first. The interpolated value is written into the same block.
void QoRdrRcsTableValue(const QoTRdrRcsTable* t, QoTRdrRcsAspect* a, QoErr& err) {
  err = 0;
  if (!t || !a || (t->isSymmetric && !t->curve) || (!t->isSymmetric && !t->grid)) {
    err = QO_RDR_ERR_RCS_TABLE;
    Post(err, __LINE__, t && t->fileName ? t->fileName : "", "no usable cross-section table");
    return;
  }
  if (t->isSymmetric) {
    QoUtInterpTable1(t->curve->rho, t->curve->values, t->curve->count, &a->rho, &a->value, 1, err);
  } else {
    const QoTRdrRcsGrid* g = t->grid;
    QoUtInterpTable2(g->rho, g->theta, g->matrix, g->nRho, g->nTheta, &a->rho, &a->theta, &a->value,
                     1, err);
  }
}

void QoRdrRcsCompute(const char* path, const QoTRdrRcsExt* r, const QoTRdrRcsRequest* req,
                     QoTRdrRcsResult* out, QoErr& err) {
  err = 0;
  if (!r || !req || !req->geom || !out) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, path ? path : "",
         "ComputeRCS without a cross-section record or geometry block");
    return;
  }
  // The ancestor's ComputeRCSInto comes back into this function with its own record and fills the
  // same result, so a chain of inheriting objects is followed upwards. Nothing of this record
  // enters the answer. The scenario is excluded, which stops the climb even if its flag were set.
  if (r->inherited && path && !IsScenario(path)) {
    QoTRdrRcsInto into{req, out};
    ExecFirst(path, QO_UP, "ComputeRCSInto", reinterpret_cast<QoWord>(&into), err);
    return;
  }
  *out = QoTRdrRcsResult{};
  // Tells that the record holds a table, not that the value came from it: a constant answer can
  // carry 1 as well. It is cleared below when the table turns out unusable.
  out->hasTable = r->table ? 1 : 0;
  const QoTRdrRcsGeom* g = req->geom;
  QoTRdrRcsAspect a{};
  // An angle equal to the limit still takes the normal value. With a limit of 60 degrees, 60 uses
  // the constant or table and 61 uses the fixed limit value.
  if (!r->bistaticLimited || g->bistaticAngle <= r->bistatLimitAngle) {
    if (r->useConstant) {
      out->value = r->constantValue;
    } else {
      // A table that cannot be evaluated is not an error of the call: the answer becomes 0 dBsm
      // with hasTable 0, and err stays 0.
      QoErr e = 0;
      QoRdrRcsAspectAngles(r->table, g->direction, &a, e);
      if (!e) QoRdrRcsTableValue(r->table, &a, e);
      if (e) {
        out->value = 0.0;
        out->hasTable = 0;
      } else {
        out->value = a.value;
        out->rhoFromZ = a.rhoFromZ;
        out->rho = a.rho;
        out->theta = a.theta;
      }
    }
  } else {
    // The value is fixed beyond the limit, yet the aspect angles are still worked out from the
    // table's axis choice so that the result can report them.
    out->value = r->bistatLimitValue;
    if (r->table) {
      QoErr e = 0;
      QoRdrRcsAspectAngles(r->table, g->direction, &a, e);
      if (e) {
        out->hasTable = 0;
      } else {
        out->rhoFromZ = a.rhoFromZ;
        out->rho = a.rho;
        out->theta = a.theta;
      }
    }
  }
  out->clutterCoef = Limit(r->clutterCoef);
  // Applied last so that constant, table and limit values are all held to the same range.
  out->value = Limit(out->value);
}

void QoRdrRcsReadBlock(FILE* f, const char* path, const char* dir, int32_t isScenario,
                       QoTRdrRcsExt* r, QoErr& err) {
  err = 0;
  if (!f || !r) {
    err = QO_RDR_ERR_NULL;
    return;
  }
  std::string w, k;
  while (NextKey(f, k)) {
    double v = 0;
    if (k == "INHERITED") {
      if (!QoDbNextWord(f, w)) break;
      // The scenario ignores what the block says, which keeps its record at 0 as RcsNew set it.
      r->inherited = isScenario ? 0 : Yes(w);
    } else if (k == "BISTATICLIMITED") {
      if (!QoDbNextWord(f, w)) break;
      r->bistaticLimited = Yes(w);
    } else if (k == "CONSTANTVALUE") {
      // A word that is no number leaves the field as it was. ConstantValue and ExternalFile both
      // set useConstant, so the later of the two in the block decides.
      if (QoDbReadNumber(f, w, v)) {
        r->constantValue = v;
        r->useConstant = 1;
      }
    } else if (k == "BISTATLIMITVALUE") {
      if (QoDbReadNumber(f, w, v)) r->bistatLimitValue = v;
    } else if (k == "BISTATLIMITANGLE") {
      // The sign is dropped and the angle capped at half a turn: -60 is stored as 1.0472 and 200
      // as pi.
      if (QoDbReadNumber(f, w, v)) r->bistatLimitAngle = std::min(std::fabs(v) * kDeg, kPi);
    } else if (k == "CLUTTERCOEF") {
      if (QoDbReadNumber(f, w, v)) r->clutterCoef = v;
    } else if (k == "EXTERNALFILE") {
      const std::string name = RestOfLine(f);
      QoErr e = 0;
      QoRdrRcsFreeTable(r->table, e);
      // Cleared at once because the new file may fail to load, and the record must not keep a
      // pointer to the freed table.
      r->table = nullptr;
      std::string asked = name;
      const std::string found =
          name.empty() ? std::string() : QoDbFileFind(path, 1, 1, "Data", nullptr, asked, dir);
      QoTRdrRcsTable* t = found.empty() ? nullptr : QoRdrRcsReadFile(found.c_str(), e);
      if (t) {
        r->table = t;
        r->useConstant = 0;
      } else {
        // A missing or unreadable file does not fail the load. The problem is posted, err stays 0,
        // and the record falls back to a constant so that it does not ask for a table it lacks.
        Post(
            QO_RDR_ERR_RCS_TABLE, __LINE__, path ? path : "",
            "the RCS file \"" + name + "\" cannot be read; the cross-section is a constant 0 dBsm");
        r->useConstant = 1;
        r->constantValue = 0.0;
      }
    }
  }
}

void QoRdrRcsWriteBlock(FILE* f, const char* path, QoTRdrRcsExt* r, QoErr& err) {
  err = 0;
  if (!f || !r) {
    err = QO_RDR_ERR_NULL;
    return;
  }
  // The file stores a table only by name, so one without a file name cannot be saved. The switch
  // to the constant is made in the record itself and stays in force after the save.
  if (!r->useConstant && (!r->table || !r->table->fileName || !*r->table->fileName)) {
    Post(QO_RDR_ERR_RCS_TABLE, __LINE__, path ? path : "",
         "the cross-section has no table file; it is saved as a constant");
    r->useConstant = 1;
  }
  std::fprintf(f, "\tInherited          %s\n", r->inherited ? "True" : "False");
  // Either the constant or the file is written, not both, since each of the two keywords switches
  // the mode when the block is read back.
  if (r->useConstant) {
    std::fprintf(f, "\tConstantValue      %e\n", r->constantValue);
  } else {
    const char* rel = QoDbFileRelName(path, 1, 1, "Data", nullptr, r->table->fileName);
    // Falls back to the stored full path when no relative name is found.
    std::fprintf(f, "\tExternalFile       %s\n", rel ? rel : r->table->fileName);
  }
  std::fprintf(f, "\tBistaticLimited    %s\n", r->bistaticLimited ? "True" : "False");
  std::fprintf(f, "\tBistatLimitValue   %e\n", r->bistatLimitValue);
  // The factor is 180 divided by pi, undoing the conversion made on reading: a stored pi is
  // written as 180 degrees.
  std::fprintf(f, "\tBistatLimitAngle   %e\n", r->bistatLimitAngle * 57.29577951308232);
  std::fprintf(f, "\tClutterCoef        %e\n", r->clutterCoef);
}
