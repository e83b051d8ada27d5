// The radar's Access graphics page: the colour of the radar's access line and, for a
// bistatic radar, the transmitter-to-target and transmitter-to-radar lines.
#include <cstddef>

#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;

namespace {

// Edits the radar's graphics record through a separate page block, so that edits reach the record
// when the page is applied. GfxInit copies the record into a new block, and GfxApply writes the
// block back. While the page is open, a change to either checkbox runs Follow on that checkbox's
// own group. The layout ties control ids to byte offsets in the block, and kRows gathers the
// functions under the page's name.
QoTUiRdrGfxPage* B(void* v) { return static_cast<QoTUiRdrGfxPage*>(v); }

// A line that is not shown has nothing to style, so colour, style, width and their labels are
// enabled only when the checkbox is both ticked and enabled itself.
int32_t Follow(QoTUiRdrGfxGroup& g) {
  const bool on = !g.show.state.disabled && g.show.value;
  for (QoTUiWidgetState* s : {&g.color.state, &g.style.state, &g.width.state, &g.labels[0].state,
                              &g.labels[1].state, &g.labels[2].state})
    Enable(*s, on);
  return 0;
}

// The checkbox is set up first because the closing Follow reads it to enable or grey the rest of
// the group. When bistatic is false the checkbox is disabled and unticked, whatever the record
// holds.
void FillGroup(const char* path, QoTUiRdrGfxGroup& g, bool bistatic, int32_t show, int32_t color,
               int32_t style, double width, QoTUiChangeFn change) {
  g.show.state.disabled = bistatic ? 0 : 1;
  g.show.value = bistatic ? show : 0;
  g.show.change = change;
  g.show.state.refresh = 1;
  QoUiColorChoiceInit(path, &g.color, color);
  QoUiLineStyleChoiceInit(&g.style, style);
  QoUiLineWidthChoiceInit(&g.width, width);
  g.labels[0].text = "Color:";
  g.labels[1].text = "Line Style:";
  g.labels[2].text = "Line Width:";
  Follow(g);
}

// ids holds the checkbox first and then a label and choice pair for colour, style and width: for i
// = 1 the label is ids[3] and the choice ids[4]. at is the group's offset in the page, so the same
// code binds both groups.
void BindGroup(QoTUiBindingList& l, size_t at, const int32_t (&ids)[7], const char* caption) {
  using G = QoTUiRdrGfxGroup;
  Bind(l, QO_UI_CHECK, ids[0], at + offsetof(G, show), caption);
  const size_t fields[3] = {offsetof(G, color), offsetof(G, style), offsetof(G, width)};
  for (int i = 0; i < 3; ++i) {
    Bind(l, QO_UI_STATIC, ids[1 + 2 * i], at + offsetof(G, labels) + i * sizeof(QoTUiStatic));
    Bind(l, QO_UI_CHOICE, ids[2 + 2 * i], at + fields[i]);
  }
}

const QoTUiLayout& GfxLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    Bind(x.bindings, QO_UI_CHOICE, 21617, offsetof(QoTUiRdrGfxPage, lineColor), "Line Color:");
    // Both lists follow the order BindGroup expects and not numeric order: 21605 is the style
    // label and 21604 its choice.
    constexpr int32_t tgt[7] = {21601, 21602, 21603, 21605, 21604, 21607, 21606};
    constexpr int32_t rdr[7] = {21608, 21610, 21609, 21612, 21611, 21614, 21613};
    BindGroup(x.bindings, offsetof(QoTUiRdrGfxPage, xmtTgt), tgt, "Show Xmtr To Target");
    BindGroup(x.bindings, offsetof(QoTUiRdrGfxPage, xmtRdr), rdr, "Show Xmtr To Radar");
    return x;
  }();
  return l;
}

// The graphics record, made when the radar has none yet (no map has drawn it).
QoTRdrGfx* Gfx(const char* path, QoTRadar* radar) {
  if (radar && !radar->gfx && path) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "InitGfx", 0, e);
  }
  // The field is read again here because InitGfx may just have filled it; it is still null if that
  // call made no record.
  return radar ? radar->gfx : nullptr;
}

QoWord GfxInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (!path || !Gfx(path, radar)) return 0;
  const QoTRdrGfx* g = radar->gfx;
  // A radar without a system counts as not bistatic, which disables both line groups.
  const bool bistatic = radar->system && !radar->system->monostatic;
  auto* b = new QoTUiRdrGfxPage;
  QoUiColorChoiceInit(path, &b->lineColor, g->lineColor);
  FillGroup(path, b->xmtTgt, bistatic, g->showXmtTgt, g->xmtTgtColor, g->xmtTgtStyle,
            g->xmtTgtWidth, QoUiRdrGfxXmtTgtH);
  FillGroup(path, b->xmtRdr, bistatic, g->showXmtRdr, g->xmtRdrColor, g->xmtRdrStyle,
            g->xmtRdrWidth, QoUiRdrGfxXmtRdrH);
  return qouipage::Record(b);
}

QoWord GfxApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  auto* b = qouipage::Block<QoTUiRdrGfxPage>(arg);
  // The comma expression sets err and still returns 0.
  if (!radar || !radar->gfx || !b) return err = QO_RDR_ERR_NULL, 0;
  QoTRdrGfx* g = radar->gfx;
  g->lineColor = QoUiObjChoiceValue(&b->lineColor, g->lineColor);
  g->xmtTgtColor = QoUiObjChoiceValue(&b->xmtTgt.color, g->xmtTgtColor);
  g->xmtRdrColor = QoUiObjChoiceValue(&b->xmtRdr.color, g->xmtRdrColor);
  g->showXmtTgt = b->xmtTgt.show.value;
  g->showXmtRdr = b->xmtRdr.show.value;
  g->xmtTgtStyle = QoUiLineStyleChoiceGet(&b->xmtTgt.style);
  g->xmtRdrStyle = QoUiLineStyleChoiceGet(&b->xmtRdr.style);
  g->xmtTgtWidth = QoUiLineWidthChoiceGet(&b->xmtTgt.width);
  g->xmtRdrWidth = QoUiLineWidthChoiceGet(&b->xmtRdr.width);
  return QoUiUpdAnimFrame;
}

constexpr char kHelp[] = "<radar>Radar_Access_Graphics";

using GraphicsAccessRows = qouipage::PageRows<"GraphicsAccess">;
const QoTMethod kRows[] = {
    GraphicsAccessRows::Apply(GfxApply),         GraphicsAccessRows::Init(GfxInit),
    GraphicsAccessRows::Free<QoTUiRdrGfxPage>(), GraphicsAccessRows::Layout<GfxLayout>(),
    GraphicsAccessRows::Help<kHelp>(),
};

}  // namespace

int32_t QoUiRdrGfxXmtTgtH(void* block) { return B(block) ? Follow(B(block)->xmtTgt) : 0; }
int32_t QoUiRdrGfxXmtRdrH(void* block) { return B(block) ? Follow(B(block)->xmtRdr) : 0; }

const QoTMethod* QoUiRdrGfxRows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRows));
  return kRows;
}
