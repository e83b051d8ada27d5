// The side-looking radar pattern: the ground band between two elevation limits with wedges
// cut out ahead of and behind the sensor.
#pragma once
#include "objects/sensors/QoSn.h"

struct QoTSnSar {
  double minElev, maxElev;  // elevation limits as seen from the ground
  double fwdExcl, aftExcl;  // exclusion half angles about +x and -x
  double altitude;          // metres above the body
  double radius;            // the body's reference distance
  // derived by QoSnSARGeometry
  double inner, outer;  // nadir angles of the band's edges; outer is the half angle
  double fwdClock[2], aftClock[2];
  double fwdEdge[2], aftEdge[2];  // parameter ranges of the exclusion edges in the outline
};

void QoSnSARGeometry(QoTSnSar* data, QoErr& err);

double QoSnSarFov(const void* data, const double* v, QoErr& err);
void QoSnSarOutline(void* data, QoTList* outlines, QoErr& err);
void QoSnSarInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                   QoErr& err);

void QoSnRegisterSAR(QoErr& err);
