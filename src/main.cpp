// The pyx program.
#include <cstdio>

#include "core/QoUtError.h"
#include "core/QoUtObject.h"

int main(int argc, char** argv) {
  QoErr err = 0;
  // Until the message window exists, errors go to standard error.
  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Pyx 4.0 starting");

  QoUtObjectInit(err);
  if (err) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__, "The object services did not start");
    return 1;
  }
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Object services started");

  QoUtObjectShutdown(err);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Pyx 4.0 stopped");
  return err ? 1 : 0;
}
