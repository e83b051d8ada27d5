// DIS output of a started program: one animation cycle of 1 000 published aircraft (state,
// extrapolation of the last element set, and the sends the heartbeat and the threshold ask
// for) beside a floor of their 1 000 state queries alone, and beside a second floor that adds
// the datagrams the cycle sends (one each 5 vehicles: the 5 s heartbeat at a 1 s step), written
// straight to the channel; and a received state inserted into a full dead-reckoning path of
// 100 and of 1 000 states, whose oldest goes.
#include <arpa/inet.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench/bench_peer.h"
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISPDU.h"
#include "addons/dis/QoDISVehOut.h"
#include "addons/dis/QoDISVehicle.h"
#include "addons/dis/QoUtIO.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

// Measures DIS output in a fully started program against loops that do only part of its work.
// World starts the program, opens DIS output to a loopback socket, and sets up 1000 aircraft with
// precomputed paths and two ships with full dead-reckoning paths. The benchmarks share this one
// World; its arrays paths, vehicles and recs line up, so index k means the same aircraft in each.
// Time in the output benchmarks is a step count t that stays inside the precomputed table.
constexpr int kVehicles = 1000;
constexpr int kPoints = 600;
constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// Walks the instance's extension list for the one named DIS and returns its data word, which World
// casts to a QoTDISVehicle pointer. An instance that can't be resolved, has no extensions or lacks
// that one gives 0.
QoWord ExtData(const std::string& path) {
  QoErr e = 0;
  QoTInst* inst = QoObjResolveInst(path.c_str(), e);
  if (!inst || !inst->exts) return 0;
  for (int32_t k = 0; k < inst->exts->count; ++k) {
    auto* x = static_cast<QoTExtInst*>(inst->exts->entries[k]);
    if (x->ext && x->ext->name && std::string(x->ext->name) == "DIS") return x->data;
  }
  return 0;
}

struct World {
  std::string tmp;
  std::vector<std::string> paths;
  std::vector<QoTVehicle*> vehicles;
  std::vector<QoTDISVehicle*> recs;
  QoTVehicle* track100 = nullptr;
  QoTVehicle* track1000 = nullptr;
  double t0 = 0;
  int sink = -1;
  QoTDISInfo* info = nullptr;
  World() {
    char dir[] = "/tmp/pyxbenchXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    // Set before QoPyxInit, so that what the program looks up through these variables as it starts
    // lands in tmp and not in the user's own directories.
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return;
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "s1", e);
    info = reinterpret_cast<QoTDISInfo*>(ExecFirst(kScen, QO_LOCAL, "GetDISInfo", 0, e));
    if (!info) return;
    info->outputState = 1;
    // a receiver that never reads: the host drops what overflows it, with no ICMP answer
    sink = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)bind(sink, reinterpret_cast<sockaddr*>(&a),
               sizeof a);  // a failure shows as no port below
    socklen_t len = sizeof a;
    getsockname(sink, reinterpret_cast<sockaddr*>(&a), &len);
    info->port = ntohs(a.sin_port);
    // The target is overridden only around InitDISOutputProcessing and then set back to null. The
    // sink's port is already in info->port by this point.
    QoUtIOSetSendTargetForTest("127.0.0.1");
    ExecFirst(kScen, QO_LOCAL, "InitDISOutputProcessing", 0, e);
    QoUtIOSetSendTargetForTest(nullptr);
    for (int k = 0; k < kVehicles; ++k) {
      const std::string name = "v" + std::to_string(k);
      QoUtCreateInst((std::string(kScen) + "/Aircraft").c_str(), name.c_str(), e);
      const std::string path = std::string(kScen) + "/Aircraft/" + name;
      auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path.c_str(), e));
      auto* times = static_cast<double*>(QoMMemAlloc(kPoints, sizeof(double), e));
      auto* pos = static_cast<double*>(QoMMemAlloc(3 * kPoints, sizeof(double), e));
      auto* vel = static_cast<double*>(QoMMemAlloc(3 * kPoints, sizeof(double), e));
      // Radius, rate and start angle vary with k so that the vehicles don't share one path: k = 8
      // gives r = 6.508e6, w = 2.0e-4 and ph = 0.08.
      const double r = 6.5e6 + 1000.0 * k, w = 1.0e-4 * (1 + k % 7), ph = 0.01 * k;
      for (int i = 0; i < kPoints; ++i) {
        const double a = ph + w * i;
        times[i] = i;
        pos[3 * i] = r * std::cos(a);
        pos[3 * i + 1] = r * std::sin(a);
        pos[3 * i + 2] = 1000.0;
        vel[3 * i] = -r * w * std::sin(a);
        vel[3 * i + 1] = r * w * std::cos(a);
      }
      v->path.kind = QO_VE_PATH_ORBIT;
      QoVePathInstallEphem(&v->path, kPoints, times, pos, vel, e);
      auto* rec = reinterpret_cast<QoTDISVehicle*>(ExtData(path));
      rec->outputEnable = 1;
      paths.push_back(path);
      vehicles.push_back(v);
      recs.push_back(rec);
    }
    // Each is filled to its cap here, so the first timed insert already has to push out an old
    // state.
    track100 = Track("t100", 100);
    track1000 = Track("t1000", 1000);
  }
  QoTVehicle* Track(const char* name, int cap) {
    QoErr e = 0;
    QoUtCreateInst((std::string(kScen) + "/Ship").c_str(), name, e);
    auto* v = reinterpret_cast<QoTVehicle*>(
        QoUtGetInstData((std::string(kScen) + "/Ship/" + name).c_str(), e));
    QoVeSetDeadReckon(v, cap, e);
    for (int k = 0; k < cap; ++k) Insert(v, k);
    return v;
  }
  static void Insert(QoTVehicle* v, double t) {
    QoTDeadReckonSeg s{};
    s.time = t;
    s.position[0] = 7.0e6;
    s.velocity[1] = 100.0;
    s.algorithm = 2;
    QoErr e = 0;
    QoVeDeadReckonAddState(v, &s, e);
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    if (sink >= 0) close(sink);
    std::filesystem::remove_all(tmp);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_DisOutputCycle(benchmark::State& state) {
  World& w = TheWorld();
  double t = 1.0;
  long long allocs = 0;
  long long sends = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    for (int k = 0; k < kVehicles; ++k) {
      // A changed dr.time is taken as the mark of a send, so the old value must be read before
      // QoDISVehicleOutput runs.
      const double last = w.recs[k]->dr.time;
      QoDISVehicleOutput(w.paths[k].c_str(), w.recs[k], t);
      sends += w.recs[k]->dr.time != last;
    }
    allocs += pyx_bench::Allocs() - before;
    // Runs 1, 2 and so on to 590, then back to 1, which keeps t below the table's last time of
    // 599.
    t = t >= kPoints - 10 ? 1.0 : t + 1.0;
  }
  pyx_bench::Finish(state, allocs, kVehicles);
  // 0.2 is one send per vehicle in five cycles, the rate BM_DisSendFloor copies; a figure far from
  // it makes that floor a poor match.
  state.counters["sends_per_vehicle_cycle"] =
      static_cast<double>(sends) / (state.iterations() * double(kVehicles));
}
void BM_DisStateFloor(benchmark::State& state) {
  World& w = TheWorld();
  double t = 1.0;
  pyx_bench::TimeItems(state, kVehicles, [&](int k) {
    double p[3], v[3];
    QoErr e = 0;
    QoVePathGetState(t, &w.vehicles[k]->path, p, v, e);
    // Moves time on only after the last vehicle, so all 1000 queries of a pass use the same t, as
    // in the full cycle.
    if (k == kVehicles - 1) t = t >= kPoints - 10 ? 1.0 : t + 1.0;
    return p[0];
  });
}
// The state queries and the datagrams of a cycle: what no output cycle can do without.
void BM_DisSendFloor(benchmark::State& state) {
  World& w = TheWorld();
  static QoTDISPduRec pdu{};
  pdu.version = 5;
  pdu.exercise = 1;
  pdu.type = 1;
  pdu.family = 1;
  pdu.estate.drAlgorithm = 4;
  // pdu is static and keeps its octets, so it is encoded on the first call and only resent later;
  // encoding is no part of the timing.
  if (pdu.length == 0 && QoDISPduGenerate(w.info, &pdu) != 0) state.SkipWithError("no PDU");
  double t = 1.0;
  pyx_bench::TimeItems(state, kVehicles, [&](int k) {
    double p[3], v[3];
    QoErr e = 0;
    QoVePathGetState(t, &w.vehicles[k]->path, p, v, e);
    // k = 0, 5 and so on to 995 gives 200 datagrams a pass.
    if (k % 5 == 0 && w.info && w.info->outChannel)
      QoUtIOWrite(w.info->outChannel, 0, pdu.octets, pdu.length);
    if (k == kVehicles - 1) t = t >= kPoints - 10 ? 1.0 : t + 1.0;
    return p[0];
  });
}
BENCHMARK(BM_DisOutputCycle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisStateFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisSendFloor)->Unit(benchmark::kMillisecond);

void BM_DisSegmentInsert(benchmark::State& state) {
  World& w = TheWorld();
  QoTVehicle* v = state.range(0) == 100 ? w.track100 : w.track1000;
  // Static, since the library may call this function more than once on the same path: the times
  // must go on rising from where Track stopped, not start again among states already inserted.
  static double next100 = 100, next1000 = 1000;
  double& next = state.range(0) == 100 ? next100 : next1000;
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    World::Insert(v, next);
    next += 1.0;
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, 1);
}
BENCHMARK(BM_DisSegmentInsert)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The names must match the registered ones, where Arg adds /100 and /1000; a call that returns
// false ends the chain.
const bool kPairs =
    pyx_bench::AddPair("1 000 vehicles, one output cycle", "BM_DisOutputCycle",
                       "floor: state queries", "BM_DisStateFloor") &&
    pyx_bench::AddPair("1 000 vehicles, one output cycle", "BM_DisOutputCycle",
                       "floor: state queries and 200 datagrams", "BM_DisSendFloor") &&
    pyx_bench::AddPair("state into a full path, cap 1000", "BM_DisSegmentInsert/1000", "cap 100",
                       "BM_DisSegmentInsert/100");

}  // namespace
