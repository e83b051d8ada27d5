/*
 * Answers four scenario messages that search satellite data and turn the finds into propagated
 * Satellite objects. Each search returns a sorted list of QoTScSdbEntry as its message word, and
 * each load message takes such a list as its argument. The catalogue pair reads fixed-length
 * records, joins them by catalogue number with the element sets of a companion .tce file and
 * carries the query's interval in each entry. The two-line pair uses the element sets alone and
 * propagates over the scenario's interval instead. Lists of entries own their contents, while the
 * lists of vehicles returned by the loads only borrow records that belong to the created objects.
 */
#include "objects/vehicles/QoVeSatDb.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "platform/PxPath.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

constexpr char kSource[] = "QoScSDbase";
constexpr double kRe = 6378135.0;
constexpr double kMu = 3.98600799644e14;
constexpr double kOutOfDate = 2592000.0;  // 30 days

// The severity and text come from the posting call; a non-empty detail is posted as a second
// message with the same code. The posting status lands in the local e, so a caller's own err is
// left alone.
void Post(QoErr code, int line, const std::string& more = std::string()) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

// The list calls this for an entry it frees, so whatever is stored in an entry must match these
// deletes: tle from a single new, interval from new[]. A null entry is accepted.
void FreeEntry(void* p, QoErr& err) {
  err = 0;
  auto* e = static_cast<QoTScSdbEntry*>(p);
  if (!e) return;
  delete e->tle;
  delete[] e->interval;
  delete e;
}

// Catalogue texts are compared by number, Alpha-5 numbers decoded, so that the numbers
// from 100000 sort after 99999 and do not read as 0.
int CompareEntries(const void* a, const void* b) {
  const int32_t x = QoVeMsgp4CatalogOf(static_cast<const QoTScSdbEntry*>(a)->ssc.c_str());
  const int32_t y = QoVeMsgp4CatalogOf(static_cast<const QoTScSdbEntry*>(b)->ssc.c_str());
  return x < y ? -1 : x > y ? 1 : 0;
}

// Only a file that is readable and reported as kind 1 passes. The failure is posted here, so a
// caller needs only to return 0.
bool Readable(const std::string& file) {
  int32_t kind = 0;
  if (QoUtFileIsReadable(file.c_str(), &kind) && kind == 1) return true;
  Post(QO_SC_SDB_ERR_NULL, __LINE__, "Cannot read the satellite database file " + file);
  return false;
}

// The element set's epoch as epoch seconds; false outside +-1e10 s.
bool EpochOf(const QoTTle* t, double& out) {
  char text[16] = {0};
  const size_t len = strnlen(t->line1, sizeof t->line1);
  if (len > 18) std::snprintf(text, sizeof text, "%.14s", t->line1 + 18);
  QoErr e = 0;
  const double sec = QoAsMSGP4EpochToEpSec(text, e);
  if (e) return false;
  char num[64];
  // Printing with six decimals before the range check rounds the epoch to the microsecond.
  std::snprintf(num, sizeof num, "%.6f", sec);
  double v = 0;
  QoUtVerifyReal(num, -1e10, 1e10, &v, e);
  out = v;
  return !e;
}

// Whether the set's orbit reaches into [bottom, top] (radii, m) at either end of the span.
bool InBand(const QoTTle* t, const double* span, double top, double bottom) {
  double epoch = 0;
  if (!EpochOf(t, epoch)) return false;
  QoTTleElem el{};
  QoErr e = 0;
  QoAsMSGP4ParseTle(t, &el, e);
  if (e) return false;
  // The propagator's grid is given in seconds from the set's own epoch, so an interval that begins
  // before the epoch has a negative dt0.
  const double dt0 = span[0] - epoch, dt1 = span[1] - epoch;
  // A step as long as the whole span asks for the two ends and nothing between. The floor of one
  // second keeps the step above zero when start and stop coincide.
  double step = std::fabs(dt1 - dt0);
  if (step < 1.0) step = 1.0;
  el.epoch = dt0;
  el.second = dt1;
  el.third = step;
  double times[2], pos[6], vel[6];
  int32_t n = QoAsMSGP4GridCount(dt0, dt1, step);
  // The arrays below hold two states, so a larger count must be refused before the propagator
  // writes into them.
  if (n < 1 || n > 2) return false;
  QoAsMSGP4StateAt(&el, times, pos, vel, &n, e);
  if (e || n < 1) return false;
  for (int32_t k = 0; k < 2; ++k) {
    // With a single state, the second pass tests state 0 again instead of reading an unfilled one.
    const int32_t i = k < n ? k : 0;
    QoTAsClassical c{};
    QoAsCartToClassical(pos + 3 * i, vel + 3 * i, kMu, &c, e);
    if (e) return false;
    const double ra = QoAsRpToRa(c.rp, c.e, e);
    if (e) return false;
    // This is an overlap test of two ranges of radius, perigee to apogee against bottom to top.
    // With a band of 6778135 to 6978135 m, an orbit from 6700000 to 6800000 m counts although its
    // perigee lies below the band.
    if (c.rp <= top && ra >= bottom) return true;
  }
  return false;
}

// Joins the two texts with a hyphen, for instance "tle" and "25544" to "tle-25544", and then lets
// the name rule edit the characters in place. That edit needs a writable, terminated buffer, hence
// the vector.
std::string SatName(const std::string& a, const std::string& b) {
  std::string n = a + "-" + b;
  std::vector<char> buf(n.begin(), n.end());
  buf.push_back('\0');
  QoUtFixObjectName(buf.data());
  return buf.data();
}

// A catalogue text: digits, or a letter (not I or O) and four digits for the numbers from
// 100000.
bool CatalogueText(const std::string& t) {
  if (t.empty()) return false;
  size_t from = 0;
  const char lead = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  // The letter form needs exactly five characters, so "A0001" passes while "A001" and "I0001" fail
  // at their first character. Plain digits may have any length from one, and a lower-case lead
  // letter is accepted.
  if (t.size() == 5 && lead >= 'A' && lead <= 'Z' && lead != 'I' && lead != 'O') from = 1;
  for (size_t k = from; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  return true;
}

// List positions count from 1 and the vector from 0, so list entry k is element k-1. The pointers
// still belong to the list; a null list gives an empty vector.
std::vector<QoTScSdbEntry*> EntriesOf(QoTList* list) {
  std::vector<QoTScSdbEntry*> out;
  QoErr e = 0;
  const int32_t n = list ? QoUtListNumEntries(list, e) : 0;
  for (int32_t k = 1; k <= n; ++k)
    out.push_back(static_cast<QoTScSdbEntry*>(QoUtListGetNthEntry(k, list, e)));
  return out;
}

}  // namespace

QoTList* QoScSdbNewList(QoErr& err) {
  return QoUtListCreate(FreeEntry, CompareEntries, QO_LIST_SORTED, err);
}

std::string QoScSdbField(const char* record, size_t length, int column, int width) {
  if (length > QO_SC_SDB_RECORD) length = QO_SC_SDB_RECORD;
  // A negative column becomes a huge size_t in this comparison and therefore yields an empty text,
  // as does a column past the end.
  if (!record || static_cast<size_t>(column) >= length) return std::string();
  // The width is clipped to what is left of the record, so a short record gives a shortened last
  // field and no read beyond it.
  std::string f(record + column, std::min(static_cast<size_t>(width), length - column));
  // A leading blank changes the rule: "  12 34" gives "12", while "AB CD  " keeps its inner blank
  // and gives "AB CD". A field of blanks only is empty.
  if (!f.empty() && f[0] == ' ') {
    const size_t a = f.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    const size_t b = f.find(' ', a);
    return f.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
  while (f.size() > 1 && f.back() == ' ') f.pop_back();
  if (f == " ") f.clear();
  return f;
}

void QoScSdbReadRecord(const char* r, size_t n, QoTScSdbEntry* x, QoErr& err) {
  err = 0;
  if (!r || !x) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  // Offsets count from 0. Bytes 20 to 34 and those from 149 on are not taken into any text, and
  // the entry's tle and interval stay as they were.
  x->ssc = QoScSdbField(r, n, 0, 5);
  x->name = QoScSdbField(r, n, 5, 15);
  x->intlNumber = QoScSdbField(r, n, 35, 11);
  x->owner = QoScSdbField(r, n, 46, 10);
  x->mission = QoScSdbField(r, n, 56, 10);
  x->launchSite = QoScSdbField(r, n, 66, 3);
  x->launchDate = QoScSdbField(r, n, 69, 8);
  x->launchTime = QoScSdbField(r, n, 77, 4);
  x->decay = QoScSdbField(r, n, 81, 20);
  x->launchSeq = QoScSdbField(r, n, 101, 4);
  x->weight = QoScSdbField(r, n, 105, 8);
  x->apogee = QoScSdbField(r, n, 113, 6);
  x->perigee = QoScSdbField(r, n, 119, 5);
  x->period = QoScSdbField(r, n, 124, 7);
  x->inclination = QoScSdbField(r, n, 131, 5);
  x->geoLongitude = QoScSdbField(r, n, 136, 5);
  x->status = QoScSdbField(r, n, 141, 8);
}

char* QoScSdbDescription(const QoTScSdbEntry* x, QoErr& err) {
  err = 0;
  if (!x) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* text = static_cast<char*>(QoMMemAlloc(1024, 1, err));
  if (!text) return nullptr;
  // Sixteen rows of label and value; the seven with a unit (launch time and those from weight on)
  // take three arguments instead of two. The format and the argument list must be changed
  // together, and a text longer than the buffer is cut off, still terminated.
  std::snprintf(
      text, 1024,
      "%s\t\t%s\r\n%s\t%s\r\n%s\t\t%s\r\n%s\t\t\t%s\r\n%s\t\t\t%s\r\n%s\t\t%s\r\n%s\t\t%s%s\r\n"
      "%s\t\t%s\r\n%s\t\t%s\r\n%s\t\t%s\r\n%s\t\t\t%s%s\r\n%s\t\t\t%s%s\r\n%s\t\t\t%s%s\r\n"
      "%s\t\t\t%s%s\r\n%s\t\t%s%s\r\n%s\t\t%s%s\r\n",
      "SSC Number", x->ssc.c_str(), "International Number", x->intlNumber.c_str(), "Owner/Country",
      x->owner.c_str(), "Mission", x->mission.c_str(), "Status", x->status.c_str(), "Launch Date",
      x->launchDate.c_str(), "Launch Time", x->launchTime.c_str(), " GMT", "Launch Site",
      x->launchSite.c_str(), "Launch Sequence", x->launchSeq.c_str(), "Decay/Deorbit",
      x->decay.c_str(), "Weight", x->weight.c_str(), " kg", "Apogee", x->apogee.c_str(), " km",
      "Perigee", x->perigee.c_str(), " km", "Period", x->period.c_str(), " min", "Inclination",
      x->inclination.c_str(), " deg", "Geostationary Pos.", x->geoLongitude.c_str(), " deg East");
  return text;
}

// Works in three passes: pick the catalogue numbers whose element sets reach the band, make an
// entry from each matching record, then attach the sets and drop entries left without one. The
// scenario record is only tested for null. The returned list passes to the caller.
QoWord QoScSDBSearch(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* q = reinterpret_cast<const QoTScSdbQuery*>(arg);
  if (!path || !data || !q || !q->interval) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  std::string db = q->dbFile ? q->dbFile : "";
  // A query without a file name falls back on the application's setting; the error below is raised
  // only when both are empty.
  if (db.empty()) {
    QoErr e = 0;
    auto* d = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "SatDbQueryDB", 0, e));
    if (!e && d) db = d;
  }
  if (db.empty()) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__, "No satellite database file is set");
    return 0;
  }
  // The element sets are looked for beside the catalogue: "sats.sd" leads to "sats.tce", and a
  // name without ".sd" gets the ending appended, so "sats.dat" leads to "sats.dat.tce".
  const size_t cut = db.find(".sd");
  const std::string tce = (cut == std::string::npos ? db : db.substr(0, cut)) + ".tce";
  if (!Readable(db) || !Readable(tce)) return 0;
  FILE* f = pyx::platform::openFile(db, "rb");
  if (!f) {
    Post(QO_SC_SDB_ERR_NULL, __LINE__, "Cannot open " + db);
    return 0;
  }
  QoTList* sets = nullptr;
  QoErr re = 0;
  QoAsMSGP4ReadTleFile(tce.c_str(), nullptr, &sets, re);
  if (re || !sets) {
    std::fclose(f);
    err = re;
    return 0;
  }
  // Altitudes in kilometres become radii in metres: a lower limit of 400 km gives 6378135 + 400000
  // = 6778135 m.
  const double top = kRe + 1000.0 * q->upperKm, bottom = kRe + 1000.0 * q->lowerKm;
  // Membership by a set: the element-set file need not be sorted by catalogue number.
  std::unordered_set<int32_t> candidates;
  QoErr e = 0;
  const int32_t nsets = QoUtListNumEntries(sets, e);
  for (int32_t k = 1; k <= nsets; ++k) {
    auto* t = static_cast<const QoTTle*>(QoUtListGetNthEntry(k, sets, e));
    if (t && InBand(t, q->interval, top, bottom))
      candidates.insert(QoAsMSGP4CatalogNumber(t->line1));
  }
  QoTList* out = QoScSdbNewList(e);
  char rec[QO_SC_SDB_RECORD + 1];
  int32_t lastTaken = -1;
  long recordNo = 0;
  size_t got = 0;
  // Records follow one another every QO_SC_SDB_RECORD bytes, so line endings, if present, count as
  // record bytes. A short read ends the loop and leaves its size in got for the warning after it.
  while ((got = std::fread(rec, 1, QO_SC_SDB_RECORD, f)) == QO_SC_SDB_RECORD) {
    rec[QO_SC_SDB_RECORD] = '\0';
    ++recordNo;
    const std::string ssc = QoScSdbField(rec, QO_SC_SDB_RECORD, 0, 5);
    const int32_t cat = QoVeMsgp4CatalogOf(ssc.c_str());
    if (!CatalogueText(ssc)) {
      // no satellite can be found by it: said with its place, the record passed over
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
                  "%s: record %ld: the catalogue number \"%s\" (columns 1 to 5) is no number; the "
                  "record is "
                  "passed over",
                  db.c_str(), recordNo, ssc.c_str());
      continue;
    }
    // Of neighbouring records with the same number only the first makes an entry. One further down
    // gets an entry too, but sets are attached to the first match only, so the later one ends
    // without a set and is removed.
    if (!candidates.count(cat) || cat == lastTaken) continue;
    lastTaken = cat;
    auto* x = new QoTScSdbEntry();
    QoScSdbReadRecord(rec, QO_SC_SDB_RECORD, x, e);
    // Each entry gets its own copy of the interval, since FreeEntry deletes it with the entry.
    x->interval = new double[2]{q->interval[0], q->interval[1]};
    QoUtListAddEntry(x, out, e);
  }
  if (got > 0)
    QoUtMsgPost(
        QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
        "%s: record %ld: the last %zu bytes are no whole record of %zu; they are passed over",
        db.c_str(), recordNo + 1, got, QO_SC_SDB_RECORD);
  std::fclose(f);
  std::vector<QoTScSdbEntry*> entries = EntriesOf(out);
  int32_t stale = 0;
  for (int32_t k = 1; k <= nsets; ++k) {
    auto* t = static_cast<const QoTTle*>(QoUtListGetNthEntry(k, sets, e));
    if (!t) continue;
    const int32_t cat = QoVeMsgp4CatalogOf(t->name.c_str());
    for (QoTScSdbEntry* x : entries) {
      if (QoVeMsgp4CatalogOf(x->ssc.c_str()) != cat) continue;
      double epoch = 0;
      // Age is measured from the start of the interval in either direction. An old set is counted
      // for the warning but still used.
      if (EpochOf(t, epoch) && std::fabs(q->interval[0] - epoch) > kOutOfDate) ++stale;
      // When the file holds several sets for one number the last one wins, and the earlier copy
      // has to be freed first. A copy is needed because the list of sets is deleted at the end.
      delete x->tle;
      QoErr ce = 0;
      x->tle = QoAsMSGP4CopyTle(t, ce);
      break;
    }
  }
  if (stale > 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%d TLEs are out of date, consider increasing range or updating database.\n",
                  stale);
    QoErr pe;
    QoUtErrorPost(1, text, 0, 0, pe);
  }
  // Going backwards keeps entries[k - 1] in step with list position k: a deletion shifts only the
  // positions behind it, which have been dealt with.
  for (int32_t k = static_cast<int32_t>(entries.size()); k >= 1; --k)
    if (!entries[k - 1]->tle) QoUtListDeleteNthEntry(k, out, e);
  QoUtListDelete(sets, e);
  return reinterpret_cast<QoWord>(out);
}

// Makes or updates one satellite per entry, then propagates it over the interval stored in the
// entry. A satellite of that name that exists already is reused and receives the new element set.
QoWord QoScSDBLoadVehs(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!path || !list) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  // Only the presence of the variable counts, whatever its value. It turns on the graphics
  // messages and the browser update.
  const bool full = std::getenv("PYX_SDB_FULL_LOAD") != nullptr;
  const std::string slot = std::string(path) + "/Satellite";
  QoErr e = 0;
  // The no-free callback matters: the vehicles belong to their instances, so deleting this list
  // must not delete them.
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (QoTScSdbEntry* x : EntriesOf(list)) {
    if (!x) continue;
    const std::string name = SatName(x->name, x->ssc);
    const std::string sat = slot + "/" + name;
    const bool exists = !QoUtIsInstNameFree(slot.c_str(), name.c_str(), e);
    if (!exists && x->tle) {
      QoErr ce = 0;
      QoUtCreateInst(slot.c_str(), name.c_str(), ce);
      if (ce) {
        err = ce;
        continue;
      }
    }
    if (full) ExecFirst(sat.c_str(), QO_LOCAL, "InitGfx", 0, e);
    QoErr se = 0;
    ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(x->tle), se);
    err = se;
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), e));
    if (!se && veh && x->interval) {
      QoTUtInterval iv{x->interval[0], x->interval[1], 0, nullptr};
      // Progress reporting is suspended during the propagation; the two calls must stay paired, so
      // no exit may be placed between them.
      QoUtPctCmpltSuspend();
      QoVePathPropagate(&veh->path, &iv, QO_VE_PATH_ORBIT, "MSGP4", err);
      QoUtPctCmpltResume();
    }
    if (char* d = QoScSdbDescription(x, e)) {
      ExecFirst(sat.c_str(), QO_LOCAL, "SetLongDesc", reinterpret_cast<QoWord>(d), e);
      QoMMemFree(d, e);
    }
    if (veh) QoUtListAddEntry(veh, out, e);
    if (full) ExecFirst(sat.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  }
  // The browser and the display are updated once for the whole list, not per satellite.
  if (full && QoUtListNumEntries(out, e) > 0) {
    ExecFirst(path, QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(out), e);
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  return reinterpret_cast<QoWord>(out);
}

// Copies the sets whose name equals the query's exactly into new entries. The entries have no
// interval, because the matching load takes the scenario's.
QoWord QoScSDBTLESearch(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* q = reinterpret_cast<const QoTScSdbTleQuery*>(arg);
  if (!path || !q || !q->file) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  if (!Readable(q->file)) return 0;
  QoTList* sets = nullptr;
  QoAsMSGP4ReadTleFile(q->file, nullptr, &sets, err);
  if (err || !sets) return 0;
  QoTList* out = nullptr;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(sets, e);
  for (int32_t k = 1; k <= n; ++k) {
    auto* t = static_cast<const QoTTle*>(QoUtListGetNthEntry(k, sets, e));
    if (!t || (q->name && t->name != q->name)) continue;
    // The list is created at the first match, so a search without a match returns 0 and not an
    // empty list.
    if (!out) out = QoScSdbNewList(e);
    auto* x = new QoTScSdbEntry();
    x->ssc = t->name;
    x->name = "tle";
    x->tle = QoAsMSGP4CopyTle(t, e);
    QoUtListAddEntry(x, out, e);
  }
  QoUtListDelete(sets, e);
  return reinterpret_cast<QoWord>(out);
}

namespace {
// Set through QoScSdbHoldGraphics and consulted only by QoScSDBLoadTLEVehs.
bool g_graphicsHeld = false;
}  // namespace

void QoScSdbHoldGraphics(bool held) { g_graphicsHeld = held; }

// Runs until the first failure kept in status, then unloads what it had made. The returned list is
// valid in both cases, but empty after a failure, with err telling why.
QoWord QoScSDBLoadTLEVehs(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!path || !list) {
    err = QO_SC_SDB_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  const std::string slot = std::string(path) + "/Satellite";
  QoErr e = 0;
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoErr status = 0;
  // The interval is fetched before anything is created; when that fails, the loop ends at once
  // with failed still empty, which selects the "scenario interval" wording of the message.
  auto* ivw =
      reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, status));
  if (!status && !ivw) status = QO_SC_SDB_ERR_NULL;
  // Every set of the file is loaded, or none: a name in use (a catalogue number given twice,
  // or a satellite loaded before) takes the smallest free number after it.
  std::vector<std::string> made;
  std::string failed;
  for (QoTScSdbEntry* x : EntriesOf(list)) {
    if (status) break;
    if (!x || !x->tle) continue;
    std::string name = SatName(x->name, x->ssc);
    QoErr fe = 0;
    if (!QoUtIsInstNameFree(slot.c_str(), name.c_str(), fe)) {
      char* unique = QoUtMakeUniqueInstName(slot.c_str(), name.c_str(), fe);
      if (!unique) {
        status = fe ? fe : QO_SC_SDB_ERR_NULL;
        failed = name;
        break;
      }
      QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__,
                  "Element set %s: a satellite %s exists already; this one is named %s",
                  x->ssc.c_str(), name.c_str(), unique);
      name = unique;
      QoMMemFree(unique, fe);
    }
    const std::string sat = slot + "/" + name;
    failed = sat;
    QoUtCreateInst(slot.c_str(), name.c_str(), status);
    if (status) break;
    // Noted directly after creation, so that a failure in a later step also removes this
    // satellite.
    made.push_back(sat);
    ExecFirst(sat.c_str(), QO_LOCAL, "InitGfx", 0, e);
    ExecFirst(sat.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(sat.c_str()), e);
    ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(x->tle), status);
    if (status) break;
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), status));
    if (status || !veh) break;
    QoTUtInterval iv{ivw[0], ivw[1], 0, nullptr};
    QoVePathPropagate(&veh->path, &iv, QO_VE_PATH_ORBIT, "MSGP4", status);
    if (status) break;
    QoUtListAddEntry(veh, out, e);
    if (!g_graphicsHeld) ExecFirst(sat.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  }
  if (status) {
    // what this call made goes again: a file is loaded whole or not at all
    QoUtListDestroyShallow(out, e);
    // The old list pointed at vehicles that are about to be unloaded; the caller gets a fresh one
    // without such pointers.
    out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const std::string& sat : made) {
      // Each unload has its own error variable, so a failed unload neither stops the others nor
      // replaces the status being reported.
      QoErr ue = 0;
      QoUtUnloadInst(sat.c_str(), ue);
    }
    Post(status, __LINE__,
         "No element set of the file is loaded: " +
             (failed.empty() ? std::string("the scenario interval") : failed) + " failed");
  }
  if (!status && !g_graphicsHeld && QoUtListNumEntries(out, e) > 0) {
    ExecFirst(path, QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(out), e);
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  err = status;
  return reinterpret_cast<QoWord>(out);
}

// The table is static, so the pointer stays valid after the call; the count follows from the
// array, and a new row needs no other change.
const QoTMethod* QoScSDbaseMethods(int32_t* count) {
  static const QoTMethod methods[] = {
      {"SDBSearch", QoScSDBSearch, 0},
      {"SDBLoadVehs", QoScSDBLoadVehs, 0},
      {"SDBTLESearch", QoScSDBTLESearch, 0},
      {"SDBLoadTLEVehs", QoScSDBLoadTLEVehs, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}
