/*
 * Fills and applies the two property pages of a planet, its definition and its graphics
 * attributes. Each page's init function copies the planet record into a newly allocated value
 * block, the change callbacks keep the block's widgets consistent while the user edits, and the
 * apply function writes the block back and returns update flags. The bodies offered depend on the
 * source: the ephemeris file and the analytic models have lists of different length, so positions
 * must be translated between them while the body number stays the common key. The method table at
 * the end ties these functions to the page names.
 */
#include <algorithm>
#include <cstddef>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiPlSt.h"

namespace {

using qouicnstr::Builder;

// A body's number is not its position in the table: the Moon is at position 3 with number 9, and
// Mars at position 4 with number 3.
struct Body {
  const char* name;
  int32_t number;
  double radius;  // m, for a body without a registered central body
};
// The planetary ephemeris file's bodies, and the analytic models' (no Earth, no Moon).
const Body kFileBodies[11] = {
    {"Mercury", 0, 2439000}, {"Venus", 1, 6052000},   {"Earth", 2, 6378137},
    {"Moon", 9, 1738000},    {"Mars", 3, 3397200},    {"Jupiter", 4, 71398000},
    {"Saturn", 5, 60000000}, {"Uranus", 6, 25400000}, {"Neptune", 7, 24300000},
    {"Pluto", 8, 2500000},   {"Sun", 10, 696000000}};
// Leaves out positions 2 and 3, so entry 2 of the analytic list is position 4 of the file table,
// Mars.
const int32_t kAnalytic[9] = {0, 1, 4, 5, 6, 7, 8, 9, 10};  // positions in the file table
// These are list positions, not body numbers. Entry 6 of the analytic list leads to position 8 of
// the file table, which is Neptune with number 7.
constexpr int32_t kSunFile = 10, kSunAnalytic = 8, kNeptuneAnalytic = 6;

// Each item carries the body number as its value, so the apply function can read the number
// without knowing which list is shown. The selection is clamped to the list's length.
void FillBodies(QoTUiChoice& c, bool analytic, int32_t selected) {
  c.items.clear();
  const int32_t n = analytic ? 9 : 11;
  for (int32_t i = 0; i < n; ++i) {
    const Body& b = kFileBodies[analytic ? kAnalytic[i] : i];
    c.items.push_back({b.name, b.number, 0});
  }
  c.selected = std::clamp(selected, 0, n - 1);
  c.state.refresh = 1;
}
// The position of the body number in a table, or the Sun's.
int32_t PositionOf(int32_t number, bool analytic) {
  const int32_t n = analytic ? 9 : 11;
  for (int32_t i = 0; i < n; ++i)
    if (kFileBodies[analytic ? kAnalytic[i] : i].number == number) return i;
  return analytic ? kSunAnalytic : kSunFile;
}
// Tells a missing body from the Sun, which PositionOf cannot do since it answers the Sun's
// position for both. Number 2, Earth, is in the file list but not in the analytic one.
bool InTable(int32_t number, bool analytic) {
  const int32_t n = analytic ? 9 : 11;
  for (int32_t i = 0; i < n; ++i)
    if (kFileBodies[analytic ? kAnalytic[i] : i].number == number) return true;
  return false;
}

// ---- Definition
const QoTUiLayout& DefnLayout() {
  // Built once, on the first call, and shared by later ones. Widgets are described by their
  // offsets in the value block, so the layout applies to any block of that type.
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_RADIO, offsetof(QoTUiPlDefn, source),
          "Planetary Ephemeris File|Analytic|External Ephemeris File", 3);
    b.Labelled(offsetof(QoTUiPlDefn, bodyLabel), offsetof(QoTUiPlDefn, body), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiPlDefn, fileLabel), offsetof(QoTUiPlDefn, file));
    b.Add(QO_UI_FILE, offsetof(QoTUiPlDefn, browse));
    b.Labelled(offsetof(QoTUiPlDefn, radiusLabel), offsetof(QoTUiPlDefn, radius));
    return b.Layout();
  }();
  return l;
}

QoWord DefnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  // The comma expression sets the error and returns 0 as the record.
  if (!path || !pl) return err = QO_PL_ERR_NULL, 0;
  auto* b = new QoTUiPlDefn;
  b->object = pl;
  b->path = path;
  // An external record may exist without a file name, so pointer, path and first character are all
  // tested before the name is used.
  const bool hasPath = pl->external && pl->external->path && *pl->external->path;
  int32_t source = QO_UI_PL_EPHEM_FILE, number = 10;
  // The order of these tests matters. An external source counts only with a file name, and the new
  // planet has to be recognised before the later test for number -1, which would choose the
  // ephemeris file even when it is not open.
  if (pl->source == QO_PL_SRC_EXTERNAL && hasPath) {
    source = QO_UI_PL_EXTERNAL;
  } else if (pl->jplNumber == -1 && pl->source == QO_PL_SRC_JPL && !hasPath) {
    // a new planet: the Sun of the file when it is open, else the analytic Neptune
    if (QoAsJplIsOpen())
      source = QO_UI_PL_EPHEM_FILE, number = 10;
    else
      source = QO_UI_PL_ANALYTIC, number = kFileBodies[kAnalytic[kNeptuneAnalytic]].number;
  } else if (pl->source == QO_PL_SRC_ANALYTIC && (pl->analytic || pl->jplNumber == 10)) {
    // A planet without a model counts as analytic only when it is the Sun, number 10, because
    // DefnApply stores no model for that body.
    source = QO_UI_PL_ANALYTIC;
    number = InTable(pl->jplNumber, true) ? pl->jplNumber : 10;
  } else if (pl->jplNumber == -1) {
    source = hasPath ? QO_UI_PL_EXTERNAL : QO_UI_PL_EPHEM_FILE;
  } else {
    number = InTable(pl->jplNumber, false) ? pl->jplNumber : 10;
  }
  b->source.value = source;
  b->source.change = QoUiPlDefnSourceChange;
  b->bodyLabel.text = "Body:";
  // Filling the list does not run the body callback, so opening the page does not replace the
  // planet's own radius with the body's.
  FillBodies(b->body, source == QO_UI_PL_ANALYTIC, PositionOf(number, source == QO_UI_PL_ANALYTIC));
  b->body.change = QoUiPlDefnBodyChange;
  b->fileLabel.text = "Ephemeris File Name:";
  QoUiObjFileField(path, QO_UP, hasPath ? pl->external->path : "", "", "Ephemeris File Name", ".pe",
                   b->file, b->browse);
  b->browse.title = "Select Ephemeris File";
  b->browse.change = QoUiObjCopyChosen<QoTUiPlDefn>;
  b->radiusLabel.text = "Radius:";
  // A planet without a positive radius starts with 696000000, the Sun's value in the table above.
  QoUiObjField(b->radius, "Radius", 0, QoUiObjUnitSet(path),
               pl->radius > 0 ? pl->radius : 696000000.0, 0, 1e9, 3);
  // prevSource is still -1 here, so this call only sets which widgets are enabled and records the
  // source; list and radius stay as filled.
  QoUiPlDefnSourceChange(b);
  return qouipage::Record(b);
}

QoWord DefnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* b = qouipage::Block<QoTUiPlDefn>(arg);
  if (!path || !pl || !b) return err = QO_PL_ERR_NULL, 0;
  const int32_t source = std::clamp(b->source.value, 0, 2);
  const int32_t number = QoUiObjChoiceValue(&b->body, 10);
  bool changed = false;
  if (source == QO_UI_PL_EXTERNAL) {
    // the file is checked first: a planet never stays without a source
    const bool chosen = !b->browse.file.empty();
    const bool hasPath = pl->external && pl->external->path && *pl->external->path;
    if (chosen) {
      // The browse button keeps folder and name apart; they are joined only when there is a
      // folder.
      const std::string file =
          b->browse.directory.empty() ? b->browse.file : b->browse.directory + "/" + b->browse.file;
      // Remembered before the load, because the load may create the external record itself.
      const bool hadRecord = pl->external != nullptr;
      QoErr le = 0;
      ExecFirst(path, QO_LOCAL, "LoadExtEph", reinterpret_cast<QoWord>(file.c_str()), le);
      if (le) {
        // Takes back a record that the failed load created without a path. One that was there
        // before the load is left alone.
        if (!hadRecord && pl->external && !pl->external->path) {
          QoPlFreeExtEphem(pl->external);
          pl->external = nullptr;
        }
        QoUiObjInfo({"Unable to read the planetary", "ephemeris source file " + file});
        err = le;
        return 0;
      }
      changed = true;
    } else if (!hasPath) {
      QoUiObjInfo({"Unable to read the planetary", "ephemeris source file"});
      return 0;
    }
  }
  if (source == QO_UI_PL_EPHEM_FILE) {
    // The comparison has to come before the assignments, which would make both sides equal.
    changed = changed || pl->source != QO_PL_SRC_JPL || pl->jplNumber != number;
    pl->source = QO_PL_SRC_JPL;
    pl->jplNumber = number;
  } else if (source == QO_UI_PL_ANALYTIC) {
    // The body number stays with the model: the planet file writes it beside
    // AnalyticEphemeris and builds the model from it, and the analytic Sun is the Sun itself.
    QoTPlAnalyticEphem* model = nullptr;
    if (number != 10) {
      QoErr e = 0;
      // The new model is built before the old one is released, so a failure returns with the
      // planet's current model and source still in place.
      model = QoPlBuildAnalyticEphem(number, e);
      if (!model || e) {
        QoUiObjInfo({"No analytic model can be made for " + b->body.items[b->body.selected].text});
        return err = e ? e : QO_PL_ERR_NULL, 0;
      }
    }
    // From here on the planet owns the new model; for the Sun the pointer becomes null.
    QoPlFreeAnalyticEphem(pl->analytic);
    pl->analytic = model;
    pl->source = QO_PL_SRC_ANALYTIC;
    pl->jplNumber = number;
    changed = true;  // rebuilt each time
  } else {
    // Number -1 says that no body of the ephemeris file or the models is meant. DefnInit relies on
    // it when it chooses the source to show.
    changed = changed || pl->jplNumber != -1;
    pl->jplNumber = -1;
    changed = changed || pl->source != QO_PL_SRC_EXTERNAL;
    pl->source = QO_PL_SRC_EXTERNAL;
  }
  // Reached only when the chosen source was accepted; the early returns above leave the radius as
  // it was.
  pl->radius = b->radius.value;
  return changed ? QoUiUpdDrawGfx | QoUiUpdRefNotify(2) | QoUiUpdGfx : 0;
}

// ---- Attributes
const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_CHECK, offsetof(QoTUiAttrPlt, inherit), "Inherit");
    b.Add(QO_UI_CHECK, offsetof(QoTUiAttrPlt, showLabel), "Show Label");
    b.Add(QO_UI_CHECK, offsetof(QoTUiAttrPlt, showPlanetPoint), "Show Planet Point");
    b.Add(QO_UI_CHECK, offsetof(QoTUiAttrPlt, showSubPlanetPoint), "Show Sub-Planet Point");
    b.Add(QO_UI_CHECK, offsetof(QoTUiAttrPlt, showSubPlanetLabel), "Show Sub-Planet Label");
    b.Labelled(offsetof(QoTUiAttrPlt, colorLabel), offsetof(QoTUiAttrPlt, color), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiAttrPlt, markerLabel), offsetof(QoTUiAttrPlt, marker), QO_UI_CHOICE);
    return b.Layout();
  }();
  return l;
}

QoWord AttrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!path || !pl) return err = QO_PL_ERR_NULL, 0;
  auto* b = new QoTUiAttrPlt;
  b->object = pl;
  b->path = path;
  const QoTPlGfx* g = pl->gfx;
  // A planet without a graphics record is shown as inheriting.
  b->inherit.value = g ? g->inherit : 1;
  b->inherit.change = QoUiAttrPltInherit;
  QoUiObjColorMarker(path, b->colorLabel, b->color, pl->markerColor, b->markerLabel, b->marker,
                     pl->markerStyle);
  // Fills the four display boxes and sets whether they can be edited. It reads object, path and
  // the Inherit box, so those must be set first.
  QoUiAttrPltInherit(b);
  return qouipage::Record(b);
}

QoWord AttrApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* b = qouipage::Block<QoTUiAttrPlt>(arg);
  if (!path || !pl || !b) return err = QO_PL_ERR_NULL, 0;
  // Without a selected item the current colour and marker are kept.
  pl->markerColor = QoUiObjChoiceValue(&b->color, pl->markerColor);
  pl->markerStyle = QoUiObjChoiceValue(&b->marker, pl->markerStyle);
  // Colour and marker belong to the planet itself, while the display flags need the graphics
  // record and are skipped without one.
  if (QoTPlGfx* g = pl->gfx) {
    // Box values are reduced to 0 or 1 before they are stored, since inherited ones come straight
    // from another object's flags.
    g->inherit = b->inherit.value ? 1 : 0;
    g->showLabel = b->showLabel.value ? 1 : 0;
    g->showPlanetPoint = b->showPlanetPoint.value ? 1 : 0;
    g->showSubPlanetPoint = b->showSubPlanetPoint.value ? 1 : 0;
    g->showSubPlanetLabel = b->showSubPlanetLabel.value ? 1 : 0;
  }
  return QoUiUpdDrawGfx | QoUiUpdAnimFrame | QoUiUpdRefNotify(1);
}

constexpr char kHelpDefn[] = "Defining_a_Planet", kHelpAttr[] = "Planet_Graphics_Attributes";
using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
// Each page has five rows: layout, init, apply, help and free. The free row must name the same
// block type that the page's init function allocates.
const QoTMethod kMethods[] = {
    BasicDefinitionRows::Layout<DefnLayout>(), BasicDefinitionRows::Init(DefnInit),
    BasicDefinitionRows::Apply(DefnApply),     BasicDefinitionRows::Help<kHelpDefn>(),
    BasicDefinitionRows::Free<QoTUiPlDefn>(),  GraphicsAttributesRows::Layout<AttrLayout>(),
    GraphicsAttributesRows::Init(AttrInit),    GraphicsAttributesRows::Apply(AttrApply),
    GraphicsAttributesRows::Help<kHelpAttr>(), GraphicsAttributesRows::Free<QoTUiAttrPlt>(),
};

}  // namespace

double QoUiPlBodyRadius(int32_t number) {
  for (const Body& b : kFileBodies) {
    if (b.number != number) continue;
    QoErr e = 0;
    // The central body is looked up by name, and its distance is used only when positive and free
    // of error. Otherwise the table answers: number 9 gives the Moon's 1738000, and a number such
    // as 11 gives -1.
    const QoTAsCentBody* cb = QoAsCbFind(b.name, e);
    if (cb && !e) {
      const double r = QoAsCbGetRefDistance(cb, e);
      if (!e && r > 0) return r;
    }
    return b.radius;
  }
  return -1;
}

int32_t QoUiPlDefnSourceChange(void* block) {
  auto* b = static_cast<QoTUiPlDefn*>(block);
  if (!b) return 0;
  const int32_t source = std::clamp(b->source.value, 0, 2);
  const bool bodies = source != QO_UI_PL_EXTERNAL;
  b->body.state.disabled = bodies ? 0 : 1;
  b->file.state.disabled = b->browse.state.disabled = bodies ? 1 : 0;
  b->body.state.refresh = b->file.state.refresh = b->browse.state.refresh = 1;
  // The item count shows which list is loaded, 9 for analytic and 11 for the file. The previous
  // source cannot tell, since going through the external source leaves the old list in place.
  const bool wasAnalytic = b->body.items.size() == 9;
  const bool analytic = source == QO_UI_PL_ANALYTIC;
  // Refills only when the list really differs, and not on the first call from DefnInit. The
  // external source keeps the list, as it merely disables it.
  if (bodies && b->prevSource >= 0 && wasAnalytic != analytic) {
    // Positions above the Earth and Moon gap move by two: Mars goes from 4 to 2 and the Sun from
    // 10 to 8, while Mercury and Venus stay at 0 and 1.
    int32_t at = b->body.selected;
    if (analytic) {
      // Earth and the Moon have no model: the Sun's
      at = (at == 2 || at == 3) ? kSunAnalytic : at > 1 ? at - 2 : at;
    } else {
      // The way back opens the gap again: 2 becomes 4 for Mars, 8 becomes 10 for the Sun.
      at = at > 1 ? at + 2 : at;
    }
    FillBodies(b->body, analytic, at);
    // The body may have changed in the translation, for instance from Earth to the Sun, so the
    // radius is set anew. This also replaces a radius typed by hand.
    QoUiPlDefnBodyChange(b);
  }
  b->prevSource = source;
  return 0;
}

int32_t QoUiPlDefnBodyChange(void* block) {
  auto* b = static_cast<QoTUiPlDefn*>(block);
  if (!b) return 0;
  const double r = QoUiPlBodyRadius(QoUiObjChoiceValue(&b->body, 10));
  // A radius of -1, meaning an unknown body, leaves the field's value alone.
  if (r > 0) b->radius.value = r;
  b->radius.state.refresh = 1;
  return 0;
}

int32_t QoUiAttrPltInherit(void* block) {
  auto* b = static_cast<QoTUiAttrPlt*>(block);
  if (!b) return 0;
  QoTUiCheck* boxes[] = {&b->showLabel, &b->showPlanetPoint, &b->showSubPlanetPoint,
                         &b->showSubPlanetLabel};
  if (b->inherit.value) {
    QoErr e = 0;
    // The answer is a flag array passed back as a word. Entry 0 serves both label boxes, 8 the
    // planet point and 9 the sub-planet point. If the request fails, the boxes keep their values.
    auto* flags =
        reinterpret_cast<const int32_t*>(ExecFirst(b->path.c_str(), QO_UP, "GetDspFlgs", 0, e));
    if (flags && !e) {
      b->showLabel.value = b->showSubPlanetLabel.value = flags[0];
      b->showPlanetPoint.value = flags[8];
      b->showSubPlanetPoint.value = flags[9];
    }
  } else {
    // With Inherit off the boxes return to the planet's stored flags; without a graphics record
    // only the label is on.
    const QoTPlGfx* g = b->object ? b->object->gfx : nullptr;
    b->showLabel.value = g ? g->showLabel : 1;
    b->showPlanetPoint.value = g ? g->showPlanetPoint : 0;
    b->showSubPlanetPoint.value = g ? g->showSubPlanetPoint : 0;
    b->showSubPlanetLabel.value = g ? g->showSubPlanetLabel : 0;
  }
  // Inherited flags can be seen but not edited, so the boxes are disabled for as long as Inherit
  // is on.
  for (QoTUiCheck* c : boxes) {
    c->state.disabled = b->inherit.value ? 1 : 0;
    c->state.refresh = 1;
  }
  return 0;
}

const QoTMethod* QoUiPlanetMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
