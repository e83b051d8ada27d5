// How many worker threads a computation may take: the user's PYX_JOBS, else the processors
// this process may run on (its CPU affinity, which `taskset` and container limits narrow),
// not all the machine has.
#pragma once
#include <cstdint>

// The processors of this process's CPU affinity, at least 1.
int32_t PxUsableCpus();
// PYX_JOBS when it is a whole number of at least 1, else PxUsableCpus(); at most `most`.
int32_t PxWorkerCount(int32_t most);
