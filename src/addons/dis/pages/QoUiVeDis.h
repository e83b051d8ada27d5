// The vehicles' "DIS" tab: Entity Output (the identity, force, types and marking the vehicle
// is published under) and Entity Received (what a received vehicle is, and its 3-D model,
// which may also go into the scenario's entity translations).
#pragma once
#include "addons/dis/QoDISVehicle.h"
#include "core/QoTypes.h"
#include "pages/QoUiWidgets.h"

struct QoTUiVeDisOut {
  QoTUiCheck enable;
  QoTUiStatic labels[19];
  // force, site, application, entity, primary seven, alternative seven
  QoTUiEdit fields[18];
  QoTUiEdit marking;
};

struct QoTUiVeDisRcv {
  QoTUiStatic idLabel;
  QoTUiEdit entityId;
  QoTUiStatic codeLabels[7];
  QoTUiEdit codes[7];
  QoTUiStatic modelLabel;
  QoTUiEdit model;
  QoTUiFile file;
};

int32_t QoUiVeDisRcvModelChosen(void* block);

// The 10 entries of the six vehicle classes' DIS extension: Init, Layout, Apply, Free and Help
// of Entity Received, then of Entity Output.
const QoTMethod* QoUiVeDisMethods(int32_t* count);
