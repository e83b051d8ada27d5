// Integration gain files: a table that comes out has as many pulse counts and gains as its
// count says, and copies to an equal table.
#include <cstdio>
#include <cstring>

#include "FuzzSupport.h"
#include "addons/radar/QoRdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/g.ig", data, size);
  QoErr err = 0;
  QoTRdrGainTable* t = QoRdrReadGainFile(in.c_str(), err);
  if (t) {
    if (t->points && (t->points->count < 1 || !t->points->pulses || !t->points->gains))
      pyxfuzz::Fault("a table whose points do not match its count");
    QoTRdrGainTable* c = QoRdrGainTableCopy(t, err);
    if (t->points && (!c || !c->points || c->points->count != t->points->count ||
                      std::memcmp(c->points->gains, t->points->gains,
                                  sizeof(double) * size_t(t->points->count)) != 0))
      pyxfuzz::Fault("a copy that differs from its table");
    if (c) QoRdrGainTableFree(c, err);
    QoRdrGainTableFree(t, err);
  }
  QoUtErrorResetForTest();
  return 0;
}
