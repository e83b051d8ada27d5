/*
 * Edits a sensor's custom pattern as a list of points, shown as azimuth and elevation or as
 * latitude and longitude. The list's text is the working copy: inserts, modifications, deletions
 * and loads change the rows, then write them to a temporary preview file that the sensor reads
 * back as its pattern. Apply and Save write the named file instead, and deselecting the page
 * undoes a preview that was not saved. Conversions between ground and angles use the sensor's
 * attitude and the parent's position at the block's tool time, and shownMode tells what the rows
 * currently mean, so it must change together with them.
 */
#include "pages/objects/QoUiSnPatrn.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScen.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnTypes.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiSnPage.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

constexpr int32_t kAngle = 3, kDate = 2, kLatDim = 19, kLonDim = 20;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kDeg = M_PI / 180.0;
// Bounds the count a file announces before memory is reserved for it: 10000000 points of two
// doubles already take 160 MB.
constexpr int32_t kMaxPolygonPts = 10000000;

// ---- the user's angle unit
double ToUser(const QoTUiSnPatrn* b, double rad) {
  // Without a unit set the angle shows in degrees; a failed unit lookup or conversion below falls
  // back to the same.
  if (!b->units) return rad * kDegPerRad;
  QoErr e = 0;
  const int32_t unit = QoUtUnitsGetUnitInSet(kAngle, b->units, e);
  const int32_t internal = QoUtUnitsGetInternalUnit(kAngle, e);
  double v = rad;
  // sexagesimal units show as degrees: the rows are plain numbers
  if (e || unit < 0 || unit == 64 || unit == 65) return rad * kDegPerRad;
  if (unit != internal) QoUtUnitsConvert(&rad, internal, &v, unit, e);
  return e ? rad * kDegPerRad : v;
}
// Inverts ToUser by dividing by what one radian shows as, which works because the shown angle is a
// plain multiple of radians. In degrees one radian shows as 57.2958, so 90 becomes 90 / 57.2958 =
// 1.5708.
double FromUser(const QoTUiSnPatrn* b, double v) {
  const double one = ToUser(b, 1.0);
  return one != 0.0 ? v / one : v;
}
// Four decimals in the user's unit are all a row keeps, since the points have no other store:
// 0.7853982 rad in degrees becomes 45.0000 padded to the width, and reading it back gives the
// rounded value.
std::string Text(const QoTUiSnPatrn* b, double rad, int32_t width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.4lf", width, ToUser(b, rad));
  return buf;
}
// A row's two coordinates in radians.
void RowValues(const QoTUiSnPatrn* b, const QoTUiListItem& r, double& first, double& second) {
  // A missing column counts as 0, and so does text that atof cannot read as a number.
  first = !r.columns.empty() ? FromUser(b, std::atof(r.columns[0].c_str())) : 0.0;
  second = r.columns.size() > 1 ? FromUser(b, std::atof(r.columns[1].c_str())) : 0.0;
}
QoTUiListItem Row(const QoTUiSnPatrn* b, double first, double second, int32_t selected) {
  QoTUiListItem r;
  r.columns = {Text(b, first, 9), Text(b, second, 10)};
  r.selected = selected;
  return r;
}
// The area target mode holds its rows as azimuth and elevation too, so switching between these two
// modes needs no conversion.
bool AzElMode(int32_t m) { return m == QO_UI_PTRN_AREA || m == QO_UI_PTRN_AZEL; }

// ---- the parent's state at the tool time
struct PtrnState {
  QoTAsCentBody* cb = nullptr;
  double pos[3] = {0, 0, 0};
  // Row-major, from body-fixed axes to the sensor's axes. Going back from the sensor to the ground
  // uses the transpose.
  double rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
// Asks for the attitude and the position at the tool time on each call, so a conversion follows a
// changed time at once. On false, s may be partly filled and must not be used.
bool StateAt(const QoTUiSnPatrn* b, PtrnState& s) {
  if (!b->sensor || !b->sensor->cb) return false;
  s.cb = b->sensor->cb;
  double t = b->toolTime;
  QoErr e = 0;
  const auto* q = reinterpret_cast<const QoTAsQuat*>(
      ExecFirst(b->path.c_str(), QO_LOCAL, "CBFToBodyQuat", reinterpret_cast<QoWord>(&t), e));
  if (e || !q) return false;
  QoAsQuatToMtx(q, s.rot, e);
  if (e) return false;
  const auto* p = reinterpret_cast<const double*>(
      ExecFirst(b->path.c_str(), QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
  if (e || !p) return false;
  // The answer is copied, so the state does not depend on the handler's memory once the next
  // message is sent.
  std::memcpy(s.pos, p, sizeof s.pos);
  return true;
}

// A row's ground point (converted when the rows are azimuth and elevation).
void RowGround(const QoTUiSnPatrn* b, const QoTUiListItem& r, double& lat, double& lon) {
  double a, c;
  RowValues(b, r, a, c);
  if (AzElMode(b->shownMode)) {
    // A failed conversion gives latitude 0 and longitude 0, the same as a direction that misses
    // the body.
    if (!QoUiSnPtrnToGround(b, a, c, &lat, &lon)) lat = lon = 0;
  } else {
    lat = a, lon = c;
  }
}

// The list allows several selected rows; the lowest one counts for marking, inserting and
// modifying. Answers -1 when none is selected.
int32_t FirstSelected(const QoTUiSnPatrn* b) {
  for (size_t i = 0; i < b->points.rows.size(); ++i)
    if (b->points.rows[i].selected) return static_cast<int32_t>(i);
  return -1;
}

// Sets flags and draws nothing itself. A change that does not come from one of the page's controls
// must also call QoUiUpdatePageOf, as the map event does.
void Refresh(QoTUiSnPatrn* b) {
  b->points.rebuild = 1;
  b->points.state.refresh = 1;
  b->first.state.refresh = b->second.state.refresh = 1;
}

// The selected row into the fields, its ground point marked on the map.
int32_t Marker(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  const int32_t i = FirstSelected(b);
  // With no row selected the fields keep what the user typed and no message is sent.
  if (i < 0) return 0;
  const QoTUiListItem& r = b->points.rows[static_cast<size_t>(i)];
  RowValues(b, r, b->first.value, b->second.value);
  b->first.state.refresh = b->second.state.refresh = 1;
  // The third value, the altitude, stays 0, so the marker lies on the body's surface.
  double lla[3] = {0, 0, 0};
  RowGround(b, r, lla[0], lla[1]);
  if (b->sensor && b->sensor->cb) {
    double pos[3];
    QoErr e = 0;
    QoAsCb1PtLLAToCart(b->sensor->cb, lla, nullptr, pos, nullptr, e);
    e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "PatternMarker", reinterpret_cast<QoWord>(pos), e);
  }
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
  return 0;
}

// The common end of inserting, modifying and deleting. Marker puts the selected row's rounded
// values back into the fields, then the rows are written as a preview (save 0), which also
// notifies the other objects.
void Edited(QoTUiSnPatrn* b) {
  Refresh(b);
  Marker(b);
  QoUiSnPtrnWrite(b, 0);
}

// The new record of the custom type reading the file, installed as the sensor's pattern.
bool InstallPattern(QoTUiSnPatrn* b, const std::string& file, std::string* why) {
  QoErr e = 0;
  QoTSnPatternType* t = QoSnFindPatternType("Custom", e);
  if (!t || !t->newData) {
    if (t) QoSnPatternTypeFree(t, e);
    if (why) *why = "The Custom pattern type is not registered.";
    return false;
  }
  void* nd = nullptr;
  t->newData(b->path.c_str(), b->sensor, &nd, e);
  auto* d = static_cast<QoTSnCustom*>(nd);
  if (!d) {
    QoSnPatternTypeFree(t, e);
    if (why) *why = "No memory for the pattern.";
    return false;
  }
  QoErr re = 0;
  // The file is read into a new record before the sensor is touched, so an unreadable file leaves
  // the sensor's present pattern in place.
  QoSnCustomReadPattern(d, file.c_str(), re);
  if (re) {
    if (t->freeData) t->freeData(nd, e);
    QoSnPatternTypeFree(t, e);
    if (why) *why = "Unable to read the sensor pattern file " + file + ".";
    return false;
  }
  // The record must carry the file's name: CurrentFile reads it from here, and PtrnDeselect
  // compares it with the preview file to decide whether there is something to undo.
  QoMMemFree(d->fileName, e);
  d->fileName = QoUtFileNewText(file.c_str());
  QoTSensor* sn = b->sensor;
  // When the sensor already has the Custom type, its own type instance stays and the data pointer
  // is exchanged. The sensor then owns nd, so just the old data and the type instance found above
  // are freed.
  if (sn->pattern && sn->pattern->type && std::strcmp(sn->pattern->type->name, "Custom") == 0) {
    void* old = sn->pattern->data;
    sn->pattern->data = nd;
    if (old && sn->pattern->type->freeData) sn->pattern->type->freeData(old, e);
    QoSnPatternTypeFree(t, e);
  } else {
    // the other type's instance gives way; the record is copied in
    QoTSnPattern want{t, nd};
    QoSnSetPatternType(b->path.c_str(), reinterpret_cast<QoWord>(sn),
                       reinterpret_cast<QoWord>(&want), e);
    // In this branch nd still belongs to this function, unlike after the exchange above, so it is
    // freed along with the type.
    if (t->freeData) t->freeData(nd, e);
    QoSnPatternTypeFree(t, e);
  }
  e = 0;
  // The outline is derived from the pattern's points and must be rebuilt after either way of
  // installing them.
  QoSnBuildPatternOutline(b->path.c_str(), reinterpret_cast<QoWord>(sn), 0, e);
  return true;
}

// Answers null when the pattern is not of the Custom type, has no data or has no file name. The
// text belongs to the pattern record, so the pointer ends when InstallPattern replaces that
// record.
const char* CurrentFile(const QoTUiSnPatrn* b) {
  const QoTSensor* sn = b->sensor;
  if (!sn || !sn->pattern || !sn->pattern->type ||
      std::strcmp(sn->pattern->type->name, "Custom") != 0 || !sn->pattern->data)
    return nullptr;
  return static_cast<const QoTSnCustom*>(sn->pattern->data)->fileName;
}

// Three steps, each starting with a cleared error so that a failure in one does not hold back the
// next: the reference notification, the animation cycle at the tool time, and the graphics update.
void Notify(QoTUiSnPatrn* b) {
  QoErr e = 0;
  QoUtRefNotify(b->path.c_str(), 2, e);
  e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(b->path.c_str(), QO_UP, "RootPath", 0, e));
  // only the sensor's graphics changed: the scenario's other objects already stand at the
  // tool time once a cycle was made for it
  if (!e && root) QoScAnimCycleChanged(root, b->path.c_str(), b->toolTime, e);
  // The path answered by RootPath is owned here and is freed even when the message reported an
  // error.
  if (root) QoMMemFree(root, e);
  e = 0;
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
}

// ---- boresight and horizon
void BoreGround(QoTUiSnPatrn* b, const double** hit) {
  double t = b->toolTime;
  QoErr e = 0;
  const auto* p = reinterpret_cast<const double*>(
      ExecFirst(b->path.c_str(), QO_LOCAL, "GetBoreOnCb", reinterpret_cast<QoWord>(&t), e));
  // Hands out the handler's own pointer, not a copy, so the caller should use it before sending
  // further messages. It is null after an error.
  if (hit) *hit = e ? nullptr : p;
  if (!e && p && b->sensor && b->sensor->cb) {
    double lla[3];
    QoAsCb1PtCartToLLA(b->sensor->cb, p, nullptr, lla, nullptr, e);
    // Kept for QoUiSnPtrnLoad, which compares area target points with it. Without a ground point
    // the previous values stay.
    if (!e) b->boreLat = lla[0], b->boreLon = lla[1];
  }
}
int32_t BoresightShown(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  const double* hit = nullptr;
  // Runs even with the box unchecked, because the stored boresight latitude and longitude have to
  // follow the tool time.
  BoreGround(b, &hit);
  QoErr e = 0;
  // A checked box without a boresight ground point takes the removal branch, so no point from an
  // earlier time stays displayed.
  if (b->boresight.value && hit)
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "ProjectBoresight", reinterpret_cast<QoWord>(hit), e);
  else
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "RemoveBoresight", 0, e);
  e = 0;
  ExecFirst(b->path.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
  return 0;
}
int32_t HorizonShown(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  double t = b->toolTime;
  QoErr e = 0;
  if (b->horizon.value)
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "ProjectHorizon", reinterpret_cast<QoWord>(&t), e);
  else
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "RemoveHorizon", 0, e);
  e = 0;
  ExecFirst(b->path.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
  return 0;
}
// The new time must be stored first, since both calls below read it from the block. The rows are
// not converted again: their numbers stay, and later conversions use the new time.
int32_t TimeChanged(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  b->toolTime = b->time.value;
  BoresightShown(b);
  HorizonShown(b);
  return 0;
}

int32_t PointButton(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  if (b->action.value == 0)
    QoUiSnPtrnInsert(b, b->first.value, b->second.value);
  else
    QoUiSnPtrnModify(b, b->first.value, b->second.value);
  return 0;
}
// Value 0 is Insert, 1 is Modify. PtrnInit calls this as well, to give the button its first label.
int32_t ActionChanged(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  b->point.label = b->action.value == 0 ? "Insert Point" : "Modify Point";
  b->point.state.refresh = 1;
  return 0;
}
int32_t FieldChanged(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  // in Insert mode the typed point waits for "Insert Point": leaving a field must not
  // overwrite the point inserted last, which is still the selected one
  if (!b || b->action.value != 1 || FirstSelected(b) < 0) return 0;
  QoUiSnPtrnModify(b, b->first.value, b->second.value);
  return 0;
}

void MapEventFn(const QoTGxMapPoint* point, QoWord data) {
  auto* b = reinterpret_cast<QoTUiSnPatrn*>(data);
  // Button 3 selects the row near the map point; any other button is passed on as 1, which inserts
  // or modifies a point.
  if (b && point) QoUiSnPtrnMapEvent(b, point->button == 3 ? 3 : 1, point->lat, point->lon);
}

// Taking and releasing the map both go through here, so the two messages carry the same id,
// callback and block. The callback holds the block's address, so the map must be released before
// the block is freed.
void MapCtrl(QoTUiSnPatrn* b, const char* message) {
  qouipage::MapCtrl(b->path.c_str(), message, "SensorPattern Define",
                    qouipage::MapCtrlId(b->sensor), 1, MapEventFn, b);
}

// "Save..." starts from the sensor's own file, else from <sensor name>[n].Pattern in the
// database folder.
void SaveStart(QoTUiSnPatrn* b) {
  const char* cur = CurrentFile(b);
  if (cur && *cur) {
    b->save.directory = QoUiObjDirOf(cur);
    b->save.file = QoUiObjNameOf(cur);
    return;
  }
  const std::string dir = qouisn::Database(b->path.c_str());
  const std::string name = QoUiObjNameOf(b->path);
  std::string file = name + ".Pattern";
  char buf[512];
  // Tries names until one is not readable. For a sensor named Cam these are Cam.Pattern,
  // Cam1.Pattern, Cam2.Pattern and so on, so the proposed name does not point at an existing
  // readable file. With an empty folder the bare name is tested.
  for (int32_t n = 1; n < 100000; ++n) {
    int32_t kind = 0;
    const std::string full = dir.empty() ? file : dir + "/" + file;
    if (QoUtFileIsReadable(full.c_str(), &kind) != 1) break;
    std::snprintf(buf, sizeof buf, "%s%d", name.c_str(), n);
    file = std::string(buf) + ".Pattern";
  }
  b->save.directory = dir;
  b->save.file = file;
}

// ---- the page
const QoTUiLayout& PtrnLayout() {
  // Built at the first call and shared by every block of the tool, which works because the entries
  // hold offsets into QoTUiSnPatrn and no addresses.
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    x.Add(QO_UI_LIST_VIEW, offsetof(QoTUiSnPatrn, points));
    x.Add(QO_UI_CHOICE, offsetof(QoTUiSnPatrn, mode));
    x.Labelled(offsetof(QoTUiSnPatrn, timeLabel), offsetof(QoTUiSnPatrn, time));
    x.Labelled(offsetof(QoTUiSnPatrn, firstLabel), offsetof(QoTUiSnPatrn, first));
    x.Labelled(offsetof(QoTUiSnPatrn, secondLabel), offsetof(QoTUiSnPatrn, second));
    x.Add(QO_UI_RADIO, offsetof(QoTUiSnPatrn, action), "Insert|Modify", 2);
    x.Add(QO_UI_BUTTON, offsetof(QoTUiSnPatrn, point));
    x.Add(QO_UI_BUTTON, offsetof(QoTUiSnPatrn, remove));
    x.Add(QO_UI_CHECK, offsetof(QoTUiSnPatrn, boresight), "Show Boresight Ground Point");
    x.Add(QO_UI_CHECK, offsetof(QoTUiSnPatrn, horizon), "Show Horizon");
    x.Labelled(offsetof(QoTUiSnPatrn, areaLabel), offsetof(QoTUiSnPatrn, areaFile));
    x.Add(QO_UI_FILE, offsetof(QoTUiSnPatrn, load));
    x.Labelled(offsetof(QoTUiSnPatrn, ptrnLabel), offsetof(QoTUiSnPatrn, ptrnFile));
    x.Add(QO_UI_FILE, offsetof(QoTUiSnPatrn, save));
    return x.Layout(0x8001);
  }();
  return l;
}

QoWord PtrnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnPatrn;
  b->sensor = sn;
  b->path = path;
  b->units = QoUiObjUnitSet(path);
  // a row holds an azimuth and an elevation, or a latitude and a longitude, as the mode says
  b->points.columns = {{"Az / Lat", 2, 12}, {"El / Lon", 2, 12}};
  // Deleting removes every selected row, while inserting and modifying work from the first
  // selected one.
  b->points.multiple = 1;
  b->points.change = Marker;
  const char* cur = CurrentFile(b);
  // A Custom pattern without a file name still fills the list: cur is null then, but the type test
  // lets its data through.
  const auto* cd = cur || (sn->pattern && sn->pattern->type &&
                           std::strcmp(sn->pattern->type->name, "Custom") == 0)
                       ? static_cast<const QoTSnCustom*>(sn->pattern->data)
                       : nullptr;
  if (cd && cd->count > 0 && cd->points) {
    // The record stores the cone angle from the boresight and the page shows elevation, its
    // complement: a cone of 30 degrees appears as an elevation of 60, and the boresight itself as
    // 90.
    for (int32_t i = 0; i < cd->count; ++i)
      b->points.rows.push_back(Row(b, cd->points[i].clock, M_PI / 2 - cd->points[i].cone, 0));
    b->shownMode = QO_UI_PTRN_AZEL;
  }
  // The file to return to when a preview is undone. It stays empty for a sensor that had none, and
  // PtrnDeselect then takes its other path.
  if (cur) b->formerFile = cur;
  QoUiChoiceInit(&b->mode, {"Enter from Area Target", "Latitude, Longitude", "Azimuth, Elevation"},
                 b->shownMode);
  b->mode.change = QoUiSnPtrnMode;
  // the tool time: the animation time inside the parent's span, else the span's start
  QoErr e = 0;
  auto* iv = reinterpret_cast<const QoTUtInterval*>(ExecFirst(path, QO_UP, "StateInterval", 0, e));
  double start = !e && iv ? iv->start : 0.0, stop = !e && iv ? iv->stop : 0.0;
  b->toolTime = start;
  e = 0;
  const auto* anim =
      reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "UiAnimTime", 0, e));
  // An animation time outside the parent's span is ignored, because the position and attitude
  // messages are sent for the tool time.
  if (!e && anim && iv && *anim >= start && *anim <= stop) b->toolTime = *anim;
  b->timeLabel.text = "Time:";
  QoUiObjField(b->time, "Time", kDate, b->units, b->toolTime, -9999999999.0, 9999999999.0, 3);
  b->time.change = TimeChanged;
  // Has to follow the choice of the tool time, which it uses to find the boresight ground point.
  BoreGround(b, nullptr);
  b->first.change = b->second.change = FieldChanged;
  b->action.change = ActionChanged;
  b->point.change = PointButton;
  b->remove.label = "Delete Point";
  b->remove.change = QoUiSnPtrnDelete;
  b->boresight.label = "Show Boresight Ground Point";
  b->boresight.change = BoresightShown;
  b->horizon.label = "Show Horizon";
  b->horizon.change = HorizonShown;
  b->areaLabel.text = "Area Target File Name:";
  b->areaFile.valueKind = QO_UI_EDIT_TEXT;
  b->areaFile.editable = 0;
  b->areaFile.name = "AreaTgtFile";
  b->areaFile.text = "None";
  b->load.label = "Load...";
  b->load.title = "Select Area Target";
  b->load.extensions = {".at"};
  b->load.directory = qouisn::Database(path);
  b->load.change = QoUiSnPtrnLoad;
  b->ptrnLabel.text = "Custom Pattern File Name:";
  b->ptrnFile.valueKind = QO_UI_EDIT_TEXT;
  b->ptrnFile.editable = 0;
  b->ptrnFile.name = "PtrnFile";
  b->ptrnFile.text = "None";
  b->save.label = "Save...";
  b->save.mode = 0;
  b->save.title = "Select Pattern File";
  b->save.extensions = {".Pattern", ".Pat"};
  b->save.change = QoUiSnPtrnSave;
  SaveStart(b);
  // The rows already match the mode here, so this converts nothing and just sets the labels, the
  // field limits and which area target widgets are enabled.
  QoUiSnPtrnMode(b);
  ActionChanged(b);
  QoWord rec = qouipage::Record(b);
  e = 0;
  // The select handler finds the block through the record, so the record has to exist before this
  // message.
  ExecFirst(path, QO_LOCAL, "UiTabSelectPtrnTool", rec, e);
  return rec;
}

// Apply receives a standalone argument that wraps the block, whereas the select, deselect and free
// handlers receive the page record.
QoTUiSnPatrn* ToolBlock(QoWord arg) {
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  return a ? static_cast<QoTUiSnPatrn*>(a->valueBlock) : nullptr;
}

QoWord PtrnApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiSnPatrn* b = ToolBlock(arg);
  if (!b) return err = QO_SN_ERR_NULL, 0;
  // 0 means either no points or a failed write. The write has already told the user about a
  // failure, so just the empty list is reported here.
  if (QoUiSnPtrnWrite(b, 1) == 0) {
    if (b->points.rows.empty())
      QoUiObjInfo(
          {"Warning! The sensor pattern has no points.", "No pattern file has been saved! "});
    return 0;
  }
  const char* cur = CurrentFile(b);
  if (cur && *cur) b->formerFile = cur;  // a saved pattern is no longer undone on leaving
  return 0;
}

QoWord PtrnSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiSnPatrn>(arg)) MapCtrl(b, "SetMapCtrl");
  return 0;
}
QoWord PtrnDeselect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSnPatrn>(arg);
  if (!b) return 0;
  MapCtrl(b, "ReleaseMapCtrl");
  const char* cur = CurrentFile(b);
  // A sensor whose file is not the preview, because it was saved or never edited, keeps its
  // pattern.
  if (cur && !b->tempFile.empty() && b->tempFile == cur) {
    // the preview is undone: the former file read again
    if (!b->formerFile.empty() && InstallPattern(b, b->formerFile, nullptr)) return 0;
    // With no former file, or one that cannot be read, the edited points stay but the name is
    // dropped, so the sensor no longer refers to the temporary file. The data pointer is not null
    // here, since CurrentFile found a name in it.
    auto* d = static_cast<QoTSnCustom*>(b->sensor->pattern->data);
    QoErr e = 0;
    QoMMemFree(d->fileName, e);
    d->fileName = nullptr;
    QoSnBuildPatternOutline(b->path.c_str(), reinterpret_cast<QoWord>(b->sensor), 0, e);
  }
  return 0;
}
QoWord PtrnFree(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSnPatrn>(arg);
  if (!b) return 0;
  QoErr e = 0;
  // The error is cleared for each message and then ignored, so a failure to remove one graphic
  // does not leave the others on the map.
  for (const char* m : {"RemoveBoresight", "RemoveHorizon", "RemovePatternMrk"}) {
    e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, m, 0, e);
  }
  e = 0;
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
  // Must come before the record is freed: it releases the map callback that holds the block's
  // address and undoes an unsaved preview, both of which need the block.
  PtrnDeselect(path, data, arg, e);
  // the preview file goes with the other temporary files
  qouipage::FreeRecord<QoTUiSnPatrn>(arg);
  return 0;
}

constexpr char kHelp[] = "Pattern_Tool";
using PtrnToolRows = qouipage::PageRows<"PtrnTool">;
const QoTMethod kMethods[] = {
    PtrnToolRows::Layout<PtrnLayout>(),
    PtrnToolRows::Init(PtrnInit),
    PtrnToolRows::Apply(PtrnApply),
    PtrnToolRows::Free(PtrnFree),
    PtrnToolRows::Row<"TabSelect">(PtrnSelect),
    PtrnToolRows::Row<"TabDeselect">(PtrnDeselect),
    PtrnToolRows::Help<kHelp>(),
};

}  // namespace

// Takes the ground point at altitude 0 and finds its direction in the sensor's axes. The helper
// gives the angle from the boresight, so 20 degrees off it becomes an elevation of 70. Angles are
// in radians, az or el may be null, and on an error neither is written.
void QoUiSnPtrnGroundToAzEl(QoTAsCentBody* cb, const double* pos, const double* rot, double lat,
                            double lon, double* az, double* el, QoErr& err) {
  err = 0;
  const double lla[3] = {lat, lon, 0.0};
  double p[3];
  QoAsCb1PtLLAToCart(cb, lla, nullptr, p, nullptr, err);
  if (err) return;
  double a = 0, fromZ = 0;
  QoAsProjPatVectorAzEl(pos, p, rot, &a, &fromZ, err);
  // on the boresight the azimuth is undefined: 0
  if (a < 0) a = 0;
  if (az) *az = a;
  if (el) *el = M_PI / 2 - fromZ;
}

// The reverse of QoUiSnPtrnGroundToAzEl. lat and lon must not be null, as they are set to 0 before
// the intersection is tried.
void QoUiSnPtrnAzElToGround(QoTAsCentBody* cb, const double* pos, const double* rot, double az,
                            double el, double* lat, double* lon, QoErr& err) {
  err = 0;
  const double s[3] = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
  double d[3];
  // Multiplies by the transpose of rot, which turns the sensor's axes back into body-fixed ones.
  // At an elevation of 90 degrees s is (0, 0, 1), so d is the third row of rot: the boresight.
  for (int i = 0; i < 3; ++i) d[i] = rot[i] * s[0] + rot[3 + i] * s[1] + rot[6 + i] * s[2];
  double nearPt[3], farPt[3], nearT = 0, farT = 0;
  *lat = *lon = 0;
  const int32_t hit = QoAsCbIntersect(cb, pos, d, nearPt, farPt, &nearT, &farT, err);
  // A direction that misses the body, or meets it behind the sensor, leaves 0, 0 without an error,
  // so QoUiSnPtrnToGround still answers true for it.
  if (err || !hit || nearT <= 0) return;
  double lla[3];
  QoAsCb1PtCartToLLA(cb, nearPt, nullptr, lla, nullptr, err);
  if (err) return;
  *lat = lla[0];
  *lon = lla[1];
}

// Asks for the parent's state anew on each call, so converting a list repeats the two state
// messages for each row.
bool QoUiSnPtrnToAzEl(const QoTUiSnPatrn* b, double lat, double lon, double* az, double* el) {
  PtrnState s;
  if (!b || !StateAt(b, s)) return false;
  QoErr e = 0;
  QoUiSnPtrnGroundToAzEl(s.cb, s.pos, s.rot, lat, lon, az, el, e);
  return e == 0;
}
bool QoUiSnPtrnToGround(const QoTUiSnPatrn* b, double az, double el, double* lat, double* lon) {
  PtrnState s;
  if (!b || !StateAt(b, s)) return false;
  QoErr e = 0;
  QoUiSnPtrnAzElToGround(s.cb, s.pos, s.rot, az, el, lat, lon, e);
  return e == 0;
}

// Fills out with latitude and longitude in turn, in degrees. out is replaced only after the whole
// file has been read, so on false it holds what it held before.
bool QoUiSnPtrnReadPolygon(const std::string& file, std::vector<double>& out, std::string& why) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    why = "Unable to open the area target file " + file + ".";
    return false;
  }
  std::string w;
  // -1 means the keyword was not met and -2 that its number could not be read; both are refused
  // below as a negative count.
  long long count = -1;
  bool body = false;
  // Reading words stops at PolygonPoints, so NumberOfPolygonPts counts only when it stands before
  // the points.
  while (!body && QoDbNextWord(f, w)) {
    if (!w.empty() && w[0] == '#') {
      // Skips the rest of a comment line, so a keyword inside a comment is not taken for a real
      // one.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "NUMBEROFPOLYGONPTS") {
      if (std::fscanf(f, "%lld", &count) != 1) count = -2;
    } else if (u == "POLYGONPOINTS") {
      body = true;
    }
  }
  if (!body || count < 0 || count > kMaxPolygonPts) {
    std::fclose(f);
    why = !body ? "The area target file " + file + " has no PolygonPoints."
                : "The area target file " + file + " has no valid NumberOfPolygonPts.";
    return false;
  }
  std::vector<double> pts;
  pts.reserve(static_cast<size_t>(count) * 2);
  for (long long i = 0; i < count; ++i) {
    double lat, lon, other;
    // A point is three numbers, of which the third is read and dropped. A value out of range ends
    // the reading just like a missing one: with 5 points announced and the third one bad, i is 2
    // and the message says the file holds 2.
    if (std::fscanf(f, "%lf %lf %lf", &lat, &lon, &other) != 3 || !std::isfinite(lat) ||
        !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 360.0) {
      std::fclose(f);
      char buf[160];
      std::snprintf(buf, sizeof buf, " announces %lld points but holds %lld.", count, i);
      why = "The area target file " + file + buf;
      return false;
    }
    pts.push_back(lat);
    pts.push_back(lon);
  }
  std::fclose(f);
  out.swap(pts);
  return true;
}

// Expects azimuth and elevation in turn, in radians, and writes degrees whatever the user's unit.
// The values 0.7853982 and 1.0471976 become 45.0000 and 60.0000.
bool QoUiSnPtrnWriteFile(const std::string& file, const std::vector<double>& azEl,
                         std::string* why) {
  const size_t n = azEl.size() / 2;
  std::string text;
  char line[96];
  std::snprintf(line, sizeof line, "pyx.v.3.0\n\nNumberPoints    %i\n\nAzElMaskData\n\n",
                static_cast<int>(n));
  text += line;
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%12.4f    %12.4f\n", azEl[2 * i] * kDegPerRad,
                  azEl[2 * i + 1] * kDegPerRad);
    text += line;
  }
  // through the write-target check: no link, FIFO or device of that name is replaced
  if (int e = pyx::platform::saveFileAtomically(pyx::platform::resolveForWrite(file), text)) {
    if (why) *why = pyx::platform::saveErrorText(e);
    return false;
  }
  return true;
}

// Puts the new row after the first selected one, or at the end when none is selected, and selects
// it. Repeated inserts therefore line up in the order they were made.
void QoUiSnPtrnInsert(QoTUiSnPatrn* b, double first, double second) {
  if (!b) return;
  auto& rows = b->points.rows;
  const int32_t i = FirstSelected(b);
  size_t at = rows.size();
  if (i >= 0) {
    rows[static_cast<size_t>(i)].selected = 0;
    at = static_cast<size_t>(i) + 1;
  }
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), Row(b, first, second, 1));
  // The current row is counted from 1, with 0 for none: a row inserted at index 2 makes it 3.
  b->points.current = static_cast<int32_t>(at) + 1;
  Edited(b);
}

void QoUiSnPtrnModify(QoTUiSnPatrn* b, double first, double second) {
  if (!b) return;
  const int32_t i = FirstSelected(b);
  // With no row selected there is nothing to overwrite, so the point is added at the end and
  // becomes the selected one.
  if (i < 0) {
    b->points.rows.push_back(Row(b, first, second, 1));
    b->points.current = static_cast<int32_t>(b->points.rows.size());
  } else {
    b->points.rows[static_cast<size_t>(i)] = Row(b, first, second, 1);
  }
  Edited(b);
}

int32_t QoUiSnPtrnDelete(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  auto& rows = b->points.rows;
  // Ends as the index, among the kept rows, where the row after the last removed one lands. With
  // A, B, C, D and B, C selected, kept holds just A when C is met, so next is 1 and D becomes
  // selected.
  size_t next = 0;
  bool any = false;
  std::vector<QoTUiListItem> kept;
  kept.reserve(rows.size());
  for (const QoTUiListItem& r : rows) {
    if (r.selected) {
      any = true;
      next = kept.size();  // the row after the last removed one lands here
    } else {
      kept.push_back(r);
    }
  }
  // Without a selection nothing changes, so the preview is not written again.
  if (!any) return 0;
  rows.swap(kept);
  if (!rows.empty()) {
    // When the last row of the list was removed there is no row after it, and the new last row is
    // selected instead.
    if (next >= rows.size()) next = rows.size() - 1;
    rows[next].selected = 1;
    b->points.current = static_cast<int32_t>(next) + 1;
  } else {
    b->points.current = 0;
  }
  Edited(b);
  return 0;
}

void QoUiSnPtrnMapEvent(QoTUiSnPatrn* b, int32_t kind, double lat, double lon) {
  if (!b) return;
  // Picking changes the selection and no row's values, so it neither writes the preview nor
  // notifies the other objects.
  if (kind == 3) {
    int32_t best = -1;
    double bestA = 0, bestB = 0;
    for (size_t i = 0; i < b->points.rows.size(); ++i) {
      QoTUiListItem& r = b->points.rows[i];
      r.selected = 0;
      double rl, rn;
      RowGround(b, r, rl, rn);
      const double da = std::fabs(rl - lat), db = std::fabs(rn - lon);
      if (best < 0 || (da < bestA && db < bestB))
        best = static_cast<int32_t>(i), bestA = da, bestB = db;
    }
    if (best >= 0) {
      b->points.rows[static_cast<size_t>(best)].selected = 1;
      b->points.current = best + 1;
    }
    Refresh(b);
    QoUiUpdatePageOf(b);
    return;
  }
  double first = lat, second = lon;
  // A map point that cannot be converted is dropped before the list is touched.
  if (AzElMode(b->shownMode) && !QoUiSnPtrnToAzEl(b, lat, lon, &first, &second)) return;
  if (b->action.value == 0)
    QoUiSnPtrnInsert(b, first, second);
  else
    QoUiSnPtrnModify(b, first, second);
  // the map is not one of the page's controls: the page shows the change when told
  QoUiUpdatePageOf(b);
}

int32_t QoUiSnPtrnMode(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  const int32_t now = b->mode.selected;
  // Rows are converted just when the change crosses between angles and ground coordinates, using
  // the state at the tool time. Each conversion starts from the row's text and is rounded again to
  // four decimals.
  if (AzElMode(now) != AzElMode(b->shownMode)) {
    for (QoTUiListItem& r : b->points.rows) {
      double a, c, x = 0, y = 0;
      RowValues(b, r, a, c);
      if (AzElMode(now))
        QoUiSnPtrnToAzEl(b, a, c, &x, &y);
      else
        QoUiSnPtrnToGround(b, a, c, &x, &y);
      const int32_t sel = r.selected;
      r = Row(b, x, y, sel);
    }
  }
  // Set after the loop, because until then the rows still hold the former kind of values, and
  // RowGround and QoUiSnPtrnWrite rely on this field to interpret them.
  b->shownMode = now;
  if (AzElMode(now)) {
    b->firstLabel.text = "Azimuth";
    b->secondLabel.text = "Elevation";
    QoUiObjField(b->first, "Azimuth", kAngle, b->units, b->first.value, -2 * M_PI, 2 * M_PI, 4);
    QoUiObjField(b->second, "Elevation", kAngle, b->units, b->second.value, -M_PI / 2, M_PI / 2, 4);
  } else {
    b->firstLabel.text = "Latitude";
    b->secondLabel.text = "Longitude";
    QoUiObjField(b->first, "Latitude", kLatDim, b->units, b->first.value, -M_PI / 2, M_PI / 2, 4);
    // The limits of -180 to 360 degrees accept longitudes written either as -180 to 180 or as 0 to
    // 360.
    QoUiObjField(b->second, "Longitude", kLonDim, b->units, b->second.value, -M_PI, 2 * M_PI, 4);
  }
  // This is the value for disabled, so it is 0 in the area target mode, where the file name and
  // the load button are usable, and 1 in the others.
  const int32_t area = now == QO_UI_PTRN_AREA ? 0 : 1;
  for (QoTUiWidgetState* s : {&b->areaLabel.state, &b->areaFile.state, &b->load.state}) {
    s->disabled = area;
    s->refresh = 1;
  }
  b->firstLabel.state.refresh = b->secondLabel.state.refresh = 1;
  Refresh(b);
  return 0;
}

int32_t QoUiSnPtrnLoad(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  std::string dir = b->load.directory;
  int32_t kind = 0;
  // The remembered directory may itself name a file; its folder is used then.
  if (!dir.empty() && QoUtFileIsReadable(dir.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE)
    dir = QoUiObjDirOf(dir);
  const std::string file = b->load.file.empty() || b->load.file[0] == '/' || dir.empty()
                               ? b->load.file
                               : dir + "/" + b->load.file;
  // read into a new list: a file that cannot be read keeps the rows
  std::vector<double> latLon;
  std::string why;
  if (!QoUiSnPtrnReadPolygon(file, latLon, why)) {
    QoUiObjInfo({why, "The pattern points are kept as they were."});
    return 0;
  }
  std::vector<QoTUiListItem> rows;
  rows.reserve(latLon.size() / 2);
  for (size_t i = 0; i + 1 < latLon.size(); i += 2) {
    double az = 0, el = M_PI / 2;
    const double lat = latLon[i] * kDeg, lon = latLon[i + 1] * kDeg;
    // A point on the boresight keeps the preset azimuth 0 and elevation 90 degrees and skips the
    // conversion, since the azimuth has no meaning there. The tolerance of 1e-12 rad is a few
    // micrometres on the Earth's surface.
    const bool bore = std::fabs(lat - b->boreLat) < 1e-12 && std::fabs(lon - b->boreLon) < 1e-12;
    if (!bore && !QoUiSnPtrnToAzEl(b, lat, lon, &az, &el)) {
      // One point that cannot be converted gives up the whole load; the rows collected so far are
      // local and the list is untouched.
      QoUiObjInfo({"Unable to convert the area target points of " + file,
                   "The pattern points are kept as they were."});
      return 0;
    }
    rows.push_back(Row(b, az, el, 0));
  }
  // The new rows are azimuth and elevation, yet shownMode is not set here. This holds because
  // QoUiSnPtrnMode enables the load button just in the area target mode, whose rows have that
  // meaning.
  b->points.rows.swap(rows);
  b->points.current = 0;
  b->areaFile.text = b->load.file;
  b->areaFile.state.refresh = 1;
  Refresh(b);
  QoUiObjInfo({"Warning! If one or more points of the original",
               "Area Target are outside the Field of Regard, ",
               "then the Pattern may not appear as expected. "});
  // No row is selected after a load, so there is nothing to mark and the preview is written
  // directly instead of through Edited.
  QoUiSnPtrnWrite(b, 0);
  return 0;
}

// An absolute file name is used as it is; otherwise the name is joined to the folder with exactly
// one added slash where the folder has none at its end. With /data and New.Pattern the result is
// /data/New.Pattern.
std::string QoUiSnPtrnSavePath(const QoTUiSnPatrn* b) {
  std::string dir = b->save.directory;
  int32_t kind = 0;
  if (!dir.empty() && QoUtFileIsReadable(dir.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE)
    dir = QoUiObjDirOf(dir);
  if (!b->save.file.empty() && b->save.file[0] == '/') return b->save.file;
  return dir.empty() ? b->save.file : dir + (dir.back() == '/' ? "" : "/") + b->save.file;
}

int32_t QoUiSnPtrnSave(void* block) {
  auto* b = static_cast<QoTUiSnPatrn*>(block);
  if (!b) return 0;
  b->ptrnFile.text = b->save.file;
  b->ptrnFile.state.refresh = 1;
  // the sensor takes the name only once the file is written
  QoUiSnPtrnWrite(b, 1);
  return 0;
}

// Writes the rows to the chosen file (save not 0) or to the preview file, then has the sensor read
// that file. Answers 1 only when the sensor has taken the pattern.
int32_t QoUiSnPtrnWrite(QoTUiSnPatrn* b, int32_t save) {
  if (!b) return 0;
  int32_t done = 0;
  // An empty list writes no file, so the sensor keeps the pattern it had, even after the last row
  // was deleted.
  if (!b->points.rows.empty()) {
    std::string file;
    if (save) {
      file = QoUiSnPtrnSavePath(b);
    } else {
      // The temporary name is asked for once and used again for each later preview, which lets
      // PtrnDeselect recognise the preview by its name.
      if (b->tempFile.empty()) {
        QoErr e = 0;
        if (const char* t = QoUtTempFileName(e)) b->tempFile = t;
      }
      file = b->tempFile;
    }
    std::vector<double> azEl;
    azEl.reserve(b->points.rows.size() * 2);
    bool ok = !file.empty();
    for (const QoTUiListItem& r : b->points.rows) {
      double a, c;
      RowValues(b, r, a, c);
      // The file holds azimuth and elevation, so ground rows are converted first. After one
      // failure ok stays false, the remaining rows are not converted and no file is written.
      if (!AzElMode(b->shownMode)) {
        double lat = a, lon = c;
        ok = ok && QoUiSnPtrnToAzEl(b, lat, lon, &a, &c);
      }
      azEl.push_back(a);
      azEl.push_back(c);
    }
    std::string writeWhy = "no file name";
    if (!ok || !QoUiSnPtrnWriteFile(file, azEl, &writeWhy)) {
      if (save)
        QoUiObjInfo({"Unable to open sensor custom pattern file.", "Filename: " + file,
                     "Reason: " + writeWhy, "Enter filename in Custom Pattern File Name."});
      else
        QoUiObjInfo({"Unable to open a temporary Sensor Pattern file.", "Filename: " + file,
                     "Reason: " + writeWhy, "Please check file permissions and disk space."});
    } else {
      std::string why;
      // The sensor reads back the file just written, so it holds the same rounded values as the
      // file.
      done = InstallPattern(b, file, &why) ? 1 : 0;
      if (!done) QoUiObjInfo({why, "The sensor keeps its pattern."});
    }
  }
  // Sent whatever the outcome, so the graphics are also refreshed after a failed write or with an
  // empty list.
  Notify(b);
  return done;
}

// The table is static and must not be freed by the caller; count may be null.
const QoTMethod* QoUiSnPatrnMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
