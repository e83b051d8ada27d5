// The Graphics Attributes page of chains: the switches of the chain's drawing, its two
// colours and line widths; and the page tables of the two classes.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "addons/chains/QoChGfx.h"
#include "addons/chains/pages/QoUiChPages.h"
#include "graphics/QoGxDevice.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using B = QoTUiChAttr;
using qouipage::At;

// Carries the settings of a chain's drawing between the chain, its graphics record and an edit
// block whose fields are bound to the page's controls. Init fills a new block from both records,
// the change handler keeps one dependent check in step, and Apply writes the block back, decides
// whether results are computed on their own, and asks for a redraw. The four switches live in the
// graphics record, while colours and widths live in the chain itself. The last two functions join
// the rows of several page modules into one method table per class.
const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings = {
        {QO_UI_CHECK, 7308, 1, At(offsetof(B, showStatic)), "Show Static"},
        {QO_UI_CHECK, 7310, 1, At(offsetof(B, showLine)), "Show Animation Line"},
        {QO_UI_CHECK, 7313, 1, At(offsetof(B, showDirection)), "Show Link Direction"},
        {QO_UI_CHECK, 7312, 1, At(offsetof(B, showHighlight)), "Show Animation Highlight"},
        {QO_UI_STATIC, 17309, 1, At(offsetof(B, staticColorLabel)), ""},
        {QO_UI_CHOICE, 7309, 1, At(offsetof(B, staticColor)), ""},
        {QO_UI_STATIC, 17311, 1, At(offsetof(B, animationColorLabel)), ""},
        {QO_UI_CHOICE, 7311, 1, At(offsetof(B, animationColor)), ""},
        {QO_UI_STATIC, 17332, 1, At(offsetof(B, staticWidthLabel)), ""},
        {QO_UI_EDIT, 7332, 1, At(offsetof(B, staticWidth)), ""},
        {QO_UI_STATIC, 17333, 1, At(offsetof(B, animationWidthLabel)), ""},
        {QO_UI_EDIT, 7333, 1, At(offsetof(B, animationWidth)), ""}};
    return x;
  }();
  return l;
}

// The chain's graphics record, made when no map has made it yet.
QoTChGfx* Gfx(const char* path, QoTChain* ch) {
  if (!ch->gfx && path) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "InitGfx", 0, e);
  }
  // Still null when there is no path or InitGfx made no record, as its error is dropped here; Init
  // and Apply both test the result.
  return ch->gfx;
}

QoWord Init(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  // Constellations (kind 1) are turned away with the tag error, as this page edits chains.
  if (!path || !ch || ch->kind != 0) return err = QO_CH_ERR_TAG, 0;
  auto* b = new B;
  const QoTChGfx* g = Gfx(path, ch);
  // Without a graphics record the page falls back to the animation line on and the other three
  // switches off.
  const std::pair<QoTUiCheck*, int32_t> checks[] = {
      {&b->showStatic, g ? g->showStatic : 0},
      {&b->showLine, g ? g->showAnimationLine : 1},
      {&b->showDirection, g ? g->showLinkDirection : 0},
      {&b->showHighlight, g ? g->showAnimationHighlight : 0}};
  for (auto [c, v] : checks) c->value = v ? 1 : 0;
  b->showStatic.label = "Show Static";
  b->showLine.label = "Show Animation Line";
  b->showDirection.label = "Show Link Direction";
  b->showHighlight.label = "Show Animation Highlight";
  b->showLine.change = QoUiChAttrLineChanged;
  b->staticColorLabel.text = "Static Color:";
  b->animationColorLabel.text = "Animation Color:";
  QoUiColorChoiceInit(path, &b->staticColor, ch->staticColor);
  QoUiColorChoiceInit(path, &b->animationColor, ch->animationColor);
  b->staticWidthLabel.text = "Static Line Width:";
  b->animationWidthLabel.text = "Animation Line Width:";
  QoUiObjField(b->staticWidth, "Static Line Width", 6, nullptr, ch->staticLineWidth, 1, 100, 0);
  QoUiObjField(b->animationWidth, "Animation Line Width", 6, nullptr, ch->animationLineWidth, 1,
               100, 0);
  // Called once by hand so that the direction check opens in the right state; it reads showLine,
  // so it has to follow the loop that sets the values.
  QoUiChAttrLineChanged(b);
  return qouipage::Record(b);
}

QoWord Apply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  auto* b = qouipage::Block<B>(arg);
  if (!path || !ch || !b) return err = QO_CH_ERR_NULL, 0;
  QoTChGfx* g = Gfx(path, ch);
  // Without a graphics record the four switches are not stored, but widths, colours and
  // autoCompute below still are.
  if (g) {
    g->showStatic = b->showStatic.value ? 1 : 0;
    g->showAnimationLine = b->showLine.value ? 1 : 0;
    g->showLinkDirection = b->showDirection.value ? 1 : 0;
    g->showAnimationHighlight = b->showHighlight.value ? 1 : 0;
  }
  ch->staticLineWidth = b->staticWidth.value;
  ch->animationLineWidth = b->animationWidth.value;
  ch->staticColor = QoUiObjChoiceValue(&b->staticColor, ch->staticColor);
  ch->animationColor = QoUiObjChoiceValue(&b->animationColor, ch->animationColor);
  // results are computed on their own only while something of them is drawn
  const bool drawn = b->showStatic.value || b->showHighlight.value || b->showLine.value;
  // Show Link Direction does not count: with just that check on, drawn is false and autoCompute
  // becomes 0, while the animation line alone gives 1.
  ch->autoCompute = drawn ? 1 : 0;
  QoGxSetForceRedraw(1);
  // Drawing errors stay in a local, so a failed redraw does not turn the stored settings into a
  // failed apply.
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  return QoUiUpdDrawGfxDown | QoUiUpdDrawGfx | QoUiUpdRefNotify(QO_REF_GFX) | QoUiUpdGfx;
}

constexpr char kHelp[] = "Graphics_Attributes_of_Chains";

// The tables put together once from the modules' rows.
std::vector<QoTMethod> Join(std::initializer_list<const std::vector<QoTMethod>*> parts) {
  std::vector<QoTMethod> out;
  for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

}  // namespace

int32_t QoUiChAttrLineChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // The check is disabled but keeps its value, so Apply still stores the direction switch while
  // the line is off, and it comes back unchanged when the line is turned on again.
  b->showDirection.state.disabled = b->showLine.value ? 0 : 1;
  b->showDirection.state.refresh = 1;
  return 0;
}

const std::vector<QoTMethod>& QoUiChAttrRows() {
  using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
  static const std::vector<QoTMethod> rows = {
      GraphicsAttributesRows::Layout<Layout>(), GraphicsAttributesRows::Init(Init),
      GraphicsAttributesRows::Apply(Apply),     GraphicsAttributesRows::Free<B>(),
      GraphicsAttributesRows::Help<kHelp>(),
  };
  return rows;
}

const QoTMethod* QoUiChChainPageMethods(int32_t* count) {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid; the table must not change afterwards.
  static const std::vector<QoTMethod> t =
      Join({&QoUiChDefnRows(true), &QoUiChCnstRows(true), &QoUiChAttrRows()});
  if (count) *count = static_cast<int32_t>(t.size());
  return t.data();
}

const QoTMethod* QoUiChConstellationPageMethods(int32_t* count) {
  // Constellations get the availability and detail pages in place of the graphics page, and pass
  // false to the row functions they share with chains.
  static const std::vector<QoTMethod> t = Join(
      {&QoUiChDefnRows(false), &QoUiChCnstRows(false), &QoUiChAvailRows(), &QoUiChDetailRows()});
  if (count) *count = static_cast<int32_t>(t.size());
  return t.data();
}
