// The satellite's KELM extension: the tracking ID, the orbit-determination interval, the
// state and the a-priori state with their covariances, the estimation switches and sigmas,
// the transponder delay and the acceleration arcs; its block in the satellite file, the
// accessors, the satellite's own cards and the results coming back.
#pragma once
#include <cstdint>
#include <cstdio>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

struct QoTVehicle;

// The orbit-determination state; also the data of the KELM propagator in a path.
struct QoTODState {
  char* start;  // UTCG texts, owned
  char* stop;
  char* epoch;
  double step;        // s
  double x, y, z;     // m, the central body's Fixed system at the epoch
  double vx, vy, vz;  // m/s
  double area;        // m^2
  double mass;        // kg
  double cd;
  double cr;
  int32_t useDrag;
  int32_t useSRP;
  int32_t maxDegree;
  int32_t displayElemType;   // 0 Cartesian, 4 classical, 6 equinoctial
  QoTAsCoordSys displaySys;  // name owned
  int32_t legacy;            // read in the CARTNE or KEPNE form
};

struct QoTODAccel {
  int32_t estimate;
  double values[3];
  double sigmas[3];
  int32_t alongTrackId;
  int32_t hasTimes;
  double start;  // epoch seconds
  double stop;
};

struct QoTODVehicle {
  int32_t trackingId;   // first: VehUnitByID reads it
  QoTVehicle* vehicle;  // not owned
  QoTODState state;
  QoTODState* apriori;  // owned
  double odStart, odStop;
  double cov[21];
  double aprCov[21];
  int32_t covElemCode;
  int32_t genEphem, estDrag, estSRP, estOrb, updateCov, useDelay;
  double dragSigma, srpSigma, prevDragSigma, prevSRPSigma;
  double delay;              // m
  QoTList* accels;           // QoTODAccel, sorted
  double intervalAnswer[2];  // what GetODInterval answers, the record's own
  double sigmaAnswer[6];     // what GetApriorSigma answers, the record's own
};

// The argument of SetODState: the state in system 11 at the reference epoch, then drag
// coefficient, its sigma, SRP coefficient, its sigma.
struct QoTODEstimateRec {
  double state[6];
  double cd, cdSigma, cr, crSigma;
};
// The argument of SetODEphemeris; the arrays are owned by the record when it arrives.
struct QoTODTrajectory {
  double start, stop;
  int32_t count;
  double* times;      // epoch seconds
  double* positions;  // TrueOfDate, 3 per point
  double* velocities;
};

// The state record's own life cycle.
void QoVeODStateInit(QoTODState* s);                           // texts of 31 bytes, the rest zero
void QoVeODStateFree(QoTODState* s);                           // its texts and name, not the record
void QoVeODStateCopy(const QoTODState* from, QoTODState* to);  // own copies of the texts
QoTODState* QoVeODStateDup(const QoTODState* from);
void QoVeODStateDelete(void* state, QoErr& err);

int QoVeODAccelCompare(const void* a, const void* b);
void QoVeODAccelFree(void* entry, QoErr& err);

// Block body writer and reader; the reader's path is the satellite's (asked for the
// reference epoch and its central body).
void QoVeODWriteBlock(FILE* f, const QoTODVehicle* od);
void QoVeODReadBlock(FILE* f, QoTODVehicle* od, const char* path);

// The element-form conversions of older files (degrees in, Cartesian out).
void QoVeODKepToCart(const double kep[6], double gm, double pos[3], double vel[3], QoErr& err);
void QoVeODNsKepToKep(const double ns[6], double kep[6], QoErr& err);

// Attaches the KELM and KelmPropagator rows' data functions (free, compare, copy).
void QoVeODRegisterRows(QoErr& err);

// The 69 entries of the satellite KELM table.
const QoTMethod* QoVeODMethods(int32_t* count);

// ---- cards and results (QoVeODCards.cpp), handlers (path, record, argument, &err)
QoWord QoVeODTDelayCard(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODManArcCards(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODOptArcCards(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODSetODState(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODSetODEphemeris(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODSetCovariance(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeODGetApriorSigma(const char* path, QoWord data, QoWord arg, QoErr& err);
// The acceleration cards of an arc list.
void QoVeODAccelCards(FILE* f, int32_t trackingId, QoTList* arcs);
// The reference epoch the scenario answers (0 when none answers).
double QoVeODRefEpoch(const char* path);
// The satellite's central body, else Earth.
QoTAsCentBody* QoVeODBody(const QoTODVehicle* od);
