// A socket connection record as the accept makes it (acknowledgements on), for a test's own
// end of a socket pair.
#pragma once
#include "core/QoUtFile.h"
#include "remote/QoApRmtMsg.h"

namespace rmttest {

inline QoTRmtConnection SocketConnection(int fd) {
  QoTRmtConnection c{};
  c.active = 1;
  c.acknowledge = 1;
  c.error = 1;
  c.writeRetries = 10;
  c.graphics = 1;
  c.type = QO_RMT_TYPE_TCP;
  c.ackString = QoUtFileNewText("ACK");
  c.ackLength = 3;
  c.nackString = QoUtFileNewText("NACK");
  c.nackLength = 4;
  c.units.distUnit = 3;
  c.units.timeUnit = 40;
  c.units.dateUnit = 305;
  c.socket = fd;
  return c;
}

}  // namespace rmttest
