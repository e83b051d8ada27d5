// The scenario's communication environment (CommEnv), the surface atmosphere of places and
// vehicles (AtmAbsp), the RF data folder and the gas-absorption model with its coefficient
// file.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/comm/rf/QoRf.h"
#include "addons/comm/rf/QoRfData.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtil.h"

namespace {

// Answers the messages of two small records, turns them into keyword text and back, and computes
// the gas loss of a slant path from a coefficient table. The load and save handlers find their
// record in the data word and hand the open stream to the Read and Write functions.
// QoRfGasAbsorption loads the table when it is not yet loaded; the table, a failed load's error
// and the coefficients of the last frequency sit in function statics that callers share. Setting
// another data folder calls QoRfForgetData.
constexpr const char* kSrc = "QoRfEnviron";
constexpr long kMaxRows = 100000;

QoWord EnvNew(const char*, QoWord, QoWord, QoErr& err) {
  auto* r = QoMMemNew<QoTRfCommEnv>(err);
  if (r) *r = QoTRfCommEnv{0, 5000.0, 0, 0};
  return reinterpret_cast<QoWord>(r);
}
// Serves both method tables, because it frees the block without needing its type.
QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
QoWord EnvGet(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}
QoWord EnvLoad(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  // A request without a stream or a record reads nothing and still leaves err at 0.
  if (req && req->stream && data)
    QoRfCommEnvRead(req->stream, reinterpret_cast<QoTRfCommEnv*>(data));
  return data;
}
QoWord EnvSave(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (req && req->stream && data)
    QoRfCommEnvWrite(req->stream, reinterpret_cast<QoTRfCommEnv*>(data));
  return data;
}

QoWord AtmNew(const char*, QoWord, QoWord, QoErr& err) {
  auto* r = QoMMemNew<QoTRfAtmAbsp>(err);
  if (r) *r = QoTRfAtmAbsp{1, 7.5, 20.0};
  return reinterpret_cast<QoWord>(r);
}
// A null path or a failed class lookup counts as not being the scenario.
bool IsScenario(const char* path) {
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  return cls && !e && std::strcmp(cls, "Scenario") == 0;
}
QoWord AtmGet(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTRfAtmAbsp*>(data);
  // The scenario answers with its own record even if its inherit flag is set, which ends the
  // climb.
  if (!r || !r->inherit || IsScenario(path)) return data;
  QoErr e = 0;
  // An object above that uses this same handler may pass the question further up, so the word
  // returned can be another object's record. Without an answer the object's own values serve.
  const QoWord up = ExecFirst(path, QO_UP, "GetAtmAbspData", 0, e);
  return up && !e ? up : data;
}
QoWord AtmLoad(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  if (req && req->stream && data)
    QoRfAtmAbspRead(req->stream, reinterpret_cast<QoTRfAtmAbsp*>(data));
  return data;
}
QoWord AtmSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (req && req->stream && data)
    QoRfAtmAbspWrite(req->stream, reinterpret_cast<QoTRfAtmAbsp*>(data), IsScenario(path) ? 1 : 0);
  return data;
}

const QoTMethod kEnv[] = {
    {"NEW", EnvNew, 0},    {"LoadCommEnvExt", EnvLoad, 0}, {"SaveCommEnvExt", EnvSave, 0},
    {"UNLOAD", Unload, 0}, {"GetRFEnv", EnvGet, 0},
};
const QoTMethod kAtm[] = {
    {"NEW", AtmNew, 0},    {"LoadAtmAbspExt", AtmLoad, 0}, {"SaveAtmAbspExt", AtmSave, 0},
    {"UNLOAD", Unload, 0}, {"GetAtmAbspData", AtmGet, 0},
};

// Reads the value word of a Yes/No keyword.
bool YesNext(FILE* s) {
  std::string w;
  // A missing word or any word but YES, in whatever case, gives false.
  return QoDbNextWord(s, w) && QoDbUpper(w) == "YES";
}

// Column 0 is the frequency in GHz; columns 1 to 6 are the coefficients.
QoTRfTable<7>& Gas() {
  static QoTRfTable<7> t;
  return t;
}
// The table's coefficients at the last frequency asked: a link asks at one frequency sample
// after sample, and the six log-log interpolations cost more than the rest of the model.
struct GasAt {
  bool valid = false;
  double fg = 0;
  // Indexed like the table's columns, so element 0 stays unused.
  double c[7] = {};
};
GasAt& GasMemo() {
  static GasAt m;
  return m;
}

}  // namespace

const char* const QoRfAtmAbspClasses[8] = {"Scenario", "Facility",      "Target",        "Aircraft",
                                           "Ship",     "GroundVehicle", "LaunchVehicle", "Missile"};

const QoTMethod* QoRfCommEnvMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kEnv));
  return kEnv;
}
const QoTMethod* QoRfAtmAbspMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAtm));
  return kAtm;
}

void QoRfCommEnvWrite(FILE* s, const QoTRfCommEnv* env) {
  if (!s || !env) return;
  std::fprintf(s, "\tUseGasAbsorbModel    %s\n", env->useGasAbsorbModel ? "Yes" : "No");
  // With the model off the height is not written, and a reader keeps the value its record already
  // has.
  if (env->useGasAbsorbModel) std::fprintf(s, "\tGasAbsorbHeight      %lf\n", env->gasAbsorbHeight);
  if (env->useRainModel) {
    std::fprintf(s, "\tUseRainModel         Yes\n");
    std::fprintf(s, "\tRainModel            %s\n", env->rainModel == 1 ? "CCIR1983" : "Crane1982");
  } else {
    std::fprintf(s, "\tUseRainModel         No\n");
  }
}

void QoRfCommEnvRead(FILE* s, QoTRfCommEnv* env) {
  if (!s || !env) return;
  std::string w;
  // Unknown words are passed over, and a keyword that is absent leaves its field as it was.
  while (QoDbReadWord(s, w)) {
    const std::string u = QoDbUpper(w);
    double v = 0;
    if (u == "USEGASABSORBMODEL")
      env->useGasAbsorbModel = YesNext(s);
    else if (u == "USERAINMODEL")
      env->useRainModel = YesNext(s);
    else if (u == "GASABSORBHEIGHT") {
      if (QoDbReadNumber(s, w, v)) env->gasAbsorbHeight = v;
    } else if (u == "RAINMODEL") {
      // Any name other than CCIR1983 selects model 0, which is saved as Crane1982.
      if (QoDbReadWord(s, w)) env->rainModel = QoDbUpper(w) == "CCIR1983" ? 1 : 0;
    } else if (u == "END") {
      // Takes the word after END too, so the caller goes on reading behind the block.
      QoDbReadWord(s, w);
      break;
    }
  }
}

void QoRfAtmAbspWrite(FILE* s, const QoTRfAtmAbsp* a, int32_t isScenario) {
  if (!s || !a) return;
  // An inheriting object stores none of its own values; the scenario stores them whatever its flag
  // says.
  if (a->inherit && !isScenario) {
    std::fprintf(s, "\tInherit          Yes\n");
    return;
  }
  std::fprintf(s, "\tInherit          No\n");
  std::fprintf(s, "\tSWVC             %lf\n", a->swvc);
  std::fprintf(s, "\tTemperature      %lf\n", a->temperature);
}

void QoRfAtmAbspRead(FILE* s, QoTRfAtmAbsp* a) {
  if (!s || !a) return;
  std::string w;
  while (QoDbReadWord(s, w)) {
    const std::string u = QoDbUpper(w);
    double v = 0;
    if (u == "INHERIT") {
      // The reverse of YesNext: only NO turns inheriting off.
      if (QoDbReadWord(s, w)) a->inherit = QoDbUpper(w) == "NO" ? 0 : 1;
    } else if (u == "SWVC") {
      if (QoDbReadNumber(s, w, v)) a->swvc = v;
    } else if (u == "TEMPERATURE") {
      if (QoDbReadNumber(s, w, v)) a->temperature = v;
    } else if (u == "END") {
      QoDbReadWord(s, w);
      break;
    }
  }
}

// ---- the data folder

namespace {
// never destroyed: the shutdown that forgets it may run after the statics' destructors
std::string& DataDir() {
  static auto* dir = new std::string;
  return *dir;
}
}  // namespace

const std::string& QoRfCommDataDir() {
  std::string& d = DataDir();
  // Empty means no folder was chosen, so the default is built once, below the home folder or else
  // the current one.
  if (d.empty()) {
    QoErr e = 0;
    char* home = QoUtGetHomeDir(nullptr, e);
    d = std::string(home ? home : ".") + "/PyxData/CentralBodies/Earth/Comm";
    if (home) QoMMemFree(home, e);
  }
  return d;
}

void QoRfSetCommDataDir(const char* dir) {
  // Null or empty brings the default back at the next question.
  DataDir() = dir ? dir : "";
  QoRfForgetData();
}

void QoRfForgetGas() {
  Gas().Reset();
  // The memo was computed from the old table; kept, it would answer a repeated frequency with old
  // coefficients.
  GasMemo() = GasAt{};
}

// ---- gas absorption

void QoRfReadGasCoeff(const char* path, QoErr& err) {
  GasMemo() = GasAt{};
  QoRfReadTable(path, kSrc, Gas(), err);
}

// Expects xs ascending and holds the end values outside it. Example: x = 2 between the points (1,
// 10) and (4, 1000) gives t = 0.5 and y = 100.
void QoRfInterpLogLog(double x, const double* xs, const double* ys, int32_t n, double* y,
                      QoErr& err) {
  err = 0;
  if (!xs || !ys || !y || n < 1) {
    err = QO_RF_ERR_NULL;
    return;
  }
  if (n == 1 || x <= xs[0]) {
    *y = ys[0];
    return;
  }
  if (x >= xs[n - 1]) {
    *y = ys[n - 1];
    return;
  }
  int32_t lo = 0, hi = n - 1;
  // Keeps xs[lo] <= x < xs[hi], so x2 - x1 below cannot be zero.
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    (xs[mid] <= x ? lo : hi) = mid;
  }
  const double x1 = xs[lo], x2 = xs[hi], y1 = ys[lo], y2 = ys[hi];
  // Logarithms need positive values; with a zero or negative one the step is linear.
  if (x1 > 0 && x2 > 0 && x > 0 && y1 > 0 && y2 > 0) {
    const double t = std::log(x / x1) / std::log(x2 / x1);
    *y = std::exp(std::log(y1) + t * (std::log(y2) - std::log(y1)));
  } else {
    *y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
  }
}

double QoRfGasAbsorption(double f, double elevation, double rho, double temperatureC,
                         double* zenith, QoErr& err) {
  err = 0;
  // Cleared first, so the early returns leave a defined value.
  if (zenith) *zenith = 0.0;
  QoTRfTable<7>& t = Gas();
  if (!t.loaded) QoRfReadGasCoeff((QoRfCommDataDir() + "/GACoeff.dat").c_str(), t.error);
  if (t.error) {
    err = t.error;  // the failed load counts in every computation, never as 0 dB
    return 0.0;
  }
  const double fg = f * 1e-9;
  const int32_t n = t.rows;
  // A frequency outside the table gives 0 without an error, where the interpolation alone would
  // hold the end value.
  if (n < 1 || fg < t.col[0][0] || fg > t.col[0][n - 1]) return 0.0;
  GasAt& memo = GasMemo();
  if (!memo.valid || memo.fg != fg) {
    for (int k = 1; k <= 6; ++k)
      QoRfInterpLogLog(fg, t.col[0].data(), t.col[k].data(), n, &memo.c[k], err);
    memo.fg = fg;
    memo.valid = !err;
  }
  const double* c = memo.c;
  const double gamma0 = c[1] + c[2] * rho - c[3] * temperatureC;
  const double az = c[4] + c[5] * rho - c[6] * temperatureC;
  if (zenith) *zenith = az;
  // Written as negations so that a NaN also ends here; zenith has its value by then.
  if (!(gamma0 > 0) || !(az > 0)) return 0.0;
  const double h = az / gamma0;
  const double se = std::sin(elevation);
  // Straight up this is nearly az, and at the horizon it stays finite. Example: az = 0.04 and
  // gamma0 = 0.01 give h = 4, and at elevation 0 the result is 0.08 / 0.0307, about 2.6.
  return 2.0 * az / (std::sqrt(se * se + 2.0 * h / 8500.0) + se);
}
