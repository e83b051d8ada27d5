// Simple planet models: Mercury to Pluto as central bodies with a pole that moves linearly
// in time, a uniform spin about it and an ephemeris from the planetary ephemeris file.
#pragma once
#include <cstdio>

#include "astro/bodies/QoAsCentBody.h"

// The body's rotation record (its BodyData).
struct QoTAsSmplRotation {
  double epoch;      // Julian date of the elements
  double offset;     // prime meridian at the epoch, rad
  double rate;       // rad/s
  double ra;         // pole right ascension, rad
  double dec;        // pole declination, rad
  double raRate;     // rad per Julian century
  double decRate;    // rad per Julian century
  int32_t ephIndex;  // body number on the planetary ephemeris file; -1 none
};

// Angles in rad, angular rates in rad/s and rad per Julian century, lengths in m.
void QoAsSmplPlntInit(QoTAsCentBody* cb, int32_t ephIndex, const char* description,
                      const char* shortDescription, double gm, double j2, double j4,
                      int32_t shapeCode, double eqRadius, double c, double polarRadius,
                      double poleRa, double poleDec, double raRate, double decRate, double offset,
                      double rate, QoErr& err);
// A M0 at the Julian ephemeris date; primeMeridian (may be null) receives 0.
void QoAsSmplPlntPoleMatrix(QoTAsCentBody* cb, double jed, double* out, double* primeMeridian,
                            QoErr& err);

void MercuryInit(QoTAsCentBody* cb, QoErr& err);
void VenusInit(QoTAsCentBody* cb, QoErr& err);
void MarsInit(QoTAsCentBody* cb, QoErr& err);
void JupiterInit(QoTAsCentBody* cb, QoErr& err);
void SaturnInit(QoTAsCentBody* cb, QoErr& err);
void UranusInit(QoTAsCentBody* cb, QoErr& err);
void NeptuneInit(QoTAsCentBody* cb, QoErr& err);
void PlutoInit(QoTAsCentBody* cb, QoErr& err);

void PlanetLoad(QoTAsCentBody* cb, FILE* stream, const char* folder, QoErr& err);
void PlanetSave(QoTAsCentBody* cb, FILE* stream, QoErr& err);
void PlanetFree(QoTAsCentBody* cb, QoErr& err);
void PlanetCopy(const QoTAsCentBody* src, QoTAsCentBody* dst, QoErr& err);
void PlanetSet(QoTAsCentBody* cb, QoErr& err);

void SimpleAngularVel(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void SimpleAngularAcc(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void SimpleEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void SimpleFromSunEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void SimpleInertialToFixed(QoTAsCentBody* cb, double time, double* m, QoErr& err);
void SimpleFixedToInertial(QoTAsCentBody* cb, double time, double* m, QoErr& err);
int32_t SimpleCoordXforms(QoTAsCentBody* cb, int32_t from, double fromTime, int32_t to,
                          double toTime, double* m, double* angVel, int32_t* code, QoErr& err);

// A simple-model Earth: a sphere of 6378137 m turning at 7.2921151467e-5 rad/s about a
// pole that precesses linearly, with the seven Simple functions.
void QoAsSmplEarthInit(QoTAsCentBody* cb, QoErr& err);
// Makes, registers and returns the planet of that name (Earth: the built-in Earth), reads its
// central-body file from the folder's sub-folder of its name (null folder: the central-body
// folder) and links it under the Sun; 1046 for a name that is no planet.
QoTAsCentBody* QoAsSmplPlntCreate(const char* folder, const char* name, QoErr& err);

// Start-up rows: the planets' init and body functions and the Simple functions (slot 31
// under both of its names). Pairs registered before stay as they are.
void QoAsSmplPlntRegister(QoErr& err);

// Forgets both matrix caches.
void QoAsSmplPlntResetForTest();
