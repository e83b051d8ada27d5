/*
 * Turns a run's cards into force settings, carries a J2000 state through the propagator and writes
 * the points in the true equator and equinox of date. ForceModel has to succeed first: besides
 * filling the settings it loads the Earth orientation and sets the Earth model and data folder,
 * which the libraries keep outside the arguments passed here. Propagate then fills flat arrays of
 * three doubles a point, and WriteTodTrajectory works out each point's time again, so both need
 * the same start, stop and step.
 */
#include "OdeExec.h"

#include <limits.h>
#include <unistd.h>

#include <cmath>

#include "OdeTrajectory.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "time/QoUtDate.h"

namespace ode {

// Two cuts at the last slash take off the program's name and then its folder, so /a/bin/exec gives
// /a. A failed readlink, or a path with no slash left, gives ".".
std::string EngineDir() {
  char exe[PATH_MAX] = {0};
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  for (int i = 0; i < 2; ++i) {
    const size_t s = self.rfind('/');
    self = s == std::string::npos ? std::string(".") : self.substr(0, s);
  }
  return self;
}

// The 0 returned here becomes the exit status of the run, so only the text of the files tells such
// a run from a normal one.
int Abnormal(const RunFiles& rf, const std::string& why) {
  for (const std::string& p : {rf.run, rf.col80}) {
    if (p.empty()) continue;
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fprintf(f, "1EXECUTION ABNORMAL\n %s\n", why.c_str());
      std::fclose(f);
    }
  }
  std::printf(" exec: %s\n", why.c_str());
  return 0;
}

const std::string* OneCard(const Interface& in, const char* name) {
  auto c = Cards(in.cards, name);
  return c.empty() ? nullptr : c.front();
}

bool ForceModel(const Interface& in, const RunFiles& rf, QoTVorlForceSettings& fs, int& rc) {
  // Degree and order stay 0 unless a card gives both; of several such cards the last one counts.
  fs.maxDegree = fs.maxOrder = 0;
  for (const std::string* c : Cards(in.cards, "EARTH ")) {
    if (c->size() > 8 && (*c)[8] == '1') continue;  // the sigma card
    long d = 0, o = 0;
    if (Integer(*c, 14, 3, d) && Integer(*c, 17, 3, o))
      fs.maxDegree = int32_t(d), fs.maxOrder = int32_t(o);
  }
  fs.useSun = fs.useMoon = 0;
  for (const std::string* c : Cards(in.cards, "PLANET")) {
    long flag = 1, code = 0;
    Integer(*c, 9, 1, flag);
    Integer(*c, 10, 4, code);
    // A flag of 0 turns the body on and any other value turns it off; without a PLANET card both
    // stay off.
    if (code == 9999) fs.useSun = flag == 0;
    if (code == 301) fs.useMoon = flag == 0;
  }
  // PropagationRun sets drag and radiation pressure after this call; set earlier, they would be
  // cleared here.
  fs.useDrag = fs.useSrp = 0;
  const auto geo = in.units.find(12);
  if (geo == in.units.end() || geo->second.empty()) {
    rc = Abnormal(rf, "the file list names no geopotential file");
    return false;
  }
  if (FILE* g = std::fopen(geo->second.c_str(), "rb")) {
    std::fclose(g);
  } else {
    rc = NoSuchFile(geo->second);
    return false;
  }
  fs.gravityFile = geo->second;
  const auto flux = in.units.find(2);
  if (flux != in.units.end()) {
    // the Earth orientation opens the flux file; its flux part is not used by this model
    if (FILE* g = std::fopen(flux->second.c_str(), "rb")) {
      std::fclose(g);
    } else {
      rc = NoSuchFile(flux->second);
      return false;
    }
    QoErr ee = 0;
    QoAsReadEopFile(flux->second.c_str(), ee);
    if (ee) {
      rc = Fatal("exec",
                 flux->second + " (unit 02) holds no Earth orientation table this engine reads");
      return false;
    }
  }
  // precession and nutation of each time itself, and the pole's wander from the table
  QoErr e = 0;
  QoAsSetEarthNutInterval(0.0, e);
  QoAsSetEarthPoleWander(1, e);
  // the field turns about the same true pole of date as the stations' frame
  QoVorlSetEarthModel(QO_VORL_EARTH_IAU1980);
  QoVorlSetHome((EngineDir() + "/env_data").c_str());
  return true;
}

double Epoch1970() {
  // Month and day count from zero, so 0 and 0 mean 1 January.
  QoTUtDate d{1970, 0, 0, 0, 0, 0, nullptr, 0};
  QoErr e = 0;
  return QoUtDateCalToEpSec(&d, e);
}

bool J2000ToTod(double t, double* m) {
  QoErr e = 0;
  QoAsJ2000ToTrueOfDateMtx(t, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
  return e == 0;
}

// The matrix is stored row by row. The output must not be the input array, since o[0] is written
// before the later rows read v[0].
void Mul(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}
void TMul(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
}

int32_t Propagate(const double* r, const double* v, const QoTVorlForceSettings& fs, double t0,
                  double start, double stop, double step, std::vector<double>& pos,
                  std::vector<double>& vel) {
  const double e1970 = Epoch1970();
  const int32_t count = QoVorlPointCount(start - e1970, stop - e1970, step);
  // This refusal and the next return without holding the propagator; once QoVorlAcquire succeeds,
  // every path has to reach QoVorlRelease.
  if (count < 1 || count > 10000000) return -1;
  pos.assign(3 * size_t(count), 0.0);
  vel.assign(3 * size_t(count), 0.0);
  if (!QoVorlAcquire()) return -2;
  const int32_t st = QoVorlPropagateCore(r, v, fs, t0 - e1970, start - e1970, stop - e1970, step,
                                         count, pos.data(), vel.data(), 0);
  QoVorlRelease();
  return st == QO_VORL_OK ? 0 : st;
}

bool WriteTodTrajectory(const std::string& path, int32_t id, double start, double stop, double step,
                        const std::vector<double>& pos, const std::vector<double>& vel) {
  const size_t count = pos.size() / 3;
  std::vector<TrajectoryPoint> pts(count);
  double m[9];
  for (size_t i = 0; i < count; ++i) {
    // The last step may be shorter than the others: five points over 0 to 100 at step 30 lie at 0,
    // 30, 60, 90 and 100.
    const double t = i + 1 < count ? start + step * double(i) : stop;
    if (!J2000ToTod(t, m)) return false;
    TrajectoryPoint& p = pts[i];
    Mul(m, &pos[3 * i], p.r);
    Mul(m, &vel[3 * i], p.v);
    double jd = 0;
    QoErr e = 0;
    p.jed = QoUtDateEpSecToJED(t, &jd, e);
  }
  return WriteTrajectory(path, id, pts);
}

}  // namespace ode
