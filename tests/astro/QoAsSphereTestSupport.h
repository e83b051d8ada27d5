// A plain spherical body that does not turn, for the geometry tests: the default function
// table, the given radius and gravitational parameter. The caller frees it (QoAsCbFree).
#pragma once
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"

inline QoTAsCentBody* QoAsTestSphere(const char* name, double radius, double gm) {
  QoErr err;
  QoTAsCentBody* cb = QoAsCbCreate(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  QoAsCbInstallDefaultFuncs(cb, err);
  cb->Gm = gm;
  cb->RefDistance = radius;
  cb->MinRadius = radius;
  return cb;
}
