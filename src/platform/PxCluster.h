// A run spread over the processes an MPI launcher started (mpirun, srun): every process runs
// the same command file; the heavy steps split their work with PxClusterShare, agree on
// success with PxClusterAgree and exchange results with PxClusterGather. This is the one
// place that knows the processes exist: the MPI library is reached only through the module
// pyx_mpi.so beside the program, loaded when a launcher started it, so that a program
// started alone never loads MPI and behaves as one process of one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pyx {

// Whether the environment says an MPI launcher started this process.
bool ClusterLaunched();
// Starts the processes' communication (once); false with the reason when the module or
// MPI cannot be started. Without a launcher it does nothing and answers true.
bool ClusterStart(std::string& why);
// This process's rank (0 alone) and the number of processes (1 alone).
int ClusterRank();
int ClusterSize();
// Whether this process is one of several (a collective call reaches other processes).
bool ClusterSpread();
// Ends the communication; every process calls it once at the end.
void ClusterFinish();

// What one process says at a point where all must agree before going on.
struct ClusterVote {
  int rank = 0;
  bool ok = true;
  std::string where;   // the step, the same on every process that reached the same point
  std::string reason;  // why it failed
};
// Every process says whether it succeeded at `where`; answers whether the run goes on: all
// reached the same point and all succeeded (or, with `sameFailure`, all failed alike, which
// leaves the processes as alike as they were). Otherwise `first` is the first vote that did
// not, and from then on no call communicates again: every later agreement answers that
// failure at once, so that no process waits for one that has stopped. Alone: `ok`, or true
// with `sameFailure`. The texts are cut to what one fixed-size record holds.
bool ClusterAgree(bool ok, const std::string& where, const std::string& reason, bool sameFailure,
                  ClusterVote* first);
// Whether an agreement has failed (the processes stop).
bool ClusterStopped();
// The verdict ClusterAgree gives on every process's votes, in rank order.
bool ClusterVotesAgree(const std::vector<ClusterVote>& votes, bool sameFailure, ClusterVote* first);

// The block [begin, end) of `count` items this process takes: contiguous blocks whose
// summed costs are as equal as the items allow (cost empty: equal counts). Every process
// computes the same split.
void ClusterShare(const std::vector<double>& cost, size_t count, size_t& begin, size_t& end);
// The same for any rank of `size` processes (what ClusterShare gives rank `rank`).
void ClusterShareFor(const std::vector<double>& cost, size_t count, int rank, int size,
                     size_t& begin, size_t& end);
// Every process gives its bytes; answers every process's bytes in rank order (alone: its
// own); nothing once an agreement failed. Call it only after ClusterAgree said all succeeded.
std::vector<std::vector<uint8_t>> ClusterGather(const std::vector<uint8_t>& mine);
// The same in one block: rank r's bytes at [at[r], at[r + 1]) of `bytes`, received in place
// when they fit one exchange (no copy made); `at` empty once an agreement failed.
struct ClusterBlock {
  std::unique_ptr<uint8_t[]> bytes;
  std::vector<uint64_t> at;
};
ClusterBlock ClusterGatherJoined(const std::vector<uint8_t>& mine);

// Counts of what the exchanges did in this process, for tests.
struct ClusterCounts {
  uint64_t agreements = 0;
  uint64_t gathers = 0;
  uint64_t bytesSent = 0;
};
ClusterCounts ClusterCountsNow();

// With PYX_CLUSTER_TRACE naming a folder, each process appends a line to its own file there
// (rank-N.log): the seconds since the program started and `what`, to find where the time of a
// spread run goes. Without it this does nothing; a file that cannot be opened there is said
// once on stderr, and the run goes on untraced.
void ClusterTrace(const std::string& what);

}  // namespace pyx
