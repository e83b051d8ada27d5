/*
 * Four property pages of a sensor follow one path here: an Init routine allocates a page block and
 * fills it from the sensor, change callbacks adjust the block while the user edits, and an Apply
 * routine copies the block back into the sensor and returns a mask of the updates needed. The
 * Layout functions describe each block by byte offsets, so the block structs and the layouts must
 * change together. Apart from the projection page's, the page routines reach the sensor through
 * the data word alone, while the projection block keeps its own sensor pointer. The projection
 * command builds the same block without a page and sends it through the same apply. Everything is
 * published through one method table.
 */
#include "pages/objects/QoUiSn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "astro/terrain/QoAsDted.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "objects/access/QoIvExt.h"
#include "objects/sensors/QoSnFile.h"
#include "objects/sensors/QoSnGfx.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "units/QoUtUnits.h"

namespace {

using qouicnstr::Builder;
// Turns degrees into radians: the azimuth offset's limit of 360 * kDeg is 2 pi, about 6.2832.
constexpr double kDeg = M_PI / 180.0;
constexpr int32_t kMaskChanged = 0x2000B;  // REFNOTIFY 2, DrawGfx, UpdateGfx
// These two are not interchangeable: kSmallDist is passed to QoUiObjField, while kMicrons goes
// into an edit's fixedUnit.
constexpr int32_t kMicrons = 23, kSmallDist = 18;

// Does no checking of its own, so callers test the result for null before using it.
QoTSensor* Sn(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// ---- AzElMask
const QoTUiLayout& AzElLayout() {
  // Built by the lambda on the first call and kept for the rest of the run, so the returned
  // reference stays valid. The offsets are measured from the start of QoTUiSnAzEl, the block that
  // AzElInit allocates.
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_CHOICE, offsetof(QoTUiSnAzEl, source), "Az-El Mask:");
    b.Labelled(offsetof(QoTUiSnAzEl, fileLabel), offsetof(QoTUiSnAzEl, file));
    b.Add(QO_UI_FILE, offsetof(QoTUiSnAzEl, browse));
    b.Labelled(offsetof(QoTUiSnAzEl, axisLabel), offsetof(QoTUiSnAzEl, axis), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiSnAzEl, offsetLabel), offsetof(QoTUiSnAzEl, offset));
    return b.Layout();
  }();
  return l;
}

// Fills the page from the sensor's mask, or from defaults when the sensor has none. It runs the
// enable callback once before recording the block, so the first display already matches the chosen
// source.
QoWord AzElInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnAzEl;
  b->object = sn;
  const QoTSnMask* m = sn->mask;
  // A mask counts as file-based only with use 2 and a non-empty name; AzElApply writes that same
  // 2. The tests run left to right, so a null mask or name is not dereferenced.
  const bool file = m && m->use == 2 && m->fileName && *m->fileName;
  QoUiChoiceInit(&b->source, {"None", "Mask File"}, file ? 1 : 0);
  b->source.change = QoUiSnAzElEnable;
  b->fileLabel.text = "Mask File:";
  QoUiObjFileField(path, QO_UPLOCAL, file ? m->fileName : "", "None", "Az-El Mask File", ".aem",
                   b->file, b->browse);
  b->browse.change = QoUiObjCopyChosen<QoTUiSnAzEl>;
  b->axisLabel.text = "Boresight Axis:";
  // The clamp keeps a stored axis within the three choices: 5 becomes 2, -1 becomes 0. A sensor
  // without a mask starts at 2, "+/- Z".
  QoUiChoiceInit(&b->axis, {"+/- X", "+/- Y", "+/- Z"}, m ? std::clamp(m->boresightAxis, 0, 2) : 2);
  b->offsetLabel.text = "Azimuth Offset:";
  // Held in radians. QoUiSnAzElEnable hides this field, but AzElApply still copies its value into
  // the mask, so it has to be filled here.
  QoUiObjField(b->offset, "Azimuth Offset", 3, QoUiObjUnitSet(path), m ? m->azOffset : 0,
               -360 * kDeg, 360 * kDeg, 6);
  QoUiSnAzElEnable(b);
  return qouipage::Record(b);
}

// Brings the sensor's mask in line with the page: creates it on demand, reloads its data from the
// file, or removes it. The mask is also removed when the file can't be read, and the page then
// falls back to "None".
QoWord AzElApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  auto* b = qouipage::Block<QoTUiSnAzEl>(arg);
  if (!path || !sn || !b) return err = QO_SN_ERR_NULL, 0;
  const bool none = b->source.selected == 0;
  // With no mask and "None" chosen there is nothing to change, so 0 asks for no update. A failed
  // allocation also returns 0, with err as QoMMemNew left it.
  if (!sn->mask) {
    if (none) return 0;
    sn->mask = QoMMemNew<QoTSnMask>(err);
    if (!sn->mask) return 0;
  }
  QoTSnMask* m = sn->mask;
  QoErr e = 0;
  // The old name goes before any branch is taken, and clearing the pointer keeps the later
  // QoSnFreeMask from seeing freed memory.
  QoMMemFree(m->fileName, e);
  m->fileName = nullptr;
  // Either the "None" source or the text "None" means no mask. This short way out needs loaded
  // data; a mask without data runs on to the failure branch below, which removes it too.
  if ((none || b->file.text == "None") && m->data) {
    QoSnFreeMask(m);
    sn->mask = nullptr;
    return kMaskChanged;
  }
  m->use = 2;
  m->azOffset = b->offset.value;
  m->boresightAxis = std::clamp(b->axis.selected, 0, 2);
  // Busy starts after the early returns, so each path from here must reach the SetNotBusy at the
  // end. A new return in between would leave the busy state set.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  std::string file = b->file.text;
  // A relative name is completed with the browser's directory without doubling the slash: "/data"
  // and "a.aem" give "/data/a.aem", and so do "/data/" and "a.aem". Absolute names stay as typed.
  if (!b->browse.directory.empty() && !file.empty() && file[0] != '/')
    file = b->browse.directory + (b->browse.directory.back() == '/' ? "" : "/") + file;
  int32_t kind = 0;
  // The path must be readable and also be a file; another kind, such as a directory, is refused
  // here.
  const bool readable = !none && b->file.text != "None" &&
                        QoUtFileIsReadable(file.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
  QoErr re = 0;
  if (readable) {
    // The old data is freed and nulled before reading, so a non-null m->data afterwards can only
    // come from this read. The failure test below depends on that.
    QoAsDtedFreeMask(m->data, e);
    m->data = nullptr;
    QoSnReadMaskFile(m, file.c_str(), nullptr, re);
  }
  // Three failures end here: no usable file, an error from the reader, or a read that reported no
  // error but left no data. The constraint is deleted along with the mask.
  if (!readable || re || !m->data) {
    QoUiObjDelConstraint(path, "SnAzElMask", e);
    QoUiObjInfo({readable ? "Unable to read mask file: " + file
                          : std::string("No mask file has been specified."),
                 "Az-El mask constraint will be removed"});
    QoSnFreeMask(m);
    sn->mask = nullptr;
    // The reader's own code wins when there is one; otherwise the general file error is reported.
    err = readable ? (re ? re : QO_SN_ERR_FILE) : QO_SN_ERR_FILE;
    // The block is set to match the sensor, which no longer has a mask, so a further apply of the
    // page starts from "None".
    b->source.selected = 0;
    b->file.text = "None";
    QoUiSnAzElEnable(b);
  }
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return kMaskChanged;
}

// ---- Resolution
const QoTUiLayout& RslnLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_GROUP, offsetof(QoTUiSnRsln, titles), "Optics");
    b.Labelled(offsetof(QoTUiSnRsln, labels), offsetof(QoTUiSnRsln, focalLength));
    // Array members are addressed by element size: labels plus one QoTUiStatic is labels[1],
    // paired here with the detector pitch.
    b.Labelled(offsetof(QoTUiSnRsln, labels) + sizeof(QoTUiStatic),
               offsetof(QoTUiSnRsln, detectorPitch));
    b.Add(QO_UI_STATIC, offsetof(QoTUiSnRsln, titles) + sizeof(QoTUiStatic));
    b.Labelled(offsetof(QoTUiSnRsln, labels) + 2 * sizeof(QoTUiStatic),
               offsetof(QoTUiSnRsln, iqConstant));
    b.Labelled(offsetof(QoTUiSnRsln, labels) + 3 * sizeof(QoTUiStatic),
               offsetof(QoTUiSnRsln, gsdCoef));
    b.Add(QO_UI_STATIC, offsetof(QoTUiSnRsln, titles) + 2 * sizeof(QoTUiStatic));
    for (int i = 0; i < 6; ++i)
      b.Add(QO_UI_EDIT, offsetof(QoTUiSnRsln, iqEq1) + i * sizeof(QoTUiEdit));
    for (int i = 0; i < 8; ++i)
      b.Add(QO_UI_EDIT, offsetof(QoTUiSnRsln, iqEq2) + i * sizeof(QoTUiEdit));
    return b.Layout();
  }();
  return l;
}

// Fills every optics field, including those not displayed, because RslnApply copies the whole
// block back. A field left unfilled here would overwrite the sensor's value on apply.
QoWord RslnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnRsln;
  const QoTSnOptics& o = sn->optics;
  QoTList* units = QoUiObjUnitSet(path);
  QoUiObjField(b->focalLength, "Focal Length", kSmallDist, units, o.focalLength, 0, 1e9, 6);
  QoUiObjField(b->detectorPitch, "Detector Pitch", kSmallDist, units, o.detectorPitch, 0, 1e9, 6);
  b->detectorPitch.fixedUnit = kMicrons;  // whatever the small-distance unit
  QoUiObjField(b->iqConstant, "Image Quality Coefficient", 6, nullptr, o.iqConstant, -1e9, 1e9, 6);
  QoUiObjField(b->gsdCoef, "Image Quality Coefficient", 6, nullptr, o.gsdCoef, -1e9, 1e9, 6);
  for (int i = 0; i < 6; ++i) {
    QoUiObjField(b->iqEq1[i], "Quality Equation Coefficient", 6, nullptr, o.iqEq1[i], 0, 1e9, 6);
    b->iqEq1[i].state.shown = 0;
  }
  for (int i = 0; i < 8; ++i) {
    QoUiObjField(b->iqEq2[i], "Quality Equation Coefficient", 6, nullptr, o.iqEq2[i], 0, 1e9, 6);
    b->iqEq2[i].state.shown = 0;
  }
  const char* labels[] = {"Focal Length:", "Detector Pitch:", "Constant:", "GSD Coefficient:"};
  for (int i = 0; i < 4; ++i) b->labels[i].text = labels[i];
  b->titles[0].text = "Optics";
  b->titles[1].text = "Image Quality";
  b->titles[2].state.shown = 0;
  // The image-quality rows depend on this switch. Hiding them affects display only; both
  // coefficients still go back to the sensor on apply.
  const bool iq = QoUiObjIqCoeff();
  for (QoTUiWidgetState* s : {&b->iqConstant.state, &b->gsdCoef.state, &b->labels[2].state,
                              &b->labels[3].state, &b->titles[1].state})
    s->shown = iq ? 1 : 0;
  return qouipage::Record(b);
}

// Stores all the values in any case, but asks for a reference notification only if one of them
// moved by more than its tolerance.
QoWord RslnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  auto* b = qouipage::Block<QoTUiSnRsln>(arg);
  if (!path || !sn || !b) return err = QO_SN_ERR_NULL, 0;
  QoTSnOptics& o = sn->optics;
  // Compared before the assignment below, with a wider tolerance than the others: a focal length
  // that moves by 5e-7 is stored but doesn't count as changed.
  bool changed = std::fabs(o.focalLength - b->focalLength.value) > 1e-6;
  // The comparison must come before the store, or the difference would be zero. Once changed is
  // true the comparison is skipped, but the value is still stored.
  auto put = [&](double& field, double v) {
    changed = changed || std::fabs(field - v) > 1e-8;
    field = v;
  };
  o.focalLength = b->focalLength.value;
  put(o.detectorPitch, b->detectorPitch.value);
  put(o.iqConstant, b->iqConstant.value);
  put(o.gsdCoef, b->gsdCoef.value);
  for (int i = 0; i < 6; ++i) put(o.iqEq1[i], b->iqEq1[i].value);
  for (int i = 0; i < 8; ++i) put(o.iqEq2[i], b->iqEq2[i].value);
  return changed ? QoUiUpdRefNotify(2) | QoUiUpdGfx : QoUiUpdGfx;
}

// The Basic tab's own apply: the sensor is made to look through its pages' changes first.
QoWord SheetBasic(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  ExecFirst(path, QO_LOCAL, "PokeThrough", 0, e);
  // The argument is the update mask to carry out. This runs after PokeThrough, and errors of all
  // four steps stay in the local e, so err remains 0.
  QoUiApplyUpdateMask(path, static_cast<int32_t>(arg), e);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

// ---- Projection
// The object that carries the sensor: its path without the sensor's slot and name.
std::string CarrierOf(const std::string& sensorPath) {
  // Cuts twice from the right: "Facility/Canberra/Sensor/S1" becomes "Facility/Canberra/Sensor",
  // then "Facility/Canberra". A path with fewer than two slashes gives an empty string or, with
  // one slash, the same empty result.
  std::string p = sensorPath.substr(0, sensorPath.rfind('/'));
  const size_t s = p.rfind('/');
  return s == std::string::npos ? std::string() : p.substr(0, s);
}

// Walks parents before their children and records each one's depth. The pointers refer into the
// given vectors, so they hold only until those vectors are resized or destroyed.
void Flatten(std::vector<QoTUiSensProjRow>& rows, int depth,
             std::vector<std::pair<QoTUiSensProjRow*, int>>& out) {
  for (QoTUiSensProjRow& r : rows) {
    out.push_back({&r, depth});
    Flatten(r.children, depth + 1, out);
  }
}

// The list the control shows: one line per row, children indented, '*' before a checked one.
void ShowRows(QoTUiSensProj* b) {
  std::vector<std::pair<QoTUiSensProjRow*, int>> flat;
  Flatten(b->rows, 0, flat);
  b->tree.rows.resize(flat.size());
  for (size_t i = 0; i < flat.size(); ++i) {
    const QoTUiSensProjRow& r = *flat[i].first;
    // Two spaces per level, then the mark: a checked row "A" at depth 1 is shown as "  *A". Line i
    // belongs to the i-th flattened row, which QoUiSensProjTreeChange relies on.
    b->tree.rows[i].columns = {std::string(2 * flat[i].second, ' ') + (r.checked ? "*" : "") +
                               r.name};
    b->tree.rows[i].selected = r.selected;
  }
  b->tree.rebuild = 1;
  b->tree.state.refresh = 1;
}

// Goes down through the classes and instances below a path and appends each object that has a
// position. Objects without one are searched further; positioned ones are not, so the result is a
// flat list whose rows have no children.
void ScanBelow(const std::string& at, const std::string& sensor, const std::string& parent,
               std::unordered_map<std::string, bool>& positioned,
               std::vector<QoTUiSensProjRow>& out) {
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(at.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    QoErr ce = 0;
    if (!QoIvIsAccessClass(classes[c], ce)) continue;
    const std::string slot = at + "/" + classes[c];
    int32_t ni = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ce);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i];
      // The first instance met of a class answers for the whole class, and the answer is reused
      // throughout the scan. The lookup is repeated per instance because the recursion can insert
      // into the map and invalidate iterators.
      auto known = positioned.find(classes[c]);
      if (known == positioned.end()) {
        QoErr he = 0;
        known =
            positioned
                .emplace(classes[c], QoUtHasHandler(p.c_str(), QO_LOCAL, "ECFPosition", he) == 1)
                .first;
      }
      if (known->second) {
        // The sensor itself and its carrier are not offered as objects to track.
        if (p == sensor || p == parent) continue;
        QoTUiSensProjRow r;
        r.path = p;
        r.name = names[i];
        r.className = classes[c];
        QoErr de = 0;
        r.data = QoUtGetInstData(p.c_str(), de);
        out.push_back(std::move(r));
      } else {
        ScanBelow(p, sensor, parent, positioned, out);
      }
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}

// Searches depth first and needs both flags, so when several rows are chosen the first in display
// order is the one applied.
QoTUiSensProjRow* FirstChecked(std::vector<QoTUiSensProjRow>& rows) {
  for (QoTUiSensProjRow& r : rows) {
    if (r.selected && r.checked) return &r;
    if (QoTUiSensProjRow* c = FirstChecked(r.children)) return c;
  }
  return nullptr;
}

const QoTUiLayout& ProjLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    for (int i = 0; i < 4; ++i)
      b.Add(QO_UI_STATIC, offsetof(QoTUiSensProj, statics) + i * sizeof(QoTUiStatic));
    b.Labelled(offsetof(QoTUiSensProj, minLabel), offsetof(QoTUiSensProj, minAltitude));
    b.Labelled(offsetof(QoTUiSensProj, maxLabel), offsetof(QoTUiSensProj, maxAltitude));
    b.Labelled(offsetof(QoTUiSensProj, stepsLabel), offsetof(QoTUiSensProj, steps));
    b.Labelled(offsetof(QoTUiSensProj, persistenceLabel), offsetof(QoTUiSensProj, persistence));
    b.Add(QO_UI_CHECK, offsetof(QoTUiSensProj, projDisplay), "Projection past the central body");
    b.Add(QO_UI_CHECK, offsetof(QoTUiSensProj, track), "Track at altitude of");
    // the objects as an indented list: the class icons are the browser's
    b.Add(QO_UI_LIST_VIEW, offsetof(QoTUiSensProj, tree));
    return b.Layout();
  }();
  return l;
}

// Builds the complete projection block from the sensor's display settings and hands ownership to
// the caller: ProjInit records it, Ipc deletes it.
QoTUiSensProj* NewProjection(const char* path, QoTSensor* sn, QoTList* units) {
  auto* b = new QoTUiSensProj;
  b->object = sn;
  b->path = path;
  const QoTSnDisplay& d = sn->display;
  for (QoTUiStatic& s : b->statics) s.state.shown = 0;
  b->minLabel.text = "Min Altitude:";
  b->maxLabel.text = "Max Altitude:";
  b->stepsLabel.text = "Step Count:";
  b->persistenceLabel.text = "Persistence:";
  QoUiObjField(b->minAltitude, "Min Altitude", 0, units, d.minAlt, -1000, 1e10, 3);
  QoUiObjField(b->maxAltitude, "Max Altitude", 0, units, d.maxAlt, -1000, 1e10, 3);
  QoUiObjField(b->steps, "Step Count", 6, nullptr, d.numPatterns, 0, 200, 0);
  b->steps.valueKind = QO_UI_EDIT_INT;
  QoUiObjField(b->persistence, "Persistence", 1, units, d.persistence, 0, 9999999, 2);
  b->projDisplay.value = d.projDisplay;
  b->track.value = d.trackAtAlt;
  b->track.change = QoUiSensProjTrackChange;
  b->tree.columns = {{"Object", 0, 40}};
  b->tree.change = QoUiSensProjTreeChange;
  b->rows = QoUiSensProjScan(path);
  if (sn->display.trackPath) {
    QoErr e = 0;
    char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
    const std::string tracked = sn->display.trackPath;
    // The stored path may be full or relative to the root, while scanned rows have full paths.
    // With root "/Scenario/S", "Facility/Canberra" matches the row
    // "/Scenario/S/Facility/Canberra".
    const std::string below = root && !e ? std::string(root) + "/" + tracked : tracked;
    std::vector<std::pair<QoTUiSensProjRow*, int>> flat;
    Flatten(b->rows, 0, flat);
    for (auto& [r, depth] : flat)
      r->selected = r->checked = (r->path == tracked || r->path == below) ? 1 : 0;
    if (root) QoMMemFree(root, e);
  }
  // a parent of the ground (its class answers ProjToGround) takes no altitudes
  const std::string parent = CarrierOf(path);
  QoErr he = 0;
  b->groundParent =
      !parent.empty() && QoUtHasHandler(parent.c_str(), QO_UPLOCAL, "ProjToGround", he) == 1;
  // Needs groundParent, set just above, and may clear the track flag. ShowRows comes after the row
  // marks are set, so the tracked object already has its '*'.
  QoUiSensProjTrackChange(b);
  ShowRows(b);
  return b;
}

QoWord ProjInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  return qouipage::Record(NewProjection(path, sn, QoUiObjUnitSet(path)));
}

QoWord ProjApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSensProj>(arg);
  if (!path || !data || !b) return err = QO_SN_ERR_NULL, 0;
  return static_cast<QoWord>(QoUiSensProjApply(path, b, err));
}

// Sets altitudes and step count from a request in mode 2; in other modes the sensor's current
// values are applied again. All range checks come before the block is built, so a refused request
// leaves the sensor as it was. Success returns the data word, a refusal 0.
QoWord Ipc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  auto* r = reinterpret_cast<const QoTUiSensProjRequest*>(arg);
  if (!path || !sn || !r) return err = QO_SN_ERR_NULL, 0;
  auto metres = [&](double v) {
    double out = v;
    QoErr e = 0;
    // Unit 3 needs no conversion, nor does a request without units. A failed conversion yields
    // NAN, which the range test below rejects.
    if (r->units && r->units->distUnit != 3) QoUtUnitsConvert(&v, r->units->distUnit, &out, 3, e);
    return e ? NAN : out;
  };
  double minA = sn->display.minAlt, maxA = sn->display.maxAlt;
  int32_t steps = sn->display.numPatterns;
  if (r->mode == 2) {
    // Written as a negated range so that NAN, for which both comparisons are false, counts as bad.
    // The limits equal those of the page's altitude fields, and the steps' 0 to 200 likewise;
    // change them together.
    auto bad = [&](double v) { return !(v >= -1000 && v <= 1e10); };
    if (r->minGiven && bad(minA = metres(r->minAltitude))) return err = static_cast<QoErr>(-1), 0;
    if (r->maxGiven && bad(maxA = metres(r->maxAltitude))) return err = static_cast<QoErr>(-1), 0;
    if (r->stepsGiven && (r->steps < 0 || r->steps > 200)) return err = static_cast<QoErr>(-1), 0;
    if (r->stepsGiven) steps = r->steps;
  }
  // The remaining settings, such as persistence, are loaded from the sensor here, so the apply
  // writes them back along with the requested ones.
  QoTUiSensProj* b = NewProjection(path, sn, nullptr);
  b->minAltitude.value = minA;
  b->maxAltitude.value = maxA;
  b->steps.value = steps;
  QoUiSensProjApply(path, b, err);
  delete b;
  return data;
}

// ---- Attributes
const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    b.Labelled(offsetof(QoTUiAttrSen, colorLabel), offsetof(QoTUiAttrSen, color), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiAttrSen, styleLabel), offsetof(QoTUiAttrSen, lineStyle), QO_UI_CHOICE);
    b.Labelled(offsetof(QoTUiAttrSen, widthLabel), offsetof(QoTUiAttrSen, lineWidth), QO_UI_CHOICE);
    return b.Layout();
  }();
  return l;
}

QoWord AttrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiAttrSen;
  b->colorLabel.text = "Color:";
  b->styleLabel.text = "Line Style:";
  b->widthLabel.text = "Line Width:";
  QoUiColorChoiceInit(path, &b->color, sn->attr.color);
  QoUiLineStyleChoiceInit(&b->lineStyle, sn->attr.lineStyle);
  QoUiLineWidthChoiceInit(&b->lineWidth, sn->attr.lineWidth);
  return qouipage::Record(b);
}

// Stores the three attributes first, so that SaveGfxFlags runs with the new values in place.
// Unlike RslnApply it makes no comparison and asks for the full redraw each time.
QoWord AttrApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Sn(data);
  auto* b = qouipage::Block<QoTUiAttrSen>(arg);
  if (!path || !sn || !b) return err = QO_SN_ERR_NULL, 0;
  sn->attr.color = QoUiObjChoiceValue(&b->color, sn->attr.color);
  sn->attr.lineStyle = QoUiLineStyleChoiceGet(&b->lineStyle);
  sn->attr.lineWidth = QoUiLineWidthChoiceGet(&b->lineWidth);
  QoGxSetForceRedraw(1);
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SaveGfxFlags", 0, e);
  return QoUiUpdDrawGfxDown | QoUiUpdDrawGfx | QoUiUpdRefNotify(1) | QoUiUpdGfx;
}

// Named arrays rather than literals, because a string literal can't be passed directly as a
// pointer or reference template argument.
constexpr char kHelpAzEl[] = "AzElMask_Properties",
               kHelpRsln[] = "Resolution_Properties_of_a_Sensor",
               kHelpProj[] = "Sensor_Projection_Properties",
               kHelpAttr[] = "Graphics_Attributes_of_a_Sensor";
using BasicAzElMaskRows = qouipage::PageRows<"BasicAzElMask">;
using BasicResolutionRows = qouipage::PageRows<"BasicResolution">;
using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
using GraphicsProjectionRows = qouipage::PageRows<"GraphicsProjection">;
// Each page contributes a layout, init, apply, help and free row. The type given to Free must be
// the block type which that page's Init allocates.
const QoTMethod kMethods[] = {
    BasicAzElMaskRows::Layout<AzElLayout>(),      BasicAzElMaskRows::Init(AzElInit),
    BasicAzElMaskRows::Apply(AzElApply),          BasicAzElMaskRows::Help<kHelpAzEl>(),
    BasicAzElMaskRows::Free<QoTUiSnAzEl>(),       BasicResolutionRows::Layout<RslnLayout>(),
    BasicResolutionRows::Init(RslnInit),          BasicResolutionRows::Apply(RslnApply),
    BasicResolutionRows::Help<kHelpRsln>(),       BasicResolutionRows::Free<QoTUiSnRsln>(),
    {"UiApplySheetBasic", SheetBasic, 0},         GraphicsProjectionRows::Layout<ProjLayout>(),
    GraphicsProjectionRows::Init(ProjInit),       GraphicsProjectionRows::Apply(ProjApply),
    GraphicsProjectionRows::Help<kHelpProj>(),    GraphicsProjectionRows::Free<QoTUiSensProj>(),
    GraphicsAttributesRows::Layout<AttrLayout>(), GraphicsAttributesRows::Init(AttrInit),
    GraphicsAttributesRows::Apply(AttrApply),     GraphicsAttributesRows::Help<kHelpAttr>(),
    GraphicsAttributesRows::Free<QoTUiAttrSen>(), {"IPCSensorProjection", Ipc, 0},
};

}  // namespace

// Enables the file, browse and axis controls only for source 1, "Mask File". It is both the
// source's change callback and a step of AzElInit and of AzElApply's failure path. The offset
// stays hidden in either case.
int32_t QoUiSnAzElEnable(void* block) {
  auto* b = static_cast<QoTUiSnAzEl*>(block);
  if (!b) return 0;
  const bool file = b->source.selected == 1;
  for (QoTUiWidgetState* s :
       {&b->file.state, &b->browse.state, &b->axis.state, &b->axisLabel.state}) {
    s->disabled = file ? 0 : 1;
    s->refresh = 1;
  }
  b->offset.editable = file ? 1 : 0;
  b->offset.state.shown = b->offsetLabel.state.shown = 0;
  b->offset.state.refresh = b->offsetLabel.state.refresh = b->source.state.refresh = 1;
  return 0;
}

// Gives an empty list for a null path or when no root is found. The class answers are kept for
// this one scan, so a later scan asks again.
std::vector<QoTUiSensProjRow> QoUiSensProjScan(const char* sensorPath) {
  std::vector<QoTUiSensProjRow> out;
  if (!sensorPath) return out;
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(sensorPath, QO_UP, "RootPath", 0, e));
  if (!root || e) return out;
  const std::string parent = CarrierOf(sensorPath);
  std::unordered_map<std::string, bool> positioned;
  ScanBelow(root, sensorPath, parent, positioned, out);
  QoMMemFree(root, e);
  return out;
}

// Makes altitudes and tracking exclude each other: with track on the tree is enabled and the
// altitude and step fields are not, with it off the reverse. A ground parent forces track off and
// disables both groups. Persistence is left alone.
int32_t QoUiSensProjTrackChange(void* block) {
  auto* b = static_cast<QoTUiSensProj*>(block);
  if (!b) return 0;
  if (b->groundParent) {
    b->track.value = 0;
    b->track.state.disabled = 1;
  }
  const bool track = b->track.value != 0;
  const bool altitudes = !track && !b->groundParent;
  for (QoTUiEdit* f : {&b->minAltitude, &b->maxAltitude, &b->steps}) {
    f->state.disabled = altitudes ? 0 : 1;
    f->editable = altitudes ? 1 : 0;
    f->state.refresh = 1;
  }
  b->tree.state.disabled = track ? 0 : 1;
  b->track.state.refresh = b->tree.state.refresh = 1;
  return 0;
}

// Compares the control's selection with the last one recorded. If A was selected and the user
// moves to B, A is unchecked and B checked; a row whose selection didn't change keeps its mark.
// The list is then redrawn to move the '*'.
int32_t QoUiSensProjTreeChange(void* block) {
  auto* b = static_cast<QoTUiSensProj*>(block);
  if (!b) return 0;
  std::vector<std::pair<QoTUiSensProjRow*, int>> flat;
  Flatten(b->rows, 0, flat);
  for (size_t i = 0; i < flat.size() && i < b->tree.rows.size(); ++i) {
    QoTUiSensProjRow& r = *flat[i].first;
    const int32_t now = b->tree.rows[i].selected ? 1 : 0;
    if (now != r.selected) r.checked = now;  // newly selected: checked; left: unchecked
    r.selected = now;
  }
  ShowRows(b);
  return 0;
}

// Writes the block into the sensor's display settings and replaces the tracked object together
// with its referrer entry. Disabled fields are stored as well, with the values they hold.
int32_t QoUiSensProjApply(const char* path, QoTUiSensProj* b, QoErr& err) {
  err = 0;
  QoTSensor* sn = b ? b->object : nullptr;
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  QoTSnDisplay& d = sn->display;
  d.minAlt = b->minAltitude.value;
  d.maxAlt = b->maxAltitude.value;
  d.numPatterns = static_cast<int32_t>(b->steps.value);
  d.persistence = b->persistence.value;
  d.projDisplay = b->projDisplay.value ? 1 : 0;
  d.trackAtAlt = b->track.value ? 1 : 0;
  QoErr e = 0;
  // the tracked object is kept as the sensor's file keeps it and its loader reads it back:
  // its path below the scenario ("Facility/Canberra")
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  // Ends in a slash, or is empty when the root couldn't be had; in that case the tracked path is
  // stored in full.
  const std::string under = root && !e ? std::string(root) + "/" : std::string();
  if (root) QoMMemFree(root, e);
  e = 0;
  if (d.trackPath) {
    const std::string stored = d.trackPath;
    // The referrer was registered under the full path, so a relative stored path is completed
    // before removal. The copy in stored also outlives the freeing of trackPath.
    const std::string was = stored.empty() || stored[0] == '/' ? stored : under + stored;
    QoUtRemoveReferrer(path, was.c_str(), e);
    QoMMemFree(d.trackPath, e);
    d.trackPath = nullptr;
  }
  // Cleared before the search, so that without a checked row no data of the former object remains.
  d.trackData = 0;
  if (QoTUiSensProjRow* r = FirstChecked(b->rows)) {
    // Tests for a prefix: with under "/Scenario/S/", the row "/Scenario/S/Facility/Canberra" is
    // stored as "Facility/Canberra". The referrer below still gets the full path.
    const bool below = !under.empty() && r->path.rfind(under, 0) == 0;
    d.trackPath = QoDbNewText(below ? r->path.substr(under.size()) : r->path, e);
    d.trackData = r->data;
    QoUtAddReferrer(path, r->path.c_str(), 0, e);
  }
  // Called once all the display fields are in place, since it is handed the sensor itself.
  QoSnProjectionAltitudes(path, reinterpret_cast<QoWord>(sn), 0, e);
  QoGxSetForceRedraw(1);
  return QoUiUpdRefNotify(2) | QoUiUpdGfx | QoUiUpdProjGfx;
}

// The table is static, so the caller must not free it; count may be null.
const QoTMethod* QoUiSnMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
