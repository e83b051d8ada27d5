// The access on the map: the ends' in-view drawing in each other's colour, and while the
// animation time lies in an access interval, the line between the ends and their highlight.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvOps.h"

struct QoTIvAccessGfx {
  int32_t inherit;
  int32_t showIV;
  int32_t showLineGfx;
  int32_t showHiliteGfx;
  int32_t rootSeg;
  int32_t spareSeg;
  int32_t animParentSeg;
  int32_t inviewSeg;
  int32_t animSeg;
  double lineWidth;
};

// The argument of InviewAnimGfxFrom and InviewAnimGfxTo.
struct QoTIvInviewAnimData {
  double time;
  QoTAsCentBody* mapBody;
  QoWord self;            // the receiving end's data record
  QoWord partner;         // the other end's
  const double* selfPos;  // body-fixed
  const double* selfLLA;  // latitude, longitude, altitude or null
  const double* partnerPos;
  const double* partnerLLA;
};

// The class's graphics table; AnimCycle belongs to the class table.
const QoTMethod* QoIvGfxMethods(int32_t* count);
const QoTMethod* QoIvAnimMethods(int32_t* count);

// Both ends' body-fixed positions on the map's body at the time into the record; both stay
// invalid when either end has none. 2000 for a missing input.
void QoIvAnimEndPositions(QoTIvAccess* access, const char* fromPath, const char* toPath,
                          double time, QoTAsCentBody* mapBody, QoErr& err);
