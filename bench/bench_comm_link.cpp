// The link budget on the report path: "Link Information" of one hop over a day at 10 s with
// every element (a LEO S-band downlink to a ground receiver), beside a numpy budget of the
// same ranges; the day's access search between the two with and without an Eb/No limit; and
// one animation step of the antenna's path-gain contours.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRmtWorld.h"
#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "bench_peer.h"
#include "reports/QoRpData.h"

namespace {

const std::string kTx = "/Application/PYX/Scenario/sc1/Satellite/s1/Transmitter/t";
const std::string kRx = "/Application/PYX/Scenario/sc1/Facility/f/Receiver/r";

// One command; true when its answer begins with ACK (ACCESS answers more after it).
bool Say(const char* cmd) {
  benchrmt::World& w = benchrmt::TheWorld();
  const size_t len = std::strlen(cmd);
  if (::send(w.peer, cmd, len, MSG_NOSIGNAL) != static_cast<ssize_t>(len)) return false;
  std::string got;
  for (int tries = 0; tries < 100000 && got.size() < 3; ++tries) {
    w.Poll();
    char buf[512];
    const ssize_t n = ::recv(w.peer, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, size_t(n));
  }
  // whatever follows the acknowledgement is drained on the next polls
  for (int k = 0; k < 3; ++k) {
    w.Poll();
    char buf[512];
    while (::recv(w.peer, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  }
  return got.compare(0, 3, "ACK") == 0;
}

struct Link {
  bool ok = false;
  QoTUtInterval day{};
  QoTList* names = nullptr;
  std::string ranges;
  Link() {
    if (benchrmt::TheWorld().peer < 0) return;
    const char* setup[] = {
        "NEW / Scenario sc1\n", "NEW / */Facility f\n", "NEW / */Satellite s1\n", "SETUNITS / km\n",
        "SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n",
        "SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n",
        "SETSTATECLASSICAL */Satellite/s1 TwoBody \"1 Jul 2026 00:00:00.000\" \"2 Jul 2026 00:00:00.000\" 60 "
        "J2000 \"1 Jul 2026 00:00:00.000\" 7000 0.001 56 0 30 10\n",
        "NEW / */Satellite/s1/Transmitter t\n", "NEW / */Facility/f/Receiver r\n",
        "SETXMPROPS */Satellite/s1/Transmitter/t SOURCE MEDIUM 2.25 3 7 5000 BPSK\n",
        "SETXMGAINLOSS */Satellite/s1/Transmitter/t Post -1\n",
        "SETRCPROPS */Facility/f/Receiver/r SIMPLE 5 AUTO NONE\n",
        "SETRCGAINLOSS */Facility/f/Receiver/r PRERECEIVE Pre -0.5\n"};
    for (const char* c : setup)
      if (!Say(c)) return;
    QoErr e = 0;
    auto* avail = reinterpret_cast<QoTList*>(
        ExecFirst("/Application/PYX/Scenario/sc1/Satellite/s1", QO_UPLOCAL, "AvailableTimes", 0, e));
    if (!avail || avail->count < 1) return;
    day = *static_cast<const QoTUtInterval*>(avail->entries[0]);
    QoUtListDelete(avail, e);
    names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    QoTRpDataAnswer* d = reinterpret_cast<QoTRpDataAnswer*>(QoCoLinkElements(1, e));
    for (int32_t i = 0; d && i < d->list->count; ++i)
      QoUtListAddEntry(QoUtFileNewText(static_cast<QoTRpDataElem*>(d->list->entries[i])->name), names, e);
    QoRpDataAnswerFree(d, 1, e);
    ok = true;
  }
};
Link& L() {
  static Link l;
  return l;
}

int32_t RunDay(std::vector<double>* ranges) {
  Link& l = L();
  QoErr e = 0;
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
  QoCoComputeLink({kTx, kRx}, l.day, 10.0, l.names, rows, e);
  int32_t n = rows->count > 0 ? static_cast<QoTRpDataRow*>(rows->entries[0])->count : 0;
  if (ranges)
    for (int32_t i = 0; i < rows->count; ++i) {
      auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
      if (std::strcmp(r->name, "Range") == 0)
        ranges->assign(static_cast<double*>(r->values), static_cast<double*>(r->values) + r->count);
    }
  QoUtListDelete(rows, e);
  return n;
}

void BM_LinkInfoDay(benchmark::State& state) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  long long samples = 0, allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    samples += RunDay(nullptr);
    allocs += pyx_bench::Allocs() - before;
  }
  state.SetItemsProcessed(samples);
  state.counters["allocs_per_item"] = samples ? double(allocs) / double(samples) : 0;
}
BENCHMARK(BM_LinkInfoDay)->Unit(benchmark::kMillisecond);

void BM_LinkBudgetNumpy(benchmark::State& state) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  std::vector<double> ranges;
  RunDay(&ranges);
  const std::string file = benchrmt::TheWorld().tmp + "/ranges.txt";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    for (double r : ranges) std::fprintf(f, "%.17g\n", r);
    std::fclose(f);
  }
  const std::string cmd = "/usr/bin/python3 " PYX_BENCH_SOURCE_DIR "/peers/link_budget_numpy.py " + file + " 200";
  long long items = 0;
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    long long ns = 0, n = 0;
    const bool ok = p && std::fscanf(p, "%lld %lld", &ns, &n) == 2;
    if (p) pclose(p);
    if (!ok) return state.SkipWithError("the numpy peer did not answer");
    state.SetIterationTime(double(ns) * 1e-9);
    items += n;
  }
  state.SetItemsProcessed(items);
}
BENCHMARK(BM_LinkBudgetNumpy)->UseManualTime()->Iterations(1);

// The day's access between the receiver and the transmitter: line of sight alone, then with
// a minimum Eb/No.
void Access(benchmark::State& state, bool ebno) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  Say(ebno ? "SETCONSTRAINT */Facility/f/Receiver/r MINEBNO 9\n" : "SETCONSTRAINT */Facility/f/Receiver/r MINEBNO OFF\n");
  for (auto _ : state) {
    // each round computes afresh
    Say("REMOVEALLACCESS */\n");
    if (!Say("ACCESS */Facility/f/Receiver/r */Satellite/s1/Transmitter/t\n")) return state.SkipWithError("ACCESS failed");
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_AccessLineOfSight(benchmark::State& state) {
  Access(state, false);
  // how many windows the day has, so that the timing is of a real search
  int32_t n = 0, windows = 0;
  QoErr e = 0;
  char** names = QoUtGetInstNames("/Application/PYX/Scenario/sc1/Access", &n, e);
  for (int32_t i = 0; i < n; ++i) {
    const std::string p = std::string("/Application/PYX/Scenario/sc1/Access/") + names[i];
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_UPLOCAL, "AccessTimes", 0, e));
    windows += l ? l->count : 0;
  }
  QoUtFreeNames(names, n);
  state.counters["windows"] = windows;
}
void BM_AccessEbNo(benchmark::State& state) { Access(state, true); }
BENCHMARK(BM_AccessLineOfSight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessEbNo)->Unit(benchmark::kMillisecond);

// One animation step of flux-density and received-power contours: the path-gain table over a
// 100 x 100 grid, the contours of three levels and their projection from a nadir-pointing
// satellite at 700 km.
void ContourStep(benchmark::State& state, int32_t kind) {
  QoErr e = 0;
  QoAntennaRegisterBuiltinTypes(e);
  QoTAsCentBody* body = QoAsSphereCreateBody("Ball", nullptr, 3.986004418e14, 6378137.0, e);
  QoTAntenna* antenna = QoAntennaNew("Gaussian", nullptr, e);
  auto* g = QoMMemNew<QoTAntGfx>(e);
  if (!body || !antenna || !g) return state.SkipWithError("no antenna");
  g->showContours = 1;
  g->frequency = 1e9;
  g->contourKind = kind;
  g->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
  QoTAntContourType* t = QoAntennaContourTypeNew(kind, e);
  for (double v : {-150.0, -140.0, -130.0}) {
    auto* l = QoMMemNew<QoTAntContourLevel>(e);
    *l = QoTAntContourLevel{kind == 2 ? v + 10.0 : v, 1, 0, 1.0, 1, nullptr};
    QoUtListAddEntry(l, t->levels, e);
  }
  QoUtListAddEntry(t, g->contourTypes, e);
  g->grid = QoMMemNew<QoTAntPatGrid>(e);
  *g->grid = QoTAntPatGrid{100, 100, 0.0, 2 * M_PI, 0.0, 0.6, nullptr, nullptr, nullptr, nullptr, 0};
  QoAntGfxGenPattern(antenna, g, e);
  // body axes: +z to nadir from (R + h, 0, 0)
  QoTAntProjInput in{body, 0.0, {6378137.0 + 700e3, 0, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}, 10.0};
  long long lines = 0;
  for (auto _ : state) {
    QoAntGfxProject(g, antenna, &in, e);
    lines += g->projLines ? g->projLines->count : 0;
  }
  state.counters["lines"] = double(lines) / double(state.iterations());
  QoAntennaGfxFree(g, e);
  QoAntennaFree(antenna, e);
  QoAsCbFree(body, e);
  QoAntennaFreeTypes(e);
}
void BM_ContourStepFluxDensity(benchmark::State& state) { ContourStep(state, 2); }
void BM_ContourStepReceivedPower(benchmark::State& state) { ContourStep(state, 3); }
BENCHMARK(BM_ContourStepFluxDensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourStepReceivedPower)->Unit(benchmark::kMillisecond);

const bool kPairs =
    pyx_bench::AddPair("Link Information, one hop, a day at 10 s", "BM_LinkInfoDay", "numpy budget of the ranges",
                       "BM_LinkBudgetNumpy/iterations:1/manual_time") &&
    pyx_bench::AddPair("Access search: Eb/No vs line of sight", "BM_AccessEbNo", "line of sight", "BM_AccessLineOfSight");

}  // namespace
