/*
 * Builds the page blocks for an antenna's display settings and writes the user's edits back into
 * the owner's live graphics record. Each page has a layout built once and shared, an init that
 * copies the record into a new block, and an apply that copies the block back. The pattern and
 * contour applies then recompute the contour lines, sampling the antenna again where the grid or
 * frequency may have changed. The contour page edits its own copies of the levels, one set per
 * contour type, and its control callbacks keep copies, visible list and attribute fields in step
 * until apply.
 */
#include "addons/comm/pages/QoUiAntGfx.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "addons/comm/pages/QoUiCommUtil.h"
#include "core/QoMMem.h"
#include "graphics/QoGxSeg.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

// Value kinds for fields that are given the owner's unit set; counts and contour levels use
// another kind and pass no units.
constexpr int32_t kAngle = 3, kFrequency = 10;
constexpr double kPi = 3.141592653589793;
// Serves twice in Add: as the smallest usable step size and as the distance within which two
// levels count as the same.
constexpr double kClose = 1e-6;
// Limits what a single Add may generate, not the length of the list.
constexpr int32_t kMaxLevels = 100;
constexpr char kHelpPattern[] = "<comm>Pattern_Settings";
constexpr char kHelpBoresight[] = "<comm>Boresight_Graphics_Options";
constexpr char kHelpContour[] = "<comm>Contour_Properties";

// The handler answers with the address of the owner's slot, so the result is dereferenced once
// more. Null comes back on an error, on no answer and on an empty slot alike, and callers must
// check for it.
QoTAntGfx* Gfx(const char* path) {
  QoErr e = 0;
  auto** g = reinterpret_cast<QoTAntGfx**>(ExecFirst(path, QO_UPLOCAL, "GetAntGfx", 0, e));
  return !e && g ? *g : nullptr;
}
// Only an answer of exactly 1 without an error counts as complex; a failed call therefore disables
// or withholds the pages.
bool Complex(const char* path) {
  QoErr e = 0;
  const QoWord on = ExecFirst(path, QO_LOCAL, "ShowAntGfx", 0, e);
  return !e && on == 1;
}
QoTAntenna* Antenna(const char* path) {
  QoErr e = 0;
  auto** a = reinterpret_cast<QoTAntenna**>(ExecFirst(path, QO_LOCAL, "GetAntennaData", 0, e));
  return !e && a ? *a : nullptr;
}
// Drops both the answer and the error, so a failing notification does not stop the apply that sent
// it.
void Send(const char* path, int32_t dir, const char* msg) {
  QoErr e = 0;
  ExecFirst(path, dir, msg, 0, e);
}

// The pattern again and the contours of the active type: gain levels as they are, EIRP
// levels less the power.
void Recontour(const char* path, QoTAntGfx* gfx, bool resample) {
  // A failed resample returns before the contours are computed. A failed power query does not: it
  // leaves the offset at 0, and the error is cleared so that the contour step starts fresh.
  QoErr e = 0;
  if (resample) {
    QoTAntGenRequest req{Antenna(path), gfx};
    ExecFirst(path, QO_LOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&req), e);
    if (e) return;
  }
  double offset = 0;
  // Kind 1 is the EIRP type: with a power of 10 the offset becomes -10. Other kinds pass 0.
  if (gfx->contourKind == 1) {
    const auto* pw = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetPower", 0, e));
    offset = !e && pw ? -*pw : 0.0;
  }
  e = 0;
  QoAntGfxComputeContours(gfx, offset, nullptr, 1, e);
}

// ---- Pattern
const QoTUiLayout& PatternLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    // Labels and fields are parallel arrays, so entry i of each is reached by stepping whole
    // elements from the array's offset.
    for (int i = 0; i < 6; ++i)
      x.Labelled(offsetof(QoTUiAntPat, labels) + i * sizeof(QoTUiStatic),
                 offsetof(QoTUiAntPat, fields) + i * sizeof(QoTUiEdit));
    return x.Layout();
  }();
  return l;
}

// The six fields are two groups of three, count, minimum and maximum, for the first and then the
// second axis; verify and apply rely on this order. Without a graphics record or grid the values
// start at 0.
QoWord PatternInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = 3, 0;
  auto* b = new QoTUiAntPat;
  const QoTAntenna* a = Antenna(path);
  // A missing antenna or type falls back to azimuth and elevation labels.
  b->rectangular = !a || !a->type || a->type->coordCode == QO_ANT_RECTANGULAR ? 1 : 0;
  static const char* const kRect[6] = {"Number of Azimuth Points:", "Minimum Azimuth",
                                       "Maximum Azimuth",           "Number of Elevation Points",
                                       "Minimum Elevation",         "Maximum Elevation"};
  static const char* const kPolar[6] = {"Number of Phi Points:",  "Minimum Phi",   "Maximum Phi",
                                        "Number of Theta Points", "Minimum Theta", "Maximum Theta"};
  const char* const* labels = b->rectangular ? kRect : kPolar;
  const QoTAntGfx* gfx = Gfx(path);
  const QoTAntPatGrid* g = gfx ? gfx->grid : nullptr;
  const double values[6] = {g ? double(g->azCount) : 0, g ? g->minAz : 0, g ? g->maxAz : 0,
                            g ? double(g->elCount) : 0, g ? g->minEl : 0, g ? g->maxEl : 0};
  // Limits in radians: both rectangular axes run from -pi to pi, while polar phi may reach 2 pi
  // and theta runs from 0 to pi.
  const double lo1 = -kPi, hi1 = b->rectangular ? kPi : 2 * kPi;
  const double lo2 = b->rectangular ? -kPi : 0.0, hi2 = kPi;
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < 6; ++i) {
    b->labels[i].text = labels[i];
    std::string name = labels[i];
    // Some labels end in a colon and some do not; the field's name drops it, so "Number of Phi
    // Points:" becomes "Number of Phi Points".
    if (name.back() == ':') name.pop_back();
    // Indices 0 and 3 are the point counts: whole numbers without units, capped at the largest
    // value an int32_t holds because apply casts them to that type.
    if (i % 3 == 0) {
      QoUiObjField(b->fields[i], name.c_str(), 6, nullptr, values[i], 0, 2147483647.0, 0);
      b->fields[i].valueKind = QO_UI_EDIT_INT;
    } else {
      QoUiObjField(b->fields[i], name.c_str(), kAngle, units, values[i], i < 3 ? lo1 : lo2,
                   i < 3 ? hi1 : hi2, 4);
    }
  }
  b->enabled = Complex(path) ? 1 : 0;
  for (QoTUiEdit& f : b->fields) qouicomm::On(f.state, b->enabled);
  return qouipage::Record(b);
}

// Returns 0 when the ranges are acceptable, otherwise the address of the message inside the block,
// which is valid only as long as the block. Nothing is checked when the model is not complex, as
// apply then has nothing to write.
QoWord PatternVerify(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAntPat>(arg);
  if (!b || !Complex(path)) return 0;
  b->msg = {};
  char line[400];
  const char* names[2][2] = {{"Azimuth", "Phi"}, {"Elevation", "Theta"}};
  for (int axis = 0; axis < 2; ++axis) {
    // Fields 1 and 2 are the first axis's range, 4 and 5 the second's. The minimum must be
    // strictly smaller, so an equal pair is refused too.
    if (b->fields[axis * 3 + 1].value < b->fields[axis * 3 + 2].value) continue;
    const char* n = names[axis][b->rectangular ? 0 : 1];
    std::snprintf(line, sizeof line, "Minimum %s greater than maximum %s", n, n);
    b->msg.lines = {line};  // the second axis's message wins
  }
  return b->msg.lines.empty() ? 0 : reinterpret_cast<QoWord>(&b->msg);
}

// Replaces the grid's dimensions and always samples the antenna again, since the old samples
// belong to the old grid.
QoWord PatternApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAntPat>(arg);
  QoTAntGfx* gfx = Gfx(path);
  if (!b || !b->enabled || !gfx || !gfx->grid) return 0;
  Send(path, QO_UPLOCAL, "SetBusy");
  QoTAntPatGrid* g = gfx->grid;
  QoErr e = 0;
  // Must come before the new counts are stored, so that the old pattern is released while the grid
  // still describes it.
  QoAntGfxFreePattern(g, e);
  g->azCount = static_cast<int32_t>(b->fields[0].value);
  g->minAz = b->fields[1].value, g->maxAz = b->fields[2].value;
  g->elCount = static_cast<int32_t>(b->fields[3].value);
  g->minEl = b->fields[4].value, g->maxEl = b->fields[5].value;
  Recontour(path, gfx, true);
  Send(path, QO_UPLOCAL, "SetNotBusy");
  return QoUiUpdGfx;
}

// ---- Boresight
const QoTUiLayout& BoresightLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    x.Add(QO_UI_CHECK, offsetof(QoTUiAntBore, show), "Show Boresight");
    x.Labelled(offsetof(QoTUiAntBore, colorLabel), offsetof(QoTUiAntBore, color), QO_UI_CHOICE);
    x.Labelled(offsetof(QoTUiAntBore, markerLabel), offsetof(QoTUiAntBore, marker), QO_UI_CHOICE);
    return x.Layout();
  }();
  return l;
}

// Starts from zeros when the owner has no graphics record. When the model is not complex the three
// controls are switched off, and apply later tests the same enabled flag.
QoWord BoresightInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = 3, 0;
  auto* b = new QoTUiAntBore;
  const QoTAntGfx* gfx = Gfx(path);
  b->show.value = gfx ? gfx->showBoresight : 0;
  b->show.label = "Show Boresight";
  QoUiObjColorMarker(path, b->colorLabel, b->color, gfx ? gfx->boresightColor : 0, b->markerLabel,
                     b->marker, gfx ? gfx->boresightMarker : 0);
  b->enabled = Complex(path) ? 1 : 0;
  for (QoTUiWidgetState* s : {&b->show.state, &b->color.state, &b->marker.state})
    qouicomm::On(*s, b->enabled);
  return qouipage::Record(b);
}

// Changes only the record's marker settings; the contour lines do not depend on them, so nothing
// is recomputed. The current colour and marker are handed to the choice readers along with the
// controls.
QoWord BoresightApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAntBore>(arg);
  QoTAntGfx* gfx = Gfx(path);
  if (!b || !gfx || !b->enabled) return 0;
  gfx->showBoresight = b->show.value ? 1 : 0;
  gfx->boresightColor = QoUiObjChoiceValue(&b->color, gfx->boresightColor);
  gfx->boresightMarker = QoUiObjChoiceValue(&b->marker, gfx->boresightMarker);
  return 0;
}

// ---- Contour
QoTUiAntCnt* CN(void* block) { return static_cast<QoTUiAntCnt*>(block); }

// Returns a reference into the page's copies, so edits through it stay on the page until apply.
// The shown index must be valid: init guarantees at least one type, and the type callback rejects
// an index outside the copies.
std::vector<QoTUiAntLevel>& ShownLevels(QoTUiAntCnt* b) { return b->copies[size_t(b->shown)]; }

// The page's enabled flag overrides the argument, so a disabled page cannot have its attribute
// controls switched on.
void Attributes(QoTUiAntCnt* b, bool on) {
  for (QoTUiWidgetState* s :
       {&b->colorLabel.state, &b->color.state, &b->styleLabel.state, &b->style.state,
        &b->widthLabel.state, &b->width.state, &b->numbered.state})
    qouicomm::On(*s, on && b->enabled);
}

// Rebuilds the list from the shown type's levels in the same order, so row i is level i; the other
// callbacks index the copies by row on that basis. Call it after every change to the levels or to
// the shown type.
void Rows(QoTUiAntCnt* b) {
  b->levels.rows.clear();
  for (const QoTUiAntLevel& l : ShownLevels(b)) {
    QoTUiListItem r;
    r.columns = {qouicomm::Num("%.3f", l.value)};
    b->levels.rows.push_back(std::move(r));
  }
  b->levels.current = 0;
  qouicomm::Rebuilt(b->levels);
  // Clearing the selection keeps a later store from writing the old row's attributes into
  // whichever level now has that index.
  b->selected = -1;
  Attributes(b, false);
  qouicomm::On(b->remove.state, false);
  qouicomm::On(b->removeAll.state, b->enabled && !ShownLevels(b).empty());
}

// The attribute fields into the level of the selected row.
void StoreAttributes(QoTUiAntCnt* b) {
  std::vector<QoTUiAntLevel>& v = ShownLevels(b);
  if (b->selected < 0 || b->selected >= static_cast<int32_t>(v.size())) return;
  QoTUiAntLevel& l = v[size_t(b->selected)];
  l.color = QoUiObjChoiceValue(&b->color, l.color);
  l.lineStyle = QoUiLineStyleChoiceGet(&b->style);
  l.lineWidth = QoUiLineWidthChoiceGet(&b->width);
  l.numbered = b->numbered.value ? 1 : 0;
}

// The range fields and the single level field exclude each other: index 1 shows the level, any
// other index shows start, stop and step.
void ShowMethod(QoTUiAntCnt* b) {
  const bool explicitLevel = QoUiChoiceGetIndex0(&b->method) == 1;
  for (QoTUiWidgetState* s : {&b->startLabel.state, &b->start.state, &b->stopLabel.state,
                              &b->stop.state, &b->stepLabel.state, &b->step.state})
    qouicomm::Shown(*s, !explicitLevel);
  qouicomm::Shown(b->levelLabel.state, explicitLevel);
  qouicomm::Shown(b->level.state, explicitLevel);
}

const QoTUiLayout& ContourLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    using B = QoTUiAntCnt;
    x.Add(QO_UI_CHECK, offsetof(B, show), "Show Contours");
    x.Labelled(offsetof(B, freqLabel), offsetof(B, frequency));
    x.Labelled(offsetof(B, typeLabel), offsetof(B, type), QO_UI_CHOICE);
    x.Labelled(offsetof(B, methodLabel), offsetof(B, method), QO_UI_CHOICE);
    x.Labelled(offsetof(B, startLabel), offsetof(B, start));
    x.Labelled(offsetof(B, stopLabel), offsetof(B, stop));
    x.Labelled(offsetof(B, stepLabel), offsetof(B, step));
    x.Labelled(offsetof(B, levelLabel), offsetof(B, level));
    x.Add(QO_UI_BUTTON, offsetof(B, add));
    x.Add(QO_UI_CHECK, offsetof(B, relative), "Relative to Maximum");
    x.Labelled(offsetof(B, listLabel), offsetof(B, levels), QO_UI_LIST);
    x.Labelled(offsetof(B, colorLabel), offsetof(B, color), QO_UI_CHOICE);
    x.Labelled(offsetof(B, styleLabel), offsetof(B, style), QO_UI_CHOICE);
    x.Labelled(offsetof(B, widthLabel), offsetof(B, width), QO_UI_CHOICE);
    x.Add(QO_UI_CHECK, offsetof(B, numbered), "Numbered");
    x.Add(QO_UI_BUTTON, offsetof(B, remove));
    x.Add(QO_UI_BUTTON, offsetof(B, removeAll));
    return x.Layout();
  }();
  return l;
}

void Label(QoTUiStatic& s, const char* t) { s.text = t; }

QoWord ContourInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = 3, 0;
  // contours are drawn for the complex models only: for another model the page is not
  // offered (no record and no error), rather than shown greyed under a warning box
  if (!Complex(path)) return 0;
  auto* b = new QoTUiAntCnt;
  // The control callbacks receive only the block, so the path is kept in it for the colour choice
  // to use later.
  b->path = path;
  const QoTAntGfx* gfx = Gfx(path);
  QoTList* units = QoUiObjUnitSet(path);
  b->show.value = gfx ? gfx->showContours : 0;
  b->show.label = "Show Contours";
  b->relative.value = gfx ? gfx->relative : 0;
  b->relative.label = "Relative to Maximum";
  Label(b->freqLabel, "Frequency:");
  QoUiObjField(b->frequency, "Frequency", kFrequency, units, gfx ? gfx->frequency : 0.0, 0.0,
               1.0e11, 4);
  // the types the owner offers, each with the page's copy of its levels
  QoErr e = 0;
  auto* offered =
      reinterpret_cast<QoTUiAntContours*>(ExecFirst(path, QO_LOCAL, "UiAntGetContours", 0, e));
  std::vector<std::string> names;
  for (int32_t i = 0; offered && !e && i < offered->count; ++i) {
    names.emplace_back(offered->rows[i].label);
    b->kinds.push_back(offered->rows[i].code);
  }
  // Can be freed here because the labels were copied into strings and the codes into the block. It
  // is released even when the call reported an error.
  if (offered) QoMMemFree(offered, e);
  // With no types offered the page still gets one, gain with code 0, so that index 0 exists in
  // both kinds and copies.
  if (b->kinds.empty()) {
    names = {"Gain (dBi)"};
    b->kinds = {0};
  }
  // Kinds and copies run in parallel: copies[i] holds the levels of kinds[i], and stays empty if
  // the record has none for it.
  b->copies.resize(b->kinds.size());
  for (int32_t i = 0; gfx && gfx->contourTypes && i < gfx->contourTypes->count; ++i) {
    const auto* t = static_cast<const QoTAntContourType*>(gfx->contourTypes->entries[i]);
    const auto k = std::find(b->kinds.begin(), b->kinds.end(), t ? t->kind : -1);
    // A type in the record that the owner does not offer is left out of the page.
    if (k == b->kinds.end() || !t->levels) continue;
    std::vector<QoTUiAntLevel>& v = b->copies[size_t(k - b->kinds.begin())];
    // The record's shown flag is what the page edits as numbered; apply writes it back to the same
    // position.
    for (int32_t j = 0; j < t->levels->count; ++j)
      if (const auto* l = static_cast<const QoTAntContourLevel*>(t->levels->entries[j]))
        v.push_back({l->value, l->color, l->lineStyle, l->lineWidth, l->shown});
    // Add inserts by binary search, which needs ascending values, so the record's own order is not
    // relied on.
    std::sort(v.begin(), v.end(),
              [](const QoTUiAntLevel& a, const QoTUiAntLevel& c) { return a.value < c.value; });
  }
  // An active kind that is not among those offered falls back to the first type.
  const auto active = std::find(b->kinds.begin(), b->kinds.end(), gfx ? gfx->contourKind : 0);
  b->shown = active == b->kinds.end() ? 0 : static_cast<int32_t>(active - b->kinds.begin());
  Label(b->typeLabel, "Type:");
  QoUiChoiceInit(&b->type, names, b->shown);
  b->type.change = QoUiAntCntType;
  Label(b->methodLabel, "Add Method:");
  QoUiChoiceInit(&b->method, {"Start, Stop, Step", "Explicit"}, 0);
  b->method.change = QoUiAntCntMethod;
  Label(b->startLabel, "Start:");
  Label(b->stopLabel, "Stop:");
  Label(b->stepLabel, "Step:");
  Label(b->levelLabel, "Level:");
  // The wide limits leave start, stop and step practically free, including negative values; Add
  // decides whether the combination makes sense. The step starts at 1, which Add accepts.
  QoUiObjField(b->start, "Start", 6, nullptr, 0.0, -1e300, 1e300, 3);
  QoUiObjField(b->stop, "Stop", 6, nullptr, 0.0, -1e300, 1e300, 3);
  QoUiObjField(b->step, "Step", 6, nullptr, 1.0, -1e300, 1e300, 3);
  QoUiObjField(b->level, "Level", 6, nullptr, 0.0, -1e300, 1e300, 3);
  b->add.label = "Add";
  b->add.change = QoUiAntCntAdd;
  b->remove.label = "Remove";
  b->remove.change = QoUiAntCntRemove;
  b->removeAll.label = "Remove All";
  b->removeAll.change = QoUiAntCntRemoveAll;
  Label(b->listLabel, "Level");
  b->levels.change = QoUiAntCntSelect;
  Label(b->colorLabel, "Color:");
  Label(b->styleLabel, "Line Style:");
  Label(b->widthLabel, "Line Width");
  QoUiColorChoiceInit(path, &b->color, 0);
  QoUiLineStyleChoiceInit(&b->style, 0);
  QoUiLineWidthChoiceInit(&b->width, 1.0);
  b->numbered.label = "Numbered";
  // Must be set before the list is built below, because the button and attribute states are
  // combined with it.
  b->enabled = 1;
  ShowMethod(b);
  Rows(b);
  return qouipage::Record(b);
}

QoWord ContourApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAntCnt>(arg);
  QoTAntGfx* gfx = Gfx(path);
  if (!b || !b->enabled || !gfx) return 0;
  Send(path, QO_UPLOCAL, "SetBusy");
  // Picks up edits to the selected row, which would otherwise be lost because no selection change
  // has stored them.
  StoreAttributes(b);
  // Read before the flag is overwritten, so that the end of this method can tell a switch from
  // hidden to shown.
  const int32_t wasShown = gfx->showContours;
  gfx->showContours = b->show.value ? 1 : 0;
  gfx->relative = b->relative.value ? 1 : 0;
  gfx->contourKind = b->kinds[size_t(b->shown)];
  // Compared before the record takes the new frequency. The comparison is exact, so an untouched
  // field avoids sampling the antenna again.
  const bool resample = b->frequency.value != gfx->frequency;
  if (resample) gfx->frequency = b->frequency.value;
  // the record's contour types from the page's copies
  QoErr e = 0;
  // A complete new list is built from the page's copies, with an entry even for an offered type
  // that has no levels. The old list is deleted only once the new one exists, so a failed creation
  // leaves the record's types as they were.
  QoTList* types = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
  for (size_t i = 0; types && i < b->kinds.size(); ++i) {
    QoTAntContourType* t = QoAntennaContourTypeNew(b->kinds[i], e);
    if (!t) continue;
    for (const QoTUiAntLevel& l : b->copies[i]) {
      auto* lv = QoMMemNew<QoTAntContourLevel>(e);
      if (!lv) continue;
      *lv = {l.value, l.color, l.lineStyle, l.lineWidth, l.numbered, nullptr};
      QoUtListAddEntry(lv, t->levels, e);
    }
    QoUtListAddEntry(t, types, e);
  }
  if (types) {
    if (gfx->contourTypes) QoUtListDelete(gfx->contourTypes, e);
    gfx->contourTypes = types;
  }
  // Runs after the new kind, levels and frequency are in the record, since the recomputation works
  // from the record and not from the page.
  if (Complex(path)) {
    Send(path, QO_LOCAL, "ClearGfx");
    Recontour(path, gfx, resample);
  }
  // Hiding is sent on every apply with contours off; showing is sent only when they were off
  // before.
  if (!gfx->showContours)
    Send(path, QO_LOCAL, "HideGfx");
  else if (!wasShown)
    Send(path, QO_LOCAL, "ShowGfx");
  Send(path, QO_UPLOCAL, "SetNotBusy");
  return 0;
}

using qouipage::FreeH;
using qouipage::HelpH;
using qouipage::LayoutH;

using GraphicsBoresightRows = qouipage::PageRows<"GraphicsBoresight">;
using GraphicsContourRows = qouipage::PageRows<"GraphicsContour">;
using GraphicsPatternRows = qouipage::PageRows<"GraphicsPattern">;
// Pattern is the only page with a verify row; the contour page checks its range when levels are
// added instead.
const QoTMethod kMethods[] = {
    GraphicsPatternRows::Layout(LayoutH<PatternLayout>),
    GraphicsPatternRows::Init(PatternInit),
    GraphicsPatternRows::Verify(PatternVerify),
    GraphicsPatternRows::Apply(PatternApply),
    GraphicsPatternRows::Free(FreeH<QoTUiAntPat>),
    GraphicsPatternRows::Help(HelpH<kHelpPattern>),
    GraphicsBoresightRows::Layout(LayoutH<BoresightLayout>),
    GraphicsBoresightRows::Init(BoresightInit),
    GraphicsBoresightRows::Apply(BoresightApply),
    GraphicsBoresightRows::Free(FreeH<QoTUiAntBore>),
    GraphicsBoresightRows::Help(HelpH<kHelpBoresight>),
    GraphicsContourRows::Layout(LayoutH<ContourLayout>),
    GraphicsContourRows::Init(ContourInit),
    GraphicsContourRows::Apply(ContourApply),
    GraphicsContourRows::Free(FreeH<QoTUiAntCnt>),
    GraphicsContourRows::Help(HelpH<kHelpContour>),
};

}  // namespace

int32_t QoUiAntCntSelect(void* block) {
  QoTUiAntCnt* b = CN(block);
  if (!b) return 0;
  // Comes first, while the selected index still names the row whose attributes the fields hold;
  // afterwards they are loaded from the new row. With no row selected the attributes and Remove
  // are switched off and the field values stay as they were.
  StoreAttributes(b);
  const int32_t i = qouicomm::FirstSelected(b->levels);
  b->selected = i;
  if (i >= 0) {
    const QoTUiAntLevel& l = ShownLevels(b)[size_t(i)];
    QoUiColorChoiceInit(b->path.c_str(), &b->color, l.color);
    QoUiLineStyleChoiceInit(&b->style, l.lineStyle);
    QoUiLineWidthChoiceInit(&b->width, l.lineWidth);
    b->numbered.value = l.numbered;
  }
  Attributes(b, i >= 0);
  qouicomm::On(b->remove.state, b->enabled && i >= 0);
  return 0;
}

// Adds either one explicit level or a range to the shown type, keeping the list ascending and free
// of duplicates. A refused range leaves the levels as they were.
int32_t QoUiAntCntAdd(void* block) {
  QoTUiAntCnt* b = CN(block);
  if (!b) return 0;
  StoreAttributes(b);
  std::vector<double> values;
  if (QoUiChoiceGetIndex0(&b->method) == 0) {
    const double start = b->start.value, stop = b->stop.value, step = b->step.value;
    // Keeps the division below away from zero. The sign is ignored, so a negative step is allowed
    // for a range running downwards.
    if (std::fabs(step) <= kClose) {
      QoUiObjInfo({"Warning! Step Size must be greater than 0!"});
      return 0;
    }
    // Counts the levels including the start: 0 to 10 by 3 gives 10 / 3 + 1 = 4.33, cut to 4, hence
    // 0, 3, 6 and 9. A step pointing away from the stop gives less than 1 and is refused, as is a
    // count above the limit. The negated test also catches a result that is not a number.
    const double n = std::trunc((stop - start) / step + 1);
    if (!(n >= 1) || n > kMaxLevels) {
      QoUiObjInfo({"Warning! Stop must be greater than Start."});
      return 0;
    }
    // Each value is computed from the start rather than from the one before, so rounding errors do
    // not build up along the range.
    for (int32_t k = 0; k < static_cast<int32_t>(n); ++k) values.push_back(start + k * step);
  } else {
    values.push_back(b->level.value);
  }
  std::vector<QoTUiAntLevel>& v = ShownLevels(b);
  for (double x : values) {
    // Existing levels keep their attributes when the same value is added again. Values inserted
    // earlier in this loop are compared as well.
    const bool listed = std::any_of(v.begin(), v.end(), [x](const QoTUiAntLevel& l) {
      return std::fabs(l.value - x) < kClose;
    });
    if (listed) continue;
    // A new level takes the next default colour, line style 0, width 1 and numbering on.
    QoTUiAntLevel l{x, QoGxNextDefaultColor(), 0, 1.0, 1};
    v.insert(std::upper_bound(v.begin(), v.end(), x,
                              [](double a, const QoTUiAntLevel& c) { return a < c.value; }),
             l);
  }
  Rows(b);
  return 0;
}

// The bounds test covers the case of no selected row. The rebuild that follows clears the
// selection, so the removed level's attributes are not stored into its successor.
int32_t QoUiAntCntRemove(void* block) {
  QoTUiAntCnt* b = CN(block);
  if (!b) return 0;
  const int32_t i = qouicomm::FirstSelected(b->levels);
  std::vector<QoTUiAntLevel>& v = ShownLevels(b);
  if (i >= 0 && i < static_cast<int32_t>(v.size())) v.erase(v.begin() + i);
  Rows(b);
  return 0;
}

// Empties only the shown type; the levels of the other types remain in their copies.
int32_t QoUiAntCntRemoveAll(void* block) {
  QoTUiAntCnt* b = CN(block);
  if (!b) return 0;
  ShownLevels(b).clear();
  Rows(b);
  return 0;
}

int32_t QoUiAntCntType(void* block) {
  QoTUiAntCnt* b = CN(block);
  if (!b) return 0;
  // Has to run before the shown index changes, or the attributes would be written into a level of
  // the newly chosen type.
  StoreAttributes(b);
  const int32_t next = QoUiChoiceGetIndex0(&b->type);
  if (next >= 0 && next < static_cast<int32_t>(b->copies.size())) b->shown = next;
  Rows(b);
  return 0;
}

int32_t QoUiAntCntMethod(void* block) {
  if (QoTUiAntCnt* b = CN(block)) ShowMethod(b);
  return 0;
}

// The table is static and must not be freed; the count pointer may be null.
const QoTMethod* QoUiAntGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
