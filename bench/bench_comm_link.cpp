// The link budget on the report path: "Link Information" of one hop over a day at 10 s with
// every element (a LEO S-band downlink to a ground receiver), beside a numpy budget of every
// one of those rows from the same geometry (range, range rate and elevation at our sample
// times, handed to it: our side computes them from the state tables too), which first checks
// its rows against ours; the day's access search between the two with and without an Eb/No
// limit; and one animation step of the antenna's path-gain contours.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRmtWorld.h"
#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "bench_peer.h"
#include "objects/access/QoIvState.h"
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

// One day's rows; with `rows` kept (the caller deletes them).
int32_t RunDay(QoTList** kept = nullptr) {
  Link& l = L();
  QoErr e = 0;
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
  QoCoComputeLink({kTx, kRx}, l.day, 10.0, l.names, rows, e);
  int32_t n = rows->count > 0 ? static_cast<QoTRpDataRow*>(rows->entries[0])->count : 0;
  if (kept) *kept = rows;
  else QoUtListDelete(rows, e);
  return n;
}

void BM_LinkInfoDay(benchmark::State& state) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  long long samples = 0, allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    samples += RunDay();
    allocs += pyx_bench::Allocs() - before;
  }
  state.SetItemsProcessed(samples);
  state.counters["allocs_per_item"] = samples ? double(allocs) / double(samples) : 0;
}
BENCHMARK(BM_LinkInfoDay)->Unit(benchmark::kMillisecond);

// The peer's input, from the same state tables and calls as the link computation: at each of
// our sample times the range, the range rate and the elevation of the satellite seen from
// the facility (nan without a ground end); and our rows, each named, for the peer to check.
bool WritePeerFiles(const std::string& geometry, const std::string& ours) {
  QoTList* rows = nullptr;
  const int32_t n = RunDay(&rows);
  const double* times = nullptr;
  for (int32_t i = 0; i < rows->count; ++i) {
    auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
    if (std::strcmp(r->name, "Time") == 0) times = static_cast<const double*>(r->values);
  }
  QoErr e = 0;
  bool ok = times && n > 0;
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtListAddEntry(&L().day, one, e);
  QoTIvDynStateData *txTab = nullptr, *rxTab = nullptr;
  ok = ok && QoIvPairStateData(kTx.c_str(), kRx.c_str(), one, &txTab, &rxTab, e) && txTab && rxTab;
  QoUtListDeleteShallow(one, e);
  FILE* g = ok ? std::fopen(geometry.c_str(), "w") : nullptr;
  QoTIvStateCache ct{}, cr{};
  for (int32_t i = 0; g && i < n; ++i) {
    QoIvRelativeState(times[i], txTab, rxTab, 1, &ct, &cr, e);
    const double* p = cr.relPosition;
    const double* v = cr.relVelocity;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const QoTRfLinkSample smp{kTx.c_str(), &ct, kRx.c_str(), &cr, times[i], 2.25e9};
    double lla[3], el = 0;
    // 5000 m: the scenario's gas height, below which an end is a ground end
    if (!QoRfFindGroundEnd(&smp, 5000.0, nullptr, lla, &el, e)) el = NAN;
    std::fprintf(g, "%.17g %.17g %.17g %.17g\n", times[i], r, (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / r, el);
  }
  if (g) ok = std::fclose(g) == 0 && ok;
  if (txTab) QoIvStateDataFree(txTab, e);
  if (rxTab) QoIvStateDataFree(rxTab, e);
  FILE* o = ok ? std::fopen(ours.c_str(), "w") : nullptr;
  for (int32_t k = 0; o && k < rows->count; ++k)
    std::fprintf(o, "%s%s", k ? "\t" : "", static_cast<QoTRpDataRow*>(rows->entries[k])->name);
  for (int32_t i = 0; o && i < n; ++i) {
    std::fputc('\n', o);
    for (int32_t k = 0; k < rows->count; ++k)
      std::fprintf(o, "%s%.17g", k ? " " : "", static_cast<const double*>(static_cast<QoTRpDataRow*>(rows->entries[k])->values)[i]);
  }
  if (o) ok = std::fclose(o) == 0 && ok;
  QoUtListDelete(rows, e);
  return ok && o;
}

// The peer's "<ns> <samples>" (and, checking, its worst difference, rows compared and rows it
// lacks); false when it did not answer.
bool RunPeer(const std::string& args, long long& ns, long long& n, std::string* check) {
  const std::string cmd = "/usr/bin/python3 " PYX_BENCH_SOURCE_DIR "/peers/link_budget_numpy.py " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char line[4096] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  if (!got || std::sscanf(line, "%lld %lld", &ns, &n) != 2) return false;
  if (check) *check = line;
  return true;
}

void BM_LinkBudgetNumpy(benchmark::State& state) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  const std::string dir = benchrmt::TheWorld().tmp;
  const std::string geometry = dir + "/geometry.txt", ours = dir + "/ours.txt";
  if (!WritePeerFiles(geometry, ours)) return state.SkipWithError("the peer's input could not be written");
  // the gas table the link computation reads
  const std::string common = geometry + " " + QoRfCommDataDir() + "/GACoeff.dat ";
  // first the peer checks that it computes every one of our rows, and to the same values
  long long ns = 0, n = 0;
  std::string check;
  if (!RunPeer(common + "1 " + ours, ns, n, &check)) return state.SkipWithError("the numpy peer did not answer");
  double worst = 1;
  int compared = 0;
  char missing[2048] = {};
  if (std::sscanf(check.c_str(), "%*lld %*lld %lf %d %2047s", &worst, &compared, missing) != 3 || worst > 1e-9 ||
      std::strcmp(missing, "-") != 0)
    return state.SkipWithError(("the numpy peer does not compute our rows: " + check).c_str());
  long long items = 0;
  for (auto _ : state) {
    if (!RunPeer(common + "200", ns, n, nullptr)) return state.SkipWithError("the numpy peer did not answer");
    state.SetIterationTime(double(ns) * 1e-9);
    items += n;
  }
  state.SetItemsProcessed(items);
  state.counters["rows_checked"] = compared;
  state.counters["worst_difference"] = worst;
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
