// The module pyx_mpi.so: the few MPI calls a spread run makes, behind plain C entry points
// that src/platform/PxCluster.cpp looks up. Only this file includes MPI's header.
// the C interface only: the C++ bindings would bind the module to a library it does not link
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool started = false;

void Say(char* why, size_t size, const char* what, int code) {
  if (!why || !size) return;
  char text[MPI_MAX_ERROR_STRING] = "";
  int len = 0;
  if (code != MPI_SUCCESS && MPI_Error_string(code, text, &len) != MPI_SUCCESS) text[0] = 0;
  std::snprintf(why, size, "%s%s%s", what, text[0] ? ": " : "", text);
}

}  // namespace

extern "C" {

// Starts MPI; 0 with the rank and size, else non-zero with the reason in `why`.
int PxMpiStart(int* rank, int* size, char* why, size_t whySize) {
  int provided = 0;
  int argc = 0;
  char** argv = nullptr;
  int rc = MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  if (rc != MPI_SUCCESS) {
    Say(why, whySize, "MPI could not be started", rc);
    return 1;
  }
  started = true;
  // errors come back as codes, so that a failure is said rather than aborting the job
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  if ((rc = MPI_Comm_rank(MPI_COMM_WORLD, rank)) != MPI_SUCCESS ||
      (rc = MPI_Comm_size(MPI_COMM_WORLD, size)) != MPI_SUCCESS) {
    Say(why, whySize, "MPI gave no rank", rc);
    return 1;
  }
  return 0;
}

// Every rank gives `bytes` bytes; `all` receives size × bytes in rank order.
int PxMpiAllgather(const void* mine, size_t bytes, void* all, char* why, size_t whySize) {
  const int rc = MPI_Allgather(mine, static_cast<int>(bytes), MPI_BYTE, all,
                               static_cast<int>(bytes), MPI_BYTE, MPI_COMM_WORLD);
  if (rc != MPI_SUCCESS) Say(why, whySize, "the exchange failed", rc);
  return rc == MPI_SUCCESS ? 0 : 1;
}

// Every rank gives its own count of bytes; `all` receives them back to back in rank order,
// `counts` and `offsets` (one a rank) as the caller laid them out from an earlier exchange
// of the counts.
int PxMpiAllgatherv(const void* mine, size_t bytes, void* all, const int* counts,
                    const int* offsets, char* why, size_t whySize) {
  const int rc = MPI_Allgatherv(mine, static_cast<int>(bytes), MPI_BYTE, all, counts, offsets,
                                MPI_BYTE, MPI_COMM_WORLD);
  if (rc != MPI_SUCCESS) Say(why, whySize, "the exchange failed", rc);
  return rc == MPI_SUCCESS ? 0 : 1;
}

void PxMpiFinish() {
  if (!started) return;
  started = false;
  int done = 0;
  MPI_Finalized(&done);
  if (!done) MPI_Finalize();
}

}  // extern "C"
