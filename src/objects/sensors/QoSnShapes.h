// The analytic pattern types: the simple cone, the complex conic and the rectangle.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "objects/sensors/QoSn.h"

struct QoTSnSimpleCone {
  double cone;
};

struct QoTSnConic {
  double inner, outer, minClock, maxClock;
  double cosInner, cosOuter;  // derived
};

struct QoTSnRect {
  double upDown, sideToSide;  // full widths
  double halfAngle;           // derived: cone angle of the corner
};

double QoSnSimpleConeFov(const void* data, const double* v, QoErr& err);
double QoSnConicFov(const void* data, const double* v, QoErr& err);
double QoSnRectFov(const void* data, const double* v, QoErr& err);
void QoSnSimpleConeOutline(void* data, QoTList* outlines, QoErr& err);
void QoSnConicOutline(void* data, QoTList* outlines, QoErr& err);
void QoSnRectOutline(void* data, QoTList* outlines, QoErr& err);
void QoSnSimpleConeInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f,
                          double* out, QoErr& err);
void QoSnConicInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                     QoErr& err);
void QoSnRectInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                    QoErr& err);

void QoSnRectHalfAngle(QoTSnRect* data, QoErr& err);
void QoSnRectCorner(double s, double u, QoTSnOutlinePt* out);
void QoSnOutlinePointFromDir(double x, double y, double z, QoTSnOutlinePt* out);
// Reads a pattern angle in degrees into radians; a value that is not a finite number within
// maxDeg of 0 leaves the old one (a wild angle would make the outline builders loop or
// overflow). False when no number could be read.
bool QoSnReadAngle(FILE* stream, double maxDeg, double& rad);
// Cone and rectangle widths go to half a turn at most; clock angles to a thousand turns.
constexpr double kQoSnMaxConeDeg = 180.0;
constexpr double kQoSnMaxClockDeg = 360000.0;

// Recomputes the two cosines of a conic.
void QoSnConicDerive(QoTSnConic* data);

// Registers the types of this build (start-up; their registry places are kept by name).
void QoSnRegisterConical(QoErr& err);
void QoSnRegisterRectangular(QoErr& err);
void QoSnRegisterSimpleCone(QoErr& err);

// What every pattern type's operations share: the pattern data of the sensor a block reader
// or writer is handed, the keyword compare on the keyword's length, and the copy and free
// of data blocks that hold no pointers.
template <class T>
T* QoSnCtxPatternData(void* ctx) {
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  return c && c->sensor && c->sensor->pattern ? static_cast<T*>(c->sensor->pattern->data) : nullptr;
}
inline bool QoSnStarts(const std::string& upper, const char* key) {
  return upper.compare(0, std::strlen(key), key) == 0;
}
template <class T>
void* QoSnPlainCopy(const void* data, QoErr& err) {
  auto* d = QoMMemNew<T>(err);
  if (d && data) *d = *static_cast<const T*>(data);
  return d;
}
inline void QoSnPlainFree(void* data, QoErr& err) { QoMMemFree(data, err); }

// The next keyword of a block, as read into `word` and upper-cased into `upper`; false at
// the end of the file and at an END whose name starts with `block` (upper case). The END
// of any other (nested) block is passed over.
bool QoSnBlockWord(FILE* f, const char* block, std::string& word, std::string& upper);
