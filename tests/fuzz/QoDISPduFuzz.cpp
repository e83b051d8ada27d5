// The received datagram: header, exercise check, Entity State body and its processing, as
// the receive callback runs them. The first input byte chooses the settings (bit 0 verbose,
// bit 1 a type definition that takes every entity, bit 2 a filter of site 1, bit 3 an input
// exercise of 1, bit 4 an input force of 1); the rest is the datagram. Nothing shorter than a
// whole Entity State may make an entity record, and no field may be read past the datagram.
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISPDU.h"
#include "core/QoUtList.h"

namespace {
double Clock() { return 1781786415.5; }
int32_t Quiet(int, int, int, QoErr, const char*, int, const char*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QoUtMsgSetHandler(0, 0, Quiet);
  QoDISSetClock(Clock);
  QoErr e = 0;
  QoTDISInfo* info = QoDISInfoNew("/Application/PYX/Scenario/s1", e);
  if (!info) return 0;
  const uint8_t mode = data[0];
  info->verbose = mode & 1;
  if (mode & 2) {
    const int32_t any[7] = {-1, -1, -1, -1, -1, -1, -1};
    QoDISAddEntityTypeDef(info, any, "Aircraft", "m.mdl");
  }
  if (mode & 4) QoDISAddFilter(info, "1", "*", "*");
  if (mode & 8) info->inExercise = 1;
  if (mode & 16) info->inForce = 1;
  // a datagram already in the record must not be read in place of a short one
  QoTDISPdu* pdu = info->rxPdu;
  std::memset(pdu->rec.octets, 0x5A, sizeof pdu->rec.octets);
  const size_t n = size - 1 > QO_DIS_PDU_MAX ? QO_DIS_PDU_MAX : size - 1;
  std::memcpy(pdu->rec.octets, data + 1, n);
  pdu->rec.length = static_cast<int32_t>(n);
  pdu->state = QO_DIS_HAVE_OCTETS;
  QoDISPduDispatch(info, pdu);
  const int said = n >= 10 ? (data[1 + 8] << 8) | data[1 + 9] : 0;
  if ((n < 144 || said < 144) && QoUtListNumEntries(info->entities, e) != 0) std::abort();
  QoDISInfoFree(info);
  QoDISSetClock(nullptr);
  return 0;
}
