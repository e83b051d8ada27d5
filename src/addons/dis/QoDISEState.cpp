/*
 * Converts the body of an Entity State PDU between its fixed 132-octet wire form and QoTDISEState,
 * and checks and lists decoded records. Decoding copies the octets after the header into
 * rec->wire, reads them field by field with a running offset, and stores the result in rec->estate
 * once the floating-point fields prove finite. Encoding walks the same field order the other way
 * and copies the finished body behind the header. The two walks must stay in step, because nothing
 * but the order of the calls fixes where a field lies.
 */
#include "addons/dis/QoDISEState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISPDU.h"
#include "core/QoUtPack.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kSrc = "QoDISEState";
// The body is 144 - 12 = 132 octets, and both the copies and the bounds given to the QoUtPackGet
// calls use this figure.
constexpr uint32_t kBody = QO_DIS_ESTATE_LEN - QO_DIS_HEADER_LEN;

// Gives 1 on a little-endian host, where multi-byte fields have to be reversed to stand in network
// order.
int32_t Swap() { return QoUtIsBigEndian() ? 0 : 1; }

// Reads the eight octets of an entity type and leaves off just behind them. The country is the one
// two-byte number among them, so it alone needs the swap flag.
void GetType(const unsigned char* w, uint32_t& off, QoTDISEntityType& t, int32_t sw) {
  t.kind = w[off++];
  t.domain = w[off++];
  QoUtPackGetUShort(w, kBody, &t.country, sw, &off);
  t.category = w[off++];
  t.subcategory = w[off++];
  t.specific = w[off++];
  t.extra = w[off++];
}
// A field of the body, written as QoUtPackPut* writes it, in line: the layout is fixed and
// fits the body, and an Entity State goes out with every heartbeat of every vehicle.
template <class T>
void Put(unsigned char* w, uint32_t& off, T v, int32_t sw) {
  using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  U bits;
  // The value's bit pattern is taken through memcpy, so floats and doubles can be shifted like
  // integers without breaking the aliasing rules.
  std::memcpy(&bits, &v, sizeof bits);
  // With sw set, the low-order byte lands last: a uint16_t of 258 (0x0102) goes out as the octets
  // 01 02.
  for (size_t i = 0; i < sizeof(T); ++i)
    w[off + (sw ? sizeof(T) - 1 - i : i)] = static_cast<unsigned char>(bits >> (8 * i));
  off += sizeof(T);
}

void PutType(unsigned char* w, uint32_t& off, const QoTDISEntityType& t, int32_t sw) {
  w[off++] = t.kind;
  w[off++] = t.domain;
  Put(w, off, t.country, sw);
  w[off++] = t.category;
  w[off++] = t.subcategory;
  w[off++] = t.specific;
  w[off++] = t.extra;
}
bool Finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

// Returns 0 with the cursor moved to the end of the fixed part, or a code that tells the cases
// apart: unsupported version, PDU too short, or values that are not finite. On failure rec->estate
// keeps its former content, since the fields are collected in a local record first.
int32_t QoDISEStateDecode(QoTDISInfo* info, QoTDISPduRec* rec) {
  if (rec->version < 3 || rec->version > 5) {
    QO_DIS_INFO(info, kSrc, "DIS PDU protocol %d not currently supported", rec->version);
    return QO_DIS_UNSUPPORTED;
  }
  if (rec->length < QO_DIS_ESTATE_LEN || rec->cursor != QO_DIS_HEADER_LEN) {
    // Too short for the fixed layout: dropped rather than read past what arrived.
    QO_DIS_INFO(info, kSrc, "DIS Entity State PDU dropped, %d octets are shorter than %d",
                rec->length, QO_DIS_ESTATE_LEN);
    return QO_DIS_NOT_FOR_US;
  }
  // The checks above make this copy stay within the received length: 12 + 132 = 144.
  std::memcpy(rec->wire, rec->octets + rec->cursor, kBody);
  const unsigned char* w = rec->wire;
  const int32_t sw = Swap();
  QoTDISEState s{};
  uint32_t off = 0;
  QoUtPackGetUShort(w, kBody, &s.site, sw, &off);
  QoUtPackGetUShort(w, kBody, &s.application, sw, &off);
  QoUtPackGetUShort(w, kBody, &s.entity, sw, &off);
  s.force = w[off++];
  s.articulationCount = w[off++];  // read to check the PDU holds them; never sent on
  GetType(w, off, s.entityType, sw);
  GetType(w, off, s.altEntityType, sw);
  for (float& v : s.linearVelocity) QoUtPackGetFloat(w, kBody, &v, sw, &off);
  for (double& v : s.location) QoUtPackGetDouble(w, kBody, &v, sw, &off);
  for (float& v : s.orientation) QoUtPackGetFloat(w, kBody, &v, sw, &off);
  QoUtPackGetUInt(w, kBody, &s.appearance, sw, &off);
  s.drAlgorithm = w[off++];
  std::memcpy(s.drOther, w + off, sizeof s.drOther);
  off += sizeof s.drOther;
  for (float& v : s.linearAcceleration) QoUtPackGetFloat(w, kBody, &v, sw, &off);
  for (float& v : s.angularVelocity) QoUtPackGetFloat(w, kBody, &v, sw, &off);
  s.markingCharSet = w[off++];
  std::memcpy(s.marking, w + off, sizeof s.marking);
  // One NaN or infinity would spread through later position arithmetic, so the whole PDU is
  // refused rather than the single field.
  if (!std::isfinite(s.location[0]) || !std::isfinite(s.location[1]) ||
      !std::isfinite(s.location[2]) || !Finite(s.linearVelocity, 3) || !Finite(s.orientation, 3) ||
      !Finite(s.linearAcceleration, 3) || !Finite(s.angularVelocity, 3)) {
    QO_DIS_ERR(kSrc, "DIS Entity State PDU could not be translated");
    return QO_DIS_ERROR;
  }
  rec->estate = s;
  rec->bodyVersion = rec->version;
  rec->cursor = QO_DIS_ESTATE_LEN;
  if (info && info->verbose) QoDISEStateDump(rec);
  return 0;
}

// Writes the body only; the header octets are left as they are. The cursor ends at 144, the full
// size of what this coder produces.
int32_t QoDISEStateEncode(QoTDISInfo*, QoTDISPduRec* rec) {
  if (rec->version < 3 || rec->version > 5) {
    QO_DIS_ERR(kSrc, "DIS PDU protocol %d not currently supported", rec->version);
    QO_DIS_ERR(kSrc, "DIS PDU Estate Data could not be generated");
    return QO_DIS_UNSUPPORTED;
  }
  const QoTDISEState& s = rec->estate;
  unsigned char* w = rec->wire;
  const int32_t sw = Swap();
  uint32_t off = 0;
  Put(w, off, s.site, sw);
  Put(w, off, s.application, sw);
  Put(w, off, s.entity, sw);
  w[off++] = s.force;
  // The articulation count goes out as 0 whatever the record holds, because no articulation
  // records follow the fixed part.
  w[off++] = 0;
  PutType(w, off, s.entityType, sw);
  PutType(w, off, s.altEntityType, sw);
  for (const float v : s.linearVelocity) Put(w, off, v, sw);
  for (const double v : s.location) Put(w, off, v, sw);
  for (const float v : s.orientation) Put(w, off, v, sw);
  Put(w, off, s.appearance, sw);
  w[off++] = s.drAlgorithm;
  std::memcpy(w + off, s.drOther, sizeof s.drOther);
  off += sizeof s.drOther;
  for (const float v : s.linearAcceleration) Put(w, off, v, sw);
  for (const float v : s.angularVelocity) Put(w, off, v, sw);
  w[off++] = s.markingCharSet;
  std::memcpy(w + off, s.marking, sizeof s.marking);
  off += sizeof s.marking;
  Put(w, off, uint32_t{0}, sw);  // capabilities
  std::memcpy(rec->octets + QO_DIS_HEADER_LEN, w, kBody);
  rec->cursor = QO_DIS_ESTATE_LEN;
  rec->bodyVersion = rec->version;
  return 0;
}

// Reports the first fault found, in the order count, location, algorithm. It expects a record that
// QoDISEStateDecode has accepted, and field is written only when the result is true.
bool QoDISEStateFault(const QoTDISPduRec* rec, char* field, size_t size) {
  const QoTDISEState& s = rec->estate;
  // Whole 16-octet records that fit behind the fixed part: a length of 176 gives (176 - 144) / 16
  // = 2, so a count of 3 is a fault.
  const int32_t room = (rec->length - QO_DIS_ESTATE_LEN) / QO_DIS_ARTICULATION_LEN;
  const double r = std::hypot(s.location[0], s.location[1], s.location[2]);  // no overflow
  if (s.articulationCount > room) {
    std::snprintf(field, size, "number of articulation parameters %d, room for %d in %d octets",
                  s.articulationCount, room < 0 ? 0 : room, rec->length);
  } else if (!(r <= QO_DIS_MAX_LOCATION)) {
    std::snprintf(field, size, "entity location %g m from the Earth's centre", r);
  } else if (s.drAlgorithm < 1 || s.drAlgorithm > 9) {
    std::snprintf(field, size, "dead reckoning algorithm %d", s.drAlgorithm);
  } else {
    return false;
  }
  return true;
}

void QoDISEStateDump(const QoTDISPduRec* rec) {
  const QoTDISEState& s = rec->estate;
  const QoTDISEntityType& a = s.entityType;
  const QoTDISEntityType& b = s.altEntityType;
  // The marking fills all its 11 characters without a terminator, so it is copied and closed
  // before it is printed with %s.
  char mark[12];
  std::memcpy(mark, s.marking, 11);
  mark[11] = 0;
  auto I = [](const char* fmt, auto... v) {
    QoUtMsgPost(QO_MSG_INFO, 0, 0, 0, kSrc, __LINE__, fmt, v...);
  };
  I("DIS PDU Entity State protoVersion: %d", rec->bodyVersion);
  I("                        Entity ID: %d:%d:%d", s.site, s.application, s.entity);
  I("                         Force ID: %d", s.force);
  I("                      Entity Type: %d:%d:%d:%d:%d:%d:%d", a.kind, a.domain, a.country,
    a.category, a.subcategory, a.specific, a.extra);
  I("                  Alt Entity Type: %d:%d:%d:%d:%d:%d:%d", b.kind, b.domain, b.country,
    b.category, b.subcategory, b.specific, b.extra);
  I("                       Appearance: %8.8x", s.appearance);
  I("                    Epoch Seconds: %f", rec->time);
  I("                       Entity Pos: %f:%f:%f", s.location[0], s.location[1], s.location[2]);
  I("                       Entity Vel: %f:%f:%f", s.linearVelocity[0], s.linearVelocity[1],
    s.linearVelocity[2]);
  I("                    Entity Orient: %f:%f:%f", s.orientation[0], s.orientation[1],
    s.orientation[2]);
  I("                     Dr Algorithm: %d", s.drAlgorithm);
  I("                   Entity Marking: %s", mark);
}
