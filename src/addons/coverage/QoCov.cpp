// The CoverageDefinition class: the registries start-up fills, NEW and UNLOAD, the
// accessors, the state flags, the point definition, the coverage interval and REFNOTIFY.
#include "addons/coverage/QoCov.h"

#include <cmath>
#include <cstring>
#include <string>

#include "addons/coverage/QoCvRmtMsg.h"
#include "addons/coverage/fom/QoFom.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxSeg.h"

namespace {

// Keeps the registries of asset, point-definition and grid classes and answers the messages sent
// to a coverage definition, whose record arrives as the data word. The registries have to be
// filled before a definition is made, since New copies the first registered grid class into it.
// Changes to the seed, the assets or the interval set flags in state; RefNotify and
// QoCvSetCoverageInterval then call QoCvUpdateAfterChange, while the seed and point-class setters
// leave that to their caller. updateMode is 1 or 0 for automatic recomputing or not, 2 or 3 for
// the same while an update is under way, and 4 once the definition is going away.
constexpr char kSource[] = "QoCov";

// Null until the first registration creates the list; the lookups treat null as an empty registry.
QoTList* gAssetClasses = nullptr;
QoTList* gPtDefnClasses = nullptr;
QoTList* gGridClasses = nullptr;

// Returns the code it was given, so a caller can post and set err in one expression.
QoErr Post(QoErr code, int line, const char* subject = nullptr, const char* why = nullptr) {
  if (subject || why)
    QoUtErrorPost(code, kSource, line, subject, why);
  else {
    QoErr e;
    QoUtErrorPost(code, kSource, line, 0, e);
  }
  return code;
}

QoTCvDefinition* Def(QoWord data) { return reinterpret_cast<QoTCvDefinition*>(data); }

// Orders by exact, case-sensitive name, as the sorted list needs.
int CmpAssetClass(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTCvAssetClass*>(a)->name,
                     static_cast<const QoTCvAssetClass*>(b)->name);
}
int CmpPtDefn(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTCvPtDefnClass*>(a)->name,
                     static_cast<const QoTCvPtDefnClass*>(b)->name);
}
void FreeAssetClass(void* p, QoErr& err) {
  auto* c = static_cast<QoTCvAssetClass*>(p);
  QoMMemFree(c->name, err);
  QoMMemFree(c, err);
}
void FreePtDefn(void* p, QoErr& err) {
  auto* c = static_cast<QoTCvPtDefnClass*>(p);
  QoMMemFree(c->name, err);
  QoMMemFree(c, err);
}
void FreeGridClass(void* p, QoErr& err) {
  // A registry entry owns the same two texts as a copy handed out, so one routine frees both.
  QoCvFreeGridClassCopy(static_cast<QoTCvGridClass*>(p), err);
}

bool SameNoCase(const char* a, const char* b) {
  // Null matches nothing, not even another null, so a class without a label is not found by
  // accident.
  if (!a || !b) return false;
  while (*a && *b)
    if (std::tolower(static_cast<unsigned char>(*a++)) !=
        std::tolower(static_cast<unsigned char>(*b++)))
      return false;
  // Both texts must end together: after the common part of "Grid" and "Grids" this compares the
  // terminator with 's' and gives false.
  return *a == *b;
}

// Accepts the name or the label in any case; the earliest registered match wins.
QoTCvGridClass* FindGridClass(const char* key) {
  for (int32_t i = 0; gGridClasses && key && i < gGridClasses->count; ++i) {
    auto* c = static_cast<QoTCvGridClass*>(gGridClasses->entries[i]);
    if (SameNoCase(c->name, key) || SameNoCase(c->label, key)) return c;
  }
  return nullptr;
}

// Unlike the grid classes, these names must match exactly, case included.
QoTCvPtDefnClass* FindPtDefn(const char* name) {
  for (int32_t i = 0; gPtDefnClasses && name && i < gPtDefnClasses->count; ++i) {
    auto* c = static_cast<QoTCvPtDefnClass*>(gPtDefnClasses->entries[i]);
    if (std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

// Turns the allocated path into a string and frees it. An empty result stands for no object or a
// failed lookup, and callers test for it before they touch referrers.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string out = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return out;
}

// A class hook "<grid class name><hook>" sent Local; 42 means there is none.
QoWord SendHook(const char* path, const QoTCvDefinition* def, const char* hook, QoWord arg,
                bool* answered, QoErr& err) {
  err = 0;
  if (answered) *answered = false;
  if (!def->grid.gridClass || !def->grid.gridClass->name) return 0;
  const std::string msg = std::string(def->grid.gridClass->name) + hook;
  QoErr e = 0;
  // Looks for a handler before sending, so a grid class without this hook gives 0 with no error.
  // The answered flag tells that apart from a hook that itself returned 0.
  if (!QoUtHasHandler(path, QO_LOCAL, msg.c_str(), e)) return 0;
  const QoWord r = ExecFirst(path, QO_LOCAL, msg.c_str(), arg, err);
  if (answered) *answered = true;
  return r;
}

// ---- handlers
QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Fetched before the record is allocated, so a failure here leaves nothing to undo.
  QoTCvPrefs* prefs = QoCvPrefsNew(err);
  if (!prefs) return 0;
  auto* d = QoMMemNew<QoTCvDefinition>(err);
  if (!d) return 0;
  // Failures of the optional parts go to e and do not make NEW fail.
  QoErr e = 0;
  d->body = QoAsCbGetDefault(e);
  d->grid.gridClass = QoCvDefaultGridClass(e);
  // The grid class builds its own record here, before the interval, colours and resolutions below
  // are set, so its constructor cannot rely on them.
  if (d->grid.gridClass && d->grid.gridClass->newFn)
    d->gridClassRec = d->grid.gridClass->newFn(d, e);
  e = 0;
  auto* iv = reinterpret_cast<const QoTUtInterval*>(ExecFirst(path, QO_UP, "GetInterval", 0, e));
  // Without an interval from above, the period runs from 0 to 86400.
  d->interval = QoCvNewTimePeriod(iv && !e ? iv->start : 0.0, iv && !e ? iv->stop : 86400.0,
                                  nullptr, nullptr, err);
  d->useScenarioInterval = 1;
  d->color = QoGxNextDefaultColor();
  d->progressColor = QoGxNextDefaultColor();
  d->satisfactionColor = QoGxNextDefaultColor();
  d->markerStyle = 1;
  d->grid.latRes = prefs->latRes;
  d->grid.lonRes = prefs->lonRes;
  d->grid.regionLatSize = prefs->regionLatSpan;
  d->grid.regionLonSize = prefs->regionLonSpan;
  // Marks that no level is computed; ReportNotReady asks for a level above 0.
  d->grid.computedLevel = -1;
  d->grid.levelCount = 2;
  d->state = QO_CV_NOTHING;
  // The record owns this text; Unload and QoCvSetPtDefnClass free it.
  d->ptDefnClass = QoDbNewText(prefs->ptDefnClass ? prefs->ptDefnClass : "Target", e);
  d->updateMode = prefs->autoRecompute ? 1 : 0;
  return reinterpret_cast<QoWord>(d);
}

QoWord Unload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return 0;
  QoErr e = 0;
  // Set before anything is taken apart: a REFNOTIFY arriving during the clean-up then returns
  // before it could start a recompute.
  d->updateMode = 4;
  QoCvRemoveTempObjects(path, d, e);
  QoMMemFree(d->ptDefnClass, e);
  if (d->assets) {
    for (int32_t i = 0; i < d->assets->count; ++i) {
      auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
      // Sub-assets are referred to as well, so the reference to each is taken back along with that
      // of its parent.
      for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
        auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
        const std::string sp = PathOf(s->object);
        e = 0;
        // An object that no longer has a path is passed over.
        if (!sp.empty()) QoUtRemoveReferrer(path, sp.c_str(), e);
      }
      const std::string ap = PathOf(a->object);
      e = 0;
      if (!ap.empty()) QoUtRemoveReferrer(path, ap.c_str(), e);
    }
    QoUtListDelete(d->assets, e);
  }
  if (d->seed) {
    const std::string sp = PathOf(d->seed);
    e = 0;
    if (!sp.empty()) QoUtRemoveReferrer(path, sp.c_str(), e);
  }
  for (QoTList* l : d->further) QoUtListDelete(l, e);
  // The function pointer lives in the class copy, so the class's record must be freed before the
  // copy is.
  if (d->grid.gridClass && d->grid.gridClass->freeFn && d->gridClassRec)
    d->grid.gridClass->freeFn(d->gridClassRec, e);
  QoCvFreeGridClassCopy(d->grid.gridClass, e);
  // QoCvFreeGrid still receives d, and must not find a pointer to the freed copy there.
  d->grid.gridClass = nullptr;
  QoCvFreeGrid(path, d, e);
  QoCvFreeTimePeriod(d->interval, e);
  QoMMemFree(d->intervalOverride, e);
  QoMMemFree(d->seedPath, e);
  QoCvGfxFree(d->gfx);
  QoMMemFree(d->tempPointPath, e);
  QoMMemFree(d->tempAreaPath, e);
  QoMMemFree(d, e);
  return 0;
}

QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const char* const kSuffixes[] = {".cv", nullptr};
  return reinterpret_cast<QoWord>(kSuffixes);
}

QoWord CentralBodyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Def(data) ? reinterpret_cast<QoWord>(Def(data)->body) : 0;
}
QoWord GetGridH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Def(data) ? reinterpret_cast<QoWord>(&Def(data)->grid) : 0;
}
QoWord GetCoverageIntervalH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  // A definition with neither an override nor an interval has no answer, so this is an error
  // rather than a pair of zeros.
  if (!d || (!d->intervalOverride && !d->interval)) return err = QO_CV_ERR_ARG, 0;
  // A new pair is allocated for each question and not kept here, so it belongs to the caller. The
  // override, when there is one, wins over the interval.
  auto* out = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  if (!out) return 0;
  out[0] = d->intervalOverride ? d->intervalOverride[0] : d->interval->start;
  out[1] = d->intervalOverride ? d->intervalOverride[1] : d->interval->stop;
  return reinterpret_cast<QoWord>(out);
}
QoWord GetRegionListH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return 0;
  QoErr e = 0;
  // The grid class may supply its own list; a zero answer or an error falls back to the display
  // regions, then to the computed ones. Those two are the definition's own lists, not copies.
  const QoWord hook = SendHook(path, d, "RegionList", 0, nullptr, e);
  if (hook && !e) return hook;
  return reinterpret_cast<QoWord>(d->grid.displayRegions ? d->grid.displayRegions
                                                         : d->grid.regions);
}
QoWord GetSelectedPointH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Def(data) ? reinterpret_cast<QoWord>(Def(data)->selectedPoint) : 0;
}
QoWord GetSelectedRegionH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Def(data) ? reinterpret_cast<QoWord>(Def(data)->selectedRegion) : 0;
}
QoWord GetStatusBitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return 0;
  const uint32_t bit = QoCvGetStatusBit(d);
  // With all 32 bits taken the caller gets 0. The error is posted, but err stays 0, so the word
  // itself has to be tested.
  if (!bit)
    Post(QO_CV_ERR_ARG, __LINE__, path,
         "every one of the 32 status bits of the grid points is held by a figure of merit");
  return static_cast<QoWord>(bit);
}
QoWord ReturnStatusBitH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return 0;
  return static_cast<QoWord>(QoCvReturnStatusBit(d, static_cast<uint32_t>(arg)));
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// Why a report of the definition would come out empty: asked by the reports when no provider
// answered anything.
QoWord ReportNotReady(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const auto* d = reinterpret_cast<const QoTCvDefinition*>(data);
  const bool computed = d && d->grid.regions && d->grid.computedLevel > 0;
  // Zero means that nothing stands in the way. The text is a literal and must not be freed.
  return computed ? 0 : reinterpret_cast<QoWord>("coverage not computed");
}

QoWord IntervalUpdate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* iv = reinterpret_cast<const double*>(arg);
  // A definition with its own interval does not follow the scenario's, so the message is ignored.
  if (!d || !iv || d->useScenarioInterval != 1) return 0;
  // While the flag is 1, QoCvSetCoverageInterval asks the scenario for its interval and prefers it
  // to the one passed in. Clearing the flag for the call makes the given times count; it is
  // restored afterwards.
  d->useScenarioInterval = 0;
  QoTCvTimePeriod p{iv[0], iv[1], nullptr, nullptr};
  QoCvSetCoverageInterval(path, d, &p, err);
  d->useScenarioInterval = 1;
  return 0;
}

QoWord PreUpdate(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return 0;
  // The caller gets the mode from before the change.
  const int32_t old = d->updateMode;
  // Holds recomputing back while several objects change. Modes 2, 3 and 4 stay as they are, so a
  // second call in a row changes nothing, and one PostUpdate ends the hold.
  if (d->updateMode == 1)
    d->updateMode = 2;
  else if (d->updateMode == 0)
    d->updateMode = 3;
  return old;
}

QoWord PostUpdate(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return 0;
  if (d->updateMode == 2) {
    // The normal mode is restored before the computation starts, so the computation no longer runs
    // under the hold.
    d->updateMode = 1;
    if (d->state & QO_CV_UP_TO_DATE) QoCvComputeAccesses(path, d, nullptr, err);
  } else if (d->updateMode == 3) {
    d->updateMode = 0;
  }
  // After a failed computation the old graphics are left alone.
  if (!err) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
    e = 0;
    Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
    e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  }
  return 0;
}

// Builds the asset list of a chain or constellation whose members changed: the same
// entries, that asset's sub-assets replaced by its new children.
void ApplyNewChildren(const char* path, QoTCvDefinition* d, QoTCvAsset* changed, QoTList* children,
                      QoErr& err) {
  QoErr e = 0;
  QoTList* list = QoCvNewAssetList(e);
  for (int32_t i = 0; i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    // The entries are built anew rather than shared, because both the old list and this one are
    // deleted with their own contents.
    QoTCvAsset* c = QoCvNewAsset(a->object, nullptr, a->status, e);
    if (!c) break;
    if (a == changed) {
      c->subAssets = QoCvNewAssetList(e);
      for (int32_t k = 0; k < children->count; ++k) {
        const QoWord obj = reinterpret_cast<QoWord>(children->entries[k]);
        // A child not seen before starts active and computable.
        uint32_t status = QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE;
        for (int32_t j = 0; a->subAssets && j < a->subAssets->count; ++j) {
          auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[j]);
          // A child that was already there keeps its active setting and loses its other marks.
          // Example: with children A and B, B inactive, a new list of B and C leaves B inactive,
          // makes C active and drops A.
          if (s->object == obj) status = (s->status & QO_CV_ASSET_ACTIVE) | QO_CV_ASSET_COMPUTABLE;
        }
        QoUtListAddEntry(QoCvNewAsset(obj, nullptr, status, e), c->subAssets, e);
      }
    } else if (a->subAssets) {
      c->subAssets = QoCvNewAssetList(e);
      for (int32_t k = 0; k < a->subAssets->count; ++k) {
        auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
        QoUtListAddEntry(QoCvNewAsset(s->object, nullptr, s->status, e), c->subAssets, e);
      }
    }
    QoUtListAddEntry(c, list, e);
  }
  QoCvApplyAssetList(path, d, list, err);
  // The list is still owned here after it was applied, so it is freed here.
  QoUtListDelete(list, e);
}

QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!path || !d || !rn) return err = Post(QO_CV_ERR_ARG, __LINE__), 0;
  // recompute asks for a new computation; handled alone means that dependents are told and the
  // graphics drawn.
  bool recompute = false, handled = false;
  QoErr e = 0;
  // Noted now because dropping an asset's accesses below can change the answer; the comparison
  // near the end needs the state from before.
  const bool steps = QoCvGridWithoutAssets(d);
  if (rn->event == QO_REF_DATA || rn->event == QO_REF_CONSTRAINTS) {
    bool matched = false;
    for (int32_t i = 0; d->assets && i < d->assets->count && !matched; ++i) {
      auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
      if (a->object == rn->objData) {
        matched = handled = true;
        const std::string ap = PathOf(a->object);
        e = 0;
        // Asks the object whether it is made of others. No list, or an error, means it is treated
        // as a single asset.
        auto* children = ap.empty() ? nullptr
                                    : reinterpret_cast<QoTList*>(ExecFirst(
                                          ap.c_str(), QO_LOCAL, "CoverageChildren", 0, e));
        if (!children || e) {
          QoCvDropAssetAccesses(path, d, a, e);
          // A single asset is marked so that the update computes it again. One that had sub-assets
          // and now reports no list just loses them.
          if (!a->subAssets) {
            a->status |= QO_CV_ASSET_NEEDS;
            d->state |= QO_CV_ASSETS_CHANGED;
            recompute = true;
          } else {
            QoUtListDelete(a->subAssets, e);
            a->subAssets = nullptr;
          }
        } else {
          // The asset list may be rebuilt by this call, so a is not used afterwards and the loop
          // is left.
          ApplyNewChildren(path, d, a, children, e);
        }
        // Shallow, because the entries are the data words of live objects that the list does not
        // own.
        if (children) QoUtListDeleteShallow(children, e);
        break;
      }
      for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
        auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
        // The changed object may be a child of an asset. Parent and child are both marked, and the
        // accesses are dropped for the parent as a whole.
        if (s->object != rn->objData) continue;
        a->status |= QO_CV_ASSET_NEEDS;
        s->status |= QO_CV_ASSET_NEEDS;
        d->state |= QO_CV_ASSETS_CHANGED;
        QoCvDropAssetAccesses(path, d, a, e);
        matched = handled = recompute = true;
        break;
      }
    }
    // Reached only when no asset matched. The seed shapes the points themselves, so its change
    // calls for a full computation, but not while one is running.
    if (!matched && (d->seedFlag || d->seed) && d->seed == rn->objData &&
        !(d->state & QO_CV_RUNNING)) {
      d->state |= QO_CV_FULL;
      handled = recompute = true;
    }
  } else if (rn->event == QO_REF_UNLOAD) {
    // An object that unloads can be an asset, the seed, or something above the definition, and is
    // looked for in that order.
    QoTCvAsset* a = d->assets ? QoCvFindAsset(path, d, rn->objData, e) : nullptr;
    if (a) {
      QoCvRemoveAsset(path, d, rn->objData, e);
      handled = true;
    } else if (d->seed && d->seed == rn->objData) {
      // The seed's data is about to go, so the word is cleared before the update below could use
      // it.
      d->seed = 0;
      d->seedFlag = 0;
      d->state |= QO_CV_FULL;
      handled = recompute = true;
    } else {
      e = 0;
      char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
      QoErr pe = 0;
      const QoWord rootData = root && !e ? QoUtGetInstData(root, pe) : 0;
      if (root) QoMMemFree(root, pe);
      e = 0;
      auto* base = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "BasePath", 0, e));
      const QoWord appData = base && !e ? QoUtGetInstData(base, pe) : 0;
      if (base) QoMMemFree(base, pe);
      // The tests against zero matter: a failed lookup gives 0 and must not match a notice whose
      // object is 0.
      if ((rootData && rootData == rn->objData) || (appData && appData == rn->objData)) {
        d->updateMode = 4;
        // the definition goes with the scenario: its accesses are freed at once here, not
        // walked out of the whole grid again for each of its assets as they unload first
        QoCvClearAccesses(path, d, 0, e);
        d->state = QO_CV_NOTHING;
      }
    }
  }
  bool hookAnswered = false;
  e = 0;
  // The grid class hears of each valid notice, whatever was found above, and a nonzero answer asks
  // for a recompute.
  if (SendHook(path, d, "REFNOTIFY", arg, &hookAnswered, e) != 0 && !e) handled = recompute = true;
  // The definition is going away, so nothing is computed, announced or drawn.
  if (d->updateMode == 4) return 0;
  // a grid of step functions an asset's change cleared is computed again (or said to be due)
  if (steps && !QoCvGridWithoutAssets(d)) recompute = true;
  if (recompute) {
    QoCvUpdateAfterChange(path, d, nullptr, err);
  } else if (handled) {
    // Without a recompute the dependents still have to learn that the data changed.
    QoUtRefNotify(path, QO_REF_DATA, e);
  }
  // In modes 2 and 3 drawing waits, since PostUpdate draws at the end of the update.
  if (handled && (d->updateMode == 0 || d->updateMode == 1)) {
    e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  }
  return 0;
}

// Interval updates and multi-object updates share one pair of handlers. TimePeriod and
// GetCoverageInterval are the same question, so both hand the caller a pair to free.
constexpr QoTMethod kMethods[] = {
    {"NEW", New, 0},
    {"UNLOAD", Unload, 0},
    {"LOAD", QoCvLoad, 0},
    {"LOADPP", QoCvLoadPP, 0},
    {"SAVE", QoCvSave, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"REFNOTIFY", RefNotify, 0},
    {"IntervalUpdate", IntervalUpdate, 0},
    {"PostIntervalUpdate", PostUpdate, 0},
    {"PreIntervalUpdate", PreUpdate, 0},
    {"PostMultiObjUpdate", PostUpdate, 0},
    {"PreMultiObjUpdate", PreUpdate, 0},
    {"ReturnStatusBit", ReturnStatusBitH, 0},
    {"GetAssets", QoCvGetAssets, 0},
    {"GetAssetList", QoCvGetAssetList, 0},
    {"GetCoverageInterval", GetCoverageIntervalH, 0},
    {"GetRegionList", GetRegionListH, 0},
    {"GetSelectedPoint", GetSelectedPointH, 0},
    {"GetSelectedRegion", GetSelectedRegionH, 0},
    {"GetStatusBit", GetStatusBitH, 0},
    {"CentralBody", CentralBodyH, 0},
    {"GetGrid", GetGridH, 0},
    {"RemoteMessage", QoCvRemoteMessage, 0},
    {"TimePeriod", GetCoverageIntervalH, 0},
    {"ReportNotReady", ReportNotReady, 0},
    {"IsViewBase", Zero, 1},
    {"IsViewDest", Zero, 1},
};

}  // namespace

// ---- registries
void QoCvRegisterAssetClass(const char* name, QoErr& err) {
  err = 0;
  if (!name) return void(err = Post(QO_CV_ERR_ARG, __LINE__));
  if (!gAssetClasses)
    gAssetClasses = QoUtListCreate(FreeAssetClass, CmpAssetClass, QO_LIST_SORTED, err);
  // Registering a name again is harmless and leaves the first entry in place.
  if (QoCvIsAssetClass(name)) return;
  auto* c = QoMMemNew<QoTCvAssetClass>(err);
  if (!c) return;
  c->name = QoDbNewText(name, err);
  QoUtListAddEntry(c, gAssetClasses, err);
}

void QoCvRegisterPtDefnClass(const char* name, int32_t seedRequired, int32_t secondFlag,
                             QoErr& err) {
  err = 0;
  if (!name) return void(err = Post(QO_CV_ERR_ARG, __LINE__));
  if (!gPtDefnClasses) gPtDefnClasses = QoUtListCreate(FreePtDefn, CmpPtDefn, QO_LIST_SORTED, err);
  // A repeated name updates the flags in place, so pointers to the entry stay valid.
  if (QoTCvPtDefnClass* c = FindPtDefn(name)) {
    c->seedRequired = seedRequired;
    c->secondFlag = secondFlag;
    return;
  }
  auto* c = QoMMemNew<QoTCvPtDefnClass>(err);
  if (!c) return;
  c->name = QoDbNewText(name, err);
  c->seedRequired = seedRequired;
  c->secondFlag = secondFlag;
  QoUtListAddEntry(c, gPtDefnClasses, err);
}

void QoCvRegisterGridClass(const char* name, QoTCvGcNewFn newFn, QoTCvGcGenerateFn gen,
                           QoTCvGcFreeFn freeFn, QoTCvGcDiffersFn differs, QoTCvGcCopyFn copy,
                           QoTCvGcFileFn load, QoTCvGcFileFn save, const char* label, QoErr& err) {
  err = 0;
  if (!name) return void(err = Post(QO_CV_ERR_ARG, __LINE__));
  // Kept in order of registration, not sorted, because QoCvDefaultGridClass takes the first entry.
  if (!gGridClasses) gGridClasses = QoUtListCreate(FreeGridClass, nullptr, QO_LIST_APPEND, err);
  QoTCvGridClass* c = nullptr;
  for (int32_t i = 0; i < gGridClasses->count; ++i) {
    auto* g = static_cast<QoTCvGridClass*>(gGridClasses->entries[i]);
    // A known name, in any case, keeps its entry and its place in the order while the label and
    // functions are replaced. Definitions hold copies, so those made earlier go on with the old
    // functions.
    if (SameNoCase(g->name, name)) c = g;
  }
  if (!c) {
    c = QoMMemNew<QoTCvGridClass>(err);
    if (!c) return;
    c->name = QoDbNewText(name, err);
    QoUtListAddEntry(c, gGridClasses, err);
  }
  QoErr e = 0;
  QoMMemFree(c->label, e);
  c->label = QoDbNewText(label ? label : name, err);
  c->newFn = newFn;
  c->generateFn = gen;
  c->freeFn = freeFn;
  c->differsFn = differs;
  c->copyFn = copy;
  c->loadFn = load;
  c->saveFn = save;
}

int32_t QoCvIsAssetClass(const char* name) {
  for (int32_t i = 0; gAssetClasses && name && i < gAssetClasses->count; ++i)
    if (std::strcmp(static_cast<QoTCvAssetClass*>(gAssetClasses->entries[i])->name, name) == 0)
      return 1;
  return 0;
}

int32_t QoCvPtDefnSeedRequired(const char* name, QoErr& err) {
  err = 0;
  if (!name) return err = QO_CV_ERR_ARG, 0;
  QoTCvPtDefnClass* c = FindPtDefn(name);
  // The 0 returned here also means "no seed required", so the caller has to look at err.
  if (!c) return err = QO_CV_ERR_PTDEFN, 0;
  return c->seedRequired;
}

// These three return the live registries, not copies. They are null before the first registration,
// and QoCvFreeRegistries frees them.
QoTList* QoCvGetAssetClassList(QoErr& err) { return err = 0, gAssetClasses; }
QoTList* QoCvGetPtDefnClassList(QoErr& err) { return err = 0, gPtDefnClasses; }
QoTList* QoCvGetGridClassList(QoErr& err) { return err = 0, gGridClasses; }

QoTCvGridClass* QoCvCopyGridClass(const char* key, QoErr& err) {
  err = 0;
  const QoTCvGridClass* c = FindGridClass(key);
  // An unknown key gives null with err still 0, so the pointer must be tested.
  if (!c) return nullptr;
  auto* out = QoMMemNew<QoTCvGridClass>(err);
  if (!out) return nullptr;
  *out = *c;
  // The plain copy above left both records pointing at the same texts. Without texts of its own,
  // freeing the copy would also free those of the registry.
  out->name = QoDbNewText(c->name, err);
  out->label = QoDbNewText(c->label, err);
  return out;
}

void QoCvFreeGridClassCopy(QoTCvGridClass* copy, QoErr& err) {
  err = 0;
  if (!copy) return;
  QoMMemFree(copy->name, err);
  QoMMemFree(copy->label, err);
  QoMMemFree(copy, err);
}

// The class registered first is the default, so the order of registration matters. The result is a
// copy that the caller frees with QoCvFreeGridClassCopy.
QoTCvGridClass* QoCvDefaultGridClass(QoErr& err) {
  err = 0;
  if (!gGridClasses || gGridClasses->count == 0) return nullptr;
  return QoCvCopyGridClass(static_cast<QoTCvGridClass*>(gGridClasses->entries[0])->name, err);
}

void QoCvFreeRegistries() {
  QoErr e = 0;
  QoUtListDelete(gAssetClasses, e);
  QoUtListDelete(gPtDefnClasses, e);
  QoUtListDelete(gGridClasses, e);
  // Null pointers let the next registration create new lists, and make a second call find nothing
  // left to free.
  gAssetClasses = gPtDefnClasses = gGridClasses = nullptr;
  QoFmFreeTypes();
}

std::string QoCvRegisterAll(QoErr& err) {
  err = 0;
  // Starts from empty lists, so running this again gives the same result instead of a mix of old
  // and new entries.
  QoCvFreeRegistries();
  for (const char* c : {"Chain", "Constellation", "Sensor", "Satellite", "Aircraft", "Missile",
                        "LaunchVehicle", "Receiver", "Transmitter", "Radar"}) {
    QoCvRegisterAssetClass(c, err);
    // Stops at the first failure. The text is returned for failure and success alike, so err is
    // what tells them apart.
    if (err) return std::string("the asset class ") + c + " could not be registered";
  }
  const struct {
    const char* name;
    // Receiver and Transmitter points need a seed object; Target and Facility points do not.
    int32_t seed, second;
  } pt[] = {{"Target", 0, 1}, {"Facility", 0, 0}, {"Receiver", 1, 0}, {"Transmitter", 1, 0}};
  for (const auto& p : pt) {
    QoCvRegisterPtDefnClass(p.name, p.seed, p.second, err);
    if (err)
      return std::string("the point-definition class ") + p.name + " could not be registered";
  }
  QoCvRegisterGridClasses(err);
  if (err) return "the grid classes could not be registered";
  QoFmRegisterTypes(err);
  if (err) return "the figure-of-merit types could not be registered";
  QoErr e = 0;
  return std::to_string(QoUtListNumEntries(gAssetClasses, e)) + " asset classes, " +
         std::to_string(QoUtListNumEntries(gPtDefnClasses, e)) + " point-definition classes, " +
         std::to_string(QoUtListNumEntries(gGridClasses, e)) + " grid classes and " +
         std::to_string(QoUtListNumEntries(QoFmGetTypeList(), e)) +
         " figure-of-merit types registered";
}

// ---- definition services
const QoTMethod* QoCvMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

QoTCvTimePeriod* QoCvNewTimePeriod(double start, double stop, const char* startText,
                                   const char* stopText, QoErr& err) {
  auto* p = QoMMemNew<QoTCvTimePeriod>(err);
  if (!p) return nullptr;
  p->start = start;
  p->stop = stop;
  // A missing text stays null, which QoCvFreeTimePeriod passes on when it frees the period.
  if (startText) p->startText = QoDbNewText(startText, err);
  if (stopText) p->stopText = QoDbNewText(stopText, err);
  return p;
}

void QoCvFreeTimePeriod(QoTCvTimePeriod* p, QoErr& err) {
  err = 0;
  if (!p) return;
  QoMMemFree(p->startText, err);
  QoMMemFree(p->stopText, err);
  QoMMemFree(p, err);
}

// Hands out the lowest free bit and marks it as taken. Example: statusBits 11 (1011 in binary) has
// bit 2 free, so 4 is returned and statusBits becomes 15. Zero means that none is left.
uint32_t QoCvGetStatusBit(QoTCvDefinition* d) {
  for (int k = 0; k < 32; ++k) {
    const uint32_t bit = 1u << k;
    if (!(d->statusBits & bit)) {
      d->statusBits |= bit;
      return bit;
    }
  }
  return 0;
}

// Returns the bits still held, or the argument itself when it was 0 or not held. Example: giving
// back 4 from 15 returns 11; giving back 4 once more returns 4 and changes nothing.
uint32_t QoCvReturnStatusBit(QoTCvDefinition* d, uint32_t bit) {
  if (!(d->statusBits & bit) || bit == 0) return bit;
  d->statusBits &= ~bit;
  return d->statusBits;
}

void QoCvEnsureGfx(QoTCvDefinition* d, QoErr& err) {
  err = 0;
  // Existing settings are kept, so this can be called before each use.
  if (d->gfx) return;
  d->gfx = QoMMemNew<QoTCvGfx>(err);
  if (!d->gfx) return;
  const QoTCvPrefs* p = QoCvPrefsNew(err);
  d->gfx->show = 1;
  // If no preferences can be had, regions, points and progress are shown and cells are not filled.
  d->gfx->showRegions = p ? p->showRegions : 1;
  d->gfx->showPoints = p ? p->showPoints : 1;
  d->gfx->fillCells = p ? p->fillPoints : 0;
  d->gfx->showProgress = p ? p->showProgress : 1;
  d->gfx->showAnimation = 1;
}

std::string QoCvRootPath(const char* path) {
  QoErr e = 0;
  char* root = path ? reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e)) : nullptr;
  std::string out = root && !e ? root : "";
  QoErr fe = 0;
  // Freed even when the message reported an error, as long as a text came back. The separate error
  // variable keeps the result of the message apart from that of the free.
  if (root) QoMMemFree(root, fe);
  return out;
}

int32_t QoCvSetPtDefnClass(const char*, QoTCvDefinition* d, const char* name, QoErr& err) {
  err = 0;
  if (!d || !name) return err = QO_CV_ERR_ARG, 0;
  if (!FindPtDefn(name)) return err = QO_CV_ERR_PTDEFN, 0;
  // Setting the same class again returns 0 and leaves the state unmarked, so no recompute is
  // caused by it.
  if (d->ptDefnClass && std::strcmp(d->ptDefnClass, name) == 0) return 0;
  QoErr e = 0;
  QoMMemFree(d->ptDefnClass, e);
  d->ptDefnClass = QoDbNewText(name, err);
  // Marks the change but starts nothing; a return of 1 tells the caller that an update is due.
  d->state |= QO_CV_PTDEFN_CHANGED;
  return 1;
}

int32_t QoCvSetSeed(const char* path, QoTCvDefinition* d, QoWord object, QoErr& err) {
  err = 0;
  if (!d) return err = QO_CV_ERR_ARG, 0;
  // The same seed again is no change. The exception is clearing when seed is already 0 but
  // seedFlag is still set: that goes on, so that the flag is cleared as well.
  if (object == d->seed && (object != 0 || !d->seedFlag)) return 0;
  std::string objPath;
  if (object) {
    objPath = PathOf(object);
    // Tested before the old seed is let go, so an object without a path leaves the definition as
    // it was. The return is 0 with no error.
    if (objPath.empty()) return 0;
  }
  QoErr e = 0;
  if (d->seed) {
    const std::string old = PathOf(d->seed);
    // The old reference goes before the new one is made; otherwise the former seed would go on
    // counting the definition as its referrer.
    if (!old.empty()) QoUtRemoveReferrer(path, old.c_str(), e);
  }
  if (object) {
    const char* cls = QoUtGetClassName(objPath.c_str(), e);
    if (cls) {
      const std::string c = cls;
      // The seed's class becomes the point class when it is registered. If it is not, the error
      // stays in e, the class is unchanged and the seed is still set.
      QoCvSetPtDefnClass(path, d, c.c_str(), e);
    }
    d->seed = object;
    d->seedFlag = 1;
    e = 0;
    QoUtAddReferrer(path, objPath.c_str(), 0, e);
  } else {
    d->seed = 0;
    d->seedFlag = 0;
  }
  d->state |= QO_CV_PTDEFN_CHANGED;
  return 1;
}

int32_t QoCvSetCoverageInterval(const char* path, QoTCvDefinition* d, const QoTCvTimePeriod* given,
                                QoErr& err) {
  err = 0;
  if (!d) return err = QO_CV_ERR_ARG, 0;
  QoTCvTimePeriod fromScen{};
  const QoTCvTimePeriod* nw = given;
  // While the scenario's interval is followed it replaces the given one. If it cannot be had, the
  // given one serves, and with neither the call fails.
  if (d->useScenarioInterval == 1) {
    QoErr e = 0;
    auto* iv =
        reinterpret_cast<const QoTUtInterval*>(ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, e));
    if (iv && !e) {
      fromScen.start = iv->start;
      fromScen.stop = iv->stop;
      nw = &fromScen;
    }
  }
  if (!nw) return err = QO_CV_ERR_ARG, 0;
  QoErr e = 0;
  auto replace = [&] {
    // Copied before the old interval is freed, because the given period may be the definition's
    // own.
    QoTCvTimePeriod* copy = QoCvNewTimePeriod(nw->start, nw->stop, nw->startText, nw->stopText, e);
    QoCvFreeTimePeriod(d->interval, e);
    d->interval = copy;
  };
  QoTCvTimePeriod* old = d->interval;
  if (old && old->start == nw->start && old->stop == nw->stop) {
    // Equal times can come with different texts, so the period is still replaced, but nothing is
    // recomputed.
    replace();
    return 0;
  }
  double span[2] = {0, 0};
  bool hasSpan = false;
  // Without regions there are no accesses to carry over, and the whole sorting of cases is
  // skipped.
  if (old && d->grid.regions) {
    // Intervals that just touch count as overlapping.
    if (nw->start <= old->stop && nw->stop >= old->start) {
      // Growth at both ends leaves two separate pieces, and one span cannot describe them.
      // Example: from 100-200 to 50-300 everything is computed again.
      if (nw->start < old->start && nw->stop > old->stop) {
        d->state |= QO_CV_FULL;
      } else if (QoCvGridWithoutAssets(d) && !(nw->start <= old->start && nw->stop >= old->stop)) {
        // trimmed, a step function would hold only the overall first start and last stop
        // exactly, where a computation over the new interval holds each asset's: computed anew
        d->state |= QO_CV_FULL;
      } else {
        // The new interval leaves out part of the old one, so accesses are cut to it. Example:
        // from 100-200 to 150-250 they are cut to 150-200, and the span to add is 200-250.
        if (!(nw->start <= old->start && nw->stop >= old->stop)) {
          const double cut[2] = {nw->start, nw->stop};
          QoCvGridApply(d, d->grid.levelCount, QoCvTrimAccesses, QoCvTrimRegionAccesses,
                        const_cast<double*>(cut), e);
          // Accesses kept with the assets need the same cut, or they would reach outside the new
          // interval.
          QoCvTrimParked(d->assets, cut, e);
        }
        // Growth at both ends was dealt with above, so at most one of these two branches applies.
        // If the interval merely shrank, neither does and no span is computed.
        if (nw->start < old->start) {
          span[0] = nw->start;
          span[1] = old->start;
          hasSpan = true;
        } else if (nw->stop > old->stop) {
          span[0] = old->stop;
          span[1] = nw->stop;
          hasSpan = true;
        }
        if (hasSpan) d->state |= QO_CV_INTERVAL_GREW;
      }
    } else {
      // No overlap means that no old access can be reused.
      d->state |= QO_CV_FULL;
    }
  }
  // Comes after the comparisons because it frees the period that old points to; span holds its own
  // copies of the times.
  replace();
  // Points into the local span array, so the range is valid only during the call below.
  QoTCvComputeRange range{0, d->grid.levelCount, span};
  QoCvUpdateAfterChange(path, d, hasSpan ? &range : nullptr, err);
  return 1;
}

// Moves the definition's one temporary area object onto the region, so a second call moves it away
// from the first region. The position and boundary must be set before the definition is built from
// them. The returned path belongs to the definition.
const char* QoCvPlaceAreaTarget(const QoTCvDefinition* d, const QoTCvRegion* r) {
  QoErr e = 0;
  const double pos[3] = {r->centreLat, r->centreLon, r->centreHeight};
  ExecFirst(d->tempAreaPath, QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), e);
  QoTList* corners = QoCvRegionBoundary(r, e);
  e = 0;
  ExecFirst(d->tempAreaPath, QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(corners), e);
  QoErr de = 0;
  // The boundary list was made for this call and is freed here once the message has returned.
  QoUtListDelete(corners, de);
  e = 0;
  ExecFirst(d->tempAreaPath, QO_LOCAL, "BuildAreaDefinition", 0, e);
  return d->tempAreaPath;
}

// Works like QoCvPlaceAreaTarget with the single point object: the next call moves it again. The
// height comes from the caller, not from the grid point.
const char* QoCvPlacePointObject(const QoTCvDefinition* d, const QoTCvPoint* p, double height) {
  QoErr e = 0;
  const double pos[3] = {p->latitude, p->longitude, height};
  ExecFirst(d->tempPointPath, QO_UPLOCAL, "SetPos", reinterpret_cast<QoWord>(pos), e);
  return d->tempPointPath;
}
