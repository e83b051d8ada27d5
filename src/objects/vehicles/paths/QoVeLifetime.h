// The Lifetime extension of a satellite: its settings and results, the Lifetime block of the
// satellite file, the estimate from the propagated path and the SGP4 closed form.
#pragma once
#include <cstdint>

#include "astro/propagators/lifetime/QoVeLt.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

struct QoTVeLtGfx {
  int32_t topSeg;
  int32_t pathSeg;
  int32_t show;
  int32_t count;
  double* times;
  double* positions;
  double* lla;
};

struct QoTVeLifetime {
  QoTList* history;  // QoTVeLtRecord, owned
  int32_t decayOrbit;
  double decayEpoch;
  double lifetime;
  double semiParameter;
  double eccentricity;
  double argPerigee;
  double raan;
  double inclination;
  int32_t year, month, day, hour, minute;
  double second;
  int32_t orbitLimit;
  int32_t orbitsPerStep;
  int32_t quadArcs;
  int32_t fluxOption;
  int32_t gravityOption;
  double reflectCoef;
  double sunArea;
  double mass;
  double dragCoef;
  double dragArea;
  int32_t rotatingAtm;
  int32_t gammaOption;
  QoTVeLtFluxTable flux;
  double initialTime;
  char* fluxFile;  // owned
  double decayAlt;
  int32_t computed;
  int32_t stale;
  int32_t status;
  QoTVeLtGfx* gfx;  // owned
};

// The longest flux file name the Lifetime block takes.
constexpr int32_t QO_VE_LT_NAME_MAX = 260;

// ---- extension handlers (satellite path, record, argument, &err)
QoWord QoVeLifetimeNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeComputeLt(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeEpochUpdate(const char* path, QoWord data, QoWord arg, QoErr& err);
// The last orbit on the map (QoVeLtGfx.cpp).
QoWord QoVeLifetimeInitGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeRemoveGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeClearLtGraphics(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeDrawLtGraphics(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLifetimeObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err);

struct QoTGxPickArg;
// Pick handler of the last-orbit segment: sends the satellite ObjectPicked.
void QoVeLtPickCb(QoTGxPickArg* arg, QoWord satData);
// Frees the graphics record and its arrays (the segments are left alone).
void QoVeLtGfxFree(QoTVeLifetime* lt);

// NEW, SaveLifetimeExt, LoadLifetimeExt, UNLOAD, ComputeLt, REFNOTIFY, EpochUpdate, InitGfx,
// RemoveGfx, ClearLtGraphics, DrawLtGraphics and ObjectPicked; RemoteMessage comes with the
// remote commands.
const QoTMethod* QoVeLifetimeMethods(int32_t* count);

// Writes and reads the Lifetime block body (the lines between its BEGIN and END).
void QoVeLtWriteBlock(FILE* stream, const QoTVeLifetime* lt, const char* fluxName);
QoErr QoVeLtReadBlock(FILE* stream, QoTVeLifetime* lt, const char* objectPath);

// The SGP4 closed-form estimate of a satellite propagated with MSGP4; status 3 when there is
// none (no MSGP4 path or a BSTAR that is not positive).
void QoVeLtSgp4Estimate(const char* satPath, double* lifetime, double* decayEpoch, int32_t* status);

// Fills a record with the defaults.
void QoVeLtDefaults(QoTVeLifetime* lt);
