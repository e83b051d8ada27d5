/*
 * Holds a scenario's orbit determination settings in one record and answers the methods called on
 * it. NEW makes the record with defaults and returns its address as an integer; the other methods
 * get that integer back as their data until UNLOAD frees it. Load and save go through
 * QoScODReadBlock and QoScODWriteBlock, which must agree on keys, order of tables and units.
 * KelmPropInputs copies the settings into a propagation request. Answers such as the reference
 * epoch or a found name lie inside the record, so they end with it and later calls overwrite them.
 */
#include "addons/od/QoScOD.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "addons/od/QoODRead.h"
#include "addons/od/QoODRmt.h"
#include "addons/od/engine/QoODEngine.h"
#include "addons/od/engine/QoODTypes.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"

namespace {

// Degrees in one radian. Angular sigmas are degrees in the block text and radians in the record,
// so the reader divides by this and the writer multiplies.
constexpr double kDeg = 57.29577951308232;

// The data word is the record's address, so a zero word gives a null pointer; callers test the
// result before using it.
QoTODScenario* Rec(QoWord d) { return reinterpret_cast<QoTODScenario*>(d); }

// Adds a slash only where one is needed: "/a" and "/a/" with "b" both give "/a/b". An empty folder
// gives the bare name, not a path from the root.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Takes the pointer by reference and clears it, so the record's field never points at a deleted
// list and a null list is skipped.
void DeleteList(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

// Creates the list on first use; fn counts only then and is ignored for a list that exists. The
// result is null when creation fails, and the caller must then free the entry it meant to add.
QoTList* EnsureList(QoTList*& l, QoTListFreeFn fn) {
  QoErr e = 0;
  if (!l) l = QoUtListCreate(fn, QoUtListCmpPtr, 1, e);
  return l;
}

// Old (2.0, 2.1) measurement types.
int32_t OldSigmaType(int32_t t) {
  // The first range keeps its numbers and the other two move up by 14: 25 becomes 39, 32 becomes
  // 46, 35 becomes 49 and 46 becomes 60. The 0 for all others makes ReadSigma drop the entry.
  if (t >= 17 && t <= 22) return t;
  if (t >= 25 && t <= 32) return t + 14;
  if (t >= 35 && t <= 46) return t + 14;
  return 0;
}
// Edits used another old numbering than sigmas, so the two maps can't be merged: 21 becomes 39
// here, while 25 does so in OldSigmaType. Here 0 is a valid result, so -1 marks an unknown type
// and ReadEdit drops the entry.
int32_t OldEditType(int32_t t) {
  if (t == 1) return 0;
  if (t == 16) return 17;
  if (t == 17) return 19;
  if (t == 18) return 21;
  if (t >= 21 && t <= 28) return t + 18;
  if (t >= 31 && t <= 42) return t + 18;
  return -1;
}

// Only 1 counts as true; any other value is written as False and so comes back as 0 on the next
// load.
const char* TF(int32_t v) { return v == 1 ? "True" : "False"; }

// A path value: at signs stand for blanks, a leading KelmDir for the KELM folder held now.
std::string PathValue(const std::string& word, const QoTODScenario* sc) {
  std::string v = QoODAtToBlanks(word);
  // The 7 is the length of "KelmDir": with "/opt/k" held, "KelmDir/env_data/x" becomes
  // "/opt/k/env_data/x". The folder is put in at once, so a folder read later does not move paths
  // already stored.
  if (v.rfind("KelmDir", 0) == 0) v = std::string(sc->kelmDir ? sc->kelmDir : "") + v.substr(7);
  return v;
}

// Reads one edit up to its end key. The entry goes to the list only if that key was seen and the
// type is not negative; an entry cut short by the end of the file is freed instead.
void ReadEdit(QoODTok& t, QoTODScenario* sc, int32_t version) {
  QoErr e = 0;
  auto* ed = QoMMemNew<QoTODTrkEdit>(e);
  if (!ed) return;
  ed->kind = 1;
  std::string w;
  bool closed = false;
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (QoODIsKey(u, "ENDTRKDATAEDIT")) {
      closed = true;
      break;
    } else if (QoODIsKey(u, "MEASID")) {
      int32_t m = 0;
      // Only blocks of version 20 or 21 carry old type numbers; numbers from other versions are
      // stored as they stand.
      if (t.integer(m))
        ed->measType = (version == 20 || version == 21) && m != -1 ? OldEditType(m) : m;
    } else if (QoODIsKey(u, "VEHNAME")) {
      if (t.word(w)) QoODSetText(ed->vehicle, w);
    } else if (QoODIsKey(u, "FACNAME")) {
      if (t.word(w)) QoODSetText(ed->facility, w);
    } else if (QoODIsKey(u, "STARTTIME") || QoODIsKey(u, "STOPTIME")) {
      double v = 0;
      // The third letter tells the keys apart: A in STARTTIME, O in STOPTIME. The date has blanks
      // in it, so the rest of the line is taken rather than one word, and a text that can't be
      // converted leaves the field alone.
      if (QoODUtcgToEpSec(t.restOfLine(255), v)) (u[2] == 'A' ? ed->start : ed->stop) = v;
    }
  }
  // From here the list owns the entry. If the list can't be made, control falls through to the
  // free below.
  if (closed && ed->measType >= 0 && EnsureList(sc->edits, QoScODTrkEditFree)) {
    QoUtListAddEntry(ed, sc->edits, e);
    return;
  }
  QoScODTrkEditFree(ed, e);
}

// Works like ReadEdit, but type 0 is refused too, since that is how OldSigmaType reports a number
// it doesn't know.
void ReadSigma(QoODTok& t, QoTODScenario* sc, int32_t version) {
  QoErr e = 0;
  auto* s = QoMMemNew<QoTODObsSigma>(e);
  if (!s) return;
  std::string w;
  bool closed = false;
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (QoODIsKey(u, "ENDOBSSIGMAS")) {
      closed = true;
      break;
    } else if (QoODIsKey(u, "MEASTYPE")) {
      int32_t m = 0;
      if (t.integer(m)) s->measType = version == 20 || version == 21 ? OldSigmaType(m) : m;
    } else if (QoODIsKey(u, "VEHICLENAME")) {
      if (t.word(w)) QoODSetText(s->vehicle, w);
    } else if (QoODIsKey(u, "FACILITYNAME")) {
      if (t.word(w)) QoODSetText(s->facility, w);
    } else if (QoODIsKey(u, "SIGMANORMEQ")) {
      t.real(s->normalEq);
    } else if (QoODIsKey(u, "SIGMADATAED")) {
      t.real(s->dataEdit);
    }
  }
  if (closed && s->measType > 0 && EnsureList(sc->sigmas, QoScODObsSigmaFree)) {
    // The conversion waits until the block is complete because the keys may come in any order, and
    // the type that decides on it may follow the values. For class 1, 0.5 degrees is stored as
    // about 0.0087266 radians.
    if (QoODMeasurementClass(s->measType) == 1) {
      s->normalEq /= kDeg;
      s->dataEdit /= kDeg;
    }
    QoUtListAddEntry(s, sc->sigmas, e);
    return;
  }
  QoScODObsSigmaFree(s, e);
}

// Turns the record's date into epoch seconds and gives them to Earth's coordinate system for the
// reference date. epoch is 0 when there is no date; when Earth or its list is missing, the
// converted value is still returned but no coordinate system changes.
void ApplyRefEpoch(QoTODScenario* sc, double& epoch) {
  epoch = 0;
  if (!sc->refDate) return;
  if (!QoODUtcgToEpSec(sc->refDate, epoch)) return;
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  if (!earth) return;
  QoTList* list = QoAsCbGetCoordSysList(earth, e);
  if (!list) return;
  QoUtListIterate(list, e);
  while (auto* cs = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(list, e))) {
    // Code 11 is the entry made below under the name TrueOfRefDate. An existing one is updated in
    // place, so repeated calls don't pile up duplicates in Earth's list.
    if (cs->code == 11) {
      cs->epoch = epoch;
      return;
    }
  }
  // Reached only when the whole list held no such entry. The fields are filled before the entry is
  // added; from then on it belongs to Earth's list, not to the scenario record, and UNLOAD does
  // not remove it.
  auto* cs = QoMMemNew<QoTAsCoordSys>(e);
  if (!cs) return;
  cs->name = QoODNewText("TrueOfRefDate");
  cs->epoch = epoch;
  cs->inertial = 1;
  cs->code = 11;
  cs->epochSettable = 0;
  cs->hasEpoch = 1;
  QoUtListAddEntry(cs, list, e);
}

// Gives a record without a reference date the scenario epoch; true when it had to.
bool EnsureRefDate(QoTODScenario* sc) {
  if (sc->refDate) return false;
  QoODSetText(sc->refDate, QoODEpSecToUtcg(0.0));
  return true;
}

// What comes later answers as if no handler were there, so that no caller takes it for done.
QoWord AnswerNothing(const char*, QoWord, QoWord, QoErr& err) {
  err = QO_ERR_NO_HANDLER;
  return 0;
}

}  // namespace

// This and the free functions after it serve the lists as entry destructors and accept null. They
// release the texts first, because the pointers to them are lost with the entry. The readers also
// call them directly for entries that no list took over.
void QoODTrkFileFree(void* entry, QoErr& err) {
  auto* f = static_cast<QoTODTrkFile*>(entry);
  if (!f) return;
  QoODFreeText(f->name);
  QoMMemFree(f, err);
}
void QoScODTrkEditFree(void* entry, QoErr& err) {
  auto* ed = static_cast<QoTODTrkEdit*>(entry);
  if (!ed) return;
  QoODFreeText(ed->vehicle);
  QoODFreeText(ed->facility);
  QoMMemFree(ed, err);
}
void QoScODObsSigmaFree(void* entry, QoErr& err) {
  auto* s = static_cast<QoTODObsSigma*>(entry);
  if (!s) return;
  QoODFreeText(s->vehicle);
  QoODFreeText(s->facility);
  QoMMemFree(s, err);
}
void QoScODVehEntryFree(void* entry, QoErr& err) {
  auto* v = static_cast<QoTODVehEntry*>(entry);
  if (!v) return;
  QoODFreeText(v->path);
  // Errors from the arrays stay in this local variable; the caller's err goes only to the call
  // that frees the entry itself.
  QoErr e = 0;
  if (v->trajTimes) QoMMemFree(v->trajTimes, e);
  if (v->trajPos) QoMMemFree(v->trajPos, e);
  if (v->trajVel) QoMMemFree(v->trajVel, e);
  QoMMemFree(v, err);
}
void QoScODStaEntryFree(void* entry, QoErr& err) {
  auto* s = static_cast<QoTODStaEntry*>(entry);
  if (!s) return;
  QoODFreeText(s->path);
  QoMMemFree(s, err);
}

void QoODTrkSummFree(QoTODTrkSumm* summ) {
  if (!summ) return;
  QoErr e = 0;
  // The array holds copies of the three list heads and n is a copy again, so walking it leaves the
  // summary's own pointers unchanged; they vanish with the summary below.
  for (QoTODIdNode* lists[3] = {summ->satellites, summ->stations, summ->measurements};
       QoTODIdNode * n : lists)
    while (n) {
      // The link must be read before the node is freed, as it lies inside the node. The loop over
      // the elements does the same.
      QoTODIdNode* next = n->next;
      QoMMemFree(n, e);
      n = next;
    }
  for (QoTODTrkBlock* el = summ->elements; el;) {
    QoTODTrkBlock* next = el->next;
    QoMMemFree(el, e);
    el = next;
  }
  QoMMemFree(summ, e);
}

// Frees what the request holds but not the request itself, which stays with its owner. It is the
// counterpart of QoScODKelmPropInputs, which allocates several of these texts and the sizes.
void QoODFreePropRequest(QoTODPropRequest* r) {
  if (!r) return;
  for (char** t : {&r->satPath, &r->scratchDir, &r->kelmDir, &r->fluxFile, &r->ephemFile,
                   &r->geoFile, &r->refDate, &r->epochText, &r->startText, &r->endText})
    QoODFreeText(*t);
  QoErr e = 0;
  if (r->sizes) QoMMemFree(r->sizes, e);
  // Cleared because QoScODKelmPropInputs allocates the array only when this pointer is null; a
  // request used again would otherwise write into freed memory.
  r->sizes = nullptr;
}

// Prefers the folder set in the record, then a private one made on first need and kept for later
// calls. The text belongs to the record and must not be freed by the caller; it is empty when no
// folder could be made.
const char* QoScODScratchDir(QoTODScenario* sc) {
  if (!sc) return "";
  if (sc->scratchDir && *sc->scratchDir) return sc->scratchDir;
  if (!sc->privateScratch) {
    QoErr e = 0;
    std::string t = JoinPath(QoUtGetTempDir(e), "pyx-od-XXXXXX");
    // a folder of our own: nothing of another program's lies in it, nobody else writes there
    if (::mkdtemp(t.data())) QoODSetText(sc->privateScratch, t);
  }
  return sc->privateScratch ? sc->privateScratch : "";
}

// Gives a record that later blocks change key by key: a setting that a block does not name keeps
// the value given here. On a failed allocation the answer is 0 and err holds the reason.
QoWord QoScODNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* sc = QoMMemNew<QoTODScenario>(err);
  if (!sc) return 0;
  sc->tdMaxObs = 1000, sc->tdMaxPB = 168, sc->tdMaxMB = 1000, sc->tdMaxDR = 300;
  sc->voMaxObs = 1000, sc->voIntSteps = 31, sc->bdMaxSD = 20, sc->bdMaxDR = 2;
  sc->minTimeBtPasses = 1800;
  sc->arcEdSigMult = 3.5;
  sc->arcIRMS = 200.0;
  sc->globalConvCrit = 2;
  sc->arcConvCrit = 2;
  sc->globalMinIter = 1;
  sc->arcMinIter = 4;
  sc->globalMaxIter = 9;
  sc->arcMaxIter = 9;
  sc->arcMax1GlobalIter = 19;
  sc->iterationCntl = 1;
  sc->integStep = 60.0;
  sc->thirdBody[0] = sc->thirdBody[1] = 1;
  QoErr e = 0;
  if (QoTAsCentBody* earth = QoAsCbFind("Earth", e)) {
    QoErr ge = 0;
    sc->gm = QoAsCbGetGm(earth, ge);
    sc->sma = QoAsCbGetRefDistance(earth, ge);
    const double f = QoAsCbGetFlattening(earth, ge);
    // Stored as the inverse: a flattening of 0.00335281 gives about 298.257. Zero or less gives 0
    // instead of a division by zero.
    sc->invFlat = f > 0 ? 1.0 / f : 0.0;
  }
  // The file paths are built from this folder once and stored in full, so changing kelmDir later
  // does not change them.
  const std::string dir = QoODEngineDir();
  sc->kelmDir = QoODNewText(dir);
  const std::string env = JoinPath(dir, "env_data");
  sc->fluxFile = QoODNewText(JoinPath(env, "tables.dat"));
  sc->ephemFile = QoODNewText(JoinPath(env, "ephem.dat"));
  sc->geoFile = QoODNewText(JoinPath(env, "gemt1.gco"));
  sc->trkDataDir = QoODNewText(JoinPath(dir, "trk_data"));
  sc->cleanup = 1;
  sc->messages = 1;
  sc->maxDegree = 12;
  sc->maxOrder = 12;
  return reinterpret_cast<QoWord>(sc);
}

// The scratch folders are cleaned first, while the texts naming them still exist, and the record
// goes last because everything else is reached through it.
QoWord QoScODUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTODScenario* sc = Rec(data);
  if (!sc) return 0;
  if (sc->cleanup == 1) {
    // A folder set by the user is cleaned but not removed here; rmdir below is applied to the
    // private folder alone.
    if (sc->scratchDir && *sc->scratchDir) QoODCleanScratch(sc->scratchDir);
    if (sc->privateScratch) {
      QoODCleanScratch(sc->privateScratch);
      ::rmdir(sc->privateScratch);  // only when nothing else is left in it
    }
  }
  for (QoTList** l :
       {&sc->trkFiles, &sc->sigmas, &sc->estimates, &sc->residuals, &sc->iterations,
        &sc->residualSumms, &sc->thirdResults, &sc->runVehicles, &sc->runStations, &sc->edits})
    DeleteList(*l);
  QoODTrkSummFree(sc->trkSumm);
  for (char** t : {&sc->fluxFile, &sc->ephemFile, &sc->geoFile, &sc->refDate, &sc->kelmDir,
                   &sc->scratchDir, &sc->trkDataDir, &sc->privateScratch, &sc->nameAnswer})
    QoODFreeText(*t);
  QoMMemFree(sc, err);
  return 0;
}

// Takes the block word by word; the first matching branch reads the values that belong to its key.
// Unknown words are skipped one at a time, so the value after an unknown key is itself tested as a
// key. Reading ends at END or at the end of the file, and whatever was stored before then stays.
void QoScODReadBlock(FILE* f, QoTODScenario* sc, int32_t version) {
  if (!f || !sc) return;
  QoODTok t(f);
  QoErr e = 0;
  std::string w;
  // The position in this table is the index into thirdBody, from Sun at 0 to Neptune at 9. The
  // table in QoScODWriteBlock must keep the same order, or flags would change bodies between save
  // and load.
  static const char* const kPert[10] = {"SUNPERT",     "MOONPERT",   "MARSPERT",   "VENUSPERT",
                                        "MERCURYPERT", "PLUTOPERT",  "URANUSPERT", "SATURNPERT",
                                        "JUPITERPERT", "NEPTUNEPERT"};
  // Ties a key to a record field through a member pointer, so a plain integer setting needs one
  // table row and no branch of its own.
  struct IntKey {
    const char* key;
    int32_t QoTODScenario::*field;
  };
  static const IntKey kInts[] = {{"MINTIMEBTPASSES", &QoTODScenario::minTimeBtPasses},
                                 {"GLOBALCONVCRIT", &QoTODScenario::globalConvCrit},
                                 {"GLOBALMINITER", &QoTODScenario::globalMinIter},
                                 {"GLOBALMAXITER", &QoTODScenario::globalMaxIter}};
  static const IntKey kArcInts[] = {{"ARCCONVCRIT", &QoTODScenario::arcConvCrit},
                                    {"ARCMINITER", &QoTODScenario::arcMinIter},
                                    {"ARCMAXITER", &QoTODScenario::arcMaxIter},
                                    {"ARCMAX1GLOBALITER", &QoTODScenario::arcMax1GlobalIter}};
  static const IntKey kSizes[] = {
      {"TDMAXOBS", &QoTODScenario::tdMaxObs}, {"TDMAXPB", &QoTODScenario::tdMaxPB},
      {"TDMAXMB", &QoTODScenario::tdMaxMB},   {"TDMAXDR", &QoTODScenario::tdMaxDR},
      {"VOMAXOBS", &QoTODScenario::voMaxObs}, {"VOINTSTEPS", &QoTODScenario::voIntSteps},
      {"BDMAXSD", &QoTODScenario::bdMaxSD},   {"BDMAXDR", &QoTODScenario::bdMaxDR}};
  // Both tests and reads, which is why the branches that use it below are empty. It returns true
  // once the key matches, even if no integer followed, so that the word is not tried against later
  // keys.
  auto ints = [&](const std::string& u, const IntKey* keys, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (QoODIsKey(u, keys[i].key)) {
        t.integer(sc->*(keys[i].field));
        return true;
      }
    return false;
  };
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (QoODIsKey(u, "FILE")) {
      std::string p;
      if (!t.word(p)) break;
      int32_t fmt = 0;
      // Only the bare word FILE is asked for a format on the same line. Other spellings that the
      // key test lets through start with 0 and can get theirs from a FORMAT line.
      if (u == "FILE" && !t.integer(fmt)) fmt = 0;
      auto* tf = QoMMemNew<QoTODTrkFile>(e);
      if (!tf) continue;
      tf->name = QoODNewText(PathValue(p, sc));
      tf->format = fmt;
      if (EnsureList(sc->trkFiles, QoODTrkFileFree))
        QoUtListAddEntry(tf, sc->trkFiles, e);
      else
        QoODTrkFileFree(tf, e);
    } else if (QoODIsKey(u, "FORMAT")) {
      const int32_t count = QoUtListNumEntries(sc->trkFiles, e);
      // The seventh character may name the file: FORMAT2 means the second entry. Without a digit
      // from 1 to 9 there, the last file read so far is meant.
      const char c = u.size() > 6 ? u[6] : 0;
      int32_t n = c >= '1' && c <= '9' ? c - '0' : count;
      // List positions count from one. The check also covers a FORMAT line that comes before any
      // file, so the entry fetched below exists when it is used.
      if (n >= 1 && n <= count) {
        int32_t fmt = 0;
        if (t.integer(fmt))
          static_cast<QoTODTrkFile*>(QoUtListGetNthEntry(n, sc->trkFiles, e))->format = fmt;
      }
    } else if (QoODIsKey(u, "BEGINTRKDATAEDIT")) {
      ReadEdit(t, sc, version);
    } else if (QoODIsKey(u, "BEGINOBSSIGMAS")) {
      ReadSigma(t, sc, version);
    } else if (ints(u, kInts, std::size(kInts))) {
    } else if (QoODIsKey(u, "ARCEDSIGMULT")) {
      t.real(sc->arcEdSigMult);
    } else if (QoODIsKey(u, "ARCIRMS")) {
      t.real(sc->arcIRMS);
    } else if (ints(u, kArcInts, std::size(kArcInts))) {
    } else if (QoODIsKey(u, "ITERATIONCNTL")) {
      // Any word other than AUTOMATIC, in whatever case, selects manual control.
      if (t.word(w)) sc->iterationCntl = QoODUpper(w) == "AUTOMATIC" ? 1 : 0;
    } else if (QoODIsKey(u, "INTEGRATIONSTEPSIZE")) {
      t.real(sc->integStep);
    } else if (QoODIsKey(u, "REFERENCEDATE")) {
      const std::string d = t.restOfLine(255);
      double ep = 0;
      // The date is converted first as a test, so a bad one can't displace the date held now. Only
      // a line with some text brings the warning; an empty value is passed over silently.
      if (QoODUtcgToEpSec(d, ep)) {
        QoODSetText(sc->refDate, d);
        QoErr re = 0;
        // Called directly as a function, with no path since it doesn't use one. It carries the new
        // date into Earth's coordinate system at once instead of leaving it only in the record.
        QoScODSetRefEpoch(nullptr, reinterpret_cast<QoWord>(sc), 0, re);
      } else if (!d.empty()) {
        QoUtMsgPost(
            QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
            "KELM block: the ReferenceDate \"%s\" is no date; the reference date stays as it was",
            d.c_str());
      }
    } else if (QoODIsKey(u, "ESTIMATEGM")) {
      if (t.word(w)) sc->estimateGM = QoODUpper(w) == "TRUE" ? 1 : 0;
    } else if (QoODIsKey(u, "GMVALUE")) {
      double v = 0;
      // The record holds this 1e9 times larger than the text, as for cubic metres against cubic
      // kilometres: 398600.4415 becomes 3.986004415e14. The writer scales it back.
      if (t.real(v)) sc->gm = v * 1e9;
    } else if (QoODIsKey(u, "GMSIGMA")) {
      double v = 0;
      if (t.real(v)) sc->gmSigma = v * 1e9;
    } else if (QoODIsKey(u, "SEMIMAJORAXIS")) {
      t.real(sc->sma);
    } else if (QoODIsKey(u, "INVFLATCOEF")) {
      t.real(sc->invFlat);
    } else if ([&] {
                 // Runs inside the condition so that the ten names share one branch. It returns
                 // true even when no word follows, because the key has been used up either way.
                 for (int i = 0; i < 10; ++i)
                   if (QoODIsKey(u, kPert[i])) {
                     if (t.word(w)) sc->thirdBody[i] = QoODUpper(w) == "TRUE" ? 1 : 0;
                     return true;
                   }
                 return false;
               }()) {
    } else if (QoODIsKey(u, "MAXDEGREE")) {
      t.integer(sc->maxDegree);
    } else if (QoODIsKey(u, "MAXORDER")) {
      t.integer(sc->maxOrder);
    } else if (QoODIsKey(u, "FLUXFILE") || QoODIsKey(u, "JPLFILE") || QoODIsKey(u, "GEOFILE") ||
               QoODIsKey(u, "TRKDATADIR")) {
      if (!t.word(w)) break;
      // The first letter is enough here, as the condition above lets in only these four keys; T is
      // what remains for the tracking data folder.
      char*& field = u[0] == 'F'   ? sc->fluxFile
                     : u[0] == 'J' ? sc->ephemFile
                     : u[0] == 'G' ? sc->geoFile
                                   : sc->trkDataDir;
      QoODSetText(field, PathValue(w, sc));
    } else if (QoODIsKey(u, "KELMDIR")) {
      if (!t.word(w)) break;
      // a value beginning with KelmDir keeps the folder held now
      if (w.rfind("KelmDir", 0) != 0) QoODSetText(sc->kelmDir, QoODAtToBlanks(w));
    } else if (QoODIsKey(u, "SCRATCHDIR")) {
      if (t.word(w)) QoODSetText(sc->scratchDir, QoODAtToBlanks(w));
    } else if (QoODIsKey(u, "CLEANUPFLAG")) {
      if (t.word(w)) sc->cleanup = QoODUpper(w) == "TRUE" ? 1 : 0;
    } else if (QoODIsKey(u, "KELMMESSAGES")) {
      if (t.word(w)) sc->messages = QoODUpper(w) == "TRUE" ? 1 : 0;
    } else if (ints(u, kSizes, std::size(kSizes))) {
    } else if (QoODIsKey(u, "END")) {
      // The word after END belongs to it and is taken as well. The end keys of edits and sigmas
      // don't get here when their readers have run, because those consume them.
      t.word(w);
      break;
    }
  }
}

// Writes the lines that QoScODReadBlock understands, in its units and with its path spelling. It
// writes no END line of its own, so the caller has to close the block.
void QoScODWriteBlock(FILE* f, const QoTODScenario* sc) {
  if (!f || !sc) return;
  QoErr e = 0;
  const char* in = "        ";
  const char* in2 = "            ";
  if (sc->trkFiles) {
    // The position of the walk is kept with the list, not in a variable here, so the loop body
    // must not start another walk over the same list.
    QoUtListIterate(sc->trkFiles, e);
    while (auto* tf = static_cast<QoTODTrkFile*>(QoUtListNextEntry(sc->trkFiles, e)))
      std::fprintf(f, "%sFile         %s      %d\n", in,
                   QoODBlanksToAt(tf->name ? tf->name : "").c_str(), tf->format);
  }
  std::fprintf(f, "%sMintimebtPasses       %d\n", in, sc->minTimeBtPasses);
  if (sc->edits) {
    QoUtListIterate(sc->edits, e);
    while (auto* ed = static_cast<QoTODTrkEdit*>(QoUtListNextEntry(sc->edits, e))) {
      std::fprintf(f, "%sBEGINTrkDataEdit\n", in);
      std::fprintf(f, "%sMeasId        %d\n", in2, ed->measType);
      std::fprintf(f, "%sVehName       %s\n", in2, ed->vehicle ? ed->vehicle : "ALL");
      std::fprintf(f, "%sFacName       %s\n", in2, ed->facility ? ed->facility : "ALL");
      // Two zero times mean that no limits are set, and both lines are left out. If either differs
      // from zero both are written, so a start at the scenario epoch is not lost when a stop is
      // given.
      if (ed->start != 0 || ed->stop != 0) {
        std::fprintf(f, "%sStartTime       %s\n", in2, QoODEpSecToUtcg(ed->start).c_str());
        std::fprintf(f, "%sStopTime        %s\n", in2, QoODEpSecToUtcg(ed->stop).c_str());
      }
      std::fprintf(f, "%sENDTrkDataEdit\n", in);
    }
  }
  if (sc->sigmas) {
    QoUtListIterate(sc->sigmas, e);
    while (auto* s = static_cast<QoTODObsSigma*>(QoUtListNextEntry(sc->sigmas, e))) {
      // Undoes the division in ReadSigma for class 1, so the 0.0087266 held for half a degree is
      // written as 0.5 again. Other classes pass through with a factor of 1.
      const double k = QoODMeasurementClass(s->measType) == 1 ? kDeg : 1.0;
      std::fprintf(f, "%sBEGINObsSigmas\n", in);
      std::fprintf(f, "%sMeasType        %d\n", in2, s->measType);
      std::fprintf(f, "%sVehicleName     %s\n", in2, s->vehicle ? s->vehicle : "ALL");
      std::fprintf(f, "%sFacilityName    %s\n", in2, s->facility ? s->facility : "ALL");
      std::fprintf(f, "%sSigmaNormEq     %le\n", in2, s->normalEq * k);
      std::fprintf(f, "%sSigmaDataEd     %le\n", in2, s->dataEdit * k);
      std::fprintf(f, "%sENDObsSigmas\n", in);
    }
  }
  std::fprintf(f, "%sGlobalConvCrit        %d\n", in, sc->globalConvCrit);
  std::fprintf(f, "%sGlobalMinIter         %d\n", in, sc->globalMinIter);
  std::fprintf(f, "%sGlobalMaxIter         %d\n", in, sc->globalMaxIter);
  std::fprintf(f, "%sArcEdSigMult          %lf\n", in, sc->arcEdSigMult);
  std::fprintf(f, "%sArcIRMS               %lf\n", in, sc->arcIRMS);
  std::fprintf(f, "%sArcConvCrit           %d\n", in, sc->arcConvCrit);
  std::fprintf(f, "%sArcMinIter            %d\n", in, sc->arcMinIter);
  std::fprintf(f, "%sArcMaxIter            %d\n", in, sc->arcMaxIter);
  std::fprintf(f, "%sArcMax1globalIter     %d\n", in, sc->arcMax1GlobalIter);
  std::fprintf(f, "%sIterationCntl         %s\n", in,
               sc->iterationCntl == 1 ? "Automatic" : "Manual");
  std::fprintf(f, "%sIntegrationStepSize   %lf\n", in, sc->integStep);
  if (sc->refDate) std::fprintf(f, "%sReferenceDate         %s\n", in, sc->refDate);
  std::fprintf(f, "%sEstimateGM            %s\n", in, TF(sc->estimateGM));
  std::fprintf(f, "%sGMValue               %.9lf\n", in, sc->gm * 1e-9);
  std::fprintf(f, "%sGMSigma               %.9lf\n", in, sc->gmSigma * 1e-9);
  std::fprintf(f, "%sSemiMajorAxis         %lf\n", in, sc->sma);
  std::fprintf(f, "%sInvFlatCoef           %.9lf\n", in, sc->invFlat);
  // Same order as thirdBody and as the reader's table. The names are padded to 22 characters so
  // that the values line up.
  static const char* const kPert[10] = {"SunPert               ", "MoonPert              ",
                                        "MarsPert              ", "VenusPert             ",
                                        "MercuryPert           ", "PlutoPert             ",
                                        "UranusPert            ", "SaturnPert            ",
                                        "JupiterPert           ", "NeptunePert           "};
  for (int i = 0; i < 10; ++i) std::fprintf(f, "%s%s%s\n", in, kPert[i], TF(sc->thirdBody[i]));
  std::fprintf(f, "%sMaxDegree             %d\n", in, sc->maxDegree);
  std::fprintf(f, "%sMaxOrder              %d\n", in, sc->maxOrder);
  // Blanks become at signs because the reader takes a path as a single word. A null or empty path
  // gets no line at all, since a key without a value would make the reader take the next key as
  // its value.
  auto path = [&](const char* key, const char* v) {
    if (v && *v) std::fprintf(f, "%s%s%s\n", in, key, QoODBlanksToAt(v).c_str());
  };
  path("FluxFile              ", sc->fluxFile);
  path("JPLFile               ", sc->ephemFile);
  path("GeoFile               ", sc->geoFile);
  path("KelmDirectory         ", sc->kelmDir);
  path("TrkDataDirectory      ", sc->trkDataDir);
  path("ScratchDirectory      ", sc->scratchDir);
  std::fprintf(f, "%sCleanupFlag           %s\n", in, TF(sc->cleanup));
  std::fprintf(f, "%sKelmMessages          %s\n", in, TF(sc->messages));
  std::fprintf(f, "%sTDMaxObs              %d\n", in, sc->tdMaxObs);
  std::fprintf(f, "%sTDMaxPB               %d\n", in, sc->tdMaxPB);
  std::fprintf(f, "%sTDMaxMB               %d\n", in, sc->tdMaxMB);
  std::fprintf(f, "%sTDMaxDR               %d\n", in, sc->tdMaxDR);
  std::fprintf(f, "%sVOMaxObs              %d\n", in, sc->voMaxObs);
  std::fprintf(f, "%sVOIntSteps            %d\n", in, sc->voIntSteps);
  std::fprintf(f, "%sBDMaxSD               %d\n", in, sc->bdMaxSD);
  std::fprintf(f, "%sBDMaxDR               %d\n", in, sc->bdMaxDR);
}

// arg points to a save request whose stream is already open; the function writes to it and does
// not close it. Without a request, stream or record err is -1, and data is returned in either
// case.
QoWord QoScODSave(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!req || !req->stream || !Rec(data)) {
    err = static_cast<QoErr>(-1);
    return data;
  }
  QoScODWriteBlock(req->stream, Rec(data));
  return data;
}

QoWord QoScODLoad(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  if (!req || !req->stream || !Rec(data)) {
    err = static_cast<QoErr>(-1);
    return data;
  }
  // Used unless the stream supplies another version. With 40 the type numbers are taken as
  // current, because only 20 and 21 go through the old maps.
  int32_t version = 40;
  QoErr ve = 0;
  QoDbVersionRead(req->stream, &version, ve);
  QoScODReadBlock(req->stream, Rec(data), version);
  return data;
}

// Answers with the address of a field in the record, not with the number itself. The caller reads
// a double through it, and the next call overwrites that value.
QoWord QoScODGetRefEpoch(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTODScenario* sc = Rec(data);
  if (!sc) return 0;
  // A date made just now is also passed on to Earth's coordinate system; one that was already
  // there is only converted.
  const bool made = EnsureRefDate(sc);
  double ep = 0;
  if (made)
    ApplyRefEpoch(sc, ep);
  else
    QoODUtcgToEpSec(sc->refDate, ep);
  sc->refEpochAnswer = ep;
  return reinterpret_cast<QoWord>(&sc->refEpochAnswer);
}

QoWord QoScODSetRefEpoch(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTODScenario* sc = Rec(data);
  if (!sc) return data;
  EnsureRefDate(sc);
  double ep = 0;
  ApplyRefEpoch(sc, ep);
  return data;
}

// Fills a propagation request with copies of the settings, so the request doesn't depend on the
// record afterwards. Asking for the scratch folder may create it on disk, so this call is more
// than a plain read.
QoWord QoScODKelmPropInputs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTODScenario* sc = Rec(data);
  auto* r = reinterpret_cast<QoTODPropRequest*>(arg);
  if (!sc || !r) {
    err = static_cast<QoErr>(-1);
    return 0;
  }
  QoODSetText(r->scratchDir, QoScODScratchDir(sc));
  QoODSetText(r->kelmDir, sc->kelmDir ? sc->kelmDir : "");
  QoODSetText(r->fluxFile, sc->fluxFile ? sc->fluxFile : "");
  QoODSetText(r->ephemFile, sc->ephemFile ? sc->ephemFile : "");
  QoODSetText(r->geoFile, sc->geoFile ? sc->geoFile : "");
  r->cleanup = sc->cleanup;
  r->maxDegree = sc->maxDegree;
  r->maxOrder = sc->maxOrder;
  r->gm = sc->gm;
  r->sma = sc->sma;
  r->invFlat = sc->invFlat;
  // The sense is turned round: thirdBody says which bodies to include and exclude which to leave
  // out, so 1 becomes 0 and anything else becomes 1.
  for (int i = 0; i < 10; ++i) r->exclude[i] = sc->thirdBody[i] != 1 ? 1 : 0;
  EnsureRefDate(sc);
  QoODSetText(r->refDate, sc->refDate ? sc->refDate : "");
  QoErr e = 0;
  // An array that the request already holds is used again and must have room for four values.
  // Their order below is fixed by position, so reader and writer of the request have to agree on
  // it.
  if (!r->sizes) r->sizes = static_cast<int32_t*>(QoMMemAlloc(4, sizeof(int32_t), e));
  if (r->sizes) {
    r->sizes[0] = sc->voMaxObs;
    r->sizes[1] = sc->voIntSteps;
    r->sizes[2] = sc->bdMaxSD;
    r->sizes[3] = sc->bdMaxDR;
  }
  return 0;
}

namespace {
// Asks each object of the class below path for its TrackingDataID and stops at the first that
// equals the number arg points to. An object that answers with an error is passed over.
QoWord NameByID(const char* path, QoTODScenario* sc, QoWord arg, const char* cls, QoErr& err) {
  err = 0;
  if (!path || !sc || !arg) {
    err = static_cast<QoErr>(-1);
    return reinterpret_cast<QoWord>("");
  }
  const int32_t id = *reinterpret_cast<const int32_t*>(arg);
  // Cleared before the search, so that a number without a match answers an empty text and not the
  // name found last time.
  QoODSetText(sc->nameAnswer, "");
  const std::string slot = std::string(path) + "/" + cls;
  int32_t n = 0;
  QoErr e = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; names && i < n; ++i) {
    QoErr le = 0;
    QoWord got = ExecFirst((slot + "/" + names[i]).c_str(), QO_LOCAL, "TrackingDataID", 0, le);
    err = le;
    if (!le && static_cast<int32_t>(got) == id) {
      QoODSetText(sc->nameAnswer, names[i]);
      break;
    }
  }
  if (names) QoUtFreeNames(names, n);
  // The text belongs to the record, and the facility and satellite lookups share it. A caller that
  // needs both names must copy the first before asking for the second.
  return reinterpret_cast<QoWord>(sc->nameAnswer ? sc->nameAnswer : "");
}
}  // namespace

QoWord QoScODFacNameByID(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return NameByID(path, Rec(data), arg, "Facility", err);
}
QoWord QoScODVehNameByID(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return NameByID(path, Rec(data), arg, "Satellite", err);
}

// Searches the vehicles listed in the record, not the objects of the scenario as the name lookups
// do. An absent list and an unknown number both answer 0 with err at 0.
QoWord QoScODVehUnitByID(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTODScenario* sc = Rec(data);
  if (!path || !sc || !arg) {
    err = static_cast<QoErr>(-1);
    return 0;
  }
  const int32_t id = *reinterpret_cast<const int32_t*>(arg);
  if (!sc->runVehicles) return 0;
  QoErr e = 0;
  for (int32_t i = 1, n = QoUtListNumEntries(sc->runVehicles, e); i <= n; ++i) {
    auto* v = static_cast<QoTODVehEntry*>(QoUtListGetNthEntry(i, sc->runVehicles, e));
    if (v && v->trackingId == id) return v->trajUnit;
  }
  return 0;
}

// Checks the three files in table order and stops at the first that is unset, empty or unreadable.
// Its code is both the answer and err: with flux and ephemeris files both missing, the result is
// 528.
QoWord QoScODVerifyDBFiles(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTODScenario* sc = Rec(data);
  if (!sc) {
    err = static_cast<QoErr>(-1);
    return 0;
  }
  const struct {
    const char* file;
    int32_t code;
  } checks[] = {{sc->fluxFile, 528}, {sc->ephemFile, 529}, {sc->geoFile, 530}};
  for (const auto& c : checks) {
    int32_t kind = 0;
    if (!c.file || !*c.file || !QoUtFileIsReadable(c.file, &kind)) {
      err = static_cast<QoErr>(c.code);
      return c.code;
    }
  }
  return 0;
}

namespace {
// This and the next accessor return the record's own list, not a copy, so callers must not delete
// it. Without a record the answer is 0, just as for a list not yet made.
QoWord EstimateList(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  return Rec(d) ? reinterpret_cast<QoWord>(Rec(d)->estimates) : 0;
}
QoWord ResidualList(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  return Rec(d) ? reinterpret_cast<QoWord>(Rec(d)->residuals) : 0;
}
QoWord LastArcIter(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  return Rec(d) ? Rec(d)->lastArcIter : 0;
}
QoWord LastGblIter(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  return Rec(d) ? Rec(d)->lastGlobalIter : 0;
}
}  // namespace

// The table is static, so the pointer stays valid for the whole run and must not be freed. It has
// no end marker, so a caller that passes no count can't tell where it stops.
const QoTMethod* QoScODMethods(int32_t* count) {
  // the page callbacks, the remote commands and the two run commands come with the pages,
  // the remote commands and the run pipeline; until then they answer nothing
  static const QoTMethod kTable[] = {
      {"NEW", QoScODNew, 0},
      {"SaveKelmExt", QoScODSave, 0},
      {"LoadKelmExt", QoScODLoad, 0},
      {"LoadKelmScExt", QoScODLoad, 0},
      {"UNLOAD", QoScODUnload, 0},
      {"GetRefEpoch", QoScODGetRefEpoch, 0},
      {"SetRefEpoch", QoScODSetRefEpoch, 0},
      {"KelmPropInputs", QoScODKelmPropInputs, 0},
      {"ODEstimateList", EstimateList, 0},
      {"ODResidualList", ResidualList, 0},
      {"ODLastArcIter", LastArcIter, 0},
      {"ODLastGblIter", LastGblIter, 0},
      {"FacNameByID", QoScODFacNameByID, 0},
      {"VehNameByID", QoScODVehNameByID, 0},
      {"VehUnitByID", QoScODVehUnitByID, 0},
      {"VerifyDBFiles", QoScODVerifyDBFiles, 0},
      // the pages' handlers (Tracking Data, Edit Tracking Data, Observation Sigmas, Estimation
      // Control, Force Models, Integration Control, Database, Optimization/Allocation) and the
      // Determine Orbit tool's come with the pages (src/addons/od/pages)
      {"UiHelp", AnswerNothing, 0},
      {"RemoteMessage", QoScODRemoteMessage, 0},
      {"UiRunTDFIPC", QoScODRunTDFIPC, 0},
      {"UiPerformODIPC", QoScODPerformODIPC, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(kTable));
  return kTable;
}
