// Report data of the vehicle classes: the frame every time-based provider follows (report
// times, coordinate-system groups, the epoch of the target system, rows per piece) and the
// method tables that answer the providers' service messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "reports/QoRpData.h"
#include "reports/QoRpDataBuild.h"

struct QoTAsCentBody;
struct QoTAsCoordSys;
struct QoTMsgp4Elem;

// The report times of one interval: fixed steps when a step is given, else the path's
// ephemeris times inside the interval (its two ends when none lies inside). A new array
// (QoMMemAlloc) of *count times, or null with err 4 for a step below 1e-6 s.
double* QoVeRptTimeList(const QoTVePath* path, const QoTUtInterval* interval, const double* step,
                        int32_t* count, QoErr& err);

// The two text lines of one element set of the two-line propagator (buffers of at least
// 80 characters); err always 0.
void QoVeFormatTle(char* line1, char* line2, const QoTMsgp4Elem* set, QoErr& err);

// The reference of a "Ric" request is chosen by someone at the screen: the ask gets the
// satellite's path and the scenario's other vehicles (paths) and answers the index chosen, or
// -1. Without an ask (no display, a remote command) nothing is offered and the provider finds
// no reference.
using QoTVeRicAsk = int32_t (*)(const char* path, const std::vector<std::string>& vehicles);
void QoVeSetRicAsk(QoTVeRicAsk ask);
// The scenario's vehicles other than the one of the path, in class then object order.
std::vector<std::string> QoVeRicCandidates(const char* path);

// Method tables: Satellite; LaunchVehicle and Missile; Aircraft, Ship and GroundVehicle.
const QoTMethod* QoVeRptSatelliteMethods(int32_t* count);
const QoTMethod* QoVeRptLaunchMethods(int32_t* count);
const QoTMethod* QoVeRptGroundMethods(int32_t* count);
// The one-entry table of the satellite's Lifetime extension.
const QoTMethod* QoVeRptLifetimeMethods(int32_t* count);

namespace qovr {

// One provider call's view of the vehicle and the chosen group.
struct Frame {
  const char* service = "";
  const char* path = nullptr;
  QoTVehicle* veh = nullptr;
  QoTAsCentBody* cb = nullptr;
  const QoTRpDataRequest* rq = nullptr;
  int32_t elemType = 0;
  int32_t code = 0;  // the group's system
  int32_t inertial = 0;
  int32_t ofDate = 1;             // epoch = the report time
  double epoch = 0;               // the epoch otherwise
  mutable double pieceFirst = 0;  // the first report time of the piece being filled
  double EpochAt(double t) const { return ofDate ? t : epoch; }
};

// The names of the body's systems that accept the element type, in code order.
std::vector<std::string> Groups(QoTAsCentBody* cb, int32_t elemType);
// The central body a provider reads: the path's, else the default body.
QoTAsCentBody* BodyOf(QoTVehicle* veh);
// The describe answer with the body's groups for the element type (none: no groups).
QoWord Describe(QoTVehicle* veh, int32_t elemType, const QoTRpElemDef* defs, size_t n, QoErr& err);
// The request, the vehicle and its body; false when the vehicle has no points or the
// request no intervals or names.
bool OpenPath(const char* service, const char* path, QoWord data, QoWord arg, Frame& f);
// Finds the request's group among the systems of the element type and chooses the epoch;
// false when the vehicle has no points or the group names no system.
bool Open(const char* service, const char* path, QoWord data, QoWord arg, int32_t elemType,
          Frame& f);

// The per-time values of a provider: fills vals[k] for defs[k] (k >= 1; defs[0] is "Time")
// and answers false when a step failed (the sample then reports NaN).
using FillFn = bool (*)(const Frame& f, double t, double* vals, void* user);
// A text value of a text element from its number (EqctlElem's direction).
using TextFn = const char* (*)(double value);

// The data answer of the frame: pieces cut to the span [lo, hi], report times per piece,
// one row per requested name. A failing sample is counted and given NaN; a request with
// failures posts one warning naming the count.
QoWord Sampled(const Frame& f, double lo, double hi, const QoTRpElemDef* defs, size_t n,
               FillFn fill, void* user, TextFn text, QoErr& err);

// A provider of the frame over the ephemeris span: the describe answer with the groups of the
// element type, else the data answer of Sampled.
QoWord Provide(const char* service, const char* path, QoWord data, QoWord arg, int32_t elemType,
               const QoTRpElemDef* defs, size_t n, FillFn fill, void* user, TextFn text,
               QoErr& err);
// The path's state in the body's Fixed system; false when the path cannot give it.
bool State(QoTVehicle* veh, double t, double pos[3], double vel[3]);
// The state converted to the frame's element type and system; false on failure.
bool Convert(const Frame& f, double t, const double pos[3], const double vel[3], double* out);

// Sampled over the vehicle's ephemeris span.
QoWord SampledOverSpan(const Frame& f, const QoTRpElemDef* defs, size_t n, FillFn fill, void* user,
                       TextFn text, QoErr& err);
// The vehicle's eclipse record, computed first when its lists are not there; none without one.
QoTVeEclipse* EclipseRecord(const char* path);
// The percentage of the Sun's disc visible at t in penumbra: against the occulting body of the
// record's penumbra interval holding t (in that body's Fixed system), else the central body.
bool PenumbraIntensity(const Frame& f, const QoTVeEclipse* ec, double t, double* out);
// Posts the warning of a request whose samples failed.
void WarnFailures(const char* service, const char* path, int32_t failed, int32_t total);

}  // namespace qovr
