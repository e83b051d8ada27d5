// The access report providers over hand-made accesses: a facility and test satellites whose
// intervals, considered times and stages the tests set, and satellites that answer the
// relative-geometry messages with functions whose extremes are known.
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "AccessTestTree.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/geometry/QoAsRelAER.h"
#include "objects/access/QoIvObjConstr.h"
#include "objects/access/QoIvRpt.h"
#include "reports/QoRpData.h"
#include "time/QoUtDate.h"

namespace ivtest {
namespace {

// What a provider answered, read into plain values.
struct Row {
  // Read fills one of reals, ints and texts for a row, chosen by the type that TypeOf gives for
  // the row's name; the other two stay empty.
  std::vector<double> reals;
  std::vector<int32_t> ints;
  std::vector<std::string> texts;
  // Runs parallel to texts. A null text pointer is stored there as "", so this flag is what tells
  // an absent text from an empty one.
  std::vector<bool> nullText;
  // Positions of cut values within the row, counted from 0: {1} means the second value was cut.
  std::vector<int32_t> clipped;
  // True as soon as the row carries a list of cut positions, even an empty one, so a test can tell
  // "no list" from "nothing cut".
  bool hasClipped = false;
};
// One answered interval with its rows. The vector keeps the sequence in which rows arrived, which
// the map loses by sorting on name; if a name came twice, the map would hold the later row while
// order would list both.
struct Piece {
  double start = 0, stop = 0;
  std::vector<std::string> order;
  std::map<std::string, Row> rows;
  bool Has(const std::string& n) const { return rows.count(n) != 0; }
};
// One described column, copied into owned strings so that it outlives the freed answer. An absent
// title is stored as "".
struct Elem {
  std::string name, title;
  int32_t independent, dataType, unit, flags;
  uint32_t statistics;
};
// A whole answer in plain values. Which members are filled depends on the kind: a description
// gives groups and elems, a head of 2 gives messages, and other heads give pieces. A null answer
// keeps the defaults.
struct Answer {
  bool null = true;
  // In a data answer this is a small code, while in a description the same word is a pointer to
  // the list of groups, so it should be compared with numbers only for data.
  QoWord head = 0;
  std::vector<Piece> pieces;
  std::vector<std::string> messages;
  std::vector<std::string> groups;
  std::vector<Elem> elems;
  // Points into elems, so the result is valid while this Answer lives and its vector is unchanged.
  // Null means the column is not offered.
  const Elem* Find(const std::string& n) const {
    for (const Elem& e : elems)
      if (e.name == n) return &e;
    return nullptr;
  }
};

// A name missing from the map counts as real. A test that asks for a text or integer column must
// therefore have it in the map, or Read would take its values for doubles.
int32_t TypeOf(const std::string& name, const std::map<std::string, int32_t>& types) {
  auto it = types.find(name);
  return it == types.end() ? QO_RP_REAL : it->second;
}

// Copies the answer out and then frees it, so the word must not be used again after this call. The
// answer itself does not say whether it is a description or what type a row holds; the caller
// supplies both through describe and types.
Answer Read(QoWord w, bool describe, const std::map<std::string, int32_t>& types) {
  Answer a;
  auto* r = reinterpret_cast<QoTRpDataResult*>(w);
  if (!r) return a;
  a.null = false;
  a.head = r->head;
  if (describe) {
    // For a description the head is a list of groups, and a service without groups leaves it zero,
    // which the loop condition turns into an empty vector.
    auto* gl = reinterpret_cast<QoTList*>(r->head);
    for (int32_t i = 0; gl && i < gl->count; ++i)
      a.groups.push_back(static_cast<QoTRpDataGroup*>(gl->entries[i])->name);
    for (int32_t i = 0; r->list && i < r->list->count; ++i) {
      auto* e = static_cast<QoTRpDataElem*>(r->list->entries[i]);
      // The record's field named last is what the tests compare as the column's flags.
      a.elems.push_back({e->name, e->title ? e->title : "", e->independent, e->dataType,
                         e->unitType, e->last, e->statistics});
      // Checked here rather than in a test, so that it holds for the columns of any service the
      // tests describe.
      EXPECT_EQ(e->format, nullptr);
    }
  } else if (r->head == 2) {
    // With a head of 2 the list holds plain C strings in place of intervals, so reading it as
    // intervals would follow wrong pointers.
    for (int32_t i = 0; r->list && i < r->list->count; ++i)
      a.messages.push_back(static_cast<const char*>(r->list->entries[i]));
  } else {
    for (int32_t i = 0; r->list && i < r->list->count; ++i) {
      auto* iv = static_cast<QoTUtInterval*>(r->list->entries[i]);
      Piece p;
      p.start = iv->start;
      p.stop = iv->stop;
      // An interval's extra word carries its list of rows. It may be null, which yields a piece
      // without rows.
      auto* rows = static_cast<QoTList*>(iv->extra);
      for (int32_t j = 0; rows && j < rows->count; ++j) {
        auto* row = static_cast<QoTRpDataRow*>(rows->entries[j]);
        Row out;
        const int32_t type = TypeOf(row->name, types);
        for (int32_t k = 0; k < row->count; ++k) {
          // The row's values pointer is untyped, so the width of an entry comes from the type
          // looked up above: int32_t, char* or double.
          if (type == QO_RP_INTEGER)
            out.ints.push_back(static_cast<int32_t*>(row->values)[k]);
          else if (type == QO_RP_TEXT || type == QO_RP_NUMBER_TEXT) {
            // A text row may come without a values array although its count is positive; its texts
            // then read as null instead of being fetched through a null pointer.
            const char* t = row->values ? static_cast<char**>(row->values)[k] : nullptr;
            out.texts.push_back(t ? t : "");
            out.nullText.push_back(t == nullptr);
          } else {
            out.reals.push_back(static_cast<double*>(row->values)[k]);
          }
        }
        if (row->extra) {
          out.hasClipped = true;
          // The positions are stored in the list's pointer slots as numbers, not as addresses, so
          // they are cast back and must not be dereferenced.
          for (int32_t k = 0; k < row->extra->count; ++k)
            out.clipped.push_back(
                static_cast<int32_t>(reinterpret_cast<intptr_t>(row->extra->entries[k])));
        }
        // Recorded before the map entry so that tests can check that rows come in the order they
        // were asked for.
        p.order.push_back(row->name);
        p.rows[row->name] = out;
      }
      a.pieces.push_back(p);
    }
  }
  // Freed last, since names, texts and numbers above are copied out of this memory. The flag tells
  // the release which of the two layouts it has, because the head is a list to free only in a
  // description.
  QoErr e = 0;
  QoRpDataAnswerFree(r, describe ? 1 : 0, e);
  return a;
}

// What the test satellites answer beyond their states.
struct Extra {
  // While off, SatEcf reports that there is no handler, so the satellite looks like an object that
  // cannot give its position.
  bool ecf = false;           // ECFPosition from the table
  // While off, SatGeometry answers zero without an error.
  bool geometry = false;      // CalcAccess*AERData with the functions below
  double peak = 0;            // time of the greatest elevation and least range
  double range0 = 1e6;        // least range
  // SatGeometry adds one entry per window longer than an instant, while the targeting and minimum
  // range handlers add one per request. Indexes into this vector thus mean different things from
  // service to service.
  std::vector<double> steps;  // steps of the geometry requests over more than one instant
  std::vector<std::pair<double, double>> windows;
  int rateCalls = 0;
};
// The handlers are plain functions without a place for test state, so they share this one object.
// It lives through the whole run, and ReportTree::SetUp resets it before each test.
Extra& X() {
  static Extra x;
  return x;
}

// Returns a pointer to a static buffer that the next call overwrites, so a caller must use or copy
// the position before asking again. The interpolated velocity goes into a local and is dropped.
QoWord SatEcf(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The comma expression sets the error first and then returns 0 as the answer.
  if (!X().ecf) return err = QO_ERR_NO_HANDLER, 0;
  static double p[3];
  const Table& t = W().sat;
  double v[3];
  QoAsPosVelInterp(*reinterpret_cast<const double*>(arg), t.times.data(), t.pos.data(),
                   t.vel.data(), static_cast<int32_t>(t.times.size()), 0, t.order, p, v, err);
  return reinterpret_cast<QoWord>(p);
}
// Pass numbers every 5400 s; a failed numbering (code 1) before time 0.
QoWord SatPass(const char*, QoWord, QoWord arg, QoErr& err) {
  // The argument is the address of the time, not the time itself.
  const double t = *reinterpret_cast<const double*>(arg);
  if (t < 0) return err = 1, 0;
  err = 0;
  // Pass 1 covers 0 up to but not including 5400 s. For 6000 s, 6000 / 5400 is 1.11, the floor is
  // 1 and the pass is 2.
  return static_cast<QoWord>(1 + std::floor(t / 5400.0));
}
QoWord SatPassDecimal(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Static because its address is the answer. It is assigned on its own line since an initializer
  // on a static would run on the first call only and freeze the value.
  static double v;
  // The fractional pass number: 3000 s gives 1 + 3000 / 5400 = 1.555556. Unlike SatPass it also
  // answers for times before 0.
  v = 1 + *reinterpret_cast<const double*>(arg) / 5400.0;
  return reinterpret_cast<QoWord>(&v);
}
// Elevation 0.5 - 1e-6 (t - peak)^2, range range0 + (t - peak)^2, azimuth 0.1.
QoWord SatGeometry(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!X().geometry) return 0;
  auto* f = reinterpret_cast<const QoTIvGeomRequest*>(arg);
  // The list carries the free function of its records, so whoever deletes the list also releases
  // the samples made below.
  QoTList* out = QoUtListCreate(QoAsRelAERFree, QoAsRelAERCompare, QO_LIST_APPEND, err);
  for (int32_t i = 0; i < f->intervals->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(f->intervals->entries[i]);
    // Requests for a single instant are answered but not recorded, so that steps and windows show
    // the sampling of real windows and not the single times asked while an extreme is refined.
    if (iv->stop > iv->start) {
      X().steps.push_back(*f->step);
      X().windows.emplace_back(iv->start, iv->stop);
    }
    int32_t n = 0;
    // The sampler allocates the times and sets n; the record takes the array over at once and is
    // then the one to free it.
    double* times = QoUtIntervalSampleTimes(iv, *f->step, &n, err);
    auto* r = QoMMemNew<QoTAsRelAER>(err);
    r->times = times;
    r->count = n;
    // Three doubles per sample, in the order azimuth, elevation, range.
    r->triples = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
    for (int32_t k = 0; k < n; ++k) {
      // With peak 1234.5678 and a sample at 1100, d is -134.5678, so the elevation is about 0.4819
      // and the range is 18108.5 above range0. Both extremes lie at the same time, which lets one
      // number check both.
      const double d = times[k] - X().peak;
      r->triples[3 * k] = 0.1;
      r->triples[3 * k + 1] = 0.5 - 1e-6 * d * d;
      r->triples[3 * k + 2] = X().range0 + d * d;
    }
    QoUtListAddEntry(r, out, err);
  }
  return reinterpret_cast<QoWord>(out);
}
// Five targeting values per sample: {t, 2t, 3t, 4t, 5t}.
struct TargetRec {
  double* values;
  double* times;
  int32_t count;
};
// Passed to the list as its free function. The arrays go before the record, since their addresses
// are held in it, and a null record is accepted.
void TargetRecFree(void* p, QoErr& err) {
  auto* r = static_cast<TargetRec*>(p);
  if (!r) return;
  QoMMemFree(r->values, err);
  QoMMemFree(r->times, err);
  QoMMemFree(r, err);
}
QoWord SatTargeting(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* f = reinterpret_cast<const QoTIvGeomRequest*>(arg);
  // Recorded once per request, before the intervals are looked at, so one call adds one step
  // however many windows it has.
  X().steps.push_back(*f->step);
  QoTList* out = QoUtListCreate(TargetRecFree, nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; i < f->intervals->count; ++i) {
    auto* r = QoMMemNew<TargetRec>(err);
    // The sampler writes the count straight into the record, so the values array must be sized
    // after this call.
    r->times = QoUtIntervalSampleTimes(static_cast<QoTUtInterval*>(f->intervals->entries[i]),
                                       *f->step, &r->count, err);
    r->values =
        static_cast<double*>(QoMMemAlloc(5 * static_cast<size_t>(r->count), sizeof(double), err));
    // Each column is a different multiple of the time, so a column taken from the wrong place
    // shows in its value: at 130 s the five are 130, 260, 390, 520 and 650.
    for (int32_t k = 0; k < r->count; ++k)
      for (int q = 0; q < 5; ++q) r->values[5 * k + q] = (q + 1) * r->times[k];
    QoUtListAddEntry(r, out, err);
  }
  return reinterpret_cast<QoWord>(out);
}
// A stand-in area target: point 1 seen in three passes, point 2 in one.
QoTList* Entries(std::initializer_list<std::array<double, 5>> rows) {
  // Builds the list an area target answers with. The five numbers of a row are the interval's
  // start and stop and then the three doubles of its extra block, whose meaning differs between
  // the two handlers below.
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, e);
  for (const auto& r : rows) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    // The interval's extra word points here to three bare doubles, not to a list of rows as in the
    // answers that Read takes apart.
    auto* extra = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
    iv->start = r[0];
    iv->stop = r[1];
    extra[0] = r[2], extra[1] = r[3], extra[2] = r[4];
    iv->extra = extra;
    QoUtListAddEntry(iv, l, e);
  }
  return l;
}
QoWord AreaAccess(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Here the three extra values are latitude, longitude and point number. Rows are grouped by
  // point and not sorted by time: point 2 starts at 150 but follows a row that starts at 9000.
  return reinterpret_cast<QoWord>(Entries({{100, 200, 0.1, 0.2, 1},
                                           {5000, 5100, 0.1, 0.2, 1},
                                           {9000, 9300, 0.1, 0.2, 1},
                                           {150, 250, 0.3, 0.4, 2}}));
}
QoWord AreaMinRange(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Gives names to the words of the request this service sends, so that the step can be read from
  // the third one. The order and size of the members must match what the provider passes.
  struct Frame {
    const char* other;
    QoWord unused;
    double* step;
  };
  X().steps.push_back(*reinterpret_cast<const Frame*>(arg)->step);
  // These entries are moments, not spans: the start holds the time and the stop stays 0. The extra
  // values begin with the access number and the minimum range, so the first entry is access 1 with
  // 7e5 at 150 s.
  return reinterpret_cast<QoWord>(Entries({{150, 0, 1, 7e5, 1}, {5050, 0, 2, 8e5, 1}}));
}
QoWord SatRate(const char* p, QoWord d, QoWord arg, QoErr& err) {
  // Counts the calls and then answers with the ordinary geometry, so a "rate" in these tests is
  // really range0 plus the squared distance in time from the peak.
  ++X().rateCalls;
  return SatGeometry(p, d, arg, err);
}

// How Read must take a row apart, by name; names left out are read as doubles. Services can answer
// the same name in different types, as with "Start Time" and the precision pass numbers, and the
// tests concerned change their own copy of this map.
const std::map<std::string, int32_t> kTypes = {
    {"Access Number", QO_RP_INTEGER},
    {"Gap Number", QO_RP_INTEGER},
    {"Point Number", QO_RP_INTEGER},
    {"Pass Number", QO_RP_TEXT},
    {"Start Time Pass Number", QO_RP_TEXT},
    {"Stop Time Pass Number", QO_RP_TEXT},
    {"From Pass Number", QO_RP_TEXT},
    {"To Pass Number", QO_RP_TEXT},
    {"From Pass Number End", QO_RP_TEXT},
    {"To Pass Number End", QO_RP_TEXT},
    {"Start Constraint", QO_RP_TEXT},
    {"Stop Constraint", QO_RP_TEXT},
    {"From Object", QO_RP_TEXT},
    {"To Object", QO_RP_TEXT},
    {"From Parent", QO_RP_TEXT},
    {"To Parent", QO_RP_TEXT},
    {"From Precision Pass Number", QO_RP_NUMBER_TEXT},
    {"To Precision Pass Number", QO_RP_NUMBER_TEXT},
    {"From Precision Pass Number End", QO_RP_NUMBER_TEXT},
    {"To Precision Pass Number End", QO_RP_NUMBER_TEXT},
    {"Start Pass", QO_RP_TEXT},
    {"Stop Pass", QO_RP_TEXT},
    {"Subject", QO_RP_TEXT},
    {"Start Date", QO_RP_TEXT},
    {"End Date", QO_RP_TEXT},
    {"End Time", QO_RP_TEXT},
};

class ReportTree : public AccessTree {
 protected:
  void SetUp() override {
    // Cleared before the base set-up, so that whatever the base does with the handlers already
    // meets the defaults and not the settings of the previous test.
    X() = Extra{};
    AccessTree::SetUp();
    // A satellite standing 1000 km above the facility's meridian, on the equator.
    const double p0[3] = {6378137.0 + 1e6, 0, 0}, v[3] = {0, 0, 0};
    // With zero velocity the satellite's position is the same at any time in the table, so
    // geometry seen from fac1 is constant: range 1e6 m and elevation of a right angle. The table
    // runs from -1000 s, which lets tests use accesses before time 0.
    W().sat = Line(p0, v, -1000, 90000, 600);
    fac = MakeFacility("fac1", 0, 0, 0);
    sat = Make(kSatSlot, "sat1");
  }
  void MoreMethods() override {
    QoErr e = 0;
    int32_t n = 0;
    const QoTMethod* m = QoIvRptMethods(&n);
    QoUtAddClassMethods("Access", m, n, e);
    // The three frames of AER data share one handler, so the choice of frame shows in whether the
    // request is accepted and not in the numbers. The rate and targeting messages have their own.
    static const QoTMethod sat[] = {{"ECFPosition", SatEcf, 0},
                                    {"DeterminePassNumber", SatPass, 0},
                                    {"PassDecimal", SatPassDecimal, 0},
                                    {"CalcAccessAERData", SatGeometry, 0},
                                    {"CalcAccessCBFAERData", SatGeometry, 0},
                                    {"CalcAccessBFAERData", SatGeometry, 0},
                                    {"CalcAccessAERRate", SatRate, 0},
                                    {"CalcAccessTargetingData", SatTargeting, 0}};
    QoUtAddClassMethods("Satellite", sat, sizeof sat / sizeof sat[0], e);
    // Registered on the sensor class, so any sensor made in these tests can stand in for an area
    // target.
    static const QoTMethod area[] = {{"BoundaryPtAccess", AreaAccess, 0},
                                     {"BoundaryPtMinRange", AreaMinRange, 0}};
    QoUtAddClassMethods("Sensor", area, 2, e);
    // A fatal assertion returns without a value, which compiles here because the function is void;
    // Access below returns a pointer and has to use EXPECT with its own return.
    ASSERT_EQ(e, 0u);
  }
  // The access of the pair, computed once, with the intervals the test gives.
  QoTIvAccess* Access(const std::string& from, const std::string& to,
                      std::initializer_list<std::pair<double, double>> intervals) {
    QoErr err = 0;
    // The pair is ordered: the first path becomes the "From" object, and many services measure
    // from it, so swapping the arguments changes which object is asked.
    QoTIvAccess* acc = QoIvGetAccess(from.c_str(), to.c_str(), nullptr, 1, 0, 0, err);
    EXPECT_NE(acc, nullptr);
    if (!acc) return nullptr;
    QoErr e = 0;
    // The access owns its interval list, so the computed one is released before the list made by
    // hand takes its place.
    QoUtListDelete(acc->intervals, e);
    acc->intervals = List(intervals);
    // A pair asked the other way round finds the same object.
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(acc), e);
    EXPECT_NE(p, nullptr);
    // Data and Describe send their messages to this path, so they address the pair of the latest
    // successful Access call. A test that needs an earlier pair again must call Access again.
    accessPath = p ? p : "";
    // The path is allocated for the caller, and the string above has its own copy by now.
    QoMMemFree(p, e);
    return acc;
  }
  static QoTList* Names(std::initializer_list<const char*> names) { return Classes(names); }
  // Sends one data request to the current access and reads the answer, so Access must have run
  // first. Rows are read with the fixture's types map, which a test may have to change before this
  // call. A zero answer comes back with null set.
  Answer Data(const char* service, std::initializer_list<std::pair<double, double>> requested,
              std::initializer_list<const char*> elements, double* step = nullptr,
              const char* group = nullptr, const char* second = nullptr) {
    QoTList* req = List(requested);
    // The leading 1 asks for data; Describe sends 0 there. A null step is passed on as it is and
    // leaves the choice of step to the service.
    QoTRpDataRequest rq{1, req, step, group, Names(elements), {}};
    // The optional second object is given by its path; without it the member stays zeroed.
    if (second) rq.second = {QO_RP_SECOND_PATH, second, 0};
    QoErr err = 0;
    QoWord w = ExecFirst(accessPath.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), err);
    QoErr e = 0;
    // The answer is read only after the requested list is gone, so it must not refer to that list.
    QoUtListDelete(req, e);
    return Read(w, false, types);
  }
  Answer Describe(const char* service) {
    // Asking for a description needs no intervals, step, group or names, so these are all null.
    QoTRpDataRequest rq{0, nullptr, nullptr, nullptr, nullptr, {}};
    QoErr err = 0;
    return Read(
        ExecFirst(accessPath.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), err), true,
        kTypes);
  }
  std::string fac, sat, accessPath;
  // A copy made anew for each test, so a type changed for one service does not leak into other
  // tests, as a change to a shared map would.
  std::map<std::string, int32_t> types = kTypes;
};

// ---- Access Data

TEST_F(ReportTree, AccessDataDescribesItsThirtyColumnsWithoutAnAccess) {
  struct E {
    const char* name;
    const char* title;
    uint32_t stats;
    int32_t type, unit, flags;
  };
  // Compared by position below, so the order of these rows is part of what is tested and a new
  // column has to be entered at its place.
  const E table[] = {
      {"Access Number", "Access", 32, 1, 6, 16},
      {"Start Time", "Start Time", 0, 0, 2, 48},
      {"Stop Time", "Stop Time", 0, 0, 2, 80},
      {"Duration", "Duration", 223, 0, 1, 16},
      {"From Pass Number", "From Pass", 0, 2, 6, 16},
      {"To Pass Number", "To Pass", 0, 2, 6, 16},
      {"From Start Lat", "From Start Lat", 0, 0, 19, 16},
      {"From Start Lon", "From Start Lon", 0, 0, 20, 16},
      {"From Start Alt", "From Start Alt", 0, 0, 0, 16},
      {"From Stop Lat", "From Stop Lat", 0, 0, 19, 16},
      {"From Stop Lon", "From Stop Lon", 0, 0, 20, 16},
      {"From Stop Alt", "From Stop Alt", 0, 0, 0, 16},
      {"To Start Lat", "To Start Lat", 0, 0, 19, 16},
      {"To Start Lon", "To Start Lon", 0, 0, 20, 16},
      {"To Start Alt", "To Start Alt", 0, 0, 0, 16},
      {"To Stop Lat", "To Stop Lat", 0, 0, 19, 16},
      {"To Stop Lon", "To Stop Lon", 0, 0, 20, 16},
      {"To Stop Alt", "To Stop Alt", 0, 0, 0, 16},
      {"Start Constraint", "Start Constraint", 0, 2, 6, 16},
      {"Stop Constraint", "Stop Constraint", 0, 2, 6, 16},
      {"From Pass Number End", "From Pass End", 0, 2, 6, 16},
      {"To Pass Number End", "To Pass End", 0, 2, 6, 16},
      {"To Object", "To Object", 0, 2, 6, 16},
      {"From Object", "From Object", 0, 2, 6, 16},
      {"To Parent", "To Parent", 0, 2, 6, 16},
      {"From Parent", "From Parent", 0, 2, 6, 16},
      {"From Precision Pass Number", "From Precision Pass", 0, 3, 6, 16},
      {"To Precision Pass Number", "To Precision Pass", 0, 3, 6, 16},
      {"From Precision Pass Number End", "From Precision Pass End", 0, 3, 6, 16},
      {"To Precision Pass Number End", "To Precision Pass End", 0, 3, 6, 16},
  };
  // As the chain reports call it: no access object, no record.
  QoTRpDataRequest rq{0, nullptr, nullptr, nullptr, nullptr, {}};
  QoErr err = 0;
  const Answer a =
      Read(QoIvInviewData(nullptr, 0, reinterpret_cast<QoWord>(&rq), err), true, kTypes);
  // Fatal, as is the size check that follows: a null or shorter answer would make the loop compare
  // nothing or run past the table.
  ASSERT_FALSE(a.null);
  EXPECT_TRUE(a.groups.empty());
  ASSERT_EQ(a.elems.size(), std::size(table));
  for (size_t i = 0; i < a.elems.size(); ++i) {
    const Elem& g = a.elems[i];
    EXPECT_EQ(g.name, table[i].name);
    EXPECT_EQ(g.title, table[i].title) << g.name;
    EXPECT_EQ(g.independent, 0) << g.name;
    EXPECT_EQ(g.statistics, table[i].stats) << g.name;
    EXPECT_EQ(g.dataType, table[i].type) << g.name;
    EXPECT_EQ(g.unit, table[i].unit) << g.name;
    EXPECT_EQ(g.flags, table[i].flags) << g.name;
  }
}

TEST_F(ReportTree, AccessNumbersRestartPerRequestedIntervalAndCutDurationsAreListed) {
  // The middle access crosses 3600, the border of the two requested intervals, so it is answered
  // twice: as 3000 to 3600 in the first and as 3600 to 4000 in the second.
  Access(fac, sat, {{100, 200}, {3000, 4000}, {5000, 5100}});
  const Answer a = Data("InviewData", {{0, 3600}, {3600, 7200}},
                        {"Access Number", "Start Time", "Stop Time", "Duration", "Start Constraint",
                         "Stop Constraint", "Bogus"});
  ASSERT_EQ(a.head, 0);
  ASSERT_EQ(a.pieces.size(), 2u);
  struct Case {
    double start, stop;
    std::vector<double> starts, stops;
    std::vector<int32_t> clipped;
    std::vector<std::string> startWhy, stopWhy;
  };
  // The clipped position follows the cut access: it is second in the first interval, hence 1, and
  // first in the next, hence 0. A cut end is explained by the request and an uncut end has no
  // reason here.
  const Case cases[] = {
      {0, 3600, {100, 3000}, {200, 3600}, {1}, {"", ""}, {"", "User Bounded Time"}},
      {3600, 7200, {3600, 5000}, {4000, 5100}, {0}, {"User Bounded Time", ""}, {"", ""}},
  };
  for (size_t i = 0; i < 2; ++i) {
    const Piece& p = a.pieces[i];
    const Case& c = cases[i];
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.stop, c.stop);
    EXPECT_EQ(p.order.front(), "Access Number");
    // Both intervals give 1 and 2. Numbering that ran on through the request would give 3 and 4 in
    // the second.
    EXPECT_EQ(p.rows.at("Access Number").ints, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(p.rows.at("Start Time").reals, c.starts);
    EXPECT_EQ(p.rows.at("Stop Time").reals, c.stops);
    EXPECT_EQ(p.rows.at("Duration").clipped, c.clipped);
    EXPECT_FALSE(p.rows.at("Start Time").hasClipped);
    EXPECT_EQ(p.rows.at("Start Constraint").texts, c.startWhy);
    EXPECT_EQ(p.rows.at("Stop Constraint").texts, c.stopWhy);
    // An unknown reason is no text at all; a name not offered still gets its zeros.
    EXPECT_EQ(p.rows.at("Stop Constraint").nullText[i == 0 ? 0 : 1], true);
    EXPECT_EQ(p.rows.at("Bogus").reals, (std::vector<double>{0, 0}));
  }
  // No access touches 8000 to 9000, so the answer is a message with head 2 and not an empty piece.
  const Answer none = Data("InviewData", {{8000, 9000}}, {"Access Number"});
  ASSERT_EQ(none.head, 2);
  EXPECT_EQ(none.messages, std::vector<std::string>{"No Access Found"});
}

TEST_F(ReportTree, ReasonsComeFromAvailabilityBoundsAndTheOpeningConstraint) {
  // The first start is 0.0005 s after the considered start at 1000 and the last stop 0.0005 s
  // before the requested end at 6000, so the reasons must be found with a small tolerance and not
  // by equality.
  QoTIvAccess* acc = Access(fac, sat, {{1000.0005, 2000}, {3000, 4000}, {5000, 5999.9995}});
  ASSERT_NE(acc, nullptr);
  QoErr e = 0;
  QoUtListDelete(acc->considered, e);
  // The ends at 2000 and 5000 meet neither a considered bound nor a requested one nor the stage,
  // so they must come out with an empty reason.
  acc->considered = List({{1000, 4500}, {4900, 9000}});
  // One stage whose output and facility constraint open the second access and close it.
  QoUtListDelete(acc->stages, e);
  acc->stages = QoUtListCreate(QoIvStageFree, QoIvStageCompare, QO_LIST_SORTED, e);
  auto* st = QoMMemNew<QoTIvStage>(e);
  st->constraints = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, e);
  st->output = List({{3000, 4000}});
  auto* c = QoMMemNew<QoTIvConstraint>(e);
  c->name = QoDbNewText("ElevationAngle", e);
  // The owner's data word links the constraint to the facility, from which the "fac1 - " in the
  // expected text is built.
  c->ownData = acc->fromData;
  // Two overlapping intervals on purpose: the start at 3000 matches the second one and the stop at
  // 4000 matches the first, so the match has to look at more than one interval and at starts and
  // stops separately.
  c->intervals = List({{2500, 4000}, {3000, 3500}});
  QoUtListAddEntry(c, st->constraints, e);
  // The list keeps this pointer, so st stays usable and the change made to it further down reaches
  // the access.
  QoUtListAddEntry(st, acc->stages, e);
  const Answer a = Data("InviewData", {{0, 6000}}, {"Start Constraint", "Stop Constraint"});
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_EQ(a.pieces[0].rows.at("Start Constraint").texts,
            (std::vector<std::string>{"Object Availability Time", "fac1 - ElevationAngle", ""}));
  EXPECT_EQ(a.pieces[0].rows.at("Stop Constraint").texts,
            (std::vector<std::string>{"", "fac1 - ElevationAngle", "User Bounded Time"}));
  // When the stage's tables stop short, its last interval ends with the objects' times.
  st->tablesIncomplete = 1;
  const Answer b = Data("InviewData", {{0, 6000}}, {"Stop Constraint"});
  EXPECT_EQ(b.pieces[0].rows.at("Stop Constraint").texts[1], "Object Availability Time");
}

TEST_F(ReportTree, SensorConstraintsNameTheirCarrier) {
  // Made below the satellite's path, so the sensor has a parent. The labels and pass numbers
  // expected below depend on that link.
  const std::string sensor = Make((sat + "/Sensor").c_str(), "sensor2");
  QoTIvAccess* acc = Access(fac, sensor, {{3000, 4000}});
  ASSERT_NE(acc, nullptr);
  QoErr e = 0;
  QoUtListDelete(acc->stages, e);
  acc->stages = QoUtListCreate(QoIvStageFree, QoIvStageCompare, QO_LIST_SORTED, e);
  auto* st = QoMMemNew<QoTIvStage>(e);
  st->constraints = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_SORTED, e);
  st->output = List({{3000, 4000}});
  auto* c = QoMMemNew<QoTIvConstraint>(e);
  c->name = QoDbNewText("FieldOfView", e);
  // The constraint belongs to the second object this time, so the label has to come from the
  // sensor and its satellite.
  c->ownData = acc->toData;
  c->intervals = List({{3000, 4000}});
  QoUtListAddEntry(c, st->constraints, e);
  QoUtListAddEntry(st, acc->stages, e);
  X().ecf = true;
  const Answer a = Data("InviewData", {{0, 6000}},
                        {"Start Constraint", "From Parent", "To Parent", "From Object", "To Object",
                         "From Pass Number", "To Pass Number", "To Precision Pass Number",
                         "From Precision Pass Number"});
  ASSERT_EQ(a.pieces.size(), 1u);
  const Piece& p = a.pieces[0];
  EXPECT_EQ(p.rows.at("Start Constraint").texts[0], "sat1 sensor2 - FieldOfView");
  EXPECT_EQ(p.rows.at("From Parent").texts[0], "No Parent");
  EXPECT_EQ(p.rows.at("To Parent").texts[0], "To Parent sat1");
  EXPECT_EQ(p.rows.at("From Object").texts[0], "From Facility fac1");
  EXPECT_EQ(p.rows.at("To Object").texts[0], "To Sensor sensor2");
  // The facility has no passes; the sensor shows its satellite's, asked up the tree.
  EXPECT_EQ(p.rows.at("From Pass Number").texts[0], "N/A");
  // The access starts at 3000 s, and 1 + floor(3000 / 5400) is 1.
  EXPECT_EQ(p.rows.at("To Pass Number").texts[0], "1");
  EXPECT_EQ(p.rows.at("From Precision Pass Number").texts[0], "N/A");
  // 1 + 3000 / 5400 written as text with six decimals, which is why the type map has this column
  // as text and not as a double.
  EXPECT_EQ(p.rows.at("To Precision Pass Number").texts[0], "1.555556");
}

TEST_F(ReportTree, AFailedPassNumberIsNotShownAsPassOne) {
  // At -500 and -100 SatPass returns 0 with an error set, so the provider must look at the error
  // and not just at the number. At 6000 and 6100 both ends lie in pass 2.
  Access(fac, sat, {{-500, -100}, {6000, 6100}});
  const Answer a = Data("InviewData", {{-1000, 9000}}, {"To Pass Number", "To Pass Number End"});
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_EQ(a.pieces[0].rows.at("To Pass Number").texts, (std::vector<std::string>{"N/A", "2"}));
  EXPECT_EQ(a.pieces[0].rows.at("To Pass Number End").texts,
            (std::vector<std::string>{"N/A", "2"}));
}

TEST_F(ReportTree, GeodeticColumnsAndAMissingPositionPostedOnce) {
  // The ecf flag is still off here, so the facility's columns can be computed while the
  // satellite's cannot.
  Access(fac, sat, {{100, 200}, {300, 400}});
  const Answer a =
      Data("InviewData", {{0, 1000}},
           {"From Start Lat", "From Start Alt", "To Start Lon", "To Start Alt", "To Stop Alt"});
  ASSERT_EQ(a.pieces.size(), 1u);
  const Piece& p = a.pieces[0];
  EXPECT_NEAR(p.rows.at("From Start Lat").reals[0], 0.0, 1e-12);
  EXPECT_NEAR(p.rows.at("From Start Alt").reals[1], 0.0, 1e-6);
  // The satellite gives no position: zeros, and one post for the request.
  EXPECT_EQ(p.rows.at("To Start Alt").reals, (std::vector<double>{0, 0}));
  EXPECT_EQ(p.rows.at("To Stop Alt").reals, (std::vector<double>{0, 0}));
  // Two accesses with three satellite columns fail again and again for the same reason, yet the
  // count of posts with this code must be 1.
  int posts = 0;
  for (const auto& post : pyxtest::FirstPosts()) posts += post.code == 2000;
  EXPECT_EQ(posts, 1);
  // The same access is asked again with positions available. On the equator the height is the
  // distance from the centre less the body's radius: 7378137 - 6378137 = 1e6 m.
  X().ecf = true;
  const Answer b = Data("InviewData", {{0, 1000}}, {"To Start Alt", "To Start Lat"});
  EXPECT_NEAR(b.pieces[0].rows.at("To Start Alt").reals[0], 1e6, 1e-3);
  EXPECT_NEAR(b.pieces[0].rows.at("To Start Lat").reals[1], 0.0, 1e-12);
}

// ---- AER Data and Sat Angles Data

TEST_F(ReportTree, AERWindowsAreNumberedOverTheRequestAndShortOnesSampledFiner) {
  // One window is shorter than the 60 s step and one is a multiple of it, which takes both ways of
  // choosing the step.
  Access(fac, sat, {{100, 140}, {3000, 3600}});
  double step = 60;
  const Answer a = Data("InviewAER", {{0, 1000}, {2000, 4000}},
                        {"Access Number", "Time", "Elevation", "Range", "Path Delay",
                         "To Precision Pass", "From Precision Pass"},
                        &step);
  ASSERT_EQ(a.head, 0);
  ASSERT_EQ(a.pieces.size(), 2u);
  const Piece& p = a.pieces[0];
  // 40 s at 60 s: a step of two thirds of the window.
  ASSERT_EQ(p.rows.at("Time").reals.size(), 3u);
  EXPECT_DOUBLE_EQ(p.rows.at("Time").reals[1], 100 + 40 * 0.6666666666666666);
  EXPECT_EQ(p.rows.at("Access Number").ints, (std::vector<int32_t>{1, 1, 1}));
  // The number runs on across requested intervals here, unlike in the access data, where it
  // restarts.
  EXPECT_EQ(a.pieces[1].rows.at("Access Number").ints.front(), 2);
  // 3000 to 3600 at the full 60 s step: ten steps and eleven samples.
  EXPECT_EQ(a.pieces[1].rows.at("Time").reals.size(), 11u);
  EXPECT_NEAR(p.rows.at("Elevation").reals[0], kPi() / 2, 1e-9);
  EXPECT_NEAR(p.rows.at("Range").reals[0], 1e6, 1e-3);
  // Range divided by the speed of light, about 3.3356e-3 s for 1e6 m.
  EXPECT_NEAR(p.rows.at("Path Delay").reals[0], 1e6 / 299792458.0, 1e-15);
  // The facility has no pass numbers: no column; the satellite's are there.
  EXPECT_FALSE(p.Has("From Precision Pass"));
  EXPECT_NEAR(p.rows.at("To Precision Pass").reals[2], 1 + 140 / 5400.0, 1e-12);
}

TEST_F(ReportTree, PathDelayOfOneLightSecond) {
  X().geometry = true;
  // The least range equals the distance light covers in one second, and with peak left at 0 it is
  // reached at the first sample, so the delay there is exactly one second.
  X().range0 = 299792458.0;
  // The satellite comes first because its handler, with known values, is the one that answers for
  // a pair starting with it.
  Access(sat, fac, {{0, 100}});
  double step = 60;
  const Answer a = Data("InviewAER", {{0, 100}}, {"Range", "Path Delay"}, &step);
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_EQ(a.pieces[0].rows.at("Range").reals[0], 299792458.0);
  EXPECT_NEAR(a.pieces[0].rows.at("Path Delay").reals[0], 1.0, 1e-15);
}

TEST_F(ReportTree, AERGroupsAndTheTextsOfObjectsThatCannotAnswer) {
  Access(fac, sat, {{100, 200}});
  // The groups depend on the pair's first object. The facility has none of the frame messages, so
  // the list is empty, although the satellite at the other end answers them.
  const Answer d = Describe("InviewAER");
  EXPECT_TRUE(d.groups.empty());
  ASSERT_EQ(d.elems.size(), 9u);
  EXPECT_EQ(d.elems[1].name, "Time");
  // Time is marked as the independent column; tests of the other sampled services expect the same.
  EXPECT_EQ(d.elems[1].independent, 1);
  EXPECT_EQ(d.elems[5].name, "RangeRate");
  EXPECT_EQ(d.elems[5].unit, 4);
  EXPECT_EQ(d.elems[5].statistics, 7u);
  EXPECT_EQ(d.elems[0].flags, 16);
  EXPECT_EQ(d.elems[3].flags, 0);
  double step = 60;
  struct Case {
    const char* service;
    const char* group;
    const char* text;
  };
  const Case cases[] = {
      {"InviewAER", "BodyFixed", "Facility/fac1 is not capable of generating BodyFixed AER data"},
      {"InviewAER", "Nonsense", "Facility/fac1 is not capable of generating Nonsense AER data"},
      {"InviewAlgCrsRng", nullptr,
       "Facility/fac1 is not capable of generating Along-Cross-Range data"},
  };
  // A known frame the facility cannot answer and a name that does not exist give the same text
  // with the group filled in, so the provider needs no list of valid names to refuse one.
  for (const Case& c : cases) {
    const Answer a = Data(c.service, {{0, 1000}}, {"Time"}, &step, c.group);
    EXPECT_EQ(a.head, 2) << c.text;
    EXPECT_EQ(a.messages, std::vector<std::string>{c.text});
  }
  // From the satellite, which answers the three frames.
  Access(sat, MakeFacility("fac2", 0, 0, 0), {{100, 200}});
  EXPECT_EQ(Describe("InviewAER").groups,
            (std::vector<std::string>{"ECIVVLH", "ECFVVLH", "BodyFixed"}));
}

TEST_F(ReportTree, RangeRateIsAskedOnlyWhenWanted) {
  X().geometry = true;
  Access(sat, fac, {{100, 400}});
  double step = 60;
  // RangeRate is not among the names, so the second message to the satellite must be spared.
  Answer a = Data("InviewAER", {{0, 1000}}, {"Time", "Range"}, &step);
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_EQ(X().rateCalls, 0);
  // The counter was still 0, so 1 means a single rate request for the one access, also when a
  // frame is named.
  a = Data("InviewAER", {{0, 1000}}, {"Time", "RangeRate"}, &step, "BodyFixed");
  EXPECT_EQ(X().rateCalls, 1);
  ASSERT_EQ(a.pieces.size(), 1u);
  // The rate answer's third component.
  EXPECT_DOUBLE_EQ(a.pieces[0].rows.at("RangeRate").reals[0], 1e6 + 100.0 * 100.0);
}

// ---- Event Times

TEST_F(ReportTree, EventTimesStepsAndRefinedExtremes) {
  // The peak lies outside the first access and inside the second, between the 60 s samples at 1200
  // and 1260, so it cannot be hit by sampling alone.
  X().geometry = true;
  X().peak = 1234.5678;
  Access(sat, fac, {{1000, 1100}, {1200, 1500}});
  const Answer a = Data(
      "InviewEventTimes", {{0, 5000}},
      {"Start Pass", "Max Elevation", "Max Elev Time", "Min Range", "Min Range Time", "Duration"});
  ASSERT_EQ(a.pieces.size(), 1u);
  // More entries may follow when the extremes are refined over short windows, so the first two are
  // checked and not the total.
  ASSERT_GE(X().steps.size(), 2u);
  // The 100 s access is sampled at 25 s and the 300 s one at 60 s.
  EXPECT_EQ(X().steps[0], 25.0);
  EXPECT_EQ(X().steps[1], 60.0);
  const Piece& p = a.pieces[0];
  EXPECT_EQ(p.rows.at("Start Pass").texts, (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(p.rows.at("Duration").reals, (std::vector<double>{100, 300}));
  // The first access ends before the peak: its extremes are at its stop.
  EXPECT_NEAR(p.rows.at("Max Elev Time").reals[0], 1100, 1e-3);
  // A sample could be up to 30 s away from the peak, so this tolerance is met only if the time is
  // refined. An error of 0.01 s changes the elevation by 1e-10 and the range by 1e-4, both within
  // the tolerances used for the values.
  EXPECT_NEAR(p.rows.at("Max Elev Time").reals[1], 1234.5678, 0.01);
  EXPECT_NEAR(p.rows.at("Max Elevation").reals[1], 0.5, 1e-9);
  EXPECT_NEAR(p.rows.at("Min Range Time").reals[1], 1234.5678, 0.01);
  EXPECT_NEAR(p.rows.at("Min Range").reals[1], 1e6, 1e-3);
}

TEST_F(ReportTree, EventTimesSplitAtRequestedBoundsAndGroupsNeedEveryFrame) {
  X().geometry = true;
  // One access across the border at 3600 must give a row in both pieces, the first ending and the
  // second starting at the border.
  Access(sat, fac, {{3000, 4000}});
  const Answer a = Data("InviewEventTimes", {{0, 3600}, {3600, 7200}}, {"Start Time", "Stop Time"});
  ASSERT_EQ(a.pieces.size(), 2u);
  EXPECT_EQ(a.pieces[0].rows.at("Stop Time").reals, std::vector<double>{3600});
  EXPECT_EQ(a.pieces[1].rows.at("Start Time").reals, std::vector<double>{3600});
  EXPECT_EQ(Describe("InviewEventTimes").groups,
            (std::vector<std::string>{"ECIVVLH", "ECFVVLH", "BodyFixed"}));
  // From here on the description is asked of a pair that starts with a facility, which answers
  // none of the frames, so no groups are offered.
  Access(MakeFacility("fac2", 0, 0, 0), sat, {{3000, 4000}});
  EXPECT_TRUE(Describe("InviewEventTimes").groups.empty());
}

TEST_F(ReportTree, ExtremesAFirstObjectCannotMeasureGetNoRow) {
  Access(fac, sat, {{3000, 3300}});
  const std::vector<const char*> four = {"Max Elevation", "Max Elev Time", "Min Range",
                                         "Min Range Time"};
  // With a frame the facility cannot answer the request still succeeds; the four measured columns
  // are left out, while the pass column is filled.
  Answer a = Data("InviewEventTimes", {{0, 7200}},
                  {"Start Pass", "Max Elevation", "Max Elev Time", "Min Range", "Min Range Time"},
                  nullptr, "ECFVVLH");
  ASSERT_EQ(a.pieces.size(), 1u);
  for (const char* n : four) EXPECT_FALSE(a.pieces[0].Has(n)) << n;
  // The facility has no passes: the satellite's are shown.
  EXPECT_EQ(a.pieces[0].rows.at("Start Pass").texts[0], "1");
  // Without a group the facility measures them itself.
  a = Data("InviewEventTimes", {{0, 7200}}, {"Max Elevation", "Min Range"});
  // The satellite stands straight above the facility throughout, so the extremes are the constant
  // values.
  EXPECT_NEAR(a.pieces[0].rows.at("Max Elevation").reals[0], kPi() / 2, 1e-9);
  EXPECT_NEAR(a.pieces[0].rows.at("Min Range").reals[0], 1e6, 1e-3);
}

// ---- Access Schedule and Access Gaps

double At(int y, int mo, int d, int h, int mi, double s) {
  QoTUtDate c{y,
              mo - 1,
              static_cast<double>(d - 1),
              static_cast<double>(h),
              static_cast<double>(mi),
              s,
              nullptr,
              0};
  QoErr e = 0;
  return QoUtDateCalToEpSec(&c, e);
}

TEST(AccessScheduleText, DatesAndTwelveHourClock) {
  struct Case {
    double t;
    const char* date;
    const char* clock;
  };
  // The seconds 9.8 must show as 09, cut and not rounded. The others take the borders of the
  // clock: 12:30 stays 12 PM, ten past midnight is 12:10 AM, and a one-digit month or hour is
  // padded with a space.
  const Case cases[] = {
      {At(1998, 11, 4, 13, 5, 9.8), "11/04/98", " 1:05:09 PM"},
      {At(1998, 11, 4, 13, 17, 2), "11/04/98", " 1:17:02 PM"},
      {At(1998, 11, 4, 12, 30, 0), "11/04/98", "12:30:00 PM"},
      {At(1998, 11, 4, 0, 10, 0), "11/04/98", "12:10:00 AM"},
      {At(2005, 1, 15, 11, 59, 59), " 1/15/05", "11:59:59 AM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QoIvRptScheduleDate(c.t), c.date);
    EXPECT_EQ(QoIvRptScheduleClock(c.t), c.clock) << c.date;
  }
}

TEST_F(ReportTree, ScheduleEntriesNameTheOtherObjectAndTheLength) {
  const double a = At(1998, 11, 4, 13, 5, 9.8), b = At(1998, 11, 4, 13, 17, 2);
  // The first access lasts 712.2 s, shown as 11:52. The second lasts 7500 s, shown as 125:00, so
  // minutes are not carried into hours.
  Access(fac, sat, {{a, b}, {b + 3600, b + 3600 + 7500}});
  // The schedule answers this column as text, while the shared map leaves it as a double; without
  // this line Read would take the text pointers for numbers.
  types["Start Time"] = QO_RP_TEXT;
  const Answer r = Data("AccessSchedule", {{a - 100, b + 86400}},
                        {"Subject", "Start Date", "Start Time", "End Time", "Other"});
  ASSERT_EQ(r.pieces.size(), 1u);
  const Piece& p = r.pieces[0];
  EXPECT_EQ(p.rows.at("Subject").texts, (std::vector<std::string>{"sat1 11:52", "sat1 125:00"}));
  EXPECT_EQ(p.rows.at("Start Date").texts[0], "11/04/98");
  EXPECT_EQ(p.rows.at("Start Time").texts[0], " 1:05:09 PM");
  EXPECT_EQ(p.rows.at("End Time").texts[0], " 1:17:02 PM");
  // A name the schedule does not offer still gets a row.
  EXPECT_TRUE(p.Has("Other"));
  EXPECT_EQ(Data("AccessSchedule", {{0, 10}}, {"Subject"}).messages,
            std::vector<std::string>{"No Access Found"});
}

TEST_F(ReportTree, GapsOfADayAndTheirCutEnds) {
  // Two accesses inside the day leave three gaps: before, between and after them.
  Access(fac, sat, {{7200, 10800}, {36000, 39600}});
  const Answer a =
      Data("InviewGaps", {{0, 86400}}, {"Gap Number", "Start Time", "Stop Time", "Duration"});
  ASSERT_EQ(a.pieces.size(), 1u);
  const Piece& p = a.pieces[0];
  EXPECT_EQ(p.rows.at("Gap Number").ints, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(p.rows.at("Start Time").reals, (std::vector<double>{0, 10800, 39600}));
  EXPECT_EQ(p.rows.at("Stop Time").reals, (std::vector<double>{7200, 36000, 86400}));
  // The first and last gaps end at the request's bounds and not at an access, so their lengths are
  // marked as cut, positions 0 and 2. The middle gap is bounded by accesses on both sides.
  EXPECT_EQ(p.rows.at("Duration").clipped, (std::vector<int32_t>{0, 2}));
  // 8000 to 9000 lies wholly within the first access, so there is no gap to number.
  const Answer none = Data("InviewGaps", {{8000, 9000}}, {"Gap Number"});
  EXPECT_EQ(none.messages, std::vector<std::string>{"No Gaps Found"});
  const Answer d = Describe("InviewGaps");
  ASSERT_EQ(d.elems.size(), 4u);
  EXPECT_EQ(d.elems[0].title, "Gap");
  EXPECT_EQ(d.elems[3].statistics, 223u);
  EXPECT_EQ(d.elems[2].flags, 80);
}

// ---- Constraint Data

TEST_F(ReportTree, ConstraintDataOffersValuedTypesAndSamplesRawValues) {
  SetLimits(fac, "ElevationAngle", true, 80 * kDeg, false, 0);
  // The satellite is at 1e6 m, beyond this limit of 5e5. The access is set by hand and holds
  // regardless, and the mismatch lets the checks below tell a raw range of 1e6 from a margin to
  // the limit.
  SetLimits(fac, "Range", false, 0, true, 5e5);
  Access(fac, sat, {{120, 720}});
  const Answer d = Describe("InviewConstraints");
  ASSERT_FALSE(d.null);
  EXPECT_EQ(d.elems.front().name, "Time");
  EXPECT_EQ(d.elems.front().independent, 1);
  // Columns are named by the side of the pair and the constraint type joined together, so one type
  // can appear once for either object.
  const Elem* range = d.Find("FromRange");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->unit, 0);
  EXPECT_EQ(range->statistics, 7u);
  EXPECT_NE(d.Find("FromElevationAngle"), nullptr);
  EXPECT_NE(d.Find("ToRange"), nullptr);
  // An interval type measures nothing.
  EXPECT_EQ(d.Find("FromIntervals"), nullptr);
  ASSERT_NE(d.Find("From Precision Pass Number"), nullptr);
  EXPECT_EQ(d.Find("From Precision Pass Number")->title, "From Precision Pass");
  EXPECT_EQ(d.elems.back().name, "To Precision Pass Number");

  double step = 60;
  // This service answers the precision pass numbers as doubles, whereas the access data gives them
  // as texts, so the types are changed before the values are read.
  types["From Precision Pass Number"] = types["To Precision Pass Number"] = QO_RP_REAL;
  const Answer a = Data("InviewConstraints", {{0, 1000}},
                        {"Time", "FromRange", "FromElevationAngle", "From Precision Pass Number",
                         "To Precision Pass Number", "FromIntervals"},
                        &step);
  ASSERT_EQ(a.pieces.size(), 1u);
  const Piece& p = a.pieces[0];
  // Ten minutes on whole minutes: both ends and the nine minutes between.
  ASSERT_EQ(p.rows.at("Time").reals.size(), 11u);
  // The quantities themselves, not the margins to the limits.
  EXPECT_NEAR(p.rows.at("FromRange").reals[5], 1e6, 1e-3);
  EXPECT_NEAR(p.rows.at("FromElevationAngle").reals[10], kPi() / 2, 1e-9);
  EXPECT_FALSE(p.Has("From Precision Pass Number"));
  // An unoffered name gets no row here, in contrast to the access data, which fills such a row
  // with zeros.
  EXPECT_FALSE(p.Has("FromIntervals"));
  EXPECT_NEAR(p.rows.at("To Precision Pass Number").reals[0], 1 + 120 / 5400.0, 1e-12);
}

TEST_F(ReportTree, ConstraintDataWithoutAStepTakesTheAccessStepThenAMinute) {
  Access(fac, sat, {{120, 720}});
  const Answer a = Data("InviewConstraints", {{0, 1000}}, {"Time", "FromRange"});
  ASSERT_EQ(a.pieces.size(), 1u);
  // No step was given, and eleven samples over 600 s show that 60 s was used.
  EXPECT_EQ(a.pieces[0].rows.at("Time").reals.size(), 11u);
  // A request that misses the access yields no pieces at all.
  EXPECT_EQ(Data("InviewConstraints", {{0, 10}}, {"Time"}).pieces.size(), 0u);
}

// ---- Targeting Data and Rel Position Velocity

TEST_F(ReportTree, TargetingStepsNumbersAndValues) {
  // The first window is shorter than the step, the second crosses the border of the two requests
  // at 3300, and the third lies in the second request alone.
  Access(sat, fac, {{100, 145}, {3000, 3600}, {3700, 3800}});
  double step = 60;
  const Answer a = Data("InviewTargetingData", {{0, 3300}, {3300, 7200}},
                        {"Access Number", "Time", "SlantRange", "GroundRange",
                         "CrossTrackGroundRange", "SquintAngle"},
                        &step);
  ASSERT_EQ(a.head, 0);
  // One piece per window and not per requested interval: 100 to 145, 3000 to 3300, 3300 to 3600
  // and 3700 to 3800. The split access counts twice, which gives the numbers 1 to 4.
  ASSERT_EQ(a.pieces.size(), 4u);
  ASSERT_FALSE(X().steps.empty());
  // 45 s is less than the 60 s step, so two thirds of the window are used, 30 s, which gives the
  // times 100, 130 and 145.
  EXPECT_EQ(X().steps[0], 30.0);
  std::vector<int32_t> numbers;
  for (const Piece& p : a.pieces) numbers.push_back(p.rows.at("Access Number").ints.front());
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
  const Piece& p = a.pieces[0];
  EXPECT_EQ(p.rows.at("Time").reals, (std::vector<double>{100, 130, 145}));
  // The record's order is down-track, slant, ground, cross-track, squint.
  EXPECT_EQ(p.rows.at("SlantRange").reals[1], 2 * 130.0);
  EXPECT_EQ(p.rows.at("GroundRange").reals[1], 3 * 130.0);
  EXPECT_EQ(p.rows.at("CrossTrackGroundRange").reals[1], 4 * 130.0);
  EXPECT_EQ(p.rows.at("SquintAngle").reals[1], 5 * 130.0);
  // With a facility first there is nobody to answer the targeting message, and the text is the one
  // the along and cross range service gives.
  Access(MakeFacility("fac2", 0, 0, 0), sat, {{100, 145}});
  EXPECT_EQ(Data("InviewTargetingData", {{0, 1000}}, {"Time"}, &step).messages,
            std::vector<std::string>{
                "Facility/fac2 is not capable of generating Along-Cross-Range data"});
}

TEST_F(ReportTree, RelativePositionInAnOfferedSystemOnly) {
  Access(fac, sat, {{100, 220}});
  const Answer d = Describe("InviewRelPosVel");
  ASSERT_FALSE(d.groups.empty());
  ASSERT_EQ(d.elems.size(), 7u);
  EXPECT_EQ(d.elems[4].name, "xVel");
  EXPECT_EQ(d.elems[4].unit, 4);
  std::string fixed;
  // The offered systems may be many and in any order, so the one needed is looked for by name
  // before it is used as a group.
  for (const std::string& g : d.groups)
    if (g == "Fixed") fixed = g;
  ASSERT_EQ(fixed, "Fixed");
  double step = 60;
  const Answer a = Data("InviewRelPosVel", {{0, 1000}}, {"Time", "x", "y", "zVel"}, &step, "Fixed");
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_EQ(a.pieces[0].rows.at("Time").reals, (std::vector<double>{100, 160, 220}));
  // The facility sits on the same axis at the body's radius, so the difference is 1e6 along x and
  // nothing along y.
  EXPECT_NEAR(a.pieces[0].rows.at("x").reals[1], 1e6, 1e-3);
  EXPECT_NEAR(a.pieces[0].rows.at("y").reals[1], 0.0, 1e-3);
  EXPECT_NEAR(a.pieces[0].rows.at("zVel").reals[1], 0.0, 1e-6);
  // No group, or one it never offered: nothing, rather than a conversion into no system.
  EXPECT_TRUE(Data("InviewRelPosVel", {{0, 1000}}, {"Time", "x"}, &step).null);
  EXPECT_TRUE(Data("InviewRelPosVel", {{0, 1000}}, {"Time", "x"}, &step, "NoSuchSystem").null);
}

// ---- Boundary points and grazing points

TEST_F(ReportTree, BoundaryEntriesAreNumberedPerPointAndCutToEachInterval) {
  const std::string area = Make((sat + "/Sensor").c_str(), "area1");
  // The access covers all the times AreaAccess returns, so the cuts seen below come from the
  // requested intervals.
  Access(fac, area, {{0, 10000}});
  const Answer a = Data("InviewBoundaryAccess", {{0, 4000}, {4000, 9100}},
                        {"Access Number", "Point Number", "Point Latitude", "Start Time",
                         "Duration", "Start Time Pass Number"});
  ASSERT_EQ(a.head, 0);
  ASSERT_EQ(a.pieces.size(), 2u);
  const Piece& p = a.pieces[0];
  EXPECT_EQ(p.rows.at("Point Number").ints, (std::vector<int32_t>{1, 2}));
  // The numbers count passes of one point: points 1 and 2 are both on their first, although these
  // are two rows of one piece.
  EXPECT_EQ(p.rows.at("Access Number").ints, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(p.rows.at("Point Latitude").reals, (std::vector<double>{0.1, 0.3}));
  EXPECT_EQ(p.rows.at("Start Time Pass Number").texts, (std::vector<std::string>{"N/A", "N/A"}));
  EXPECT_FALSE(p.rows.at("Duration").hasClipped);
  // The second interval holds the second and third passes of point 1, the last one cut.
  const Piece& q = a.pieces[1];
  // The count for point 1 goes on from the first requested interval, so its passes at 5000 and
  // 9000 are 2 and 3.
  EXPECT_EQ(q.rows.at("Access Number").ints, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(q.rows.at("Start Time").reals, (std::vector<double>{5000, 9000}));
  // The pass from 9000 to 9300 is cut at the requested end of 9100, which leaves 100 s and marks
  // position 1.
  EXPECT_EQ(q.rows.at("Duration").reals, (std::vector<double>{100, 100}));
  EXPECT_EQ(q.rows.at("Duration").clipped, std::vector<int32_t>{1});

  // Without a step the access's step, then a minute; point entries kept where they fall.
  const Answer m = Data("InviewBoundMinRange", {{0, 4000}},
                        {"Time", "Access Number", "Minimum Range", "Pass Number"});
  ASSERT_EQ(m.pieces.size(), 1u);
  // A single entry: AreaAccess records no step, so this is the one from the minimum range request.
  EXPECT_EQ(X().steps, std::vector<double>{60.0});
  // The second entry, at 5050 s, lies after the requested end of 4000 and is dropped.
  EXPECT_EQ(m.pieces[0].rows.at("Minimum Range").reals, std::vector<double>{7e5});
  EXPECT_EQ(m.pieces[0].rows.at("Access Number").ints, std::vector<int32_t>{1});

  // Neither a facility nor a satellite answers the boundary messages, so the service replies with
  // a message instead of data.
  Access(fac, sat, {{0, 100}});
  EXPECT_EQ(Data("InviewBoundMinRange", {{0, 4000}}, {"Time"}).messages,
            std::vector<std::string>{"One of the objects must be an Area Target."});
}

class GrazingTree : public ReportTree {
 protected:
  void RegisterTypes() override {
    // The base types are registered first and the extra one is added to them, so the ordinary
    // constraints remain available to these tests.
    ReportTree::RegisterTypes();
    QoErr e = 0;
    // Registered for facilities looking at satellites and built from the functions of the range
    // constraint. The tests read the grazing point services and not this constraint's value, so it
    // is needed for being there.
    QoIvRegisterConstraintType("GrazingAlt", "Facility", Sampled(QoIvRangeEval), 3, 0, nullptr,
                               nullptr, QoIvReadRange, QoIvPrintRange, QoIvCopyRange, nullptr, 1,
                               0.34, 1, 0, nullptr, 1, Classes({"Satellite"}), e);
    ASSERT_EQ(e, 0u);
  }
};

TEST_F(GrazingTree, AnObserverLookingUpIsItsOwnGrazingPoint) {
  // The satellite is straight above, so the line of sight rises from the observer and its lowest
  // point is the observer itself, at 100 m.
  const std::string high = MakeFacility("fac2", 0, 0, 100);
  Access(high, sat, {{100, 220}});
  double step = 60;
  const Answer lla = Data("LLAGrazingPoint", {{0, 1000}}, {"Time", "Latitude", "Altitude"}, &step);
  ASSERT_EQ(lla.pieces.size(), 1u);
  EXPECT_EQ(lla.pieces[0].rows.at("Time").reals, (std::vector<double>{100, 160, 220}));
  EXPECT_NEAR(lla.pieces[0].rows.at("Altitude").reals[1], 100.0, 1e-6);
  // On the equator the spherical radius is the body's radius and the height.
  const Answer llr =
      Data("LLRGrazingPoint", {{0, 1000}}, {"Radius", "Latitude", "Longitude"}, &step);
  EXPECT_NEAR(llr.pieces[0].rows.at("Radius").reals[0], 6378137.0 + 100.0, 1e-6);
  EXPECT_NEAR(llr.pieces[0].rows.at("Longitude").reals[0], 0.0, 1e-12);
  const Answer d = Describe("LLRGrazingPoint");
  ASSERT_EQ(d.elems.size(), 4u);
  EXPECT_EQ(d.elems[3].name, "Radius");
  EXPECT_EQ(d.elems[3].statistics, 7u);
  EXPECT_EQ(d.elems[3].flags, 16);
}

TEST_F(GrazingTree, PairsWithoutTheConstraintAndRowsEndingAtAFailure) {
  // The satellite comes first here, and the constraint type was registered for facilities, so the
  // pair has none to work with.
  Access(sat, MakeFacility("fac2", 0, 0, 0), {{100, 220}});
  QoTRpDataRequest rq{0, nullptr, nullptr, nullptr, nullptr, {}};
  QoErr err = 0;
  // Sent directly and not through Describe, because Describe drops the error code that is checked
  // next.
  EXPECT_EQ(ExecFirst(accessPath.c_str(), QO_LOCAL, "LLAGrazingPoint",
                      reinterpret_cast<QoWord>(&rq), err),
            0);
  EXPECT_EQ(err, QO_IV_ERR_NO_GRAZING);
  // The satellite's states stop at 500 s.
  const double p0[3] = {6378137.0 + 1e6, 0, 0}, v[3] = {0, 0, 0};
  // The access below reaches 1000 s, so part of its samples have no satellite state behind them.
  W().sat = Line(p0, v, -1000, 500, 100);
  Access(fac, sat, {{100, 1000}});
  // Emptied so that the count at the end covers this one request and not the posts of the refused
  // description above.
  pyxtest::Posts().clear();
  double step = 60;
  const Answer a = Data("LLAGrazingPoint", {{0, 2000}}, {"Time", "Altitude"}, &step);
  ASSERT_EQ(a.pieces.size(), 1u);
  const std::vector<double>& t = a.pieces[0].rows.at("Time").reals;
  ASSERT_FALSE(t.empty());
  // Samples fall at 100, 160 and so on up to 460, and the next one, 520, is past the states. The
  // rows must stop there and not be filled up with zeros.
  EXPECT_LE(t.back(), 501.0);
  // The rows are read side by side by position, so they have to stop at the same sample.
  EXPECT_EQ(a.pieces[0].rows.at("Altitude").reals.size(), t.size());
  int posts = 0;
  for (const auto& post : pyxtest::FirstPosts())
    posts += post.text.find("QoIvRptGraze") != std::string::npos;
  // The failure is posted once although several more samples remain after 520.
  EXPECT_EQ(posts, 1);
}

// ---- Stage reports and Active Constraints

// One stage of the given constraints (name, owner, value or null, its intervals) and output.
QoTIvStage* AddStage(QoTIvAccess* acc,
                     const std::vector<std::tuple<const char*, QoWord, QoTIvMinMax*>>& cs,
                     std::initializer_list<std::pair<double, double>> output) {
  QoErr e = 0;
  // Makes the list on first use, so a test that wants to start from no stages deletes the old list
  // and sets the pointer to null beforehand.
  if (!acc->stages)
    acc->stages = QoUtListCreate(QoIvStageFree, QoIvStageCompare, QO_LIST_SORTED, e);
  auto* st = QoMMemNew<QoTIvStage>(e);
  // Taken before the stage is added, so numbers start from 0 and the first one is reported as
  // "Stage 0".
  st->number = acc->stages->count;
  // Appended and not sorted, so constraints stay in the order the test gave them and results can
  // be checked by position.
  st->constraints = QoUtListCreate(QoIvConstraintFree, QoIvConstraintCompare, QO_LIST_APPEND, e);
  st->output = List(output);
  for (auto& [name, owner, value] : cs) {
    auto* c = QoMMemNew<QoTIvConstraint>(e);
    c->name = QoDbNewText(name, e);
    c->ownData = owner;
    // The pointer is stored and the value is not copied here, so what the test passes has to
    // outlive the stage.
    c->value = value;
    c->intervals = List({{10, 20}});
    QoUtListAddEntry(c, st->constraints, e);
  }
  QoUtListAddEntry(st, acc->stages, e);
  return st;
}

// The answer of a stage report in plain values. The three vectors run in parallel, one entry per
// named set.
struct Sets {
  std::vector<std::string> names;
  std::vector<bool> hasList;
  std::vector<std::vector<std::string>> values;  // the "Value" (or first) text row of each set
};

// Like Read but for answers made of named sets, and it frees the answer too. With a null textRow
// just the names and the presence of a list are taken.
Sets ReadSets(QoWord w, const char* textRow) {
  Sets out;
  auto* a = reinterpret_cast<QoTRpDataResult*>(w);
  if (!a) return out;
  // A head of 1 marks an answer of named sets; under another head the list would hold records of a
  // different kind.
  EXPECT_EQ(a->head, 1);
  for (int32_t i = 0; a->list && i < a->list->count; ++i) {
    auto* s = static_cast<QoTRpDataSet*>(a->list->entries[i]);
    out.names.push_back(s->name);
    out.hasList.push_back(s->list != nullptr);
    std::vector<std::string> texts;
    if (s->list && textRow) {
      // Takes the first interval of the set, so a set that has a list must have at least one entry
      // in it.
      auto* rows = static_cast<QoTList*>(static_cast<QoTUtInterval*>(s->list->entries[0])->extra);
      for (int32_t j = 0; j < rows->count; ++j) {
        auto* r = static_cast<QoTRpDataRow*>(rows->entries[j]);
        if (std::string(r->name) != textRow) continue;
        // Turns the texts into strings without a check, so unlike in Read a null text is not
        // allowed in the row asked for.
        for (int32_t k = 0; k < r->count; ++k) texts.push_back(static_cast<char**>(r->values)[k]);
      }
    }
    out.values.push_back(texts);
  }
  QoErr e = 0;
  QoRpDataAnswerFree(a, 0, e);
  return out;
}

TEST_F(ReportTree, StageReportsNameConstraintsByTheirOwnersLabels) {
  const std::string sensor = Make((sat + "/Sensor").c_str(), "sensor2");
  QoTIvAccess* acc = Access(fac, sensor, {{3000, 4000}});
  ASSERT_NE(acc, nullptr);
  QoErr e = 0;
  QoUtListDelete(acc->stages, e);
  // Cleared so that AddStage makes a new list and does not add to the deleted one; it also
  // restarts the numbering at 0.
  acc->stages = nullptr;
  // The satellite is neither of the two objects of the access but the sensor's parent, so its
  // label has to come from the constraint's owner and not from the pair.
  const QoWord satData = QoUtGetInstData(sat.c_str(), e);
  // Static because the constraint keeps the pointer after this block's other locals are gone.
  static QoTIvMinMax range{0, 5e5, 0, 1};
  QoTIvStage* st = AddStage(acc,
                            {{"Range", acc->fromData, &range},
                             {"FieldOfView", acc->toData, nullptr},
                             {"Range", satData, nullptr}},
                            {{3000, 4000}});
  ASSERT_NE(st, nullptr);
  QoTList* names = Names({"Object", "Constraint", "Value"});
  QoTRpDataRequest rq{1, nullptr, nullptr, nullptr, names, {}};
  const Sets allowed = ReadSets(
      ExecFirst(accessPath.c_str(), QO_LOCAL, "AllowedTimes", reinterpret_cast<QoWord>(&rq), e),
      nullptr);
  // One set per constraint in the order they were added, then one for the stage. The label joins
  // classes and names down the path with dashes, so the two Range constraints stay distinct.
  EXPECT_EQ(allowed.names, (std::vector<std::string>{"Facility-fac1:  Range",
                                                     "Satellite-sat1-Sensor-sensor2:  FieldOfView",
                                                     "Satellite-sat1:  Range", "Stage 0"}));
  const Sets objs = ReadSets(ExecFirst(accessPath.c_str(), QO_LOCAL, "ObjectConstraints",
                                       reinterpret_cast<QoWord>(&rq), e),
                             "Value");
  ASSERT_EQ(objs.names, std::vector<std::string>{"Stage 0"});
  ASSERT_EQ(objs.values[0].size(), 3u);
  EXPECT_NE(objs.values[0][0], "N/A");
  // The limit of 5e5 set in the record above, printed with ten decimals.
  EXPECT_NE(objs.values[0][0].find("5.0000000000e+05"), std::string::npos) << objs.values[0][0];
  // A constraint that carries no value, or whose owner has no such type.
  EXPECT_EQ(objs.values[0][1], "N/A");
  EXPECT_EQ(objs.values[0][2], "N/A");

  const Answer active = Read(
      ExecFirst(accessPath.c_str(), QO_LOCAL, "ConstraintData", reinterpret_cast<QoWord>(&rq), e),
      false, {{"Object", QO_RP_TEXT}, {"Constraint", QO_RP_TEXT}, {"Value", QO_RP_TEXT}});
  ASSERT_EQ(active.pieces.size(), 1u);
  EXPECT_EQ(active.pieces[0].rows.at("Object").texts,
            (std::vector<std::string>{"Facility-fac1", "Satellite-sat1-Sensor-sensor2",
                                      "Satellite-sat1"}));
  EXPECT_EQ(active.pieces[0].rows.at("Constraint").texts,
            (std::vector<std::string>{"Range", "FieldOfView", "Range"}));

  // Considered times are answered only when there are some.
  QoUtListDelete(acc->considered, e);
  // An existing but empty list, as opposed to a null one, must also give no answer.
  acc->considered = List({});
  EXPECT_EQ(
      ExecFirst(accessPath.c_str(), QO_LOCAL, "ConsideredTimes", reinterpret_cast<QoWord>(&rq), e),
      0);
  QoUtListDelete(acc->considered, e);
  acc->considered = List({{0, 100}, {200, 400}});
  QoTRpDataRequest times{1, nullptr, nullptr, nullptr, Names({"Access Number", "Duration"}), {}};
  const Answer c = Read(ExecFirst(accessPath.c_str(), QO_LOCAL, "ConsideredTimes",
                                  reinterpret_cast<QoWord>(&times), e),
                        false, kTypes);
  ASSERT_EQ(c.pieces.size(), 1u);
  EXPECT_EQ(c.pieces[0].rows.at("Access Number").ints, (std::vector<int32_t>{1, 2}));
  // The lengths of the two spans just set, 0 to 100 and 200 to 400.
  EXPECT_EQ(c.pieces[0].rows.at("Duration").reals, (std::vector<double>{100, 200}));
}

class OwnConstraints : public ReportTree {
 protected:
  // Gives plain objects the constraint services, so that the message below can be sent to the
  // facility itself and not to an access.
  const QoTMethod* PlainExt(int32_t* n) override { return QoIvObjConstrMethods(n); }
};

TEST_F(OwnConstraints, AnObjectsActiveConstraintsWithTheirValues) {
  SetLimits(fac, "Range", false, 0, true, 5e5);
  QoErr e = 0;
  QoTRpDataRequest describe{0, nullptr, nullptr, nullptr, nullptr, {}};
  // Sent to the facility's own path. Data and Describe would use accessPath, which is empty here
  // because no access is made.
  const Answer d = Read(
      ExecFirst(fac.c_str(), QO_LOCAL, "ConstraintData", reinterpret_cast<QoWord>(&describe), e),
      true, {});
  ASSERT_EQ(d.elems.size(), 2u);
  EXPECT_EQ(d.elems[0].name, "Constraint");
  EXPECT_EQ(d.elems[1].dataType, QO_RP_TEXT);
  EXPECT_EQ(d.elems[1].unit, 6);
  // Value is asked for before Constraint, the reverse of the described order, so the check of the
  // first row shows that rows follow the request.
  QoTRpDataRequest rq{1, nullptr, nullptr, nullptr, Names({"Value", "Constraint"}), {}};
  const Answer a =
      Read(ExecFirst(fac.c_str(), QO_LOCAL, "ConstraintData", reinterpret_cast<QoWord>(&rq), e),
           false, {{"Constraint", QO_RP_TEXT}, {"Value", QO_RP_TEXT}});
  ASSERT_EQ(a.pieces.size(), 1u);
  const Row& names = a.pieces[0].rows.at("Constraint");
  const Row& values = a.pieces[0].rows.at("Value");
  EXPECT_EQ(a.pieces[0].order.front(), "Value");
  // The two rows are matched by position in the loop, so equal lengths are needed before indexing
  // one by the other.
  ASSERT_EQ(names.texts.size(), values.texts.size());
  // Other constraints may be active and in any order, so Range is searched for. Without this flag
  // the test would pass when the loop met none.
  bool sawRange = false;
  for (size_t i = 0; i < names.texts.size(); ++i) {
    if (names.texts[i] == "Range") {
      sawRange = true;
      EXPECT_NE(values.texts[i].find("5.0000000000e+05"), std::string::npos) << values.texts[i];
    }
    if (names.texts[i] == "LineOfSight") {
      EXPECT_EQ(values.texts[i], "N/A");
    }
  }
  EXPECT_TRUE(sawRange);
}

}  // namespace
}  // namespace ivtest
