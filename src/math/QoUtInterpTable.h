// Table interpolation on ascending axes: linear in one dimension, bilinear in two. Queries
// outside an axis are limited to its ends, so a table answers its edge values there.
#pragma once
#include "core/QoTypes.h"

// y over x[0..n-1]; answers[k] for queries[k]. An axis with one value answers y[0]. The
// queries may come in any order.
void QoUtInterpTable1(const double* x, const double* y, int32_t n, const double* queries,
                      double* answers, int32_t count, QoErr& err);
// m[i * nc + j] over rows r[0..nr-1] and columns c[0..nc-1]; an axis with one value is
// constant along it.
void QoUtInterpTable2(const double* r, const double* c, const double* m, int32_t nr, int32_t nc,
                      const double* rows, const double* cols, double* answers, int32_t count,
                      QoErr& err);
