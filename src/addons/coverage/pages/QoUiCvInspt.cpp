// The coverage tools: Compute Accesses and Clear Accesses of the tools menu, the grid
// inspector of coverage definitions and figures of merit, and the Dump Grid and Restore Grid
// pages.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "addons/coverage/pages/QoUiCov.h"
#include "addons/coverage/pages/QoUiCovUtil.h"
#include "addons/od/pages/QoUiODTool.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicov::Enable;
using qouicov::Show;
using qouipage::At;

// One full turn in radians; QoUiCvInsptPick uses it to bring a picked longitude into the range
// from 0 up.
constexpr double kTwoPi = 2 * M_PI;
constexpr char kSource[] = "QoUiCvInsptI";
char kToolName[] = "Grid Inspector";

// ---- Compute Accesses, Clear Accesses
void Redraw(const char* path) {
  // Both messages report into this local error and the caller never sees it, so a failed redraw
  // cannot turn a finished tool into a failed one.
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

// The data word is the coverage definition. Only a missing path or definition sets err; the
// outcome of the computation stays in a local status and reaches the user through a dialog, so the
// caller gets 0 either way.
QoWord ComputeTool(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  // Work resumes one past the last computed level. With computedLevel 2 and levelCount 5 the range
  // is 3 and 5, so levels already computed are not asked for again.
  const QoTCvComputeRange range{d->grid.computedLevel + 1, d->grid.levelCount, nullptr};
  QoErr status = 0;
  QoCvComputeAccesses(path, d, &range, status);
  // Status 1001 is let through like 0, without the warning. Any other value raises the dialog, and
  // the redraw below follows in every case.
  if (status != 0 && status != 1001)
    QoUiObjInfo({"Warning! An error occurred computing access data",
                 "Check the message window for more details."});
  Redraw(path);
  return 0;
}
// Unlike ComputeTool, this hands the caller's err straight to the clearing call, so a failure
// there is passed back. The redraw is done whether or not it failed.
QoWord ClearTool(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  QoCvClearAccesses(path, d, 0, err);
  Redraw(path);
  return 0;
}

// ---- grid inspector
bool HasTimeValue(QoWord object, bool fom) {
  // A coverage definition always passes. A figure of merit passes only if it has a definition, a
  // type and a time function on that type; each pointer is tested before the next is followed.
  if (!fom) return true;
  const auto* fm = reinterpret_cast<const QoTFmDefinition*>(object);
  return fm && fm->type && fm->type->timeFn;
}

// Derives the report styles, labels, visibility and enabling of all three buttons from the mode
// and the kind of object. A definition in region mode gets "GI Region Coverage" and "GI Region
// Pass Coverage" with the third button hidden; in point mode only the first is shown. A figure of
// merit has one button in either mode.
void Buttons(QoTUiCvInspt* b) {
  const bool point = b->mode.selected == 1;
  const char* styles[3] = {nullptr, nullptr, nullptr};
  if (!b->isFom) {
    styles[0] = point ? "GI Point Coverage" : "GI Region Coverage";
    styles[1] = point ? nullptr : "GI Region Pass Coverage";
  } else {
    styles[0] = point ? "GI Point FOM" : "GI Region FOM";
  }
  for (int i = 0; i < 3; ++i) {
    // An empty style marks a button without a report, and ReportPressed tests for exactly that.
    b->styles[i] = styles[i] ? styles[i] : "";
    b->buttons[i].label = styles[i] ? std::string(styles[i]) + " ..." : "";
    Show(b->buttons[i].state, styles[i] != nullptr);
    Enable(b->buttons[i].state, true);
  }
  // This has to follow the loop, which enables every button. A figure of merit without a time
  // function ends with its only visible button disabled.
  if (b->isFom) Enable(b->buttons[0].state, HasTimeValue(b->object, true));
}

// the tool shows what it found itself: no reload of the page after a pick
void MapCtrl(QoTUiCvInspt* b, const char* message) {
  // Installing and releasing go through the same call with the same callback and block; only the
  // message differs. The map is handed the raw block pointer, so InsptFree has to release it
  // before deleting the block.
  qouipage::MapCtrl(b->path.c_str(), message, kToolName, 1, 1,
                    qouipage::MapPicked<QoTUiCvInspt, QoUiCvInsptPick, false>, b);
}
void InstallPick(QoTUiCvInspt* b) {
  QoErr e = 0;
  // Whatever map control is in place is cleared before this one is set, since the function runs
  // again on each tab selection and each mode change.
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "ClearMapCtrl", 0, e);
  MapCtrl(b, "SetMapCtrl");
}

// A button's change callback receives only the page block, so the button's index is fixed as a
// template argument, one instance per button.
template <int I>
int32_t ReportPressed(void* block) {
  auto* b = static_cast<QoTUiCvInspt*>(block);
  if (!b || b->styles[I].empty() || b->buttons[I].state.disabled) return 0;
  QoUiODOpenReport(b->path, b->styles[I].c_str());
  return 0;
}

// One body serves both kinds of object: kCvMethods uses the instance with 0 and kFmMethods the one
// with 1. The data word is kept untyped in object, and isFom decides how it may be read later.
template <int32_t Fom>
QoWord InsptInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvInspt;
  b->object = data;
  b->path = path;
  b->isFom = Fom;
  QoErr e = 0;
  b->grid = reinterpret_cast<QoTCvGrid*>(ExecFirst(path, QO_UPLOCAL, "GetGrid", 0, e));
  // A failed query leaves a null grid rather than failing the page. QoUiCvInsptPick checks for
  // that and then finds no regions.
  if (e) b->grid = nullptr;
  e = 0;
  b->body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  if (e) b->body = nullptr;
  // The order of the entries matters: 0 is region and 1 is point, the values that Buttons and
  // QoUiCvInsptPick compare against.
  QoUiChoiceInit(&b->mode, {"Select Region", "Select Point"}, 0);
  b->mode.change = QoUiCvInsptMode;
  b->buttons[0].change = ReportPressed<0>;
  b->buttons[1].change = ReportPressed<1>;
  b->buttons[2].change = ReportPressed<2>;
  // Must come after the choice is set up, because the labels depend on the selected mode. The map
  // pick is not installed here.
  Buttons(b);
  return qouipage::Record(b);
}
QoWord InsptSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiCvInspt>(arg)) InstallPick(b);
  return 0;
}
QoWord InsptDeselect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiCvInspt>(arg)) MapCtrl(b, "ReleaseMapCtrl");
  return 0;
}
QoWord InsptFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = qouipage::Block<QoTUiCvInspt>(arg);
  if (b) {
    // The map lets go of the block first, then the selection graphics are cleared and the display
    // updated, all while the block and its path still exist.
    MapCtrl(b, "ReleaseMapCtrl");
    QoErr e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "ClearSelectGfx", 0, e);
    e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  // Deleting null does nothing, so a record without a block is still freed.
  delete b;
  delete rec;
  return 0;
}

const QoTUiLayout& InsptLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvInspt;
    QoTUiLayout x;
    x.flags = 0x8002;
    // The three buttons are elements of one array, so each offset is the array's offset plus the
    // index times the button size. Reordering the array would move the bindings with it.
    x.bindings = {
        {QO_UI_CHOICE, 12959, 1, At(offsetof(T, mode)), "Mode:"},
        {QO_UI_BUTTON, 12960, 1, At(offsetof(T, buttons)), ""},
        {QO_UI_BUTTON, 12961, 1, At(offsetof(T, buttons) + sizeof(QoTUiButton)), ""},
        {QO_UI_BUTTON, 12962, 1, At(offsetof(T, buttons) + 2 * sizeof(QoTUiButton)), ""},
    };
    return x;
  }();
  return l;
}

QoWord Mask12(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 12; }

// The selection's text into the message window, freed.
void PostText(QoWord answer, int line) {
  if (!answer) return;
  // The text goes through "%s" so that a percent sign in it is printed and not taken as a format.
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSource, line, "%s", reinterpret_cast<const char*>(answer));
  QoErr fe = 0;
  QoMMemFree(reinterpret_cast<void*>(answer), fe);
}

// ---- Dump Grid, Restore Grid
int32_t DumpChosen(void* block) {
  // Copies the file chosen in the browser into the text field, which is the one DumpApply reads,
  // and marks that field for refresh.
  auto* b = static_cast<QoTUiCvDump*>(block);
  if (!b) return 0;
  b->file.text = b->browse.file;
  b->file.state.refresh = 1;
  return 0;
}
// Both pages share this block and set-up; the template argument selects the dialog title and
// browse mode and is stored for the wording in DumpApply.
template <int32_t Restore>
QoWord DumpInit(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiCvDump;
  b->restore = Restore;
  b->file.name = b->file.label = "File name";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  b->browse.label = "...";
  b->browse.extensions = {".grd"};
  b->browse.title = Restore ? "Select Name of Restore File" : "Select Name of Dump File";
  b->browse.mode = Restore ? 1 : 0;
  b->browse.directory = qouicov::Database(path, QO_UP);
  b->browse.change = DumpChosen;
  return qouipage::Record(b);
}
// The grid has no file form: say so rather than look as if it had been written or read.
QoWord DumpApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiCvDump*>(a->valueBlock) : nullptr;
  if (!b || b->file.text.empty()) return 0;
  std::string file = b->file.text;
  // A relative name is completed with the browse directory: "a.grd" with directory "/data" becomes
  // "/data/a.grd", while "/tmp/a.grd" stays as typed. front() is valid because an empty name has
  // already returned.
  if (file.front() != '/' && !b->browse.directory.empty()) file = b->browse.directory + "/" + file;
  const std::string what =
      b->restore ? "Restore Grid is not supported:" : "Dump Grid is not supported:";
  const std::string why =
      b->restore ? "nothing was read from " + file : "nothing was written to " + file;
  QoUiObjInfo({what, why});
  return 0;
}

const QoTUiLayout& DumpLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8002;
    x.bindings = {{QO_UI_TEXT, 1, 1, At(offsetof(QoTUiCvDump, file)), ""},
                  {QO_UI_FILE, 2, 1, At(offsetof(QoTUiCvDump, browse)), ""}};
    return x;
  }();
  return l;
}

constexpr char kHelpInspt[] = "<cov>Grid_Inspector";

using DumpGridRows = qouipage::PageRows<"Dump Grid">;
using GridInspectorRows = qouipage::PageRows<"Grid Inspector">;
using RestoreGridRows = qouipage::PageRows<"Restore Grid">;
// The dump and restore rows share layout and apply function and differ only in the DumpInit
// instance.
const QoTMethod kCvMethods[] = {
    {"UiToolCompute Accesses", ComputeTool, 0},
    {"UiToolClear Accesses", ClearTool, 0},
    GridInspectorRows::Layout<InsptLayout>(),
    GridInspectorRows::Init(InsptInit<0>),
    GridInspectorRows::Free(InsptFree),
    GridInspectorRows::Row<"TabSelect">(InsptSelect),
    GridInspectorRows::Row<"TabDeselect">(InsptDeselect),
    {"UiDialogGrid InspectorButtonMask", Mask12, 0},
    GridInspectorRows::Help<kHelpInspt>(),
    DumpGridRows::Layout<DumpLayout>(),
    DumpGridRows::Init(DumpInit<0>),
    DumpGridRows::Apply(DumpApply),
    DumpGridRows::Free<QoTUiCvDump>(),
    RestoreGridRows::Layout<DumpLayout>(),
    RestoreGridRows::Init(DumpInit<1>),
    RestoreGridRows::Apply(DumpApply),
    RestoreGridRows::Free<QoTUiCvDump>(),
};
// The figure of merit's page installs its pick from its mode choice only: it has no tab to
// be selected and deselected by.
using GridInspectorRows = qouipage::PageRows<"Grid Inspector">;
const QoTMethod kFmMethods[] = {
    GridInspectorRows::Layout<InsptLayout>(), GridInspectorRows::Init(InsptInit<1>),
    GridInspectorRows::Free(InsptFree),       {"UiDialogGrid InspectorButtonMask", Mask12, 0},
    GridInspectorRows::Help<kHelpInspt>(),
};

}  // namespace

// Called when the mode choice changes: the buttons are rebuilt for the new mode, then the pick is
// installed again.
int32_t QoUiCvInsptMode(void* block) {
  auto* b = static_cast<QoTUiCvInspt*>(block);
  if (!b) return 0;
  Buttons(b);
  InstallPick(b);
  return 0;
}

// Finds the display regions that hold the picked position, then reports either each of those
// regions or the single nearest grid point among them, depending on the mode.
void QoUiCvInsptPick(QoTUiCvInspt* b, double lat, double lon) {
  if (!b) return;
  // fmod keeps the sign of its argument, so a negative remainder needs one more turn: -pi/2
  // becomes 3pi/2.
  lon = std::fmod(lon, kTwoPi);
  if (lon < 0) lon += kTwoPi;
  const double ll[2] = {lat, lon};
  QoErr e = 0;
  QoTList* holding = nullptr;
  if (b->grid && b->grid->displayRegions) QoCvRegionsAt(b->grid->displayRegions, ll, &holding, e);
  const char* path = b->path.c_str();
  if (holding && holding->count > 0) {
    if (b->mode.selected == 0) {
      // Regions may overlap at the position, so each one found is reported and highlighted.
      for (int32_t i = 0; i < holding->count; ++i) {
        const QoWord r = reinterpret_cast<QoWord>(holding->entries[i]);
        QoErr me = 0;
        const QoWord text = ExecFirst(path, QO_UPLOCAL, "RegionSelectMessage", r, me);
        me = 0;
        ExecFirst(path, QO_UPLOCAL, "RegionSelectGfx", r, me);
        PostText(text, 644);
      }
    } else {
      // The search starts from an infinite distance with no point; near.nearest stays null if the
      // walk meets none, and nothing is reported then.
      QoTCvNearest near{b->body, HUGE_VAL, lat, lon, nullptr};
      // The grid needs no test here, because holding is filled only when there is one.
      QoCvWalkPoints(HUGE_VAL, holding, b->grid->builtLevel, QoCvNearestPoint, &near, e);
      if (near.nearest) {
        const QoWord p = reinterpret_cast<QoWord>(near.nearest);
        QoErr me = 0;
        const QoWord text = ExecFirst(path, QO_UPLOCAL, "PointSelectMessage", p, me);
        me = 0;
        ExecFirst(path, QO_UPLOCAL, "PointSelectGfx", p, me);
        PostText(text, 672);
      }
    }
  }
  e = 0;
  // Sent even when the pick hit nothing.
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  // Only the list is freed; the regions in it are still in use by the grid.
  if (holding) QoUtListDeleteShallow(holding, e);
}

// The table is static, so the caller must not free it. The count is optional.
const QoTMethod* QoUiCvToolMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kCvMethods));
  return kCvMethods;
}

const QoTMethod* QoUiFmToolMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kFmMethods));
  return kFmMethods;
}
