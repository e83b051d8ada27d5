// Custom sensor pattern files: the input is read as a pattern file, twice into the same
// pattern, its outline and polygon built, and the pattern's field-of-view test and boundary
// interpolation run over it. The pattern must hold only the rows it read, with numbers
// everywhere, and its copy must compare equal.
#include <cmath>

#include "FuzzSupport.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

void Check(const QoTSnCustom* d) {
  if (d->count < 0) pyxfuzz::Fault("a negative point count");
  // An empty pattern may have null arrays; only a positive count requires both.
  if (d->count > 0 && (!d->points || !d->polar)) pyxfuzz::Fault("points counted but not there");
  if (!std::isfinite(d->halfAngle)) pyxfuzz::Fault("a half angle that is not a number");
  for (int32_t k = 0; k < d->count; ++k) {
    const QoTSnOutlinePt& p = d->points[k];
    // polar holds two numbers per point, so point 3 uses entries 6 and 7.
    if (!std::isfinite(p.cone) || !std::isfinite(p.clock) || !std::isfinite(p.sinCone) ||
        !std::isfinite(p.cosClock) || !std::isfinite(d->polar[2 * k]) ||
        !std::isfinite(d->polar[2 * k + 1]))
      pyxfuzz::Fault("a pattern point that is not a number");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string file = pyxfuzz::InputFile("p.pat", data, size);
  QoErr err = 0;
  auto* d = QoMMemNew<QoTSnCustom>(err);
  if (!d) return 0;
  QoSnCustomReadPattern(d, file.c_str(), err);
  Check(d);
  // A second read must replace the rows and not append to them: 5 points have to stay 5, not
  // become 10.
  const int32_t first = d->count;
  QoSnCustomReadPattern(d, file.c_str(), err);
  Check(d);
  if (d->count != first) pyxfuzz::Fault("the same file read twice gave two patterns");

  QoTList* outlines = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, err);
  QoSnCustomOutline(d, outlines, err);
  if (outlines->count != (d->count > 0 ? 1 : 0))
    pyxfuzz::Fault("an outline that is not the file's");
  // The cone runs from 0 to 2.96 and the clock from -3 to 6.76, more than a full turn, so angles
  // below zero and above two pi are tried too.
  for (double cone = 0.0; cone < 3.2; cone += 0.37)
    for (double clock = -3.0; clock < 7.0; clock += 0.61) {
      const double v[3] = {std::sin(cone) * std::cos(clock), std::sin(cone) * std::sin(clock),
                           std::cos(cone)};
      QoErr e = 0;
      if (std::isnan(QoSnCustomFov(d, v, e)))
        pyxfuzz::Fault("a field-of-view margin that is not a number");
    }
  // Each point is paired with the next, so 5 points give 4 pairs, and none or one gives no pass at
  // all.
  for (int32_t k = 0; k + 1 < d->count; ++k) {
    double out[3];
    QoErr e = 0;
    QoSnRectInterp(outlines, 0, k, k + 1, 0.5, out, e);
    // The negated comparison also catches a NaN, for which a plain "greater than" test would be
    // false. out is looked at only when the call reports no error.
    if (!e && !(std::fabs(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] - 1.0) < 1e-9))
      pyxfuzz::Fault("an interpolated direction that is not a unit vector");
  }
  QoUtListDelete(outlines, err);

  QoErr e = 0;
  // Clearing the registered types first means the lookup below finds the type registered for this
  // input, not one from an earlier run.
  QoSnPatternTypesFree(e);
  QoSnRegisterCustom(e);
  QoTSnPatternType* t = QoSnFindPatternType("Custom", e);
  if (!t) pyxfuzz::Fault("no custom type");
  d->fileName = QoDbNewText(file, e);
  void* c = t->copyData(d, e);
  if (!c || t->compare(c, d, e) != 0) pyxfuzz::Fault("a copy that differs");
  // The count is checked apart from compare, so a comparison that overlooked missing rows would
  // still be noticed.
  if (static_cast<QoTSnCustom*>(c)->count != d->count) pyxfuzz::Fault("a copy with other points");
  t->freeData(c, e);
  t->freeData(d, e);
  // The type goes after both records, because its freeData is what releases them.
  QoSnPatternTypeFree(t, e);
  QoSnPatternTypesFree(e);
  QoUtErrorResetForTest();
  return 0;
}
