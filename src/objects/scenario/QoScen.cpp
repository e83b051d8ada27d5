// The Scenario object: its record, the class's method table and the services that the
// tree asks of it.
#include "objects/scenario/QoScen.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/common/QoUtPctCmplt.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kFile = "QoScen";

// One record for the whole process: UnitsH and QoScUnits hand out its address, so a change shows
// at once to whoever holds it. Its abbreviation texts are owned here and freed when a scenario is
// unloaded or a new one is made.
QoTUnitsRec g_units{};
// Lives outside the handler because ObjIntervalConstraintH answers its address; the next call
// overwrites it.
QoWord g_constraintAnswer = 0;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

QoTScenario* Rec(QoWord data) { return reinterpret_cast<QoTScenario*>(data); }

template <class T>
T* Arg(QoWord arg) {
  return reinterpret_cast<T*>(arg);
}

// Makes the text the epoch of the date services and shifts the central bodies' own-epoch
// systems so that they keep their dates; answers the seconds of the new epoch under the
// old one.
double MoveEpoch(const char* text, QoErr& err) {
  err = 0;
  // The seconds have to be read before the epoch moves, since they are counted from the old one.
  double t = QoScDateSeconds(text, err);
  if (err) return 0.0;
  QoTUtDate rec{};
  QoUtDateParseGregorian(text, &rec, err);
  if (err) {
    QoUtDateFreeZone(&rec);
    return 0.0;
  }
  QoUtDateFreeZone(&rec);
  // The record's zone is a heap text, so the one from the parser is freed and replaced by an
  // allocated "Z", which line by line follows the same ownership and is freed after the epoch is
  // set.
  rec.zone = QoUtFileNewText("Z");
  QoUtDateSetEpoch(&rec, err);
  QoUtDateFreeZone(&rec);
  if (err) return 0.0;
  QoErr e;
  // An epoch that moves forward by t makes the seconds of a fixed date smaller by t. With a new
  // epoch one day later, t is 86400 and the bodies' systems shift by -86400.
  QoAsCbShiftEpochs(-t, e);
  return t;
}

// Meant to run straight after a struct assignment, when both texts still point at the source's
// storage. The old pointers are overwritten and not freed, so calling it on a record that already
// owns its texts would leak them.
void CopyAnimTexts(QoTAnimAttr& a) {
  a.startTimeText = QoScCopyText(a.startTimeText);
  a.endTimeText = QoScCopyText(a.endTimeText);
}

void FreeAnimTexts(QoTAnimAttr& a) {
  QoErr e;
  QoMMemFree(a.startTimeText, e);
  QoMMemFree(a.endTimeText, e);
  a.startTimeText = a.endTimeText = nullptr;
}

QoWord AnimAttrH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? reinterpret_cast<QoWord>(&Rec(data)->anim) : 0;
}

QoWord SetAnimationH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* src = Arg<const QoTAnimAttr>(arg);
  if (!src || !data) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoTScenario* sc = Rec(data);
  FreeAnimTexts(sc->anim);
  sc->anim = *src;
  CopyAnimTexts(sc->anim);
  return data;
}

QoWord EpochH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? reinterpret_cast<QoWord>(Rec(data)->epoch) : 0;
}

QoWord GetIntervalH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? reinterpret_cast<QoWord>(&Rec(data)->interval) : 0;
}

QoWord UnitsH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&g_units);
}

QoWord SetUnitsH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* set = Arg<QoTList>(arg);
  if (!set) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  struct Slot {
    int32_t dim;
    int32_t* id;
    char** abbrev;
  };
  QoTUnitsRec& u = g_units;
  // Ties each dimension number of the units set to the id and abbreviation fields it fills, so the
  // loop below treats them alike.
  const Slot slots[] = {{0, &u.distUnit, &u.distAbbrev},
                        {1, &u.timeUnit, &u.timeAbbrev},
                        {2, &u.dateUnit, &u.dateAbbrev},
                        {3, &u.angleUnit, &u.angleAbbrev},
                        {8, &u.massUnit, &u.massAbbrev}};
  for (const Slot& s : slots) {
    QoErr e = 0;
    int32_t id = QoUtUnitsGetUnitInSet(s.dim, set, e);
    // A dimension the set cannot answer keeps its present unit and the loop goes on. The set may
    // therefore be applied in part, with err holding the last failed lookup.
    if (e) {
      err = e;
      continue;
    }
    *s.id = id;
    char* abbrev = QoUtUnitsGetSetAbbrev(s.dim, set, e);
    // QoScSetText stores its own copy, so the looked-up abbreviation is still ours to free on the
    // next line.
    if (!e) QoScSetText(*s.abbrev, abbrev);
    QoMMemFree(abbrev, e);
  }
  return data;
}

QoWord RootPathH(const char*, QoWord data, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoUtGetInstPath(data, err));
}

QoWord TimePeriodH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // on the class path there is no record: the default interval
  QoTScInterval none{0.0, 14400.0, nullptr, nullptr};
  const QoTScInterval& iv = data ? Rec(data)->interval : none;
  // The answer is a new block of start and stop on each call, not tied to the scenario; nothing
  // here keeps its address, so the receiver has to free it. GetIntervalH, by contrast, hands out
  // the live record.
  auto* d = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  if (!d) return 0;
  d[0] = iv.start;
  d[1] = iv.stop;
  return reinterpret_cast<QoWord>(d);
}

// Answers a fixed 60 seconds, whatever the scenario holds, in a new block that the receiver frees.
QoWord StepSizeH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* d = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  if (!d) return 0;
  *d = 60.0;
  return reinterpret_cast<QoWord>(d);
}

// Asks the chains below the path in turn and stops at the first nonzero answer: with answers 0, 1,
// 1 the third chain is not asked. A chain that fails or has no answer counts as 0, and the
// handler's own err stays 0.
QoWord ObjIntervalConstraintH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  g_constraintAnswer = 0;
  std::string slot = std::string(path ? path : "") + "/Chain";
  int32_t n = 0;
  QoErr e;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; i < n && !g_constraintAnswer; ++i) {
    std::string chain = slot + "/" + names[i];
    auto* word = reinterpret_cast<QoWord*>(
        ExecFirst(chain.c_str(), QO_LOCAL, "ObjIntervalConstraint", arg, e));
    if (!e && word) g_constraintAnswer = *word;
  }
  QoUtFreeNames(names, n);
  return reinterpret_cast<QoWord>(&g_constraintAnswer);
}

// Only raises the mark that NeedSaveH reports.
QoWord ChildChangedH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (data) Rec(data)->needSave = 1;
  return 0;
}

QoWord NeedSaveH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data ? Rec(data)->needSave : 0;
}

// The list ends with a null entry and serves both loading and saving.
const char* const kSuffixes[] = {".sc", nullptr};
QoWord SuffixesH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(kSuffixes);
}

// Messages find their handler by the name in the first column, so a changed name cuts off its
// senders. QoScenMethods takes the count from the table's size, so a new row needs no other
// change.
const QoTMethod kMethods[] = {
    {"AnimCycle", QoScAnimCycle, 0},
    {"FILELOADSUFFIXES", SuffixesH, 1},
    {"FILESAVESUFFIXES", SuffixesH, 1},
    {"NEW", QoScNew, 0},
    {"LOAD", QoScLoad, 0},
    {"LOADPP", QoScLoadPP, 0},
    {"SAVE", QoScSave, 0},
    {"UNLOAD", QoScUnload, 0},
    {"IntervalUpdate", QoScIntervalUpdate, 0},
    {"AnimAttr", AnimAttrH, 0},
    {"Epoch", EpochH, 0},
    {"GetInterval", GetIntervalH, 0},
    {"ObjIntervalConstraint", ObjIntervalConstraintH, 0},
    {"QuickSave", QoScQuickSave, 0},
    {"RootPath", RootPathH, 0},
    {"SetEpoch", QoScSetEpoch, 0},
    {"SetInterval", QoScSetInterval, 0},
    {"SetAnimation", SetAnimationH, 0},
    {"StepSize", StepSizeH, 1},
    {"TimePeriod", TimePeriodH, 1},
    {"Units", UnitsH, 0},
    {"SetUnits", SetUnitsH, 0},
    {"ChildChanged", ChildChangedH, 0},
    {"NeedSave", NeedSaveH, 0},
};

}  // namespace

char* QoScCopyText(const char* text) { return text ? QoUtFileNewText(text) : nullptr; }

void QoScSetText(char*& field, const char* text) {
  // Copied before the old text is freed, so the new text may be the field itself or lie inside it.
  // A null text leaves the field null.
  char* copy = QoScCopyText(text);
  QoErr e;
  QoMMemFree(field, e);
  field = copy;
}

double QoScDateSeconds(const char* text, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_SC_ERR_NULL;
    return 0.0;
  }
  char out[QO_UT_TEXT_SIZE] = "";
  // The converter answers text, which is then read as a number. A failure gives 0.0, which is also
  // the value of the epoch itself, so callers have to test err.
  QoUtDateConvert(text, QO_DATE_UTCG, out, QO_DATE_EPSEC, err);
  return err ? 0.0 : std::atof(out);
}

QoTUnitsRec* QoScUnits() { return &g_units; }

const QoTMethod* QoScenMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
  return kMethods;
}

// Each setting is asked of the objects above with its own error, so one that nobody answers does
// not stop the creation. A bad epoch or central body is told through err, yet the record is still
// returned; only a failed allocation answers 0.
QoWord QoScNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoTScenario* sc = QoMMemNew<QoTScenario>(err);
  if (!sc) return 0;
  QoErr e = 0;
  sc->database =
      QoScCopyText(reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Database", 0, e)));
  e = 0;
  sc->msgp4Db =
      QoScCopyText(reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Msgp4DB", 0, e)));

  e = 0;
  auto* units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UP, "Units", 0, e));
  // The shared record may still own the abbreviations of an earlier scenario, so it is emptied
  // before the copy.
  QoDbUnitsRecFree(&g_units, e);
  QoDbUnitsCopy(&g_units, e ? nullptr : units, e);

  e = 0;
  auto* epoch = reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Epoch", 0, e));
  if (!e && epoch) {
    sc->epoch = QoScCopyText(epoch);
    // The returned seconds are not needed: this scenario has no interval yet that would have to
    // move with the epoch.
    MoveEpoch(epoch, e);
    if (e) err = e;
  }

  // Four hours from the epoch (4 x 3600 = 14400), without texts because neither end was given as a
  // date.
  sc->interval = {0.0, 14400.0, nullptr, nullptr};

  e = 0;
  auto* anim = reinterpret_cast<const QoTAnimAttr*>(ExecFirst(path, QO_UP, "AnimAttr", 0, e));
  if (!e && anim) {
    sc->anim = *anim;
    CopyAnimTexts(sc->anim);
    QoUtAnimSetAttr(&sc->anim);
  } else {
    // With no settings from above, the animation module is set first and the record then copies
    // what the module holds, so the two agree.
    QoUtAnimSetAttr(nullptr);
    sc->anim = *QoUtAnimGetAttr();
    CopyAnimTexts(sc->anim);
  }

  e = 0;
  auto* cbName = reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "CentralBodyName", 0, e));
  if (!e && cbName) {
    QoAsCbSetDefault(cbName, e);
    if (e) err = e;
  }
  QoDbDtedRegisterFormats(e);
  return reinterpret_cast<QoWord>(sc);
}

QoWord QoScUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTScenario* sc = Rec(data);
  QoErr e;
  // Terrain and units are state of the process, so they are released before the record is checked,
  // even when there is none.
  QoDbDtedFreeAll(QoAsCbGetDefault(e), e);
  QoDbUnitsRecFree(&g_units, e);
  if (!sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoMMemFree(sc->epoch, e);
  QoMMemFree(sc->database, e);
  QoMMemFree(sc->msgp4Db, e);
  QoMMemFree(sc->fileDir, e);
  QoMMemFree(sc->interval.startText, e);
  QoMMemFree(sc->interval.stopText, e);
  FreeAnimTexts(sc->anim);
  // the Earth constants the scenario changed do not outlive it
  if (sc->astroConstants) QoScRestoreEarth(sc);
  QoScFreeEarthSnapshot(sc);
  if (sc->mapSystem) QoGxMapSystemFree(e);
  // The animation module must not keep the address of a record that is about to be freed.
  if (QoUtAnimGetRootObject() == data) QoUtAnimSetRootObject(0);
  QoMMemFree(sc, e);
  return 0;
}

QoWord QoScSetEpoch(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* text = Arg<const char>(arg);
  if (!text || !data) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoTScenario* sc = Rec(data);
  // checked before anything moves: a text that is no date changes nothing
  QoScDateSeconds(text, err);
  if (err) return 0;
  // From here on the text no longer depends on the sender's storage, which may be the record's own
  // epoch as handed out by EpochH.
  std::string copy = text;
  double t = MoveEpoch(copy.c_str(), err);
  if (err) return 0;
  QoScSetText(sc->epoch, copy.c_str());
  // With a new epoch 3600 seconds later, t is 3600 and shift -3600: an interval of 0 to 14400
  // becomes -3600 to 10800, the same dates as before.
  double shift = -t;
  QoErr e;
  // The new text is stored for any class, but the interval, the animation times and the broadcast
  // belong to the class Scenario alone.
  const char* cls = QoUtGetClassName(path, e);
  if (!cls || std::strcmp(cls, "Scenario") != 0) return data;
  // the interval names the same dates, so its seconds move (its texts stay)
  sc->interval.start += shift;
  sc->interval.stop += shift;
  // An animation bound that has a date text is left alone; one held only as seconds moves. The
  // current time moves in either case.
  if (!QoUtAnimGetStartTimeStr()) QoUtAnimSetStartTime(QoUtAnimGetStartTime() + shift);
  if (!QoUtAnimGetEndTimeStr()) QoUtAnimSetEndTime(QoUtAnimGetEndTime() + shift);
  QoUtAnimSetTime(QoUtAnimGetTime() + shift);
  // Sent last, so that handlers find the epoch, the interval and the animation times already
  // moved. The argument points to a local and is valid only during the broadcast.
  Exec(path, QO_DOWN, "EpochUpdate", reinterpret_cast<QoWord>(&shift), nullptr, e);
  return data;
}

// Only the stop is tested, as a Julian date, since it is the later end of an interval in order. A
// missing path or name leaves the name empty.
void QoScSayEopSpan(const char* path, const QoTScInterval& interval) {
  QoErr e = 0;
  const double jd = QoUtDateEpSecToJD(interval.stop, e);
  const char* name = path ? QoUtGetInstName(path, e) : nullptr;
  QoAsEopSayPastSpan(("Scenario " + std::string(name ? name : "")).c_str(), jd);
}

QoWord QoScSetInterval(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* iv = Arg<const QoTScInterval>(arg);
  if (!iv || !data) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoTScInterval& d = Rec(data)->interval;
  // GetInterval hands out this very record, so a sender may pass it back; there is nothing to copy
  // then. Objects below are not told from here, as IntervalUpdate is a message of its own.
  if (iv == &d) return data;
  d.start = iv->start;
  d.stop = iv->stop;
  QoScSetText(d.startText, iv->startText);
  QoScSetText(d.stopText, iv->stopText);
  QoScSayEopSpan(path, d);
  return data;
}

QoWord QoScIntervalUpdate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoErr status = 0;
  // Runs the broadcasts in three phases, Pre, the update with the caller's argument, and Post, so
  // objects can prepare before and finish after all others were updated. The status is tested
  // between steps, and a cancelled update skips Post.
  QoWord pct = QoUtPctCmpltBegin("Updating Scenario Interval", 0, status);
  if (status != QO_PCT_CANCELLED)
    QoUtPctCmpltUpdate(0.0, "Beginning scenario interval update...", pct, status);
  if (status != QO_PCT_CANCELLED) {
    Exec(path, QO_DOWN, "PreIntervalUpdate", 0, nullptr, status);
    Exec(path, QO_DOWN, "IntervalUpdate", arg, nullptr, status);
    if (status != QO_PCT_CANCELLED) {
      QoUtPctCmpltUpdate(90.0, "Interval update postprocessing...", pct, status);
      if (status != QO_PCT_CANCELLED) Exec(path, QO_DOWN, "PostIntervalUpdate", 0, nullptr, status);
    }
  }
  // Reached on every path, cancelled or not, so the progress opened above is always closed. The
  // last status, a cancellation included, becomes the caller's err.
  QoUtPctCmpltEnd(pct);
  err = status;
  return data;
}

void QoScResetForTest() {
  QoErr e;
  // Freed before the record is zeroed, or the addresses of its owned texts would be lost.
  QoDbUnitsRecFree(&g_units, e);
  g_units = {};
  g_constraintAnswer = 0;
}
