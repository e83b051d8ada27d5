// The figure of merit's Define page: the type, its satisfaction test and the type's own
// settings on per-type sub-panels ("UiSet<label>" ...), and the report-time page that the
// "Time Value By Point" report opens.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/pages/QoUiCov.h"
#include "addons/coverage/pages/QoUiCovUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/objects/QoUiObjUtil.h"
#include "reports/QoRpData.h"

namespace {

using qouicov::Enable;
using qouicov::Show;
using qouipage::At;

// The largest signed 32-bit integer, which a double holds exactly; it bounds integer fields in
// both directions.
constexpr double kIntLimit = 2147483647.0;
constexpr double kPerDay = 1.1574074074074073e-05;  // 1 / 86400

// The per-type callbacks receive the page block itself as their argument word, because SendType
// passes b. The page's own callbacks receive a page record instead and must go through
// qouipage::Block.
QoTUiFmDefn* B(QoWord arg) { return reinterpret_cast<QoTUiFmDefn*>(arg); }

// Gives null for an empty label, and drops the error code, so callers test the pointer. Each
// result has to go to Release.
QoTFmType* Lookup(const std::string& label) {
  QoErr e = 0;
  return label.empty() ? nullptr : QoFmTypeLookup(label.c_str(), e);
}
// Accepts null, so callers can release a failed lookup without testing it.
void Release(QoTFmType* t) {
  QoErr e = 0;
  if (t) QoFmTypeFree(t, e);
}

// The object's definition when its type is `name`.
const void* CurrentDefn(const QoTUiFmDefn* b, const char* name) {
  const QoTFmDefinition* fm = b ? b->fm : nullptr;
  // The comparison uses the type's name ("RevisitTime"), not the label shown on the page ("Revisit
  // Time"). The match is also what makes the callers' casts valid, since the definition struct
  // depends on the type.
  if (!fm || !fm->type || !fm->type->name || !fm->defn || std::strcmp(fm->type->name, name) != 0)
    return nullptr;
  return fm->defn;
}

// A new definition of the type, made by its own new callback.
template <class T>
T* NewDefn(QoTUiFmDefn* b, const char* label) {
  // The result is null when the label is unknown or the type has no new callback. The cast is
  // unchecked, so T has to be the struct that this label's type creates.
  QoTFmType* t = Lookup(label);
  QoErr e = 0;
  void* d = t && t->newFn ? t->newFn(b->fm, e) : nullptr;
  Release(t);
  return static_cast<T*>(d);
}

// ---- the threshold's kind and value
void Retype(QoTUiFmDefn* b, int32_t kind) {
  // The kind is overridden on the looked-up record just to steer QoUiFmTypeEdit, which picks an
  // integer or a real field from it. With no current type the lookup is skipped and the field
  // becomes real.
  QoTFmType* t = b->current >= 0 ? Lookup(b->labels[static_cast<size_t>(b->current)]) : nullptr;
  if (t) t->valueKind = kind;
  // Has to be read before QoUiFmTypeEdit, which overwrites valueKind.
  const bool wasInt = b->threshold.valueKind == QO_UI_EDIT_INT;
  QoUiFmTypeEdit(b->threshold, t);
  if (wasInt && kind == 2) b->threshold.value = static_cast<double>(b->threshold.value);
  // Going from real to integer drops the fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
  if (!wasInt && kind == 1) b->threshold.value = std::trunc(b->threshold.value);
  b->threshold.state.refresh = 1;
  // Makes DefineApply store the converted field value instead of storedThreshold. Callers that
  // only lay out a panel put the old flag back afterwards.
  b->thresholdEdited = 1;
  Release(t);
}

// Change callback of the threshold field. Once the flag is set, DefineApply takes the number in
// the field rather than the one kept from the object.
int32_t ThresholdEdited(void* block) {
  if (auto* b = static_cast<QoTUiFmDefn*>(block)) b->thresholdEdited = 1;
  return 0;
}

void CheckRule(QoTUiFmDefn* b) {
  // The box must be both ticked and enabled. The disabled flags set here also decide what
  // DefineApply writes: a disabled threshold or satisfaction list is stored as 0.
  const bool on = b->apply.value != 0 && !b->apply.state.disabled;
  Enable(b->thresholdLabel.state, on);
  Enable(b->threshold.state, on);
  Enable(b->satisfaction.state, on);
}
int32_t CheckChanged(void* block) {
  if (auto* b = static_cast<QoTUiFmDefn*>(block)) CheckRule(b);
  return 0;
}

// ---- the "Report:" statistic choices
void StatChoice(QoTUiChoice& c, int32_t stat, bool secondForMax) {
  QoUiChoiceInit(&c, {"Minimum", "Maximum", "Average"}, 0);
  c.items[0].value = 1;
  c.items[1].value = 2;
  c.items[2].value = 4;
  // A code that is none of 1, 2 and 4 falls to a different entry by type. With stat 0,
  // secondForMax selects Average, while the other types select Maximum.
  if (stat == 1)
    c.selected = 0;
  else if (secondForMax)
    c.selected = stat == 2 ? 1 : 2;
  else
    c.selected = stat == 4 ? 2 : 1;
  c.state.refresh = 1;
}
// Maps by position, so the order of the entries in StatChoice must stay Minimum, Maximum, Average.
// No valid selection counts as Maximum.
int32_t StatOf(const QoTUiChoice& c) {
  switch (c.selected) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 4;
    default:
      return 2;
  }
}

void Label(QoTUiFmDefn* b, int i, const char* text) {
  b->typeLabels[i].text = text;
  Show(b->typeLabels[i].state, true);
}

// The three labels, edits and choices are shared by the panels of all types. The change callbacks
// are cleared too; otherwise one type's handler, such as CovTimeChanged, would run on the next
// type's choice.
void HidePanel(QoTUiFmDefn* b) {
  for (int i = 0; i < 3; ++i) {
    Show(b->typeLabels[i].state, false);
    Show(b->typeEdits[i].state, false);
    Show(b->typeChoices[i].state, false);
    b->typeChoices[i].change = nullptr;
  }
}

// ---- panels with one statistic (Access Duration, Revisit Time, Response Time, N Asset Coverage)
struct StatType {
  // Used by StatApply to look the type up.
  const char* label;
  // Compared by CurrentDefn with the name of the object's type.
  const char* name;
  // Statistic code, as in StatChoice, used when the object has no definition of this type.
  int32_t defaultStat;
  bool secondForMax;  // Response Time and DOP select "Maximum" only for 2
};
// The index is the template argument of StatInit, StatSet and StatApply, and index 3 is tested by
// number for N Asset Coverage. Reordering the rows means changing those tests and the rows of
// kMethods.
constexpr StatType kStatTypes[] = {
    {"Access Duration", "AccessDuration", 2, false},
    {"Revisit Time", "RevisitTime", 2, false},
    {"Response Time", "ResponseTime", 4, true},
    {"N Asset Coverage", "NAssetCoverage", 2, false},
};

// Creates the type's settings record and returns its pointer as a word. DefineInit keeps it in
// panels until PanelFree deletes it. For these types the record's kind field holds the statistic.
template <int I>
QoWord StatInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  // The comma expression sets err first and then returns 0, so no record is handed back.
  if (!b) return err = QO_CV_ERR_ARG, 0;
  auto* p = new QoTUiFmPanel;
  p->kind = kStatTypes[I].defaultStat;
  // N Asset Coverage has its own definition struct, so the cast must follow the index. If the
  // object is of another type, the default from kStatTypes stands.
  if (const void* d = CurrentDefn(b, kStatTypes[I].name))
    p->kind = I == 3 ? static_cast<const QoTFmNAssetDefn*>(d)->staticStat
                     : static_cast<const QoTFmStatDefn*>(d)->staticStat;
  return reinterpret_cast<QoWord>(p);
}

int32_t NAssetChanged(void* block) {
  auto* b = static_cast<QoTUiFmDefn*>(block);
  if (!b) return 0;
  // Average (4) needs a real threshold, kind 2; Minimum and Maximum need an integer, kind 1.
  // Moving from Minimum to Maximum leaves the threshold alone, while moving from Average to
  // Maximum turns 2.5 into 2.
  const int32_t kind = StatOf(b->typeChoices[0]) == 4 ? 2 : 1;
  const int32_t now = b->threshold.valueKind == QO_UI_EDIT_INT ? 1 : 2;
  if (kind != now) Retype(b, kind);
  return 0;
}

template <int I>
QoWord StatSet(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b || !b->panel) return 0;
  Label(b, 0, "Report:");
  StatChoice(b->typeChoices[0], b->panel->kind, kStatTypes[I].secondForMax);
  Show(b->typeChoices[0].state, true);
  if (I == 3) {
    b->typeChoices[0].change = NAssetChanged;
    // Average is a real number of assets
    if (StatOf(b->typeChoices[0]) == 4 && b->threshold.valueKind == QO_UI_EDIT_INT) {
      // Retype marks the threshold as edited, but showing the panel is not an edit by the user, so
      // the flag is saved and put back.
      const int32_t edited = b->thresholdEdited;
      Retype(b, 2);
      b->thresholdEdited = edited;
    }
  }
  return 0;
}

QoWord StatUnset(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  // The record is updated only while the choice is on the page. DefineInit sends UiUnset right
  // after UiInit with the widgets hidden, and without this test the fresh record would be
  // overwritten from a choice that StatSet had not yet filled.
  if (b->panel && b->typeChoices[0].state.shown) b->panel->kind = StatOf(b->typeChoices[0]);
  HidePanel(b);
  return 0;
}

// Reads the statistic from the shared choice, not from the panel record, so it must run while this
// type's panel is on the page. The new definition travels back as a word to DefineApply, which
// gives it to QoFmSetType.
template <int I>
QoWord StatApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  const int32_t stat = StatOf(b->typeChoices[0]);
  if (I == 3) {
    auto* d = NewDefn<QoTFmNAssetDefn>(b, kStatTypes[I].label);
    if (d) d->staticStat = stat;
    return reinterpret_cast<QoWord>(d);
  }
  auto* d = NewDefn<QoTFmStatDefn>(b, kStatTypes[I].label);
  if (d) d->staticStat = stat;
  return reinterpret_cast<QoWord>(d);
}

QoWord PanelFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b || !b->panel) return 0;
  // Clearing the matching slot tells DefineFree that the record is gone; otherwise it would delete
  // it a second time.
  for (QoTUiFmPanel*& p : b->panels)
    if (p == b->panel) p = nullptr;
  delete b->panel;
  b->panel = nullptr;
  return 0;
}

// ---- Dilution Of Precision
QoWord DopInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return err = QO_CV_ERR_ARG, 0;
  auto* p = new QoTUiFmPanel;
  // In this panel kind is the dilution kind and stat the statistic, whereas the one-statistic
  // panels keep their statistic in kind.
  p->kind = 0;    // GDOP
  p->method = 0;  // over-determined
  p->stat = 4;    // average
  if (const auto* d = static_cast<const QoTFmDopDefn*>(CurrentDefn(b, "DilutionOfPrecision"))) {
    p->kind = d->dopKind;
    p->method = d->computeMethod;
    p->stat = d->staticStat;
  }
  return reinterpret_cast<QoWord>(p);
}
QoWord DopSet(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b || !b->panel) return 0;
  Label(b, 0, "Report:");
  Label(b, 1, "Method:");
  Label(b, 2, "Type:");
  StatChoice(b->typeChoices[0], b->panel->stat, true);
  QoUiChoiceInit(&b->typeChoices[1], {"Over Determined", "Best Four"},
                 b->panel->method == 1 ? 1 : 0);
  // The list position is the stored code, 0 for GDOP up to 4 for TDOP, so DopUnset and DopApply
  // can use the selection directly. A code outside that range shows as GDOP.
  QoUiChoiceInit(&b->typeChoices[2], {"GDOP", "PDOP", "HDOP", "VDOP", "TDOP"},
                 b->panel->kind >= 0 && b->panel->kind <= 4 ? b->panel->kind : 0);
  for (int i = 0; i < 3; ++i) Show(b->typeChoices[i].state, true);
  return 0;
}
QoWord DopUnset(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  // As in StatUnset, hidden widgets hold nothing of this type and must not overwrite the record.
  if (b->panel && b->typeChoices[0].state.shown) {
    b->panel->stat = StatOf(b->typeChoices[0]);
    b->panel->method = b->typeChoices[1].selected;
    b->panel->kind = b->typeChoices[2].selected;
  }
  HidePanel(b);
  return 0;
}
QoWord DopApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  auto* d = NewDefn<QoTFmDopDefn>(b, "Dilution Of Precision");
  if (!d) return 0;
  d->staticStat = StatOf(b->typeChoices[0]);
  d->computeMethod = b->typeChoices[1].selected == 1 ? 1 : 0;
  // The clamp turns a missing selection, which is negative, into 0, so the definition gets a code
  // from the list.
  d->dopKind = std::max(0, std::min(4, b->typeChoices[2].selected));
  return reinterpret_cast<QoWord>(d);
}

// ---- Coverage Time: the threshold in percent, seconds over the interval, or seconds per day
void CovTimeField(QoTUiFmDefn* b, int32_t kind, double T) {
  QoTUiEdit& f = b->threshold;
  if (kind == QO_FM_TIME_PERCENT) {
    QoUiFmTypeEdit(f, nullptr);
    // The limits are set after QoUiFmTypeEdit because that call resets them to plus and minus
    // 1e300.
    f.maximum = 100;
  } else {
    QoTFmType t{};
    t.valueKind = 2;
    t.dimension = 1;
    QoUiFmTypeEdit(f, &t);
    // A total cannot exceed the interval length T, nor a daily figure the 86400 seconds of a day.
    f.maximum = kind == QO_FM_TIME_ABSOLUTE ? T : 86400;
  }
  f.minimum = 0;
  f.state.refresh = 1;
}
double CovTimeLength(const QoTUiFmDefn* b) {
  double s = 0, e = 0;
  // Gives 0 when the interval cannot be had, which the callers must expect before dividing.
  return qouicov::Interval(b->path.c_str(), s, e) ? e - s : 0;
}
// Converts the threshold when the user picks another unit. With T = 172800 (two days), 50 percent
// becomes a total of 172800 * 50 * 0.01 = 86400, then 86400 * 86400 / 172800 = 43200 per day, and
// 43200 * 100 / 86400 = 50 percent again.
int32_t CovTimeChanged(void* block) {
  auto* b = static_cast<QoTUiFmDefn*>(block);
  if (!b || !b->panel) return 0;
  const int32_t to = b->typeChoices[0].selected;
  // The record still holds the unit the present number is in; it is moved to the new unit only
  // after the conversion.
  const int32_t from = b->panel->kind;
  if (to == from) return 0;
  const double T = CovTimeLength(b);
  double v = b->threshold.value;
  // The tests on T avoid dividing by zero. Without an interval a total converts to 0 percent, but
  // a daily figure still converts, since T cancels out of that formula. Each branch ends by
  // capping the value at the new field's maximum.
  if (to == QO_FM_TIME_PERCENT) {
    if (from == QO_FM_TIME_ABSOLUTE)
      v = T > 0 ? 100 * v / T : 0;
    else
      v = T > 0 ? (100 / T) * T * v * kPerDay : v * 100 * kPerDay;
    v = std::min(v, 100.0);
  } else if (to == QO_FM_TIME_ABSOLUTE) {
    v = from == QO_FM_TIME_PERCENT ? T * v * 0.01 : T * v * kPerDay;
    v = std::min(v, T);
  } else {
    v = from == QO_FM_TIME_PERCENT ? 86400 * v * 0.01 : (T > 0 ? 86400 * v / T : 0);
    v = std::min(v, 86400.0);
  }
  CovTimeField(b, to, T);
  b->threshold.value = v;
  b->panel->kind = to;
  b->thresholdEdited = 1;
  return 0;
}
QoWord CovTimeInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return err = QO_CV_ERR_ARG, 0;
  auto* p = new QoTUiFmPanel;
  p->kind = 0;
  if (const auto* d = static_cast<const QoTFmTimeDefn*>(CurrentDefn(b, "CoverageTime")))
    p->kind = d->timeType;
  return reinterpret_cast<QoWord>(p);
}
QoWord CovTimeSet(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b || !b->panel) return 0;
  Label(b, 0, "Report:");
  // A stored code other than 1 or 2 is shown as Percent. It is also written back to the record
  // below, so that CovTimeChanged converts from the unit actually on the page.
  const int32_t k = b->panel->kind == 1 || b->panel->kind == 2 ? b->panel->kind : 0;
  QoUiChoiceInit(&b->typeChoices[0], {"Percent", "Total", "Per Day"}, k);
  b->typeChoices[0].change = CovTimeChanged;
  Show(b->typeChoices[0].state, true);
  b->panel->kind = k;
  // QoUiFmTypeChange sets up the threshold field from the type before it sends UiSet, so the
  // dimension and limits chosen here are the ones that remain.
  CovTimeField(b, k, CovTimeLength(b));
  return 0;
}
QoWord CovTimeUnset(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Nothing has to be saved here, because CovTimeChanged keeps the record's kind up to date with
  // each new choice.
  if (auto* b = B(arg)) HidePanel(b);
  return 0;
}
QoWord CovTimeApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  auto* d = NewDefn<QoTFmTimeDefn>(b, "Coverage Time");
  // The list position serves as the stored code, so the entries in CovTimeSet must keep their
  // order.
  if (d) d->timeType = b->typeChoices[0].selected;
  return reinterpret_cast<QoWord>(d);
}

// ---- Number Of Accesses and Number Of Gaps
constexpr const char* kCountNames[] = {"NumberOfAccesses", "NumberOfGaps"};
// Parallel to kCountNames and indexed by the same template argument: the name finds the object's
// own definition, the label creates a new one.
constexpr const char* kCountLabels[] = {"Number Of Accesses", "Number Of Gaps"};

// The codes for which the Min and Max fields are shown.
bool InSpan(int32_t code) { return code == QO_FM_COUNT_INSPAN || code == QO_FM_COUNT_PERDAYINSPAN; }
// The codes that need a real threshold; the others use an integer one.
bool PerDay(int32_t code) { return code == QO_FM_COUNT_PERDAY || code == QO_FM_COUNT_PERDAYINSPAN; }
// Reads the code stored on the entry, not its position. A selection outside the list counts as
// Total.
int32_t CountCode(const QoTUiChoice& c) {
  return c.selected >= 0 && static_cast<size_t>(c.selected) < c.items.size()
             ? c.items[static_cast<size_t>(c.selected)].value
             : QO_FM_COUNT_TOTAL;
}

void CountSpanFields(QoTUiFmDefn* b) {
  const bool on = InSpan(CountCode(b->typeChoices[0]));
  // Label 0 belongs to the choice itself, so labels 1 and 2 go with edits 0 and 1.
  for (int i = 1; i < 3; ++i) {
    Show(b->typeLabels[i].state, on);
    Show(b->typeEdits[i - 1].state, on);
  }
}
int32_t CountChanged(void* block) {
  auto* b = static_cast<QoTUiFmDefn*>(block);
  if (!b) return 0;
  CountSpanFields(b);
  const int32_t kind = PerDay(CountCode(b->typeChoices[0])) ? 2 : 1;
  const int32_t now = b->threshold.valueKind == QO_UI_EDIT_INT ? 1 : 2;
  // Retype runs only when the kind really changes. Total to In Span keeps the integer threshold as
  // it is, while Per Day to Total cuts 3.5 down to 3.
  if (kind != now) Retype(b, kind);
  return 0;
}

template <int I>
QoWord CountInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return err = QO_CV_ERR_ARG, 0;
  auto* p = new QoTUiFmPanel;
  // A new definition is made just to learn the type's default count and limits. They are used when
  // the object is of another type.
  auto* fresh = NewDefn<QoTFmCountDefn>(b, kCountLabels[I]);
  const auto* d = static_cast<const QoTFmCountDefn*>(CurrentDefn(b, kCountNames[I]));
  if (!d) d = fresh;
  if (d) {
    p->kind = d->countType;
    p->minimum = d->minimum;
    p->maximum = d->maximum;
  }
  QoErr e = 0;
  // Freed only after the fields have been copied, since d may point to this definition.
  if (fresh) QoMMemFree(fresh, e);
  return reinterpret_cast<QoWord>(p);
}
QoWord CountSet(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b || !b->panel) return 0;
  Label(b, 0, "Count:");
  Label(b, 1, "Min:");
  Label(b, 2, "Max:");
  QoTUiChoice& c = b->typeChoices[0];
  QoUiChoiceInit(&c, {"Total", "Per Day", "In Span", "In Span Per Day"}, 0);
  c.items[0].value = QO_FM_COUNT_TOTAL;
  c.items[1].value = QO_FM_COUNT_PERDAY;
  c.items[2].value = QO_FM_COUNT_INSPAN;
  c.items[3].value = QO_FM_COUNT_PERDAYINSPAN;
  // A code that matches no entry is shown as Total.
  if (!QoUiChoiceSetByValue(&c, b->panel->kind)) c.selected = 0;
  c.change = CountChanged;
  Show(c.state, true);
  QoTList* units = QoUiObjUnitSet(b->path.c_str());
  QoUiObjField(b->typeEdits[0], "Min", 1, units, b->panel->minimum, 0, 1e30, 3);
  QoUiObjField(b->typeEdits[1], "Max", 1, units, b->panel->maximum, 0, 1e30, 3);
  // QoUiFmTypeChange has already given these edits the type's own value kind, which may be
  // integer, so they are set to real here.
  b->typeEdits[0].valueKind = b->typeEdits[1].valueKind = QO_UI_EDIT_REAL;
  CountSpanFields(b);
  // the Per Day kinds count a real number of events a day
  if (PerDay(CountCode(c)) && b->threshold.valueKind == QO_UI_EDIT_INT) {
    // Keeps Retype from marking the threshold as edited when the panel is merely shown.
    const int32_t edited = b->thresholdEdited;
    Retype(b, 2);
    b->thresholdEdited = edited;
  }
  return 0;
}
QoWord CountUnset(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  if (b->panel && b->typeChoices[0].state.shown) {
    b->panel->kind = CountCode(b->typeChoices[0]);
    // The limits are saved even if the chosen kind hides them, so they are there again when an In
    // Span kind is picked later.
    b->panel->minimum = b->typeEdits[0].value;
    b->panel->maximum = b->typeEdits[1].value;
  }
  HidePanel(b);
  return 0;
}
template <int I>
QoWord CountApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  auto* d = NewDefn<QoTFmCountDefn>(b, kCountLabels[I]);
  if (!d) return 0;
  d->countType = CountCode(b->typeChoices[0]);
  d->minimum = b->typeEdits[0].value;
  d->maximum = b->typeEdits[1].value;
  // A limit of 0 or less counts as not set: Min 0 with Max 600 turns on only the maximum.
  d->useMinimum = d->minimum > 0;
  d->useMaximum = d->maximum > 0;
  return reinterpret_cast<QoWord>(d);
}
QoWord GapsVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = B(arg);
  if (!b) return 0;
  if (b->typeEdits[0].value > b->typeEdits[1].value)
    return qouicov::Msg({"Min must be less than max"});
  return 0;
}

// ---- the page
QoWord SendType(QoTUiFmDefn* b, const char* verb, size_t i, QoErr& err) {
  // The method name is the verb joined to the label, so "UiSet" and "Revisit Time" address that
  // type's Set row in kMethods. Callbacks that work on b->panel rely on the caller having pointed
  // it at record i first.
  return qouicov::Send(b->path, std::string(verb) + b->labels[i], b, err);
}

QoWord DefineInit(const char* path, QoWord data, QoWord, QoErr& err) {
  // The numbered steps depend on their order. The type list must exist before a type is selected,
  // and QoUiFmTypeChange must run before the threshold is loaded, because it sets the threshold to
  // 0.
  err = 0;
  auto* fm = reinterpret_cast<QoTFmDefinition*>(data);
  if (!path || !fm) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiFmDefn;
  b->fm = fm;
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  // 1. labels and fields
  b->thresholdLabel.text = "Threshold:";
  for (int i = 0; i < 3; ++i) {
    b->typeLabels[i].text = "Label:";
    b->typeEdits[i].text = "Text";
    b->typeEdits[i].name = b->typeEdits[i].label = "Text";
    b->typeEdits[i].units = units;
  }
  b->threshold.name = b->threshold.label = "Threshold";
  b->threshold.units = units;
  b->threshold.style = QO_UI_FMT_FIXED;
  b->threshold.precision = 3;
  QoUiFmTypeEdit(b->threshold, fm->type);
  b->threshold.change = ThresholdEdited;
  // 2. the satisfaction types
  QoUiChoiceInit(&b->satisfaction, {"Greater Than", "At Least", "Equal To", "At Most", "Less Than"},
                 0);
  // The codes run from 1 (Greater Than) to 5 (Less Than), which leaves 0 for the value DefineApply
  // writes when no test applies.
  for (size_t i = 0; i < b->satisfaction.items.size(); ++i)
    b->satisfaction.items[i].value = static_cast<int32_t>(i) + 1;
  b->defineFom.label = "Define FOM";
  b->defineFom.state.shown = 0;
  // 3. the types and their sub-panels
  QoErr e = 0;
  // The labels are copied into strings first; then both the entries and the list are freed here.
  QoTList* labels = QoFmTypeLabels(e);
  for (int32_t i = 0; labels && i < labels->count; ++i)
    b->labels.emplace_back(static_cast<const char*>(labels->entries[i]));
  if (labels) {
    for (int32_t i = 0; i < labels->count; ++i) QoMMemFree(labels->entries[i], e);
    // Emptied so that the list no longer refers to the freed strings when it is deleted.
    labels->count = 0;
    QoUtListDelete(labels, e);
  }
  QoUiChoiceInit(&b->type, b->labels, -1);
  // Parallel to labels: the same index finds a type's label, its entry in the choice and its
  // settings record.
  b->panels.assign(b->labels.size(), nullptr);
  HidePanel(b);
  // Every type gets its record up front, so settings made for one type survive a switch to another
  // while the page is open.
  for (size_t i = 0; i < b->labels.size(); ++i) {
    QoErr se = 0;
    auto* p = reinterpret_cast<QoTUiFmPanel*>(SendType(b, "UiInit", i, se));
    b->panels[i] = se ? nullptr : p;
    // The Unset callbacks work on b->panel, so it must point at this type's record before the next
    // call.
    b->panel = b->panels[i];
    SendType(b, "UiUnset", i, se);
  }
  b->panel = nullptr;
  HidePanel(b);
  // 4. the object's type and its satisfaction flag
  b->type.selected = -1;
  for (size_t i = 0; fm->type && fm->type->label && i < b->labels.size(); ++i)
    if (b->labels[i] == fm->type->label) b->type.selected = static_cast<int32_t>(i);
  b->type.change = QoUiFmTypeChange;
  b->apply.value = fm->applySatisfaction ? 1 : 0;
  b->apply.change = CheckChanged;
  // 5. the type's widgets
  QoUiFmTypeChange(b);
  // 6. the threshold, kept as stored until the field is edited
  b->storedThreshold = fm->threshold;
  // An integer field shows a stored 2.5 as 2, while storedThreshold keeps 2.5 for DefineApply.
  b->threshold.value =
      b->threshold.valueKind == QO_UI_EDIT_INT ? std::trunc(fm->threshold) : fm->threshold;
  if (!b->satisfaction.state.disabled) QoUiChoiceSetByValue(&b->satisfaction, fm->satisfactionType);
  // Cleared last, because QoUiFmTypeChange sets the flag. An untouched page then writes back the
  // exact stored threshold.
  b->thresholdEdited = 0;
  return qouipage::Record(b);
}

QoWord DefineVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFmDefn>(arg);
  if (!b || b->current < 0) return 0;
  QoErr e = 0;
  const QoWord m = SendType(b, "UiVerify", static_cast<size_t>(b->current), e);
  // An error from the send itself counts as no objection; only a message word from the type's own
  // check is passed on.
  return e ? 0 : m;
}

QoWord DefineApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFmDefn>(arg);
  if (!b || !b->fm) return err = QO_CV_ERR_ARG, 0;
  QoTFmDefinition* fm = b->fm;
  fm->applySatisfaction = !b->apply.state.disabled ? b->apply.value : 0;
  // An unedited threshold is written back from storedThreshold, so the truncation and three
  // decimals of the field cannot alter it.
  if (b->threshold.state.disabled)
    fm->threshold = 0;
  else
    fm->threshold = b->thresholdEdited ? b->threshold.value : b->storedThreshold;
  fm->satisfactionType =
      !b->satisfaction.state.disabled && b->satisfaction.selected >= 0
          ? b->satisfaction.items[static_cast<size_t>(b->satisfaction.selected)].value
          : 0;
  // With no type selected only the satisfaction settings are stored, and the object's type is left
  // alone.
  if (b->current < 0) return QoUiUpdDrawGfx | QoUiUpdGfx;
  const size_t i = static_cast<size_t>(b->current);
  b->panel = b->panels[i];
  QoErr e = 0;
  void* d = reinterpret_cast<void*>(SendType(b, "UiApply", i, e));
  // A failed UiApply gives no usable definition, so null is passed on instead of the returned
  // word.
  if (e) d = nullptr;
  b->definition = d;
  QoFmSetType(path, fm, b->labels[i].c_str(), d, err);
  // what was applied is what the page now holds
  b->storedThreshold = fm->threshold;
  b->thresholdEdited = 0;
  return QoUiUpdDrawGfx | QoUiUpdGfx;
}

QoWord DefineFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = qouipage::Block<QoTUiFmDefn>(arg);
  if (!b) return 0;
  for (size_t i = 0; i < b->panels.size(); ++i) {
    if (!b->panels[i]) continue;
    // PanelFree deletes whatever b->panel points at, so it has to be aimed at each record in turn.
    b->panel = b->panels[i];
    QoErr e = 0;
    SendType(b, "UiFree", i, e);
    if (b->panels[i]) delete b->panels[i];  // a type that took no record back
    b->panels[i] = nullptr;
  }
  // The block and the page record that carries it are separate allocations, and both end here.
  delete b;
  delete rec;
  return 0;
}

const QoTUiLayout& DefineLayout() {
  // Built once, on the first call. Bindings are byte offsets into the page block, and array
  // elements are reached by adding element sizes: the third label sits at typeLabels plus two
  // QoTUiStatic.
  static const QoTUiLayout l = [] {
    using T = QoTUiFmDefn;
    QoTUiLayout x;
    // each label before the control it names, as the generated layout pairs them
    x.bindings = {
        {QO_UI_STATIC, 12973, 1, At(offsetof(T, thresholdLabel)), ""},
        {QO_UI_EDIT, 12972, 1, At(offsetof(T, threshold)), ""},
        {QO_UI_CHOICE, 12968, 1, At(offsetof(T, satisfaction)), ""},
        {QO_UI_CHOICE, 12963, 1, At(offsetof(T, type)), "Definition Type:"},
        {QO_UI_STATIC, 12932, 1, At(offsetof(T, typeLabels)), ""},
        {QO_UI_CHOICE, 12964, 1, At(offsetof(T, typeChoices)), ""},
        {QO_UI_STATIC, 12933, 1, At(offsetof(T, typeLabels) + sizeof(QoTUiStatic)), ""},
        {QO_UI_CHOICE, 12965, 1, At(offsetof(T, typeChoices) + sizeof(QoTUiChoice)), ""},
        {QO_UI_EDIT, 12969, 1, At(offsetof(T, typeEdits)), ""},
        {QO_UI_STATIC, 12934, 1, At(offsetof(T, typeLabels) + 2 * sizeof(QoTUiStatic)), ""},
        {QO_UI_CHOICE, 12966, 1, At(offsetof(T, typeChoices) + 2 * sizeof(QoTUiChoice)), ""},
        {QO_UI_EDIT, 12970, 1, At(offsetof(T, typeEdits) + sizeof(QoTUiEdit)), ""},
        {QO_UI_EDIT, 12971, 1, At(offsetof(T, typeEdits) + 2 * sizeof(QoTUiEdit)), ""},
        {QO_UI_DIALOG_BUTTON, 13009, 1, At(offsetof(T, defineFom)), ""},
        {QO_UI_CHECK, 12967, 1, At(offsetof(T, apply)), "Apply satisfaction"},
    };
    return x;
  }();
  return l;
}

// ---- the report time
QoWord PreGetSvcTimeValByPoint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<QoTRpSvcRequest*>(arg);
  if (!path || !data || !rq) return err = QO_CV_ERR_ARG, 0;
  QoErr e = 0;
  // A time left from an earlier request is released with the function that came with it, before
  // that function is replaced below.
  if (rq->data && rq->freeData) rq->freeData(rq->data, e);
  // Stays null until PreVlApply fills it, so a page closed without applying leaves the request
  // with no time.
  rq->data = nullptr;
  rq->freeData = QoFmFreeReportTime;
  QoTUiSubDialog d;
  d.page = "PreValByPoint";
  d.title = "Report Time";
  // Carries the request to PreVlApply, which puts the chosen time into it.
  d.argument = reinterpret_cast<QoWord>(rq);
  d.objData = data;
  d.modal = 1;
  d.buttons = 1 | 4 | 8;
  if (CQoWndHost* h = QoUiWndHost())
    h->OpenSubDialog(path, d, nullptr);
  else
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__,
                "%s: no window can ask for the report time here", path);
  return 0;
}

QoWord PreVlInit(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiFmPreVl;
  qouicov::Interval(path, b->start, b->stop);
  // The field opens at the start of the interval. The same start and stop are its limits and the
  // bounds PreVlVerify checks.
  QoUiObjField(b->time, "Time", 2, path ? QoUiObjUnitSet(path) : nullptr, b->start, b->start,
               b->stop, 3);
  return qouipage::Record(b);
}
QoWord PreVlVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFmPreVl>(arg);
  if (!b) return 0;
  // Both ends of the interval are accepted.
  if (b->time.value < b->start || b->time.value > b->stop)
    return qouicov::Msg({"Requested time must be within the coverage interval"});
  return 0;
}
QoWord PreVlApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // This callback receives a standalone argument rather than a page record: the page's block is in
  // valueBlock, and the request that PreGetSvcTimeValByPoint supplied is in argument.
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiFmPreVl*>(a->valueBlock) : nullptr;
  auto* rq = a ? reinterpret_cast<QoTRpSvcRequest*>(a->argument) : nullptr;
  if (!b || !rq) return err = QO_CV_ERR_ARG, 0;
  QoErr e = 0;
  if (rq->data && rq->freeData) rq->freeData(rq->data, e);
  auto* t = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  if (!t) return 0;
  *t = b->time.value;
  // The request now owns the number. It is set together with freeData, since memory from
  // QoMMemAlloc has to be released through the matching function.
  rq->data = t;
  rq->freeData = QoFmFreeReportTime;
  return 0;
}

const QoTUiLayout& PreVlLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8001;
    x.bindings = {{QO_UI_EDIT, 13030, 1, At(offsetof(QoTUiFmPreVl, time)), ""}};
    return x;
  }();
  return l;
}

constexpr char kHelpDefine[] = "<cov>Defining_the_Figure_of_Merit";

using AccessDurationRows = qouipage::PageRows<"Access Duration">;
using BasicDefineRows = qouipage::PageRows<"BasicDefine">;
using CoverageTimeRows = qouipage::PageRows<"Coverage Time">;
using DilutionOfPrecisionRows = qouipage::PageRows<"Dilution Of Precision">;
using NAssetCoverageRows = qouipage::PageRows<"N Asset Coverage">;
using NumberOfAccessesRows = qouipage::PageRows<"Number Of Accesses">;
using NumberOfGapsRows = qouipage::PageRows<"Number Of Gaps">;
using PreValByPointRows = qouipage::PageRows<"PreValByPoint">;
using ResponseTimeRows = qouipage::PageRows<"Response Time">;
using RevisitTimeRows = qouipage::PageRows<"Revisit Time">;
// Ties each type's label to its callbacks. The template numbers must agree with the rows of
// kStatTypes and of kCountNames. StatUnset, CountUnset and PanelFree can be shared between types
// because they work only through b->panel and the common widgets.
const QoTMethod kMethods[] = {
    BasicDefineRows::Layout<DefineLayout>(),
    BasicDefineRows::Init(DefineInit),
    BasicDefineRows::Verify(DefineVerify),
    BasicDefineRows::Apply(DefineApply),
    BasicDefineRows::Free(DefineFree),
    BasicDefineRows::Help<kHelpDefine>(),
    AccessDurationRows::Init(StatInit<0>),
    AccessDurationRows::Row<"Set">(StatSet<0>),
    AccessDurationRows::Row<"Unset">(StatUnset),
    AccessDurationRows::Apply(StatApply<0>),
    AccessDurationRows::Free(PanelFree),
    RevisitTimeRows::Init(StatInit<1>),
    RevisitTimeRows::Row<"Set">(StatSet<1>),
    RevisitTimeRows::Row<"Unset">(StatUnset),
    RevisitTimeRows::Apply(StatApply<1>),
    RevisitTimeRows::Free(PanelFree),
    ResponseTimeRows::Init(StatInit<2>),
    ResponseTimeRows::Row<"Set">(StatSet<2>),
    ResponseTimeRows::Row<"Unset">(StatUnset),
    ResponseTimeRows::Apply(StatApply<2>),
    ResponseTimeRows::Free(PanelFree),
    NAssetCoverageRows::Init(StatInit<3>),
    NAssetCoverageRows::Row<"Set">(StatSet<3>),
    NAssetCoverageRows::Row<"Unset">(StatUnset),
    NAssetCoverageRows::Apply(StatApply<3>),
    NAssetCoverageRows::Free(PanelFree),
    DilutionOfPrecisionRows::Init(DopInit),
    DilutionOfPrecisionRows::Row<"Set">(DopSet),
    DilutionOfPrecisionRows::Row<"Unset">(DopUnset),
    DilutionOfPrecisionRows::Apply(DopApply),
    DilutionOfPrecisionRows::Free(PanelFree),
    CoverageTimeRows::Init(CovTimeInit),
    CoverageTimeRows::Row<"Set">(CovTimeSet),
    CoverageTimeRows::Row<"Unset">(CovTimeUnset),
    CoverageTimeRows::Apply(CovTimeApply),
    CoverageTimeRows::Free(PanelFree),
    NumberOfAccessesRows::Init(CountInit<0>),
    NumberOfAccessesRows::Row<"Set">(CountSet),
    NumberOfAccessesRows::Row<"Unset">(CountUnset),
    NumberOfAccessesRows::Apply(CountApply<0>),
    NumberOfAccessesRows::Free(PanelFree),
    NumberOfGapsRows::Init(CountInit<1>),
    NumberOfGapsRows::Row<"Set">(CountSet),
    NumberOfGapsRows::Row<"Unset">(CountUnset),
    NumberOfGapsRows::Apply(CountApply<1>),
    NumberOfGapsRows::Verify(GapsVerify),
    NumberOfGapsRows::Free(PanelFree),
    {"PreGetSvcTimeValByPoint", PreGetSvcTimeValByPoint, 0},
    PreValByPointRows::Layout<PreVlLayout>(),
    PreValByPointRows::Init(PreVlInit),
    PreValByPointRows::Verify(PreVlVerify),
    PreValByPointRows::Apply(PreVlApply),
    PreValByPointRows::Free<QoTUiFmPreVl>(),
};

}  // namespace

void QoUiFmTypeEdit(QoTUiEdit& edit, const QoTFmType* type) {
  edit.dimension = type ? type->dimension : 6;
  // Only kind 1 gives an integer field. Other kinds and a null type give a real one with three
  // decimals and practically no limits; callers that need tighter limits must set them afterwards.
  if (type && type->valueKind == 1) {
    edit.valueKind = QO_UI_EDIT_INT;
    edit.minimum = -kIntLimit;
    edit.maximum = kIntLimit;
  } else {
    edit.valueKind = QO_UI_EDIT_REAL;
    edit.minimum = -1e300;
    edit.maximum = 1e300;
    edit.style = QO_UI_FMT_FIXED;
    edit.precision = 3;
  }
  edit.state.refresh = 1;
}

int32_t QoUiFmTypeChange(void* block) {
  auto* b = static_cast<QoTUiFmDefn*>(block);
  if (!b) return 0;
  const int32_t to = b->type.selected;
  // Picking the same type again changes nothing, so the threshold is not reset.
  if (to == b->current) return 0;
  QoErr e = 0;
  // The outgoing type must save its settings before UiSet runs, because the new type fills the
  // same widgets.
  if (b->current >= 0) {
    b->panel = b->panels[static_cast<size_t>(b->current)];
    SendType(b, "UiUnset", static_cast<size_t>(b->current), e);
  }
  // The old number means nothing for the new type. Marking it as edited makes DefineApply store
  // the field instead of the previous type's storedThreshold; DefineInit undoes both when it opens
  // the page.
  b->threshold.value = 0;
  b->thresholdEdited = 1;
  b->current = to;
  b->panel = to >= 0 && static_cast<size_t>(to) < b->panels.size()
                 ? b->panels[static_cast<size_t>(to)]
                 : nullptr;
  QoTFmType* t = to >= 0 && static_cast<size_t>(to) < b->labels.size()
                     ? Lookup(b->labels[static_cast<size_t>(to)])
                     : nullptr;
  // Must come before UiSet, whose callbacks may retype the threshold or narrow its limits.
  QoUiFmTypeEdit(b->threshold, t);
  for (QoTUiEdit& f : b->typeEdits) QoUiFmTypeEdit(f, t);
  if (t) SendType(b, "UiSet", static_cast<size_t>(to), e);
  // a flag type has nothing to compare with a threshold
  if (t && t->valueKind == 0) {
    // The tick is removed, not just disabled, so it stays off when the user moves on to a type
    // that allows the test.
    b->apply.value = 0;
    Enable(b->apply.state, false);
  } else {
    Enable(b->apply.state, true);
  }
  Release(t);
  b->apply.state.refresh = 1;
  // Comes after the box has been set, since it reads both its tick and its disabled flag.
  CheckRule(b);
  return 0;
}

// Installed as the request's freeData; it releases the number PreVlApply allocated and accepts
// null.
void QoFmFreeReportTime(void* data, QoErr& err) {
  err = 0;
  if (data) QoMMemFree(data, err);
}

const QoTMethod* QoUiFmPageMethods(int32_t* count) {
  // The count is optional. The table is static, so the caller must not free it.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
