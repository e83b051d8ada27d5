// Planetary ephemeris file: a binary development ephemeris of Chebyshev records (header,
// constants, data records of 1018 doubles), read one record at a time.
//
// Items of a request: 0 Mercury, 1 Venus, 2 Earth, 3 Mars, 4 Jupiter, 5 Saturn, 6 Uranus,
// 7 Neptune, 8 Pluto, 9 Moon, 10 Sun, 11 solar-system barycentre, 12 Earth-Moon barycentre,
// 13 nutations (longitude, obliquity), 14 librations.
#pragma once
#include <cstdint>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJplErrors.h"
#include "core/QoTypes.h"

enum : int32_t {
  QO_JPL_MERCURY = 0,
  QO_JPL_VENUS = 1,
  QO_JPL_EARTH = 2,
  QO_JPL_MARS = 3,
  QO_JPL_JUPITER = 4,
  QO_JPL_SATURN = 5,
  QO_JPL_URANUS = 6,
  QO_JPL_NEPTUNE = 7,
  QO_JPL_PLUTO = 8,
  QO_JPL_MOON = 9,
  QO_JPL_SUN = 10,
  QO_JPL_SSB = 11,
  QO_JPL_EMB = 12,
  QO_JPL_NUTATIONS = 13,
  QO_JPL_LIBRATIONS = 14,
};

constexpr int32_t QO_JPL_RECORD_BYTES = 8144;  // 2036 four-byte words
constexpr int32_t QO_JPL_NCOEFF = 1018;        // doubles in a data record
constexpr int32_t QO_JPL_MAX_CONST = 400;

// State of the target relative to the centre in m and m/s (nutations and librations in
// radians and rad/s). inside = 0 (error 0) for a date outside the file.
void QoAsJplGetPosVel(double jed, int32_t target, int32_t centre, double* pos, double* vel,
                      int32_t* inside, QoErr& err);
void QoAsJplOpen(const char* path, int32_t* recordSize, QoErr& err);
void QoAsJplClose(QoErr& err);
int32_t QoAsJplIsOpen();
// names: room for count x 6 characters (not terminated); values: count doubles;
// span: start, end and days per record.
void QoAsJplConst(const char* path, char* names, double* values, double* span, int32_t* count,
                  QoErr& err);
// components 1 positions, 2 positions and velocities; result in km and km/s.
void QoAsJplPleph(const char* path, double jed, int32_t target, int32_t centre, int32_t components,
                  double* result, int32_t* inside, QoErr& err);
// request: 12 flags (0-8 Mercury .. Pluto with 2 the Earth-Moon barycentre, 9 geocentric
// Moon, 10 nutations, 11 librations), each 0, 1 or 2; states: 13 x 6 doubles; nut: 4.
void QoAsJplState(const char* path, const double* jed2, int32_t* request, double* states,
                  double* nut, QoErr& err);
// time: normalised time in the record and the record length in seconds.
void QoAsJplInterp(const double* coef, const double* time, int32_t ncf, int32_t ncm, int32_t na,
                   int32_t components, double* out, QoErr& err);
void QoAsJplSplit(double x, double* out);

// Data records read since the last reset (tests of the one-record cache).
int64_t QoAsJplRecordReadsForTest();
// Closes the file and forgets the path, the header and the caches.
void QoAsJplResetForTest();
