/*
 * Loads the whole covariance file into memory and walks it with one cursor, so that a short file
 * ends in an error code and not in a read past the buffer. Counts found in the file are checked
 * against its size before they drive a loop. The matrix handed back keeps codes and rows in step:
 * code r belongs to row r, and the satellite lookup decodes the codes to find the row where its 6
 * by 6 block starts.
 */
#include "addons/od/engine/QoODCovariance.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A cursor over the file's bytes that refuses to read past its end.
struct Bytes {
  std::vector<unsigned char> b;
  size_t at = 0;
  // Once false it stays false, and a failed value() gives 0, so several reads may run before one
  // test of this flag.
  bool ok = true;
  void skip(size_t n) {
    if (at + n > b.size())
      ok = false;
    else
      at += n;
  }
  double value() {
    if (at + 8 > b.size()) {
      ok = false;
      return 0;
    }
    double v;
    std::memcpy(&v, b.data() + at, 8);
    at += 8;
    return v;
  }
  // n values of a run that skips 8 bytes after every 128th value, its counter starting at c
  void chunked(size_t n, std::vector<double>* out, size_t c = 0) {
    for (size_t i = 0; i < n && ok; ++i) {
      const double v = value();
      if (out) out->push_back(v);
      // With c starting at 2 the first gap comes after 126 values and later ones after 128 each.
      if (++c % 128 == 0) skip(8);
    }
  }
};

// Cuts off the fraction. The range is tested before the cast because converting NaN or a value
// that size_t cannot hold is undefined.
bool Count(double v, double hi, size_t& out) {
  if (!std::isfinite(v) || v < 0 || v > hi) return false;
  out = static_cast<size_t>(v);
  return true;
}

}  // namespace

int32_t QoODReadCovarianceFile(const std::string& path, QoTODCovMatrix& used, std::string* why) {
  auto bad = [&](const char* reason) {
    if (why) *why = reason;
    return -1;
  };
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 305;
  Bytes in;
  unsigned char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    in.b.insert(in.b.end(), buf, buf + n);
  std::fclose(f);
  // no run may ask for more values than the file could hold
  const double most = static_cast<double>(in.b.size() / 8);
  in.skip(4);
  std::vector<double> h;
  for (int i = 0; i < 30; ++i) h.push_back(in.value());
  if (!in.ok) return bad("no header");
  size_t N = 0;
  if (!Count(h[14], most, N)) return bad("a parameter count that does not fit the file");
  const int matrices = (h[16] > 0) + (h[17] > 0);
  if (matrices == 0) return bad("no matrix");
  in.skip(8);
  in.chunked(N, nullptr);
  in.skip(4);
  for (int j = 0; j < matrices && in.ok; ++j) {
    QoTODCovMatrix m;
    in.skip(4);
    in.chunked(N, nullptr);
    in.skip(8);
    const double c = in.value();
    size_t q = 0;
    // A stored 49 gives q = 6; the run that follows then has 48 values, of which the first 6 are
    // the codes.
    if (!in.ok || !Count((c - 1) * 0.125, most, q))
      return bad("a matrix dimension that does not fit the file");
    std::vector<double> eight;
    if (static_cast<double>(8 * q) > most)
      return bad("a matrix dimension that does not fit the file");
    in.chunked(8 * q, &eight);
    if (!in.ok) break;
    m.codes.assign(eight.begin(), eight.begin() + static_cast<long>(q));
    in.skip(8);
    for (int t = 0; t < 2 && in.ok; ++t) {
      in.skip(8);
      size_t k = 0;
      if (!Count(in.value(), most, k)) return bad("a count that does not fit the file");
      in.chunked(k, nullptr);
    }
    in.skip(4);
    for (size_t r = 0; r < q && in.ok; ++r) {
      in.skip(4);
      in.value();
      size_t len = 0;
      if (!Count(in.value(), most, len) || len != q - r)
        return bad("a matrix row of the wrong length");
      std::vector<double> row;
      in.chunked(len + 1, &row, 2);  // the row, then one more value; the two leading ones counted
      // The row is never empty here: len equals q - r, which is at least 1, so one value or more
      // was pushed.
      row.pop_back();
      m.rows.push_back(row);
      in.skip(4);
    }
    if (!in.ok) break;
    // with A above 0 the first matrix is read and dropped
    if (j == matrices - 1 || h[16] <= 0) {
      // Reached only after a matrix was read in full, so an error leaves the caller's matrix as it
      // was. When just one of the two header flags is positive, the single matrix is the one kept.
      used = m;
      if (h[16] <= 0) return 0;
    }
  }
  if (!in.ok) return bad("the file ends inside a matrix");
  return 0;
}

QoTODParamCode QoODDecodeParamCode(double code) {
  QoTODParamCode p{-1, 0, 0, 0, 0, 0};
  if (!std::isfinite(code) || code < 0 || code >= 1e15) return p;
  char t[32];
  // Leading zeros give each field a fixed place: 1230001234 becomes 000001230001234, which reads
  // as kind 0, arc 1, group 2, component 3 and tracking ID 1234.
  std::snprintf(t, sizeof t, "%015.0lf", code);
  auto num = [&](int from, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (t[from + i] - '0');
    return v;
  };
  p.kind = num(0, 2);
  p.arc = num(2, 4);
  if (p.kind == 0) {
    p.group = num(6, 1);
    p.component = num(7, 1);
    p.trackingId = num(8, 7);
  } else if (p.kind == 1) {
    p.subKind = num(6, 1);
  }
  return p;
}

bool QoODSatelliteCovariance(const QoTODCovMatrix& m, int32_t id, double out[21]) {
  for (size_t r = 0; r < m.codes.size(); ++r) {
    const QoTODParamCode p = QoODDecodeParamCode(m.codes[r]);
    if (p.kind != 0 || p.trackingId != id) continue;
    if (r + 6 > m.rows.size()) return false;
    int k = 0;
    for (size_t i = 0; i < 6; ++i) {
      if (m.rows[r + i].size() < 6 - i) return false;
      // Row r + i starts at its diagonal, so its first 6 - i values stay inside the block: 6 + 5 +
      // 4 + 3 + 2 + 1 = 21. A false return part of the way leaves `out` partly filled.
      for (size_t j = 0; j < 6 - i; ++j) out[k++] = m.rows[r + i][j];
    }
    return true;
  }
  return false;
}
