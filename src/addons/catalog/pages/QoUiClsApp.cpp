/*
 * Runs the close approach tool page of a vehicle and its Advanced sub-dialog. The tool page's init
 * copies most of the settings record into a shared block; the sub-dialog fills its fields from
 * that block and writes them back on apply, and Compute then moves the block into the settings and
 * starts the calculation. Start, stop and range bypass the block, as their change callbacks write
 * the settings at once. So edits in the sub-dialog have no effect on the settings until Compute
 * runs. Two hooks set from outside decide how notices are shown and how the sub-dialog opens.
 */
#include "addons/catalog/pages/QoUiClsApp.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "pages/QoUiPageRecord.h"
#include "time/QoUtInterval.h"

using namespace qouipage;

namespace {

constexpr const char* kSrc = "QoUiClsApp";
constexpr double kMaxDistance = 2e13;  // metres
// Farthest a launch window end may lie from the start of the time period, in either direction.
constexpr double kMaxSlip = 9999999999.0;
// Both hooks may stay null: notices then go to the message log, and the Advanced button does
// nothing.
QoTUiCaInfoFn g_info = nullptr;
QoTUiCaOpenAdvancedFn g_openAdvanced = nullptr;

// A failed lookup gives an empty string, which Ballistic answers with false, so an unknown object
// is treated as an ordinary vehicle.
std::string ClassOf(const std::string& path) {
  QoErr e = 0;
  const char* c = QoUtGetClassName(path.c_str(), e);
  return c && !e ? c : "";
}
bool Ballistic(const std::string& cls) { return cls == "Missile" || cls == "LaunchVehicle"; }

// Sets no limits, unlike DistanceEdit; a caller that needs a range must set minimum and maximum
// itself afterwards.
void DateEdit(QoTUiEdit& f, QoTUiStatic& label, const char* name, double value, int32_t unit) {
  label.text = std::string(name) + ":";
  f.name = name;
  f.dimension = 2;  // dates
  f.fixedUnit = unit;
  f.value = value;
}
void DistanceEdit(QoTUiEdit& f, QoTUiStatic& label, const char* name, double value, int32_t unit) {
  label.text = std::string(name) + ":";
  f.name = name;
  f.dimension = 0;  // distances
  f.fixedUnit = unit;
  f.value = value;
  f.minimum = 0;
  f.maximum = kMaxDistance;
}
void Disable(QoTUiWidgetState& s) {
  s.disabled = 1;
  s.refresh = 1;
}

// A ".sd" database needs its companion ".gd" beside it (the path's last two letters replaced).
bool CurrentFormat(const std::string& db) {
  // Any other path passes unchecked, an empty one and a ".tce" file included.
  if (db.size() < 3 || db.compare(db.size() - 3, 3, ".sd") != 0) return true;
  // The dot is kept and two letters are swapped: "/db/all.sd" has 10 characters, the first 8 are
  // "/db/all.", and the companion becomes "/db/all.gd".
  const std::string companion = db.substr(0, db.size() - 2) + "gd";
  int32_t kind = 0;
  // The kind is tested too, so a readable directory of that name does not pass as the companion.
  return QoUtFileIsReadable(companion.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
}

// ---- the tool page
const QoTUiLayout& ToolLayout() {
  // Built once, on the first call, and handed out by reference afterwards.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiClsApp;
    // Each row reaches its control through a byte offset into the value block, so the control kind
    // must agree with the type of the member named there.
    x.bindings = {{QO_UI_STATIC, 1, 1, At(offsetof(B, startLabel)), ""},
                  {QO_UI_EDIT, 2, 1, At(offsetof(B, start)), ""},
                  {QO_UI_STATIC, 3, 1, At(offsetof(B, stopLabel)), ""},
                  {QO_UI_EDIT, 4, 1, At(offsetof(B, stop)), ""},
                  {QO_UI_STATIC, 5, 1, At(offsetof(B, rangeLabel)), ""},
                  {QO_UI_EDIT, 6, 1, At(offsetof(B, range)), ""},
                  {QO_UI_DIALOG_BUTTON, 7, 1, At(offsetof(B, advanced)), ""},
                  {QO_UI_BUTTON, 8, 1, At(offsetof(B, compute)), ""}};
    return x;
  }();
  return l;
}

int32_t OpenAdvanced(void* block) {
  auto* b = static_cast<QoTUiClsApp*>(block);
  if (g_openAdvanced) g_openAdvanced(b);
  return 0;
}

// The settings arrive as a pointer inside the data word and are kept, not copied, so they must
// outlive the page. Every failure after the argument check still yields a page, if need be with
// its controls disabled.
QoWord ToolInitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* s = reinterpret_cast<QoTCaSettings*>(data);
  if (!s || !path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiClsApp;
  b->path = path;
  b->settings = s;
  QoErr e = 0;
  b->vehicle = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, e));
  // The error is cleared before each lookup so that one failure does not spoil the test of the
  // next. A vehicle that was not found stays null, and later uses test for it.
  e = 0;
  auto* units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  if (units && !e) {
    b->dateUnit = units->dateUnit;
    b->distUnit = units->distUnit;
  }
  // the vehicle's own: the scenario's period is no ephemeris
  e = 0;
  auto* period = reinterpret_cast<QoTUtInterval*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, e));
  bool off = false;
  if (period && !e) {
    b->hasPeriod = 1;
    b->periodStart = period->start;
    b->periodStop = period->stop;
    // The interval is reset to the whole period each time the page is built; a narrower one left
    // in the settings by an earlier use is not kept.
    s->start = period->start;
    s->stop = period->stop;
  } else {
    const std::string cls = ClassOf(path);
    QoUiCaInfo({"Ephemeris for the " + cls + " must be generated",
                "before a Close Approach analysis can be performed.",
                "Go to the Basic Properties window to do this."});
    s->start = s->stop = 0;
    off = true;
  }
  e = 0;
  // Both ends have been copied by now, so the interval can be released.
  QoMMemFree(period, e);
  // Tested apart from the period, so a vehicle with neither a period nor a suitable propagator
  // gets both notices.
  if (b->vehicle && b->vehicle->path.propName &&
      std::strcmp(b->vehicle->path.propName, "TOLVIK") == 0) {
    QoUiCaInfo({"The Close Approach Tool does not apply to",
                "satellites propagated by the Long-term Orbit", "Predictor (TOLVIK)."});
    off = true;
  }
  DateEdit(b->start, b->startLabel, "Start Time", s->start, b->dateUnit);
  b->start.tag = QO_UI_TAG_START;
  b->start.change = QoUiClsAppStartCheck;
  DateEdit(b->stop, b->stopLabel, "Stop Time", s->stop, b->dateUnit);
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  b->stop.change = QoUiClsAppStopCheck;
  // the period's ends are the checks' own, with their messages; the stop field refuses a
  // stop before the start as it is typed
  if (b->hasPeriod) b->stop.minimum = s->start;
  DistanceEdit(b->range, b->rangeLabel, "Range Constraint", s->range, b->distUnit);
  b->range.change = QoUiClsAppRangeChanged;
  b->advanced.label = "Advanced...";
  b->advanced.change = OpenAdvanced;
  b->compute.label = "Compute";
  b->compute.change = QoUiClsAppCompute;
  // Advanced and Compute are disabled along with the edits, so neither the sub-dialog nor a
  // calculation can be started from a page without a usable ephemeris.
  if (off)
    for (QoTUiWidgetState* w :
         {&b->start.state, &b->stop.state, &b->range.state, &b->advanced.state, &b->compute.state})
      Disable(*w);
  // A working copy for the sub-dialog. A null database path becomes an empty string, which Compute
  // reads as "keep the one in the settings".
  QoTUiCaShared& sh = b->shared;
  sh.database = s->collisionDb ? s->collisionDb : "";
  sh.launchStart = s->launchStart;
  sh.launchStop = s->launchStop;
  sh.useApoPeri = s->useApoPeri;
  sh.useOrbitPath = s->useOrbitPath;
  sh.useTime = s->useTime;
  sh.apoPeriPad = s->apoPeriPad;
  sh.orbitPathPad = s->orbitPathPad;
  sh.timePad = s->timePad;
  sh.showLine = s->showLine;
  sh.animHighlight = s->animHighlight;
  sh.staticHighlight = s->staticHighlight;
  return Record(b);
}

constexpr char kToolHelp[] = "Close_Approach_Tool_KAZ";
constexpr char kAdvHelp[] = "KAZ_Advanced_Options";

// ---- the Advanced sub-dialog
const QoTUiLayout& AdvLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiClsApAdv;
    x.bindings = {{QO_UI_GROUP, 1, 1, At(offsetof(B, searchGroup)), "Collision Search"},
                  {QO_UI_STATIC, 2, 1, At(offsetof(B, dbLabel)), ""},
                  {QO_UI_TEXT, 3, 1, At(offsetof(B, db)), ""},
                  {QO_UI_FILE, 4, 1, At(offsetof(B, browse)), ""},
                  {QO_UI_GROUP, 5, 1, At(offsetof(B, filterGroup)), "Filters"},
                  {QO_UI_CHECK, 6, 1, At(offsetof(B, useApoPeri)), "Apogee/Perigee Filter"},
                  {QO_UI_STATIC, 7, 1, At(offsetof(B, apoPeriLabel)), ""},
                  {QO_UI_EDIT, 8, 1, At(offsetof(B, apoPeriPad)), ""},
                  {QO_UI_CHECK, 9, 1, At(offsetof(B, useOrbitPath)), "Orbit Path Filter"},
                  {QO_UI_STATIC, 10, 1, At(offsetof(B, orbitPathLabel)), ""},
                  {QO_UI_EDIT, 11, 1, At(offsetof(B, orbitPathPad)), ""},
                  {QO_UI_CHECK, 12, 1, At(offsetof(B, useTime)), "Time Filter"},
                  {QO_UI_STATIC, 13, 1, At(offsetof(B, timeLabel)), ""},
                  {QO_UI_EDIT, 14, 1, At(offsetof(B, timePad)), ""},
                  {QO_UI_GROUP, 15, 1, At(offsetof(B, windowGroup)), "Launch Window"},
                  {QO_UI_STATIC, 16, 1, At(offsetof(B, startLabel)), ""},
                  {QO_UI_EDIT, 17, 1, At(offsetof(B, start)), ""},
                  {QO_UI_STATIC, 18, 1, At(offsetof(B, stopLabel)), ""},
                  {QO_UI_EDIT, 19, 1, At(offsetof(B, stop)), ""},
                  {QO_UI_GROUP, 20, 1, At(offsetof(B, displayGroup)), "Display"},
                  {QO_UI_CHECK, 21, 1, At(offsetof(B, showLine)), "Show Line"},
                  {QO_UI_CHECK, 22, 1, At(offsetof(B, animHighlight)), "Animation Highlight"},
                  {QO_UI_CHECK, 23, 1, At(offsetof(B, staticHighlight)), "Static Highlight"}};
    return x;
  }();
  return l;
}

// A pad edit follows its filter's check box.
void FollowFilters(QoTUiClsApAdv* a) {
  // A pad is open only when its check box is both enabled and ticked; a ticked box that is itself
  // disabled still closes its pad.
  const std::pair<QoTUiCheck*, QoTUiEdit*> pairs[] = {{&a->useApoPeri, &a->apoPeriPad},
                                                      {&a->useOrbitPath, &a->orbitPathPad},
                                                      {&a->useTime, &a->timePad}};
  for (const auto& [check, pad] : pairs) {
    pad->state.disabled = (check->state.disabled || !check->value) ? 1 : 0;
    pad->state.refresh = 1;
  }
}

// Clears the tick as well as disabling the box, because apply reads the value and not the state: a
// filter that does not fit the vehicle is thus written back as 0.
void NoFilter(QoTUiCheck& check) {
  check.value = 0;
  Disable(check.state);
}

// The tool page's block comes in through the init argument and is kept by pointer, since apply
// writes into it; it must live as long as this dialog.
QoWord AdvInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* init = reinterpret_cast<QoTUiInitArg*>(arg);
  auto* tool = init ? reinterpret_cast<QoTUiClsApp*>(init->argument) : nullptr;
  if (!tool || !path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* a = new QoTUiClsApAdv;
  a->tool = tool;
  const QoTUiCaShared& sh = tool->shared;
  // "/db/all.sd" splits into directory "/db" and file "all.sd"; a bare "all.sd" leaves the
  // directory empty. Only the file part is shown in the text field, so the directory is kept aside
  // for apply.
  const size_t cut = sh.database.find_last_of('/');
  a->directory = cut == std::string::npos ? "" : sh.database.substr(0, cut);
  const std::string file = cut == std::string::npos ? sh.database : sh.database.substr(cut + 1);
  a->searchGroup.text = "Collision Search";
  a->filterGroup.text = "Filters";
  a->windowGroup.text = "Launch Window";
  a->displayGroup.text = "Display";
  a->dbLabel.text = "File:";
  a->db.name = "Collision Search";
  a->db.valueKind = QO_UI_EDIT_TEXT;
  a->db.text = file;
  a->browse.label = "...";
  a->browse.title = "Select a Satellite Database";
  a->browse.extensions = {".sd", ".tce"};
  a->browse.directory = a->directory;
  a->browse.file = file;
  a->browse.change = QoUiClsApAdvFileChosen;
  DistanceEdit(a->apoPeriPad, a->apoPeriLabel, "Apogee/Perigee Pad", sh.apoPeriPad, tool->distUnit);
  DistanceEdit(a->orbitPathPad, a->orbitPathLabel, "Orbit Path Pad", sh.orbitPathPad,
               tool->distUnit);
  DistanceEdit(a->timePad, a->timeLabel, "Time Pad", sh.timePad, tool->distUnit);
  // the launch window is relative to the start of the time period (0 without one)
  DateEdit(a->start, a->startLabel, "Start", sh.launchStart + tool->periodStart, tool->dateUnit);
  DateEdit(a->stop, a->stopLabel, "Stop", sh.launchStop + tool->periodStart, tool->dateUnit);
  for (QoTUiEdit* f : {&a->start, &a->stop}) {
    f->minimum = tool->periodStart - kMaxSlip;
    f->maximum = tool->periodStart + kMaxSlip;
  }
  a->useApoPeri.value = sh.useApoPeri;
  a->useOrbitPath.value = sh.useOrbitPath;
  a->useTime.value = sh.useTime;
  for (QoTUiCheck* c : {&a->useApoPeri, &a->useOrbitPath, &a->useTime})
    c->change = QoUiClsApAdvFilterSwitched;
  a->showLine.value = sh.showLine;
  a->animHighlight.value = sh.animHighlight;
  a->staticHighlight.value = sh.staticHighlight;

  const std::string cls = ClassOf(path);
  const QoTVePath* vp = tool->vehicle ? &tool->vehicle->path : nullptr;
  const int32_t kind = vp ? vp->kind : 0;
  // Without a vehicle or a propagator name this is empty, matches neither SGP4 name below, and so
  // switches the time filter off.
  const char* prop = vp && vp->propName ? vp->propName : "";
  // the orbit-path filter compares orbits: a launch or a missile has none
  if (kind != QO_VE_PATH_ORBIT || Ballistic(cls)) NoFilter(a->useOrbitPath);
  // the time filter works on mean elements only an SGP4 path has
  if (std::strcmp(prop, "MSGP4") != 0 && std::strcmp(prop, "ExternalMSGP4") != 0)
    NoFilter(a->useTime);
  // Other vehicles see the window but cannot edit it; apply still writes its values back.
  if (!(kind == QO_VE_PATH_LAUNCH || Ballistic(cls))) {
    Disable(a->start.state);
    Disable(a->stop.state);
  }
  // Has to come after the NoFilter calls, as it reads the check boxes they may have cleared and
  // disabled.
  FollowFilters(a);
  return Record(a);
}

// The framework hands a stand-alone page's apply its value block in an argument record.
QoTUiClsApAdv* AdvOfApply(QoWord arg) {
  auto* sa = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  return sa ? static_cast<QoTUiClsApAdv*>(sa->valueBlock) : nullptr;
}

// Returns 0 to accept, otherwise the address of a message. The message lives in the block, not on
// the stack, so it is still valid after the return. Equal start and stop are accepted.
QoWord AdvVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = Block<QoTUiClsApAdv>(arg);
  if (!a) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  if (a->stop.value >= a->start.value) return 0;
  a->message = {0, {"Invalid launch window", "Start time is greater than stop time"}};
  return reinterpret_cast<QoWord>(&a->message);
}

// Changes only the shared block of the tool page; the settings stay as they are until Compute.
QoWord AdvApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiClsApAdv* a = AdvOfApply(arg);
  if (!a || !a->tool) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // the sheet verifies first; a reversed window never reaches the shared block
  if (a->stop.value < a->start.value) {
    err = static_cast<QoErr>(-1);
    return 0;
  }
  QoTUiCaShared& sh = a->tool->shared;
  // With directory "/db", "all.sd  " loses its trailing blanks and becomes "/db/all.sd", while
  // "sub/all.sd" is taken as typed. A field left empty or blank keeps the former database.
  std::string file = a->db.text;
  while (!file.empty() && (file.back() == ' ' || file.back() == '\t')) file.pop_back();
  // a typed path stands by itself; a bare name lies in the database's directory
  if (!file.empty())
    sh.database = (file.find('/') != std::string::npos || a->directory.empty())
                      ? file
                      : a->directory + "/" + file;
  // Turns the dates shown back into offsets, the reverse of init: with a period start of 1000, an
  // offset of 60 is shown as 1060 and stored as 60 again.
  sh.launchStart = a->start.value - a->tool->periodStart;
  sh.launchStop = a->stop.value - a->tool->periodStart;
  sh.useApoPeri = a->useApoPeri.value ? 1 : 0;
  sh.useOrbitPath = a->useOrbitPath.value ? 1 : 0;
  sh.useTime = a->useTime.value ? 1 : 0;
  sh.apoPeriPad = a->apoPeriPad.value;
  sh.orbitPathPad = a->orbitPathPad.value;
  sh.timePad = a->timePad.value;
  sh.showLine = a->showLine.value ? 1 : 0;
  sh.animHighlight = a->animHighlight.value ? 1 : 0;
  sh.staticHighlight = a->staticHighlight.value ? 1 : 0;
  return 0;
}

using CloseApproachRows = qouipage::PageRows<"Close Approach">;
using ClsApAdvRows = qouipage::PageRows<"ClsApAdv">;
// The tool page has no Apply or Verify row: its callbacks check and store each edit as it happens.
// The sub-dialog needs both, because its edits are held until it is applied.
const QoTMethod kMethods[] = {
    CloseApproachRows::Init(ToolInitH),
    CloseApproachRows::Layout(LayoutH<ToolLayout>),
    CloseApproachRows::Free(FreeH<QoTUiClsApp>),
    CloseApproachRows::Help(HelpH<kToolHelp>),
    ClsApAdvRows::Init(AdvInitH),
    ClsApAdvRows::Layout(LayoutH<AdvLayout>),
    ClsApAdvRows::Apply(AdvApplyH),
    ClsApAdvRows::Verify(AdvVerifyH),
    ClsApAdvRows::Free(FreeH<QoTUiClsApAdv>),
    ClsApAdvRows::Help(HelpH<kAdvHelp>),
};

}  // namespace

void QoUiCaSetInfo(QoTUiCaInfoFn fn) { g_info = fn; }
void QoUiCaSetOpenAdvanced(QoTUiCaOpenAdvancedFn fn) { g_openAdvanced = fn; }

// The hook receives the lines separately; without one they are joined by single blanks into one
// message. The text goes through "%s", so a percent sign in it is not read as a format.
void QoUiCaInfo(const std::vector<std::string>& lines) {
  if (g_info) return g_info(lines);
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : " ") + l;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSrc, __LINE__, "%s", text.c_str());
}

// The settings hold the last accepted interval, which serves both to detect a change and to
// restore the fields after a refusal. The ends of the period themselves are allowed.
int32_t QoUiClsAppStartCheck(void* block) {
  auto* b = static_cast<QoTUiClsApp*>(block);
  QoTCaSettings* s = b->settings;
  const double t = b->start.value;
  if (t == s->start) return 0;
  if (t < b->periodStart || t > b->periodStop) {
    QoUiCaInfo({"Start time is outside current vehicle time period"});
    b->start.value = s->start;
    b->stop.value = s->stop;
    b->start.state.refresh = b->stop.state.refresh = 1;
    return 0;
  }
  // a start past the stop takes the stop along, keeping the interval's length while the
  // period allows
  if (t > b->stop.value) b->stop.value = std::min(t + (s->stop - s->start), b->periodStop);
  // Stored only now, because the line above needs the old interval's length. With a period of 0 to
  // 100 and settings of 10 to 40, a start of 50 moves the stop to 80; a start of 90 would give 120
  // and is held at 100.
  s->start = t;
  s->stop = b->stop.value;
  // The stop field's lower limit has to follow the start, or it would go on testing against the
  // old one.
  b->stop.minimum = t;
  b->start.state.refresh = b->stop.state.refresh = 1;
  return 0;
}

int32_t QoUiClsAppStopCheck(void* block) {
  auto* b = static_cast<QoTUiClsApp*>(block);
  QoTCaSettings* s = b->settings;
  const double t = b->stop.value;
  if (t == s->stop) return 0;
  // Only the upper end is compared with the period; the lower one is covered by the test against
  // the start below, as the start check keeps that inside the period.
  if (t > b->periodStop) {
    QoUiCaInfo({"Stop time is outside current vehicle time period"});
    b->stop.value = s->stop;
    b->stop.state.refresh = 1;
    return 0;
  }
  // a stop before the start would be taken as a reversed interval
  if (t < s->start) {
    QoUiCaInfo({"Stop time is before the start time"});
    b->stop.value = s->stop;
    b->stop.state.refresh = 1;
    return 0;
  }
  s->stop = t;
  return 0;
}

// Goes straight to the settings, which is why Compute does not copy the range.
int32_t QoUiClsAppRangeChanged(void* block) {
  auto* b = static_cast<QoTUiClsApp*>(block);
  b->settings->range = b->range.value;
  return 0;
}

// Returns 1 once the calculation has been called, even if it failed, and 0 when the database is
// refused; the outcome itself is in lastRun.
int32_t QoUiClsAppCompute(void* block) {
  auto* b = static_cast<QoTUiClsApp*>(block);
  QoTCaSettings* s = b->settings;
  const QoTUiCaShared& sh = b->shared;
  const std::string db = !sh.database.empty() ? sh.database : s->collisionDb ? s->collisionDb : "";
  // Tested before anything is copied, so a refused database leaves the settings untouched.
  if (!CurrentFormat(db)) {
    QoUiCaInfo({"The satellite database you have selected has",
                "a format which is outdated.  Please check your",
                "directory path or update your database."});
    b->lastRun = static_cast<QoErr>(-1);
    return 0;
  }
  s->showLine = sh.showLine;
  s->animHighlight = sh.animHighlight;
  s->staticHighlight = sh.staticHighlight;
  s->useApoPeri = sh.useApoPeri;
  s->useOrbitPath = sh.useOrbitPath;
  s->useTime = sh.useTime;
  s->apoPeriPad = sh.apoPeriPad;
  s->orbitPathPad = sh.orbitPathPad;
  s->timePad = sh.timePad;
  s->launchStart = sh.launchStart;
  s->launchStop = sh.launchStop;
  // An empty shared path leaves the database already in the settings in place.
  if (!sh.database.empty()) QoCaSetDatabase(s, sh.database);
  QoErr err = 0;
  QoCaCloseApproach(s, 1, err);
  b->lastRun = err;
  return 1;
}

int32_t QoUiClsApAdvFilterSwitched(void* block) {
  FollowFilters(static_cast<QoTUiClsApAdv*>(block));
  return 0;
}

int32_t QoUiClsApAdvFileChosen(void* block) {
  auto* a = static_cast<QoTUiClsApAdv*>(block);
  // The directory is replaced together with the name, so that apply joins the chosen file, or a
  // bare name typed later, to the new place.
  a->directory = a->browse.directory;
  a->db.text = a->browse.file;
  a->db.state.refresh = 1;
  a->db.multi = QO_UI_MULTI_COMMITTED;
  return 0;
}

// The table is static and stays owned here; count may be null when the caller does not need it.
const QoTMethod* QoUiClsAppMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
