// A started program with the radar reference's scenario (20 Sep 2008 12:00 UTC, a day): the
// site of tools/make_radar_reference.py as Facility f1 with a radar r1 of whole-sky 30 dB
// gain, and the satellite of tests/data/access/iss_ecf.e as sat1; driven over a loopback
// connection and by messages.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../remote/RemoteWorld.h"
#include "../chains/ChainWorld.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrDataPrv.h"
#include "addons/radar/QoRdrObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvExt.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "reports/QoRpData.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtInterval.h"

namespace rdrworld {

// Has no slash at the end. Code that wants a scenario-relative name therefore skips strlen(kSc) +
// 1 characters, while Rel keeps the slash.
constexpr const char* kSc = "/Application/PYX/Scenario/sc";
// Radians in one degree, so a latitude of 38 becomes about 0.6632.
constexpr double kDeg = 0.017453292519943295;
constexpr double kC = 299792458.0;

inline std::string P(const std::string& rel) { return std::string(kSc) + "/" + rel; }

// A report data request over these periods for these elements (a describe request when
// want is 0), owning its lists.
struct Request : chtest::Request {
  // Static because it runs while the arguments for the base class are being made, before the
  // object exists.
  static chtest::Ivs Periods(const std::vector<std::pair<double, double>>& p) {
    chtest::Ivs v;
    for (const auto& x : p) v.push_back({x.first, x.second});
    return v;
  }
  Request(const std::vector<std::pair<double, double>>& periods,
          const std::vector<const char*>& names, double stepSeconds = 60, int32_t want = 1)
      : chtest::Request(Periods(periods), nullptr, names, stepSeconds) {
    // Set after the base constructor, so the caller's choice wins over whatever the base put
    // there.
    rq.wantData = want;
  }
};

// A provider's answer, freed with it.
struct Answer {
  QoTRpDataResult* a = nullptr;
  // Taken from the request at construction because freeing the answer later needs to know its
  // kind, and the request may be gone by then.
  int32_t describe = 0;
  Answer(const std::string& path, const char* service, const QoTRpDataRequest& rq)
      : describe(!rq.wantData) {
    QoErr e = 0;
    a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
  }
  // No answer at all leaves a null, and then there is nothing to free.
  ~Answer() {
    QoErr e = 0;
    if (a) QoRpDataAnswerFree(a, describe, e);
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  // The message of a kind-2 answer, or "".
  std::string Message() const {
    // Only an answer with head 2 holds text in its first entry. For the other kinds the entries
    // are records, so reading them as characters must be prevented here.
    if (!a || a->head != 2 || !a->list || a->list->count < 1) return "";
    return static_cast<const char*>(a->list->entries[0]);
  }
  // Reads the entries as element descriptions, so it is meant for the answer to a describe
  // request; a data answer holds intervals instead, which Pieces reads.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int32_t i = 0; a && a->list && i < a->list->count; ++i)
      out.emplace_back(static_cast<const QoTRpDataElem*>(a->list->entries[i])->name);
    return out;
  }
  // Gives the first element of that name, or null when there is none. The pointer is into the
  // answer and dies with it.
  const QoTRpDataElem* Elem(const std::string& name) const {
    for (int32_t i = 0; a && a->list && i < a->list->count; ++i) {
      auto* el = static_cast<const QoTRpDataElem*>(a->list->entries[i]);
      if (name == el->name) return el;
    }
    return nullptr;
  }
  // The interval records of a data answer.
  std::vector<const QoTUtInterval*> Pieces() const {
    std::vector<const QoTUtInterval*> out;
    // A message or a missing answer gives no pieces, so a loop over the result simply does
    // nothing.
    if (!a || a->head != 0 || !a->list) return out;
    for (int32_t i = 0; i < a->list->count; ++i)
      out.push_back(static_cast<const QoTUtInterval*>(a->list->entries[i]));
    return out;
  }
  // The rows of a piece hang on its extra pointer as a list. Null means that no row has the name,
  // and callers have to check it before reading values.
  static const QoTRpDataRow* Row(const QoTUtInterval* piece, const std::string& name) {
    auto* rows = static_cast<const QoTList*>(piece->extra);
    for (int32_t i = 0; rows && i < rows->count; ++i) {
      auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
      if (name == r->name) return r;
    }
    return nullptr;
  }
  static std::vector<std::string> RowNames(const QoTUtInterval* piece) {
    std::vector<std::string> out;
    auto* rows = static_cast<const QoTList*>(piece->extra);
    for (int32_t i = 0; rows && i < rows->count; ++i)
      out.emplace_back(static_cast<const QoTRpDataRow*>(rows->entries[i])->name);
    return out;
  }
};

// Fixture whose three paths are full ones, starting with kSc. Commands need them shortened by Rel;
// messages and data lookups take them as they are.
class World : public rmttest::Remote {
 protected:
  std::string fac, sat, radar;

  // The steps depend on each other: the scenario must exist before its epoch, units and period are
  // set, and the facility before the radar placed on it.
  void SetUp() override {
    // the RF data folder is the installation's, which each test makes anew
    QoRfSetCommDataDir(nullptr);
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
    ASSERT_EQ(Say("SETEPOCH */ \"20 Sep 2008 12:00:00.00\"\n"), "ACK");
    // the object's units the commands of the tests are written in
    for (const char* u :
         {"SMALLDISTANCE M", "FREQUENCY HZ", "SMALLTIME SEC", "TEMPERATURE K", "ANGLE DEG"})
      ASSERT_EQ(Say(std::string("SETGUIUNITS */ ") + u + "\n"), "ACK") << u;
    QoErr e = 0;
    auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(kSc, e));
    ASSERT_NE(sc, nullptr);
    // Seconds from the epoch set above, written straight into the scenario's record: one day.
    sc->interval.start = 0;
    sc->interval.stop = 86400.0;
    fac = Site("f1", 38.0, -77.0, 100.0);
    sat = Satellite("sat1");
    radar = NewRadar("Facility/f1", "r1");
  }
  // Takes degrees and metres and returns the full path. The position is set directly on the record
  // in radians, so the command units do not matter here.
  std::string Site(const std::string& name, double lat, double lon, double alt) {
    EXPECT_EQ(Say("NEW / */Facility " + name + "\n"), "ACK");
    QoErr e = 0;
    double lla[3] = {lat * kDeg, lon * kDeg, alt};
    QoFaSetPosition(QoFaRec(QoUtGetInstData(P("Facility/" + name).c_str(), e)), lla, e);
    EXPECT_EQ(e, 0u);
    return P("Facility/" + name);
  }
  // The satellite of the access reference over the first day.
  std::string Satellite(const std::string& name) {
    EXPECT_EQ(Say("NEW / */Satellite " + name + "\n"), "ACK");
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e");
    std::vector<double> t, p, v;
    // Turns true at the line naming the data format; everything before it is header and is
    // skipped.
    bool points = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("EphemerisEcfTimePosVel") != std::string::npos) {
        points = true;
        continue;
      }
      if (!points || line.empty()) continue;
      if (line.find("END") != std::string::npos) break;
      std::istringstream s(line);
      double x[7];
      for (double& y : x) s >> y;
      // Drops a line that does not hold seven numbers. Samples are kept up to 86520 s, two minutes
      // past the scenario's stop, so the path need not end exactly where the period does.
      if (!s || x[0] > 86400.0 + 120) continue;
      t.push_back(x[0]);
      // Column 0 is the time, 1 to 3 the position and 4 to 6 the velocity, so p and v grow by
      // three values for each time.
      p.insert(p.end(), x + 1, x + 4);
      v.insert(v.end(), x + 4, x + 7);
    }
    QoErr e = 0;
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(P("Satellite/" + name).c_str(), e));
    EXPECT_NE(veh, nullptr);
    const auto n = static_cast<int32_t>(t.size());
    // Allocated with the program's own allocator because the three arrays are handed to the path
    // below and not freed here; the vectors' storage could not be given away like that.
    auto* tt = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    auto* pp = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
    auto* vv = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
    std::memcpy(tt, t.data(), n * sizeof(double));
    std::memcpy(pp, p.data(), 3 * n * sizeof(double));
    std::memcpy(vv, v.data(), 3 * n * sizeof(double));
    // The path is made an orbit before the ephemeris is installed in it.
    veh->path.kind = QO_VE_PATH_ORBIT;
    QoVePathInstallEphem(&veh->path, n, tt, pp, vv, e);
    EXPECT_EQ(e, 0u);
    return P("Satellite/" + name);
  }
  // A radar with a whole-sky antenna of the gain (dB).
  std::string NewRadar(const std::string& parent, const std::string& name, double gain = 30) {
    EXPECT_EQ(Say("NEW / */" + parent + "/Radar " + name + "\n"), "ACK");
    const std::string rel = "*/" + parent + "/Radar/" + name;
    EXPECT_EQ(
        Say("SETANTENNA " + rel + " RectangularPattern " + std::to_string(gain) + " 0 720 720\n"),
        "ACK");
    return P(parent + "/Radar/" + name);
  }
  static QoTRadar* R(const std::string& path) {
    QoErr e = 0;
    return reinterpret_cast<QoTRadar*>(QoUtGetInstData(path.c_str(), e));
  }
  static std::string Rel(const std::string& full) { return "*" + full.substr(std::strlen(kSc)); }
  // The access from one object to another (kept), and its intervals.
  static std::string AccessOf(const std::string& from, const std::string& to) {
    QoTIvAccessRequest req{to.c_str(), 1, 1, 0, nullptr};
    QoErr e = 0;
    char* p = reinterpret_cast<char*>(
        ExecFirst(from.c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), e));
    // The text is copied before p is freed on the next line.
    std::string out = p && !e ? p : "";
    QoMMemFree(p, e);
    return out;
  }
  // Copies start and stop of each interval in list order and leaves the list itself alone. Without
  // a list the result is empty.
  static std::vector<std::pair<double, double>> Times(const std::string& access) {
    QoErr e = 0;
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(access.c_str(), QO_LOCAL, "AccessTimes", 0, e));
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; l && i < l->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
      out.emplace_back(iv->start, iv->stop);
    }
    return out;
  }
};

}  // namespace rdrworld
