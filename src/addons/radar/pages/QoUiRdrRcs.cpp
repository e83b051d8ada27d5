// The RCS page of the objects a radar looks at: the cross-section inherited from the
// scenario, constant or from an aspect table, a fixed value beyond a bistatic angle, and the
// ground clutter coefficient of SAR targets.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "addons/radar/QoRdrObj.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "core/QoUtFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;

namespace {

// Lets the user edit a working copy of an object's cross-section settings and writes it back on
// apply. RcsInit makes the copy and fills the controls; the change handlers then put each edit
// into the copy at once, so RcsVerify and RcsApply look at the copy and not at the input fields.
// ToConstant and ToFile switch between the two sources and keep the controls and useConstant in
// step. The page block owns the copy and frees it in its destructor.
constexpr const char* kSrc = "QoUiRdrRcsI";

QoTUiRdrRcsPage* B(void* v) { return static_cast<QoTUiRdrRcsPage*>(v); }

// A failure to get the class name counts as not being the scenario.
bool IsScenario(const char* path) {
  QoErr e = 0;
  const char* c = QoUtGetClassName(path, e);
  return c && !e && std::strcmp(c, "Scenario") == 0;
}

// The pointer is cleared after the free, so a second call does nothing and later tests of table
// see that none is loaded.
void FreeTable(QoTRdrRcsExt* w) {
  QoErr e = 0;
  if (w->table) QoRdrRcsFreeTable(w->table, e);
  w->table = nullptr;
}

// The constant value in use: the table dropped, the file controls off.
int32_t ToConstant(QoTUiRdrRcsPage* b) {
  QoTRdrRcsExt* w = b->working;
  if (w->useConstant) FreeTable(w);
  b->source.value = 0;
  b->source.state.refresh = 1;
  b->fileText.text.clear();
  Enable(b->fileText.state, false);
  Enable(b->fileButton.state, false);
  EnableEdit(b->constant, true);
  w->useConstant = 1;
  return 0;
}

// Selects the file source even when no table is loaded yet; RcsVerify catches that state. The name
// field is enabled but stays read-only, because the name comes from the file button.
int32_t ToFile(QoTUiRdrRcsPage* b) {
  b->source.value = 1;
  b->source.state.refresh = 1;
  EnableEdit(b->constant, false);
  Enable(b->fileText.state, true);
  b->fileText.editable = 0;
  Enable(b->fileButton.state, true);
  b->working->useConstant = 0;
  return 0;
}

// Shared by the four number fields. It copies all four whichever one changed, so it need not know
// which control called it.
int32_t EditsH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  b->working->constantValue = b->constant.value;
  b->working->bistatLimitAngle = b->limitAngle.value;
  b->working->bistatLimitValue = b->limitValue.value;
  b->working->clutterCoef = b->clutter.value;
  return 0;
}

const QoTUiLayout& RcsLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using T = QoTUiRdrRcsPage;
    auto& v = x.bindings;
    Bind(v, QO_UI_CHECK, 21406, offsetof(T, inherited), "Inherit From Scenario");
    Bind(v, QO_UI_GROUP, 21407, offsetof(T, frames), "Radar Cross Section");
    // The order of the captions fixes the meaning of source.value: 0 is the constant and 1 the
    // aspect file.
    Bind(v, QO_UI_RADIO, 21410, offsetof(T, source), "Constant Value|Aspect File", 2);
    Bind(v, QO_UI_EDIT, 21412, offsetof(T, constant));
    Bind(v, QO_UI_EDIT, 21413, offsetof(T, fileText));
    Bind(v, QO_UI_FILE, 21414, offsetof(T, fileButton));
    // frames is an array of group boxes, so the second and third are reached by adding one and two
    // whole QoTUiStatic sizes to its offset.
    Bind(v, QO_UI_GROUP, 21408, offsetof(T, frames) + sizeof(QoTUiStatic), "Bistatic Angle Limit");
    Bind(v, QO_UI_CHECK, 21415, offsetof(T, limited), "Limit By Bistatic Angle");
    Bind(v, QO_UI_EDIT, 21416, offsetof(T, limitAngle));
    Bind(v, QO_UI_STATIC, 21418, offsetof(T, limitLabel));
    Bind(v, QO_UI_EDIT, 21417, offsetof(T, limitValue));
    Bind(v, QO_UI_GROUP, 21409, offsetof(T, frames) + 2 * sizeof(QoTUiStatic), "SAR Target");
    Bind(v, QO_UI_STATIC, 21420, offsetof(T, clutterLabel));
    Bind(v, QO_UI_EDIT, 21419, offsetof(T, clutter));
    return x;
  }();
  return l;
}

QoWord RcsInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* ext = reinterpret_cast<QoTRdrRcsExt*>(data);
  if (!path || !ext) return 0;
  auto* b = new QoTUiRdrRcsPage;
  b->ext = ext;
  b->path = path;
  // With no destination QoRdrRcsSet returns a new object, which becomes the working copy. RcsApply
  // makes the same call the other way round, with ext as the destination.
  b->working = QoRdrRcsSet(ext, nullptr, err);
  if (!b->working) {
    delete b;
    return 0;
  }
  QoTRdrRcsExt* w = b->working;
  QoTList* units = QoUiObjUnitSet(path);
  b->scenario = IsScenario(path) ? 1 : 0;
  // The scenario is what other objects inherit from, so it cannot inherit itself: the flag is
  // cleared and the checkbox hidden.
  if (b->scenario) w->inherited = 0;
  Show(b->inherited.state, !b->scenario);
  b->inherited.value = w->inherited;
  b->inherited.label = "Inherit From Scenario";
  b->inherited.change = QoUiRdrRcsInheritedH;
  b->source.value = w->useConstant ? 0 : 1;
  b->source.change = QoUiRdrRcsSourceH;
  Field(b->constant, "Constant Value:", kRcs, units, w->constantValue, -200, 200);
  Field(b->limitAngle, "Maximum Bistatic Angle:", kAngle, units, w->bistatLimitAngle, 0, M_PI);
  Field(b->limitValue, "RCS Beyond Maximum Angle:", kRcs, units, w->bistatLimitValue, -200, 200);
  Field(b->clutter, "Ground Clutter Coefficient:", kRatio, units, w->clutterCoef, -200, 200);
  for (QoTUiEdit* e : {&b->constant, &b->limitAngle, &b->limitValue, &b->clutter})
    e->change = EditsH;
  b->limited.value = w->bistaticLimited;
  b->limited.label = "Limit By Bistatic Angle";
  b->limited.change = QoUiRdrRcsLimitH;
  b->limitLabel.text = "RCS Beyond Maximum Angle:";
  b->clutterLabel.text = "Ground Clutter Coefficient:";
  b->fileText.valueKind = QO_UI_EDIT_TEXT;
  b->fileText.name = "Aspect File";
  b->fileText.editable = 0;
  b->fileButton.label = "...";
  b->fileButton.extensions = {".rcs"};
  b->fileButton.title = "RCS File Title";
  b->fileButton.change = QoUiRdrRcsFileH;
  // The file dialog starts in the folder of the loaded table or, without one, in the directory
  // that the Database call returns.
  if (!w->table || !w->table->fileName) {
    QoErr e = 0;
    auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
    if (db && !e) b->fileButton.directory = db;
  } else {
    std::string dir, base;
    SplitPath(w->table->fileName, dir, base);
    b->fileText.text = base;
    b->fileButton.directory = dir;
  }
  QoErr se = 0;
  // An answer other than 1 counts as no SAR target, which leaves the clutter coefficient disabled.
  b->sarTarget = QoRdrSarCapable(nullptr, path, se) == 1 ? 1 : 0;
  // Has to come last: it works out which controls are enabled from the values filled in above,
  // going through ToConstant or ToFile and then the limit handler.
  QoUiRdrRcsInheritedH(b);
  return qouipage::Record(b);
}

// Returns 0 when there is nothing to report. If the file source is chosen but no table is loaded,
// the page is put back on the constant value before the message is returned, so it is not left in
// a state that cannot be used.
QoWord RcsVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrRcsPage>(arg);
  if (!b || !b->working || b->working->useConstant || b->working->table) return 0;
  ToConstant(b);
  return reinterpret_cast<QoWord>(Message(b->message, {"No Aspect File Selected!"}));
}

QoWord RcsApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* ext = reinterpret_cast<QoTRdrRcsExt*>(data);
  auto* b = qouipage::Block<QoTUiRdrRcsPage>(arg);
  if (!path || !ext || !b || !b->working) return err = QO_RDR_ERR_NULL, 0;
  QoRdrRcsSet(b->working, ext, err);
  // An object that uses the constant keeps no table, even if the working copy still carried one.
  if (ext->useConstant && ext->table) FreeTable(ext);
  // Other objects may inherit these values, so a change to the scenario is passed down from it
  // between the busy and not-busy calls. Their errors go to a local variable and leave err as the
  // copy set it.
  if (b->scenario) {
    QoErr e = 0;
    ExecFirst(path, QO_UP, "SetBusy", 0, e);
    Exec(path, QO_DOWN, "ScenarioRcsUpdate", 0, nullptr, e);
    ExecFirst(path, QO_UP, "SetNotBusy", 0, e);
  }
  return QoUiUpdRefNotify(2);
}

constexpr char kHelp[] = "<radar>Radar_Cross_Section";

using BasicRCSRows = qouipage::PageRows<"BasicRCS">;
const QoTMethod kRows[] = {
    BasicRCSRows::Verify(RcsVerify),       BasicRCSRows::Init(RcsInit),
    BasicRCSRows::Layout<RcsLayout>(),     BasicRCSRows::Apply(RcsApply),
    BasicRCSRows::Free<QoTUiRdrRcsPage>(), BasicRCSRows::Help<kHelp>(),
};

}  // namespace

// Also runs when RcsInit gives up without a working copy, hence the test.
QoTUiRdrRcsPage::~QoTUiRdrRcsPage() {
  QoErr e = 0;
  if (working) QoRdrRcsFree(working, e);
}

const QoTMethod* QoUiRdrRcsPageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRows));
  return kRows;
}

// Sets the state of the whole page from the inherit checkbox. While inheriting, the value controls
// are greyed but the numbers in the working copy stay, so unticking the box brings them back into
// use.
int32_t QoUiRdrRcsInheritedH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrRcsExt* w = b->working;
  w->inherited = b->scenario ? 0 : b->inherited.value;
  if (w->inherited) {
    Enable(b->source.state, false);
    for (QoTUiEdit* e : {&b->constant, &b->fileText, &b->limitAngle, &b->limitValue, &b->clutter})
      EnableEdit(*e, false);
    for (QoTUiWidgetState* s :
         {&b->fileButton.state, &b->limited.state, &b->limitLabel.state, &b->clutterLabel.state})
      Enable(*s, false);
    return 0;
  }
  Enable(b->source.state, true);
  Enable(b->frames[0].state, true);
  Enable(b->frames[1].state, true);
  if (w->useConstant)
    ToConstant(b);
  else
    ToFile(b);
  // Enabled before the limit handler runs, because that handler ignores the tick of a disabled
  // checkbox.
  Enable(b->limited.state, true);
  QoUiRdrRcsLimitH(b);
  const bool sar = b->sarTarget != 0;
  Enable(b->frames[2].state, sar);
  Enable(b->clutterLabel.state, sar);
  EnableEdit(b->clutter, sar);
  return 0;
}

int32_t QoUiRdrRcsSourceH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  return b->source.value == 0 ? ToConstant(b) : ToFile(b);
}

// The tick is stored even while the checkbox is disabled, but the angle and value fields open only
// when it is both ticked and enabled.
int32_t QoUiRdrRcsLimitH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  b->working->bistaticLimited = b->limited.value;
  const bool on = b->limited.value && !b->limited.state.disabled;
  EnableEdit(b->limitAngle, on);
  EnableEdit(b->limitValue, on);
  Enable(b->limitLabel.state, on);
  return 0;
}

// A table that reads well is stored and returns early. Every other path falls through to the
// report and to ToConstant, so a failed choice does not leave the file source selected.
int32_t QoUiRdrRcsFileH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrRcsExt* w = b->working;
  QoErr err = 0;
  if (b->fileButton.file.empty()) {
    QoUiObjInfo({"No file was selected!"});
  } else {
    const std::string path = ChosenPath(b->fileButton);
    int32_t kind = 0;
    if (!path.empty() && QoUtFileIsReadable(path.c_str(), &kind)) {
      // The old table goes before the new one is read, so a failed read leaves no table in the
      // working copy.
      FreeTable(w);
      QoTRdrRcsTable* t = QoRdrRcsReadFile(path.c_str(), err);
      if (t && !err) {
        std::string dir, base;
        SplitPath(t->fileName ? t->fileName : path, dir, base);
        // The working copy takes over the table here; FreeTable must release it before another
        // replaces it.
        w->table = t;
        b->fileText.text = base;
        b->fileText.state.refresh = 1;
        return 0;
      }
      QoErr e = 0;
      // A table that comes back together with an error is not stored anywhere, so it is freed
      // here.
      if (t) QoRdrRcsFreeTable(t, e);
    } else {
      err = QO_RDR_ERR_FILE;
    }
  }
  PostPending(err, kSrc, 735, b->fileButton.file.empty() ? b->path : ChosenPath(b->fileButton));
  return ToConstant(b);
}
