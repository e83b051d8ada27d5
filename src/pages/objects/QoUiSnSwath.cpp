/*
 * Edits how a nadir-pointing sensor's ground swath is drawn and over which interval. SwathInit
 * checks that the sensor qualifies, then copies its swath record into a QoTUiSnSwath block that
 * also keeps a pointer to that record. The change routines work on the block alone. SwathVerify
 * can refuse the times, and SwathApply writes the drawing settings back through the kept pointer,
 * then redraws the chosen interval by sending commands to the object.
 */
#include "pages/objects/QoUiSnSwath.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/scenario/QoScen.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/vehicles/QoVehicle.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtInterval.h"

namespace {

constexpr int32_t kDate = 2;
constexpr const char* kVehicles[] = {"Satellite", "Missile",       "LaunchVehicle",
                                     "Aircraft",  "GroundVehicle", "Ship"};

// The class of the object carrying the sensor, from its path ".../<class>/<name>/Sensor/<name>".
std::string ParentClass(const std::string& path) {
  // Three cuts drop the sensor's name, the word Sensor and the carrier's name:
  // ".../Satellite/Sat1/Sensor/Sen1" shrinks to ".../Satellite", whose last component is the
  // class. When no slash is left, substr receives npos and keeps the whole string, so a short path
  // raises no exception.
  std::string p = path.substr(0, path.rfind('/'));
  p = p.substr(0, p.rfind('/'));
  p = p.substr(0, p.rfind('/'));
  return p.substr(p.rfind('/') + 1);
}
// Two cuts turn ".../Satellite/Sat1/Sensor/Sen1" into ".../Satellite/Sat1", the instance path by
// which SwathInit looks up the carrier.
std::string ParentPath(const std::string& path) {
  std::string p = path.substr(0, path.rfind('/'));
  return p.substr(0, p.rfind('/'));
}

// Built once, on the first call. It stores offsets into QoTUiSnSwath rather than addresses, so one
// layout serves any number of page blocks.
const QoTUiLayout& SwathLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder b;
    b.Add(QO_UI_CHECK, offsetof(QoTUiSnSwath, show), "Show Swath");
    b.Labelled(offsetof(QoTUiSnSwath, colorLabel), offsetof(QoTUiSnSwath, color), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiSnSwath, styleLabel), offsetof(QoTUiSnSwath, lineStyle), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiSnSwath, widthLabel), offsetof(QoTUiSnSwath, lineWidth), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiSnSwath, startLabel), offsetof(QoTUiSnSwath, start));
    b.Labelled(offsetof(QoTUiSnSwath, stopLabel), offsetof(QoTUiSnSwath, stop));
    return b.Layout(0x8002);
  }();
  return l;
}

int32_t StartChanged(void* block) {
  auto* b = static_cast<QoTUiSnSwath*>(block);
  if (b) QoUiShiftStopTime(b->start.value, b->previousStart, b->stop);
  return 0;
}

// The start and stop shown: the record's first interval, else the parent's available times,
// else the scenario's interval.
void Period(const char* path, const QoTSnSwathGfx* g, double& start, double& stop) {
  start = stop = 0;
  // A record holding [0, 100] and [200, 300] shows 0 to 100, as its first interval alone counts.
  // The same two as available times show 0 to 300, gap included.
  if (g->intervals && g->intervals->count > 0) {
    auto* iv = static_cast<const QoTUtInterval*>(g->intervals->entries[0]);
    start = iv->start, stop = iv->stop;
    return;
  }
  QoErr e = 0;
  // a new list, ours to free
  auto* av = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "AvailableTimes", 0, e));
  // Decided before the list is deleted, because its count cannot be read afterwards.
  const bool any = !e && av && av->count > 0;
  if (any) {
    start = static_cast<const QoTUtInterval*>(av->entries[0])->start;
    stop = static_cast<const QoTUtInterval*>(av->entries[av->count - 1])->stop;
  }
  QoErr de = 0;
  if (!e && av) QoUtListDelete(av, de);
  if (any) return;
  e = 0;
  auto* sc =
      reinterpret_cast<const QoTScInterval*>(ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, e));
  // If this query fails as well, both times keep the 0 they were given at the top.
  if (!e && sc) start = sc->start, stop = sc->stop;
}

// Returns the page record, or 0 when no page is to open. A sensor that does not qualify is
// explained to the user and leaves err at 0, while null arguments or a missing swath record set
// err. The block is allocated after the last of these tests, so no early return has to free it.
QoWord SwathInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  const std::string cls = ParentClass(path);
  bool vehicle = false;
  for (const char* v : kVehicles) vehicle = vehicle || cls == v;
  if (!vehicle) {
    QoUiObjInfo({"Swaths cannot be generated for non-vehicle sensors"});
    return 0;
  }
  const QoTSnPointing* pt = sn->orient.pointing;
  // Elevation is in radians, so nadir is pi/2, with 1e-10 of slack for rounding. An elevation of
  // 89.9 degrees is off by about 0.0017 and is refused.
  const bool nadir = pt && pt->method && std::strcmp(pt->method->name, "Fixed") == 0 &&
                     std::fabs(sn->orient.o.elevation - M_PI / 2) <= 1e-10;
  if (!nadir) {
    QoUiObjInfo({"Swaths Can Only be Generated for Sensors",
                 "    with Fixed, Nadir-Pointing Orientation!"});
    return 0;
  }
  QoErr e = 0;
  auto* veh = reinterpret_cast<const QoTVehicle*>(QoUtGetInstData(ParentPath(path).c_str(), e));
  if (e || !veh || veh->attitude.type != 0) {
    QoUiObjInfo({"Sensor Swaths Can Only Be Generated For Vehicles",
                 "with Default ECF Velocity Attitude!"});
    return 0;
  }
  e = 0;
  auto* sw = reinterpret_cast<QoTSnSwath*>(ExecFirst(path, QO_UPLOCAL, "SwathInst", 0, e));
  if (e || !sw || !sw->gfx) return err = QO_SN_ERR_NULL, 0;
  QoTSnSwathGfx* g = sw->gfx;
  auto* b = new QoTUiSnSwath;
  b->swath = g;
  b->show.value = g->show ? 1 : 0;
  b->show.change = QoUiSnSwathEnable;
  // A hidden swath takes the object's current colour, or the sensor's own attribute colour if the
  // query fails. This changes the swath record itself during init, not just the page block.
  if (!g->show) {
    e = 0;
    const QoWord c = ExecFirst(path, QO_UPLOCAL, "Color", 0, e);  // the colour index itself
    g->color = e ? sn->attr.color : static_cast<int32_t>(c);
  }
  b->colorLabel.text = "Color:";
  b->styleLabel.text = "Line Style:";
  b->widthLabel.text = "Line Width:";
  b->startLabel.text = "Start Time:";
  b->stopLabel.text = "Stop Time:";
  QoUiColorChoiceInit(path, &b->color, g->color);
  QoUiLineStyleChoiceInit(&b->lineStyle, g->lineStyle);
  QoUiLineWidthChoiceInit(&b->lineWidth, g->lineWidth);
  double start = 0, stop = 0;
  Period(path, g, start, stop);
  QoTList* units = QoUiObjUnitSet(path);
  QoUiObjField(b->start, "SnSwth Start Time", kDate, units, start, -9999999999.0, 9999999999.0, 3);
  QoUiObjField(b->stop, "SnSwth Stop Time", kDate, units, stop, -9999999999.0, 9999999999.0, 3);
  b->start.tag = QO_UI_TAG_START;
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  b->start.change = StartChanged;
  // StartChanged passes this on as the old start when the user edits the field, so it has to equal
  // the start just shown.
  b->previousStart = start;
  // Called by hand because no click has happened yet and the widgets must agree with the check box
  // from the beginning.
  QoUiSnSwathEnable(b);
  return qouipage::Record(b);
}

// Static because SwathVerify returns its address, which must stay valid after the call. The next
// refused verify overwrites the text.
QoTUiMsgLines& SwathMsg() {
  static QoTUiMsgLines m;
  return m;
}

QoWord SwathVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSnSwath>(arg);
  if (b && b->start.value > b->stop.value) {
    SwathMsg().kind = 0;
    SwathMsg().lines = {"Sensor swath error. The stop time",
                        "must be greater than the start time."};
    return reinterpret_cast<QoWord>(&SwathMsg());
  }
  return 0;
}

// A stand-alone page's apply receives its own argument record.
QoTUiSnSwath* StandaloneBlock(QoWord arg) {
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  return a ? static_cast<QoTUiSnSwath*>(a->valueBlock) : nullptr;
}

QoWord SwathApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiSnSwath* b = StandaloneBlock(arg);
  if (!path || !data || !b || !b->swath) return err = QO_SN_ERR_NULL, 0;
  // Points at the object's own record, saved by SwathInit, so that record has to outlive the open
  // page.
  QoTSnSwathGfx* g = b->swath;
  g->show = b->show.value ? 1 : 0;
  g->color = QoUiObjChoiceValue(&b->color, g->color);
  g->lineStyle = QoUiLineStyleChoiceGet(&b->lineStyle);
  g->lineWidth = QoUiLineWidthChoiceGet(&b->lineWidth);
  QoErr e = 0;
  // Carries the one interval to draw. Once added, the interval is released with the list through
  // QoUtIntervalFree, and the list itself must last until DrawGfx has used it.
  QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (list && iv) {
    iv->start = b->start.value;
    iv->stop = b->stop.value;
    QoUtListAddEntry(iv, list, e);
  }
  // SetBusy and SetNotBusy bracket the redraw, and no return lies between them. A failing command
  // does not stop the ones after it, and none of their errors reaches err.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  e = 0;
  Exec(path, QO_LOCAL, "SetSwathGfxTimes", 0, nullptr, e);
  // A period without length, such as 100 to 100, gets no DrawGfx, although SetSwathGfxTimes has
  // already run.
  if (b->start.value < b->stop.value) {
    e = 0;
    Exec(path, QO_LOCAL, "DrawGfx", reinterpret_cast<QoWord>(list), nullptr, e);
  }
  e = 0;
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  if (list) QoUtListDelete(list, e);
  return 0;
}

constexpr char kHelpSwath[] = "Sensor_Swath";

using SwathRows = qouipage::PageRows<"Swath">;
// The type given to Free must be the one SwathInit allocates, so change the two together.
const QoTMethod kMethods[] = {
    SwathRows::Layout<SwathLayout>(), SwathRows::Init(SwathInit),
    SwathRows::Verify(SwathVerify),   SwathRows::Apply(SwathApply),
    SwathRows::Free<QoTUiSnSwath>(),  SwathRows::Help<kHelpSwath>(),
};

}  // namespace

int32_t QoUiSnSwathEnable(void* block) {
  auto* b = static_cast<QoTUiSnSwath*>(block);
  if (!b) return 0;
  // One value drives both flags in opposite directions: a ticked box gives off = 0, hence disabled
  // 0 and editable 1.
  const int32_t off = b->show.value ? 0 : 1;
  for (QoTUiWidgetState* s : {&b->color.state, &b->lineStyle.state, &b->lineWidth.state,
                              &b->start.state, &b->stop.state}) {
    s->disabled = off;
    s->refresh = 1;
  }
  b->start.editable = b->stop.editable = off ? 0 : 1;
  return 0;
}

const QoTMethod* QoUiSnSwathMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
