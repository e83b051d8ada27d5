// Contour lines of a function sampled on a rectangular grid, handed to a
// callback segment by segment. Every cell is split into four triangles that
// meet at its centre (the mean of the corners); each is cut by each level.
#pragma once
#include "core/QoTypes.h"

// One segment of level z[k]; its error is not read.
using QoTUtContourSegFn = void (*)(double x1, double y1, double x2, double y2, int32_t k,
                                   void* userData, QoErr& err);

// rows[i][j] lies at (x[j], y[i]); levels z[0..nc-1] ascending. Error 3 for
// null arrays or callback, reversed bounds or no levels (nothing drawn); on
// success err is not written.
void QoUtContourGrid(const double* const* rows, int32_t firstRow, int32_t lastRow, int32_t firstCol,
                     int32_t lastCol, const double* x, const double* y, int32_t nc, const double* z,
                     QoTUtContourSegFn segment, void* userData, QoErr& err);
