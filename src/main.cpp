// The pyx program.
#include <cstdio>

#include "core/QoUtError.h"

int main(int argc, char** argv) {
  QoErr err = 0;
  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Pyx 4.0 starting");
  return 0;
}
