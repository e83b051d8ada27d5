/*
 * Reads one satellite's times, positions and velocities out of a trajectory file that is first
 * loaded whole into memory. The header group gives the counts and the satellite's slot; the data
 * groups after it are walked until an end marker and their points collected in vectors. Header and
 * group counts are range-checked before they index anything, because File::at checks no bounds.
 * The output arrays are allocated and handed over last, so a failure leaves the caller's pointers
 * as they were.
 */
#include "addons/od/engine/QoODTrajectory.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

constexpr size_t kRecordValues = 128;
constexpr size_t kRecordBytes =
    kRecordValues * 8 + 8;  // the values, then end and next start markers
constexpr size_t kGroupValues = 16 * kRecordValues;

struct File {
  std::vector<unsigned char> bytes;
  // A group counts when the four bytes after it are there too: 16512 bytes give 0 groups, 16516
  // give 1.
  size_t groups() const { return bytes.size() < 4 ? 0 : (bytes.size() - 4) / (16 * kRecordBytes); }
  // The caller must know the group is present. at(0, 300) is value 44 of record 2, at byte 4 + 2 *
  // 1032 + 44 * 8 = 2420.
  double at(size_t group, size_t i) const {
    const size_t rec = group * 16 + i / kRecordValues;
    const size_t off = 4 + rec * kRecordBytes + (i % kRecordValues) * 8;
    double v;
    // the files are little-endian, as the platforms we run on
    std::memcpy(&v, bytes.data() + off, 8);
    return v;
  }
  // The group's first record is there (the end marker is tested after it alone).
  bool hasFirstRecord(size_t group) const {
    return 4 + (group * 16 + 1) * kRecordBytes - 8 <= bytes.size();
  }
};

bool Round(double v, double lo, double hi, int64_t& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::trunc(v + 0.5);
  // Tested as a double, since casting a value outside int64_t is undefined.
  if (r < lo || r > hi) return false;
  out = static_cast<int64_t>(r);
  return true;
}

}  // namespace

void QoODReadTrajectory(FILE* f, int32_t id, int32_t* count, double** times, double** positions,
                        double** velocities, int32_t* error, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    if (error) *error = -1;
  };
  if (!f || !count || !times || !positions || !velocities || !error)
    return fail("a missing argument");
  *error = 0;
  File file;
  unsigned char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    file.bytes.insert(file.bytes.end(), buf, buf + n);
  if (file.groups() < 1) return fail("no header");
  int64_t skip, n, k, d, p;
  if (!Round(file.at(0, 1), 0, 1e6, skip) || !Round(file.at(0, 6), 1, 50, n) ||
      !Round(file.at(0, 7), 6, 2048, k) || !Round(file.at(0, 9), 0, 1021, d) ||
      !Round(file.at(0, 19), 0, 1e8, p))
    return fail("header counts out of range");
  int64_t slot = -1;
  for (int64_t i = 0; i < n && slot < 0; ++i) {
    int64_t sid;
    if (Round(file.at(0, 300 + static_cast<size_t>(i)), -2147483648.0, 2147483647.0, sid) &&
        sid == id)
      slot = i;
  }
  if (slot < 0) return fail("no slot for the satellite");
  std::vector<double> t, pos, vel;
  for (size_t g = 1 + static_cast<size_t>(skip);; ++g) {
    if (!file.hasFirstRecord(g)) return fail("the file ends before its end marker");
    if (file.at(g, 0) >= 9.0e9) break;
    if (g >= file.groups()) return fail("a short group");
    int64_t m;
    if (!Round(file.at(g, 4), 0, kGroupValues, m)) return fail("a point count out of range");
    // Index 2047 at most, as d ends at 1021, so it stays within the group's 2048 values.
    const size_t first = static_cast<size_t>(2 * d + 5);
    if (5 + static_cast<size_t>(m) > kGroupValues ||
        first + static_cast<size_t>(m * n * k) > kGroupValues)
      return fail("a group's points do not fit the group");
    if (static_cast<int64_t>(t.size()) + m > p)
      return fail("more points than the header's capacity");
    const double j0 = 2430000.5 + (file.at(g, 3) - file.at(g, 2)) / 86400.0;
    for (int64_t i = 0; i < m; ++i) {
      t.push_back(j0 + file.at(g, 5 + static_cast<size_t>(i)) / 86400.0);
      // A point holds n satellites of k values. With first 25, n 2, k 6, slot 1 and i 3 this is 25
      // + 7 * 6 = 67: position 67 to 69, velocity 70 to 72.
      const size_t base = first + static_cast<size_t>((i * n + slot) * k);
      for (int c = 0; c < 3; ++c)
        pos.push_back(file.at(g, base + c)), vel.push_back(file.at(g, base + 3 + c));
    }
  }
  for (double v : pos)
    if (!std::isfinite(v)) return fail("a position that is no number");
  QoErr e = 0;
  const size_t m = t.size();
  // A table without points still gets one-element arrays, so that null means a failed allocation
  // and nothing else.
  auto* T = static_cast<double*>(QoMMemAlloc(m ? m : 1, sizeof(double), e));
  auto* P = T ? static_cast<double*>(QoMMemAlloc(m ? 3 * m : 1, sizeof(double), e)) : nullptr;
  auto* V = P ? static_cast<double*>(QoMMemAlloc(m ? 3 * m : 1, sizeof(double), e)) : nullptr;
  if (!V) {
    QoErr fe = 0;
    if (T) QoMMemFree(T, fe);
    if (P) QoMMemFree(P, fe);
    return fail("out of memory");
  }
  for (size_t i = 0; i < m; ++i) {
    QoErr je = 0;
    T[i] = QoUtDateJEDToEpSec(t[i], je);
  }
  if (m) {
    std::memcpy(P, pos.data(), pos.size() * sizeof(double));
    std::memcpy(V, vel.data(), vel.size() * sizeof(double));
  }
  *count = static_cast<int32_t>(m);
  *times = T;
  *positions = P;
  *velocities = V;
}
