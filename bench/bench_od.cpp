// Orbit determination: one pass of our engine's execution program over seed 1 of the
// simulated truth (tests/data/od/od_truth, 2 868 measurements of two days), and the run to
// convergence (passes from a state 100 m and 0.1 m/s off, each from the last one's estimate,
// until the weighted RMS moves by 2 percent or less, as the system's passes decide), beside
// python3-scipy's least_squares over the truth script's own propagator and measurement
// model (bench/peers/od_least_squares.py) from the same state to the same tolerance; then
// the system's reader of the execution printout on printouts of 10^4 and 10^5 residual
// points (the time per point should not grow).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/od/QoScOD.h"

namespace {

namespace fs = std::filesystem;

// Times orbit determination by an external program, by a Python peer, and the reading of its
// printout. Folder holds the scratch files: Cards writes the input for a starting state, and Exec
// runs the program there and takes the new state and weighted RMS from its printout. One benchmark
// repeats a single pass from the same offset state, while another feeds each estimate into the
// next pass until the RMS settles. The reading benchmark needs no program, since Printout makes
// its text in memory.
const std::string kSeed =
    std::string(PYX_BENCH_SOURCE_DIR) + "/../tests/data/od/od_truth/seed1.trk";

struct Station {
  int id;
  // Degrees and metres: Cards converts the angles to radians and adds h to a radius in metres.
  double lat, lon, h;
};
const Station kStations[3] = {
    {11, 32.0, -100.0, 1200.0}, {12, 35.0, 139.0, 50.0}, {13, -25.0, 20.0, 900.0}};

// A scratch folder with the engine's files for exec: the interface of the cards, the file
// list, the tracking data.
struct Folder {
  std::string dir;
  Folder() {
    // The process id keeps two runs at the same time out of each other's folder.
    dir = (fs::temp_directory_path() / ("pyx_bench_od_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    fs::copy_file(kSeed, dir + "/merged.df", fs::copy_options::overwrite_existing);
    std::ofstream(dir + "/filist.exc")
        << "06" << dir << "/PE_RunFi.txt\n09" << dir << "/PE_80Col.txt\n11" << dir
        << "/PC_Intf.bin\n61" << dir << "/PE_SEMat.bin\n";
  }
  ~Folder() {
    // With an error code a failed removal is ignored; the other overload would throw from the
    // destructor.
    std::error_code e;
    fs::remove_all(dir, e);
  }
  // The cards of a pass from a state true of the reference date.
  void Cards(const std::array<double, 6>& x) const {
    const std::string env = std::string(PYX_ODENGINE_DIR) + "/env_data/";
    // Opening truncates the file, so a pass sees only its own cards. It is flushed and closed when
    // Cards returns, which has to happen before Exec starts the program.
    std::ofstream f(dir + "/PC_Intf.bin");
    f << "ODE INTERFACE 1\nUNIT 01 " << env << "ephem.dat\nUNIT 02 " << env
      << "tables.dat\nUNIT 12 " << env << "gemt1.gco\nUNIT 40 " << dir << "/merged.df\nCARDS\n";
    char b[256];
    // Writes one card through a shared buffer of 256 bytes; anything longer would be cut. The
    // blanks and widths in the formats set the columns, so they are part of the data, and each
    // argument's type must match its conversion.
    auto card = [&](const char* fmt, auto... v) {
      std::snprintf(b, sizeof b, fmt, v...);
      f << b;
    };
    card("EARTH %1d%1d%1d     %3d%3d    %20.3lf%15.3lf%13.6lf\n", 0, 0, 0, 2, 0, 3.986004418e14,
         6378137.0, 298.257223563);
    card("PLANET   %1d%04d\n", 1, 9999);
    card("PLANET   %1d%04d\n", 1, 301);
    card("STAPOS%1d%1d%1d %4d%3d%3d%4d%20.8f%15.3f%13.1f%8.2f\n", 0, 1, 0, 50, 0, 0, 1800, 0.0, 0.0,
         0.0, 0.0);
    // Turns geodetic latitude, longitude and height into Earth-fixed x, y, z. Here n is the
    // ellipsoid's radius of curvature in the prime vertical, about 6384.1 km at latitude 32
    // degrees, and the factor 1 - e2 applies to z alone.
    for (const Station& s : kStations) {
      // WGS84
      const double a = 6378137.0, fl = 1 / 298.257223563, e2 = fl * (2 - fl),
                   la = s.lat * M_PI / 180, lo = s.lon * M_PI / 180,
                   n = a / std::sqrt(1 - e2 * std::sin(la) * std::sin(la));
      card("ELCUTOFF            %15.6lf\n", 5.0);
      card("%-8s%1d %2d%8d%15.6lf%15.6lf%15.6lf %4d\n", ("f" + std::to_string(s.id)).c_str(), 2, 0,
           s.id, (n + s.h) * std::cos(la) * std::cos(lo), (n + s.h) * std::cos(la) * std::sin(lo),
           (n * (1 - e2) + s.h) * std::sin(la), 0);
      f << "FIXED\n";
    }
    f << "ENDSTA\nENDGLB02111\n";
    card("REFSYS%2d%1d%1d%2d        %20s\n", 19, 4, 9, 0, "0707010000 0.0000000");
    card("SATPAR%1d%1d %1d%4d%3d%7d%20.8lf%15.3lf\n", 0, 0, 0, 0, 2, 1001, 1.0, 1000.0);
    // Each time is exactly 20 characters, so it fills its %20s field; a shorter string would be
    // padded on the left and move the digits.
    card("EPOCH               %20s%20s%20s\n", "070701120000.0000000", "070701120000.0000000",
         "070703120000.0000000");
    // Position goes on the first card and velocity on the second, in the order in which Exec
    // stores them back into x.
    card("ELEMS1%1d%1d  %04d      %20.8lf%20.8lf%20.8lf\n", 1, 0, 300, x[0], x[1], x[2]);
    card("ELEMS2              %20.8lf%20.8lf%20.8lf\n", x[3], x[4], x[5]);
    // The diagonal of the starting covariance. As variances, 1e8 and 100 mean sigmas of 10 km and
    // 10 m/s, loose beside the offset of Off. The cards below give the upper triangle row by row,
    // at most four values a card: the six of row 1 take cards 10 and 11, the five of row 2 take 20
    // and 21, and row 6 has one.
    const double kVar[6] = {1e8, 1e8, 1e8, 100, 100, 100};
    card("VARCOV %1d%1d %2d     %7d%20.4lf%15.4lf%13.4lf%8.4lf\n", 1, 1, 10, 1001, kVar[0], 0.0,
         0.0, 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf%15.4lf\n", 1, 1, 11, 1001, 0.0, 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf%15.4lf%13.4lf%8.4lf\n", 1, 1, 20, 1001, kVar[1], 0.0,
         0.0, 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf\n", 1, 1, 21, 1001, 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf%15.4lf%13.4lf%8.4lf\n", 1, 1, 30, 1001, kVar[2], 0.0,
         0.0, 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf%15.4lf%13.4lf\n", 1, 1, 40, 1001, kVar[3], 0.0, 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf%15.4lf\n", 1, 1, 50, 1001, kVar[4], 0.0);
    card("VARCOV %1d%1d %2d     %7d%20.4lf\n", 1, 1, 60, 1001, kVar[5]);
    card("%6s%8d%3d%7d%20.8lf%15s%13s%8.6lf\n", "MBIAS ", 11, 51, 0, 0.0, "", "", 100.0);
    card("EDIT  %1d%1d                %20.8lf%15.3lf             %8.2lf\n", 0, 0, 3.5, 200.0, 0.02);
    f << "DATA\nSELECT\nPREPRO\n";
    const std::pair<int, double> kSig[4] = {{51, 5.0}, {52, 0.1}, {17, 36.0}, {18, 36.0}};
    for (const auto& [code, s] : kSig)
      card("SIGMA %8d%1d%2d%7d      %10.8lf          %10.8lf\n", 0, 0, code, 0, s, s);
    f << "ENDARC\n";
  }
  // Runs exec; the new state and the weighted RMS from its printout.
  bool Exec(std::array<double, 6>& x, double& wrms) const {
    // The program is started inside the folder because filist.exc lies there, and the quotes keep
    // paths with blanks whole.
    const std::string cmd = "cd '" + dir + "' && '" + PYX_ODENGINE_DIR + "/bin/exec' > /dev/null";
    // On this failure x and wrms keep the values the caller passed in.
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(dir + "/PE_RunFi.txt");
    static const char* kWords[6] = {"0XPOS", "0YPOS", "0ZPOS", "0XVEL", "0YVEL", "0ZVEL"};
    bool normal = false;
    // Lines are read to the end and later matches overwrite earlier ones, so the values that
    // remain are the last printed.
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("NUMBER OF WEIGHTED", 0) == 0)
        wrms = std::atof(l.substr(l.rfind('=') + 1).c_str());
      if (l.rfind("0Normal", 0) == 0) normal = true;
      for (int i = 0; i < 6; ++i)
        if (l.rfind(kWords[i], 0) == 0) {
          // The value wanted stands two lines below the heading, hence two reads; atof then takes
          // the first number on that line.
          std::getline(in, l);
          std::getline(in, l);
          x[size_t(i)] = std::atof(l.c_str());
        }
    }
    // Without the normal-end line the pass counts as failed, although x and wrms may already have
    // been overwritten.
    return normal;
  }
};

// The position offsets 60, -64, 48 have length 100 m (3600 + 4096 + 2304 = 10000), and the
// velocity offsets -0.06, 0.048, 0.064 have length 0.1 m/s.
std::array<double, 6> Off() {
  return {7000.0e3 + 60.0, -64.0, 48.0, -0.06, 6.0e3 + 0.048, 4.5e3 + 0.064};
}

void BM_OdExecPass(benchmark::State& state) {
  Folder f;
  for (auto _ : state) {
    // Set again on each iteration, since Exec overwrites x; otherwise later iterations would start
    // from a better state and not repeat the same pass.
    std::array<double, 6> x = Off();
    double wrms = 0;
    f.Cards(x);
    if (!f.Exec(x, wrms)) state.SkipWithError("exec failed");
  }
}

void BM_OdRunToConvergence(benchmark::State& state) {
  Folder f;
  int passes = 0;
  for (auto _ : state) {
    std::array<double, 6> x = Off();
    double wrms = 0, last = 0;
    passes = 0;
    for (; passes < 19; ++passes) {
      f.Cards(x);
      if (!f.Exec(x, wrms)) {
        state.SkipWithError("exec failed");
        break;
      }
      // The first pass has no earlier RMS to compare with, and wrms > 0 guards the division. A
      // move from 1.05 to 1.04 is 0.96 percent and stops the run; from 2.0 to 1.0 it is 100
      // percent and the passes go on.
      if (passes > 0 && wrms > 0 && std::fabs(wrms - last) / wrms * 100.0 <= 2.0) break;
      last = wrms;
    }
    state.counters["wrms"] = wrms;
  }
  // The index starts at 0, so a run that settles at index 2 reports 3 passes.
  state.counters["passes"] = passes + 1;
}

// The peer: a child that times its own run (CPU seconds on its first line).
void BM_OdPeerLeastSquares(benchmark::State& state) {
  for (auto _ : state) {
    const std::string cmd = "/usr/bin/python3 '" + std::string(PYX_BENCH_SOURCE_DIR) +
                            "/peers/od_least_squares.py' '" + kSeed + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    double secs = -1, wrms = 0;
    int evals = 0;
    // All three numbers must be read; a child that fails to start or prints less is reported as an
    // error.
    if (!p || std::fscanf(p, "%lf %d %lf", &secs, &evals, &wrms) != 3)
      state.SkipWithError("the peer did not run");
    if (p) ::pclose(p);
    // Reports the child's own figure, so the time spent here starting the shell and waiting is
    // left out.
    state.SetIterationTime(secs);
    state.counters["evaluations"] = evals;
    state.counters["wrms"] = wrms;
  }
}

// Builds four sections, one for each measurement name, with a quarter of the points in each: 10000
// points give 2500 lines a section.
std::string Printout(int points) {
  std::string s = "1 OBSERVATION RESIDUALS FOR ARC 1001 AT ARC ITERATION 0 OF GLOBAL ITERATION 1\n";
  static const char* kNames[4] = {"2W RANGE  ", "2W RRATE  ", "AZIMUTH   ", "ELEVATN   "};
  char b[200];
  for (int k = 0; k < 4; ++k) {
    // The heading is laid out by column on a line of blanks. Each replaced length equals the
    // length of its text, which is why the names are padded to 10; otherwise the later fields
    // would shift.
    std::string h(100, ' ');
    h.replace(1, 7, "STA-SAT");
    h.replace(35, 10, kNames[k]);
    h.replace(49, 2, "11");
    h.replace(61, 4, "1001");
    s += h + "\n DATE     HHMM   SECONDS\n";
    for (int i = 0; i < points / 4; ++i) {
      const int t = i / 2;  // every half second from 12:00, within the day
      // The clock field is built as hours times 100 plus minutes: i = 7201 gives t = 3600, so 1300
      // and 0.5 s. With 100000 points the last line of a section, i = 24999, is at 1528 and 19.5
      // s.
      std::snprintf(b, sizeof b, " %08d %04d %9.6f%20.9f%15.4f%12.3f%c%14.6f%11.6f\n", 20070701,
                    1200 + (t / 3600) * 100 + (t / 60) % 60, double(t % 60) + 0.5 * (i % 2),
                    1234.5 + i, 0.5, 0.1, ' ', 30.0, 120.0);
      s += b;
    }
  }
  return s + "1 END OF RESIDUALS\n0Normal end of run\n";
}

void BM_OdReadResiduals(benchmark::State& state) {
  // Built before the loop, so only the reading is timed.
  const std::string text = Printout(int(state.range(0)));
  for (auto _ : state) {
    // A fresh scenario for each run, so residuals do not pile up from one reading to the next; the
    // list is deleted below for the same reason.
    QoTODScenario sc{};
    int32_t normal = 0, error = 0;
    KELMXPReadPrintout(text, &sc, &normal, &error);
    if (!normal || error) state.SkipWithError("the printout was not read");
    QoErr e = 0;
    benchmark::DoNotOptimize(sc.residuals);
    if (sc.residuals) QoUtListDelete(sc.residuals, e);
  }
  // Gives a rate in points per second, which can be compared directly between the two sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// The iteration count is fixed because each one runs an external program; the repetitions show the
// spread instead.
BENCHMARK(BM_OdExecPass)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_OdRunToConvergence)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// UseManualTime makes the library report the value given to SetIterationTime in place of its own
// clock.
BENCHMARK(BM_OdPeerLeastSquares)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_OdReadResiduals)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
