/*
 * Helpers that several KELM pages build on. Field setup funnels through one routine that fills an
 * edit's limits, value and format and marks it for refresh; the integer and date variants go
 * through it, so a change there reaches them too. The confirm hook is a single process-wide
 * pointer.
 */
#include "addons/od/pages/QoUiODPage.h"

#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"

namespace {
QoTUiODConfirmFn g_confirm = nullptr;
}

void QoUiODSetConfirm(QoTUiODConfirmFn fn) { g_confirm = fn; }
bool QoUiODConfirm(const std::vector<std::string>& lines) {
  return g_confirm ? g_confirm(lines) : true;
}

QoTUnitsRec QoUiODUnits(const char* path) {
  QoTUnitsRec u{3, 40, 300, 60, 80, nullptr, nullptr, nullptr, nullptr, nullptr};
  QoErr e = 0;
  auto* r = path ? reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e))
                 : nullptr;
  // The defaults are replaced only when the call gave a record and no error; a null path makes no
  // call at all.
  if (r && !e) {
    u = *r;
    u.distAbbrev = u.timeAbbrev = u.dateAbbrev = u.angleAbbrev = u.massAbbrev =
        nullptr;  // not ours
  }
  return u;
}

int32_t QoUiODMetresOrFeet(int32_t distUnit) { return distUnit == 3 || distUnit == 4 ? 3 : 0; }

void QoUiODField(QoTUiEdit& f, const char* name, int32_t dimension, QoTList* units, double value,
                 double minimum, double maximum, int32_t precision, int32_t style) {
  f.name = f.label = name;
  f.valueKind = QO_UI_EDIT_REAL;
  f.dimension = dimension;
  f.units = units;
  f.value = value;
  f.minimum = minimum;
  f.maximum = maximum;
  f.precision = precision;
  f.style = style;
  f.state.refresh = 1;
}

void QoUiODIntField(QoTUiEdit& f, const char* name, int32_t value, int32_t minimum,
                    int32_t maximum) {
  QoUiODField(f, name, 6, nullptr, value, minimum, maximum, 0);
  // Has to follow the shared setup, which stores QO_UI_EDIT_REAL; the other order would lose the
  // integer kind.
  f.valueKind = QO_UI_EDIT_INT;
}

void QoUiODDateField(QoTUiEdit& f, const char* name, QoTList* units, double epSec, double minimum,
                     double maximum) {
  QoUiODField(f, name, 2, units, epSec, minimum, maximum, 3);
}

void QoUiODEnable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}
void QoUiODEnableEdit(QoTUiEdit& f, bool on) {
  QoUiODEnable(f.state, on);
  f.editable = on ? 1 : 0;
}

void QoUiODNumberRows(std::vector<QoTUiListItem>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // Only column 0 is rewritten, and a row without columns gets one first, so renumbering after a
    // deletion keeps the other columns.
    if (rows[i].columns.empty()) rows[i].columns.resize(1);
    rows[i].columns[0] = std::to_string(i + 1);
  }
}

void* QoUiODStandaloneBlock(QoWord arg) {
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  return a ? a->valueBlock : nullptr;
}
