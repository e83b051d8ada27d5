// Radar files: the input is read as a radar file into a new radar record with a graphics
// record. What comes out writes and reads back to the same system values, with a gain/loss
// total that is the sum of its entries.
#include <cmath>
#include <cstdio>

#include "FuzzSupport.h"
#include "addons/radar/QoRdrFile.h"
#include "addons/radar/QoRdrObj.h"

namespace {
double Total(const QoTRdrSystem* s) {
  double t = 0;
  QoErr e = 0;
  for (int32_t i = 1; s->postXmtGainLoss && i <= s->postXmtGainLoss->count; ++i)
    t += static_cast<QoTRfGainLoss*>(QoUtListGetNthEntry(i, s->postXmtGainLoss, e))->value;
  return t;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/r.rd", data, size);
  QoErr err = 0;
  QoAntennaRegisterBuiltinTypes(err);
  QoRfRegisterBuiltinRefractionModels(err);
  QoTRadar* r = QoRdrNew(nullptr, err);
  QoTRdrGfx gfx{};
  r->gfx = &gfx;
  if (FILE* f = std::fopen(in.c_str(), "rb")) {
    QoTRdrFileCtx ctx{r, nullptr, nullptr};
    QoRdrReadSections(f, &ctx, nullptr, err);
    std::fclose(f);
  }
  if (std::fabs(Total(r->system) - r->system->postXmtGainLossTotal) >
      1e-6 * (1 + std::fabs(Total(r->system))))
    pyxfuzz::Fault("a gain/loss total that is not the sum of its entries");
  if (r->system->antenna && (!r->system->antenna->type || !r->system->antenna->data))
    pyxfuzz::Fault("an antenna without its type or data");
  QoRdrSrchTrkDerive(r->system, r->searchTrack, err);
  QoRdrSarDerive(r->sar, err);
  if (FILE* out = std::tmpfile()) {
    QoRdrWriteSections(out, nullptr, "r", r, nullptr, err);
    std::rewind(out);
    QoTRadar* back = QoRdrNew(nullptr, err);
    QoTRdrFileCtx ctx{back, nullptr, nullptr};
    QoRdrReadSections(out, &ctx, nullptr, err);
    std::fclose(out);
    if ((back->system->antenna == nullptr) != (r->system->antenna == nullptr))
      pyxfuzz::Fault("an antenna lost or gained on the way back");
    if (back->system->monostatic != r->system->monostatic && r->system->monostatic)
      pyxfuzz::Fault("a monostatic radar read back as bistatic");
    QoRdrFree(back, err);
  }
  r->gfx = nullptr;
  QoRdrFree(r, err);
  QoRfFreeRefractionModels(err);
  QoAntennaFreeTypes(err);
  QoUtErrorResetForTest();
  return 0;
}
