/*
 * Helpers for the object pages: they tell the user things, reach units and constraints through the
 * object's own methods, and fill edit, file, colour and marker controls. The lookups turn a method
 * error into null, so callers need to test only the pointer. Two pieces of state outlast a call,
 * the message hook and the remembered environment check, and each has a function that sets or
 * resets it.
 */
#include "pages/objects/QoUiObjUtil.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxMapWin.h"
#include "objects/access/QoIvExt.h"

namespace {
QoTUiObjInfoFn g_info = nullptr;
bool g_iqFound = false;
}  // namespace

void QoUiObjSetInfo(QoTUiObjInfoFn fn) { g_info = fn; }

// A hook gets the lines as they are; without one they are joined by blanks into a single message.
// The text is passed through "%s" because a file name in it may hold percent signs.
void QoUiObjInfo(const std::vector<std::string>& lines) {
  if (g_info) {
    g_info(lines);
    return;
  }
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : " ") + l;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "QoUiObjPages", __LINE__, "%s", text.c_str());
}

// A missing record is reported under the number of the object's class. A null path, a failed
// lookup or a class not listed gives 3.
QoErr QoUiObjNullError(const char* path) {
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  if (!cls || e) return 3;
  const std::string c = cls;
  if (c == "Facility" || c == "Target") return 3000;
  if (c == "AreaTarget") return 3300;
  if (c == "Sensor") return 7000;
  if (c == "Planet") return 12400;
  if (c == "Star") return 12500;
  return 3;
}

QoTList* QoUiObjUnitSet(const char* path) {
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  return e ? nullptr : set;
}

QoTList* QoUiObjConstraints(const char* path) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  return e ? nullptr : l;
}

// Names must match exactly, case included, and the first match wins. A null list or name gives
// null, and null entries are passed over.
QoTIvObjConstraint* QoUiObjFindConstraint(QoTList* list, const char* name) {
  for (int32_t i = 0; list && name && i < list->count; ++i) {
    auto* c = static_cast<QoTIvObjConstraint*>(list->entries[i]);
    if (c && c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

const QoTIvConstraintType* QoUiObjConstraintDef(const char* path, const char* name) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const QoTIvConstraintType*>(
      ExecFirst(path, QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>(name), e));
  return e ? nullptr : t;
}

void QoUiObjSetConstraint(const char* path, const char* name, void* value, QoErr& err) {
  // The edit record lives in this stack frame, so its address is good only during the call.
  QoTIvConstraintEdit ed{name, value, 0};
  err = 0;
  ExecFirst(path, QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
}

void QoUiObjDelConstraint(const char* path, const char* name, QoErr& err) {
  // the record's first field names the constraint
  struct {
    const char* name;
    void* value;
  } r{name, nullptr};
  err = 0;
  ExecFirst(path, QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&r), err);
}

// Puts a blank before each capital except at the start: "SunElevationAngle" gives "Sun Elevation
// Angle" and "AzElMask" gives "Az El Mask".
std::string QoUiObjWords(const char* name) {
  std::string out;
  for (const char* c = name; c && *c; ++c) {
    if (c != name && std::isupper(static_cast<unsigned char>(*c))) out.push_back(' ');
    out.push_back(*c);
  }
  return out;
}

// Gives the item's value, not its position: with item values 1 to 6, position 0 gives 1. Passing
// the present value as fallback keeps it when nothing valid is selected.
int32_t QoUiObjChoiceValue(const QoTUiChoice* choice, int32_t fallback) {
  if (!choice || choice->selected < 0 ||
      choice->selected >= static_cast<int32_t>(choice->items.size()))
    return fallback;
  return choice->items[choice->selected].value;
}

// The value kind and the editable flag are left alone, so a caller that needs an integer or locked
// field sets them itself.
void QoUiObjField(QoTUiEdit& f, const char* name, int32_t dimension, QoTList* units, double value,
                  double minimum, double maximum, int32_t precision) {
  f.name = name;
  f.label = name;
  f.dimension = dimension;
  f.units = units;
  f.value = value;
  f.minimum = minimum;
  f.maximum = maximum;
  f.precision = precision;
  f.style = QO_UI_FMT_FIXED;
  f.state.refresh = 1;
}

// Together with QoUiObjNameOf this splits "/data/a.aem" into "/data" and "a.aem"; without a slash
// the directory is empty and the name is the whole text.
std::string QoUiObjDirOf(const std::string& p) {
  const size_t s = p.find_last_of('/');
  return s == std::string::npos ? std::string() : p.substr(0, s);
}

std::string QoUiObjNameOf(const std::string& p) {
  const size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

void QoUiObjFileField(const char* path, int32_t direction, const std::string& current,
                      const char* none, const char* name, const char* extension, QoTUiEdit& field,
                      QoTUiFile& browse) {
  field.name = field.label = name;
  field.valueKind = QO_UI_EDIT_TEXT;
  // The text leaves out the directory, which only the browse control holds, so the name is chosen
  // there and not typed.
  field.editable = 0;
  field.text = current.empty() ? none : QoUiObjNameOf(current);
  browse.label = "...";
  browse.extensions = {extension};
  if (!current.empty()) {
    browse.directory = QoUiObjDirOf(current);
  } else {
    QoErr e = 0;
    auto* d = reinterpret_cast<const char*>(ExecFirst(path, direction, "Database", 0, e));
    // If the lookup fails, the browse directory stays as it was.
    if (d && !e) browse.directory = d;
  }
}

void QoUiObjColorMarker(const char* path, QoTUiStatic& colorLabel, QoTUiChoice& color,
                        int32_t index, QoTUiStatic& markerLabel, QoTUiChoice& marker,
                        int32_t style) {
  colorLabel.text = "Color:";
  markerLabel.text = "Marker:";
  QoUiColorChoiceInit(path, &color, index);
  QoUiMarkerChoiceInit(path, &marker, style);
}

bool QoUiObjIqCoeff() {
  // Only a hit is remembered: an unset variable is looked up again on each call, while a set one
  // counts until QoUiObjIqCoeffReset, even if it is removed meanwhile.
  if (!g_iqFound) g_iqFound = std::getenv("PYX_IQ_COEFF") != nullptr;
  return g_iqFound;
}

void QoUiObjIqCoeffReset() { g_iqFound = false; }
