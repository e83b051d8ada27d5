// A coverage definition record laid out by a grid class without the object system, for the
// tests of the grid engine, the grid classes and the access data.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"

namespace cvtest {

constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

// Registries for one test.
struct Registries {
  // Declared ahead of a Grid in the same scope, this is destroyed after it, so the registries
  // outlive the grid's class copy.
  Registries() {
    QoErr err = 0;
    QoCvRegisterAll(err);
    EXPECT_EQ(err, 0u);
  }
  ~Registries() { QoCvFreeRegistries(); }
};

// The object's definition, held still (no update on change), given the grid class
// LatitudeBounds in place of its own, with the band from lo to hi (degrees).
inline QoTCvLatBounds* LatitudeBand(QoTCvDefinition* d, double lo, double hi) {
  d->updateMode = 0;
  QoErr e = 0;
  if (d->grid.gridClass && d->grid.gridClass->freeFn && d->gridClassRec)
    d->grid.gridClass->freeFn(d->gridClassRec, e);
  QoCvFreeGridClassCopy(d->grid.gridClass, e);
  d->grid.gridClass = QoCvCopyGridClass("LatitudeBounds", e);
  d->gridClassRec = d->grid.gridClass->newFn(d, e);
  auto* rec = static_cast<QoTCvLatBounds*>(d->gridClassRec);
  rec->minLat = lo * kDeg;
  rec->maxLat = hi * kDeg;
  return rec;
}

// The constructor only fills in settings, so a test can still change d before it calls Build.
struct Grid {
  QoTCvDefinition d{};
  explicit Grid(const char* cls, double resDeg = 6, QoTAsCentBody* body = nullptr) {
    QoErr e = 0;
    d.body = body ? body : QoAsCbGetDefault(e);
    d.grid.gridClass = QoCvCopyGridClass(cls, e);
    // A class without newFn leaves gridClassRec null from d{}, which the destructor checks before
    // it calls freeFn.
    if (d.grid.gridClass && d.grid.gridClass->newFn)
      d.gridClassRec = d.grid.gridClass->newFn(&d, e);
    // Angles are held in radians: the default 6 degrees becomes about 0.1047.
    d.grid.latRes = d.grid.lonRes = resDeg * kDeg;
    d.grid.regionLatSize = d.grid.regionLonSize = 20 * kDeg;
    d.grid.levelCount = 2;
    d.grid.computedLevel = -1;
    d.state = QO_CV_NOTHING;
  }
  ~Grid() {
    QoErr e = 0;
    // The class record goes first because its freeFn is reached through the class copy freed next.
    if (d.grid.gridClass && d.grid.gridClass->freeFn && d.gridClassRec)
      d.grid.gridClass->freeFn(d.gridClassRec, e);
    QoCvFreeGridClassCopy(d.grid.gridClass, e);
    QoCvFreeGrid(nullptr, &d, e);
    QoUtListDelete(d.assets, e);
  }
  QoErr Build() {
    QoErr e = 0;
    QoCvBuildGrid(nullptr, &d, e);
    return e;
  }
  double PointCount(int32_t deepest = 100) {
    double n = 0;
    QoErr e = 0;
    QoCvWalkPoints(HUGE_VAL, d.grid.regions, deepest, QoCvCountPoint, &n, e);
    return n;
  }
  // Unlike PointCount, whose default depth is 100, this walk stops at builtLevel.
  double PointArea() {
    double a = 0;
    QoErr e = 0;
    QoCvWalkPoints(HUGE_VAL, d.grid.regions, d.grid.builtLevel, QoCvSumPointArea, &a, e);
    return a;
  }
  // The index is not checked, so i must be below the region count of a built grid.
  QoTCvRegion* Region(int32_t i) { return static_cast<QoTCvRegion*>(d.grid.regions->entries[i]); }
};

inline std::vector<QoTCvPoint*> Points(QoTCvRegion* r, int32_t deepest = 100) {
  std::vector<QoTCvPoint*> out;
  QoErr e = 0;
  QoCvWalkRegionPoints(HUGE_VAL, r, deepest, QoCvCollectPoint, &out, e);
  return out;
}

}  // namespace cvtest
