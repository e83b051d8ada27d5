// The link budget on the report path: "Link Information" of one hop over a day at 10 s with
// every element (a LEO S-band downlink to a ground receiver), beside a numpy budget of every
// one of those rows from the same geometry (range, range rate and elevation at our sample
// times, handed to it), which first checks its rows against ours. Two comparisons with that
// peer: our budget from the same ranges, range rates and elevations (like for like: the same
// loss models, receiver and rows as Link Information, without its state tables), and the
// whole of Link Information, whose geometry comes from the state tables (interpolation with
// light time, the fixed-frame rotation, the ground-end search) where the peer is handed it.
// Then what a user runs, REPORT of the link to a file through the remote commands at four
// steps; the day's access search between the two with and without an Eb/No limit, and one
// animation step of the antenna's path-gain contours.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRmtWorld.h"
#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/QoXmtr.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsSphere.h"
#include "bench_peer.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvRptUtil.h"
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
    // NOLINTBEGIN(bugprone-suspicious-missing-comma): one command over two literals
    const char* setup[] = {
        "NEW / Scenario sc1\n",
        "NEW / */Facility f\n",
        "NEW / */Satellite s1\n",
        "SETUNITS / km\n",
        "SETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n",
        "SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n",
        "SETSTATECLASSICAL */Satellite/s1 TwoBody \"1 Jul 2026 00:00:00.000\" \"2 Jul 2026 "
        "00:00:00.000\" 60 J2000 \"1 Jul 2026 00:00:00.000\" 7000 0.001 56 0 30 10\n",
        "NEW / */Satellite/s1/Transmitter t\n",
        "NEW / */Facility/f/Receiver r\n",
        "SETXMPROPS */Satellite/s1/Transmitter/t SOURCE MEDIUM 2.25 3 7 5000 BPSK\n",
        "SETXMGAINLOSS */Satellite/s1/Transmitter/t Post -1\n",
        "SETRCPROPS */Facility/f/Receiver/r SIMPLE 5 AUTO NONE\n",
        "SETRCGAINLOSS */Facility/f/Receiver/r PRERECEIVE Pre -0.5\n"};
    // NOLINTEND(bugprone-suspicious-missing-comma)
    for (const char* c : setup)
      if (!Say(c)) return;
    QoErr e = 0;
    auto* avail = reinterpret_cast<QoTList*>(ExecFirst("/Application/PYX/Scenario/sc1/Satellite/s1",
                                                       QO_UPLOCAL, "AvailableTimes", 0, e));
    if (!avail || avail->count < 1) return;
    day = *static_cast<const QoTUtInterval*>(avail->entries[0]);
    QoUtListDelete(avail, e);
    names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    QoTRpDataResult* d = reinterpret_cast<QoTRpDataResult*>(QoCoLinkElements(1, e));
    for (int32_t i = 0; d && i < d->list->count; ++i)
      QoUtListAddEntry(QoUtFileNewText(static_cast<QoTRpDataElem*>(d->list->entries[i])->name),
                       names, e);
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
  if (kept)
    *kept = rows;
  else
    QoUtListDelete(rows, e);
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

// The geometry the peer is handed, from the same state tables and calls as the link
// computation: at each of our sample times the range, the range rate and the elevation of the
// satellite seen from the facility (nan without a ground end).
struct Geometry {
  std::vector<double> t, r, rdot, el;
};
bool GeometryOf(const double* times, int32_t n, Geometry& g) {
  QoErr e = 0;
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtListAddEntry(&L().day, one, e);
  QoTIvDynStateData *txTab = nullptr, *rxTab = nullptr;
  const bool ok =
      QoIvPairStateData(kTx.c_str(), kRx.c_str(), one, &txTab, &rxTab, e) && txTab && rxTab;
  QoUtListDeleteShallow(one, e);
  QoTIvStateCache ct{}, cr{};
  for (int32_t i = 0; ok && i < n; ++i) {
    QoIvRelativeState(times[i], txTab, rxTab, 1, &ct, &cr, e);
    const double* p = cr.relPosition;
    const double* v = cr.relVelocity;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const QoTRfLinkSample smp{kTx.c_str(), &ct, kRx.c_str(), &cr, times[i], 2.25e9};
    double lla[3], el = 0;
    // 5000 m: the scenario's gas height, below which an end is a ground end
    if (!QoRfFindGroundEnd(&smp, 5000.0, nullptr, lla, &el, e)) el = NAN;
    g.t.push_back(times[i]);
    g.r.push_back(r);
    g.rdot.push_back((p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / r);
    g.el.push_back(el);
  }
  if (txTab) QoIvStateDataFree(txTab, e);
  if (rxTab) QoIvStateDataFree(rxTab, e);
  return ok && int32_t(g.t.size()) == n;
}

// The peer's input (the geometry) and our rows, each named, for the peer to check.
bool WritePeerFiles(const Geometry& g, QoTList* rows, const std::string& geometry,
                    const std::string& ours) {
  bool ok = true;
  FILE* f = std::fopen(geometry.c_str(), "w");
  for (size_t i = 0; f && i < g.t.size(); ++i)
    std::fprintf(f, "%.17g %.17g %.17g %.17g\n", g.t[i], g.r[i], g.rdot[i], g.el[i]);
  if (f) ok = std::fclose(f) == 0 && ok;
  FILE* o = f && ok ? std::fopen(ours.c_str(), "w") : nullptr;
  for (int32_t k = 0; o && k < rows->count; ++k)
    std::fprintf(o, "%s%s", k ? "\t" : "", static_cast<QoTRpDataRow*>(rows->entries[k])->name);
  for (size_t i = 0; o && i < g.t.size(); ++i) {
    std::fputc('\n', o);
    for (int32_t k = 0; k < rows->count; ++k)
      std::fprintf(
          o, "%s%.17g", k ? " " : "",
          static_cast<const double*>(static_cast<QoTRpDataRow*>(rows->entries[k])->values)[i]);
  }
  if (o) ok = std::fclose(o) == 0 && ok;
  return f && o && ok;
}

// Our budget from the geometry the peer is handed: the loss models over the day's samples (the
// free-space loss of the range, the gas model at the elevation, its sky noise; its absorption and
// the rain model are off), then the simple receiver's ratios of every sample in one call and the
// hop's rows column by column (the Doppler shift from the range rate among them), as the link
// computation does. This is Link Information without its state tables, light time, frames and
// ground-end search; the hop's constants are asked of the objects once, as it does per hop.
struct FromRanges {
  bool ok = false;
  Geometry g;
  QoTCoHopBudget hop{};
  QoTRcvr* rcvr = nullptr;
  QoTList* models = nullptr;
  std::vector<QoTRcLinkResult> results;
  std::vector<uint8_t> computed;
  std::vector<int32_t> counts;
  std::vector<int32_t> ground;
  std::vector<double> factors, temps, scratch;
  FromRanges() {
    // glibc hands the top of the heap back to the system when a day's rows are freed at it, and
    // the next day faults the pages in again (over a thousand faults a day): which build pays
    // depends on where its rows happen to lie, not on the budget. The budget is timed on a
    // steady heap, the thresholds raised before its first day.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    QoTList* rows = nullptr;
    const int32_t n = RunDay(&rows);
    const double* times = nullptr;
    for (int32_t i = 0; rows && i < rows->count; ++i) {
      auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
      if (std::strcmp(r->name, "Time") == 0) times = static_cast<const double*>(r->values);
    }
    QoErr e = 0;
    if (times && n > 0 && GeometryOf(times, n, g)) ok = true;
    if (rows) QoUtListDelete(rows, e);
    auto num = [&](const std::string& path, const char* msg, QoWord arg) {
      QoErr ge = 0;
      const QoWord a = ExecFirst(path.c_str(), QO_LOCAL, msg, arg, ge);
      if (!a || ge) ok = false;
      return a && !ge ? *reinterpret_cast<const double*>(a) : 0.0;
    };
    hop.source = 1;
    hop.txModel = QO_XM_MEDIUM;
    hop.rxModel = QO_XM_SIMPLE;
    hop.power = num(kTx, "GetPower", 0);
    hop.gain = num(kTx, "GetGain", 0);
    hop.frequency = num(kTx, "GetFrequency", 0);
    hop.eirpW = std::pow(10.0, 0.1 * num(kTx, "GetEIRP", 0));
    hop.bandwidth = num(kRx, "GetBandwidth", reinterpret_cast<QoWord>(kTx.c_str()));
    const double rb = num(kTx, "GetDataRate", 0);
    hop.modulation =
        reinterpret_cast<const QoTCoMod*>(ExecFirst(kTx.c_str(), QO_LOCAL, "GetModInfo", 0, e));
    if (!hop.modulation || !(rb > 0)) ok = false;
    hop.l2 = hop.modulation ? std::log(hop.modulation->numSignals) / std::log(2.0) : 1;
    hop.s = hop.l2 / rb;
    rcvr = reinterpret_cast<QoTRcvr*>(QoUtGetInstData(kRx.c_str(), e));
    hop.preRcvDb = rcvr ? rcvr->preRcvTotal : 0;
    hop.preDemodDb = rcvr ? rcvr->preDemodTotal : 0;
    ok = ok && rcvr;
    models = QoRfGetLossModelList(e);
    if (models) QoRfLossModelsPrepare(models, kTx.c_str(), kRx.c_str(), e);
    ok = ok && models && QoRfLossModelsBlockable(models) && models->count == 3;
    // the facility receiver is the ground end wherever the geometry has an elevation
    for (double el : g.el) ground.push_back(std::isnan(el) ? -1 : 1);
    const size_t n3 = g.t.size() * 3;
    results.resize(g.t.size());
    computed.assign(g.t.size(), 1);
    counts.assign(g.t.size(), 3);
    factors.resize(n3);
    temps.resize(n3);
  }
  // One day's rows (the caller deletes them); a function of its own for the profilers.
  [[gnu::noinline]] QoTList* Run() {
    QoErr e = 0;
    const int32_t n = static_cast<int32_t>(g.t.size());
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    const std::vector<QoTCoHopRow> plans = QoCoHopRows(hop, L().names, 1, 0, models, n, rows, e);
    // the loss models, the simple receiver's ratios and the rows of the day, as the link
    // computation asks them
    const QoTRfLossBlock blk{n,       g.r.data(),  nullptr,     hop.frequency, ground.data(),
                             nullptr, g.el.data(), kTx.c_str(), kRx.c_str()};
    const QoTRcLinkBlock in{n,   hop.bandwidth, nullptr, hop.eirpW, nullptr,
                            0.0, nullptr,       nullptr, 3};
    QoTCoHopSamples s;
    s.n = n;
    s.stride = 3;
    s.results = results.data();
    s.keepPowers = false;  // one hop: no later hop reads them
    s.computed = computed.data();
    s.range = g.r.data();
    s.rangeRate = g.rdot.data();
    s.lossCount = counts.data();
    s.factors = factors.data();
    s.temps = temps.data();
    QoCoSimpleHopPieces(hop, rcvr, models, blk, in, QO_RC_LINK_RATIOS, s, plans, scratch, e);
    if (double* v = qoivrpt::RealRow(rows, "Time", n, e))
      for (int32_t i = 0; i < n; ++i) v[i] = g.t[size_t(i)];
    return rows;
  }
};
FromRanges& R() {
  static FromRanges r;
  return r;
}

// The largest difference of two row lists' values of the same names (relative where a
// value exceeds 1), the rows compared, and whether every row of `a` is in `b`.
double Worst(QoTList* a, QoTList* b, int* compared, bool* all) {
  double worst = 0;
  *compared = 0;
  *all = true;
  for (int32_t i = 0; i < a->count; ++i) {
    auto* x = static_cast<QoTRpDataRow*>(a->entries[i]);
    QoTRpDataRow* y = nullptr;
    for (int32_t j = 0; j < b->count && !y; ++j)
      if (std::strcmp(static_cast<QoTRpDataRow*>(b->entries[j])->name, x->name) == 0)
        y = static_cast<QoTRpDataRow*>(b->entries[j]);
    if (!y || y->count != x->count) {
      *all = false;
      continue;
    }
    ++*compared;
    const auto* u = static_cast<const double*>(x->values);
    const auto* v = static_cast<const double*>(y->values);
    for (int32_t k = 0; k < x->count; ++k)
      worst = std::max(worst, std::fabs(u[k] - v[k]) / std::max(1.0, std::fabs(u[k])));
  }
  return worst;
}

void BM_LinkBudgetFromRanges(benchmark::State& state) {
  if (!L().ok || !R().ok) return state.SkipWithError("the link could not be set up");
  // first: the same rows as Link Information's, to the same values
  QoTList* day = nullptr;
  RunDay(&day);
  QoTList* mine = R().Run();
  int compared = 0;
  bool all = false;
  const double worst = Worst(day, mine, &compared, &all);
  QoErr e = 0;
  QoUtListDelete(day, e);
  QoUtListDelete(mine, e);
  if (!all || worst > 1e-9)
    return state.SkipWithError("the budget from the ranges does not give Link Information's rows");
  long long samples = 0, allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    QoTList* rows = R().Run();
    samples += static_cast<long long>(R().g.t.size());
    QoUtListDelete(rows, e);
    allocs += pyx_bench::Allocs() - before;
  }
  state.SetItemsProcessed(samples);
  state.counters["allocs_per_item"] = samples ? double(allocs) / double(samples) : 0;
  state.counters["rows_checked"] = compared;
  state.counters["worst_difference"] = worst;
}
BENCHMARK(BM_LinkBudgetFromRanges)->Unit(benchmark::kMillisecond);

// The peer's "<ns> <samples>" (and, checking, its worst difference, rows compared and rows it
// lacks); false when it did not answer.
bool RunPeer(const std::string& args, long long& ns, long long& n, std::string* check) {
  const std::string cmd =
      "/usr/bin/python3 " PYX_BENCH_SOURCE_DIR "/peers/link_budget_numpy.py " + args;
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
  QoTList* rows = nullptr;
  RunDay(&rows);
  const bool written = R().ok && WritePeerFiles(R().g, rows, geometry, ours);
  QoErr de = 0;
  QoUtListDelete(rows, de);
  if (!written) return state.SkipWithError("the peer's input could not be written");
  // the gas table the link computation reads
  const std::string common = geometry + " " + QoRfCommDataDir() + "/GACoeff.dat ";
  // first the peer checks that it computes every one of our rows, and to the same values
  long long ns = 0, n = 0;
  std::string check;
  if (!RunPeer(common + "1 " + ours, ns, n, &check))
    return state.SkipWithError("the numpy peer did not answer");
  double worst = 1;
  int compared = 0;
  char missing[2048] = {};
  if (std::sscanf(check.c_str(), "%*d %*d %lf %d %2047s", &worst, &compared, missing) != 3 ||
      worst > 1e-9 || std::strcmp(missing, "-") != 0)
    return state.SkipWithError(("the numpy peer does not compute our rows: " + check).c_str());
  long long items = 0;
  for (auto _ : state) {
    if (!RunPeer(common + "200", ns, n, nullptr))
      return state.SkipWithError("the numpy peer did not answer");
    state.SetIterationTime(double(ns) * 1e-9);
    items += n;
  }
  state.SetItemsProcessed(items);
  state.counters["rows_checked"] = compared;
  state.counters["worst_difference"] = worst;
}
BENCHMARK(BM_LinkBudgetNumpy)->UseManualTime()->Iterations(1);

// What a user runs: REPORT of the "Link Budget" style over the day (the link's access windows)
// at a step of 2, 1, 0.5 and 0.25 s through the remote commands, saved to a file. Items: the
// rows the file holds. Beside the numpy peer, which is handed the geometry.
void BM_LinkReportSaveAs(benchmark::State& state) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  const double step = 2.0 / double(1 << state.range(0));
  const std::string file = benchrmt::TheWorld().tmp + "/link_budget.txt";
  char cmd[512];
  std::snprintf(cmd, sizeof cmd,
                "REPORT */Satellite/s1/Transmitter/t SAVEAS \"Link Budget\" %s "
                "*/Facility/f/Receiver/r \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\" "
                "%g\n",
                file.c_str(), step);
  long long rows = 0, allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    if (!Say(cmd)) return state.SkipWithError("REPORT failed");
    allocs += pyx_bench::Allocs() - before;
    state.PauseTiming();
    // the rows: the lines that begin with the day of a sample time
    FILE* f = std::fopen(file.c_str(), "r");
    char line[1024];
    while (f && std::fgets(line, sizeof line, f))
      rows +=
          std::strncmp(line, "1 Jul 2026", 10) == 0 || std::strncmp(line, "2 Jul 2026", 10) == 0;
    if (f) std::fclose(f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(rows);
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["allocs_per_item"] = rows ? double(allocs) / double(rows) : 0;
}
BENCHMARK(BM_LinkReportSaveAs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The day's access between the receiver and the transmitter: line of sight alone, then with
// a minimum Eb/No.
void Access(benchmark::State& state, bool ebno) {
  if (!L().ok) return state.SkipWithError("the link could not be set up");
  Say(ebno ? "SETCONSTRAINT */Facility/f/Receiver/r MINEBNO 9\n"
           : "SETCONSTRAINT */Facility/f/Receiver/r MINEBNO OFF\n");
  int64_t points = 0;
  for (auto _ : state) {
    // each round computes afresh
    Say("REMOVEALLACCESS */\n");
    QoIvGridPointCount() = 0;
    if (!Say("ACCESS */Facility/f/Receiver/r */Satellite/s1/Transmitter/t\n"))
      return state.SkipWithError("ACCESS failed");
    points += QoIvGridPointCount();
  }
  state.SetItemsProcessed(state.iterations());
  // the state-table points the search visited (of all its stages)
  state.counters["grid_points"] = double(points) / double(state.iterations());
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
  *g->grid =
      QoTAntPatGrid{100, 100, 0.0, 2 * M_PI, 0.0, 0.6, nullptr, nullptr, nullptr, nullptr, 0};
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

// Like for like: our budget and the peer's from the same ranges, range rates and elevations;
// then the whole of Link Information (its geometry from the state tables included) beside the
// same peer, which is handed that geometry.
const bool kPairs = pyx_bench::AddPair("Budget from the same ranges, a day at 10 s",
                                       "BM_LinkBudgetFromRanges", "numpy budget of the ranges",
                                       "BM_LinkBudgetNumpy/iterations:1/manual_time") &&
                    pyx_bench::AddPair("Link Information with its geometry", "BM_LinkInfoDay",
                                       "numpy budget (geometry handed)",
                                       "BM_LinkBudgetNumpy/iterations:1/manual_time") &&
                    pyx_bench::AddPair("REPORT SAVEAS of the link at 0.25 s (command path)",
                                       "BM_LinkReportSaveAs/3", "numpy budget (geometry handed)",
                                       "BM_LinkBudgetNumpy/iterations:1/manual_time") &&
                    pyx_bench::AddPair("Access search: Eb/No vs line of sight", "BM_AccessEbNo",
                                       "line of sight", "BM_AccessLineOfSight");

}  // namespace
