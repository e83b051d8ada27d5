// The Position page of facilities and targets: the place's position in one of five
// coordinate systems, converted on the place's central body, the local time offset by hand
// or from the longitude, the terrain switch, and the map pick.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/places/QoFac.h"
#include "pages/QoUiWidgets.h"

enum : int32_t {
  QO_FAPOS_GEODETIC = 0,
  QO_FAPOS_SPHERICAL = 1,
  QO_FAPOS_CARTESIAN = 2,
  QO_FAPOS_CYLINDRICAL = 3,
  QO_FAPOS_GEOCENTRIC = 4
};

struct QoTUiFaPos {
  QoTUiChoice system;
  QoTUiStatic caption1, caption2, caption3;
  QoTUiEdit coord1, coord2, coord3;
  QoTUiStatic offsetCaption;
  QoTUiEdit offset;
  QoTUiCheck userOffset;
  QoTUiCheck unused;  // bound, never shown
  QoTUiCheck useTerrain;
  QoTFacility* object = nullptr;
  QoTAsCentBody* body = nullptr;  // the body of a block without a facility (area targets)
  double lla[3] = {0, 0, 0};
  int32_t prevSystem = 0;
  int32_t keepCaptions = 0;
  int32_t distUnit = 3, angleUnit = 61;
  QoTUiMsgLines message;  // what verify answers
};

// The page callbacks, the same for Facility and Target: UiLayout-, UiInit-, UiVerify-,
// UiApply-, UiTabSelect-, UiTabDeselect-, UiHelp- and UiFreeBasicPosition.
const QoTMethod* QoUiFaPosMethods(int32_t* count);
// The choice's callback: the fields expressed in the newly chosen system. Answers 0, or 1
// when the fields' position was refused and the choice went back.
int32_t QoUiFaPosSetSystem(void* block);
int32_t QoUiFaPosOffsetMode(void* block);
// The map pick of a latitude and longitude (radians): the working position follows at once,
// keeping its altitude and the captions, and the place is redrawn.
void QoUiFaPosMapPick(QoTUiFaPos* block, double latitude, double longitude);
// Writes the page to its object; answers the update mask (0 when nothing changed).
int32_t QoUiFaPosApply(const char* path, QoTUiFaPos* block, QoErr& err);
// Fills the system choice, the fields in Geodetic, the offset field and its check box for
// a place at lla (its Units asked up from the path).
void QoUiFaPosFill(QoTUiFaPos* block, const char* path, const double* lla, int32_t system,
                   double offset, int32_t autoOffset);
// The fields read in the system as a geodetic position (no range check).
void QoUiFaPosFieldsToLla(QoTUiFaPos* block, int32_t system, double* lla, QoErr& err);
// The working position shown in the system, with its captions unless they are kept.
void QoUiFaPosExpress(QoTUiFaPos* block, int32_t system);
