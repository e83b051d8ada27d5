/*
 * Turns received datagrams into decoded records handed to a processor, and turns filled records
 * into octets ready to send. A read fills the record's octets, the dispatch checks lengths,
 * decodes header and body and then runs the processor; generating runs the other way, header first
 * and body after. Both directions look the PDU type up in one table, so type-specific work stays
 * outside the framing code. The state bits record how far a received PDU has come, and later steps
 * refuse one whose earlier bits are missing. A replaceable clock supplies the hour that a
 * timestamp itself does not carry.
 */
#include "addons/dis/QoDISPDU.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstring>

#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISIO.h"
#include "addons/dis/QoUtIO.h"
#include "core/QoUtPack.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kSrc = "QoDISPDU";
// The standard's unit: 2^31 units per hour.
constexpr double kUnitsPerSecond = 2147483648.0 / 3600.0;
constexpr double kSecondsPerUnit = 3600.0 / 2147483648.0;
// The largest count that fits the 31 bits left once the timestamp's low bit is set aside.
constexpr uint32_t kMaxUnits = 0x7fffffffu;

// Null means the system time is used.
double (*g_clock)() = nullptr;

// Header fields travel big-endian, so the pack calls must swap on a little-endian host.
int32_t Swap() { return QoUtIsBigEndian() ? 0 : 1; }

// A type without a row here is dropped on input and refused on output. A row with a null function
// is instead answered as an error by the step that needs it.
const QoTDISPduType kTypes[] = {
    {1, QoDISEStateDecode, QoDISEStateProcess, QoDISEStateEncode},
};

bool KnownVersion(int32_t v) { return v >= 3 && v <= 5; }

}  // namespace

const QoTDISPduType* QoDISPduTypeFind(int32_t type) {
  for (const QoTDISPduType& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

void QoDISSetClock(double (*unixNow)()) { g_clock = unixNow; }

double QoDISClockNow() {
  if (g_clock) return g_clock();
  QoErr e = 0;
  return QoUtDateGetSysTime(e);
}

// Packs the seconds since the full hour into the upper 31 bits and sets the low bit, which marks
// the timestamp as absolute. Half past the hour gives 1800 s, 2^30 units and the word 0x80000001.
// On error the word is left untouched.
QoErr QoDISTimestampMake(double t, uint32_t* word) {
  QoErr err = 0;
  const double sod = QoUtDateEpSecToSecOfDay(t, err);
  if (err) return err;
  double secs = std::fmod(sod, 3600.0);
  // Written as a negation so that NaN also becomes 0, since a NaN must not reach the integer cast.
  if (!(secs >= 0)) secs = 0;
  const double units = std::floor(secs * kUnitsPerSecond);
  // Rounding close to the full hour could reach 2^31 units, whose top bit the shift would lose,
  // turning the end of the hour into its start.
  const uint32_t u = units >= kMaxUnits ? kMaxUnits : static_cast<uint32_t>(units);
  *word = (u << 1) | 1u;
  return 0;
}

QoErr QoDISTimestampToTime(uint32_t word, double* t) {
  const double s = (word >> 1) * kSecondsPerUnit;
  const double now = QoDISClockNow();
  // NaN or infinity would pass through the hour arithmetic below and end up in the result.
  if (!std::isfinite(now)) return QO_ERR_DATE_SYSTIME;
  // UTC hours are whole in Unix time whatever the local zone's offset. The hour is the one
  // that puts the time nearest the clock: a sender a little ahead or behind across the turn
  // of the hour is dated right, and one minutes behind is not moved an hour on.
  double hour = std::floor(now / 3600.0) * 3600.0;
  // The result lies from 1800 s before the clock up to, but not including, 1800 s after it. With
  // the clock at 10:59:50 and a timestamp of 5 s, the difference is 3585 s, so the hour moves on
  // and the time is 11:00:05.
  const double into = now - hour;
  if (s - into >= 1800.0)
    hour -= 3600.0;
  else if (into - s > 1800.0)
    hour += 3600.0;
  QoErr err = 0;
  const double ep = QoUtDateUnixToEpSec(hour, err);
  if (err) return err;
  *t = ep + s;
  return 0;
}

// Writes the header from the record's own fields, which the caller must have set. An unsupported
// version returns before anything in the record changes.
int32_t QoDISPduHeaderEncode(QoTDISPduRec* rec) {
  if (!KnownVersion(rec->version)) {
    QO_DIS_ERR(kSrc, "DIS PDU protocol %d not supported for output", rec->version);
    QO_DIS_ERR(kSrc, "DIS PDU header could not be generated");
    return QO_DIS_UNSUPPORTED;
  }
  QoTDISHeader& h = rec->header;
  h.version = static_cast<uint8_t>(rec->version);
  h.exercise = static_cast<uint8_t>(rec->exercise);
  h.type = static_cast<uint8_t>(rec->type);
  h.family = static_cast<uint8_t>(rec->family);
  h.timestamp = rec->timestamp;
  h.padding = 0;
  unsigned char* o = rec->octets;
  o[0] = h.version;
  o[1] = h.exercise;
  o[2] = h.type;
  o[3] = h.family;
  uint32_t off = 4;
  const int32_t sw = Swap();
  QoUtPackPutUInt(o, QO_DIS_PDU_MAX, &h.timestamp, sw, &off);
  QoUtPackPutUShort(o, QO_DIS_PDU_MAX, &h.length, sw, &off);
  QoUtPackPutUShort(o, QO_DIS_PDU_MAX, &h.padding, sw, &off);
  // The body encoder continues from the cursor, directly behind the header.
  rec->cursor = QO_DIS_HEADER_LEN;
  rec->protocolVersion = rec->version;
  return 0;
}

// Fields are gathered in a local header and copied to the record only after the timestamp
// converts, so a failed decode leaves the record's fields and the header bit as they were. An
// empty datagram counts as version -1 and is unsupported.
int32_t QoDISPduHeaderDecode(QoTDISInfo* info, QoTDISPdu* pdu) {
  QoTDISPduRec* rec = &pdu->rec;
  const int32_t v = rec->length >= 1 ? rec->octets[0] : -1;
  if (!KnownVersion(v)) {
    QO_DIS_ERR(kSrc, "DIS PDU protocol %d not currently supported", v);
    QO_DIS_ERR(kSrc, "DIS PDU header could not be translated");
    return QO_DIS_UNSUPPORTED;
  }
  if (rec->length < QO_DIS_HEADER_LEN) return QO_DIS_NOT_FOR_US;  // the dispatch drops it first
  QoTDISHeader h{};
  const unsigned char* o = rec->octets;
  h.version = o[0];
  h.exercise = o[1];
  h.type = o[2];
  h.family = o[3];
  uint32_t off = 4;
  const int32_t sw = Swap();
  QoUtPackGetUInt(o, QO_DIS_PDU_MAX, &h.timestamp, sw, &off);
  QoUtPackGetUShort(o, QO_DIS_PDU_MAX, &h.length, sw, &off);
  QoUtPackGetUShort(o, QO_DIS_PDU_MAX, &h.padding, sw, &off);
  double t = 0;
  if (QoDISTimestampToTime(h.timestamp, &t)) {
    QO_DIS_ERR(kSrc, "Error converting DIS timestamp");
    return QO_DIS_ERROR;
  }
  rec->header = h;
  rec->protocolVersion = v;
  rec->version = v;
  rec->family = h.family;
  rec->exercise = h.exercise;
  rec->type = h.type;
  rec->timestamp = h.timestamp;
  rec->time = t;
  rec->cursor = QO_DIS_HEADER_LEN;
  pdu->state |= QO_DIS_HAVE_HEADER;
  QO_DIS_INFO(info, kSrc, "DIS PDU Protocol: %d, Timestamp: %8.8x, Exercise: %d, type: %d", v,
              h.timestamp, rec->exercise, rec->type);
  return 0;
}

namespace {

// The translator of a PDU whose header is read; null with the answer to give when there is none.
const QoTDISPduType* TranslatorOf(QoTDISInfo* info, const QoTDISPdu* pdu, int32_t& rc) {
  if (!(pdu->state & QO_DIS_HAVE_HEADER)) {
    QO_DIS_ERR(kSrc, "DIS PDU header not translated");
    rc = QO_DIS_ERROR;
    return nullptr;
  }
  const QoTDISPduType* t = QoDISPduTypeFind(pdu->rec.type);
  if (!t) {
    QO_DIS_INFO(info, kSrc, "No translator for DIS PDU type: %d", pdu->rec.type);
    rc = QO_DIS_UNSUPPORTED;
  }
  return t;
}

}  // namespace

int32_t QoDISPduDataDecode(QoTDISInfo* info, QoTDISPdu* pdu) {
  int32_t none = 0;
  const QoTDISPduType* t = TranslatorOf(info, pdu, none);
  if (!t) return none;
  if (!t->decode) {
    QO_DIS_ERR(kSrc, "DIS PDU type: %d translator function is not present", pdu->rec.type);
    return QO_DIS_ERROR;
  }
  const int32_t rc = t->decode(info, &pdu->rec);
  if (rc == 0) pdu->state |= QO_DIS_HAVE_BODY;
  return rc;
}

// Does not check that the body was decoded; the caller must have done that, as the dispatch does.
int32_t QoDISPduProcess(QoTDISInfo* info, QoTDISPdu* pdu) {
  int32_t none = 0;
  const QoTDISPduType* t = TranslatorOf(info, pdu, none);
  if (!t) return none;
  if (!t->process) {
    QO_DIS_ERR(kSrc, "DIS PDU type: %d process function is not present", pdu->rec.type);
    return QO_DIS_ERROR;
  }
  const int32_t rc = t->process(info, &pdu->rec);
  // Unsupported passes through unchanged so that the dispatch can drop the PDU instead of
  // reporting a failure.
  if (rc < 0 && rc != QO_DIS_UNSUPPORTED) {
    // a failure is answered as one, never counted as done
    QO_DIS_ERR(kSrc, "Error processing DIS PDU Data");
    return QO_DIS_ERROR;
  }
  return rc;
}

int32_t QoDISPduRead(QoTDISInfo* info, QoTUtIOChannel* channel, QoTDISPdu* pdu) {
  if (!pdu || QoUtIOIsValid(channel)) return QO_DIS_ERROR;
  // Cleared before reading, so that after a failed read the dispatch refuses the PDU rather than
  // handling the previous datagram again.
  pdu->state = 0;
  pdu->rec.length = -1;
  // Goes in as the buffer's capacity and comes back as the number of octets received.
  int32_t len = QO_DIS_PDU_MAX;
  const int32_t rc = QoUtIORead(channel, 0, pdu->rec.octets, &len);
  if (rc == QO_IO_NODATA) return QO_DIS_NODATA;
  if (rc) {
    QO_DIS_ERR(kSrc, "Error reading DIS PDU");
    return rc;
  }
  pdu->rec.length = len;
  pdu->state = QO_DIS_HAVE_OCTETS;
  QoUtIOGetPeerAddress(channel, &pdu->sender);
  if (info && info->verbose) {
    char a[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &pdu->sender.sin_addr, a, sizeof a);
    QO_DIS_INFO(info, kSrc, "DIS PDU received from: %s %d, length: %d", a,
                ntohs(pdu->sender.sin_port), len);
  }
  return 0;
}

// Answers 0 both for a processed PDU and for one dropped on purpose; only real failures give an
// error.
int32_t QoDISPduDispatch(QoTDISInfo* info, QoTDISPdu* pdu) {
  if (!pdu || !(pdu->state & QO_DIS_HAVE_OCTETS)) {
    QO_DIS_ERR(kSrc, "Invalid DIS PDU state");
    return QO_DIS_ERROR;
  }
  QoTDISPduRec& rec = pdu->rec;
  // A datagram shorter than a header, or than the length its header gives, holds no PDU:
  // decoding it would read octets of the one before.
  if (rec.length >= 1 && KnownVersion(rec.octets[0])) {
    if (rec.length < QO_DIS_HEADER_LEN) {
      QO_DIS_INFO(info, kSrc, "DIS PDU dropped, %d octets are shorter than a header", rec.length);
      return 0;
    }
    // Read by hand because the header is not decoded yet: octets 0x00 0x90 give 144.
    const int32_t said = (rec.octets[8] << 8) | rec.octets[9];
    if (said < QO_DIS_HEADER_LEN || said > rec.length) {
      QO_DIS_INFO(info, kSrc, "DIS PDU dropped, %d octets received, header length %d", rec.length,
                  said);
      return 0;
    }
    // Octets beyond the stated length are cut off: with 150 received and 144 stated, decoding sees
    // 144.
    rec.length = said;
  }
  int32_t rc = QoDISPduHeaderDecode(info, pdu);
  if (rc == QO_DIS_UNSUPPORTED) {
    QO_DIS_INFO(info, kSrc, "DIS PDU dropped, No header translator");
    return 0;
  }
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't translate DIS PDU header");
    return QO_DIS_ERROR;
  }
  // An expected exercise below 1 accepts every exercise. The test comes before the body is
  // decoded, so other exercises cost only a header.
  if (info && info->inExercise >= 1 && info->inExercise != rec.exercise) {
    QO_DIS_INFO(info, kSrc, "Input DIS PDU Exercise: %d Expected: %d", rec.exercise,
                info->inExercise);
    QO_DIS_INFO(info, kSrc, "DIS PDU dropped, Not for us");
    return 0;
  }
  rc = QoDISPduDataDecode(info, pdu);
  if (rc == QO_DIS_UNSUPPORTED || rc == QO_DIS_NOT_FOR_US) {
    QO_DIS_INFO(info, kSrc, "DIS PDU dropped, No data type translator");
    return 0;
  }
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't translate DIS PDU data");
    return QO_DIS_ERROR;
  }
  char field[160];
  if (rec.type == 1 && QoDISEStateFault(&rec, field, sizeof field)) {
    // made into an object it would stand for an entity nobody sent
    char from[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &pdu->sender.sin_addr, from, sizeof from);
    QO_DIS_ERR(kSrc, "DIS Entity State PDU from %s %d dropped, invalid %s", from,
               ntohs(pdu->sender.sin_port), field);
    return 0;
  }
  rc = QoDISPduProcess(info, pdu);
  if (rc == QO_DIS_UNSUPPORTED) {
    QO_DIS_INFO(info, kSrc, "DIS PDU dropped, No data type translator");
    return 0;
  }
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't process DIS PDU");
    return QO_DIS_ERROR;
  }
  return 0;
}

// The header is written first with length 0, because the size is known only once the encoder has
// moved the cursor past the body. The length is then patched in place: a cursor of 144 puts 0x00
// 0x90 into octets 8 and 9.
int32_t QoDISPduGenerate(QoTDISInfo* info, QoTDISPduRec* rec) {
  rec->header.length = 0;
  int32_t rc = QoDISPduHeaderEncode(rec);
  if (rc) {
    QO_DIS_ERR(kSrc, "Couldn't generate DIS PDU header");
    return rc;
  }
  const QoTDISPduType* t = QoDISPduTypeFind(rec->type);
  if (!t) {
    QO_DIS_ERR(kSrc, "No Generator for DIS PDU type: %d", rec->type);
    return QO_DIS_UNSUPPORTED;
  }
  if (!t->encode) {
    QO_DIS_ERR(kSrc, "DIS PDU type: %d Generator function is not present", rec->type);
    return QO_DIS_ERROR;
  }
  rc = t->encode(info, rec);
  if (rc) return rc;
  rec->length = rec->cursor;
  rec->header.length = static_cast<uint16_t>(rec->length);
  uint32_t off = 8;
  QoUtPackPutUShort(rec->octets, QO_DIS_PDU_MAX, &rec->header.length, Swap(), &off);
  return 0;
}
