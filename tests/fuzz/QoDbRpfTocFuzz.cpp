// Tables of contents: the input is an A.TOC beside an empty data set, opened and asked for
// its frames.
#include "FuzzSupport.h"
#include "maps/QoDbRpf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string path = pyxfuzz::InputFile("toc/A.TOC", data, size);
  pyxfuzz::WriteFile(pyxfuzz::Scratch() + "/toc/rpf/zone1/frame001.ntf", "frame");
  QoErr e;
  QoTDbRpfToc* toc = QoDbRpfTocOpen(path.c_str(), e);
  std::string base = pyxfuzz::Scratch() + "/toc";
  QoTList* frames = QoDbRpfTocFindFrames(base.c_str(), toc, e);
  QoUtListDelete(frames, e);
  if (toc && toc->openMarker == QO_RPF_OPEN)
    QoDbRpfTocClose(toc, e);
  else
    delete toc;
  QoUtErrorResetForTest();
  return 0;
}
