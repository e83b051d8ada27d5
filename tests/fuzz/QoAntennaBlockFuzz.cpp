// Antenna blocks of transmitter and receiver files: the input, after its first line, is read
// as the body of an Antenna block (the first line names a previous antenna type to replace,
// or none). An antenna that comes out has a type and data, saves, and answers a gain.
#include <cstdio>
#include <cstring>

#include "FuzzSupport.h"
#include "objects/antenna/QoAntenna.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/block.x", data, size);
  QoErr err = 0;
  QoAntennaRegisterBuiltinTypes(err);
  FILE* f = std::fopen(in.c_str(), "rb");
  if (!f) return 0;
  char first[64] = {0};
  if (!std::fgets(first, sizeof first, f)) first[0] = 0;
  first[std::strcspn(first, "\r\n")] = 0;
  QoTAntFileCtx ctx{QoAntennaNew(first, nullptr, err), nullptr};
  QoAntennaLoad(f, reinterpret_cast<QoWord>(&ctx), err);
  std::fclose(f);
  if (ctx.antenna) {
    if (!ctx.antenna->type || !ctx.antenna->data)
      pyxfuzz::Fault("an antenna without its type or data");
    FILE* out = std::tmpfile();
    QoAntennaSave(out, &ctx, err);
    std::fclose(out);
    QoTAntGainQuery q{0, 12e9, {0.1, 0.2, 1.0}, {0, 0, 1}, 1};
    QoAntennaGain(ctx.antenna, &q, err);
    QoTAntenna* c = QoAntennaCopy(ctx.antenna, err);
    if (c && QoAntennaCompare(c, ctx.antenna, err) != 1)
      pyxfuzz::Fault("a copy that differs from its antenna");
    QoAntennaFree(c, err);
  }
  QoAntennaFree(ctx.antenna, err);
  QoAntennaFreeTypes(err);
  QoUtErrorResetForTest();
  return 0;
}
