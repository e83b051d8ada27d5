// The Surveillance extension, its criteria and the "Radar Surveillance" provider.
#include "addons/radar/QoRdrSurv.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "addons/radar/QoRdrObj.h"
#include "addons/radar/QoRdrSurvErrors.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kSrc = "QoRdrSurv";
constexpr size_t kWord = 1024;  // words and lines of the block are read at most this long

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold for bytes above 127.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Hands out a reference to the pointer itself, so the callers can create the list and set it back
// to null. It is null until the first criterion is registered and again after
// QoRdrSurvFreeCriteria.
QoTList*& Registry() {
  static QoTList* l = nullptr;
  return l;
}

// Given to the registry as its free function. The name is freed first because its pointer lives in
// the criterion.
void CriterionFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTRdrSurvCriterion*>(p);
  if (!c) return;
  QoMMemFree(c->name, err);
  QoMMemFree(c, err);
}

QoTRdrSurvExt* Ext(QoWord d) { return reinterpret_cast<QoTRdrSurvExt*>(d); }

const char* ClassOf(const char* path) {
  QoErr e = 0;
  const char* c = path ? QoUtGetClassName(path, e) : nullptr;
  return e ? nullptr : c;
}
bool IsRadar(const char* path) {
  const char* c = ClassOf(path);
  return c && std::strcmp(c, "Radar") == 0;
}

// The path comes back as allocated text, so it is copied and released here. An empty string stands
// for failure, and callers test for that rather than for an error.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  std::string s = p && !e ? p : "";
  QoMMemFree(p, e);
  return s;
}

std::string RootOf(const char* path) {
  QoErr e = 0;
  char* r = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  std::string s = r && !e ? r : "";
  QoMMemFree(r, e);
  return s;
}

// The object a relative path names now, or 0.
QoWord Resolve(const std::string& root, const char* rel) {
  QoErr e = 0;
  char* full = QoUtPathToFull(rel, root.c_str(), e);
  QoWord d = 0;
  if (full && !e) {
    QoErr ge = 0;
    d = QoUtGetInstData(full, ge);
    // A failed lookup counts as no object, even if the call handed back a value.
    if (ge) d = 0;
  }
  QoMMemFree(full, e);
  return d;
}

// ---- bounded reading

bool Word(FILE* f, std::string& out) {
  char buf[kWord];
  // The width must stay one below kWord, to leave room for the terminating null. A longer word is
  // not lost: its remainder comes back as the next word.
  if (std::fscanf(f, "%1023s", buf) != 1) return false;
  out = buf;
  return true;
}

// Takes the newline too, so the next read starts on the following line.
void SkipLine(FILE* f) {
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
  }
}

// The rest of the line, blanks and tabs before it and white space after it trimmed.
std::string RestOfLine(FILE* f) {
  std::string s;
  // Characters beyond the limit are still read, only not stored, so the stream ends up at the
  // start of the next line whatever the length.
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f))
    if (s.size() < kWord - 1) s.push_back(static_cast<char>(c));
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t\r\n");
  // Blanks inside the text survive. For a tab, "Range Rate", a blank and a carriage return, a is 1
  // and b is 10, so ten characters from position 1 are kept.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// ---- handlers

QoWord SurvNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* x = QoMMemNew<QoTRdrSurvExt>(err);
  // A new extension has no list, so nothing waits to be resolved. QoRdrSurvReadBlock clears the
  // flag when it creates a list from a file.
  if (x) x->listResolved = 1;
  return reinterpret_cast<QoWord>(x);
}

QoWord SurvUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRdrSurvExt* x = Ext(data);
  if (!x) return 0;
  QoErr e = 0;
  // The criterion's data can be released only by the criterion's own function, so this comes
  // before the extension is freed. It reads through x->criterion, which points into the registry,
  // so extensions must be unloaded before QoRdrSurvFreeCriteria runs.
  if (x->criterion && x->criterion->freeData && x->criterionData)
    x->criterion->freeData(x->criterionData, e);
  if (x->objects) QoUtListDelete(x->objects, e);
  QoMMemFree(x, e);
  return 0;
}

QoWord SurvLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  // The comma expression sets the error and still returns data, so the caller keeps its extension
  // after a failed load.
  if (!Ext(data) || !req || !req->stream) return err = QO_RDR_ERR_NULL, data;
  QoErr e = 0;
  QoRdrSurvReadBlock(req->stream, Ext(data), QoUtGetInstData(path, e), err);
  return data;
}

QoWord SurvLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRdrSurvExt* x = Ext(data);
  // The check runs once for a list read from a file; extensions without such a list leave here.
  if (!x || x->listResolved) return 0;
  const std::string root = RootOf(path);
  QoErr e = 0;
  // paths that name no object are dropped without a word
  for (int32_t i = x->objects ? x->objects->count : 0; i >= 1; --i) {
    // This call numbers entries from 1, unlike entries[]. Going from last to first means a
    // deletion shifts only entries that were already checked.
    auto* rel = static_cast<const char*>(QoUtListGetNthEntry(i, x->objects, e));
    if (!rel || !Resolve(root, rel)) QoUtListDeleteNthEntry(i, x->objects, e);
  }
  x->listResolved = 1;
  return 0;
}

QoWord SurvSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!Ext(data) || !req || !req->stream) return err = QO_RDR_ERR_NULL, data;
  QoErr e = 0;
  QoRdrSurvWriteBlock(req->stream, Ext(data), QoUtGetInstData(path, e), RootOf(path).c_str(), err);
  return data;
}

// Returns the extension itself, not a copy, so whoever asks must not free it.
QoWord GetSurvCriteria(const char*, QoWord data, QoWord, QoErr& err) { return err = 0, data; }

// One radar and target to be sampled. The candidate equals either the target or the radar,
// whichever is not the object asking. SurvDataList fills the fields by position, so their order
// here must match its initializer.
struct Pair {
  QoWord candidate, target, radar;
  std::string radarPath, targetPath;
  QoTList* access;      // owned copy
  QoTRdrTarget* entry;  // the radar's entry for the target, made by the access
};

// Asks the radar for its access to the target and returns the intervals as a list the caller must
// delete. Null means the request failed, and the pair then gives no values.
QoTList* AccessIntervals(const std::string& radar, const std::string& target) {
  QoTIvAccessRequest req{target.c_str(), 1, 1, 0, nullptr};
  QoErr e = 0;
  char* acc = reinterpret_cast<char*>(
      ExecFirst(radar.c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
  if (!acc || e) {
    QoMMemFree(acc, e);
    return nullptr;
  }
  QoErr te = 0;
  auto* times = reinterpret_cast<QoTList*>(ExecFirst(acc, QO_LOCAL, "AccessTimes", 0, te));
  QoMMemFree(acc, e);
  if (te || !times) return nullptr;
  // The copies belong to this list, which frees them with QoUtIntervalFree, so they stay usable
  // after this function whatever becomes of the list the access answered with.
  QoTList* copy = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (int32_t i = 0; copy && i < times->count; ++i)
    QoUtListAddEntry(QoUtIntervalCopy(static_cast<const QoTUtInterval*>(times->entries[i]), e),
                     copy, e);
  return copy;
}

// Free function of the list SurvDataList returns. The entry list goes before the item that points
// to it.
void ItemFree(void* p, QoErr& err) {
  err = 0;
  auto* it = static_cast<QoTRdrSurvItem*>(p);
  if (!it) return;
  if (it->entries) QoUtListDelete(it->entries, err);
  QoMMemFree(it, err);
}

// Ranks the candidates at each sample time of the requested intervals. The result holds one item
// per time at which at least one pair gave a value, with its entries ordered best first. The
// caller owns it and releases it with QoRdrSurvFreeList; 0 means there was no usable criterion,
// request or candidate.
QoWord SurvDataList(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRdrSurvExt* x = Ext(data);
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!x || !x->criterion || !rq || !x->criterion->getValue) return 0;
  const QoTRdrSurvCriterion* crit = x->criterion;
  // Decides the roles: a radar ranks targets, and any other object ranks radars.
  const bool self = IsRadar(path);
  const std::string root = RootOf(path);
  QoErr e = 0;
  const QoWord own = QoUtGetInstData(path, e);
  std::vector<QoWord> candidates;
  if (x->useAll) {
    // The entries are object data words that belong to the objects, hence a list that frees
    // nothing.
    QoTList* found = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    e = 0;
    Exec(root.c_str(), QO_DOWN, self ? "GetRadarTarget" : "GetRadar", 0, found, e);
    for (int32_t i = 0; found && i < found->count; ++i) {
      const QoWord d = reinterpret_cast<QoWord>(found->entries[i]);
      const std::string cp = PathOf(d);
      // Only objects found by the search are filtered here. Objects the user listed are resolved
      // below but not tested again.
      if (!cp.empty() && QoRdrSurvValidPair(path, cp.c_str(), crit->name)) candidates.push_back(d);
    }
    if (found) QoUtListDeleteShallow(found, e);
  } else {
    // the listed objects as they are now: one unloaded since is not ranked
    for (int32_t i = 0; x->objects && i < x->objects->count; ++i)
      if (const QoWord d = Resolve(root, static_cast<const char*>(x->objects->entries[i])))
        candidates.push_back(d);
  }
  if (candidates.empty()) return 0;
  std::vector<Pair> pairs;
  for (QoWord c : candidates) {
    Pair p{c,
           self ? c : own,
           self ? own : c,
           self ? std::string(path) : PathOf(c),
           self ? PathOf(c) : std::string(path),
           nullptr,
           nullptr};
    if (p.radarPath.empty() || p.targetPath.empty()) continue;
    p.access = AccessIntervals(p.radarPath, p.targetPath);
    pairs.push_back(p);
  }
  // a pair whose access found no interval has no entry: it is in view at no time
  for (Pair& p : pairs) p.entry = QoRdrFindTarget(reinterpret_cast<QoTRadar*>(p.radar), p.target);
  // Runs before the sampling loop, since QoRdrTargetState below hands out state the radar keeps
  // between calls. When the object asking is the radar, the same radar is handled once per pair.
  for (const Pair& p : pairs) {
    QoErr ie = 0;
    QoRdrInvalidateSamples(p.radarPath.c_str(), reinterpret_cast<QoTRadar*>(p.radar), 0, ie);
  }
  double step = 0;
  // The step in the request wins, then the object's own StepSize, and 60 if that cannot be had.
  if (rq->step) {
    step = *rq->step;
  } else {
    QoErr se = 0;
    auto* s = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "StepSize", 0, se));
    step = s && !se ? *s : 60.0;
    QoMMemFree(s, se);
  }
  QoTList* out = QoUtListCreate(ItemFree, nullptr, QO_LIST_APPEND, e);
  for (int32_t k = 0; out && rq->intervals && k < rq->intervals->count; ++k) {
    // A local copy, because the request is const and the sampling call takes a pointer it could
    // write through.
    QoTUtInterval iv = *static_cast<const QoTUtInterval*>(rq->intervals->entries[k]);
    int32_t n = 0;
    QoErr te = 0;
    double* times = QoUtIntervalSampleTimes(&iv, step, &n, te);
    for (int32_t i = 0; times && i < n; ++i) {
      const double t = times[i];
      // Created only when the first pair gives a value, so a time with nothing in view leaves no
      // item.
      QoTRdrSurvItem* item = nullptr;
      for (const Pair& p : pairs) {
        QoErr ce = 0;
        if (!p.access || !QoUtIntervalListContains(t, p.access, ce)) continue;
        // the state the radar keeps for the target: computed once a time, into blocks it reuses
        QoErr ge = 0;
        // The state sits in storage the radar reuses, so the value must be taken from it before
        // the next pair is evaluated.
        const QoTRdrState* st =
            p.entry ? QoRdrTargetState(reinterpret_cast<QoTRadar*>(p.radar), p.entry, t, 8, ge)
                    : nullptr;
        if (!st || ge) continue;
        QoErr ve = 0;
        const double v = crit->getValue(x->criterionData, st, t, p.target, p.radar, ve);
        // An error from the criterion drops this pair at this time only; the others are still
        // ranked.
        if (ve) continue;
        if (!item) {
          item = QoMMemNew<QoTRdrSurvItem>(e);
          if (!item) break;
          item->time = t;
          item->entries = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
        }
        auto* en = QoMMemNew<QoTRdrSurvEntry>(e);
        if (!en) continue;
        en->object = p.candidate;
        en->value = v;
        // best first; an equal value after those already there
        int32_t at = item->entries->count + 1;
        // Insertion positions count from 1. With sense 0 and values arriving as 5, 3, 5, the first
        // goes to 1, the 3 goes before it at 1, and the last 5 is below neither, so it goes to 3,
        // giving 3, 5, 5. Any sense other than 0 puts larger values first.
        for (int32_t j = 0; j < item->entries->count; ++j) {
          const double w = static_cast<const QoTRdrSurvEntry*>(item->entries->entries[j])->value;
          if (crit->sense == 0 ? v < w : v > w) {
            at = j + 1;
            break;
          }
        }
        QoUtListInsertEntry(en, at, item->entries, e);
      }
      if (item) QoUtListAddEntry(item, out, e);
    }
    QoMMemFree(times, te);
  }
  // Only the copied intervals belong to the pairs; the entries stay with their radars.
  for (Pair& p : pairs)
    if (p.access) QoUtListDelete(p.access, e);
  return reinterpret_cast<QoWord>(out);
}

// The names are the messages other code sends. GetSurvCriteria and SurvDataList are sent by
// RadarSurveillance below, so a rename must be made in both places.
const QoTMethod kExt[] = {
    {"NEW", SurvNew, 0},
    {"UNLOAD", SurvUnload, 0},
    {"LoadSurveillanceExt", SurvLoad, 0},
    {"LOADPP", SurvLoadPP, 0},
    {"SaveSurveillanceExt", SurvSave, 0},
    {"GetSurvCriteria", GetSurvCriteria, 0},
    {"SurvDataList", SurvDataList, 0},
};

// ---- the provider

using namespace qoivrpt;

// Serves two kinds of request. Without wantData it describes the columns; with it, it runs
// SurvDataList and turns each ranked item into one piece of the report, with one row value per
// candidate.
QoWord RadarSurveillance(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  QoErr e = 0;
  auto* x = reinterpret_cast<QoTRdrSurvExt*>(ExecFirst(path, QO_LOCAL, "GetSurvCriteria", 0, e));
  if (!x || e) {
    err = QO_RDR_ERR_NULL;
    QoUtErrorPost(err, kSrc, __LINE__, path, "the object has no surveillance settings");
    return 0;
  }
  const QoTRdrSurvCriterion* c = x->criterion;
  if (!rq->wantData) {
    // The Value column takes its type and unit from the chosen criterion, so the description
    // changes with it. Without a criterion it is a real number without unit.
    const Def defs[] = {
        {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 16},
        {"Rank", nullptr, 0, 0, QO_RP_INTEGER, kNone, 16},
        {"Object", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
        {"Criteria", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
        {"Min/Max", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
        {"Value", nullptr, 0, 7, c ? c->valueType : QO_RP_REAL, c ? c->unitDim : kNone, 16},
    };
    return Describe(defs, std::size(defs), {}, err);
  }
  // The request is passed on unchanged, so intervals and step reach SurvDataList as they came. The
  // list is owned here and must be freed on each way out.
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "SurvDataList", arg, e));
  if (e) list = nullptr;
  // The Value row below is filled either as int32_t for type 1 or as double, so another type would
  // be written with the wrong element size. An empty list is let through, as no value would be
  // written.
  if (c && list && list->count > 0 && c->valueType != 0 && c->valueType != 1) {
    err = QO_RDR_ERR_VALUE_TYPE;
    QoUtErrorPost(err, kSrc, __LINE__, c->name,
                  "the criterion's value is neither real nor integer");
    QoRdrSurvFreeList(list);
    return 0;
  }
  QoTRpDataBuilder d(err);
  for (int32_t i = 0; c && list && i < list->count; ++i) {
    auto* item = static_cast<const QoTRdrSurvItem*>(list->entries[i]);
    const int32_t n = item->entries ? item->entries->count : 0;
    // Each piece covers a single instant, so its start and end are the same time.
    QoTList* rows = d.Piece(item->time, item->time);
    if (!rows) break;
    // Restarts the walk over the requested elements. The position is kept with the list, and
    // without the restart the second piece would begin where the first one ended.
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      auto entry = [&](int32_t j) {
        return static_cast<const QoTRdrSurvEntry*>(item->entries->entries[j]);
      };
      if (Is(name, "Time")) {
        // The one time is repeated n times so that this column is as long as the others.
        if (double* v = RealRow(rows, name, n, err))
          for (int32_t j = 0; j < n; ++j) v[j] = item->time;
      } else if (Is(name, "Rank")) {
        // The entries are already in order, so the rank is the position. Equal values get
        // different ranks, in candidate order.
        if (int32_t* v = IntRow(rows, name, n, err))
          for (int32_t j = 0; j < n; ++j) v[j] = j + 1;
      } else if (Is(name, "Object") || Is(name, "Criteria") || Is(name, "Min/Max")) {
        std::vector<std::string> texts;
        for (int32_t j = 0; j < n; ++j) {
          if (Is(name, "Object")) {
            // An object whose path can't be had gives an empty text, which keeps the rows aligned.
            const std::string full = PathOf(entry(j)->object);
            texts.emplace_back(full.empty() ? full : RelativePath(full.c_str()));
          } else if (Is(name, "Criteria")) {
            texts.emplace_back(c->name ? c->name : "None");
          } else {
            texts.emplace_back(c->sense == 0 ? "Min" : c->sense == 1 ? "Max" : "Error");
          }
        }
        TextRow(rows, name, texts, err);
      } else if (Is(name, "Value")) {
        QoTRpDataRow* row = QoRpDataRowNew(name, c->valueType, n, err);
        if (!row) continue;
        for (int32_t j = 0; j < n; ++j) {
          // Values are carried as double until here; the cast for integer criteria cuts the
          // fraction, so 2.9 becomes 2.
          if (c->valueType == 1)
            static_cast<int32_t*>(row->values)[j] = static_cast<int32_t>(entry(j)->value);
          else
            static_cast<double*>(row->values)[j] = entry(j)->value;
        }
        // The row carries the criterion's type and unit itself. If an allocation fails, the row
        // goes out without that override.
        row->dataTypeOverride = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), err));
        row->unitTypeOverride = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), err));
        if (row->dataTypeOverride) *row->dataTypeOverride = c->valueType;
        if (row->unitTypeOverride) *row->unitTypeOverride = c->unitDim;
        QoUtListAddEntry(row, rows, e);
      }
    }
  }
  if (list) QoRdrSurvFreeList(list);
  const QoWord answer = d.Done();
  // An empty answer becomes a message instead of an empty report.
  return answer ? answer : Message("No Access Found", err);
}

// Answers with an allocated 1 or 0 that tells whether the object at path may be paired with the
// one being edited. A missing argument, path or criterion gives 0.
QoWord SurvTreeValidObj(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The sender must pass two text pointers in exactly this order, as the argument is reinterpreted
  // without any check.
  struct Arg {
    const char* editing;
    const char* criterion;
  };
  auto* a = reinterpret_cast<const Arg*>(arg);
  auto* out = static_cast<int32_t*>(QoMMemAlloc(1, sizeof(int32_t), err));
  if (out)
    *out = a && a->editing && a->criterion ? QoRdrSurvValidPair(a->editing, path, a->criterion) : 0;
  return reinterpret_cast<QoWord>(out);
}

// The class methods: names made once from the getters' names.
const std::vector<QoTMethod>& ClassTable() {
  // The method table keeps pointers into these strings, so they must live as long as the table and
  // never change or move. That is why they are built completely first and held in a static.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    int32_t count = 0;
    const QoTRdrGetter* g = QoRdrGetters(&count);
    // QoRdrSurvValidPair builds the same name from prefix and criterion, so a getter called X is
    // reached as SurvListValidObjX. The two spellings must stay alike.
    for (int32_t i = 0; i < count; ++i) n.push_back(std::string("SurvListValidObj") + g[i].name);
    return n;
  }();
  static const std::vector<QoTMethod> table = [] {
    std::vector<QoTMethod> t;
    t.push_back({"SurvTreeValidObj", SurvTreeValidObj, 0});
    int32_t count = 0;
    const QoTRdrGetter* g = QoRdrGetters(&count);
    // Walks the getters in the same order as above, so index i fits both names and g.
    for (int32_t i = 0; i < count; ++i)
      t.push_back(
          {names[size_t(i)].c_str(), g[i].sar ? QoRdrSurvValidSar : QoRdrSurvValidSrchTrk, 0});
    t.push_back({"RadarSurveillance", RadarSurveillance, 0});
    return t;
  }();
  return table;
}

}  // namespace

const char* const QoRdrSurvClasses[9] = {"Radar",     "Facility", "Target",
                                         "Satellite", "Missile",  "LaunchVehicle",
                                         "Aircraft",  "Ship",     "GroundVehicle"};

void QoRdrSurvRegisterCriterion(const char* name, int32_t sense, QoTRdrSurvNewFn newData,
                                QoTRdrSurvFreeFn freeData, QoWord reserved1, QoWord reserved2,
                                QoTRdrSurvGetFn getValue, int32_t valueType, int32_t unitDim,
                                QoTRdrSurvLoadFn loadData, QoTRdrSurvSaveFn saveData, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_RDR_ERR_NULL;
    QoUtErrorPost(err, kSrc, __LINE__, nullptr, "a surveillance criterion without a name");
    return;
  }
  // A name already taken, in any letter case, is ignored without an error and the first
  // registration stays. Registering the built-ins twice therefore adds nothing.
  if (QoRdrSurvFindCriterion(name)) return;
  QoErr e = 0;
  if (!Registry()) Registry() = QoUtListCreate(CriterionFree, nullptr, QO_LIST_APPEND, e);
  auto* c = QoMMemNew<QoTRdrSurvCriterion>(err);
  if (!c || !Registry()) return;
  // The criterion keeps its own copy of the name, which CriterionFree releases.
  c->name = QoUtFileNewText(name);
  c->sense = sense;
  c->newData = newData;
  c->freeData = freeData;
  c->reserved1 = reserved1;
  c->reserved2 = reserved2;
  c->getValue = getValue;
  c->valueType = valueType;
  c->unitDim = unitDim;
  c->loadData = loadData;
  c->saveData = saveData;
  QoUtListAddEntry(c, Registry(), e);
}

void QoRdrSurvRegisterBuiltins(QoErr& err) {
  err = 0;
  int32_t n = 0;
  const QoTRdrGetter* g = QoRdrGetters(&n);
  // Stops at the first failure. The built-ins have no data of their own, so their getValue
  // receives a null data pointer.
  for (int32_t i = 0; i < n && !err; ++i)
    QoRdrSurvRegisterCriterion(g[i].name, g[i].sense, nullptr, nullptr, 0, 0, g[i].get,
                               g[i].valueType, g[i].unitDim, nullptr, nullptr, err);
}

// Extensions hold bare pointers to the criteria, so none may use its criterion after this. The
// null lets a later registration start a new list.
void QoRdrSurvFreeCriteria(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  Registry() = nullptr;
}

// Compares without regard to case. The result belongs to the registry, and null means an unknown
// name.
const QoTRdrSurvCriterion* QoRdrSurvFindCriterion(const char* name) {
  if (!name || !Registry()) return nullptr;
  const std::string u = Upper(name);
  for (int32_t i = 0; i < Registry()->count; ++i) {
    auto* c = static_cast<const QoTRdrSurvCriterion*>(Registry()->entries[i]);
    if (c->name && Upper(c->name) == u) return c;
  }
  return nullptr;
}

const QoTList* QoRdrSurvCriteria() { return Registry(); }

int32_t QoRdrSurvSameBranch(const char* a, const char* b) {
  if (!a || !b) return 0;
  // The added slash makes whole names compare. "/S/Ship" is no prefix of "/S/Ship1" once both end
  // in a slash, while "/S/Ship1" and "/S/Ship1/Radar1" still count as one branch, as do equal
  // paths.
  const std::string x = std::string(a) + "/", y = std::string(b) + "/";
  return x.compare(0, y.size(), y) == 0 || y.compare(0, x.size(), x) == 0 ? 1 : 0;
}

int32_t QoRdrSurvValidPair(const char* path, const char* other, const char* criterion) {
  if (!path || !other || !criterion) return 0;
  // Exactly one of the two must be a radar.
  if (IsRadar(path) == IsRadar(other)) return 0;
  if (QoRdrSurvSameBranch(path, other)) return 0;
  const std::string msg = std::string("SurvListValidObj") + criterion;
  QoErr e = 0;
  // Asking first avoids sending a message nobody handles. A criterion registered outside the
  // getters needs its own SurvListValidObj method, or UseAll will find no candidate for it.
  if (QoUtHasHandler(other, QO_UPLOCAL, msg.c_str(), e) != 1) return 0;
  e = 0;
  const QoWord w = ExecFirst(other, QO_LOCAL, msg.c_str(), 0, e);
  return !e && w ? 1 : 0;
}

const QoTMethod* QoRdrSurvExtMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kExt));
  return kExt;
}

const QoTMethod* QoRdrSurvClassMethods(int32_t* count) {
  const std::vector<QoTMethod>& t = ClassTable();
  *count = static_cast<int32_t>(t.size());
  return t.data();
}

void QoRdrSurvSetCriterion(QoTRdrSurvExt* x, const char* name, QoWord objectData, QoErr& err) {
  err = 0;
  if (!x) return;
  QoErr e = 0;
  // The old data must go while the old criterion is still set, since only that one knows how to
  // free it. Choosing the same criterion again also starts with new data.
  if (x->criterion && x->criterion->freeData && x->criterionData)
    x->criterion->freeData(x->criterionData, e);
  x->criterionData = nullptr;
  // An unknown name leaves the extension without a criterion, and SurvDataList then answers 0.
  x->criterion = QoRdrSurvFindCriterion(name);
  if (x->criterion && x->criterion->newData)
    x->criterionData = x->criterion->newData(objectData, err);
}

// Reads word by word and skips words it doesn't know, so line breaks matter only for comments and
// the criterion name. The end of the stream closes the block without an error.
void QoRdrSurvReadBlock(FILE* f, QoTRdrSurvExt* x, QoWord objectData, QoErr& err) {
  err = 0;
  if (!f || !x) {
    err = QO_RDR_ERR_NULL;
    return;
  }
  QoErr e = 0;
  for (std::string w; Word(f, w);) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    const std::string k = Upper(w);
    if (k == "END") {
      std::string next;
      // Only "End Surveillance" closes the block. After any other End, the word that follows is
      // consumed and reading goes on.
      if (Word(f, next) && Upper(next) == "SURVEILLANCE") break;
      continue;
    }
    if (k == "SURVEILLANCECRITERIA") {
      // Takes the whole line, so a name may contain blanks.
      const std::string name = RestOfLine(f);
      QoRdrSurvSetCriterion(x, name.c_str(), objectData, e);
    } else if (k == "CRITERIADATA") {
      // The loader reads straight from the stream and must stop after its own data. It is the
      // loader of the criterion set so far, so the criterion line has to come first.
      if (x->criterion && x->criterion->loadData) {
        QoTRdrSurvIO io{objectData, 0};
        x->criterion->loadData(f, &io, e);
      }
    } else if (k == "ENABLED" || k == "USEALL") {
      std::string v;
      if (!Word(f, v)) break;
      int32_t& field = k == "ENABLED" ? x->enabled : x->useAll;
      const std::string u = Upper(v);
      // Any word other than yes or no, in whatever case, leaves the setting as it was.
      if (u == "YES")
        field = 1;
      else if (u == "NO")
        field = 0;
    } else if (k == "SURVEILLANCEOBJECT") {
      std::string v;
      if (!Word(f, v)) break;
      if (!x->objects) {
        x->objects = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
        // The paths are kept as text for now; SurvLoadPP checks them later.
        x->listResolved = 0;
      }
      if (x->objects) QoUtListAddEntry(QoUtFileNewText(v.c_str()), x->objects, e);
    }
  }
}

// Writes only the contents of the block, not the "End Surveillance" that the reader stops at.
void QoRdrSurvWriteBlock(FILE* f, const QoTRdrSurvExt* x, QoWord objectData, const char* root,
                         QoErr& err) {
  err = 0;
  if (!f || !x) {
    err = QO_RDR_ERR_NULL;
    return;
  }
  // Written before the criterion's data, because the reader needs the criterion in place to load
  // it.
  if (x->criterion) std::fprintf(f, "\t\tSurveillanceCriteria\t%s\n", x->criterion->name);
  if (x->criterion && x->criterion->saveData) {
    std::fprintf(f, "CriteriaData\n");
    QoTRdrSurvIO io{objectData, 0};
    QoErr e = 0;
    x->criterion->saveData(f, &io, e);
  }
  std::fprintf(f, "\t\tEnabled\t%s\n", x->enabled ? "Yes" : "No");
  std::fprintf(f, "\t\tUseAll\t%s\n", x->useAll ? "Yes" : "No");
  // With UseAll on, the listed objects are not saved, so they are gone after the next load.
  if (x->useAll) return;
  const std::string r = root ? root : "";
  for (int32_t i = 0; x->objects && i < x->objects->count; ++i) {
    // Until SurvLoadPP has run, the paths are written back untested, as their objects may not have
    // been looked up yet.
    auto* rel = static_cast<const char*>(x->objects->entries[i]);
    // an object that is gone is not written
    if (rel && (!x->listResolved || Resolve(r, rel)))
      std::fprintf(f, "\t\t\tSurveillanceObject\t%s\n", rel);
  }
}

// Releases a SurvDataList result with its items and entries, through the ItemFree given when the
// list was created. Null is accepted.
void QoRdrSurvFreeList(QoTList* list) {
  QoErr e = 0;
  if (list) QoUtListDelete(list, e);
}
