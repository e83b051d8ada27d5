// A started program with a scenario of a day (20 Sep 2008 12:00 UTC) and the reference
// objects of tools/make_chain_reference.py: two sites that see a satellite from 10 deg of
// elevation, four satellites flying skyfield's Earth-fixed states, a sensor on the first;
// driven over a loopback connection. The switch CHAINS30 of the chain modules is the test's.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../remote/RemoteWorld.h"
#include "addons/chains/QoChain.h"
#include "app/QoPyxRegAvail.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "reports/QoRpData.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtInterval.h"

namespace chtest {

// Every path the fixture makes with P() starts here, and SetUp creates this scenario before any
// object is added.
constexpr const char* kSc = "/Application/PYX/Scenario/sc";
constexpr double kDeg = 0.017453292519943295;

// Times are in seconds on the scenario's scale, whose day runs from 0 to 86400.
struct Iv {
  double start, stop;
};
using Ivs = std::vector<Iv>;

// A report data request over these periods for these elements (and group), owning its lists.
// It is used in place, never copied: the request points at its own step.
struct Request {
  QoTRpDataRequest rq{};
  QoTList* intervals = nullptr;
  QoTList* elements = nullptr;
  // The request holds the address of this member, so the step has to live exactly as long as the
  // request.
  double step;
  Request(const Ivs& periods, const char* group, const std::vector<const char*>& names,
          double stepSeconds = 60)
      : step(stepSeconds) {
    QoErr e = 0;
    // This list owns its intervals through QoUtIntervalFree and sorts them with
    // QoUtIntervalCompare.
    intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    for (const auto& p : periods) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      iv->start = p.start;
      iv->stop = p.stop;
      QoUtListAddEntry(iv, intervals, e);
    }
    // The names are only borrowed: nothing is freed with this list, so the caller's strings must
    // outlive the request.
    elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), elements, e);
    rq = {1, intervals, &step, group, elements, {}};
  }
  // A copy would share both lists, which two destructors would then delete, and would still point
  // at the first object's step.
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request() {
    QoErr e = 0;
    QoUtListDelete(intervals, e);
    QoUtListDelete(elements, e);
  }
};

// Copies the bounds out, so the result stays usable after the list is freed. A null list gives an
// empty vector.
inline Ivs Of(const QoTList* l) {
  Ivs v;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    v.push_back({iv->start, iv->stop});
  }
  return v;
}

// Strands and objects are vectors of pairs rather than maps, so they keep the file's order and may
// repeat a name.
struct RefChain {
  Ivs complete;
  std::vector<std::pair<std::string, Ivs>> strands, objects;
};
struct RefCost {
  double start, stop;
  int hops;
  std::vector<std::string> path;
};
// A link is keyed by its two names in the order written, so {a, b} and {b, a} are different
// entries. minEl stays at 10 degrees when the file has no MINEL line.
struct Reference {
  std::map<std::string, std::vector<double>> sites;  // lat lon alt
  std::map<std::pair<std::string, std::string>, Ivs> links;
  std::map<std::string, RefChain> chains;
  std::vector<RefCost> cost;
  double minEl = 10;
};

// Parsed once, on first use, and shared by every test in the program. A heading line points
// `target` at a list, and the number lines after it are appended there until another heading moves
// it.
inline const Reference& Ref() {
  static Reference r = [] {
    Reference ref;
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/chains/chain_reference.txt");
    std::string line, key;
    Ivs* target = nullptr;
    RefChain* chain = nullptr;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      if (!(s >> key) || key[0] == '#') continue;
      if (key == "SITE") {
        std::string n;
        double a, b, c;
        s >> n >> a >> b >> c;
        ref.sites[n] = {a, b, c};
      } else if (key == "MINEL") {
        s >> ref.minEl;
      } else if (key == "LINK") {
        std::string a, b;
        s >> a >> b;
        // Elements of a std::map do not move when others are inserted, so this pointer and `chain`
        // below stay valid as the file is read on.
        target = &ref.links[{a, b}];
      } else if (key == "CHAIN") {
        std::string n;
        s >> n;
        chain = &ref.chains[n];
      } else if (key == "COMPLETE") {
        // COMPLETE, STRAND and OBJECT write through `chain`, so a CHAIN line has to come before
        // them.
        target = &chain->complete;
      } else if (key == "STRAND" || key == "OBJECT") {
        int n;
        // The number is read only to step past it. The name is the rest of the line and may hold
        // spaces: "STRAND 3 A B" gives "A B".
        s >> n;
        std::string name;
        std::getline(s, name);
        name.erase(0, name.find_first_not_of(' '));
        auto& list = key == "STRAND" ? chain->strands : chain->objects;
        list.push_back({name, {}});
        // The address is taken after push_back, because growing the vector can move its elements.
        // The next STRAND or OBJECT replaces it before it could be used stale.
        target = &list.back().second;
      } else if (key == "END") {
        target = nullptr;
      } else if (key == "COST") {
        target = nullptr;
        chain = nullptr;
        RefCost c;
        // The cost table reads its own rows: "0 600 2 A B C" gives start 0, stop 600, hops 2 and a
        // path of three names. The first line that does not begin with three numbers ends the
        // table and is itself consumed.
        while (std::getline(in, line)) {
          std::istringstream t(line);
          c = {};
          if (!(t >> c.start >> c.stop >> c.hops)) break;
          for (std::string p; t >> p;) c.path.push_back(p);
          ref.cost.push_back(c);
        }
      } else if (target) {
        // The first number is already in `key`, so only the second is still in the stream: "120.5
        // 300" becomes {120.5, 300}. A word that is no known heading would make std::stod throw
        // here.
        double b = 0;
        const double a = std::stod(key);
        s >> b;
        target->push_back({a, b});
      }
    }
    return ref;
  }();
  return r;
}

// The numbers after the key on each of its lines in tools/make_chain_reference.py's
// chain_angle_reference.txt (ANGLE t angle, SUN t elevation, ...).
inline std::vector<std::vector<double>> AngleRefRows(const std::string& key) {
  std::vector<std::vector<double>> out;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/chains/chain_angle_reference.txt");
  std::string line, k;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    if (!(s >> k) || k != key) continue;
    // A row is added before its numbers are read, so a line with the key alone gives an empty row.
    out.emplace_back();
    for (double v; s >> v;) out.back().push_back(v);
  }
  return out;
}

// Positions and velocities lie flat, three values to a time: the state at t[i] starts at p[3 * i]
// and v[3 * i].
struct SatStates {
  std::vector<double> t, p, v;
};
inline const std::map<std::string, SatStates>& Sats() {
  static std::map<std::string, SatStates> m = [] {
    std::map<std::string, SatStates> out;
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/chains/chain_sats.txt");
    std::string line;
    SatStates* cur = nullptr;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line.compare(0, 4, "SAT ") == 0) {
        cur = &out[line.substr(4)];
        // The two lines that follow a SAT line are skipped unread.
        std::getline(in, line);
        std::getline(in, line);
        continue;
      }
      std::istringstream s(line);
      double x[7];
      for (double& y : x) s >> y;
      // Rows with fewer than seven numbers, or before the first SAT line, are dropped whole, which
      // keeps the three vectors in step.
      if (!s || !cur) continue;
      cur->t.push_back(x[0]);
      cur->p.insert(cur->p.end(), x + 1, x + 4);
      cur->v.insert(cur->v.end(), x + 4, x + 7);
    }
    return out;
  }();
  return m;
}

// A static inside an inline function is one flag for the whole program, whichever source file sets
// it.
inline bool& Chains30() {
  static bool on = false;
  return on;
}
// Names other than CHAINS30 read as unset, so the real environment does not reach the code that
// asks through this hook.
inline const char* TestEnv(const char* name) {
  return Chains30() && std::strcmp(name, "CHAINS30") == 0 ? "1" : nullptr;
}

class World : public rmttest::Remote {
 protected:
  void SetUp() override {
    // The switch and the hook are set before Remote::SetUp, so that anything asking for CHAINS30
    // during start-up gets the test's answer.
    Chains30() = false;
    QoChSetGetEnvForTest(TestEnv);
    Remote::SetUp();
    // the planetary ephemeris, for the Sun of the event reports
    std::filesystem::create_directory_symlink(
        std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/PlanetEphem",
        install + "/PyxData/Astro/PlanetEphem");
    QoAsJplResetForTest();
    ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
    // the reference's epoch: the Sun is where the script has it
    ASSERT_EQ(Say("SETEPOCH */ \"20 Sep 2008 12:00:00.00\"\n"), "ACK");
    QoErr e = 0;
    auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(kSc, e));
    ASSERT_NE(sc, nullptr);
    sc->interval.start = 0;
    sc->interval.stop = 86400.0;
  }
  void TearDown() override {
    // The program goes down first, while the hook is still in place; the state that outlives a
    // test is reset after it.
    Remote::TearDown();
    QoAsJplResetForTest();
    QoChSetGetEnvForTest(nullptr);
    QoChFileResetForTest();
    Chains30() = false;
  }
  // The availability types start-up registers under CHAINS30.
  void RegisterAvailTypes() {
    // SetUp leaves the switch off, so a test that wants it on sets Chains30() before calling this.
    QoErr e = 0;
    QoPyxRegisterAvailTypes(e);
    ASSERT_EQ(e, 0u);
  }
  static std::string P(const std::string& rel) { return std::string(kSc) + "/" + rel; }
  // A report service asked of the object `rel` below the scenario, and the answer released:
  // a list of pieces of its own (head 2), or the data providers' answer.
  static QoTRpDataResult* Ask(const std::string& rel, const char* service,
                              const QoTRpDataRequest* rq) {
    // The error is dropped, so a caller has to judge the request by the answer it gets, which goes
    // back through Free.
    QoErr e = 0;
    return reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(P(rel).c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(rq), e));
  }
  static void Free(QoTRpDataResult* a, int32_t describe = 0) {
    QoErr e = 0;
    // The pieces are freed one by one, then the list without its entries, then the answer.
    // `describe` matters only for the other kind of answer, and null is accepted.
    if (a && a->head == 2) {
      for (int32_t i = 0; i < a->list->count; ++i) QoMMemFree(a->list->entries[i], e);
      QoUtListDeleteShallow(a->list, e);
      QoMMemFree(a, e);
      return;
    }
    if (a) QoRpDataAnswerFree(a, describe, e);
  }
  bool New(const std::string& cls, const std::string& name) {
    return Say("NEW / */" + cls + " " + name + "\n") == "ACK";
  }
  void Site(const std::string& name) {
    // A failed ASSERT leaves only this helper; the calling test carries on unless it checks for
    // the failure.
    ASSERT_TRUE(New("Facility", name));
    const std::vector<double>& s = Ref().sites.at(name);
    QoErr e = 0;
    // Latitude and longitude go from degrees to radians, while the altitude passes unchanged.
    double lla[3] = {s[0] * kDeg, s[1] * kDeg, s[2]};
    QoFaSetPosition(QoFaRec(QoUtGetInstData(P("Facility/" + name).c_str(), e)), lla, e);
    ASSERT_EQ(e, 0u);
    // The limit is in radians too: 10 degrees becomes about 0.1745.
    QoTIvMinMax el{Ref().minEl * kDeg, 0, 1, 0};
    QoTIvConstraintEdit ed{"ElevationAngle", &el, 0};
    ExecFirst(P("Facility/" + name).c_str(), QO_LOCAL, "SetConstraint",
              reinterpret_cast<QoWord>(&ed), e);
    ASSERT_EQ(e, 0u);
  }
  void Satellite(const std::string& name) {
    ASSERT_TRUE(New("Satellite", name));
    const SatStates& s = Sats().at(name);
    QoErr e = 0;
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(P("Satellite/" + name).c_str(), e));
    ASSERT_NE(veh, nullptr);
    const auto n = static_cast<int32_t>(s.t.size());
    // The path is handed arrays from the program's own allocator, not the shared reference
    // vectors, and they are not freed here.
    auto* tt = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    auto* pp = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
    auto* vv = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
    std::memcpy(tt, s.t.data(), n * sizeof(double));
    std::memcpy(pp, s.p.data(), 3 * n * sizeof(double));
    std::memcpy(vv, s.v.data(), 3 * n * sizeof(double));
    veh->path.kind = QO_VE_PATH_ORBIT;
    QoVePathInstallEphem(&veh->path, n, tt, pp, vv, e);
    ASSERT_EQ(e, 0u);
  }
  // Every reference object: Fac1, Fac2, Sat1..Sat4, Satellite/Sat1/Sensor/Cam.
  void Objects() {
    for (const char* s : {"Fac1", "Fac2"}) Site(s);
    for (const char* s : {"Sat1", "Sat2", "Sat3", "Sat4"}) Satellite(s);
    // The sensor is made below Sat1, so the satellites have to exist first.
    ASSERT_EQ(Say("NEW / */Satellite/Sat1/Sensor Cam\n"), "ACK");
  }
  QoTChain* Ch(const std::string& rel) {
    QoErr e = 0;
    return QoChRec(QoUtGetInstData(P(rel).c_str(), e));
  }
  // A chain or constellation with these members (relative paths), through ADDOBJECT.
  void Make(const std::string& cls, const std::string& name,
            const std::vector<std::string>& members) {
    ASSERT_TRUE(New(cls, name));
    for (const std::string& m : members)
      ASSERT_EQ(Say("ADDOBJECT */" + cls + "/" + name + " " + m + "\n"), "ACK") << m;
  }
  // The reply text of a command that answers one, or "NACK:" and what came.
  std::string Reply(const std::string& cmd) {
    std::string got = Say(cmd + "\n");
    // The text starts after 43 leading characters. A bare "ACK" is shorter than that and comes
    // back as "NACK:ACK", while a reply of exactly 43 gives an empty string.
    if (got.compare(0, 3, "ACK") != 0 || got.size() < 43) return "NACK:" + got;
    return got.substr(43);
  }
  QoWord Compute(const std::string& rel, QoErr& err) {
    int32_t force = 1;
    // Unlike the other helpers, this one hands the error back, so tests can check a computation
    // that fails.
    err = 0;
    return ExecFirst(P(rel).c_str(), QO_LOCAL, "ComputeChain", reinterpret_cast<QoWord>(&force),
                     err);
  }
};

// Intervals equal within tol, element by element.
inline ::testing::AssertionResult Near(const Ivs& got, const Ivs& want, double tol) {
  // Comparing the counts first keeps the loop from indexing past `want`. A difference of exactly
  // tol still passes.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " intervals, want " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (std::fabs(got[i].start - want[i].start) > tol ||
        std::fabs(got[i].stop - want[i].stop) > tol)
      return ::testing::AssertionFailure()
             << "interval " << i << ": [" << got[i].start << ", " << got[i].stop << "] want ["
             << want[i].start << ", " << want[i].stop << "]";
  return ::testing::AssertionSuccess();
}

// The names of the result's data sets, in order.
inline std::vector<std::string> SetNames(const QoTRpDataResult* a) {
  // The entries are read as data sets, so this suits a data providers' answer, not a list of
  // pieces, and `a` must not be null.
  std::vector<std::string> names;
  for (int32_t i = 0; i < a->list->count; ++i)
    names.emplace_back(static_cast<const QoTRpDataSet*>(a->list->entries[i])->name);
  return names;
}

}  // namespace chtest
