// The mean-equinox true-equator frame of element sets, the SAO frame (a uniform rotation
// from B1950.0) and a frame aligned with the fixed frame at an epoch. Times are epoch
// seconds; matrices nine doubles row by row (r' = M r).
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

void QoAsMeTeToEarthFixedMtx(double t, double ref, double* m, QoErr& err);
void QoAsEarthFixedToMeTeMtx(double t, double ref, double* m, QoErr& err);
// The same frame as element-set propagations turn it at each time: the mean sidereal angle
// of the 1982 expression at UT1, UT1 - UTC from the loaded Earth orientation list (0 when
// none is loaded), turning at the sidereal rate. No polar motion. The angle alone, and its
// rotation.
double QoAsMeTeUt1Angle(double t, QoErr& err);
// The same angle at each of count times into out, each as the call above gives it.
void QoAsMeTeUt1Angles(const double* t, int32_t count, double* out, QoErr& err);
// Element-set states (absolute times) to the fixed frame in place: positions and velocities
// turned by that rotation of each time, and the velocities less the Earth's turning, as
// QoAsMeTeToFixedArray with QO_AS_METE_UT1 and then QoAsInertialRatesToFixedArray give
// them, with one angle a time and no tables of their own.
void QoAsMeTeUt1ToFixedStates(const double* times, int32_t count, double* pos, double* vel,
                              QoErr& err);
// States of that pseudo-fixed frame (the sidereal turn alone, the pole of rotation as z) to
// the Earth-fixed frame proper in place: turned by the polar motion of each time (the loaded
// Earth orientation list's x and y) when the Earth's values apply the pole wander, as the
// rotations of QoAsJTfmMtx do; without that, or without a list, they stay as they are.
void QoAsPseudoFixedToFixedStates(const double* times, int32_t count, double* pos, double* vel,
                                  QoErr& err);
// The way back, positions only (the pole's turn undone), for callers that take Earth-fixed
// positions into the element sets' frame.
void QoAsFixedToPseudoFixedPositions(const double* times, int32_t count, double* pos, QoErr& err);
void QoAsMeTeUt1ToEarthFixedMtx(double t, double* m, QoErr& err);
void QoAsSaoMtx(double t, double* m, QoErr& err);
void QoAsSaoInvMtx(double t, double* m, QoErr& err);
void QoAsSaoToFixedPos(const double* pos, double t, double* out, QoErr& err);
void QoAsFixedToSaoPos(const double* pos, double t, double* out, QoErr& err);
void QoAsAlignedToFixedMtx(double t, double epoch, double rate, double* m, QoErr& err);
void QoAsFixedToAlignedMtx(double t, double epoch, double rate, double* m, QoErr& err);

void QoAsSAOTfmResetForTest();
