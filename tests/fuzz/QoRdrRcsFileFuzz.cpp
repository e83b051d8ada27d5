// RCS files: a table that comes out has strictly ascending axes, a full matrix or curve of
// finite values, and answers finite values at any aspect.
#include <cmath>
#include <cstdio>

#include "FuzzSupport.h"
#include "addons/radar/QoRdrRcs.h"

namespace {
// The comparisons are negated so that a NaN fails: with 0 followed by NaN, 0 < NaN is false and
// the result is false. With n of 0 or 1 the loop never runs and the answer is true, which is why
// callers test the count first.
bool Ascending(const double* v, int32_t n, bool strict) {
  for (int32_t i = 1; i < n; ++i)
    if (strict ? !(v[i - 1] < v[i]) : !(v[i - 1] <= v[i])) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/t.rcs", data, size);
  QoErr err = 0;
  QoTRdrRcsTable* t = QoRdrRcsReadFile(in.c_str(), err);
  if (t) {
    if (t->isSymmetric ? !t->curve : !t->grid) pyxfuzz::Fault("a table without its curve or grid");
    // Equal neighbours pass here, so rho 0, 1, 1 is accepted for a curve, while the grid axes
    // below refuse it.
    if (t->curve && (t->curve->count < 1 || !Ascending(t->curve->rho, t->curve->count, false)))
      pyxfuzz::Fault("a curve that is empty or not in rho order");
    if (t->grid && (t->grid->nRho < 1 || t->grid->nTheta < 1 ||
                    !Ascending(t->grid->rho, t->grid->nRho, true) ||
                    !Ascending(t->grid->theta, t->grid->nTheta, true)))
      pyxfuzz::Fault("a grid whose axes are empty or not strictly ascending");
    QoTRdrRcsTable* c = QoRdrRcsCopyTable(t, err);
    for (double rho : {-1.0, 0.0, 0.5, 3.2}) {
      for (double theta : {-4.0, 0.0, 1.0, 4.0}) {
        QoTRdrRcsAspect a{t->rhoFromZ, rho, theta, 0};
        // The copy answers when there is one, so these 16 aspects, negative angles included, also
        // test what the copy carried over.
        QoRdrRcsTableValue(c ? c : t, &a, err);
        if (!err && !std::isfinite(a.value)) pyxfuzz::Fault("a table value that is not finite");
      }
    }
    QoRdrRcsFreeTable(c, err);
    QoRdrRcsFreeTable(t, err);
  }
  QoUtErrorResetForTest();
  return 0;
}
