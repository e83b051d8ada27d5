// Received Entity States per second: 10 000 PDUs of 1 000 entities read from a loopback
// socket and dispatched (header, exercise check, body, filter, entity look-up) up to the
// entity object's DISProcessPDU, beside a floor that only reads the datagrams and beside
// open-dis (npm, under node, installed by scripts/bench into build/peers) decoding the same
// PDUs from memory. The datagrams of a batch are sent with the timer stopped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench/bench_peer.h"
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISIO.h"
#include "addons/dis/QoDISPDU.h"
#include "addons/dis/QoUtIO.h"
#include "core/QoUtObject.h"

namespace {

// Times how fast received PDUs get from a UDP socket to a stub DISProcessPDU that only counts
// them. World builds the object tree, the DIS state, the sockets and the encoded images once, and
// TheWorld hands out that one instance. Run sends a batch untimed and then calls a step once per
// datagram, so a step must take exactly one datagram off the socket. The peer is measured through
// Child, which writes a request line to a node process and reads one answer line back.
constexpr int kEntities = 1000;
constexpr int kPdus = 10000;
constexpr int kBatch = 500;
constexpr const char* kScen = "/Application/PYX/Scenario/s1";

long long g_processed = 0;
double Clock() { return 1781786415.5; }

QoWord Data(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
QoWord Processed(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++g_processed;
  return 0;
}
const QoTMethod kApp[] = {{"NEW", Data, 0}};
const QoTMethod kScenario[] = {{"NEW", Data, 0}};
const QoTMethod kAircraft[] = {{"NEW", Data, 0}, {"DISProcessPDU", Processed, 0}};

struct World {
  QoTDISInfo* info = nullptr;
  QoTUtIOChannel* in = nullptr;
  int peer = -1;
  sockaddr_in to{};
  std::vector<std::vector<unsigned char>> images;
  std::vector<QoTDISEState> images_estate;
  std::string file;
  World() {
    // Applies to the whole process: writing to a peer that has exited then fails quietly and Ask
    // returns false, instead of the signal killing the benchmark.
    signal(SIGPIPE, SIG_IGN);
    QoDISSetClock(Clock);
    QoErr e = 0;
    QoUtObjectInit(e);
    QoUtDefineClass("Application", kApp, 1, e);
    QoUtDefineClass("Scenario", kScenario, 1, e);
    QoUtDefineClass("Aircraft", kAircraft, 2, e);
    QoTHandle top = QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("Application", e), e);
    QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("Scenario", e), e);
    QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("Aircraft", e), e);
    for (int i = 0; i < 3; ++i) QoUtPopGroup(e);
    QoUtBuildClassTree(top, e);
    QoUtCreateInst("/Application", "PYX", e);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", e);
    info = QoDISInfoNew(kScen, e);
    const int32_t n[7] = {1, 2, 225, -1, -1, -1, -1};
    QoDISAddEntityTypeDef(info, n, "Aircraft", nullptr);
    QoDISAddFilter(info, "7", "*", "*");
    // 8 MiB. A whole batch of 500 datagrams waits in the socket before the first read, so the
    // buffer must hold it all; whatever overflows is dropped and a later read finds nothing.
    info->rBufferSize = 8 << 20;
    QoUtIOOpenUdpIn(&in, nullptr, 0, "127.0.0.1", 0, info->rBufferSize);
    in->timeout = -1;  // as input processing reads it: after the loop has seen data
    int32_t st = 0;
    const int port = QoUtIOGetPort(in, &st);
    peer = socket(AF_INET, SOCK_DGRAM, 0);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    auto* rec = new QoTDISPduRec{};
    for (int k = 0; k < kPdus; ++k) {
      rec->version = 5;
      rec->exercise = 1;
      rec->type = 1;
      rec->family = 1;
      rec->timestamp = (static_cast<uint32_t>(k) << 8) | 1u;
      QoTDISEState& s = rec->estate;
      s = QoTDISEState{};
      s.site = 1;
      // % and / bind equally from the left, so this is (k % 1000) / 100. PDU 1234 gives 234, hence
      // application 3, entity 35 and marking E234; the ids repeat after 1000 PDUs.
      s.application = static_cast<uint16_t>(1 + k % kEntities / 100);
      s.entity = static_cast<uint16_t>(1 + k % 100);
      s.force = 1;
      s.entityType = {1, 2, 225, 1, 3, 4, 0};
      s.location[0] = 6.4e6 + k;
      s.linearVelocity[0] = 200.0f;
      s.drAlgorithm = 4;
      s.markingCharSet = 1;
      std::snprintf(s.marking, sizeof s.marking, "E%d", k % kEntities);
      QoDISPduGenerate(info, rec);
      images.emplace_back(rec->octets, rec->octets + rec->length);
      images_estate.push_back(s);
    }
    delete rec;
    // the entities' objects exist: every PDU goes to one (their creation is no part of the rate)
    for (int k = 0; k < kEntities; ++k) {
      const std::string name = "E" + std::to_string(k);
      QoUtCreateInst("/Application/PYX/Scenario/s1/Aircraft", name.c_str(), e);
      char id[20];
      QoDISEntityIdText(&images_estate[k], id);
      QoDISRestoreEntity(info, id, (std::string(kScen) + "/Aircraft/" + name).c_str(),
                         &images_estate[k].entityType, nullptr);
    }
    file = (std::filesystem::temp_directory_path() / "pyx_dis_images.bin").string();
    FILE* f = std::fopen(file.c_str(), "wb");
    // Images go back to back with no separator or count, so a reader has to find the end of each
    // PDU from the PDU itself.
    for (const auto& i : images) std::fwrite(i.data(), 1, i.size(), f);
    std::fclose(f);
  }
  // first + kBatch must not pass kPdus; Run keeps to this because 10000 is a multiple of 500,
  // giving 20 batches.
  void SendBatch(int first) {
    for (int k = first; k < first + kBatch; ++k)
      sendto(peer, images[k].data(), images[k].size(), 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

template <class Step>
void Run(benchmark::State& state, Step step) {
  World& w = TheWorld();
  long long allocs = 0;
  for (auto _ : state) {
    for (int first = 0; first < kPdus; first += kBatch) {
      state.PauseTiming();
      w.SendBatch(first);
      state.ResumeTiming();
      const long long before = pyx_bench::Allocs();
      for (int k = 0; k < kBatch; ++k) step(w);
      allocs += pyx_bench::Allocs() - before;
    }
  }
  pyx_bench::Finish(state, allocs, kPdus);
}

void BM_DisReadDispatch(benchmark::State& state) {
  const long long before = g_processed;
  Run(state, [](World& w) {
    if (QoDISPduRead(w.info, w.in, w.info->rxPdu) == 0) QoDISPduDispatch(w.info, w.info->rxPdu);
  });
  // 1.0 means each PDU sent reached the object: two iterations with 20000 calls give 20000 /
  // 20000. A lower figure shows PDUs lost or rejected on the way.
  state.counters["reached"] =
      static_cast<double>(g_processed - before) / (state.iterations() * double(kPdus));
}
void BM_DisReadOnly(benchmark::State& state) {
  Run(state, [](World& w) {
    char buf[QO_DIS_PDU_MAX];
    int32_t len = sizeof buf;
    QoUtIORead(w.in, 0, buf, &len);
    benchmark::DoNotOptimize(buf[0]);
  });
}
BENCHMARK(BM_DisReadDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisReadOnly)->Unit(benchmark::kMillisecond);

// A peer program kept running, spoken to by lines.
struct Child {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
  explicit Child(const std::vector<std::string>& argv) {
    int in[2], out[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would hide
    // end of file from it. dup2 clears the flag on descriptors 0 and 1.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end closed, fgets in Ask gets end of file if the child
    // dies, rather than blocking.
    close(out[1]);
    to = fdopen(in[1], "w");
    from = fdopen(out[0], "r");
  }
  ~Child() {
    if (to) std::fclose(to);
    if (from) std::fclose(from);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  bool Ask(const char* line, std::string& answer) {
    if (!to || !from) return false;
    std::fprintf(to, "%s\n", line);
    // A stream on a pipe is fully buffered; without the flush the request would stay here while
    // fgets waits for its answer.
    std::fflush(to);
    char buf[256];
    if (!std::fgets(buf, sizeof buf, from)) return false;
    answer = buf;
    return true;
  }
};

std::string OpenDisModule() {
  const char* dir = std::getenv("PYX_PEERS");
  return std::string(dir ? dir : PYX_BENCH_PEERS_DIR) + "/node_modules/open-dis/dist/dis6.min.js";
}

void BM_DisOpenDisDecode(benchmark::State& state) {
  // Started once and kept across repeated calls. Building the argument list calls TheWorld, so the
  // image file is written before node starts.
  static Child* c =
      std::filesystem::exists(OpenDisModule())
          ? new Child({"node", std::string(PYX_BENCH_SOURCE_DIR) + "/peers/dis_opendis.js",
                       OpenDisModule(), TheWorld().file})
          : nullptr;
  if (!c) return state.SkipWithError("open-dis is not installed (scripts/bench installs it)");
  long long pdus = 0;
  for (auto _ : state) {
    std::string a;
    long long ns = 0, n = 0;
    // The answer must hold two integers, nanoseconds and then PDUs: "50000000 10000" records 0.05
    // s and adds 10000 items.
    if (!c->Ask("run", a) || std::sscanf(a.c_str(), "%lld %lld", &ns, &n) != 2)
      return state.SkipWithError("the peer did not answer");
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    pdus += n;
  }
  state.SetItemsProcessed(pdus);
}
BENCHMARK(BM_DisOpenDisDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

// UseManualTime makes the library append /manual_time to the name, so the pair has to spell it
// that way. With &&, the second pair is added only if the first call returned true.
const bool kPairs = pyx_bench::AddPair("Entity States read and dispatched", "BM_DisReadDispatch",
                                       "open-dis decoding", "BM_DisOpenDisDecode/manual_time") &&
                    pyx_bench::AddPair("Entity States read and dispatched", "BM_DisReadDispatch",
                                       "floor: read only", "BM_DisReadOnly");

}  // namespace
