/*
 * Edits a star's catalogue values and its display attributes on two pages. DefInit converts the
 * record's radians to arcseconds where the fields call for them, and DefApply converts them back.
 * AttrInit fills a block that also keeps the star and its path, because QoUiAttrStrInherit
 * receives nothing but the block when the inherit box changes. Both Apply handlers write straight
 * into the star record and return the mask of updates to follow.
 */
#include <cmath>
#include <cstddef>

#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiPlSt.h"

namespace {

using qouicnstr::Builder;
constexpr double kDeg = M_PI / 180.0;
// This factor and the next are reciprocals, one for showing the parallax and one for storing it. A
// parallax of 0.75 arcseconds is stored as about 3.636e-6 radians. Change them as a pair, or
// opening and applying the page would alter the star.
constexpr double kArcsecPerRad = 206264.80624709892;
constexpr double kRadPerArcsec = 4.8481368110953e-6;

const QoTUiLayout& DefLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    // The order here has to match the label texts in DefInit, as labels[i] is placed beside
    // fields[i].
    const size_t fields[] = {offsetof(QoTUiStarDef, ra),        offsetof(QoTUiStarDef, dec),
                             offsetof(QoTUiStarDef, pmRa),      offsetof(QoTUiStarDef, pmDec),
                             offsetof(QoTUiStarDef, magnitude), offsetof(QoTUiStarDef, parallax)};
    for (int i = 0; i < 6; ++i)
      b.Labelled(offsetof(QoTUiStarDef, labels) + i * sizeof(QoTUiStatic), fields[i]);
    return b.Layout();
  }();
  return l;
}

QoWord DefInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!path || !st) return err = QO_ST_ERR_NULL, 0;
  auto* b = new QoTUiStarDef;
  QoTList* units = QoUiObjUnitSet(path);
  // Right ascension and declination stay in radians and are given the unit set. The range from -pi
  // to 2 pi admits right ascensions counted from -180 to 180 degrees as well as from 0 to 360.
  QoUiObjField(b->ra, "Right Ascension", 3, units, st->ra, -M_PI, 2 * M_PI, 6);
  QoUiObjField(b->dec, "Declination", 3, units, st->dec, -M_PI / 2, M_PI / 2, 6);
  // Converted here, so no unit set is passed. A stored 4.8481e-6 radians is 2.7778e-4 degrees, and
  // times 3600 that shows as 1 arcsecond.
  QoUiObjField(b->pmRa, "Proper Motion of Right Ascension in arcseconds", 6, nullptr,
               st->pmRa / kDeg * 3600, -5, 5, 6);
  QoUiObjField(b->pmDec, "Proper Motion of Declination in arcseconds", 6, nullptr,
               st->pmDec / kDeg * 3600, -5, 5, 6);
  QoUiObjField(b->magnitude, "Magnitude", 6, nullptr, st->magnitude, -3, 100, 3);
  QoUiObjField(b->parallax, "Annual Parallax in arcseconds", 6, nullptr,
               st->parallax * kArcsecPerRad, 0, 5, 8);
  const char* labels[] = {"Right Ascension:",   "Declination:", "Proper Motion RA:",
                          "Proper Motion Dec:", "Magnitude:",   "Parallax:"};
  for (int i = 0; i < 6; ++i) b->labels[i].text = labels[i];
  return qouipage::Record(b);
}

QoWord DefApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  auto* b = qouipage::Block<QoTUiStarDef>(arg);
  if (!path || !st || !b) return err = QO_ST_ERR_NULL, 0;
  st->ra = b->ra.value;
  st->dec = b->dec.value;
  // Exact reverse of the conversion in DefInit: arcseconds to degrees, then to radians.
  st->pmRa = b->pmRa.value / 3600 * kDeg;
  st->pmDec = b->pmDec.value / 3600 * kDeg;
  st->parallax = b->parallax.value * kRadPerArcsec;
  st->magnitude = b->magnitude.value;
  return QoUiUpdDrawGfx | QoUiUpdRefNotify(2) | QoUiUpdGfx;
}

const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = qouicnstr::MarkerAttrLayout<QoTUiAttrStr>();
  return l;
}

QoWord AttrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!path || !st) return err = QO_ST_ERR_NULL, 0;
  auto* b = new QoTUiAttrStr;
  // The star and path are kept for QoUiAttrStrInherit and must be set before it is called below.
  b->object = st;
  b->path = path;
  // A star without a graphics record is shown as inheriting.
  b->inherit.value = st->gfx ? st->gfx->inherit : 1;
  b->inherit.change = QoUiAttrStrInherit;
  QoUiObjColorMarker(path, b->colorLabel, b->color, st->markerColor, b->markerLabel, b->marker,
                     st->markerStyle);
  // Also gives showLabel its first value, which nothing above has set.
  QoUiAttrStrInherit(b);
  return qouipage::Record(b);
}

QoWord AttrApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  auto* b = qouipage::Block<QoTUiAttrStr>(arg);
  if (!path || !st || !b) return err = QO_ST_ERR_NULL, 0;
  st->markerColor = QoUiObjChoiceValue(&b->color, st->markerColor);
  st->markerStyle = QoUiObjChoiceValue(&b->marker, st->markerStyle);
  // Without a graphics record there is nowhere to keep these two settings, so just the marker
  // colour and style are stored.
  if (st->gfx) {
    st->gfx->inherit = b->inherit.value ? 1 : 0;
    st->gfx->showLabel = b->showLabel.value ? 1 : 0;
  }
  return QoUiUpdDrawGfx | QoUiUpdGfx;
}

constexpr char kHelpDef[] = "Defining_a_Star", kHelpAttr[] = "StarPlanet_Graphics_Attributes";
using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
const QoTMethod kMethods[] = {
    BasicDefinitionRows::Layout<DefLayout>(),  BasicDefinitionRows::Init(DefInit),
    BasicDefinitionRows::Apply(DefApply),      BasicDefinitionRows::Help<kHelpDef>(),
    BasicDefinitionRows::Free<QoTUiStarDef>(), GraphicsAttributesRows::Layout<AttrLayout>(),
    GraphicsAttributesRows::Init(AttrInit),    GraphicsAttributesRows::Apply(AttrApply),
    GraphicsAttributesRows::Help<kHelpAttr>(), GraphicsAttributesRows::Free<QoTUiAttrStr>(),
};

}  // namespace

// While inheriting, the label box shows the first flag obtained from above and is locked. If that
// query fails, the box keeps its value. Switching inherit off reloads the star's stored setting,
// so a label choice that was not yet applied is lost by switching on and off again.
int32_t QoUiAttrStrInherit(void* block) {
  auto* b = static_cast<QoTUiAttrStr*>(block);
  if (!b) return 0;
  if (b->inherit.value) {
    QoErr e = 0;
    auto* flags =
        reinterpret_cast<const int32_t*>(ExecFirst(b->path.c_str(), QO_UP, "GetDspFlgs", 0, e));
    if (flags && !e) b->showLabel.value = flags[0];
  } else {
    b->showLabel.value = b->object && b->object->gfx ? b->object->gfx->showLabel : 1;
  }
  b->showLabel.state.disabled = b->inherit.value ? 1 : 0;
  b->showLabel.state.refresh = 1;
  return 0;
}

const QoTMethod* QoUiStarMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
