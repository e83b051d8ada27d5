// The engine's trajectory files PE_Trj<unit>.bin: unformatted sequential records of 128
// little-endian doubles, read in groups of 16 records.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// One satellite's table: new arrays (QoMMemAlloc) of *count times (epoch seconds),
// positions and velocities (three per point). *error: 0; -1 for a file that is short, whose
// counts do not fit the file or its header's capacity, a missing output, or a satellite the
// file has no slot for (why, in `why` when given). Nothing is allocated on failure.
void QoODReadTrajectory(FILE* f, int32_t trackingId, int32_t* count, double** times,
                        double** positions, double** velocities, int32_t* error,
                        std::string* why = nullptr);
