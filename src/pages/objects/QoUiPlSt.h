// The Definition and Attributes pages of planets and stars: where a planet's ephemeris comes
// from (the planetary ephemeris file by body, an analytic model, an external file) and its
// radius; a star's catalogue direction, motion, parallax and magnitude; their colour,
// marker and display flags.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/places/QoPl.h"
#include "pages/QoUiWidgets.h"

enum : int32_t { QO_UI_PL_EPHEM_FILE = 0, QO_UI_PL_ANALYTIC = 1, QO_UI_PL_EXTERNAL = 2 };

struct QoTUiPlDefn {
  QoTUiRadio source;  // 0 ephemeris file, 1 analytic, 2 external file
  QoTUiStatic bodyLabel;
  QoTUiChoice body;  // item values the body numbers
  QoTUiStatic fileLabel;
  QoTUiEdit file;  // "Ephemeris File Name"
  QoTUiFile browse;
  QoTUiStatic radiusLabel;
  QoTUiEdit radius;  // "Radius"
  int32_t prevSource = -1;
  QoTPlanet* object = nullptr;
  std::string path;
};

struct QoTUiStarDef {
  QoTUiStatic labels[6];
  QoTUiEdit ra, dec, pmRa, pmDec, parallax, magnitude;
};

struct QoTUiAttrPlt {
  QoTUiCheck inherit, showLabel, showPlanetPoint, showSubPlanetPoint, showSubPlanetLabel;
  QoTUiStatic colorLabel, markerLabel;
  QoTUiChoice color, marker;
  QoTPlanet* object = nullptr;
  std::string path;
};

struct QoTUiAttrStr {
  QoTUiCheck inherit, showLabel;
  QoTUiStatic colorLabel, markerLabel;
  QoTUiChoice color, marker;
  QoTStar* object = nullptr;
  std::string path;
};

// The tables of the Planet and Star classes: Basic Definition and Graphics Attributes.
const QoTMethod* QoUiPlanetMethods(int32_t* count);
const QoTMethod* QoUiStarMethods(int32_t* count);

int32_t QoUiPlDefnSourceChange(void* block);
int32_t QoUiPlDefnBodyChange(void* block);
int32_t QoUiAttrPltInherit(void* block);
int32_t QoUiAttrStrInherit(void* block);
// The radius a body is given when chosen: the registered central body's reference distance,
// else the page's table. -1 for a number outside the table.
double QoUiPlBodyRadius(int32_t bodyNumber);
