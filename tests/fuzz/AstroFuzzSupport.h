// The process-wide state of the astrodynamics readers, put back at its start between inputs
// so that every input is read as at start-up.
#pragma once
#include <cstdlib>

#include "astro/bodies/QoAsBTfmMtx.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "astro/geometry/QoAsEclipse.h"
#include "time/QoUtDate.h"

namespace pyxfuzz {

inline void ResetAstro() {
  static const bool once = [] {
    // the nutation series, not an ephemeris file, answers what the file would
    setenv("PYX_JPL_EPH_FILE", "/nonexistent/plneph.403", 1);
    return true;
  }();
  (void)once;
  QoErr e;
  QoAsCbShutdown(e);
  // the Sun kept by the eclipse search is one of the bodies just freed, as at shutdown
  QoAsEclipseForgetSun();
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsSetConstResetForTest();
  QoAsCbFolderResetForTest();
  QoAsCbSetMoonFallback(nullptr);
  QoAsJplResetForTest();
  QoAsEopFree(e);
  QoAsJTfmMtxResetForTest();
  QoAsBTfmMtxResetForTest();
  QoAsSAOTfmResetForTest();
  QoAsEarthValuesResetForTest();
  QoUtDateResetForTest();
}

}  // namespace pyxfuzz
