/*
 * Shares a run among processes started by an MPI launcher, reaching MPI through four functions
 * looked up in a module at run time. ClusterStart fills the one Cluster record, and the exchanges
 * read rank, size and entry points from it; while it is not started, or holds a single process,
 * the same calls take a local branch. ClusterAgree collects one vote per process, and in a spread
 * run a failed verdict is kept, after which agreements and gathers return without communicating.
 * Agreements and gathers are collective, so every process must make them in the same order. The
 * work split needs no exchange, since it depends on its arguments alone.
 */
#include "platform/PxCluster.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/PxDirs.h"
#include "platform/PyxLibrary.h"

namespace pyx {
namespace {

using StartFn = int (*)(int*, int*, char*, size_t);
using AllgatherFn = int (*)(const void*, size_t, void*, char*, size_t);
using AllgathervFn = int (*)(const void*, size_t, void*, const int*, const int*, char*, size_t);
using FinishFn = void (*)();

// The defaults describe a lone process, rank 0 of 1, so rank and size can be read before or
// without a start. The four pointers are set together and used only once started is true.
struct Cluster {
  bool started = false;
  int rank = 0;
  int size = 1;
  StartFn start = nullptr;
  AllgatherFn allgather = nullptr;
  AllgathervFn allgatherv = nullptr;
  FinishFn finish = nullptr;
  ClusterCounts counts;
  bool stopped = false;  // an agreement failed: nothing is exchanged again
  // The verdict that set stopped; each later ClusterAgree hands it out again.
  ClusterVote stop;
};

Cluster& The() {
  static Cluster c;
  return c;
}

// the program's start, for the trace
const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();

// One vote on the wire: fixed size, so that every process's record lines up.
struct WireVote {
  int32_t rank;
  int32_t ok;
  char where[120];
  char reason[376];
};
// 4 + 4 + 120 + 376 = 504, so there is no padding. A change to either text length must be carried
// into this number.
static_assert(sizeof(WireVote) == 504, "a vote is one fixed record");

// Cuts to size - 1 bytes and always ends the text with a zero: a field of 120 holds at most 119
// bytes of text. size must be at least 1, as size - 1 would wrap at 0.
void CopyCut(char* to, size_t size, const std::string& from) {
  const size_t n = std::min(size - 1, from.size());
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

std::string ModulePath() { return platform::programDir() + "/pyx_mpi.so"; }

// A failed exchange leaves the processes out of step: nothing sound can follow, and the
// launcher ends the others when one ends this way.
[[noreturn]] void ExchangeFailed(const char* why) {
  std::fprintf(stderr, "pyx: rank %d: %s; the run stops\n", The().rank, why);
  // _Exit runs no atexit handlers and no static destructors, so nothing done at exit can wait for
  // the other processes.
  std::_Exit(3);
}

}  // namespace

// One of these variables with a non-empty value is enough; an empty one counts as unset.
bool ClusterLaunched() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// Does nothing once started. After a failure started is still false, so the process goes on as
// unspread and another call would try again.
bool ClusterStart(std::string& why) {
  why.clear();
  Cluster& c = The();
  if (c.started || !ClusterLaunched()) return true;
  const std::string path = ModulePath();
  std::string e;
  void* lib = LibraryOpen(path, &e);
  if (!lib) {
    if (e.rfind(path + ": ", 0) == 0) e.erase(0, path.size() + 2);  // the loader repeats the file
    why = "cannot load " + path + ": " + (e.empty() ? std::string("unknown error") : e);
    return false;
  }
  c.start = reinterpret_cast<StartFn>(LibrarySymbol(lib, "PxMpiStart"));
  c.allgather = reinterpret_cast<AllgatherFn>(LibrarySymbol(lib, "PxMpiAllgather"));
  c.allgatherv = reinterpret_cast<AllgathervFn>(LibrarySymbol(lib, "PxMpiAllgatherv"));
  c.finish = reinterpret_cast<FinishFn>(LibrarySymbol(lib, "PxMpiFinish"));
  // All four are demanded before the first is called, so the exchanges need not test their
  // pointers.
  if (!c.start || !c.allgather || !c.allgatherv || !c.finish) {
    why = path + " lacks the MPI entry points";
    return false;
  }
  char text[512] = "";
  if (c.start(&c.rank, &c.size, text, sizeof text) != 0) {
    why = text;
    return false;
  }
  c.started = true;
  return true;
}

int ClusterRank() { return The().rank; }
int ClusterSize() { return The().size; }
// A launcher that started just one process also gives false here, and everything then stays local.
bool ClusterSpread() { return The().started && The().size > 1; }

// Clearing the flag makes a second call harmless and turns ClusterSpread false; rank and size keep
// their values.
void ClusterFinish() {
  Cluster& c = The();
  if (!c.started) return;
  c.started = false;
  c.finish();
}

bool ClusterAgree(bool ok, const std::string& where, const std::string& reason, bool sameFailure,
                  ClusterVote* first) {
  Cluster& c = The();
  // The kept failure is answered even to a successful vote, and before anything is counted or
  // sent.
  if (c.stopped) {
    if (first) *first = c.stop;
    return false;
  }
  ++c.counts.agreements;
  std::vector<ClusterVote> votes;
  if (!ClusterSpread()) {
    votes.push_back({c.rank, ok, where, reason});
  } else {
    // Zero-filled, so the bytes behind the two texts are defined when the whole record is sent.
    WireVote mine{};
    mine.rank = c.rank;
    mine.ok = ok ? 1 : 0;
    CopyCut(mine.where, sizeof mine.where, where);
    CopyCut(mine.reason, sizeof mine.reason, reason);
    std::vector<WireVote> all(static_cast<size_t>(c.size));
    char why[512] = "";
    if (c.allgather(&mine, sizeof mine, all.data(), why, sizeof why) != 0) ExchangeFailed(why);
    c.counts.bytesSent += sizeof mine;
    votes.reserve(all.size());
    for (const WireVote& w : all) {
      ClusterVote v;
      v.rank = w.rank;
      v.ok = w.ok != 0;
      // strnlen bounds the read to the field, whatever bytes were received.
      v.where.assign(w.where, strnlen(w.where, sizeof w.where));
      v.reason.assign(w.reason, strnlen(w.reason, sizeof w.reason));
      votes.push_back(std::move(v));
    }
  }
  ClusterVote bad;
  // Each process judges the same votes with the same function, so all reach the same verdict
  // without a second exchange.
  if (ClusterVotesAgree(votes, sameFailure, &bad)) return true;
  // Only a spread run stops for good. Alone, a failure is answered once and the next agreement is
  // judged afresh.
  if (ClusterSpread()) {
    c.stopped = true;
    c.stop = bad;
  }
  if (first) *first = bad;
  return false;
}

bool ClusterStopped() { return The().stopped; }

bool ClusterVotesAgree(const std::vector<ClusterVote>& votes, bool sameFailure,
                       ClusterVote* first) {
  if (votes.empty()) return true;
  const ClusterVote& lead = votes.front();
  bool allOk = true, alike = true;
  for (const ClusterVote& v : votes) {
    allOk = allOk && v.ok;
    alike = alike && v.ok == lead.ok && v.where == lead.where && v.reason == lead.reason;
  }
  // Success alone is not enough: if rank 0 says ok at step A and rank 1 says ok at step B, the
  // processes have parted, and rank 1's vote is the one reported.
  if (allOk && alike) return true;
  if (sameFailure && alike) return true;
  if (first) {
    // the first that failed; else (all succeeded, at different points) the first that
    // stands elsewhere than rank 0
    const ClusterVote* pick = nullptr;
    for (const ClusterVote& v : votes)
      if (!v.ok) {
        pick = &v;
        break;
      }
    if (!pick)
      for (const ClusterVote& v : votes)
        if (v.where != lead.where) {
          pick = &v;
          break;
        }
    *first = pick ? *pick : lead;
  }
  return false;
}

void ClusterShareFor(const std::vector<double>& cost, size_t count, int rank, int size,
                     size_t& begin, size_t& end) {
  // Set first, so that a rank outside 0 to size - 1 gets an empty block.
  begin = end = 0;
  if (size <= 1) {
    end = count;
    return;
  }
  if (rank < 0 || rank >= size) return;
  // The block of rank r ends where the running cost first reaches (r + 1)/size of the whole:
  // each process walks the same sums, so the blocks tile the items without gap or overlap.
  double total = 0;
  // A cost list of another length than count is ignored, which leads to equal counts. Negative and
  // NaN costs count as 0.
  if (cost.size() == count)
    for (double x : cost) total += x > 0 ? x : 0;
  if (!(total > 0)) {
    // no costs: equal counts
    begin = count * static_cast<size_t>(rank) / static_cast<size_t>(size);
    // Multiplying before dividing makes one rank's end the next one's begin: 10 items over 3
    // processes give [0, 3), [3, 6) and [6, 10).
    end = count * static_cast<size_t>(rank + 1) / static_cast<size_t>(size);
    return;
  }
  // The first item of rank r's block. With costs 4, 1, 1, 2 and two processes, want is 4: the
  // middle of item 0 lies at 2, that of item 1 at 4.5, so the edge is 1 and each block costs 4. A
  // heavy item can leave a rank with nothing: costs 10, 1 over three processes give [0, 0), [0, 1)
  // and [1, 2).
  auto edge = [&](int r) -> size_t {
    if (r <= 0) return 0;
    // The outer edges are fixed rather than summed, so rounding cannot lose the last items.
    if (r >= size) return count;
    const double want = total * static_cast<double>(r) / static_cast<double>(size);
    double run = 0;
    for (size_t i = 0; i < count; ++i) {
      const double x = cost[i] > 0 ? cost[i] : 0;
      // the item goes to the block whose share its middle falls in
      if (run + 0.5 * x >= want) return i;
      run += x;
    }
    return count;
  };
  begin = edge(rank);
  end = edge(rank + 1);
}

void ClusterShare(const std::vector<double>& cost, size_t count, size_t& begin, size_t& end) {
  ClusterShareFor(cost, count, ClusterSpread() ? The().rank : 0, ClusterSpread() ? The().size : 1,
                  begin, end);
}

ClusterBlock ClusterGatherJoined(const std::vector<uint8_t>& mine) {
  Cluster& c = The();
  ClusterBlock out;
  if (c.stopped) return out;
  ++c.counts.gathers;
  const size_t n = ClusterSpread() ? static_cast<size_t>(c.size) : 1;
  // The lengths are exchanged before the bytes, since each process must know where every rank's
  // part begins.
  std::vector<uint64_t> sizes(n);
  const uint64_t own = mine.size();
  char why[512] = "";
  if (!ClusterSpread())
    sizes[0] = own;
  else if (c.allgather(&own, sizeof own, sizes.data(), why, sizeof why) != 0)
    ExchangeFailed(why);
  out.at.assign(n + 1, 0);
  // Running sums: sizes 3, 0, 5 give 0, 3, 3, 8, and the rank without bytes has an empty range.
  for (size_t r = 0; r < n; ++r) out.at[r + 1] = out.at[r] + sizes[r];
  const uint64_t total = out.at[n];
  // At least one byte, so the pointer is set even when nobody sent any. The block is not zeroed,
  // as the gather fills it whole.
  out.bytes.reset(new uint8_t[std::max<uint64_t>(total, 1)]);
  if (!ClusterSpread()) {
    if (own) std::memcpy(out.bytes.get(), mine.data(), own);
    return out;
  }
  const size_t self = static_cast<size_t>(c.rank);
  std::vector<int> counts(n), offsets(n);
  // The total is tested, not each size, because the offsets are ints too.
  if (total <= static_cast<uint64_t>(INT_MAX)) {
    // one exchange straight into the block
    for (size_t r = 0; r < n; ++r) {
      counts[r] = static_cast<int>(sizes[r]);
      offsets[r] = static_cast<int>(out.at[r]);
    }
    if (c.allgatherv(mine.data(), own, out.bytes.get(), counts.data(), offsets.data(), why,
                     sizeof why) != 0)
      ExchangeFailed(why);
    c.counts.bytesSent += own;
    return out;
  }
  // rounds each of which fits MPI's int counts, copied into place
  const uint64_t chunk = static_cast<uint64_t>(INT_MAX) / n;
  std::vector<uint64_t> done(n, 0);
  std::unique_ptr<uint8_t[]> round;  // as large as the first round, the largest
  for (;;) {
    uint64_t sum = 0;
    bool more = false;
    for (size_t r = 0; r < n; ++r) {
      // chunk is INT_MAX divided by the number of processes, so a round's sum fits an int: with 4
      // processes each gives at most 536870911 bytes, together 2147483644.
      const uint64_t take = std::min<uint64_t>(chunk, sizes[r] - done[r]);
      counts[r] = static_cast<int>(take);
      offsets[r] = static_cast<int>(sum);
      sum += take;
      more = more || take > 0;
    }
    // All processes derive the takes from the same sizes, so they leave the loop after the same
    // round.
    if (!more) break;
    if (!round) round.reset(new uint8_t[sum]);
    const uint8_t* from = mine.data() + done[self];
    if (c.allgatherv(from, static_cast<size_t>(counts[self]), round.get(), counts.data(),
                     offsets.data(), why, sizeof why) != 0)
      ExchangeFailed(why);
    c.counts.bytesSent += static_cast<uint64_t>(counts[self]);
    for (size_t r = 0; r < n; ++r) {
      if (counts[r] > 0)
        std::memcpy(out.bytes.get() + out.at[r] + done[r], round.get() + offsets[r],
                    static_cast<size_t>(counts[r]));
      done[r] += static_cast<uint64_t>(counts[r]);
    }
  }
  return out;
}

void ClusterTrace(const std::string& what) {
  using Clock = std::chrono::steady_clock;
  static const char* folder = std::getenv("PYX_CLUSTER_TRACE");
  if (!folder || !*folder) return;
  static FILE* log = nullptr;
  static bool refused = false;  // said once; the run goes on untraced
  if (refused) return;
  if (!log) {
    const std::string path = std::string(folder) + "/rank-" + std::to_string(The().rank) + ".log";
    // The name is fixed by the first traced line, so ClusterStart must have set the rank before
    // it. Appending keeps the lines of earlier runs.
    log = std::fopen(path.c_str(), "a");
    if (!log) {
      // Saved at once, because later calls may change errno.
      const int why = errno;
      refused = true;
      std::fprintf(stderr,
                   "pyx: rank %d: the trace PYX_CLUSTER_TRACE names cannot be written to %s: "
                   "%s; the run goes on untraced\n",
                   The().rank, path.c_str(), std::strerror(why));
      return;
    }
  }
  const double t = std::chrono::duration<double>(Clock::now() - origin).count();
  std::fprintf(log, "%.4f %s\n", t, what.c_str());
  // Flushed line by line, so the trace is there even when the run ends through _Exit.
  std::fflush(log);
}

std::vector<std::vector<uint8_t>> ClusterGather(const std::vector<uint8_t>& mine) {
  const ClusterBlock block = ClusterGatherJoined(mine);
  // An empty table means that an agreement failed; a gather that ran has one entry more than there
  // are processes.
  if (block.at.empty()) return {};
  std::vector<std::vector<uint8_t>> all(block.at.size() - 1);
  for (size_t r = 0; r + 1 < block.at.size(); ++r)
    all[r].assign(block.bytes.get() + block.at[r], block.bytes.get() + block.at[r + 1]);
  return all;
}

ClusterCounts ClusterCountsNow() { return The().counts; }

}  // namespace pyx
