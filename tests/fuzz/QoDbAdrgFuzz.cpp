// ADRG data sets: the input is split at its first form feed (0x0c) into a transmittal
// header file and a general information file (the whole input is both without one); the
// set is read and a block of tiles taken from a small image file.
#include "FuzzSupport.h"
#include "core/QoMMem.h"
#include "maps/QoDbRpf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string in = pyxfuzz::Bytes(data, size);
  size_t ff = in.find('\x0c');
  std::string thf = ff == std::string::npos ? in : in.substr(0, ff);
  std::string gen = ff == std::string::npos ? in : in.substr(ff + 1);
  const std::string dir = pyxfuzz::Scratch() + "/adrg";
  pyxfuzz::WriteFile(dir + "/TRANSH01.THF", thf);
  pyxfuzz::WriteFile(dir + "/abcdef01/abcdef01.gen", gen);
  pyxfuzz::WriteFile(dir + "/abcdef01/abcdef01.img", std::string(2048 + 2 * 49152, '\x40'));
  QoErr e;
  QoTDbAdrgSet* set = QoDbAdrgReadThf((dir + "/TRANSH01.THF").c_str(), e);
  if (set && QoDbAdrgReadGen(set) == 0)
    for (const QoTDbAdrgRect& r : set->rects) {
      if (r.images.empty()) continue;
      QoTGxMaTileContext ctx{&r, 0, 0};
      QoTGxMaTileImage out{};
      std::string tiles = r.images[0].path + "_0_0";
      QoGxMaImageReadTiles(tiles.c_str(), &ctx, &out, e);
      QoDbRpfFreeRows(out.rows, ctx.rowsRead * 128, e);
    }
  QoDbAdrgFree(set);
  QoUtErrorResetForTest();
  return 0;
}
