// The radar's constraint pages: Search/Track, SAR and Bistatic, each of constraint rows,
// on/off checks and (Search/Track and Bistatic) the refraction panel.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "addons/radar/QoRdrObj.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "objects/access/QoIvConstraintReg.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;
using qouicnstr::RowDef;

namespace {

constexpr double kPi = M_PI;
// The update flags that the Apply handlers of all three pages return once their arguments have
// passed the null test.
const int32_t kMask = QoUiUpdRefNotify(16) | QoUiUpdGfx;

// ---- availability and on/off constraints
// The names GetAvailConstraints lists for the radar.
struct Avail {
  // Copies of the names, so that they outlive the list, which the constructor deletes before it
  // returns.
  std::vector<std::string> names;
  explicit Avail(const char* path) {
    QoErr e = 0;
    // The method's answer is a word holding a list pointer. On a null answer no name is stored,
    // Has then refuses everything and the page shows its rows disabled.
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetAvailConstraints", 0, e));
    for (int32_t i = 0; l && !e && i < l->count; ++i)
      if (auto* c = static_cast<const QoTIvConstraintType*>(l->entries[i]); c && c->name)
        names.emplace_back(c->name);
    // The names were copied in the loop above, so nothing kept here points into the list when it
    // goes.
    if (l) QoUtListDeleteShallow(l, e);
  }
  // Exact match, case included, so the names in the tables below must be spelled as the constraint
  // types spell theirs.
  bool Has(const char* name) const {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  }
};

// An available row gets its two checks back first and then lets QoUiCnstrRowEnable settle the
// edits. For an unavailable row the edits are disabled directly, since a tick may still be set
// from before.
void RowAvail(QoTUiCnstrRow& r, bool on) {
  Enable(r.minOn.state, on);
  Enable(r.maxOn.state, on);
  if (on) {
    QoUiCnstrRowEnable(&r);
  } else {
    EnableEdit(r.minVal, false);
    EnableEdit(r.maxVal, false);
  }
}

// These constraints carry no value on the page: the tick stands for the mere presence of the
// constraint on the object, which is also how ApplyCheck writes it back.
void LoadCheck(const char* path, QoTUiCheck& box, const char* name, QoTUiChangeFn change) {
  box.value = QoUiObjFindConstraint(QoUiObjConstraints(path), name) ? 1 : 0;
  box.change = change;
  box.state.refresh = 1;
}

// Present and unchecked: removed; absent and checked: added; otherwise nothing.
void ApplyCheck(const char* path, const QoTUiCheck& box, const char* name, QoErr& err) {
  const bool present = QoUiObjFindConstraint(QoUiObjConstraints(path), name) != nullptr;
  // A local error, so that a later success cannot wipe out a failure already in err. Callers apply
  // several constraints in a row with the same err, and the last failure is the one that stays.
  QoErr e = 0;
  if (present && !box.value)
    QoUiObjDelConstraint(path, name, e);
  else if (!present && box.value)
    QoUiObjSetConstraint(path, name, nullptr, e);
  if (e) err = e;
}

void ApplyRow(const char* path, QoTUiCnstrRow& r, const char* name, QoErr& err) {
  QoErr e = 0;
  // The object's constraint list is fetched anew for every row, because applying the row before
  // may have added or removed an entry.
  QoUiCnstrRowApply(path, &r, name, QoUiObjConstraints(path), e);
  if (e) err = e;
}

// ---- the refraction panel: the elevation row and the line-of-sight check of a pair of constraints
void RefracLoad(const char* path, QoTUiRdrRefracPanel* p, const char* rowName,
                const char* checkName) {
  // The panel keeps these pointers without copying the text, so callers must pass strings that
  // live as long as the block; the ones here are literals.
  p->rowName = rowName;
  p->checkName = checkName;
  // The first pair of angles is the defaults and the second the limits, both -90 to 90 degrees in
  // radians. They stand in the same order as the last four fields of a RowDef.
  QoUiCnstrRowInit(path, rowName, "Min:", "Max:", QoUiObjConstraints(path), &p->row, kAngle,
                   -kPi / 2, kPi / 2, -kPi / 2, kPi / 2, QoUiObjUnitSet(path));
  LoadCheck(path, p->lineOfSight, checkName, nullptr);
  p->lineOfSight.label = "Line Of Sight";
}
int32_t RefracApply(const char* path, QoTUiRdrRefracPanel* p, const char* rowName,
                    const char* checkName) {
  QoErr e = 0;
  ApplyRow(path, p->row, rowName, e);
  ApplyCheck(path, p->lineOfSight, checkName, e);
  // The caller gets the update flags back, so an Apply handler can end by returning this call's
  // result.
  return kMask;
}
void RefracAvail(const char* path, QoTUiRdrRefracPanel* p, const char* rowName,
                 const char* checkName) {
  // Asks the object once for both names. The row and the line-of-sight check are judged
  // separately, so one may be usable without the other.
  const Avail a(path);
  RowAvail(p->row, a.Has(rowName));
  Enable(p->lineOfSight.state, a.Has(checkName));
}

// ---- layout
// The four controls of a row: min check, max check, min edit, max edit.
void BindRow(QoTUiBindingList& l, size_t at, const int32_t (&ids)[4], const char* minLabel,
             const char* maxLabel) {
  // The ids come as min check, max check, min edit, max edit, but the binding goes check, edit,
  // check, edit. The first Search/Track row is therefore bound as 21442, 21444, 21443, 21445. The
  // argument "at" is the row's offset from the start of the page block.
  Bind(l, QO_UI_CHECK, ids[0], at + offsetof(QoTUiCnstrRow, minOn), minLabel);
  Bind(l, QO_UI_EDIT, ids[2], at + offsetof(QoTUiCnstrRow, minVal));
  Bind(l, QO_UI_CHECK, ids[1], at + offsetof(QoTUiCnstrRow, maxOn), maxLabel);
  Bind(l, QO_UI_EDIT, ids[3], at + offsetof(QoTUiCnstrRow, maxVal));
}
void BindRefrac(QoTUiBindingList& l, size_t at, const int32_t (&ids)[4], int32_t check) {
  // Offsets add up through the nesting: panel within block, row within panel, control within row.
  BindRow(l, at + offsetof(QoTUiRdrRefracPanel, row), ids, "Min:", "Max:");
  Bind(l, QO_UI_CHECK, check, at + offsetof(QoTUiRdrRefracPanel, lineOfSight), "Line Of Sight");
}

// ---- Search/Track
const RowDef kSTRows[QO_UI_RDR_ST_ROWS] = {
    {"SrchTrkSinglePulseSNR", "Minimum:", "Maximum:", kRatio, 16.0, 200.0, -200.0, 200.0},
    {"SrchTrkIntegratedSNR", "Minimum:", "Maximum:", kRatio, 16.0, 200.0, -200.0, 200.0},
    {"SrchTrkIntegratedPulses", "Minimum:", "Maximum:", kNone, 1, 1e300, 1, 2147483647.0},
    {"SrchTrkIntegrationTime", "Minimum:", "Maximum:", kSmallTime, 0, 10, 0, 1e300},
    {"SrchTrkDwellTime", "Minimum:", "Maximum:", kSmallTime, 0, 10, 0, 1e300},
};
// Parallel to kSTRows, each line in BindRow's order. The ids cannot be computed from the row
// number: the integration time row ends in 21454 while 21453 belongs to the dwell time row.
constexpr int32_t kSTIds[QO_UI_RDR_ST_ROWS][4] = {{21442, 21443, 21444, 21445},
                                                  {21458, 21459, 21460, 21461},
                                                  {21446, 21447, 21450, 21451},
                                                  {21448, 21449, 21452, 21454},
                                                  {21453, 21455, 21456, 21457}};
// Names, labels and control ids of the checks are three arrays read with one index, so an entry
// added or moved in one must be added or moved in the others.
const char* const kSTChecks[QO_UI_RDR_ST_CHECKS] = {"SrchTrkMLCFilter", "SrchTrkSLCFilter",
                                                    "SrchTrkClearDoppler", "SrchTrkUnambigRange",
                                                    "SrchTrkUnambigDoppler"};
const char* const kSTCheckLabels[QO_UI_RDR_ST_CHECKS] = {
    "MLC Filter", "SLC Filter", "Clear Doppler", "Unambiguous Range", "Unambiguous Doppler"};
constexpr int32_t kSTCheckIds[QO_UI_RDR_ST_CHECKS] = {21421, 21422, 21423, 21426, 21427};
constexpr int32_t kSTRefrac[4] = {21402, 21403, 21404, 21393};
// Index of SrchTrkIntegratedPulses in kSTRows. STCnInit treats this row specially, so the index
// must follow if the rows are reordered.
constexpr int kPulsesRow = 2;
// Each row's "Minimum:" and "Maximum:" stand in a box titled by what they bound.
const char* const kSTGroups[QO_UI_RDR_ST_ROWS + 2] = {
    "Refracted Elevation", "Single Pulse SNR", "Integrated SNR", "Integrated Pulses",
    "Integration Time",    "Dwell Time",       "Conditions"};
// The boxes take consecutive ids from here, 21380 for the refraction panel to 21386 for the
// conditions.
constexpr int32_t kSTGroupIds = 21380;

const QoTUiLayout& STCnLayout() {
  // Built on the first call and shared by every page opened after that. This works because the
  // bindings hold offsets into a block and not addresses of one particular block.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using T = QoTUiRdrSTCn;
    // Box 0 is the refraction panel, 1 to 5 are the rows and 6 is the checks, so row i stands in
    // box i + 1.
    auto group = [&](int g) {
      Bind(x.bindings, QO_UI_GROUP, kSTGroupIds + g, offsetof(T, groups) + g * sizeof(QoTUiStatic),
           kSTGroups[g]);
    };
    group(0);
    BindRefrac(x.bindings, offsetof(T, refrac), kSTRefrac, 21409);
    for (int i = 0; i < QO_UI_RDR_ST_ROWS; ++i) {
      group(i + 1);
      // For i = 2 this binds the pulses row two row sizes past the start of rows, with ids 21446,
      // 21447, 21450 and 21451, just after its box 21383 was bound.
      BindRow(x.bindings, offsetof(T, rows) + i * sizeof(QoTUiCnstrRow), kSTIds[i],
              kSTRows[i].minLabel, kSTRows[i].maxLabel);
    }
    group(QO_UI_RDR_ST_ROWS + 1);
    for (int i = 0; i < QO_UI_RDR_ST_CHECKS; ++i)
      Bind(x.bindings, QO_UI_CHECK, kSTCheckIds[i], offsetof(T, checks) + i * sizeof(QoTUiCheck),
           kSTCheckLabels[i]);
    return x;
  }();
  return l;
}

void STAvail(QoTUiRdrSTCn* b) {
  // Makes its own query for the two refraction names; the rows and checks below share a second
  // one.
  RefracAvail(b->path.c_str(), &b->refrac, "RefractedElevation", "RefractedLineOfSight");
  const Avail a(b->path.c_str());
  for (int i = 0; i < QO_UI_RDR_ST_ROWS; ++i) RowAvail(b->rows[i], a.Has(kSTRows[i].name));
  for (int i = 0; i < QO_UI_RDR_ST_CHECKS; ++i) Enable(b->checks[i].state, a.Has(kSTChecks[i]));
}

QoWord STCnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  // Without a path or a radar there is no page: the answer is 0 and err stays 0.
  if (!path || !radar) return 0;
  auto* b = new QoTUiRdrSTCn;
  b->radar = radar;
  b->path = path;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < QO_UI_RDR_ST_ROWS; ++i) {
    const RowDef& s = kSTRows[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    // A click on either tick reaches the handler with the whole block, since the edits beside the
    // ticks have to follow them.
    b->rows[i].minOn.change = b->rows[i].maxOn.change = QoUiRdrSTCnRowEnable;
  }
  // whole pulses: the bounds shown truncated, 1 and 512 while off
  QoTUiCnstrRow& p = b->rows[kPulsesRow];
  // The constraint is looked up once more because the edits that QoUiCnstrRowInit filled for this
  // row are replaced below by whole-number fields.
  const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, kSTRows[kPulsesRow].name);
  const auto* mm = c ? static_cast<const QoTIvMinMax*>(c->value) : nullptr;
  // A stored bound is read only when its own tick is set and the constraint exists. A stored
  // minimum of 3.7 shows as 3. Both fields are limited to 1 up to the largest signed 32-bit
  // integer.
  IntField(p.minVal, "Minimum:", p.minOn.value && mm ? std::trunc(mm->min) : 1, 1, 2147483647.0);
  IntField(p.maxVal, "Maximum:", p.maxOn.value && mm ? std::trunc(mm->max) : 512, 1, 2147483647.0);
  // IntField has just set up both edits afresh, so their enabled state is taken from the ticks
  // again.
  QoUiCnstrRowEnable(&p);
  for (int i = 0; i < QO_UI_RDR_ST_CHECKS; ++i) {
    LoadCheck(path, b->checks[i], kSTChecks[i], nullptr);
    b->checks[i].label = kSTCheckLabels[i];
  }
  RefracLoad(path, &b->refrac, "RefractedElevation", "RefractedLineOfSight");
  // Has to follow RefracLoad, which initialises the row.
  b->refrac.row.minOn.change = b->refrac.row.maxOn.change = QoUiRdrSTCnRowEnable;
  // Comes last, once every row and check is loaded, to disable what the radar does not offer at
  // present.
  STAvail(b);
  // From here the block belongs to the page record; the Free entry in the page's table names the
  // same type.
  return qouipage::Record(b);
}

QoWord STCnTabSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // What is available may have changed since the page was made, so it is asked again on each
  // visit. Ticks and bounds are not reloaded from the object.
  if (auto* b = qouipage::Block<QoTUiRdrSTCn>(arg)) STAvail(b);
  return 0;
}

QoWord STCnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrSTCn>(arg);
  // The comma expression sets err and then returns 0, so no update flags go out for a missing
  // path, object or block.
  if (!path || !data || !b) return err = QO_RDR_ERR_NULL, 0;
  // A failing row does not stop the ones after it, nor the checks.
  for (int i = 0; i < QO_UI_RDR_ST_ROWS; ++i) ApplyRow(path, b->rows[i], kSTRows[i].name, err);
  for (int i = 0; i < QO_UI_RDR_ST_CHECKS; ++i) ApplyCheck(path, b->checks[i], kSTChecks[i], err);
  return RefracApply(path, &b->refrac, "RefractedElevation", "RefractedLineOfSight") | kMask;
}

// ---- SAR
const RowDef kSarRows[QO_UI_RDR_SAR_ROWS] = {
    {"SarSNR", "Minimum Sar SNR:", "Maximum Sar SNR:", kRatio, 0, 200, -200, 200},
    {"SarCNR", "Minimum Sar CNR:", "Maximum Sar CNR:", kRatio, 0, 200, -200, 200},
    {"SarSCR", "Minimum Sar SCR:", "Maximum Sar SCR:", kRatio, 0, 200, -200, 200},
    {"SarSigN", "Minimum Sar SigN:", "Maximum Sar SigN:", kRatio, 0, 200, -200, 200},
    {"SarPTCR", "Minimum Sar PTCR:", "Maximum Sar PTCR:", kRatio, 0, 200, -200, 200},
    {"SarIntTime", "Minimum Sar IntTime:", "Maximum Sar IntTime:", kTime, 0, 10, 0, 1e300},
    {"SarAzRes", "Minimum Sar AzRes:", "Maximum Sar AzRes:", kDistance, 0, 1000, 0, 1e300},
    {"SarAreaRate", "Minimum Sar AreaRate:", "Maximum Sar AreaRate:", kAreaRate, 0, 1.0e6, 0,
     1e300},
};
// Parallel to kSarRows, in BindRow's order. The SarSCR row breaks the sequence with 21530 as its
// maximum check.
constexpr int32_t kSarIds[QO_UI_RDR_SAR_ROWS][4] = {
    {21496, 21497, 21498, 21499}, {21500, 21501, 21502, 21503}, {21504, 21530, 21505, 21506},
    {21507, 21508, 21509, 21510}, {21511, 21512, 21513, 21514}, {21515, 21516, 21517, 21518},
    {21519, 21520, 21521, 21522}, {21523, 21524, 21525, 21526}};

const QoTUiLayout& SaCnLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    for (int i = 0; i < QO_UI_RDR_SAR_ROWS; ++i)
      BindRow(x.bindings, offsetof(QoTUiRdrSaCn, rows) + i * sizeof(QoTUiCnstrRow), kSarIds[i],
              kSarRows[i].minLabel, kSarRows[i].maxLabel);
    return x;
  }();
  return l;
}

bool SarCapable(const std::string& path) {
  QoErr e = 0;
  // Exactly 1 means capable; any other answer counts as not capable.
  return QoRdrSarCapable(path.c_str(), nullptr, e) == 1;
}

void SarAvail(QoTUiRdrSaCn* b) {
  const Avail a(b->path.c_str());
  // Each row is judged by its own constraint name, so a page can show usable and unusable rows
  // side by side.
  for (int i = 0; i < QO_UI_RDR_SAR_ROWS; ++i) RowAvail(b->rows[i], a.Has(kSarRows[i].name));
}

QoWord SaCnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (!path || !radar) return 0;
  auto* b = new QoTUiRdrSaCn;
  b->radar = radar;
  b->path = path;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < QO_UI_RDR_SAR_ROWS; ++i) {
    const RowDef& s = kSarRows[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    // Both ticks share one handler, which goes over the whole page and needs no word of which box
    // was clicked.
    b->rows[i].minOn.change = b->rows[i].maxOn.change = QoUiRdrSaCnRowEnable;
  }
  if (!SarCapable(b->path)) SarAvail(b);
  return qouipage::Record(b);
}

QoWord SaCnTabSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiRdrSaCn>(arg)) SarAvail(b);
  return 0;
}

QoWord SaCnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrSaCn>(arg);
  if (!path || !data || !b) return err = QO_RDR_ERR_NULL, 0;
  // For a radar without SAR the rows are not written at all, so SAR constraints already on the
  // object are left as they are.
  if (SarCapable(b->path))
    for (int i = 0; i < QO_UI_RDR_SAR_ROWS; ++i) ApplyRow(path, b->rows[i], kSarRows[i].name, err);
  return kMask;
}

// ---- Bistatic
const RowDef kAngleRow{
    "BistaticAngle", "Minimum Bistatic Angle:", "Maximum Bistatic Angle:", kAngle, 0, kPi, 0, kPi};
constexpr int32_t kAngleIds[4] = {21398, 21399, 21400, 21392};
constexpr int32_t kBiRefrac[4] = {21406, 21407, 21408, 21395};

const QoTUiLayout& BiCnLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using T = QoTUiRdrBiCn;
    BindRefrac(x.bindings, offsetof(T, refrac), kBiRefrac, 21410);
    Bind(x.bindings, QO_UI_CHECK, 21397, offsetof(T, xmtAccess), "Xmtr To Radar Access");
    BindRow(x.bindings, offsetof(T, angle), kAngleIds, kAngleRow.minLabel, kAngleRow.maxLabel);
    return x;
  }();
  return l;
}

bool Monostatic(const QoTUiRdrBiCn* b) {
  // A missing radar or system record counts as monostatic, which keeps the bistatic controls off.
  // The mode is read from the radar's own record on every call, so the page follows a definition
  // applied while it is open.
  return !b->radar || !b->radar->system || b->radar->system->monostatic;
}

// The six check boxes of the page.
void BiChecks(QoTUiRdrBiCn* b, QoTUiCheck* (&out)[6]) {
  // Pointers into the block, good only as long as it lives. The edits are not among them, so
  // whoever switches the checks must deal with the edits separately.
  QoTUiCheck* c[6] = {&b->angle.minOn,      &b->angle.maxOn,      &b->xmtAccess,
                      &b->refrac.row.minOn, &b->refrac.row.maxOn, &b->refrac.lineOfSight};
  for (int i = 0; i < 6; ++i) out[i] = c[i];
}

void BiAvail(QoTUiRdrBiCn* b) {
  // Covers only the refraction panel. The angle row and the transmitter access check are switched
  // by the radar's mode alone.
  RefracAvail(b->path.c_str(), &b->refrac, "RefractedXmtrElevation", "RefractedXmtrLineOfSight");
}

QoWord BiCnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (!path || !radar) return 0;
  auto* b = new QoTUiRdrBiCn;
  b->radar = radar;
  b->path = path;
  QoUiCnstrRowInit(path, kAngleRow.name, kAngleRow.minLabel, kAngleRow.maxLabel,
                   QoUiObjConstraints(path), &b->angle, kAngleRow.dim, kAngleRow.minDef,
                   kAngleRow.maxDef, kAngleRow.lo, kAngleRow.hi, QoUiObjUnitSet(path));
  LoadCheck(path, b->xmtAccess, "RdrXmtRdrAccess", QoUiRdrBiCnEnable);
  b->xmtAccess.label = "Xmtr To Radar Access";
  RefracLoad(path, &b->refrac, "RefractedXmtrElevation", "RefractedXmtrLineOfSight");
  QoTUiCheck* checks[6];
  BiChecks(b, checks);
  // Must come after RefracLoad, which leaves the line-of-sight check without a handler. All six
  // boxes then share the one that re-evaluates the whole page.
  for (QoTUiCheck* c : checks) c->change = QoUiRdrBiCnEnable;
  // Gives the controls their first state: for a monostatic radar all six checks and the four edits
  // start disabled.
  QoUiRdrBiCnEnable(b);
  return qouipage::Record(b);
}

QoWord BiCnTabSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiRdrBiCn>(arg)) {
    // BiAvail runs second, so the refraction panel ends up by the available constraints while the
    // angle and access controls keep what the mode gave them.
    QoUiRdrBiCnEnable(b);
    BiAvail(b);
  }
  return 0;
}

QoWord BiCnVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrBiCn>(arg);
  if (!b) return 0;
  QoTUiMsgLines* msg = nullptr;
  // The radar may have been made monostatic while bistatic constraints were still ticked here.
  // They are cleared before Apply, and the user is told.
  if (Monostatic(b)) {
    QoTUiCheck* checks[6];
    BiChecks(b, checks);
    bool any = false;
    for (QoTUiCheck* c : checks) any = any || c->value;
    // With nothing ticked there is nothing to reset, so no message appears and the answer is 0.
    if (any) {
      for (QoTUiCheck* c : checks) {
        c->value = 0;
        // Marks the box for redrawing, as its value was changed by code and not by a click.
        c->state.refresh = 1;
      }
      // The text is kept in the block because its address is handed to the caller as the answer
      // and must outlast this function.
      msg = Message(b->message,
                    {"Radar Definition Has Changed.", "Bistatic Constraints Will Be Reset!"});
    }
  }
  BiAvail(b);
  QoUiRdrBiCnEnable(b);
  return reinterpret_cast<QoWord>(msg);
}

QoWord BiCnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrBiCn>(arg);
  if (!path || !data || !b) return err = QO_RDR_ERR_NULL, 0;
  if (Monostatic(b)) {
    // A monostatic radar loses its transmitter access constraint whatever the tick says; the
    // lookup avoids a delete when there is none.
    if (QoUiObjFindConstraint(QoUiObjConstraints(path), "RdrXmtRdrAccess"))
      QoUiObjDelConstraint(path, "RdrXmtRdrAccess", err);
  } else {
    ApplyCheck(path, b->xmtAccess, "RdrXmtRdrAccess", err);
  }
  // The angle and the refraction panel take the same path in both modes. For a monostatic radar
  // BiCnVerify has cleared their ticks beforehand.
  ApplyRow(path, b->angle, kAngleRow.name, err);
  return RefracApply(path, &b->refrac, "RefractedXmtrElevation", "RefractedXmtrLineOfSight") |
         kMask;
}

constexpr char kHelpST[] = "<radar>SearchTrack_Constraints", kHelpSar[] = "<radar>SAR_Constraints",
               kHelpBi[] = "<radar>Bistatic_Constraints";

using ConstraintsBistaticRows = qouipage::PageRows<"ConstraintsBistatic">;
// The only one of the three tables with a Verify entry, since these constraints depend on a mode
// that is set on another page. The type given to Free must be the one that Init allocates.
const QoTMethod kBiRows[] = {
    ConstraintsBistaticRows::Row<"TabSelect">(BiCnTabSelect),
    ConstraintsBistaticRows::Verify(BiCnVerify),
    ConstraintsBistaticRows::Apply(BiCnApply),
    ConstraintsBistaticRows::Init(BiCnInit),
    ConstraintsBistaticRows::Free<QoTUiRdrBiCn>(),
    ConstraintsBistaticRows::Layout<BiCnLayout>(),
    ConstraintsBistaticRows::Help<kHelpBi>(),
};
using ConstraintsSearchTrackRows = qouipage::PageRows<"ConstraintsSearch/Track">;
const QoTMethod kSTRowsM[] = {
    ConstraintsSearchTrackRows::Row<"TabSelect">(STCnTabSelect),
    ConstraintsSearchTrackRows::Apply(STCnApply),
    ConstraintsSearchTrackRows::Init(STCnInit),
    ConstraintsSearchTrackRows::Free<QoTUiRdrSTCn>(),
    ConstraintsSearchTrackRows::Layout<STCnLayout>(),
    ConstraintsSearchTrackRows::Help<kHelpST>(),
};
using ConstraintsSARRows = qouipage::PageRows<"ConstraintsSAR">;
const QoTMethod kSarRowsM[] = {
    ConstraintsSARRows::Row<"TabSelect">(SaCnTabSelect),
    ConstraintsSARRows::Apply(SaCnApply),
    ConstraintsSARRows::Init(SaCnInit),
    ConstraintsSARRows::Free<QoTUiRdrSaCn>(),
    ConstraintsSARRows::Layout<SaCnLayout>(),
    ConstraintsSARRows::Help<kHelpSar>(),
};

}  // namespace

int32_t QoUiRdrSTCnRowEnable(void* block) {
  auto* b = static_cast<QoTUiRdrSTCn*>(block);
  if (!b) return 0;
  // A row with both ticks disabled was ruled out by RowAvail. It is passed over so that a click
  // elsewhere on the page does not bring its edits back.
  for (QoTUiCnstrRow& r : b->rows)
    if (!r.minOn.state.disabled || !r.maxOn.state.disabled) QoUiCnstrRowEnable(&r);
  QoUiCnstrRowEnable(&b->refrac.row);
  return 0;
}

int32_t QoUiRdrSaCnRowEnable(void* block) {
  auto* b = static_cast<QoTUiRdrSaCn*>(block);
  if (!b) return 0;
  // The same test as on the Search/Track page: rows ruled out by SarAvail keep their disabled
  // edits.
  for (QoTUiCnstrRow& r : b->rows)
    if (!r.minOn.state.disabled || !r.maxOn.state.disabled) QoUiCnstrRowEnable(&r);
  return 0;
}

int32_t QoUiRdrBiCnEnable(void* block) {
  auto* b = static_cast<QoTUiRdrBiCn*>(block);
  if (!b) return 0;
  const bool on = !Monostatic(b);
  QoTUiCheck* checks[6];
  BiChecks(b, checks);
  // The mode switches the checks as a body; which edits are open is decided afterwards from the
  // ticks.
  for (QoTUiCheck* c : checks) Enable(c->state, on);
  if (on) {
    QoUiCnstrRowEnable(&b->angle);
    QoUiCnstrRowEnable(&b->refrac.row);
  } else {
    // The ticks are not consulted here: a box can still be set while the radar is monostatic, and
    // its edit must be closed all the same.
    for (QoTUiEdit* e :
         {&b->angle.minVal, &b->angle.maxVal, &b->refrac.row.minVal, &b->refrac.row.maxVal})
      EnableEdit(*e, false);
  }
  return 0;
}

const QoTMethod* QoUiRdrBiCnRows(int32_t* count) {
  // The count is optional. The table is static, so the caller borrows it and must not free it.
  if (count) *count = static_cast<int32_t>(std::size(kBiRows));
  return kBiRows;
}
const QoTMethod* QoUiRdrSTCnRows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kSTRowsM));
  return kSTRowsM;
}
const QoTMethod* QoUiRdrSaCnRows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kSarRowsM));
  return kSarRowsM;
}
