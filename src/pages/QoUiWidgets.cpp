/*
 * Holds the display-free logic behind a page's controls: turning descriptor values into shown text
 * and typed text back into values, and filling and querying choices, trees, sliders, file choosers
 * and pictures. Numbers live in internal units inside the descriptor; formatting converts them
 * outward through Units and ToShown, and parsing converts them back and checks the bounds before
 * storing. Routines that change what a control shows mostly set the descriptor's refresh flag,
 * which the widget list later uses to decide what to load. Colour names, marker styles and the
 * picture folder are fetched from the object tree through ExecFirst.
 */
#include "pages/QoUiWidgets.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGfxMarker.h"
#include "time/QoUtAnim.h"
#include "units/QoUtUnits.h"

namespace {

// The format must consume exactly one double; text beyond 511 characters is cut off.
std::string Fmt(const char* f, double v) {
  char b[512];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool Numeric(const QoTUiEdit& e) { return e.valueKind != QO_UI_EDIT_TEXT; }

// The field's shown unit and the internal one; -1 for a plain number.
void Units(const QoTUiEdit& e, int32_t& shown, int32_t& internal, int32_t& kind) {
  // These defaults mean a plain number: both units stay -1 when the dimension is reserved or there
  // is no units registry, and the converters then pass values through unchanged.
  shown = internal = -1;
  kind = QO_DIM_NUMERIC;
  if (e.dimension == QO_DIM_RESERVED || !QoUtUnitsGetRegistry()) return;
  QoErr err = 0;
  kind = QoUtUnitsGetDimensionKind(e.dimension, err);
  if (err) kind = QO_DIM_NUMERIC;
  // a derived dimension (area, velocity, ...) has no units of its own: its components' units
  // in the field's set say how it is shown
  if (kind == QO_DIM_DERIVED) return;
  internal = QoUtUnitsGetInternalUnit(e.dimension, err);
  if (err) {
    internal = -1;
    kind = QO_DIM_NUMERIC;
    return;
  }
  // A fixed unit wins over the field's unit set, and without either the internal unit is shown.
  shown = e.fixedUnit >= 0 ? e.fixedUnit
          : e.units        ? QoUtUnitsGetUnitInSet(e.dimension, e.units, err)
                           : internal;
  // A failed or empty lookup falls back to the internal unit, so the field shows the stored number
  // unconverted.
  if (err || shown < 0) shown = internal;
}

// A derived dimension's value between the internal units and the field's set; toShown
// picks the direction. The value is left as it is without a set.
double ConvertDerived(const QoTUiEdit& e, double v, bool toShown, QoErr& err) {
  // Without a set this is a success with v unchanged, so err has to be cleared before the early
  // return.
  err = 0;
  if (!e.units) return v;
  QoErr e2 = 0;
  QoTList* internal = QoUtUnitsCreateInternalSet(e2);
  if (!internal) {
    // The creation may give no list and no error code; 1 makes sure the caller still sees a
    // failure.
    err = e2 ? e2 : 1;
    return v;
  }
  double out = v;
  if (toShown)
    QoUtUnitsConvertDerived(e.dimension, internal, &v, e.units, &out, err);
  else
    QoUtUnitsConvertDerived(e.dimension, e.units, &v, internal, &out, err);
  // The temporary set is owned here. Its deletion reports into e2 so that it cannot overwrite the
  // conversion's own err.
  QoUtListDelete(internal, e2);
  return err ? v : out;
}

// Internal value -> the shown unit's number (numeric dimensions).
double ToShown(const QoTUiEdit& e, double v) {
  // A failed conversion is swallowed here and the internal number is shown; ToInternal, the way
  // back, reports the failure instead so that parsing can refuse the entry.
  int32_t shown, internal, kind;
  Units(e, shown, internal, kind);
  QoErr err = 0;
  if (kind == QO_DIM_DERIVED) return ConvertDerived(e, v, true, err);
  if (shown < 0 || shown == internal || kind == QO_DIM_TEXT) return v;
  double out = v;
  QoUtUnitsConvert(&v, internal, &out, shown, err);
  return err ? v : out;
}

// The caller must test err before using the result, since after a failed plain conversion it is
// not a meaningful value.
double ToInternal(const QoTUiEdit& e, double v, QoErr& err) {
  err = 0;
  int32_t shown, internal, kind;
  Units(e, shown, internal, kind);
  if (kind == QO_DIM_DERIVED) return ConvertDerived(e, v, false, err);
  if (shown < 0 || shown == internal || kind == QO_DIM_TEXT) return v;
  double out = v;
  QoUtUnitsConvert(&v, shown, &out, internal, err);
  return out;
}

bool ParseNumber(const std::string& t, double& v) {
  if (t.empty()) return false;
  // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  // Refuses text without a leading number, out-of-range input such as 1e400, and the words inf and
  // nan, which strtod would accept.
  if (end == t.c_str() || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything but blanks after the number refuses the whole text, so "12 abc" is not read as 12.
  return *end == '\0';
}

// A bound as the field shows its values: a date as a date, a number in the field's unit
// with every digit it has (a minimum of 0.0001 is not "0.000").
std::string Bound(const QoTUiEdit& e, double internalValue) {
  if (e.valueKind == QO_UI_EDIT_INT) return std::to_string(static_cast<long long>(internalValue));
  int32_t shown, internal, kind;
  Units(e, shown, internal, kind);
  if (kind == QO_DIM_TEXT && shown >= 0 && std::fabs(internalValue) < 1e12) {
    char in[64], out[512] = "";
    // The 1e12 limit above keeps this text at 26 characters or fewer, well inside the buffer;
    // larger bounds are written as plain numbers below.
    std::snprintf(in, sizeof in, "%.12f", internalValue);
    QoErr err = 0;
    QoUtUnitsConvertText(in, internal, out, shown, err);
    if (!err && out[0]) return Trim(out);
  }
  const double v = ToShown(e, internalValue);
  std::string t = Fmt("%.10g", v);
  return t == "-0" ? "0" : t;
}

// A value that rounds to zero reads "0...", never "-0...": the sign of a rounding remainder
// (an azimuth of -1e-17) is no sign a person should see.
std::string Unsigned0(const char* b, int32_t width, bool left) {
  std::string s = b;
  const size_t minus = s.find('-');
  // Only a minus that is the first non-blank character is a sign; the one in "1e-05" belongs to
  // the exponent and leaves the text alone.
  if (minus == std::string::npos || s.find_first_not_of(' ') != minus) return s;
  // The exponent is cut off before looking for non-zero digits, because its digits say nothing
  // about whether the mantissa rounded to zero.
  const size_t e = s.find_first_of("eE");
  const std::string mantissa =
      s.substr(minus + 1, e == std::string::npos ? std::string::npos : e - minus - 1);
  if (mantissa.find_first_of("123456789") != std::string::npos) return s;
  // With width 8 and three decimals, -1e-17 is printed as "-0.000" plus two blanks; dropping the
  // sign leaves seven characters, and one blank is added on the padded side to make eight again.
  s.erase(minus, 1);
  // the field keeps the width it was asked for
  if (static_cast<int32_t>(s.size()) < width) s.insert(left ? s.size() : 0, 1, ' ');
  return s;
}
}  // namespace

std::string QoUiFormatNumber(double v, int32_t width, int32_t precision, int32_t style,
                             int32_t significant) {
  char b[512];
  // From 1e12 upward the requested style, width and precision are all ignored in favour of
  // exponent form with 12 decimals.
  if (std::fabs(v) >= 1e12) {
    std::snprintf(b, sizeof b, "%.12le", v);
    return b;
  }
  if (style == QO_UI_FMT_FIXED) {
    int32_t p = precision;
    // The decimals follow the size of the number: 123.4 with precision 4 has order 3 and gets one
    // decimal, "123.4", while 0.00123 with precision 3 has order -3 and gets six, "0.001230". Zero
    // is left out because its logarithm is not finite.
    if (significant && v != 0) {
      const double mag = std::log10(std::fabs(v));
      const int32_t order = static_cast<int32_t>(mag < 0 ? std::floor(mag) : std::ceil(mag));
      p = std::max(0, precision - order);
    }
    // Left-justified, so Unsigned0 has to restore a lost character on the right. The clamps matter
    // because printf reads a negative width or precision argument as something else than zero.
    std::snprintf(b, sizeof b, "%-*.*lf", std::max(0, width), std::max(0, std::min(p, 60)), v);
    return Unsigned0(b, width, true);
  }
  if (style == QO_UI_FMT_EXP) {
    std::snprintf(b, sizeof b, "%*.*le", std::max(0, width), std::max(0, std::min(precision, 60)),
                  v);
    return Unsigned0(b, width, false);
  }
  // Any other style gives three decimals and takes no notice of width or precision.
  std::snprintf(b, sizeof b, "%.3lf", v);
  return Unsigned0(b, 0, false);
}

std::string QoUiEditUnitText(const QoTUiEdit& e) {
  if (!Numeric(e) || e.valueKind == QO_UI_EDIT_INT) return "";
  int32_t shown, internal, kind;
  Units(e, shown, internal, kind);
  QoErr err = 0;
  if (kind == QO_DIM_DERIVED) {
    QoTList* set = e.units;
    // An internal set is made only when the field has none, and only that one is deleted below;
    // the field's own set is borrowed.
    QoTList* own = set ? nullptr : QoUtUnitsCreateInternalSet(err);
    char* a = QoUtUnitsGetSetAbbrev(e.dimension, set ? set : own, err);
    // The abbreviation is copied into a string before its buffer is freed.
    std::string t = a && !err ? a : "";
    QoErr e2 = 0;
    QoMMemFree(a, e2);
    if (own) QoUtListDelete(own, e2);
    return t;
  }
  // Dates and durations have no unit label, as their format already says how they read.
  if (shown < 0 || kind == QO_DIM_TEXT) return "";
  const QoTUtDimension* dim = QoUtUnitsFindDimension(e.dimension, err);
  const QoTUtUnit* unit = dim && !err ? QoUtUnitsFindUnit(shown, dim, err) : nullptr;
  return unit && !err && unit->abbrev ? unit->abbrev : "";
}

std::string QoUiEditFormat(const QoTUiEdit& e) {
  // Tested before everything else, so neither the stored text nor the value is shown when the
  // field stands for differing values.
  if (e.multi == QO_UI_MULTI_DIFFER) return "Not Equal";
  if (!Numeric(e)) return e.text;
  if (e.valueKind == QO_UI_EDIT_INT)
    return std::to_string(static_cast<long long>(std::llround(e.value)));
  int32_t shown, internal, kind;
  Units(e, shown, internal, kind);
  if (kind == QO_DIM_TEXT && shown >= 0) {
    // dates and durations: the internal number written in the shown format
    char in[64], out[512] = "";
    std::snprintf(in, sizeof in, "%.12f", e.value);
    QoErr err = 0;
    QoUtUnitsConvertText(in, internal, out, shown, err);
    if (!err && out[0]) return out;
  }
  // The padding that the width asks for is trimmed off again, so the field's text has no blanks at
  // either end.
  return Trim(QoUiFormatNumber(ToShown(e, e.value), e.width, e.precision, e.style, e.significant));
}

std::vector<std::string> QoUiEditParse(QoTUiEdit& e, const std::string& typed) {
  // Text is stored exactly as typed, with its blanks, and cannot be refused.
  if (!Numeric(e)) {
    e.text = typed;
    return {};
  }
  // From here on an empty answer means the value was stored, and otherwise the answer holds the
  // lines to show as an error. e.value is written only at the very end, so a refused entry leaves
  // the old value in place.
  std::string t = Trim(typed);
  int32_t shown, internal, kind;
  Units(e, shown, internal, kind);
  double v = 0;
  // a stop date may be "+" and a duration after its start, in the set's time unit
  if (e.tag == QO_UI_TAG_STOP && e.partner && !t.empty() && t[0] == '+') {
    double d = 0;
    if (!ParseNumber(Trim(t.substr(1)), d))
      return {"\"" + t + "\" is not a duration for " + (e.name.empty() ? "the stop time" : e.name) +
              "."};
    QoErr err = 0;
    // Without a unit set, or when its time unit is the internal one, the typed duration counts as
    // internal already.
    double s = d;
    if (e.units) {
      const int32_t tu = QoUtUnitsGetUnitInSet(1, e.units, err);
      const int32_t ti = QoUtUnitsGetInternalUnit(1, err);
      if (!err && tu >= 0 && tu != ti) QoUtUnitsConvert(&d, tu, &s, ti, err);
    }
    if (err) return {"\"" + t + "\" is not a duration for " + e.name + "."};
    // Both parts are internal here: with a start of 100 and a duration that converts to 20, the
    // stop becomes 120. The bounds below still apply to it.
    v = e.partner->value + s;
  } else if (kind == QO_DIM_TEXT && shown >= 0) {
    char out[512] = "";
    QoErr err = 0;
    // The converter answers the internal number as text, which must then parse as a number in
    // full.
    QoUtUnitsConvertText(t.c_str(), shown, out, internal, err);
    if (err || !ParseNumber(Trim(out), v))
      return {"\"" + t + "\" is not a valid " + (e.name.empty() ? "date" : e.name) + "."};
  } else {
    if (!ParseNumber(t, v))
      return {"\"" + t + "\" is not a number for " + (e.name.empty() ? "this field" : e.name) +
              "."};
    if (e.valueKind == QO_UI_EDIT_INT) {
      // "3.0" passes and "3.5" does not; the range is that of a signed 32-bit integer. Whole
      // numbers skip unit conversion.
      if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
        return {"\"" + t + "\" is not a whole number for " +
                (e.name.empty() ? "this field" : e.name) + "."};
    } else {
      QoErr err = 0;
      v = ToInternal(e, v, err);
      if (err) return {"\"" + t + "\" cannot be converted for " + e.name + "."};
    }
  }
  // the bounds are inclusive and kept in internal units
  if (v < e.minimum || v > e.maximum) {
    char line[512];
    if (e.valueKind == QO_UI_EDIT_INT)
      std::snprintf(line, sizeof line, "Valid range is %lld to %lld",
                    static_cast<long long>(e.minimum), static_cast<long long>(e.maximum));
    else {
      // the upper bound carries the unit the user typed in
      std::string upper = Bound(e, e.maximum);
      const std::string unit = QoUiEditUnitText(e);
      if (!unit.empty()) upper += " " + unit;
      std::snprintf(line, sizeof line, "Valid range is %s to %s.", Bound(e, e.minimum).c_str(),
                    upper.c_str());
    }
    std::vector<std::string> lines;
    // The field's name becomes a heading line that ends in exactly one added colon or the one it
    // already has: "Width" gives "Width:".
    if (!e.name.empty()) lines.push_back(e.name.back() == ':' ? e.name : e.name + ":");
    lines.push_back(line);
    return lines;
  }
  e.value = v;
  return {};
}

// ---- choices
void QoUiChoiceInit(QoTUiChoice* c, const std::vector<std::string>& names, int32_t selected) {
  // Fills the choice with at most 256 names, each item's value being its position. The selection
  // is clamped, so 7 among three names selects 2.
  if (!c) return;
  c->items.clear();
  c->temporary = false;
  for (size_t i = 0; i < names.size() && i < 256; ++i)
    c->items.push_back({names[i], static_cast<int32_t>(i), 0});
  // The inner max keeps the upper limit at 0 for an empty list, since std::clamp needs its low
  // limit not to exceed the high one.
  c->selected = std::clamp<int32_t>(
      selected, 0, std::max<int32_t>(0, static_cast<int32_t>(c->items.size()) - 1));
  c->state.refresh = 1;
}
// Answers the same stored index as QoUiChoiceGetIndex0; the two differ only for a null choice, 1
// here and 0 there.
int32_t QoUiChoiceGetIndex(const QoTUiChoice* c) { return c ? c->selected : 1; }
int32_t QoUiChoiceGetIndex0(const QoTUiChoice* c) { return c ? c->selected : 0; }
void QoUiChoiceSetIndex(QoTUiChoice* c, int32_t index) {
  // An index outside the items changes nothing and asks for no refresh.
  if (!c || index < 0 || index >= static_cast<int32_t>(c->items.size())) return;
  c->selected = index;
  c->state.refresh = 1;
}
bool QoUiChoiceSetByValue(QoTUiChoice* c, int32_t value) {
  if (!c) return false;
  // The first item with the value wins; when none has it, the selection stays as it was and the
  // answer is false.
  for (size_t i = 0; i < c->items.size(); ++i)
    if (c->items[i].value == value) {
      QoUiChoiceSetIndex(c, static_cast<int32_t>(i));
      return true;
    }
  return false;
}
void QoUiChoiceFree(QoTUiChoice* c) {
  // The selected index is left standing while the items go, so readers must check it against the
  // item count.
  if (c) c->items.clear();
}

namespace {
// in name order, with their style codes
const std::pair<const char*, int32_t> kStyles[] = {
    {"Dashed", 1}, {"Dot Dash", 3}, {"Dotted", 2}, {"Long Dash", 4}, {"Solid", 0}};
// The position in this table is the pattern code, so the order must not change, and its length
// must agree with the 0 to 7 clamp in QoUiFillPatternChoiceGet.
const char* const kFills[] = {"Solid",           "VerticalStripe",  "HorizontalStripe",
                              "DiagonalStripe1", "DiagonalStripe2", "Hatch",
                              "DiagonalHatch",   "Screen"};
}  // namespace

void QoUiLineStyleChoiceInit(QoTUiChoice* c, int32_t style) {
  if (!c) return;
  c->items.clear();
  for (auto& [n, v] : kStyles) c->items.push_back({n, v, 0});
  // Position 4 is "Solid" and remains selected when the style code is unknown. Codes differ from
  // positions: style 3 selects position 1, "Dot Dash", and QoUiLineStyleChoiceGet answers 3 again.
  c->selected = 4;
  QoUiChoiceSetByValue(c, style);
  c->state.refresh = 1;
}
int32_t QoUiLineStyleChoiceGet(const QoTUiChoice* c) {
  if (!c || c->selected < 0 || c->selected >= static_cast<int32_t>(c->items.size())) return 0;
  return c->items[c->selected].value;
}
void QoUiLineWidthChoiceInit(QoTUiChoice* c, double w) {
  // Picks the nearest of the widths 1 to 5, halves going down: 2.5 selects "2" and 2.6 selects
  // "3". Anything above 4.5 selects "5".
  QoUiChoiceInit(c, {"1", "2", "3", "4", "5"},
                 w <= 1.5   ? 0
                 : w <= 2.5 ? 1
                 : w <= 3.5 ? 2
                 : w <= 4.5 ? 3
                            : 4);
}
double QoUiLineWidthChoiceGet(const QoTUiChoice* c) {
  // The reverse of the initialisation: position 0 is width 1.0 and position 4 is 5.0.
  return c ? 1.0 + std::clamp(c->selected, 0, 4) : 1.0;
}
void QoUiFillPatternChoiceInit(QoTUiChoice* c, int32_t pattern) {
  QoUiChoiceInit(c, std::vector<std::string>(std::begin(kFills), std::end(kFills)), pattern);
}
int32_t QoUiFillPatternChoiceGet(const QoTUiChoice* c) {
  return c ? std::clamp(c->selected, 0, 7) : 0;
}

void QoUiColorChoiceInit(const char* path, QoTUiChoice* choice, int32_t index) {
  QoErr e = 0;
  auto* names =
      reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e));
  std::vector<std::string> items;
  // The names end at a null pointer; a failed call or a null answer gives an empty choice.
  for (int32_t i = 0; names && !e && names[i] && i < 256; ++i) items.emplace_back(names[i]);
  QoUiChoiceInit(choice, items, 0);
  // An unknown colour keeps the first item. Passing the index to QoUiChoiceInit would instead
  // clamp one that is too large to the last item. The choice must not be null here.
  if (index >= 0 && index < static_cast<int32_t>(choice->items.size())) choice->selected = index;
}

void QoUiMarkerChoiceInit(const char* path, QoTUiChoice* choice, int32_t style) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "MarkerList", 0, e));
  choice->items.clear();
  for (int32_t i = 0; list && !e && i < list->count && i < 256; ++i) {
    auto* s = static_cast<const QoTGfxMarkerStyle*>(list->entries[i]);
    // Null entries are skipped, so an item's position may differ from its place in the marker
    // list; the style is therefore kept as the item's value and looked up by it.
    if (!s) continue;
    QoTUiChoiceItem item;
    item.text = s->name ? s->name : "";
    item.value = s->id;
    choice->items.push_back(item);
  }
  choice->selected = 0;
  QoUiChoiceSetByValue(choice, style);
  choice->state.refresh = 1;
}

// ---- object trees
namespace {
void Walk(std::vector<QoTUiObjTreeNode>& nodes, std::vector<QoTUiObjTreeNode*>& out, int depth) {
  // Roots are depth 0, so nodes below depth 64 are left out, which also bounds the recursion.
  if (depth > 64) return;
  for (QoTUiObjTreeNode& n : nodes) {
    // A node comes before its children, the same order in which the control numbers the tree's
    // rows. The pointers lead into the node vectors and hold only until those are changed.
    out.push_back(&n);
    Walk(n.children, out, depth + 1);
  }
}
}  // namespace

std::vector<QoTUiObjTreeNode*> QoUiObjTreeNodes(std::vector<QoTUiObjTreeNode>& roots) {
  std::vector<QoTUiObjTreeNode*> out;
  Walk(roots, out, 0);
  return out;
}

std::vector<QoTUiObjTreeNode*> QoUiObjTreeGetSelected(std::vector<QoTUiObjTreeNode>& roots) {
  std::vector<QoTUiObjTreeNode*> out;
  for (QoTUiObjTreeNode* n : QoUiObjTreeNodes(roots))
    if (n->selected) out.push_back(n);
  return out;
}

namespace {
// Appends the selected nodes under `nodes`, each after its ancestors (`path`) not yet listed.
void WalkSelected(std::vector<QoTUiObjTreeNode>& nodes, std::vector<QoTUiObjTreeNode*>& path,
                  size_t& listed, std::vector<QoTUiObjTreeNode*>& out) {
  // path holds the ancestors of the current nodes, and listed tells how many of them, counted from
  // the root, are already in out.
  if (path.size() > 64) return;
  for (QoTUiObjTreeNode& n : nodes) {
    path.push_back(&n);
    if (n.selected) {
      // ancestors from the first one not yet listed down to the node itself
      out.insert(out.end(), path.begin() + static_cast<std::ptrdiff_t>(listed), path.end());
      // If A has the selected children B and C, B adds A and B and sets listed to 2; after B is
      // popped it drops to 1, so C adds only itself and the answer is A, B, C.
      listed = path.size();
    }
    WalkSelected(n.children, path, listed, out);
    path.pop_back();
    // A node that has left the path no longer counts as listed; otherwise its next sibling would
    // be skipped.
    if (listed > path.size()) listed = path.size();
  }
}
bool FreeNode(std::vector<QoTUiObjTreeNode>& nodes, const QoTUiObjTreeNode* node, int depth) {
  if (depth > 64) return false;
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    // The node is matched by address, not by content. Erasing takes its whole subtree along and
    // invalidates the iterator, hence the immediate return.
    if (&*it == node) {
      nodes.erase(it);
      return true;
    }
    if (FreeNode(it->children, node, depth + 1)) return true;
  }
  return false;
}
}  // namespace

std::vector<QoTUiObjTreeNode*> QoUiObjTreeGetSelectedWithParents(
    std::vector<QoTUiObjTreeNode>& roots) {
  std::vector<QoTUiObjTreeNode*> out, path;
  size_t listed = 0;
  WalkSelected(roots, path, listed, out);
  return out;
}

void QoUiObjTreeSetCallback(QoTUiList* tree, int32_t lock) {
  if (!tree) return;
  // A non-zero lock disables the nodes and zero enables them.
  for (QoTUiObjTreeNode* n : QoUiObjTreeNodes(tree->nodes)) n->enabled = lock ? 0 : 1;
  tree->state.refresh = 1;
}

int32_t QoUiObjTreeNodeFree(std::vector<QoTUiObjTreeNode>& roots, const QoTUiObjTreeNode* node) {
  // A null node stands for the whole tree. Otherwise the answer is 0 when the node is not found.
  if (!node) {
    roots.clear();
    return 1;
  }
  return FreeNode(roots, node, 0) ? 1 : 0;
}

// ---- sliders
namespace {
// A slider whose maximum reaches the largest 32-bit integer runs in percent of its span. Position
// and value must both decide by this test, or reading back would not match what was shown.
bool Percent(const QoTUiSlider& s) { return s.maximum >= 2147483647.0; }
}  // namespace

int32_t QoUiSliderPosition(const QoTUiSlider& s, int32_t& low, int32_t& high) {
  if (Percent(s)) {
    low = 0;
    high = 100;
    const double span = s.maximum - s.minimum;
    // An empty or reversed span has no percentage, and dividing by zero must be avoided.
    if (span <= 0) return 0;
    return static_cast<int32_t>(
        std::lround(std::clamp((s.value - s.minimum) * 100.0 / span, 0.0, 100.0)));
  }
  // Limits are rounded down and held to 32 bits, then the rounded value is clamped to them: with
  // limits 0.5 and 9.7 the slider runs from 0 to 9, and 9.6 stands at 9.
  low = static_cast<int32_t>(std::max(-2147483648.0, std::floor(s.minimum)));
  high = static_cast<int32_t>(std::min(2147483647.0, std::floor(s.maximum)));
  return static_cast<int32_t>(
      std::clamp(std::llround(s.value), static_cast<long long>(low), static_cast<long long>(high)));
}

double QoUiSliderValue(const QoTUiSlider& s, int32_t position) {
  // With a range of 0 to 4e9, position 25 gives 1e9, and QoUiSliderPosition turns 1e9 into 25
  // again. Values between whole percents cannot be reached by the slider.
  if (Percent(s)) return s.minimum + (s.maximum - s.minimum) * position / 100.0;
  return position;
}

// ---- files
bool QoUiFileAccepted(const QoTUiFile& f, const std::string& path) {
  // No extensions, or an empty first one, accept every path.
  if (f.extensions.empty() || f.extensions.front().empty()) return true;
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // The extension is taken from the last dot of the base name and includes that dot: "x.tar.gz"
  // gives ".gz", while a dot in a folder name does not count. Listed extensions need their dot to
  // match.
  const std::string ext = dot == std::string::npos ? "" : base.substr(dot);
  for (const std::string& e : f.extensions) {
    if (e == ".*") return true;
    if (!e.empty() && !ext.empty() && strcasecmp(e.c_str(), ext.c_str()) == 0) return true;
  }
  return false;
}

int32_t QoUiFileChosen(QoTUiFile& f, const std::vector<std::string>& paths, void* block) {
  int32_t calls = 0;
  for (const std::string& p : paths) {
    // A refused path is passed over without being counted, so even a single-file chooser goes on
    // to the next one. Mode 2 picks directories and has no extension check.
    if (f.mode != 2 && !QoUiFileAccepted(f, p)) continue;
    const size_t slash = p.rfind('/');
    if (f.mode == 2) {
      f.directory = p;
      while (f.directory.size() > 1 && f.directory.back() == '/') f.directory.pop_back();
    } else {
      // "a.txt" gives the directory ".", "/a.txt" gives "/", and "/d/a.txt" gives "/d".
      f.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
      f.file = slash == std::string::npos ? p : p.substr(slash + 1);
    }
    f.state.refresh = 1;
    // Called once per accepted path while the descriptor holds it; the next path overwrites
    // directory and file, so the callback has to take them now.
    if (f.change) f.change(block);
    ++calls;
    if (!f.several) break;
  }
  return calls;
}

// ---- update masks
void QoUiApplyUpdateMask(const char* path, int32_t mask, QoErr& err) {
  // err reports only a null path; the outcome of the individual steps is not passed on.
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoErr e = 0;
  // The upper half of the mask carries the event bits, sent only when bit 0 is set as well:
  // 0x00050001 notifies with events 5. The second mask removes the sign bits that the shift may
  // bring in.
  const int32_t events = (mask >> 16) & 0xFFFF;
  if ((mask & 1) && events) QoUtRefNotify(path, events, e);
  // the drawings are rebuilt before the maps repaint: a repaint first would show the old
  // drawing and mark it clean, so the new one would wait for the next change
  if (mask & (QoUiUpdDrawGfx | QoUiUpdDrawGfxDown)) Exec(path, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  if (mask & QoUiUpdDrawGfxDown) Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  if (mask & QoUiUpdProjGfx) Exec(path, QO_UPLOCAL, "UpdateProjGfx", 0, nullptr, e);
  if (mask & QoUiUpdGfx) Exec(path, QO_UPLOCAL, "UpdateGfx", 0, nullptr, e);
  if (mask & QoUiUpdAnimFrame) QoUtAnimCycle();
}

// ---- numbers in columns and date pairs
std::string QoUiDoubleToStr(double value, int32_t intWidth, int32_t fracWidth, const char* format) {
  std::string t = Fmt(format ? format : "%.2lf", value);
  // Widths are measured around the decimal point so that columns line up on it: 3.5 with widths 4
  // and 3 prints as "3.50", gets three blanks in front and one behind. Longer parts are not cut.
  const size_t point = t.find('.');
  const size_t before = point == std::string::npos ? t.size() : point;
  const size_t after = point == std::string::npos ? 0 : t.size() - point - 1;
  if (intWidth > 0 && before < static_cast<size_t>(intWidth))
    t.insert(0, static_cast<size_t>(intWidth) - before, ' ');
  if (fracWidth > 0 && after < static_cast<size_t>(fracWidth))
    t.append(static_cast<size_t>(fracWidth) - after, ' ');
  return t;
}

void QoUiShiftStopTime(double newStart, double& previousStart, QoTUiEdit& stop) {
  // The stop moves only when the start passes it, and then keeps the old duration: with a stop of
  // 20, moving the start from 10 to 30 gives 30 + 10 = 40, while moving it to 15 leaves 20.
  if (newStart > stop.value) {
    stop.value = newStart + std::fabs(stop.value - previousStart);
    stop.state.refresh = 1;
  }
  // Updated even when the stop stayed, so the next shift measures the duration from the current
  // start.
  previousStart = newStart;
}

// ---- pictures
bool QoUiFindPixmap(const char* home, const std::string& file, std::string& out) {
  // Cleared first, so a failed search never leaves an earlier path behind.
  out.clear();
  if (!home || !*home || file.empty()) return false;
  const std::string path = std::string(home) + "/PyxData/Pixmaps/" + file;
  // a folder of that name opens as well, yet is no picture
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0)
    return false;
  out = path;
  return true;
}

std::string QoUiBitmapPath(const std::string& name) {
  if (name.empty()) return "";
  std::string file = name;
  // a name that ends in one of our picture endings is taken as it is
  bool ended = false;
  // Endings are compared without regard to case as the last four characters; the size test keeps
  // the subtraction from running past the start of a short name.
  for (const char* const* x = QoUiPixmapExtList(); *x && !ended; ++x)
    ended = file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, *x) == 0;
  // "logo" becomes "logo.bmp", and so "logo.gif" becomes "logo.gif.bmp", as its ending is not in
  // the list.
  if (!ended) file += ".bmp";
  QoErr e = 0;
  // the Application answers Home from below the root
  const auto* home = reinterpret_cast<const char*>(ExecFirst("/", QO_DOWN, "Home", 0, e));
  std::string out;
  // Without a home the search fails and out stays empty, which is the answer for a picture that
  // was not found.
  QoUiFindPixmap(home && !e ? home : nullptr, file, out);
  return out;
}

void QoUiDrawingExtent(const QoTUiDrawing& d, int32_t& width, int32_t& height) {
  // The extent is at least 55 by 55, even for an empty drawing. Texts count by their position
  // only, not their length; a farthest point of (120, 30) gives 125 by 55.
  int32_t w = 50, h = 50;
  for (const QoTUiDrawText& t : d.texts) w = std::max(w, t.x), h = std::max(h, t.y);
  for (const QoTUiDrawPolygon& p : d.polygons)
    for (const auto& [x, y] : p.points) w = std::max(w, x), h = std::max(h, y);
  width = w + 5;
  height = h + 5;
}

const char* const* QoUiPixmapExtList() {
  // The list ends in a null pointer, and entries must be four characters long with their dot,
  // since QoUiBitmapPath compares exactly that many.
  static const char* const kExt[] = {".png", ".bmp", nullptr};
  return kExt;
}
