// The propagator's own packed solar-lunar ephemeris: PARAMETERS.DAT with the body constants
// and one file of 32-bit words per time block holding every body's Chebyshev segments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/propagators/vorl/QoVorl.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtil.h"
#include "platform/PxPath.h"

namespace {

// Answers position and velocity requests for eleven bodies from Chebyshev series unpacked on
// demand. QoVorlEphemState loads the parameters once, calls Ensure for the bodies a request needs,
// and lets Series add the weighted results. Ensure tries the body's decoded segment, then the two
// cached blocks, and reads a file last; Decode turns packed words into coefficients in the output
// axes. All of it shares one lazily built State, so a reset or a new home folder drops parameters,
// blocks and segments together.
constexpr char kSrc[] = "QoVorlEphem";
constexpr int32_t kBodies = 11;
constexpr int32_t kMaxAddr = 401;
constexpr int32_t kMaxWords = 10000;
constexpr int32_t kRows = 41;
constexpr double kEmrFactor = 0.01215056777337612;  // Moon's share of the barycentre
constexpr double kEmrMoon = 0.9878494322266239;     // 1 - that share
constexpr double kObliquity = 0.4090928;
constexpr double kMillennia = 2.737850787132101e-06;  // 1 / 365250

struct Body {
  std::string name;
  int32_t number = 0, fileIndex = 0;
  int32_t ephDeg = 0;
  double period = 0, qo = 0, po = 0, outerUnit = 0, innerUnit = 0;
  double qoDot = 0, poDot = 0;                                      // inner planets
  double qoPolar = 0, poPolar = 0, qoPolarDot = 0, poPolarDot = 0;  // the Moon
};

// A reference orbit in its own plane: Chebyshev coefficients along and across a direction that
// turns linearly with time, indexed by degree from 0.
struct Slot {
  int32_t refDeg = 0;
  double periLong = 0, periLongDot = 0;
  double par[kRows] = {}, perp[kRows] = {};
};

// The tables are indexed from 1. A start above end marks the pack empty, since no time then passes
// the range test in Ensure. addr has one entry more than there are segments, which closes the last
// one.
struct Pack {
  int32_t counts[22] = {};
  int32_t addr[kMaxAddr + 1] = {};
  int32_t firstLen[kBodies + 1] = {};
  double start = 2e30, end = 1e30;
  int32_t words[kMaxWords + 1] = {};
  int32_t nAddr = 0, nWords = 0;
};

struct State {
  bool params = false;
  int32_t blockTimes[31] = {};
  int32_t inner = 0;
  double epochDate = 0;
  Body body[kBodies + 1];  // by planet number
  Slot slot[kBodies + 1];
  Pack pack[2];
  int32_t current = 0;
  QoTVorlSegment seg[kBodies + 1];
  std::string home;
};

State* g = nullptr;

State& S() {
  if (!g) g = new State();
  return *g;
}

void PostFile(QoErr code, int line, const std::string& path, const std::string& why = {}) {
  std::string text = "VORL error: file " + path + " not found";
  if (!why.empty()) text = "VORL error: file " + path + " cannot be used: " + why;
  QoUtErrorPost(code, kSrc, line, path.c_str(), text.c_str());
}

std::string Folder() {
  std::string h = QoVorlHome();
  if (!h.empty() && h.back() != '/' && h.back() != '\\') h += '/';
  return h;
}

bool IsInner(const State& s, int32_t b) { return b == 11 || b <= s.inner; }

void ClearLimits(State& s) {
  for (Pack& p : s.pack) {
    p.start = 2e30;
    p.end = 1e30;
  }
  for (QoTVorlSegment& q : s.seg) {
    q.start = 2e30;
    q.length = -1;
    q.count = 0;
  }
}

// ---- parameter file
bool QoVorlReadEphemParams(State& s) {
  // Bodies are stored by planet number but keep their place in the file, because the blocks list
  // their segments in that order. On failure params stays false, so the next request reads the
  // file again.
  const std::string home = QoVorlHome();
  const std::string path =
      home.empty() ? std::string("PARAMETERS.DAT") : Folder() + "VORL/PARAMETERS.DAT";
  int32_t st = 0;
  FILE* f = QoVorlOpenFile(nullptr, path.c_str(), nullptr, "rb", "parameter file", &st);
  if (!f) {
    PostFile(QO_VORL_ERR_PARAMS, __LINE__, path);
    return false;
  }
  auto bad = [&](const char* why) {
    std::fclose(f);
    PostFile(QO_VORL_ERR_PARAMS, __LINE__, path, why);
    return false;
  };
  for (int i = 1; i <= 30; ++i)
    if (std::fscanf(f, "%d", &s.blockTimes[i]) != 1)
      return bad("the 30 block times are incomplete");
  for (int i = 2; i <= 30; ++i)
    if (s.blockTimes[i] < s.blockTimes[i - 1]) return bad("the block times go backwards");
  bool seen[kBodies + 1] = {};
  for (int fi = 1; fi <= kBodies; ++fi) {
    char name[64];
    int32_t b = 0, inner = 0, refDeg = 0, ephDeg = 0;
    double epoch, period, qo, po, outer;
    if (std::fscanf(f, "%63s %d %d %d %d %lf %lf %lf %lf %lf", name, &b, &inner, &refDeg, &ephDeg,
                    &epoch, &period, &qo, &po, &outer) != 10)
      return bad("a body record is incomplete");
    // Eleven records with distinct numbers from 1 to 11 leave no body out.
    if (b < 1 || b > kBodies || seen[b])
      return bad("a planet number is outside 1 to 11 or repeated");
    if (refDeg < 0 || refDeg >= kRows || ephDeg < 0 || ephDeg >= kRows)
      return bad("a polynomial degree is outside 0 to 40");
    if (!(period > 0)) return bad("a segment period is not positive");
    seen[b] = true;
    Body& bd = s.body[b];
    bd.name = name;
    bd.number = b;
    bd.fileIndex = fi;
    bd.ephDeg = ephDeg;
    bd.period = period;
    bd.qo = qo;
    bd.po = po;
    bd.outerUnit = outer;
    s.inner = inner;
    s.epochDate = epoch;
    const bool moon = b == 11;
    const bool innerPlanet = !moon && b <= inner;
    if (moon) {
      if (std::fscanf(f, "%lf %lf %lf %lf %lf", &bd.qoPolar, &bd.poPolar, &bd.qoPolarDot,
                      &bd.poPolarDot, &bd.innerUnit) != 5)
        return bad("the Moon's record is incomplete");
    } else if (innerPlanet) {
      if (std::fscanf(f, "%lf %lf %lf", &bd.qoDot, &bd.poDot, &bd.innerUnit) != 3)
        return bad("an inner planet's record is incomplete");
    }
    if (moon || innerPlanet) {
      // Slot 5 is the Moon's; Decode uses the same mapping.
      Slot& sl = s.slot[moon ? 5 : b];
      sl.refDeg = refDeg;
      if (std::fscanf(f, "%lf %lf", &sl.periLong, &sl.periLongDot) != 2)
        return bad("a reference orbit is incomplete");
      for (int k = 0; k <= refDeg; ++k)
        if (std::fscanf(f, "%lf", &sl.par[k]) != 1) return bad("a reference orbit is incomplete");
      for (int k = 0; k <= refDeg; ++k)
        if (std::fscanf(f, "%lf", &sl.perp[k]) != 1) return bad("a reference orbit is incomplete");
    }
  }
  std::fclose(f);
  s.params = true;
  return true;
}

// ---- block files
int32_t QoVorlReadEphemBlock(State& s, double t, Pack& p) {
  const double first = s.blockTimes[1] / 100.0, last = s.blockTimes[30] / 100.0;
  if (t < first || t > last) {
    p.start = 2e30;
    p.end = 1e30;
    return t < first ? QO_VORL_BEFORE : QO_VORL_AFTER;
  }
  // A time on a shared edge falls in the earlier block, as both ends count. Since t lies within
  // the ascending edges, i stops at 29 or sooner and edge i + 1 exists.
  int i = 1;
  while (i < 30 && !(s.blockTimes[i] / 100.0 <= t && t <= s.blockTimes[i + 1] / 100.0)) ++i;
  char name[16];
  std::snprintf(name, sizeof name, "eph%02d", i);
  const std::string home = QoVorlHome();
  const std::string path =
      home.empty() ? std::string(name) + ".dat" : Folder() + "VORL/lendian/" + name + ".dat";
  // Emptied before the tables are overwritten, so that a read that stops half way cannot pass for
  // the old block.
  p.start = 2e30;
  p.end = 1e30;
  if (i > 24) {
    PostFile(QO_VORL_ERR_BLOCK, __LINE__, path);
    return QO_VORL_NO_FILE;
  }
  int32_t st = 0;
  FILE* f = QoVorlOpenFile(nullptr, path.c_str(), nullptr, "rb", "ephemeris block", &st);
  if (!f) {
    PostFile(QO_VORL_ERR_BLOCK, __LINE__, path);
    return QO_VORL_NO_FILE;
  }
  auto bad = [&](const char* why) {
    std::fclose(f);
    p.start = 2e30;
    p.end = 1e30;
    PostFile(QO_VORL_ERR_BLOCK, __LINE__, path, why);
    return int32_t(QO_VORL_NO_FILE);
  };
  auto read = [&](int32_t* out, size_t n) { return std::fread(out, sizeof(int32_t), n, f) == n; };
  int32_t lead;
  if (!read(&lead, 1) || !read(p.counts + 1, 21) || !read(p.firstLen + 1, kBodies))
    return bad("the block's head is short");
  // counts[1] is the index of the entry with the block's total. Entries from 2 on are running
  // totals in file order, so file index f ends at counts[f + 1], and eleven bodies need k of at
  // least 12.
  const int32_t k = p.counts[1];
  if (k < 2 || k > 21) return bad("the segment total's index is outside 2 to 21");
  if (k - 1 < kBodies) return bad("the block holds fewer segments lists than bodies");
  for (int j = 2; j <= k; ++j)
    if (p.counts[j] < (j > 2 ? p.counts[j - 1] : 0) || p.counts[j] < 0)
      return bad("the segment counts go backwards");
  const int32_t lastSeg = p.counts[k];
  if (lastSeg < 1 || lastSeg + 1 > kMaxAddr) return bad("more segments than 400");
  for (int b = 1; b <= kBodies; ++b)
    if (p.firstLen[b] < 0) return bad("a first segment length is negative");
  // Tables fill whole 64-word records: 130 addresses take (130 + 63) / 64 = 3 records, and the
  // last 62 words are padding that is read but not kept.
  const int32_t nAddr = lastSeg + 1;
  const int32_t addrRecords = (nAddr + 63) / 64;
  int32_t rec[64];
  for (int r = 0; r < addrRecords; ++r) {
    if (!read(rec, 64)) return bad("the address records are short");
    for (int j = 0; j < 64; ++j)
      if (r * 64 + j < nAddr) p.addr[r * 64 + j + 1] = rec[j];
  }
  for (int j = 1; j <= nAddr; ++j)
    if (p.addr[j] < 1 || (j > 1 && p.addr[j] < p.addr[j - 1]))
      return bad("the segment addresses are not ascending");
  const int32_t nWords = p.addr[nAddr] - 1;
  if (nWords > kMaxWords) return bad("more data words than 10000");
  const int32_t dataRecords = (nWords + 63) / 64;
  for (int r = 0; r < dataRecords; ++r) {
    if (!read(rec, 64)) return bad("the data records are short");
    for (int j = 0; j < 64; ++j)
      if (r * 64 + j < nWords) p.words[r * 64 + j + 1] = rec[j];
  }
  std::fclose(f);
  p.nAddr = nAddr;
  p.nWords = nWords;
  p.start = s.blockTimes[i] / 100.0;
  p.end = s.blockTimes[i + 1] / 100.0;
  return QO_VORL_OK;
}

// Reads the bit-packed tail values of W bits from the chunk stream.
struct Chunks {
  const int32_t* w;
  int32_t n, at = 0;  // words and the next word
  uint32_t chunk[2] = {};
  int32_t half = 1, bits = 0;  // chunk in use, bits left in it
  bool ok = true;
  // never across a chunk: a field that does not fit starts the next chunk
  int32_t Next(int32_t width) {
    // Both halves of a word are used before the next is fetched. half starts at 1 with no bits
    // left, so the first call loads a word.
    while (bits < width) {
      if (half >= 1) {
        if (at >= n) {
          ok = false;
          return 0;
        }
        const int32_t x = w[at++];
        // A word is split by sign and magnitude: -65538 gives 1 + 32768 = 32769 and 2. INT32_MIN
        // is handled apart because its negation overflows.
        const uint32_t a = x == INT32_MIN ? 0x80000000u : uint32_t(x < 0 ? -x : x);
        chunk[0] = ((a >> 16) + (x < 0 ? 32768u : 0u)) & 65535u;
        chunk[1] = a & 65535u;
        half = 0;
      } else {
        half = 1;
      }
      bits = 16;
    }
    bits -= width;
    return int32_t((chunk[half] >> bits) & ((1u << width) - 1));
  }
};

// The last row that holds a coefficient (0 when none).
int32_t SeriesLength(const QoTVorlSegment& q) {
  for (int r = kRows; r >= 1; --r)
    if (std::fabs(q.coef[r][1]) + std::fabs(q.coef[r][2]) + std::fabs(q.coef[r][3]) >= 1e-14)
      return r;
  return 0;
}

}  // namespace

// Each component starts with a header that says how many rows are stored at 32, 24, 16, 8, 4 and 2
// bits, in that row order. Its wide rows follow as whole words; after the third component one
// shared bit stream holds the remaining narrow rows. Values are integers times u. A failure leaves
// seg partly filled, so it must not be evaluated then.
int32_t QoVorlDecodeWords(const int32_t* words, int32_t nWords, double u, QoTVorlSegment* seg,
                          int32_t* used) {
  for (auto& row : seg->coef)
    for (double& c : row) c = 0;
  int32_t at = 0;
  auto word = [&](bool& ok) -> int32_t {
    if (at >= nWords) {
      ok = false;
      return 0;
    }
    return words[at++];
  };
  int32_t F[3][6] = {}, m[3] = {}, G[3][4] = {};
  bool ok = true;
  int64_t T = 0;
  for (int c = 0; c < 3 && ok; ++c) {
    const int32_t w = word(ok);
    if (!ok) break;
    // The magnitude is six base-40 digits, the top one for the 32-bit rows: 312320000 = 3 *
    // 102400000 + 2 * 2560000 gives counts 3, 2, 0, 0, 0, 0. A 32-bit magnitude cannot bring the
    // top digit past 20, so the sign adds another 20.
    int64_t a = w < 0 ? -int64_t(w) : int64_t(w);
    int32_t d[6];
    for (int j = 0; j < 6; ++j) {
      d[j] = int32_t(a % 40);
      a /= 40;
    }
    d[5] = int32_t(a * 40 + d[5]);  // what is left above 40^5 stays with the top digit
    if (w < 0) d[5] += 20;
    int32_t* f = F[c];
    f[0] = d[5];
    f[1] = d[4];
    f[2] = d[3];
    f[3] = d[2];
    f[4] = d[1];
    f[5] = d[0];
    const int64_t rows = int64_t(f[0]) + f[1] + f[2] + f[3] + f[4] + f[5];
    // No count is negative, so this one sum keeps the row indexes below inside coef.
    if (rows > kRows) return QO_VORL_NO_FILE;
    for (int r = 1; r <= f[0] && ok; ++r) seg->coef[r][c + 1] = word(ok) * u;
    // A 24-bit row leaves a byte of its word free, which carries one of the 8, 4 or 2-bit rows; m
    // counts the words shared like this.
    m[c] = std::min(f[1], f[3] + f[4] + f[5]);
    const int32_t small0 = f[0] + f[1] + f[2];
    for (int j = 1; j <= m[c] && ok; ++j) {
      const int32_t x = word(ok);
      const int64_t ax = x < 0 ? -int64_t(x) : int64_t(x);
      // Both parts are stored with an offset. x = -1410 has magnitude 5 * 256 + 130, so the wide
      // row gets 5 and the narrow one 130 - 128 = 2. A positive word takes 8388608 off the wide
      // part, which makes it negative.
      const int64_t wide = x <= 0 ? (ax >> 8) : (ax >> 8) - 8388608;
      seg->coef[f[0] + j][c + 1] = double(wide) * u;
      seg->coef[small0 + j][c + 1] = double((ax & 255) - 128) * u;
    }
    for (int r = f[0] + m[c] + 1; r <= f[0] + f[1] && ok; ++r) seg->coef[r][c + 1] = word(ok) * u;
    // G counts the rows the bit stream still has to supply. The m shared bytes served the 8-bit
    // group first, then the 4-bit, then the 2-bit: with f[3] = 2, f[4] = 3 and m = 4, no 8-bit row
    // and one 4-bit row remain. What remains sits at the end of its group.
    G[c][0] = f[2];
    G[c][1] = std::max(f[3] - m[c], 0);
    G[c][2] = std::max(f[4] - std::max(m[c] - f[3], 0), 0);
    G[c][3] = std::max(f[5] - std::max(m[c] - f[3] - f[4], 0), 0);
    T += 8 * G[c][0] + 4 * G[c][1] + 2 * G[c][2] + G[c][3];
  }
  if (!ok) return QO_VORL_NO_FILE;
  // T is in units of 2 bits, 16 to a word, so T = 28 takes (28 + 15) / 16 = 2 words.
  const int32_t tailWords = int32_t((T + 15) / 16);
  if (at + tailWords > nWords) return QO_VORL_NO_FILE;
  Chunks ch{words + at, tailWords};
  const int32_t widths[4] = {16, 8, 4, 2};
  // The order is width first, then component. As the widths fall by halves, no bits are lost
  // between fields, and T alone gives the length of the stream.
  for (int wi = 0; wi < 4; ++wi)
    for (int c = 0; c < 3; ++c) {
      const int32_t* f = F[c];
      int32_t first;  // first row of this width's tail values
      switch (wi) {
        case 0:
          first = f[0] + f[1] + 1;
          break;
        case 1:
          first = f[0] + f[1] + f[2] + f[3] - G[c][1] + 1;
          break;
        case 2:
          first = f[0] + f[1] + f[2] + f[3] + f[4] - G[c][2] + 1;
          break;
        default:
          first = f[0] + f[1] + f[2] + f[3] + f[4] + f[5] - G[c][3] + 1;
          break;
      }
      const int32_t W = widths[wi];
      for (int j = 0; j < G[c][wi]; ++j) {
        const int32_t v = ch.Next(W);
        // Removing half the range makes the value signed: 4 bits cover -8 to 7.
        seg->coef[first + j][c + 1] = double(v - (1 << (W - 1))) * u;
      }
    }
  if (!ch.ok) return QO_VORL_NO_FILE;
  at += tailWords;
  if (used) *used = at;
  seg->count = SeriesLength(*seg);
  return QO_VORL_OK;
}

namespace {

// Locates body b's segment for t in the pack and decodes it.
int32_t Decode(State& s, const Pack& p, int32_t b, double t, const std::string& what) {
  const Body& bd = s.body[b];
  const int32_t f = bd.fileIndex;
  // A body's segments begin after the previous body's running total. The first body in the file
  // starts at 1, because counts[1] is not a total.
  const int32_t s1 = f < 2 ? 1 : p.counts[f] + 1;
  const int32_t lastSeg = p.counts[f + 1];
  if (lastSeg < s1 || lastSeg >= p.nAddr) {
    PostFile(QO_VORL_ERR_BLOCK, __LINE__, what, "a body has no segment in the block");
    return QO_VORL_NO_FILE;
  }
  int32_t segNo;
  double start, length;
  bool ref = false;
  // The first segment has its own length, middle ones last a full period and the last one fills up
  // the block. Only middle ones are stored against the reference orbit. With s1 = 5, lastSeg = 9
  // and a period of 8, a time 20 days past firstEnd gives kk = 2 and segment 8 with the reference;
  // 25 days gives segment 9 without it.
  if (IsInner(s, b)) {
    const double firstEnd = p.start + p.firstLen[b] * 1e-5;
    if (t < firstEnd || s1 == lastSeg) {
      segNo = s1;
      start = p.start;
      length = p.firstLen[b] * 1e-5;
      if (s1 == lastSeg) length = p.end - p.start;
    } else {
      double kk = std::trunc((t - firstEnd) / bd.period);
      if (kk < 0) kk = 0;
      if (s1 + kk + 1 >= lastSeg) {
        segNo = lastSeg;
        kk = lastSeg - s1 - 1;
      } else {
        segNo = s1 + int32_t(kk) + 1;
        ref = true;
      }
      start = firstEnd + kk * bd.period;
      length = std::min(bd.period, p.end - start);
    }
  } else {
    double kk = std::trunc((t - p.start) / bd.period);
    if (kk < 0) kk = 0;
    if (s1 + kk > lastSeg) kk = lastSeg - s1;
    segNo = s1 + int32_t(kk);
    start = p.start + kk * bd.period;
    length = std::min(bd.period, p.end - start);
  }
  const int32_t a0 = p.addr[segNo], a1 = p.addr[segNo + 1];
  QoTVorlSegment& q = s.seg[b];
  const double u = ref ? bd.innerUnit : bd.outerUnit;
  if (QoVorlDecodeWords(p.words + a0, a1 - a0, u, &q, nullptr) != QO_VORL_OK) {
    // The coefficients are already overwritten, so the old range must go too, or Ensure would
    // accept the segment.
    q.start = 2e30;
    q.length = -1;
    PostFile(QO_VORL_ERR_BLOCK, __LINE__, what, "a segment's words do not decode");
    return QO_VORL_NO_FILE;
  }
  double Q = bd.qo, P = bd.po;
  const Slot& sl = s.slot[b == 11 ? 5 : b];
  int32_t rows = bd.ephDeg + 1;
  if (ref) {
    // The reference elements are taken at the middle of the segment and held for all of it, so
    // that one rotation fits every row.
    const double tau = (start + bd.period / 2 - s.epochDate) * kMillennia;
    if (b == 11) {
      const double angle = bd.poPolarDot * tau + bd.poPolar;
      const double amp = bd.qoPolarDot * tau + bd.qoPolar;
      Q = amp * std::cos(angle);
      P = amp * std::sin(angle);
    } else {
      Q = bd.qoDot * tau + bd.qo;
      P = bd.poDot * tau + bd.po;
    }
    const double om = sl.periLongDot * tau + sl.periLong;
    const double co = std::cos(om), so = std::sin(om);
    // The reference orbit lies in its plane, so it adds to x and y only, and it must be added
    // before the rows are turned out of that plane.
    for (int k = 1; k <= sl.refDeg + 1; ++k) {
      q.coef[k][1] += co * sl.par[k - 1] - so * sl.perp[k - 1];
      q.coef[k][2] += so * sl.par[k - 1] + co * sl.perp[k - 1];
    }
    rows = std::max(sl.refDeg + 1, rows);
  }
  // A rotation that is constant over the segment can be applied to the coefficients row by row. It
  // is the identity for P = Q = 0. Rows past the limit are not turned, so ephDeg must cover the
  // rows a body's words fill.
  const double e = 1.0 / (1.0 + P * P + Q * Q);
  const double ce = std::cos(kObliquity), se = std::sin(kObliquity);
  for (int k = 1; k <= rows && k <= kRows; ++k) {
    const double x = q.coef[k][1], y = q.coef[k][2], z = q.coef[k][3];
    double X = e * ((1 + Q * Q - P * P) * x + 2 * P * Q * y + 2 * P * z);
    double Y = e * (2 * P * Q * x + (1 + P * P - Q * Q) * y - 2 * Q * z);
    double Z = e * (-2 * P * x + 2 * Q * y + (1 - P * P - Q * Q) * z);
    // The Moon's rows need one more turn about the x axis, from the ecliptic to the equator.
    if (b == 11) {
      const double y2 = ce * Y - se * Z, z2 = se * Y + ce * Z;
      Y = y2;
      Z = z2;
    }
    q.coef[k][1] = X;
    q.coef[k][2] = Y;
    q.coef[k][3] = Z;
  }
  q.count = SeriesLength(q);
  q.start = start;
  q.length = length;
  return QO_VORL_OK;
}

// Keeps body b's segment current for t.
int32_t Ensure(State& s, int32_t b, double t) {
  QoTVorlSegment& q = s.seg[b];
  if (t >= q.start && t <= q.start + q.length) return QO_VORL_OK;
  Pack* p = &s.pack[s.current];
  if (t < p->start || t > p->end) {
    // The other pack is tried before a file is read, and a read replaces that one. Times that
    // swing across one block edge therefore cause no repeated reads.
    s.current = 1 - s.current;
    p = &s.pack[s.current];
    if (t < p->start || t > p->end) {
      const int32_t st = QoVorlReadEphemBlock(s, t, *p);
      if (st != QO_VORL_OK) return st;
    }
  }
  return Decode(s, *p, b, t, "ephemeris block of JED " + std::to_string(t));
}

// Adds w times the series to pos and vel, so the caller zeroes them first. Velocity is per day.
void Series(const QoTVorlSegment& q, int32_t b, double t, double* pos, double* vel, double w) {
  const double half = q.length / 2 * (b == 11 ? 1.0 : 1.1);
  // x falls as time grows, hence the minus sign on the derivative. Except for the Moon the
  // interval is wider than the segment: a length of 8 gives half = 4.4, and x runs from 0.909 to
  // -0.909.
  const double x = (q.start + q.length / 2 - t) / half;
  for (int c = 1; c <= 3; ++c) {
    // Clenshaw for f = c1/2 + sum c_k T_(k-1)(x) and its derivative
    double b1 = 0, b2 = 0, d1 = 0, d2 = 0;
    for (int k = q.count; k >= 2; --k) {
      const double bk = 2 * x * b1 - b2 + q.coef[k][c];
      // Uses b1 of the previous step, so it has to come before b1 moves on.
      const double dk = 2 * x * d1 - d2 + 2 * b1;
      b2 = b1;
      b1 = bk;
      d2 = d1;
      d1 = dk;
    }
    const double f = q.count >= 1 ? q.coef[1][c] / 2 + x * b1 - b2 : 0.0;
    const double df = b1 + x * d1 - d2;
    pos[c - 1] += w * f;
    vel[c - 1] += w * df * (-1.0 / half);
  }
}

}  // namespace

// Series 3 is the Earth-Moon barycentre and series 11 the Moon as seen from the Earth, so a
// request for either body needs both. Centre 2 subtracts body 10; centre 1 keeps the origin of the
// series. Every segment is made ready before pos and vel are touched, so a failure leaves them
// unchanged.
int32_t QoVorlEphemState(double jed, int32_t body, int32_t centre, double* pos, double* vel) {
  if (body < 1 || body > kBodies) return QO_VORL_BAD_BODY;
  if (centre < 1 || centre > 2) return QO_VORL_BAD_CENTRE;
  State& s = S();
  if (!s.params) {
    ClearLimits(s);
    // a missing file is reported on every request until it can be read
    if (!QoVorlReadEphemParams(s)) return QO_VORL_NO_FILE;
  }
  int32_t st = Ensure(s, body, jed);
  if (st != QO_VORL_OK) return st;
  if (body == 3 || body == 11) {
    st = Ensure(s, body == 3 ? 11 : 3, jed);
    if (st != QO_VORL_OK) return st;
  }
  if (centre == 2) {
    st = Ensure(s, 10, jed);
    if (st != QO_VORL_OK) return st;
  }
  for (int i = 0; i < 3; ++i) pos[i] = vel[i] = 0;
  if (body == 3) {
    Series(s.seg[3], 3, jed, pos, vel, 1.0);
    Series(s.seg[11], 11, jed, pos, vel, -kEmrFactor);
  } else if (body == 11) {
    Series(s.seg[11], 11, jed, pos, vel, kEmrMoon);
    Series(s.seg[3], 3, jed, pos, vel, 1.0);
  } else {
    Series(s.seg[body], body, jed, pos, vel, 1.0);
  }
  if (centre == 2) Series(s.seg[10], 10, jed, pos, vel, -1.0);
  return QO_VORL_OK;
}

// Pointers handed out by QoVorlEphemSegment end here, and so does a folder set by QoVorlSetHome.
void QoVorlEphemReset() {
  delete g;
  g = nullptr;
}

// Points at the live cache entry, which a later state request may overwrite.
const QoTVorlSegment* QoVorlEphemSegment(int32_t body) {
  if (body < 1 || body > kBodies) return nullptr;
  return &S().seg[body];
}

void QoVorlSetHome(const char* dir) {
  State& s = S();
  // Copied before the reset, since dir could point into the state that is about to be deleted.
  // Null or empty makes QoVorlHome ask QoUtGetHomeDir again.
  std::string h = dir ? dir : "";
  QoVorlEphemReset();
  S().home = h;
  (void)s;
}

std::string QoVorlHome() {
  State& s = S();
  if (!s.home.empty()) return s.home;
  QoErr e = 0;
  char* h = QoUtGetHomeDir(nullptr, e);
  std::string r = h ? h : "";
  if (h) QoMMemFree(h, e);
  return r;
}

// Without envVar the name is opened as it stands. A variable that is named but not set is an error
// and does not fall back to the bare name. The caller closes the file; on null, status holds the
// reason.
FILE* QoVorlOpenFile(const char* envVar, const char* name, const char* ext, const char* mode,
                     const char* description, int32_t* status) {
  (void)description;
  int32_t st = QO_VORL_OK;
  FILE* f = nullptr;
  if (!name || !mode) {
    st = QO_VORL_NO_MEMORY;
  } else {
    std::string dir;
    bool haveDir = false;
    if (envVar && *envVar) {
      const char* v = std::getenv(envVar);
      if (!v)
        st = QO_VORL_NO_ENV;
      else {
        dir = v;
        haveDir = true;
      }
    }
    if (st == QO_VORL_OK && haveDir && dir.size() > 512) st = QO_VORL_DIR_TOO_LONG;
    if (st == QO_VORL_OK) {
      std::string file = name;
      if (ext && *ext) file += std::string(".") + ext;
      const std::string path = haveDir ? dir + "/" + file : file;
      f = pyx::platform::openFile(path, mode);
      if (!f) st = mode[0] == 'r' ? QO_VORL_NO_FILE : QO_VORL_NO_OUTPUT;
    }
  }
  if (status) *status = st;
  return f;
}
