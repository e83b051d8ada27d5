// States per second of the SGP4/SDP4 model: 10 000 element sets x 1 440 times (one day at
// a minute), near Earth and deep space apart, in the default (revised) model and in the
// original one; the cost of turning a day's path at 60 s into the Earth-fixed frame (one
// rotation carried from the epoch, or a rotation at each time at UT1, as the driver does);
// then the catalogue-like mix of 400 near-Earth
// and 200 deep-space sets beside its peers in the same run, their passes alternating with
// ours: satellite.js under node (npm, installed by scripts/bench into build/peers) and
// python3-sgp4 (Debian; pure Python is slow, so it takes 30 sets of the same mix: the rate
// per state does not depend on their number), by its Satrec one state at a time and by its
// SatrecArray over all sets and times at once. Each peer is a child kept running that times
// its own passes in CPU time, as ours are. The mix runs under the default form (the 2006
// revision of the published model with WGS-72, the one the peers compute) and the original
// one, and the worst distance of our states from satellite.js's is given in metres (agree_m).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench/bench_peer.h"
#include "../bench/sgp4_mix.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "platform/PxDirs.h"
#include "time/QoUtDate.h"

namespace {
constexpr int kSets = 10000;
constexpr int kTimes = 1440;

QoTTleElem Parse(const std::string& l1, const std::string& l2) {
  QoTTle t{};
  strncpy(t.line1, l1.c_str(), 79);
  strncpy(t.line2, l2.c_str(), 79);
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&t, &e, err);
  e.epoch = 0.0;
  e.second = (kTimes - 1) * 60.0;
  e.third = 60.0;
  return e;
}

std::vector<QoTTleElem> Mix(const char* const (*bases)[2], int nb) {
  std::vector<QoTTleElem> sets(kSets);
  std::string l1, l2;
  for (int k = 0; k < kSets; ++k) {
    Sgp4MixSet(bases[k % nb], k, l1, l2);
    sets[k] = Parse(l1, l2);
  }
  return sets;
}

long long Run(const std::vector<QoTTleElem>& sets) {
  static std::vector<double> t(kTimes), r(3 * kTimes), v(3 * kTimes);
  long long states = 0;
  for (const QoTTleElem& e : sets) {
    int32_t n = kTimes;
    QoErr err = 0;
    QoAsMSGP4Eval(&e, t.data(), r.data(), v.data(), &n, 0, err);
    states += n;
  }
  benchmark::DoNotOptimize(r.data());
  return states;
}

// The form of a benchmark argument: 0 the default (revised), 1 the original.
void UseForm(int64_t which) {
  QoAsMSGP4SetForm(which ? QO_AS_MSGP4_ORIGINAL : QO_AS_MSGP4_REVISED);
}

void Time(benchmark::State& state, const std::vector<QoTTleElem>& sets) {
  UseForm(state.range(0));
  state.SetLabel(state.range(0) ? "original" : "revised (default)");
  long long states = 0, allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    states += Run(sets);
    allocs += pyx_bench::Allocs() - before;
  }
  state.SetItemsProcessed(states);
  state.counters["allocs_per_item"] =
      states ? static_cast<double>(allocs) / static_cast<double>(states) : 0.0;
  UseForm(0);
}

void BM_Sgp4NearEarth(benchmark::State& state) {
  static const auto sets = Mix(kSgp4NearEarth, 5);
  Time(state, sets);
}
void BM_Sgp4DeepSpace(benchmark::State& state) {
  static const auto sets = Mix(kSgp4DeepSpace, 4);
  Time(state, sets);
}
BENCHMARK(BM_Sgp4NearEarth)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1)
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_Sgp4DeepSpace)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1)
    ->Arg(0)
    ->Arg(1);

// A day's path at 60 s (1 441 states), positions and velocities as the driver turns them;
// arg 0 the rotation carried from the epoch, arg QO_AS_METE_UT1 the one of each time.
void BM_Sgp4PathToFixed(benchmark::State& state) {
  QoErr err = 0;
  const std::string eop = pyx::platform::homeDir() + "/PyxData/CentralBodies/Earth/EOP.dat";
  QoAsReadEopFile(eop.c_str(), err);
  constexpr int n = 1441;
  const double t0 = QoUtDateJDToEpSec(2459000.5, err);
  std::vector<double> times(n), p(3 * n), v(3 * n), fp(3 * n), fv(3 * n);
  for (int i = 0; i < n; ++i) {
    times[i] = t0 + 60.0 * i;
    const double a = 1.1e-3 * 60.0 * i;
    p[3 * i] = 6.8e6 * std::cos(a), p[3 * i + 1] = 6.8e6 * std::sin(a), p[3 * i + 2] = 1e5;
    v[3 * i] = -7.6e3 * std::sin(a), v[3 * i + 1] = 7.6e3 * std::cos(a), v[3 * i + 2] = 10;
  }
  const int32_t form = static_cast<int32_t>(state.range(0));
  state.SetLabel(form ? "per time at UT1" : "from the epoch");
  double* pp = fp.data();
  double* vv = fv.data();
  for (auto _ : state) {
    QoAsMeTeToFixedArray(p.data(), t0, times.data(), n, form, &pp, err);
    QoAsMeTeToFixedArray(v.data(), t0, times.data(), n, form, &vv, err);
    benchmark::DoNotOptimize(fp.data());
    benchmark::DoNotOptimize(fv.data());
  }
  state.counters["states/s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(n) * state.iterations());
  QoAsEopFree(err);
}
BENCHMARK(BM_Sgp4PathToFixed)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(QO_AS_METE_UT1);

// ---- the mix beside its peers

// The mix's lines: near-Earth set k from base k mod 5 and deep-space set k from base k mod 4,
// two near-Earth sets to one deep-space one.
std::vector<std::string> MixLines(int near, int deep) {
  std::vector<std::string> out;
  std::string l1, l2;
  for (int k = 0, a = 0, b = 0; a < near || b < deep; ++k) {
    const bool isDeep = (k % 3 == 2 && b < deep) || a >= near;
    if (isDeep)
      Sgp4MixSet(kSgp4DeepSpace[b % 4], b, l1, l2), ++b;
    else
      Sgp4MixSet(kSgp4NearEarth[a % 5], a, l1, l2), ++a;
    out.push_back(l1);
    out.push_back(l2);
  }
  return out;
}

std::string WriteLines(const std::vector<std::string>& lines, const char* name) {
  std::string path =
      std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
  std::fclose(f);
  return path;
}

// A peer program kept running, spoken to by lines.
struct Child {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
  std::string why;
  Child(const std::vector<std::string>& argv) {
    int in[2], out[2];
    // close-on-exec: another peer started later must not hold this one's input open
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      why = "no pipe";
      return;
    }
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to = fdopen(in[1], "w");
    from = fdopen(out[0], "r");
  }
  ~Child() {
    if (to) std::fclose(to);  // the peer ends at the end of its input
    if (from) std::fclose(from);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  bool Ask(const std::string& line, std::string& answer) {
    if (!to || !from) return false;
    std::fprintf(to, "%s\n", line.c_str());
    std::fflush(to);
    char buf[512];
    if (!std::fgets(buf, sizeof buf, from)) return false;
    answer = buf;
    return true;
  }
};

std::string SourceDir() { return PYX_BENCH_SOURCE_DIR; }

std::string SatelliteJsModule() {
  const char* dir = std::getenv("PYX_PEERS");
  return std::string(dir ? dir : PYX_BENCH_PEERS_DIR) + "/node_modules/satellite.js/dist/index.js";
}

struct MixWorld {
  std::vector<QoTTleElem> sets;  // 400 near Earth, 200 deep space
  std::vector<std::string> lines;
  std::string file, smallFile;
  Child* js = nullptr;
  Child* py = nullptr;
  MixWorld() {
    signal(SIGPIPE, SIG_IGN);  // a peer that died answers nothing, it does not end us
    lines = MixLines(400, 200);
    for (size_t i = 0; i + 1 < lines.size(); i += 2) sets.push_back(Parse(lines[i], lines[i + 1]));
    file = WriteLines(lines, "pyx_sgp4_mix600_");
    smallFile = WriteLines(MixLines(20, 10), "pyx_sgp4_mix30_");
    if (std::filesystem::exists(SatelliteJsModule()))
      js = new Child({"node", SourceDir() + "/peers/sgp4_satellitejs.mjs", SatelliteJsModule(),
                      file, std::to_string(kTimes)});
    py = new Child({"/usr/bin/python3", SourceDir() + "/peers/sgp4_python.py", smallFile,
                    std::to_string(kTimes)});
  }
  ~MixWorld() {
    delete js;
    delete py;
    std::remove(file.c_str());
    std::remove(smallFile.c_str());
  }
};

MixWorld& TheMix() {
  static MixWorld w;
  return w;
}

// The worst distance of our states from satellite.js's over a few sets and times, metres.
double Agreement(MixWorld& w) {
  if (!w.js) return -1;
  double worst = 0;
  std::vector<double> t(kTimes), r(3 * kTimes), v(3 * kTimes);
  for (size_t k = 0; k < w.sets.size(); k += 37) {
    int32_t n = kTimes;
    QoErr err = 0;
    QoAsMSGP4Eval(&w.sets[k], t.data(), r.data(), v.data(), &n, 0, err);
    for (int m : {0, 1, 719, 1439}) {
      if (m >= n) continue;
      std::string a;
      double x = 0, y = 0, z = 0;
      if (!w.js->Ask("pos " + std::to_string(k) + " " + std::to_string(m), a) ||
          std::sscanf(a.c_str(), "%lf %lf %lf", &x, &y, &z) != 3)
        return -1;
      const double dx = r[3 * m] - 1e3 * x, dy = r[3 * m + 1] - 1e3 * y,
                   dz = r[3 * m + 2] - 1e3 * z;
      worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  return worst;
}

void BM_Sgp4Mix(benchmark::State& state) {
  MixWorld& w = TheMix();
  Time(state, w.sets);
  UseForm(state.range(0));
  state.counters["agree_m"] = Agreement(w);
  UseForm(0);
}
BENCHMARK(BM_Sgp4Mix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void Peer(benchmark::State& state, Child* c, const char* ask = "run") {
  if (!c) return state.SkipWithError("satellite.js is not installed (scripts/bench installs it)");
  long long states = 0;
  for (auto _ : state) {
    std::string a;
    long long ns = 0, n = 0;
    if (!c->Ask(ask, a) || std::sscanf(a.c_str(), "%lld %lld", &ns, &n) != 2)
      return state.SkipWithError("the peer did not answer");
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    states += n;
  }
  state.SetItemsProcessed(states);
}
void BM_Sgp4MixSatelliteJs(benchmark::State& state) { Peer(state, TheMix().js); }
void BM_Sgp4MixPython(benchmark::State& state) { Peer(state, TheMix().py); }
// its SatrecArray: one call for every set and time
void BM_Sgp4MixPythonArray(benchmark::State& state) { Peer(state, TheMix().py, "array"); }
BENCHMARK(BM_Sgp4MixSatelliteJs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Sgp4MixPython)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sgp4MixPythonArray)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

const bool kPairs =
    pyx_bench::AddPair("SGP4 mix, revised (default)", "BM_Sgp4Mix/0/iterations:2", "satellite.js",
                       "BM_Sgp4MixSatelliteJs/iterations:2/manual_time") &&
    pyx_bench::AddPair("SGP4 mix, original", "BM_Sgp4Mix/1/iterations:2", "satellite.js",
                       "BM_Sgp4MixSatelliteJs/iterations:2/manual_time") &&
    pyx_bench::AddPair("SGP4 mix, revised (default)", "BM_Sgp4Mix/0/iterations:2", "python3-sgp4",
                       "BM_Sgp4MixPython/iterations:1/manual_time") &&
    pyx_bench::AddPair("SGP4 mix, original", "BM_Sgp4Mix/1/iterations:2", "python3-sgp4",
                       "BM_Sgp4MixPython/iterations:1/manual_time") &&
    pyx_bench::AddPair("SGP4 mix, revised (default)", "BM_Sgp4Mix/0/iterations:2",
                       "python3-sgp4 SatrecArray",
                       "BM_Sgp4MixPythonArray/iterations:1/manual_time") &&
    pyx_bench::AddPair("SGP4 mix, revised (default)", "BM_Sgp4Mix/0/iterations:2", "original",
                       "BM_Sgp4Mix/1/iterations:2") &&
    pyx_bench::AddPair("near Earth, revised (default)", "BM_Sgp4NearEarth/0/iterations:1/repeats:1",
                       "original", "BM_Sgp4NearEarth/1/iterations:1/repeats:1") &&
    pyx_bench::AddPair("deep space, revised (default)", "BM_Sgp4DeepSpace/0/iterations:1/repeats:1",
                       "original", "BM_Sgp4DeepSpace/1/iterations:1/repeats:1") &&
    pyx_bench::AddPair("a day's path to fixed, per time at UT1", "BM_Sgp4PathToFixed/2",
                       "rotation carried from the epoch", "BM_Sgp4PathToFixed/0");

}  // namespace
