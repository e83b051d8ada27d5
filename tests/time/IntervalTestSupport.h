// An interval as the interval tests write and compare it: start, stop and kind.
#pragma once
#include <ostream>
#include <string>

namespace qoivtest {

struct Iv {
  double s, e;
  int k;
  bool operator==(const Iv& o) const { return s == o.s && e == o.e && k == o.k; }
};
inline std::ostream& operator<<(std::ostream& os, const Iv& v) {
  const char* l = (v.k == 1 || v.k == 2) ? "(" : "[";
  const char* r = (v.k == 1 || v.k == 3) ? ")" : "]";
  return os << l << v.s << ", " << v.e << r
            << (v.k > 3 ? " kind " + std::to_string(v.k) : std::string());
}

}  // namespace qoivtest
