// Dilution of precision of a set of line-of-sight directions, over all of them or the best
// subset, and the small matrix routines it is built on. The geometry matrix and work
// storage are the module's own and grow to the largest count seen, so a steady run does not
// allocate; the routines are not re-entrant.
#pragma once
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"

// Output codes of a DOP figure and the two methods.
enum : int32_t { QO_AS_GDOP = 0, QO_AS_PDOP, QO_AS_HDOP, QO_AS_VDOP, QO_AS_TDOP };
enum : int32_t { QO_AS_DOP_ALL_IN_VIEW = 0, QO_AS_DOP_BEST_FOUR = 1 };

// vectors: count rows of three doubles, unit line-of-sight directions in a frame whose third
// axis is vertical. Each output may be null; on error the outputs are left as they were.
void QoAsDopCompute(const double* vectors, int32_t count, double* gdop, double* pdop, double* hdop,
                    double* vdop, double* tdop, QoErr& err);
// The subset of `size` vectors (normalised here) with the smallest GDOP, the first in
// lexicographic order of its indices among equals; `chosen` (size ascending indices) may be
// null.
void QoAsDopBestSubset(const double* vectors, int32_t count, int32_t size, int32_t* chosen,
                       double* gdop, double* pdop, double* hdop, double* vdop, double* tdop,
                       QoErr& err);
// One level of the enumeration: index `depth` of the subset runs from `first` up to
// count - size + depth; complete subsets (rows in `subset`) lower *best when their GDOP is
// strictly smaller, recording `current` in `bestIdx` when given.
void QoAsDopSubsetSearch(const double* unit, int32_t first, int32_t depth, int32_t count,
                         int32_t size, double* best, int32_t* bestIdx, int32_t* current,
                         double* subset);

// out = A^T A for A of m rows and n columns (row pointers); both triangles written.
// 3 for a null A, 4 for a null out.
void QoUtMatTransMult(int32_t m, int32_t n, const double* const* a, double** out, QoErr& err);
// Replaces the diagonal of a 4 x 4 matrix (row pointers) by that of its inverse; 8 when its
// determinant lies strictly inside +-1e-12 (nothing changed).
void QoUtMat4InvDiag(double** m, QoErr& err);
// Inverts an n x n matrix (row pointers) in place by Gauss-Jordan elimination without
// pivoting; -1 at a pivot below 1e-8 (the matrix left partly reduced), 3 for a null matrix.
void QoUtMatInvertGJ(double** m, int32_t n, QoErr& err);
