// The engine's execution program. A run whose cards hold tracking-data processing (PREPRO)
// is an orbit determination (OdeEstimate.cpp). A run whose cards ask for a trajectory and
// hold none is a propagation: the cards' state (true equator and equinox of the reference
// date, metres) is carried over the numerical propagator with the cards' force model, and
// the trajectory file of the ORBFIL unit receives the points in the true equator and
// equinox of each point's date, timed in TT Julian dates.
#include <cmath>
#include <string>
#include <vector>

#include "OdeEstimate.h"
#include "OdeExec.h"

namespace {

constexpr const char* kProg = "exec";

int PropagationRun(const ode::Interface& in, const std::map<int, std::string>& units,
                   const ode::RunFiles& rf) {
  using ode::OneCard;
  const std::string *refsys = OneCard(in, "REFSYS"), *epoch = OneCard(in, "EPOCH"),
                    *e1 = OneCard(in, "ELEMS1"), *e2 = OneCard(in, "ELEMS2"),
                    *orbfil = OneCard(in, "ORBFIL");
  if (!refsys || !epoch || !e1 || !e2 || !orbfil)
    return ode::Abnormal(rf,
                         "a propagation needs the REFSYS, EPOCH, ELEMS1, ELEMS2 and ORBFIL cards");
  double ref = 0, t0 = 0, start = 0, stop = 0;
  if (!ode::CardDate(ode::Field(*refsys, 20, 20), ref))
    return ode::Abnormal(rf, "REFSYS: no reference date");
  if (!ode::CardDate(ode::Field(*epoch, 20, 20), t0) ||
      !ode::CardDate(ode::Field(*epoch, 40, 20), start) ||
      !ode::CardDate(ode::Field(*epoch, 60, 20), stop))
    return ode::Abnormal(rf, "EPOCH: the epoch, start and stop must be dates");
  double r[3], v[3];
  for (int i = 0; i < 3; ++i)
    if (!ode::Number(*e1, 20 + 20 * static_cast<size_t>(i), 20, r[i]) ||
        !ode::Number(*e2, 20 + 20 * static_cast<size_t>(i), 20, v[i]))
      return ode::Abnormal(rf, "ELEMS1/ELEMS2: the state must be six numbers");
  long unit = 0;
  double outStep = 0;
  if (!ode::Integer(*orbfil, 8, 2, unit) || unit < 21 || unit > 39 ||
      !ode::Number(*orbfil, 59, 13, outStep) || !(outStep > 0))
    return ode::Abnormal(rf, "ORBFIL: a unit of 21 to 39 and a step greater than 0 are needed");
  long trackingId = 0;
  ode::Integer(*orbfil, 17, 7, trackingId);
  const auto trj = units.find(static_cast<int>(unit));
  if (trj == units.end())
    return ode::Abnormal(rf, "ORBFIL: the file list has no file for unit " + std::to_string(unit));
  if (!(stop > start)) return ode::Abnormal(rf, "EPOCH: the stop must be after the start");

  QoTVorlForceSettings fs;
  int rc = 0;
  if (!ode::ForceModel(in, rf, fs, rc)) return rc;
  double area = 0, mass = 0, cd = 0, cr = 0;
  if (const std::string* c = OneCard(in, "SATPAR"))
    ode::Number(*c, 24, 20, area), ode::Number(*c, 44, 15, mass);
  if (const std::string* c = OneCard(in, "DRAG ")) ode::Number(*c, 24, 20, cd);
  if (const std::string* c = OneCard(in, "SOLRAD")) ode::Number(*c, 24, 20, cr);
  fs.cd = cd;
  fs.cr = cr;
  fs.areaMass = fs.srpAreaMass = mass > 0 ? area / mass : 0.0;
  fs.useDrag = cd != 0.0 && mass > 0;
  fs.useSrp = cr != 0.0 && mass > 0;
  // the STEP card's step is not used: the integrator chooses its own steps to its tolerance

  // from the true equator and equinox of the reference date into J2000
  double m[9], r2[3], v2[3];
  if (!ode::J2000ToTod(ref, m))
    return ode::Abnormal(rf, "the reference date is outside the Earth orientation model");
  ode::TMul(m, r, r2);
  ode::TMul(m, v, v2);
  std::vector<double> pos, vel;
  const int32_t st = ode::Propagate(r2, v2, fs, t0, start, stop, outStep, pos, vel);
  if (st == -1) return ode::Abnormal(rf, "the span holds no points at the ORBFIL step");
  if (st == -2) return ode::Abnormal(rf, "the propagator is busy");
  if (st == QO_VORL_IMPACT)
    return ode::Abnormal(rf,
                         "the orbit's height is less than zero: the satellite reached the Earth");
  if (st != 0)
    return ode::Abnormal(rf, "the numerical propagator failed with status " + std::to_string(st));
  if (!ode::WriteTodTrajectory(trj->second, static_cast<int32_t>(trackingId), start, stop, outStep,
                               pos, vel))
    return ode::Abnormal(rf, "cannot write " + trj->second);
  if (FILE* f = std::fopen(rf.run.c_str(), "wb")) {
    std::fprintf(
        f, "1PROPAGATION OF SATELLITE %ld\n %zu POINTS WRITTEN TO UNIT %ld\n0Normal end of run\n",
        trackingId, pos.size() / 3, unit);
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
  ode::RunFiles rf{units.count(6) ? units[6] : "", units.count(9) ? units[9] : ""};
  if (rf.run.empty()) return ode::Fatal(kProg, "the file list names no run file (unit 06)");
  ode::Interface in;
  const std::string intf = units.count(11) ? units[11] : "";
  if (intf.empty() || !ode::ReadInterface(intf, in))
    return ode::Fatal(kProg, "no interface file from cntl (unit 11): run cntl first");
  if (!ode::Cards(in.cards, "PREPRO").empty()) return ode::EstimationRun(in, units, rf);
  return PropagationRun(in, units, rf);
}
