// The engine's execution program. A run whose cards ask for a trajectory and hold no
// tracking-data processing is a propagation: the cards' state (true equator and equinox of
// the reference date, metres) is carried over the numerical propagator with the cards'
// force model, and the trajectory file of the ORBFIL unit receives the points in the true
// equator and equinox of each point's date, timed in TT Julian dates.
#include <limits.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OdeCommon.h"
#include "OdeTrajectory.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kProg = "exec";

// The engine's own folder: the parent of the folder this program lies in.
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

struct RunFiles {
  std::string run, col80;
};

// The run file and the 80-column file of a run that did not end normally. The program
// itself ran: the files say why the run did not end normally.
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

void Mul(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}
void TMul(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
}

int Propagate(const ode::Interface& in, const std::map<int, std::string>& units, const RunFiles& rf) {
  auto one = [&](const char* name) -> const std::string* {
    auto c = ode::Cards(in.cards, name);
    return c.empty() ? nullptr : c.front();
  };
  const std::string *refsys = one("REFSYS"), *epoch = one("EPOCH"), *e1 = one("ELEMS1"), *e2 = one("ELEMS2"),
                    *orbfil = one("ORBFIL"), *step = one("STEP");
  if (!refsys || !epoch || !e1 || !e2 || !orbfil)
    return Abnormal(rf, "a propagation needs the REFSYS, EPOCH, ELEMS1, ELEMS2 and ORBFIL cards");
  double ref = 0, t0 = 0, start = 0, stop = 0;
  if (!ode::CardDate(ode::Field(*refsys, 20, 20), ref)) return Abnormal(rf, "REFSYS: no reference date");
  if (!ode::CardDate(ode::Field(*epoch, 20, 20), t0) || !ode::CardDate(ode::Field(*epoch, 40, 20), start) ||
      !ode::CardDate(ode::Field(*epoch, 60, 20), stop))
    return Abnormal(rf, "EPOCH: the epoch, start and stop must be dates");
  double r[3], v[3];
  for (int i = 0; i < 3; ++i)
    if (!ode::Number(*e1, 20 + 20 * static_cast<size_t>(i), 20, r[i]) ||
        !ode::Number(*e2, 20 + 20 * static_cast<size_t>(i), 20, v[i]))
      return Abnormal(rf, "ELEMS1/ELEMS2: the state must be six numbers");
  long unit = 0;
  double outStep = 0;
  if (!ode::Integer(*orbfil, 8, 2, unit) || unit < 21 || unit > 39 || !ode::Number(*orbfil, 59, 13, outStep) ||
      !(outStep > 0))
    return Abnormal(rf, "ORBFIL: a unit of 21 to 39 and a step greater than 0 are needed");
  long trackingId = 0;
  ode::Integer(*orbfil, 17, 7, trackingId);
  const auto trj = units.find(static_cast<int>(unit));
  if (trj == units.end()) return Abnormal(rf, "ORBFIL: the file list has no file for unit " + std::to_string(unit));
  if (!(stop > start)) return Abnormal(rf, "EPOCH: the stop must be after the start");

  QoTVorlForceSettings fs;
  fs.maxDegree = fs.maxOrder = 0;
  for (const std::string* c : ode::Cards(in.cards, "EARTH ")) {
    if (c->size() > 8 && (*c)[8] == '1') continue;  // the sigma card
    long d = 0, o = 0;
    if (ode::Integer(*c, 14, 3, d) && ode::Integer(*c, 17, 3, o)) fs.maxDegree = int32_t(d), fs.maxOrder = int32_t(o);
  }
  fs.useSun = fs.useMoon = 0;
  for (const std::string* c : ode::Cards(in.cards, "PLANET")) {
    long flag = 1, code = 0;
    ode::Integer(*c, 9, 1, flag);
    ode::Integer(*c, 10, 4, code);
    if (code == 9999) fs.useSun = flag == 0;
    if (code == 301) fs.useMoon = flag == 0;
  }
  double area = 0, mass = 0, cd = 0, cr = 0, h = 60;
  if (const std::string* c = one("SATPAR")) ode::Number(*c, 24, 20, area), ode::Number(*c, 44, 15, mass);
  if (const std::string* c = one("DRAG ")) ode::Number(*c, 24, 20, cd);
  if (const std::string* c = one("SOLRAD")) ode::Number(*c, 24, 20, cr);
  if (step) ode::Number(*step, 24, 20, h);
  fs.cd = cd;
  fs.cr = cr;
  fs.areaMass = fs.srpAreaMass = mass > 0 ? area / mass : 0.0;
  fs.useDrag = cd != 0.0 && mass > 0;
  fs.useSrp = cr != 0.0 && mass > 0;
  const auto geo = in.units.find(12);
  if (geo == in.units.end() || geo->second.empty()) return Abnormal(rf, "the file list names no geopotential file");
  if (FILE* g = std::fopen(geo->second.c_str(), "rb")) std::fclose(g);
  else return ode::NoSuchFile(geo->second);
  fs.gravityFile = geo->second;
  const auto flux = in.units.find(2);
  if (flux != in.units.end()) {
    // the Earth orientation opens the flux file; its flux part is not used by this model
    if (FILE* g = std::fopen(flux->second.c_str(), "rb")) std::fclose(g);
    else return ode::NoSuchFile(flux->second);
    QoErr ee = 0;
    QoAsReadEopFile(flux->second.c_str(), ee);
    if (ee) return ode::Fatal(kProg, flux->second + " (unit 02) holds no Earth orientation table this engine reads");
  }
  QoVorlSetHome((EngineDir() + "/env_data").c_str());

  // from the true equator and equinox of the reference date into J2000
  QoErr e = 0;
  double m[9], r2[3], v2[3];
  QoAsJ2000ToTrueOfDateMtx(ref, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
  if (e) return Abnormal(rf, "the reference date is outside the Earth orientation model");
  TMul(m, r, r2);
  TMul(m, v, v2);
  QoTUtDate d1970{1970, 0, 0, 0, 0, 0, nullptr, 0};
  const double e1970 = QoUtDateCalToEpSec(&d1970, e);
  const int32_t count = QoVorlPointCount(start - e1970, stop - e1970, outStep);
  if (count < 1 || count > 10000000) return Abnormal(rf, "the span holds no points at the ORBFIL step");
  (void)h;  // the integrator chooses its own steps to its tolerance
  std::vector<double> pos(3 * size_t(count)), vel(3 * size_t(count));
  if (!QoVorlAcquire()) return Abnormal(rf, "the propagator is busy");
  const int32_t st = QoVorlPropagateCore(r2, v2, fs, t0 - e1970, start - e1970, stop - e1970, outStep, count,
                                         pos.data(), vel.data(), 0);
  QoVorlRelease();
  if (st == QO_VORL_IMPACT) return Abnormal(rf, "the orbit's height is less than zero: the satellite reached the Earth");
  if (st != QO_VORL_OK) return Abnormal(rf, "the numerical propagator failed with status " + std::to_string(st));

  std::vector<ode::TrajectoryPoint> pts(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const double t = i + 1 < count ? start + outStep * i : stop;
    QoAsJ2000ToTrueOfDateMtx(t, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, e);
    ode::TrajectoryPoint& p = pts[size_t(i)];
    Mul(m, &pos[3 * size_t(i)], p.r);
    Mul(m, &vel[3 * size_t(i)], p.v);
    double jd = 0;
    p.jed = QoUtDateEpSecToJED(t, &jd, e);
  }
  if (!ode::WriteTrajectory(trj->second, static_cast<int32_t>(trackingId), pts))
    return Abnormal(rf, "cannot write " + trj->second);
  if (FILE* f = std::fopen(rf.run.c_str(), "wb")) {
    std::fprintf(f, "1PROPAGATION OF SATELLITE %ld\n %d POINTS WRITTEN TO UNIT %ld\n0Normal end of run\n", trackingId,
                 count, unit);
    std::fclose(f);
  } else {
    return ode::NoSuchFile(rf.run);
  }
  return 0;
}

}  // namespace

int main() {
  std::map<int, std::string> units;
  if (!ode::ReadFileList("filist.exc", units)) return ode::NoSuchFile("filist.exc");
  RunFiles rf{units.count(6) ? units[6] : "", units.count(9) ? units[9] : ""};
  if (rf.run.empty()) return ode::Fatal(kProg, "the file list names no run file (unit 06)");
  ode::Interface in;
  const std::string intf = units.count(11) ? units[11] : "";
  if (intf.empty() || !ode::ReadInterface(intf, in))
    return ode::Fatal(kProg, "no interface file from cntl (unit 11): run cntl first");
  if (!ode::Cards(in.cards, "PREPRO").empty())
    return ode::Fatal(kProg, "estimation from tracking data is not part of this engine yet");
  return Propagate(in, units, rf);
}
