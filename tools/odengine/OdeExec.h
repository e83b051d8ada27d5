// What the execution program's two runs share: its folder, its run files, the force model
// of the cards, the frames of the cards and the trajectory files it writes.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "OdeCommon.h"
#include "astro/propagators/vorl/QoVorl.h"

namespace ode {

// The engine's own folder: the parent of the folder this program lies in.
std::string EngineDir();

struct RunFiles {
  std::string run, col80;
};

// The run file and the 80-column file of a run that did not end normally. The program
// itself ran: the files say why the run did not end normally.
int Abnormal(const RunFiles& rf, const std::string& why);

// The first card of the name, or null.
const std::string* OneCard(const Interface& in, const char* name);

// The force model of the EARTH and PLANET cards and the database files of the interface
// (geopotential, Earth orientation), with the Earth orientation loaded for the frames.
// False with rc the exit status when a file is missing or unreadable.
bool ForceModel(const Interface& in, const RunFiles& rf, QoTVorlForceSettings& fs, int& rc);

// Library epoch seconds of 1 Jan 1970 UTC: the propagator counts from there.
double Epoch1970();

// The rotation from J2000 into the true equator and equinox of the date.
bool J2000ToTod(double t, double* m);
void Mul(const double* m, const double* v, double* o);   // o = M v
void TMul(const double* m, const double* v, double* o);  // o = M^T v

// Propagates a J2000 state of epoch t0 over [start, stop] at the step: count points
// (the last one at stop), positions and velocities J2000. 0, or the propagator's status.
int32_t Propagate(const double* r, const double* v, const QoTVorlForceSettings& fs, double t0,
                  double start, double stop, double step, std::vector<double>& pos,
                  std::vector<double>& vel);

// Writes a trajectory file from J2000 points at start + i step (the last one at stop),
// in the true equator and equinox of each point's date, timed in TT Julian dates.
bool WriteTodTrajectory(const std::string& path, int32_t id, double start, double stop, double step,
                        const std::vector<double>& pos, const std::vector<double>& vel);

}  // namespace ode
