/*
 * Cuts each grid cell into four triangles round its centre and hands the callback one straight
 * segment wherever a level crosses a triangle. The cell's corner heights are reduced to signs
 * relative to the level, a table turns three signs into a case, and the case says which vertices
 * or side crossings to join. No lines are chained: the receiver gets loose segments, cell by cell.
 */
#include "math/QoUtContour.h"

#include <algorithm>

#include "core/QoUtError.h"

namespace {

// Case of a triangle by the sign classes (0 below, 1 on, 2 above the level) of
// its vertices: 1-3 join two vertices on the level, 4-6 a vertex and the
// opposite side, 7-9 two sides.
constexpr int kCase[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}},
};

}  // namespace

void QoUtContourGrid(const double* const* rows, int32_t firstRow, int32_t lastRow, int32_t firstCol,
                     int32_t lastCol, const double* x, const double* y, int32_t nc, const double* z,
                     QoTUtContourSegFn segment, void* userData, QoErr& err) {
  // Equal first and last bounds pass this test; they hold no cell, so nothing is drawn and err
  // stays as it was.
  if (!rows || !x || !y || !z || !segment || lastRow < firstRow || lastCol < firstCol || nc <= 0 ||
      firstRow < 0 || firstCol < 0) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  // Index 0 is the cell's centre, 1 to 4 are the corners in order round the cell, so m and m + 1
  // share a side.
  double h[5], xh[5], yh[5];
  int sh[5];
  for (int32_t j = lastCol - 1; j >= firstCol; --j) {
    for (int32_t i = firstRow; i < lastRow; ++i) {
      const double d[5] = {0.0, rows[i][j], rows[i][j + 1], rows[i + 1][j + 1], rows[i + 1][j]};
      double dmin = std::min(std::min(d[1], d[2]), std::min(d[3], d[4]));
      double dmax = std::max(std::max(d[1], d[2]), std::max(d[3], d[4]));
      // Testing just the first and last level relies on z ascending.
      if (dmax < z[0] || dmin > z[nc - 1]) continue;
      xh[1] = x[j];
      yh[1] = y[i];
      xh[2] = x[j + 1];
      yh[2] = y[i];
      xh[3] = x[j + 1];
      yh[3] = y[i + 1];
      xh[4] = x[j];
      yh[4] = y[i + 1];
      xh[0] = 0.5 * (x[j] + x[j + 1]);
      yh[0] = 0.5 * (y[i] + y[i + 1]);
      for (int32_t k = 0; k < nc; ++k) {
        if (z[k] < dmin || z[k] > dmax) continue;
        for (int m = 1; m <= 4; ++m) h[m] = d[m] - z[k];
        h[0] = 0.25 * (h[1] + h[2] + h[3] + h[4]);
        for (int m = 0; m <= 4; ++m) sh[m] = h[m] > 0.0 ? 2 : (h[m] < 0.0 ? 0 : 1);
        // Linear crossing of side a-b: heights -1 and 3 give (3 * xa + xb) / 4, a quarter of the
        // way from a. The table asks for it only where the signs are opposite, so the divisor is
        // not zero.
        auto xs = [&](int a, int b) { return (h[b] * xh[a] - h[a] * xh[b]) / (h[b] - h[a]); };
        auto ys = [&](int a, int b) { return (h[b] * yh[a] - h[a] * yh[b]) / (h[b] - h[a]); };
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
          double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          // A side lying on the level is case 3 in both cells that share it, so the callback can
          // receive it twice.
          switch (kCase[sh[m1]][sh[m2]][sh[m3]]) {
            case 0:
              continue;
            case 1:
              x1 = xh[m1], y1 = yh[m1], x2 = xh[m2], y2 = yh[m2];
              break;
            case 2:
              x1 = xh[m2], y1 = yh[m2], x2 = xh[m3], y2 = yh[m3];
              break;
            case 3:
              x1 = xh[m3], y1 = yh[m3], x2 = xh[m1], y2 = yh[m1];
              break;
            case 4:
              x1 = xh[m1], y1 = yh[m1], x2 = xs(m2, m3), y2 = ys(m2, m3);
              break;
            case 5:
              x1 = xh[m2], y1 = yh[m2], x2 = xs(m3, m1), y2 = ys(m3, m1);
              break;
            case 6:
              x1 = xh[m3], y1 = yh[m3], x2 = xs(m1, m2), y2 = ys(m1, m2);
              break;
            case 7:
              x1 = xs(m1, m2), y1 = ys(m1, m2), x2 = xs(m2, m3), y2 = ys(m2, m3);
              break;
            case 8:
              x1 = xs(m2, m3), y1 = ys(m2, m3), x2 = xs(m3, m1), y2 = ys(m3, m1);
              break;
            case 9:
              x1 = xs(m3, m1), y1 = ys(m3, m1), x2 = xs(m1, m2), y2 = ys(m1, m2);
              break;
          }
          QoErr segErr = 0;
          segment(x1, y1, x2, y2, k, userData, segErr);
        }
      }
    }
  }
}
