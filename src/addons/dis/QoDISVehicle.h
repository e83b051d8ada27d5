// The "DIS" extension of the six vehicle classes and of Sensor: the received entity's
// identity and model, the published entity's identity, types, marking and thresholds, the
// blocks in the object files, and the received PDUs turned into dead-reckoning states.
#pragma once
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISEState.h"
#include "addons/dis/QoDISPDU.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// What every output cycle reads comes first, beside the start of the element set.
struct QoTDISVehicle {
  QoTDISInfo* settings;
  QoWord vehicleData;
  int32_t outputEnable;
  int32_t outputStarted;
  float distThresh;
  float orientThresh;
  int32_t sendDirect;  // 0 until the first send, then 1: the scenario's send is called
                       // directly, -1: each PDU goes up as a DISSendPDU message
  int32_t exercise;
  QoTDeadReckonSeg dr;  // the last sent element set; endFlag holds bit 23 when deactivated
  QoTDISEState estate;
  char* entityId;  // received entity's identifier text
  char* modelFile;
  QoTDISEntityType* entityType;  // received entity's type, or none
  QoTList* typeItems;            // QoTDISTypeItem by PDU type
};

struct QoTDISTypeItem {
  int32_t type;
  void (*freeFn)(void* data);
  void* data;
};
// Time order of types 1 and 3.
struct QoTDISTimeOrder {
  int32_t seen;
  double last;
};
struct QoTDISXmitter {
  int32_t number;
  QoWord data;  // the sensor's DIS record (registered) or its object data (created here)
};
// The argument of SetDISXmitterData and RemDISXmitterData.
struct QoTDISXmitterArg {
  int32_t number;
  QoWord record;
};

struct QoTDISSensor {
  QoTDISInfo* settings;
  int32_t xmitter;
};

// A PDU more than this much older than the last one taken starts the time order afresh.
constexpr double QO_DIS_REORDER_WINDOW = 1800.0;

const QoTMethod* QoDISVehicleMethods(int32_t* count);
const QoTMethod* QoDISCorrectModelMethods(int32_t* count);
const QoTMethod* QoDISSensorMethods(int32_t* count);

// Saves and reads the vehicle's Input and Output blocks.
void QoDISVehicleSave(FILE* f, const QoTDISVehicle* v);
void QoDISVehicleLoad(FILE* f, QoTDISVehicle* v);

// The item of a PDU type, made when missing.
QoTDISTypeItem* QoDISTypeItem(QoTDISVehicle* v, int32_t type, void (*freeFn)(void*));
// The received PDU on the vehicle (DISProcessPDU).
int32_t QoDISVehicleProcessPDU(const char* path, QoTDISVehicle* v, QoTDISPdu* pdu);
