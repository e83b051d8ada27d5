// The scenario's animation cycle: one record per tick, the sliding interval of scenarios
// that keep their interval around the animation time, the AnimCycle broadcast and the
// frame capture of the map windows.
#include "objects/scenario/QoScAnim.h"

#include <cstring>
#include <string>

#include "core/QoUtError.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtAnim.h"

namespace {

constexpr const char* kFile = "QoScAnim";

int32_t g_isCst = -1;  // asked once per process, on the first cycle
// Frames that could not be written: how many recordings stopped so, and why the last did.
uint32_t g_frameFailures = 0;
std::string g_frameFailure;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// Errors of the calls collect in one status; a message nobody handles is not one.
void Collect(QoErr& status, QoErr e) {
  if (e != QO_ERR_NO_HANDLER) status = e;
}

void SlideInterval(const char* path, QoTScenario* sc, double t, QoErr& status) {
  double start = sc->interval.start, stop = sc->interval.stop;
  double len = stop - start;
  int32_t reverse = QoUtAnimGetDirection();
  double f;
  if (t > stop + 0.001) {
    f = reverse ? 0.25 : 0.75;
    stop = t + f * len;
    start = t - (1.0 - f) * len;
  } else if (t < start - 0.001) {
    f = reverse ? 0.75 : 0.0;
    start = t - f * len;
    stop = t + (1.0 - f) * len;
  } else {
    return;
  }
  QoErr e = 0;
  ExecFirst(path, QO_DOWN, "SetDopRefOpModeScenProp", 0, e);
  Collect(status, e);
  QoTScInterval iv{start, stop, nullptr, nullptr};
  ExecFirst(path, QO_UPLOCAL, "SetInterval", reinterpret_cast<QoWord>(&iv), e);
  Collect(status, e);
  ExecFirst(path, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&iv), e);
  Collect(status, e);
  if (status != QO_PCT_CANCELLED) {
    std::string slot = std::string(path) + "/Access";
    int32_t n = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    for (int32_t i = 0; i < n; ++i) {
      std::string access = slot + "/" + names[i];
      Exec(access.c_str(), QO_LOCAL, "Recompute", 0, nullptr, e);
      Collect(status, e);
    }
    QoUtFreeNames(names, n);
  }
  ExecFirst(path, QO_DOWN, "SetDopRefOpModeNormal", 0, e);
  Collect(status, e);
}

// Whether the cycle may stop at the changed object's branch: the last cycle was for the
// same time and map, and nothing jumped.
bool SameAsLastCycle(const QoTScenario* sc, const QoTAnimCycleData& rec) {
  const auto& l = sc->lastCycle;
  return l.cycled && l.time == rec.time && !rec.timeJump && l.projKind == rec.projKind &&
         l.objectSeg == rec.objectSeg && l.mapBody == rec.mapBody && l.projection == rec.projection;
}

// The scenario's child on the way to `changed` ("" when it is not below the scenario).
std::string BranchOf(const char* scenario, const char* changed) {
  const size_t n = std::strlen(scenario);
  if (std::strncmp(changed, scenario, n) != 0 || changed[n] != '/') return "";
  // below the scenario: class slot, then the object's name
  const char* slot = changed + n + 1;
  const char* name = std::strchr(slot, '/');
  if (!name) return "";
  const char* end = std::strchr(name + 1, '/');
  return end ? std::string(changed, static_cast<size_t>(end - changed)) : std::string(changed);
}

// AnimCycle to one object as the broadcast reaches it: its own handlers, and its children
// when none of them takes the message.
void CycleBranch(const std::string& branch, QoTAnimCycleData* rec, QoErr& status) {
  QoErr e = 0;
  ExecFirst(branch.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(rec), e);
  if (e == QO_ERR_NO_HANDLER) {
    e = 0;
    ExecFirst(branch.c_str(), QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(rec), e);
  }
  Collect(status, e);
}

}  // namespace

QoWord QoScAnimCycleChanged(const char* root, const char* changed, double t, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTScenario*>(root ? QoUtGetInstData(root, err) : 0);
  if (err || !sc) {
    if (!err) err = QO_SC_ERR_NULL;
    return 0;
  }
  sc->cycleChanged = changed;
  QoWord r = ExecFirst(root, QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&t), err);
  sc->cycleChanged = nullptr;
  return r;
}

void QoScFillAnimData(const QoTScenario* sc, double t, QoTAnimCycleData* rec) {
  std::memset(rec, 0, sizeof *rec);
  rec->time = t;
  rec->timeJump = QoUtAnimGetTimeJump();
  const QoTGxMapSystem* sys = sc ? sc->mapSystem : nullptr;
  if (!sys) return;
  rec->projKind = sys->projKind;
  // without a map window the map fields stay zero
  const QoTGxMapEntry* first = sys->count > 0 ? sys->maps[0] : nullptr;
  if (!first || !first->gfx) return;
  rec->objectSeg = first->gfx->overlaySeg;
  if (first->gfx->attr) {
    rec->projection = &first->gfx->attr->proj;
    rec->mapBody = first->gfx->attr->proj.body;
  }
}

std::string QoScFrameFileName(const char* baseName, int32_t digits, int32_t frame) {
  std::string name = baseName ? baseName : "";
  if (digits < 1) return name;
  // the user's base name is text, never a format
  std::string number = std::to_string(frame);
  if (static_cast<int32_t>(number.size()) < digits)
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
  return name + number;
}

QoWord QoScAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTScenario*>(data);
  auto* time = reinterpret_cast<const double*>(arg);
  if (!sc || !time || !path) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return data;
  }
  QoErr status = 0, e = 0;
  if (g_isCst == -1) {
    QoWord v = ExecFirst(path, QO_UP, "IsCST", 0, e);
    g_isCst = e ? 0 : static_cast<int32_t>(v != 0);
  }
  QoTAnimCycleData rec;
  QoScFillAnimData(sc, *time, &rec);
  if (g_isCst) {
    SlideInterval(path, sc, *time, status);
    ExecFirst(path, QO_LOCAL, "ScenarioDopCompute", 0, e);
    Collect(status, e);
  }
  QoGxMapsUpdateGlobeViews(*time, rec.projKind, e);
  Collect(status, e);
  if (sc->cycleHook) sc->cycleHook(sc->cycleHookArg);
  const std::string branch = sc->cycleChanged ? BranchOf(path, sc->cycleChanged) : std::string();
  if (!branch.empty() && !g_isCst && SameAsLastCycle(sc, rec)) {
    CycleBranch(branch, &rec, status);
  } else {
    ExecFirst(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&rec), e);
    Collect(status, e);
  }
  sc->lastCycle = {1, rec.time, rec.projKind, rec.objectSeg, rec.mapBody, rec.projection};
  QoTGxMapSystem* sys = sc->mapSystem;
  for (int32_t i = 0; sys && i < sys->count; ++i) {
    QoTGxMapEntry* m = sys->maps[i];
    QoTGxMapSoftVtr* v = m ? m->softVtr : nullptr;
    if (!v || !v->enabled) continue;
    const char* ext = QoGxImageExtension(v->format);
    if (!ext || !v->directory) continue;
    std::string file = v->directory;
    if (!file.empty() && file.back() != '/' && file.back() != '\\') file += '/';
    file += QoScFrameFileName(v->baseName, v->digits, v->frame) + ext;
    QoErr saved;
    std::string why;
    {
      QoUtErrorRecorder posts;  // the writer says why (continuations: the file, the reason)
      // the frame shows this cycle: painted now, not at the cycle's end (a map without a
      // window is painted nowhere else)
      saved = QoGxMapSaveFrame(file.c_str(), m, v->format);
      for (const QoUtErrorRecorder::Post& p : posts.posts())
        if (p.line < 1 && p.text != file) why = p.text;
    }
    if (saved) {
      // One failure is reported, not one a frame: the recording of this map stops here.
      v->enabled = 0;
      ++g_frameFailures;
      g_frameFailure = "map " + std::to_string(m->mapNum) + ": the frame " + file +
                       " could not be saved" + (why.empty() ? "" : ": " + why) +
                       "; recording is switched off";
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, saved, nullptr, 0, "Soft VTR, %s", g_frameFailure.c_str());
      Collect(status, saved);
      continue;
    }
    ++v->frame;
  }
  err = status;
  return data;
}

const char* QoScAnimStateText(int32_t state, int32_t mode) {
  if (state == QO_ANIM_STOPPED) return "Inactive";
  if (state == QO_ANIM_PAUSED) return "Paused";
  if (mode & QO_ANIM_REALTIME) return "Realtime";
  if (mode & QO_ANIM_XREALTIME) return "X Realtime";
  if (mode & QO_ANIM_LOOP) return "Loop Mode";
  if (mode & QO_ANIM_STOP_AT_END) return "Stop Mode";
  return "Running";
}

uint32_t QoScAnimFrameFailures() { return g_frameFailures; }
const std::string& QoScAnimFrameFailure() { return g_frameFailure; }

void QoScAnimResetForTest() {
  g_isCst = -1;
  g_frameFailures = 0;
  g_frameFailure.clear();
}
