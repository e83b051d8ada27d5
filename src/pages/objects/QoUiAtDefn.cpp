/*
 * Edits the boundary of an area target, either as a list of points or as an ellipse. The list
 * holds the points as texts in the current units, and QoUiAtDefnApply parses those texts back to
 * radians to fill the record. The point buttons, a field change in modify mode and a map pick
 * alter the rows and then call Commit, which applies the page, redraws the object and loads the
 * selected row into the fields. The closing point belongs to the record only: InitH drops it and
 * QoUiAtDefnApply adds it again. The block points at the area target itself, so these edits do not
 * wait for the page's Apply.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/geometry/QoAsEllipse.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "math/QoUtVector.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiAt.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

using qouicnstr::Builder;
// The two internal units are those in which a plain number of radians is written, so text in them
// needs no conversion.
constexpr int32_t kLatDim = 19, kLonDim = 20, kLatInternal = 141, kLonInternal = 144;
constexpr double kEllipseStep = 0.05235987755982989;  // 3 degrees
constexpr int32_t kRebuilt = 0x2000B;                 // REFNOTIFY 2, DrawGfx, UpdateGfx

// Strips blanks and tabs only. Null and all-blank text both give "", decided before the second
// search, which then always finds a character.
std::string Trim(const char* t) {
  std::string s = t ? t : "";
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Falls back to the internal unit when there is no block or unit set, when the lookup fails, or
// when it gives no positive unit.
int32_t UnitOf(const QoTUiAtDefn* b, int32_t dim, int32_t internal) {
  QoErr e = 0;
  const int32_t u = b && b->units ? QoUtUnitsGetUnitInSet(dim, b->units, e) : internal;
  return e || u <= 0 ? internal : u;
}

bool Hemisphere(int32_t unit) { return unit == 142 || unit == 145 || unit == 146 || unit == 147; }

std::string ToText(const QoTUiAtDefn* b, double radians, int32_t dim, int32_t internal) {
  char in[QO_UT_TEXT_SIZE + 8], out[QO_UT_TEXT_SIZE + 8] = "";
  // Ten decimals of a radian bound the precision of a listed point, because the record is later
  // filled from this text and not from the original number.
  std::snprintf(in, sizeof in, "%16.10lf", radians);
  const int32_t unit = UnitOf(b, dim, internal);
  std::string t = Trim(in);
  if (unit != internal) {
    QoErr e = 0;
    QoUtUnitsConvertString(t.c_str(), internal, out, unit, e);
    if (!e && out[0]) t = Trim(out);
  }
  // The letter is added after the conversion, with the original radians passed for the sign;
  // FromText undoes the steps in reverse order.
  if (Hemisphere(unit)) {
    std::snprintf(out, sizeof out, "%s", t.c_str());
    QoUtUnitsAddHemisphere(out, radians, dim);
    t = out;
  }
  return t;
}

bool FromText(const QoTUiAtDefn* b, const std::string& text, int32_t dim, int32_t internal,
              double& radians) {
  char buf[QO_UT_TEXT_SIZE + 8], out[QO_UT_TEXT_SIZE + 8] = "";
  std::snprintf(buf, sizeof buf, "%s", Trim(text.c_str()).c_str());
  const int32_t unit = UnitOf(b, dim, internal);
  // The letter has to become a sign before the conversion and strtod, which read the text as a
  // number.
  if (Hemisphere(unit)) QoUtUnitsHemisphereToSign(buf, dim);
  const char* number = buf;
  if (unit != internal) {
    QoErr e = 0;
    QoUtUnitsConvertString(buf, unit, out, internal, e);
    if (e || !out[0]) return false;
    number = out;
  }
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(number, &end);
  // Refuses text with no leading number, out-of-range values, and the "inf" and "nan" that strtod
  // accepts. On failure `radians` keeps the caller's value.
  if (end == number || errno == ERANGE || !std::isfinite(v)) return false;
  radians = v;
  return true;
}

QoTUiListItem Row(const std::string& lat, const std::string& lon, int32_t selected) {
  QoTUiListItem r;
  r.columns = {lat, lon};
  r.selected = selected;
  return r;
}

void Changed(QoTUiList& l) {
  l.rebuild = 1;
  l.state.refresh = 1;
}

// Gives the topmost selected row, or -1 for none. The list allows several selected rows, but
// inserting, modifying and loading the fields work from this one alone.
int32_t FirstSelected(const QoTUiAtDefn* b) {
  for (size_t i = 0; i < b->points.rows.size(); ++i)
    if (b->points.rows[i].selected) return static_cast<int32_t>(i);
  return -1;
}

// After an edit: the page goes to the object at once and the object is redrawn.
void Commit(QoTUiAtDefn* b) {
  if (b->path.empty()) return;
  QoErr e = 0;
  // The returned kRebuilt is dropped here, because the three calls below do the notifying and
  // redrawing that it stands for.
  QoUiAtDefnApply(b->path.c_str(), b, e);
  QoUtRefNotify(b->path.c_str(), 2, e);
  ExecFirst(b->path.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
  // Reloads the fields from the row now selected, so they show the point as its text holds it, or
  // the neighbour after a removal.
  QoUiAtDefnSelectRow(b);
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    Builder b;
    b.Labelled(offsetof(QoTUiAtDefn, typeLabel), offsetof(QoTUiAtDefn, type), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiAtDefn, pointsLabel), offsetof(QoTUiAtDefn, points), QO_UI_LIST_VIEW);
    b.Labelled(offsetof(QoTUiAtDefn, latLabel), offsetof(QoTUiAtDefn, lat));
    b.Labelled(offsetof(QoTUiAtDefn, lonLabel), offsetof(QoTUiAtDefn, lon));
    b.Labelled(offsetof(QoTUiAtDefn, modeLabel), offsetof(QoTUiAtDefn, mode), QO_UI_RADIO);
    // These settings act on the list's last entry, so they must directly follow the call that adds
    // the radio. The captions' order gives the values: 0 is insert, 1 is modify.
    b.list.back().count = 2;
    b.list.back().caption = "Insert|Modify";
    b.id += 1;
    b.Add(QO_UI_BUTTON, offsetof(QoTUiAtDefn, pointButton));
    b.Add(QO_UI_BUTTON, offsetof(QoTUiAtDefn, removeButton));
    b.Labelled(offsetof(QoTUiAtDefn, semiMajorLabel), offsetof(QoTUiAtDefn, semiMajor));
    b.Labelled(offsetof(QoTUiAtDefn, semiMinorLabel), offsetof(QoTUiAtDefn, semiMinor));
    b.Labelled(offsetof(QoTUiAtDefn, bearingLabel), offsetof(QoTUiAtDefn, bearing));
    return b.Layout();
  }();
  return l;
}

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  // The comma expression sets err and returns 0.
  if (!path || !at) return err = QO_AT_ERR_NULL, 0;
  auto* b = new QoTUiAtDefn;
  b->object = at;
  b->path = path;
  b->units = QoUiObjUnitSet(path);
  b->typeLabel.text = "Area Type:";
  QoUiChoiceInit(&b->type, {"Pattern", "Ellipse"}, at->areaType == QO_AT_ELLIPSE ? 1 : 0);
  b->type.change = QoUiAtDefnTypeChange;
  b->points.columns = {{"Latitude", 0, 20}, {"Longitude", 0, 20}};
  b->points.multiple = 1;
  b->points.change = QoUiAtDefnSelectRow;
  // A record without a point array counts as empty, whatever its pointCount says.
  int32_t n = at->points ? at->pointCount : 0;
  // the closing point repeats the first (an ellipse's ring closes too: listed as a pattern
  // it would close twice)
  if (n > 1 && at->points[0] == at->points[3 * (n - 1)] &&
      at->points[1] == at->points[3 * (n - 1) + 1])
    --n;
  // Points are stored as triples, so point i starts at 3 * i with its latitude, followed by the
  // longitude.
  for (int32_t i = 0; i < n; ++i)
    b->points.rows.push_back(Row(QoUiAtDefnLatText(b, at->points[3 * i]),
                                 QoUiAtDefnLonText(b, at->points[3 * i + 1]), 0));
  b->pointsLabel.text = "Points";
  b->latLabel.text = "Latitude:";
  b->lonLabel.text = "Longitude:";
  QoUiObjField(b->lat, "Lat", kLatDim, b->units, 0, -M_PI / 2, M_PI / 2, 8);
  QoUiObjField(b->lon, "Lon", kLonDim, b->units, 0, -M_PI, 2 * M_PI, 8);
  b->lat.change = b->lon.change = QoUiAtDefnFieldChange;
  b->modeLabel.text = "Edit Mode";
  b->mode.change = QoUiAtDefnModeChange;
  b->pointButton.change = QoUiAtDefnPointButton;
  b->removeButton.label = "Remove Point";
  b->removeButton.change = QoUiAtDefnRemoveButton;
  b->semiMajorLabel.text = "Semi-Major Axis:";
  b->semiMinorLabel.text = "Semi-Minor Axis:";
  b->bearingLabel.text = "Bearing:";
  QoUiObjField(b->semiMajor, "SemiMajorAxis", 0, b->units, at->semiMajor, 0, 1e10, 4);
  QoUiObjField(b->semiMinor, "SemiMinorAxis", 0, b->units, at->semiMinor, 0, 1e10, 4);
  QoUiObjField(b->bearing, "Bearing", 3, b->units, at->bearing, 0, M_PI, 4);
  // Called once by hand so that the shown controls and the button's label fit the initial type and
  // mode before any change event.
  QoUiAtDefnTypeChange(b);
  QoUiAtDefnModeChange(b);
  return qouipage::Record(b);
}

QoWord ApplyH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAtDefn>(arg);
  // `data` is only checked for presence; the record that gets written is the one InitH stored in
  // the block.
  if (!path || !data || !b) return err = QO_AT_ERR_NULL, 0;
  return static_cast<QoWord>(QoUiAtDefnApply(path, b, err));
}

// A point clicked on a map window while the page is in front: the page's own pick, then its
// controls reloaded.
constexpr char kMapCtrlName[] = "Area Target Define";

constexpr char kHelp[] = "Area_Target_Boundaries";
using BasicBoundaryRows = qouipage::PageRows<"BasicBoundary">;
const QoTMethod kMethods[] = {
    BasicBoundaryRows::Layout<Layout>(),
    BasicBoundaryRows::Init(InitH),
    BasicBoundaryRows::Apply(ApplyH),
    BasicBoundaryRows::Row<"TabSelect">(
        qouipage::MapTabH<QoTUiAtDefn, kMapCtrlName, QoUiAtDefnMapPick, true>),
    BasicBoundaryRows::Row<"TabDeselect">(
        qouipage::MapTabH<QoTUiAtDefn, kMapCtrlName, QoUiAtDefnMapPick, false>),
    BasicBoundaryRows::Help<kHelp>(),
    BasicBoundaryRows::Free<QoTUiAtDefn>(),
};

}  // namespace

std::string QoUiAtDefnLatText(const QoTUiAtDefn* b, double r) {
  return ToText(b, r, kLatDim, kLatInternal);
}
std::string QoUiAtDefnLonText(const QoTUiAtDefn* b, double r) {
  return ToText(b, r, kLonDim, kLonInternal);
}
bool QoUiAtDefnTextToLat(const QoTUiAtDefn* b, const std::string& t, double& r) {
  return FromText(b, t, kLatDim, kLatInternal, r);
}
bool QoUiAtDefnTextToLon(const QoTUiAtDefn* b, const std::string& t, double& r) {
  return FromText(b, t, kLonDim, kLonInternal, r);
}

int32_t QoUiAtDefnTypeChange(void* block) {
  auto* b = static_cast<QoTUiAtDefn*>(block);
  if (!b) return 0;
  // The two groups of controls are complementary: exactly one is shown, and a widget added to the
  // page belongs in one of the lists below. Nothing is applied here, so switching the type alone
  // leaves the record as it is.
  const bool ellipse = b->type.selected == QO_AT_ELLIPSE;
  for (QoTUiWidgetState* s :
       {&b->semiMajorLabel.state, &b->semiMinorLabel.state, &b->bearingLabel.state,
        &b->semiMajor.state, &b->semiMinor.state, &b->bearing.state}) {
    s->shown = ellipse ? 1 : 0;
    s->refresh = 1;
  }
  for (QoTUiWidgetState* s : {&b->points.state, &b->pointsLabel.state, &b->lat.state, &b->lon.state,
                              &b->latLabel.state, &b->lonLabel.state, &b->mode.state,
                              &b->modeLabel.state, &b->pointButton.state, &b->removeButton.state}) {
    s->shown = ellipse ? 0 : 1;
    s->refresh = 1;
  }
  return 0;
}

int32_t QoUiAtDefnModeChange(void* block) {
  auto* b = static_cast<QoTUiAtDefn*>(block);
  if (!b) return 0;
  b->pointButton.label = b->mode.value == 1 ? "Modify Point" : "Insert Point";
  b->pointButton.state.refresh = 1;
  return 0;
}

int32_t QoUiAtDefnSelectRow(void* block) {
  auto* b = static_cast<QoTUiAtDefn*>(block);
  if (!b) return 0;
  const int32_t i = FirstSelected(b);
  // With no row selected the fields keep what was typed.
  if (i < 0) return 0;
  const QoTUiListItem& r = b->points.rows[i];
  double v = 0;
  // Each field is set only if its text parses, so an unreadable column leaves the old value.
  if (!r.columns.empty() && QoUiAtDefnTextToLat(b, r.columns[0], v)) b->lat.value = v;
  if (r.columns.size() > 1 && QoUiAtDefnTextToLon(b, r.columns[1], v)) b->lon.value = v;
  b->lat.state.refresh = b->lon.state.refresh = 1;
  return 0;
}

void QoUiAtDefnInsertPoint(QoTUiAtDefn* b, const std::string& lat, const std::string& lon) {
  if (!b) return;
  std::vector<QoTUiListItem>& rows = b->points.rows;
  const int32_t first = FirstSelected(b);
  // The new row becomes the only selected one, so repeated inserts keep their order: with A
  // selected in A, B, adding X and then Y gives A, X, Y, B.
  for (QoTUiListItem& r : rows) r.selected = 0;
  // right after the first selected row, or at the end
  const size_t at = first < 0 ? rows.size() : static_cast<size_t>(first) + 1;
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), Row(lat, lon, 1));
  Changed(b->points);
}

void QoUiAtDefnModifyPoint(QoTUiAtDefn* b, const std::string& lat, const std::string& lon) {
  if (!b) return;
  const int32_t first = FirstSelected(b);
  // With nothing selected the point is appended and selected. Otherwise only the first selected
  // row changes, and its selection stays.
  if (first < 0) {
    b->points.rows.push_back(Row(lat, lon, 1));
  } else {
    b->points.rows[first].columns = {lat, lon};
  }
  Changed(b->points);
}

int32_t QoUiAtDefnPointButton(void* block) {
  auto* b = static_cast<QoTUiAtDefn*>(block);
  if (!b) return 0;
  // The fields hold radians, while the rows need text in the current units.
  const std::string lat = QoUiAtDefnLatText(b, b->lat.value),
                    lon = QoUiAtDefnLonText(b, b->lon.value);
  if (b->mode.value == 0)
    QoUiAtDefnInsertPoint(b, lat, lon);
  else
    QoUiAtDefnModifyPoint(b, lat, lon);
  Commit(b);
  return 0;
}

int32_t QoUiAtDefnFieldChange(void* block) {
  auto* b = static_cast<QoTUiAtDefn*>(block);
  // in insert mode the typed point waits for "Insert Point": leaving the field must not
  // overwrite the point inserted last, which is still selected
  if (!b || b->mode.value != 1 || FirstSelected(b) < 0) return 0;
  // The check above guarantees a selected row, so this replaces a point and never appends one.
  QoUiAtDefnModifyPoint(b, QoUiAtDefnLatText(b, b->lat.value), QoUiAtDefnLonText(b, b->lon.value));
  Commit(b);
  return 0;
}

int32_t QoUiAtDefnRemoveButton(void* block) {
  auto* b = static_cast<QoTUiAtDefn*>(block);
  if (!b || b->points.rows.empty()) return 0;
  // Rebuilds the list without the selected rows and moves the selection to a neighbour, so
  // pressing the button again removes the next point. From A, B, C, D with B selected, C ends up
  // selected.
  std::vector<QoTUiListItem> kept;
  bool afterRemoved = false;
  size_t lastRemoved = 0;
  for (size_t i = 0; i < b->points.rows.size(); ++i) {
    QoTUiListItem& r = b->points.rows[i];
    if (r.selected) {
      afterRemoved = true;
      lastRemoved = i;
      continue;
    }
    r.selected = afterRemoved ? 1 : 0;  // the row that followed a removed one
    afterRemoved = false;
    kept.push_back(r);
  }
  // the last removed row stood beyond the rows left: the new last row is selected
  if (!kept.empty() && lastRemoved >= kept.size()) kept.back().selected = 1;
  b->points.rows = std::move(kept);
  Changed(b->points);
  Commit(b);
  return 0;
}

void QoUiAtBuildEllipse(QoTAreaTarget* at, QoErr& err) { QoAtBuildEllipse(at, kEllipseStep, err); }

int32_t QoUiAtDefnApply(const char* path, QoTUiAtDefn* b, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = b ? b->object : nullptr;
  if (!path || !at) return err = QO_AT_ERR_NULL, 0;
  // Any selection other than the ellipse is stored as a pattern. The axes and bearing are written
  // only for an ellipse, so a pattern keeps the earlier ones in the record.
  at->areaType = b->type.selected == QO_AT_ELLIPSE ? QO_AT_ELLIPSE : QO_AT_PATTERN;
  if (at->areaType == QO_AT_ELLIPSE) {
    at->semiMajor = b->semiMajor.value;
    at->semiMinor = b->semiMinor.value;
    at->bearing = b->bearing.value;
  }
  QoErr e = 0;
  // The old arrays are released and the record emptied before anything is rebuilt, so the early
  // return below leaves null pointers with a count of 0 and not stale ones.
  QoMMemFree(at->points, e);
  QoMMemFree(at->fixedPoints, e);
  at->points = at->fixedPoints = nullptr;
  at->pointCount = 0;
  // The centroid's fixed position and local frame are brought up to date before the boundary,
  // since the ellipse is built about that centroid.
  const double centre[3] = {at->latitude, at->longitude, at->altitude};
  if (at->centralBody)
    QoAsCb1PtLLAToCart(at->centralBody, centre, nullptr, at->fixedPos, nullptr, e);
  QoAsTopoMtxDefault(at->latitude, at->longitude, at->localFrame, e);
  // The transpose of a rotation matrix is its inverse, so no general inversion is needed.
  QoUtMatTranspose(at->localFrame, at->invLocalFrame, e);
  if (at->areaType == QO_AT_PATTERN) {
    const size_t n = b->points.rows.size();
    if (n > 0 && at->centralBody) {
      // Room for one triple more than the rows, for the closing point: three rows take four
      // triples, or 12 doubles. The record owns both arrays once they are assigned below.
      auto* pts = static_cast<double*>(QoMMemAlloc(3 * (n + 1), sizeof(double), err));
      auto* fixed = static_cast<double*>(QoMMemAlloc(3 * (n + 1), sizeof(double), err));
      if (!pts || !fixed) {
        QoMMemFree(pts, e);
        QoMMemFree(fixed, e);
        return kRebuilt;
      }
      for (size_t i = 0; i < n; ++i) {
        const QoTUiListItem& r = b->points.rows[i];
        double lat = 0, lon = 0;
        if (r.columns.size() > 1) {
          QoUiAtDefnTextToLat(b, r.columns[0], lat);
          QoUiAtDefnTextToLon(b, r.columns[1], lon);
        }
        // Boundary points get altitude 0, whatever the centroid's altitude is.
        pts[3 * i] = lat, pts[3 * i + 1] = lon, pts[3 * i + 2] = 0;
      }
      std::memcpy(pts + 3 * n, pts, 3 * sizeof(double));  // closed: the first again
      // Runs to n inclusive so that the closing point gets its fixed-frame position too.
      for (size_t i = 0; i <= n; ++i)
        QoAsCb1PtLLAToCart(at->centralBody, pts + 3 * i, nullptr, fixed + 3 * i, nullptr, e);
      at->points = pts;
      at->fixedPoints = fixed;
      at->pointCount = static_cast<int32_t>(n + 1);
    }
  } else {
    QoUiAtBuildEllipse(at, err);
    // The ring is derived from the centroid, so computing the centroid from the ring would be
    // circular.
    at->autoCentroid = 0;
  }
  ExecFirst(path, QO_LOCAL, "BuildAreaDefinition", 0, err);
  if (at->autoCentroid && at->defn) {
    // Read after BuildAreaDefinition, so SetPos receives the position the record holds once the
    // build has run.
    double lla[3] = {at->latitude, at->longitude, at->altitude};
    ExecFirst(path, QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  }
  if (at->defn) at->maxAngle = at->defn->maxAngle;
  ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  return kRebuilt;
}

void QoUiAtDefnMapPick(QoTUiAtDefn* b, double latitude, double longitude) {
  if (!b || b->type.selected == QO_AT_ELLIPSE) return;  // an ellipse takes no points
  const std::string lat = QoUiAtDefnLatText(b, latitude), lon = QoUiAtDefnLonText(b, longitude);
  // The picked point goes straight into the rows, in insert or modify mode as the button would do
  // it, without passing through the edit fields.
  if (b->mode.value == 0)
    QoUiAtDefnInsertPoint(b, lat, lon);
  else
    QoUiAtDefnModifyPoint(b, lat, lon);
  Commit(b);
  b->points.state.refresh = 1;
}

const QoTMethod* QoUiAtDefnMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
