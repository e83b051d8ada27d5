// The constraints page of chains (Report: the angle-between limits of the angle reports)
// and constellations (Basic: the set condition). Distance and time rows are bound but never
// shown.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "addons/chains/pages/QoUiChPages.h"
#include "core/QoMMem.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using B = QoTUiChCnst;
using qouipage::At;

constexpr int32_t kAngleDim = 3;  // AngleUnit

// The bindings hold byte offsets into the page block rather than addresses, so one static table,
// built on the first call, serves both the chain page and the constellation page. Which rows
// appear is settled later, by the shown flags that Init sets.
const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings = {
        {QO_UI_STATIC, 7315, 1, At(offsetof(B, conditionCaption)), ""},
        {QO_UI_CHOICE, 7296, 1, At(offsetof(B, condition)), ""},
        {QO_UI_EDIT, 7299, 1, At(offsetof(B, n)), ""},
        {QO_UI_STATIC, 7314, 1, At(offsetof(B, angleCaption)), ""},
        {QO_UI_CHECK, 7298, 1, At(offsetof(B, maxAngleOn)), "Max Angle"},
        {QO_UI_EDIT, 7302, 1, At(offsetof(B, maxAngle)), ""},
        {QO_UI_CHECK, 7301, 1, At(offsetof(B, minAngleOn)), "Min Angle"},
        {QO_UI_EDIT, 7304, 1, At(offsetof(B, minAngle)), ""},
        {QO_UI_STATIC, 7336, 1, At(offsetof(B, maxDistCaption)), ""},
        {QO_UI_CHECK, 7334, 1, At(offsetof(B, maxDistOn)), "Max DIstance"},
        {QO_UI_EDIT, 7335, 1, At(offsetof(B, maxDist)), ""},
        {QO_UI_CHECK, 7337, 1, At(offsetof(B, minDistOn)), "Min Distance"},
        {QO_UI_EDIT, 7338, 1, At(offsetof(B, minDist)), ""},
        {QO_UI_STATIC, 7341, 1, At(offsetof(B, maxTimeCaption)), ""},
        {QO_UI_CHECK, 7339, 1, At(offsetof(B, maxTimeOn)), "Max Time"},
        {QO_UI_EDIT, 7340, 1, At(offsetof(B, maxTime)), ""},
        {QO_UI_CHECK, 7342, 1, At(offsetof(B, minTimeOn)), "Min Time"},
        {QO_UI_EDIT, 7343, 1, At(offsetof(B, minTime)), ""},
    };
    return x;
  }();
  return l;
}

void Show(QoTUiWidgetState& s, bool on) {
  s.shown = on ? 1 : 0;
  s.refresh = 1;
}

// Keeps `disabled` and `editable` as exact opposites, so change the pair here and not one of them
// by hand.
void Enable(QoTUiEdit& f, bool on) {
  f.state.disabled = on ? 0 : 1;
  f.editable = on ? 1 : 0;
  f.state.refresh = 1;
}

// The angle row from the record's bound (null: off, showing the fallback).
void AngleRow(QoTUiCheck& on, QoTUiEdit& field, const char* name, const double* bound,
              double fallback, QoTList* units) {
  on.label = name;
  // The record stores an optional limit as a pointer, and the check box stands for that pointer
  // being set. A null maxAngle gives an unchecked box and a field holding pi; a maxAngle pointing
  // at 0.5 gives a checked box and 0.5. The field range of 0 to pi is in radians, a half turn.
  on.value = bound ? 1 : 0;
  on.change = QoUiChCnstAngleChanged;
  QoUiObjField(field, name, kAngleDim, units, bound ? *bound : fallback, 0, M_PI, 3);
}

// Fills the row with a zero value and a wide range before hiding it, so the bound controls still
// have a label and a number behind them. Neither Init nor Apply copies these rows to or from the
// record.
void HiddenRow(QoTUiCheck& on, QoTUiEdit& field, const char* name, int32_t dim) {
  on.label = name;
  QoUiObjField(field, name, dim, nullptr, 0, 0, 1e300, 3);
  Show(on.state, false);
  Show(field.state, false);
  field.state.disabled = 1;
}

// Builds the page block from the record: choice and N from the set operator and order, angle rows
// from the optional bounds. Both groups are filled whatever the kind, then the one that does not
// belong is hidden. The finished block is handed over through Record.
QoWord Init(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  // The comma operator stores the error code first and then yields 0 as the return value.
  if (!path || !ch) return err = QO_CH_ERR_TAG, 0;
  auto* b = new B;
  b->ordered = ch->kind == 0 ? 1 : 0;
  QoTList* units = QoUiObjUnitSet(path);
  b->conditionCaption.text = "Condition";
  b->condition.items = {{"Any Of", QO_UI_CH_ANY_OF, 0},
                        {"All Of", QO_UI_CH_ALL_OF, 0},
                        {"At Least N", QO_UI_CH_AT_LEAST, 0},
                        {"Exactly N", QO_UI_CH_EXACTLY, 0},
                        {"None Of", QO_UI_CH_NONE_OF, 0}};
  // Any Of is also the result for an operator that none of the tests below recognise.
  int32_t choice = QO_UI_CH_ANY_OF;
  if (ch->setOperator == QO_CH_OP_ALL)
    choice = QO_UI_CH_ALL_OF;
  else if (ch->setOperator == QO_CH_OP_ATLEAST)
    choice = QO_UI_CH_AT_LEAST;
  else if (ch->setOperator == QO_CH_OP_EXACTLY)
    choice = ch->order > 0 ? QO_UI_CH_EXACTLY : QO_UI_CH_NONE_OF;
  QoUiChoiceSetByValue(&b->condition, choice);
  b->condition.change = QoUiChCnstConditionChanged;
  // The clamp keeps the field inside its own 1 to 999 range. A None Of record has order 0, so its
  // disabled N field shows 1, ready for a later switch to At Least N.
  QoUiObjField(b->n, "N", 6, nullptr, std::clamp(ch->order, 1, 999), 1, 999, 0);
  b->n.valueKind = QO_UI_EDIT_INT;
  b->angleCaption.text = "Angle Between";
  AngleRow(b->maxAngleOn, b->maxAngle, "Max Angle", ch->maxAngle, M_PI, units);
  AngleRow(b->minAngleOn, b->minAngle, "Min Angle", ch->minAngle, 0, units);
  b->maxDistCaption.text = "Max DIstance";
  b->maxTimeCaption.text = "Max Time";
  Show(b->maxDistCaption.state, false);
  Show(b->maxTimeCaption.state, false);
  HiddenRow(b->maxDistOn, b->maxDist, "Max DIstance", 0);
  HiddenRow(b->minDistOn, b->minDist, "Min Distance", 0);
  HiddenRow(b->maxTimeOn, b->maxTime, "Max Time", 1);
  HiddenRow(b->minTimeOn, b->minTime, "Min Time", 1);
  // each class sees its own group only
  const bool chain = b->ordered != 0;
  Show(b->conditionCaption.state, !chain);
  Show(b->condition.state, !chain);
  Show(b->n.state, !chain);
  for (QoTUiWidgetState* s : {&b->angleCaption.state, &b->maxAngleOn.state, &b->maxAngle.state,
                              &b->minAngleOn.state, &b->minAngle.state})
    Show(*s, chain);
  // The change handlers are run once by hand so that the enabled state of N and the angle fields
  // matches the values just loaded. They read the choice and the check boxes, so they have to come
  // after those are set.
  QoUiChCnstConditionChanged(b);
  QoUiChCnstAngleChanged(b);
  return qouipage::Record(b);
}

// A checked bound is made when absent and set; an unchecked one is freed.
void SetBound(double*& bound, const QoTUiCheck& on, const QoTUiEdit& field, QoErr& err) {
  QoErr e = 0;
  // Freeing reports into a local error, so a failure there does not reach the caller, while a
  // failed allocation below does. The pointer is nulled because null is how the record says "no
  // limit".
  if (!on.value) {
    if (bound) QoMMemFree(bound, e);
    bound = nullptr;
    return;
  }
  if (!bound) bound = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  // An existing bound is overwritten in place, so its pointer stays the same. If the allocation
  // gave null, nothing is written and the bound stays off.
  if (bound) *bound = field.value;
}

// Writes one group back, chosen by the record's kind: the two angle bounds for a chain, the
// operator and order for a constellation. The hidden group is ignored.
QoWord Apply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = qouich::Rec(data);
  auto* b = qouipage::Block<B>(arg);
  if (!path || !ch || !b) return err = QO_CH_ERR_NULL, 0;
  if (ch->kind == 0) {
    SetBound(ch->maxAngle, b->maxAngleOn, b->maxAngle, err);
    SetBound(ch->minAngle, b->minAngleOn, b->minAngle, err);
    return 0;
  }
  // The order starts from the stored value, so Any Of and All Of, which do not use N, leave it
  // alone. Switching a record from At Least 3 to All Of keeps order 3.
  int32_t op = QO_CH_OP_ANY, n = ch->order;
  switch (QoUiObjChoiceValue(&b->condition, QO_UI_CH_ANY_OF)) {
    case QO_UI_CH_ALL_OF:
      op = QO_CH_OP_ALL;
      break;
    case QO_UI_CH_AT_LEAST:
      op = QO_CH_OP_ATLEAST, n = static_cast<int32_t>(b->n.value);
      break;
    case QO_UI_CH_EXACTLY:
      op = QO_CH_OP_EXACTLY, n = static_cast<int32_t>(b->n.value);
      break;
    case QO_UI_CH_NONE_OF:
      op = QO_CH_OP_EXACTLY, n = 0;
      break;
    default:
      op = QO_CH_OP_ANY;
      break;
  }
  // Applying an unchanged condition ends here, without a notification or a recompute.
  if (op == ch->setOperator && n == ch->order) return 0;
  ch->setOperator = op;
  ch->order = n;
  // The flag is cleared before the notification goes out, so whoever is notified already finds the
  // old result marked as not computed. The recompute follows last.
  ch->computed = 0;
  QoErr e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
  QoChRecompute(path, ch);
  return 0;
}

constexpr char kHelpReport[] = "Chain_Report_Constraint";
constexpr char kHelpBasic[] = "Constellation_Basic_Constraint";

}  // namespace

int32_t QoUiChCnstConditionChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  const int32_t v = QoUiObjChoiceValue(&b->condition, QO_UI_CH_ANY_OF);
  // N takes part in two of the five conditions, so its field is open for those two and locked for
  // the rest.
  Enable(b->n, v == QO_UI_CH_AT_LEAST || v == QO_UI_CH_EXACTLY);
  return 0;
}

int32_t QoUiChCnstAngleChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // Each field follows its own check box. The typed number stays in a locked field, so checking
  // the box again brings it back.
  Enable(b->maxAngle, b->maxAngleOn.value != 0);
  Enable(b->minAngle, b->minAngleOn.value != 0);
  return 0;
}

// Both tables are built on the first call, whichever one is asked for, and live until the program
// ends, so the returned reference stays valid. They share Layout, Init and Apply, which tell the
// two classes apart by the record. The constellation table alone also registers the sheet's apply
// method.
const std::vector<QoTMethod>& QoUiChCnstRows(bool chain) {
  using ConstraintsReportRows = qouipage::PageRows<"ConstraintsReport">;
  static const std::vector<QoTMethod> chainRows = {
      ConstraintsReportRows::Layout<Layout>(),    ConstraintsReportRows::Init(Init),
      ConstraintsReportRows::Apply(Apply),        ConstraintsReportRows::Free<B>(),
      ConstraintsReportRows::Help<kHelpReport>(),
  };
  using ConstraintsBasicRows = qouipage::PageRows<"ConstraintsBasic">;
  static const std::vector<QoTMethod> constRows = {
      ConstraintsBasicRows::Layout<Layout>(),   ConstraintsBasicRows::Init(Init),
      ConstraintsBasicRows::Apply(Apply),       ConstraintsBasicRows::Free<B>(),
      ConstraintsBasicRows::Help<kHelpBasic>(), {"UiApplySheetConstraints", qouich::ApplySheet, 0},
  };
  return chain ? chainRows : constRows;
}
