// The Entity State PDU body: the decoded record, its fixed wire layout (144 octets with the
// header, no articulation parameters), and its coder.
#pragma once
#include <cstddef>

#include "core/QoTypes.h"

struct QoTDISEntityType {
  uint8_t kind;
  uint8_t domain;
  uint16_t country;
  uint8_t category;
  uint8_t subcategory;
  uint8_t specific;
  uint8_t extra;
};

struct QoTDISEState {
  uint16_t site, application, entity;
  uint8_t force;
  uint8_t articulationCount;  // as received (checked against the length); sent as 0
  QoTDISEntityType entityType;
  QoTDISEntityType altEntityType;
  float linearVelocity[3];  // m/s
  double location[3];       // m, Earth-centred Earth-fixed
  float orientation[3];     // psi, theta, phi, radians
  uint8_t drAlgorithm;
  uint8_t drOther[15];
  float linearAcceleration[3];  // m/s^2
  float angularVelocity[3];     // rad/s
  uint8_t markingCharSet;
  char marking[11];     // not terminated
  uint32_t appearance;  // bit 23: deactivated
};

constexpr uint32_t QO_DIS_DEACTIVATED = 1u << 23;
constexpr int32_t QO_DIS_HEADER_LEN = 12;
constexpr int32_t QO_DIS_ESTATE_LEN = 144;
constexpr int32_t QO_DIS_ARTICULATION_LEN = 16;  // one articulation parameter record
// Farther from the Earth's centre than this an entity is no entity of a simulation, but a
// corrupt or hostile location (about 26 times the Moon's distance).
constexpr double QO_DIS_MAX_LOCATION = 1.0e10;

struct QoTDISPduRec;
struct QoTDISInfo;

// Decodes the body at the record's cursor: 0, -6 for a version that is not 3 to 5, -1 (posted)
// when the PDU is shorter than an Entity State.
int32_t QoDISEStateDecode(QoTDISInfo* info, QoTDISPduRec* rec);
// Encodes the record's entity state after its header and sets the length: 0 or -6.
int32_t QoDISEStateEncode(QoTDISInfo* info, QoTDISPduRec* rec);
// A decoded Entity State that no entity can have sent: more articulation parameters than
// the PDU holds, a location beyond any simulated one, a dead-reckoning algorithm outside 1
// to 9. True with the field and its value described in `field`.
bool QoDISEStateFault(const QoTDISPduRec* rec, char* field, size_t size);
// The verbose listing of a decoded Entity State, one message per line.
void QoDISEStateDump(const QoTDISPduRec* rec);
