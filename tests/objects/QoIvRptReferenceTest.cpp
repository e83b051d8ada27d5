// The access reports of the 7-day facility-to-satellite case against the reference of
// tools/make_access_report_reference.py (skyfield's Earth-fixed states under the same light
// time, culminations refined with scipy).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AccessTestTree.h"
#include "objects/access/QoIvRpt.h"
#include "reports/QoRpData.h"

namespace ivtest {
namespace {

// Fetches the report data of a one-week facility-to-satellite access and compares it with values
// computed outside the program. The fixture loads the ephemeris, reads the reference, makes both
// objects with their limits and computes the access, whose path the tests then query. Fetch()
// sends a data request to a service of that access and copies the answer into plain vectors, one
// per requested element. Windows() supplies the reference's sampling intervals, so with a step of
// 60 s the returned rows line up one to one with the reference rows.
struct RefIvRptReference {
  double lat = 0, lon = 0, alt = 0, minEl = 0, maxRange = 0;
  struct Access {
    double start, stop;
    std::string startLimit, stopLimit;
  };
  std::vector<Access> accesses;
  struct Window {
    double start, stop;
    std::vector<std::vector<double>> aer;  // t az el range rate rateLt delay
  };
  std::vector<Window> windows;
  struct Event {
    double elevTime, elev, rangeTime, range;
  };
  std::vector<Event> events;
};

// Reads the accesses from one file and the report samples from another. The first word of a line
// decides how it is read, and lines with other words are skipped.
RefIvRptReference ReadRefIvRptReference() {
  RefIvRptReference r;
  const std::string dir = std::string(PYX_TEST_DATA_DIR) + "/access/";
  std::ifstream in(dir + "fac_sat_access.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "SITE")
      s >> r.lat >> r.lon >> r.alt;
    else if (key == "MINEL")
      s >> r.minEl;
    else if (key == "MAXRANGE")
      s >> r.maxRange;
    else if (key == "ACCESS") {
      RefIvRptReference::Access a;
      s >> a.start >> a.stop >> a.startLimit >> a.stopLimit;
      r.accesses.push_back(a);
    }
  }
  std::ifstream rep(dir + "fac_sat_report.txt");
  while (std::getline(rep, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "WINDOW") {
      // The number in the file is read only to step over it; windows and events are matched by
      // their order.
      int i;
      RefIvRptReference::Window w;
      s >> i >> w.start >> w.stop;
      r.windows.push_back(w);
    } else if (key == "AER" && !r.windows.empty()) {
      // Takes the seven columns listed at the aer field. A sample belongs to the window read last,
      // so one that comes before the first window is dropped.
      std::vector<double> v(7);
      for (double& x : v) s >> x;
      r.windows.back().aer.push_back(v);
    } else if (key == "EVENT") {
      int i;
      RefIvRptReference::Event e;
      s >> i >> e.elevTime >> e.elev >> e.rangeTime >> e.range;
      r.events.push_back(e);
    }
  }
  return r;
}

// Both outer vectors have one slot per requested element, and an element fills only one of them. A
// text element asked for in fourth place is therefore found at texts[3], while reals[3] stays
// empty.
struct Rows {
  std::vector<std::vector<double>> reals;  // per requested element, over all pieces
  std::vector<std::vector<std::string>> texts;
  // Stays -1 when the service gives no answer, so the tests' check for 0 also catches a missing
  // result.
  int32_t kind = -1;
};

// The rows of a data answer, element by element, pieces joined.
Rows Fetch(const std::string& access, const char* service, QoTList* intervals, double* step,
           std::initializer_list<const char*> names, std::initializer_list<bool> text,
           const char* group = nullptr) {
  QoErr e = 0;
  // The list only borrows the name strings, so it gets a free function that does nothing, and at
  // the end it is deleted without its entries.
  QoTList* el = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), el, e);
  QoTRpDataRequest rq{1, intervals, step, group, el, {}};
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(access.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
  Rows out;
  out.reals.resize(names.size());
  out.texts.resize(names.size());
  if (a) {
    // Only an answer whose head is 0 is read as a list of intervals; for other heads the rows stay
    // empty and the caller sees the kind.
    out.kind = static_cast<int32_t>(a->head);
    for (int32_t i = 0; a->head == 0 && i < a->list->count; ++i) {
      // Each interval carries its rows in extra, one row per requested element in the order asked.
      // Appending them interval by interval joins the pieces into one series.
      auto* rows = static_cast<QoTList*>(static_cast<QoTUtInterval*>(a->list->entries[i])->extra);
      for (int32_t j = 0; j < rows->count; ++j) {
        auto* r = static_cast<QoTRpDataRow*>(rows->entries[j]);
        // The caller's flag alone decides how the untyped values are read, so text must have an
        // entry for each name and match its type. A wrong flag would take pointers for numbers.
        const bool isText = *(text.begin() + j);
        for (int32_t k = 0; k < r->count; ++k) {
          if (isText) {
            const char* t = static_cast<char**>(r->values)[k];
            out.texts[j].push_back(t ? t : "");
          } else {
            out.reals[j].push_back(static_cast<double*>(r->values)[k]);
          }
        }
      }
    }
    // Freed only after the numbers and strings have been copied, so Rows does not point into the
    // answer.
    QoRpDataAnswerFree(a, 0, e);
  }
  QoUtListDeleteShallow(el, e);
  return out;
}

class ReportReference : public AccessTree {
 protected:
  // Adds the report methods to the "Access" class, so that a service such as "InviewAER" can be
  // run on the path of an access.
  void MoreMethods() override {
    QoErr e = 0;
    int32_t n = 0;
    const QoTMethod* m = QoIvRptMethods(&n);
    QoUtAddClassMethods("Access", m, n, e);
  }
  void SetUp() override {
    AccessTree::SetUp();
    ASSERT_TRUE(
        ReadEphemeris(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e", W().sat, nullptr));
    ref = ReadRefIvRptReference();
    // The counts are checked here because the tests index these lists directly. A fatal failure in
    // SetUp keeps the test body from running.
    ASSERT_EQ(ref.accesses.size(), 28u);
    ASSERT_EQ(ref.windows.size(), 4u);
    ASSERT_EQ(ref.events.size(), ref.accesses.size());
    W().interval = {0.0, 7 * 86400.0, 0, nullptr};
    fac = MakeFacility("fac1", ref.lat, ref.lon, ref.alt);
    sat = Make(kSatSlot, "sat1");
    SetLimits(fac, "ElevationAngle", true, ref.minEl * kDeg, false, 0);
    SetLimits(fac, "Range", false, 0, true, ref.maxRange);
    QoErr err = 0;
    // The access has to be computed before its path is of use, since the report services are run
    // on the access object itself.
    ASSERT_NE(QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err), nullptr);
    ASSERT_EQ(err, 0u);
    // The path comes back in two parts, the slot and the name in it, which are joined with a
    // slash.
    char slot[256], name[256];
    QoIvAccessPath(fac.c_str(), sat.c_str(), slot, sizeof slot, name, sizeof name, err);
    access = std::string(slot) + "/" + name;
  }
  void ExpectAerStyleSeenFromTheFacility(const std::string& path);
  // Returns a new list that the caller must delete. It owns its intervals, which QoUtIntervalFree
  // releases along with it.
  QoTList* Windows() {
    QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e_);
    for (const RefIvRptReference::Window& w : ref.windows) {
      auto* c = QoMMemNew<QoTUtInterval>(e_);
      c->start = w.start;
      c->stop = w.stop;
      QoUtListAddEntry(c, l, e_);
    }
    return l;
  }
  RefIvRptReference ref;
  std::string fac, sat, access;
  QoErr e_ = 0;
};

TEST_F(ReportReference, AccessDataTimesAndReasons) {
  QoTList* week = List({{0, 7 * 86400.0}});
  const Rows r =
      Fetch(access, "InviewData", week, nullptr,
            {"Start Time", "Stop Time", "Duration", "Start Constraint", "Stop Constraint"},
            {false, false, false, true, true});
  QoErr e = 0;
  QoUtListDelete(week, e);
  ASSERT_EQ(r.kind, 0);
  // Asserted before the loop, which uses the reference index on the fetched rows.
  ASSERT_EQ(r.reals[0].size(), ref.accesses.size());
  for (size_t i = 0; i < ref.accesses.size(); ++i) {
    const RefIvRptReference::Access& a = ref.accesses[i];
    EXPECT_NEAR(r.reals[0][i], a.start, 1e-3) << i;
    EXPECT_NEAR(r.reals[1][i], a.stop, 1e-3) << i;
    EXPECT_NEAR(r.reals[2][i], a.stop - a.start, 1e-3) << i;
    // A reason is the name of the object that owns the constraint, a dash and the constraint, for
    // instance "fac1 - Range". Both limits were set on the facility, so its name is expected at
    // both ends.
    EXPECT_EQ(r.texts[3][i], "fac1 - " + a.startLimit) << i;
    EXPECT_EQ(r.texts[4][i], "fac1 - " + a.stopLimit) << i;
  }
  // Bounds of the request and of the objects' times name themselves.
  const double mid = 0.5 * (ref.accesses[3].start + ref.accesses[3].stop);
  // Starts the request in the middle of the fourth access. The first row is then cut by the
  // request and not by a constraint, and its start reason must say so.
  QoTList* cut = List({{mid, 7 * 86400.0}});
  const Rows c = Fetch(access, "InviewData", cut, nullptr, {"Start Constraint"}, {true});
  QoUtListDelete(cut, e);
  ASSERT_FALSE(c.texts[0].empty());
  EXPECT_EQ(c.texts[0][0], "User Bounded Time");
}

TEST_F(ReportReference, AERAgainstSkyfieldUnderTheSameLightTime) {
  double step = 60;
  QoTList* windows = Windows();
  const Rows r = Fetch(access, "InviewAER", windows, &step,
                       {"Time", "Azimuth", "Elevation", "Range", "RangeRate", "Path Delay"},
                       {false, false, false, false, false, false});
  QoUtListDelete(windows, e_);
  ASSERT_EQ(r.kind, 0);
  std::vector<std::vector<double>> want;
  // Joins the samples of all windows in order, as Fetch() joins the pieces of the answer, so index
  // i means the same instant in both.
  for (const RefIvRptReference::Window& w : ref.windows)
    want.insert(want.end(), w.aer.begin(), w.aer.end());
  ASSERT_EQ(r.reals[0].size(), want.size());
  double worstAngle = 0, worstRange = 0, worstRate = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(r.reals[0][i], want[i][0], 1e-9);
    // Azimuth wraps at a full turn, so the plain difference can be near 2 pi for close directions.
    // With 0.1 and 6.2 it is -6.1, and remainder brings it to about 0.18, the true angle between
    // them.
    const double daz = std::remainder(r.reals[1][i] - want[i][1], 2 * kPi());
    EXPECT_NEAR(daz, 0.0, 1e-8) << "azimuth at " << want[i][0];
    EXPECT_NEAR(r.reals[2][i], want[i][2], 1e-8) << "elevation at " << want[i][0];
    EXPECT_NEAR(r.reals[3][i], want[i][3], 1e-3) << "range at " << want[i][0];
    EXPECT_NEAR(r.reals[4][i], want[i][4], 1e-3) << "range rate at " << want[i][0];
    // Column 5 of the reference is a second range rate that is not asked for here, so the delay is
    // taken from column 6. At the speed of light 1e-11 s is about 3 mm of path.
    EXPECT_NEAR(r.reals[5][i], want[i][6], 1e-11) << "path delay at " << want[i][0];
    worstAngle = std::max({worstAngle, std::fabs(daz), std::fabs(r.reals[2][i] - want[i][2])});
    worstRange = std::max(worstRange, std::fabs(r.reals[3][i] - want[i][3]));
    worstRate = std::max(worstRate, std::fabs(r.reals[4][i] - want[i][4]));
  }
  RecordProperty("worst_angle_rad", std::to_string(worstAngle));
  RecordProperty("worst_range_m", std::to_string(worstRange));
  RecordProperty("worst_rate_m_s", std::to_string(worstRate));
}

// The shipped "AER" style of an access, read as it ships: its elements, taken from the access
// of the facility to the satellite, give the satellite as seen from the facility (the first
// object of the access observes the second), as the reference computes it.
TEST_F(ReportReference, TheShippedAerStylesGiveTheSecondObjectSeenFromTheFirst) {
  // The trace adds the file name to failures inside the shared check, which would otherwise look
  // the same for both styles.
  for (const char* file : {"AER.rst", "AER.rsg"}) {
    SCOPED_TRACE(file);
    ExpectAerStyleSeenFromTheFacility(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Access/" +
                                      file);
  }
}

void ReportReference::ExpectAerStyleSeenFromTheFacility(const std::string& path) {
  std::ifstream in(path);
  ASSERT_TRUE(in.good());
  std::vector<std::string> services, elements;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, value;
    // Only the first word after the key is kept, which is enough for the one-word service and
    // element names expected below.
    words >> key >> value;
    if (key == "BEGIN" || key == "END" || value.empty()) continue;
    // Services and elements go into two lists that are paired by position, so the code below has
    // to keep them the same length and in step.
    if (key == "Service") services.push_back(value);
    if (key == "Element") elements.push_back(value);
  }
  // a graph with a second y axis names its time line again for that axis: each element once
  for (size_t i = 1; i < elements.size(); ++i)
    if (std::find(elements.begin(), elements.begin() + static_cast<long>(i), elements[i]) !=
        elements.begin() + static_cast<long>(i)) {
      // A repeated element may be dropped only if it comes from the same service as the first one;
      // otherwise it would be a different quantity with the same name.
      ASSERT_EQ(services[i], services[0])
          << "the repeated " << elements[i] << " comes from another service";
      elements.erase(elements.begin() + static_cast<long>(i));
      // Removes the service at the same index, so the pairs stay together.
      services.erase(services.begin() + static_cast<long>(i));
      // Erasing moves the next element into place i, so the index steps back to look at it. In
      // Time, Azimuth, Time, Range the second Time goes at index 2, Range moves there, and the
      // loop visits 2 again.
      --i;
    }
  ASSERT_EQ(services.size(), elements.size());
  const std::vector<std::string> want{"Time", "Azimuth", "Elevation", "Range"};
  ASSERT_EQ(elements, want);
  for (const std::string& sv : services) EXPECT_EQ(sv, "InviewAER");
  double step = 60;
  QoTList* windows = Windows();
  // One request is enough because each service was just checked to be "InviewAER". The strings in
  // elements outlive the call, so their pointers stay valid.
  const Rows r =
      Fetch(access, services[0].c_str(), windows, &step,
            {elements[0].c_str(), elements[1].c_str(), elements[2].c_str(), elements[3].c_str()},
            {false, false, false, false});
  QoUtListDelete(windows, e_);
  ASSERT_EQ(r.kind, 0);
  std::vector<std::vector<double>> ref6;
  for (const RefIvRptReference::Window& w : ref.windows)
    ref6.insert(ref6.end(), w.aer.begin(), w.aer.end());
  ASSERT_EQ(r.reals[0].size(), ref6.size());
  int above = 0;
  for (size_t i = 0; i < ref6.size(); ++i) {
    EXPECT_NEAR(std::remainder(r.reals[1][i] - ref6[i][1], 2 * kPi()), 0.0, 1e-8) << ref6[i][0];
    EXPECT_NEAR(r.reals[2][i], ref6[i][2], 1e-8) << ref6[i][0];
    EXPECT_NEAR(r.reals[3][i], ref6[i][3], 1e-3) << ref6[i][0];
    // seen from the facility the satellite stands above its elevation mask; the facility
    // seen from the satellite would lie below the satellite's horizontal
    above += r.reals[2][i] >= ref.minEl * kDeg - 1e-9;
  }
  // Every sample has to be above the mask, so swapped observer and target would show up here even
  // if the reference had the same mistake.
  EXPECT_EQ(above, static_cast<int>(ref6.size()));
}

TEST_F(ReportReference, EventTimesAgainstRefinedCulminations) {
  QoTList* week = List({{0, 7 * 86400.0}});
  const Rows r = Fetch(access, "InviewEventTimes", week, nullptr,
                       {"Max Elevation", "Max Elev Time", "Min Range", "Min Range Time"},
                       {false, false, false, false});
  QoErr e = 0;
  QoUtListDelete(week, e);
  ASSERT_EQ(r.kind, 0);
  ASSERT_EQ(r.reals[0].size(), ref.events.size());
  for (size_t i = 0; i < ref.events.size(); ++i) {
    const RefIvRptReference::Event& v = ref.events[i];
    EXPECT_NEAR(r.reals[0][i], v.elev, 1e-6) << i;
    // The time may be off by 0.1 s while the elevation must agree to 1e-6 rad. Near a maximum the
    // curve is flat, so a small error in time hardly changes the value, and the same goes for the
    // shortest range.
    EXPECT_NEAR(r.reals[1][i], v.elevTime, 0.1) << i;
    EXPECT_NEAR(r.reals[2][i], v.range, 1.0) << i;
    EXPECT_NEAR(r.reals[3][i], v.rangeTime, 0.1) << i;
  }
}

TEST_F(ReportReference, ConstraintDataRawValues) {
  double step = 60;
  QoTList* windows = Windows();
  // The prefix "From" asks for the constraint as seen at the first object of the access, the
  // facility. The raw values must equal the range and elevation columns of the AER reference.
  const Rows r = Fetch(access, "InviewConstraints", windows, &step,
                       {"Time", "FromRange", "FromElevationAngle"}, {false, false, false});
  QoUtListDelete(windows, e_);
  ASSERT_EQ(r.kind, 0);
  std::vector<std::vector<double>> want;
  for (const RefIvRptReference::Window& w : ref.windows)
    want.insert(want.end(), w.aer.begin(), w.aer.end());
  ASSERT_EQ(r.reals[0].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(r.reals[1][i], want[i][3], 1e-3) << "range at " << want[i][0];
    EXPECT_NEAR(r.reals[2][i], want[i][2], 1e-8) << "elevation at " << want[i][0];
  }
}

// The reference's satellite is the same ephemeris the satellite answers, sampled between its
// points at t + light time; the site is at rest in the fixed frame.
TEST_F(ReportReference, RelPositionVelocityInTheFixedFrameAgainstSkyfield) {
  std::vector<std::vector<double>> want;
  {
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/access/fac_sat_relposvel.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string key;
      s >> key;
      // Lines that do not start with REL, such as headings, are passed over.
      if (key != "REL") continue;
      // Holds the time, three position components and three velocity components, in the order of
      // the elements requested below.
      std::vector<double> v(7);
      for (double& x : v) s >> x;
      want.push_back(v);
    }
  }
  ASSERT_FALSE(want.empty());
  double step = 60;
  QoTList* windows = Windows();
  // The group "Fixed" selects the frame of the vectors; the reference is in the Earth-fixed frame,
  // so another group would not be comparable.
  const Rows r = Fetch(access, "InviewRelPosVel", windows, &step,
                       {"Time", "x", "y", "z", "xVel", "yVel", "zVel"},
                       {false, false, false, false, false, false, false}, "Fixed");
  QoUtListDelete(windows, e_);
  ASSERT_EQ(r.kind, 0);
  ASSERT_EQ(r.reals[0].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(r.reals[0][i], want[i][0], 1e-9);
    // Checks one axis per pass: for k = 2 that is z in column 3 and zVel in column 6.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r.reals[1 + k][i], want[i][1 + k], 1e-3)
          << "position " << k << " at " << want[i][0];
      EXPECT_NEAR(r.reals[4 + k][i], want[i][4 + k], 1e-3)
          << "velocity " << k << " at " << want[i][0];
    }
  }
}

}  // namespace
}  // namespace ivtest
