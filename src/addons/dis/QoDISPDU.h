// The PDU layer: the 12-octet header of protocol versions 3, 4 and 5, the timestamps, the
// table of PDU types with their decoder, processor and encoder, and the receive and send
// steps. Numbers go on the wire most significant octet first.
#pragma once
#include <netinet/in.h>

#include "addons/dis/QoDISEState.h"
#include "core/QoTypes.h"
#include "core/QoUtIOChannel.h"

enum : int32_t {
  QO_DIS_OK = 0,
  QO_DIS_ERROR = -1,
  QO_DIS_NODATA = -2,
  QO_DIS_UNSUPPORTED = -6,
  QO_DIS_NOT_FOR_US = -7,
};
enum : uint32_t { QO_DIS_HAVE_OCTETS = 1, QO_DIS_HAVE_HEADER = 2, QO_DIS_HAVE_BODY = 4 };
constexpr int32_t QO_DIS_PDU_MAX = 8192;

struct QoTDISHeader {
  uint8_t version;
  uint8_t exercise;
  uint8_t type;
  uint8_t family;
  uint32_t timestamp;
  uint16_t length;
  uint16_t padding;
};

// The fields ahead of the octets: an Entity State touches them and the first of the octets
// alone, which then lie together instead of a page apart.
struct QoTDISPduRec {
  int32_t length;           // octets used
  int32_t cursor;           // next octet to encode or decode
  int32_t protocolVersion;  // of the header coder that ran
  QoTDISHeader header;
  int32_t bodyVersion;
  QoTDISEState estate;
  unsigned char wire[QO_DIS_ESTATE_LEN - QO_DIS_HEADER_LEN];  // the body in wire order
  int32_t version;
  int32_t family;
  int32_t exercise;
  int32_t type;
  uint32_t timestamp;
  double time;  // epoch seconds
  unsigned char octets[QO_DIS_PDU_MAX];
};

struct QoTDISPdu {
  uint32_t state;
  QoTDISPduRec rec;
  sockaddr_in sender;
};

struct QoTDISInfo;
using QoTDISPduFn = int32_t (*)(QoTDISInfo* info, QoTDISPduRec* rec);
struct QoTDISPduType {
  int32_t type;
  QoTDISPduFn decode;
  QoTDISPduFn process;
  QoTDISPduFn encode;
};
// The row of a type, or none.
const QoTDISPduType* QoDISPduTypeFind(int32_t type);

// ---- timestamps: units of 3600 / 2^31 s past the hour, shifted left once, bit 0 absolute
// The clock of received times (Unix seconds); tests replace it, null restores the system's.
void QoDISSetClock(double (*unixNow)());
double QoDISClockNow();
// The word for epoch seconds t (UTC): 0 or the date conversion's error.
QoErr QoDISTimestampMake(double t, uint32_t* word);
// Epoch seconds of a received word, in the UTC hour of the clock within half an hour.
QoErr QoDISTimestampToTime(uint32_t word, double* t);

int32_t QoDISPduHeaderEncode(QoTDISPduRec* rec);
int32_t QoDISPduHeaderDecode(QoTDISInfo* info, QoTDISPdu* pdu);
int32_t QoDISPduDataDecode(QoTDISInfo* info, QoTDISPdu* pdu);
int32_t QoDISPduProcess(QoTDISInfo* info, QoTDISPdu* pdu);
// One datagram of the channel into the record: 0, -2 nothing there, -1.
int32_t QoDISPduRead(QoTDISInfo* info, QoTUtIOChannel* channel, QoTDISPdu* pdu);
// Header, exercise check, body, processing; drops end with 0.
int32_t QoDISPduDispatch(QoTDISInfo* info, QoTDISPdu* pdu);
// Encodes the record (version, family, exercise, type, timestamp and entity state set).
int32_t QoDISPduGenerate(QoTDISInfo* info, QoTDISPduRec* rec);
