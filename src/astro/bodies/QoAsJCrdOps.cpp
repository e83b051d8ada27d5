// Sidereal angles, obliquity, IAU 1980 nutation and the Earth orientation parameters.
#include "astro/bodies/QoAsJCrdOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsJCrdOps";
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kJ2000 = 2451545.0;
constexpr double kArcsecToRad = 4.84813681109536e-6;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

struct NutTerm {
  double c[4];  // argument, degrees: c0 + c1 d + c2 d^2 + c3 d^3
  double a[4];  // Apsi, Bpsi, Aeps, Beps, degrees (B per Julian century)
};

// The published IAU 1980 series, rearranged (tools/make_nut80_table.py).
constexpr NutTerm kNut80[QO_AS_NUT80_TERMS] = {
#include "astro/bodies/QoAsNut80.inc"
};

int32_t ClampTerms(int32_t terms, int line) {
  if (terms < 1) {
    Post(QO_AS_ERR_NUT_TERMS, line);
    return 1;
  }
  if (terms > QO_AS_NUT80_TERMS) {
    Post(QO_AS_ERR_NUT_TERMS, line);
    return QO_AS_NUT80_TERMS;
  }
  return terms;
}

// Nutations of the ephemeris file when it holds them.
bool FileNutation(double jd, double* dpsi, double* deps) {
  double pos[3] = {0, 0, 0};
  int32_t inside = 0;
  QoErr e;
  QoAsJplGetPosVel(jd, QO_JPL_NUTATIONS, -1, pos, nullptr, &inside, e);
  if (e || !inside) return false;
  *dpsi = pos[0];
  *deps = pos[1];
  return true;
}

// Both sums of the series in one pass: the longitude (sines) and the obliquity (cosines)
// of each term share its argument.
void Series(double jd, int32_t terms, double* dpsi, double* deps) {
  double d = jd - kJ2000;
  double t = d / 36525.0;
  double sp = 0, se = 0;
  for (int32_t i = 0; i < terms; ++i) {
    const NutTerm& n = kNut80[i];
    double arg = (((n.c[3] * d + n.c[2]) * d + n.c[1]) * d + n.c[0]) * kDegToRad;
    sp += (n.a[0] + n.a[1] * t) * std::sin(arg);
    se += (n.a[2] + n.a[3] * t) * std::cos(arg);
  }
  *dpsi = sp * kDegToRad;
  *deps = se * kDegToRad;
}

// Both nutations: the ephemeris file's when it holds them, else the series.
void Nutations(double jd, int32_t terms, double* dpsi, double* deps) {
  if (FileNutation(jd, dpsi, deps)) return;
  Series(jd, terms, dpsi, deps);
}

// One nutation, which = 0 longitude, 1 obliquity; a term count out of range is clamped and
// reported.
double Nutation(double jd, int32_t terms, int which, int line, QoErr& err) {
  err = 0;
  int32_t n = ClampTerms(terms, line);
  if (n != terms) err = QO_AS_ERR_NUT_TERMS;
  double nut[2];
  Nutations(jd, n, &nut[0], &nut[1]);
  return nut[which];
}

// ---- Earth orientation list ----
constexpr long long kEopBlockRecords = 8192;

// The records a file read, in a few blocks rather than one allocation each: the list's
// entries point into them, and the list leaves them to the blocks when it frees entries.
class EopBlocks {
 public:
  EopBlocks() = default;
  EopBlocks(const EopBlocks&) = delete;
  EopBlocks& operator=(const EopBlocks&) = delete;
  EopBlocks(EopBlocks&& o) noexcept : blocks_(std::move(o.blocks_)), used_(o.used_) {
    o.blocks_.clear();
  }
  EopBlocks& operator=(EopBlocks&& o) noexcept {
    if (this != &o) {
      Release();
      blocks_ = std::move(o.blocks_);
      used_ = o.used_;
      o.blocks_.clear();
    }
    return *this;
  }
  ~EopBlocks() { Release(); }

  // A zeroed record; a new block, of `want` records, when the last one is full.
  QoTAsEopEntry* Next(long long want) {
    if (blocks_.empty() || used_ == blocks_.back().count) {
      const size_t count = static_cast<size_t>(std::max<long long>(want, 1));
      void* p = std::calloc(count, sizeof(QoTAsEopEntry));
      if (!p) return nullptr;
      blocks_.push_back({static_cast<QoTAsEopEntry*>(p), count});
      used_ = 0;
    }
    return blocks_.back().records + used_++;
  }

  bool Holds(const void* entry) const {
    const auto at = reinterpret_cast<uintptr_t>(entry);
    for (const Block& b : blocks_) {
      const auto begin = reinterpret_cast<uintptr_t>(b.records);
      if (at >= begin && at < begin + b.count * sizeof(QoTAsEopEntry)) return true;
    }
    return false;
  }

  void Release() {
    for (const Block& b : blocks_) std::free(b.records);
    blocks_.clear();
    used_ = 0;
  }

 private:
  struct Block {
    QoTAsEopEntry* records;
    size_t count;
  };
  std::vector<Block> blocks_;
  size_t used_ = 0;
};

struct EopState {
  QoTList* list = nullptr;
  double first = 0, last = 0;
  int32_t b1 = 1, b2 = 2;
  EopBlocks blocks;          // what the list's read records stand in
  std::string pending;       // a checked file whose records are read when first asked for
  std::string file;          // the file the data came from ("" for a list handed over)
  QoTAsEopEntry fileLast{};  // the file's latest record as read (MJD, ", s) when it holds any
  bool saidPast = false;     // a lookup past the last record was said in this run
  bool saidSpan = false;     // a scenario reaching past it was said in this run
};
EopState g_eop;

// The free function of the installed list: records of a read file belong to its blocks.
void FreeEopRecord(void* entry, QoErr& err) {
  err = 0;
  if (!g_eop.blocks.Holds(entry)) QoMMemFree(entry, err);
}

void DeleteList() {
  QoErr e;
  if (g_eop.list) QoUtListDelete(g_eop.list, e);
  g_eop.list = nullptr;
  g_eop.blocks.Release();
}

void EnsureRead();

QoTAsEopEntry* Nth(int32_t n) {
  EnsureRead();
  QoErr e;
  return static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(n, g_eop.list, e));
}

int32_t Count() {
  EnsureRead();
  QoErr e;
  return g_eop.list ? QoUtListNumEntries(g_eop.list, e) : 0;
}

void MakeEmptyList() {
  QoErr e;
  if (g_eop.list) {
    QoUtListClear(g_eop.list, e);
    g_eop.blocks.Release();
  } else {
    g_eop.list = QoUtListCreate(FreeEopRecord, QoAsEopCompare, QO_LIST_SORTED, e);
  }
  g_eop.b1 = 1;
  g_eop.b2 = 2;
}

}  // namespace

// ---------------------------------------------------------------- sidereal angles

double QoAsGmstMidnight(double jd, QoErr& err) {
  err = 0;
  QoErr e;
  double jd0 = QoUtDateJDToMidnight(jd, e);
  double d0 = jd0 - kJ2000;
  return std::fmod(
      1.75336855923 + 0.01720279180530707 * d0 + 5.0752e-15 * d0 * d0 - 9.253e-24 * d0 * d0 * d0,
      kTwoPi);
}

double QoAsSiderealRate() {
  // The midnight polynomial gains 0.01720279180530707 rad a day on the Earth's turn; the
  // equinox moves against the stars by what that exceeds the inertial rate.
  constexpr double kRate1982 = (kTwoPi + 0.01720279180530707) / 86400.0;
  constexpr double kPrecessionInRa = kRate1982 - 7.2921151467e-05;
  return QoAsEarth.rotRate + kPrecessionInRa;
}

double QoAsGmst(double jd, QoErr& err) {
  err = 0;
  QoErr e;
  double jd0 = QoUtDateJDToMidnight(jd, e);
  return QoAsGmstMidnight(jd, e) + (jd - jd0) * 86400.0 * QoAsSiderealRate();
}

double QoAsGast(double jd, QoErr& err) {
  err = 0;
  QoErr e;
  double g = QoAsGmst(jd, e);
  return g + QoAsEquationOfEquinoxes(QoUtDateJDToJED(jd, e), e);
}

// ---------------------------------------------------------------- obliquity, nutation

double QoAsMeanObliquity(double jd, QoErr& err) {
  err = 0;
  double d = jd - kJ2000;
  return 0.4090928042 +
         d * (-6.2139774075682e-09 + d * (-2.1441068744107e-18 + d * 1.803856547434e-22));
}

double QoAsNutationLongitude(double jd, int32_t terms, QoErr& err) {
  return Nutation(jd, terms, 0, __LINE__, err);
}

double QoAsNutationObliquity(double jd, int32_t terms, QoErr& err) {
  return Nutation(jd, terms, 1, __LINE__, err);
}

double QoAsTrueObliquity(double jd, int32_t terms, QoErr& err) {
  err = 0;
  int32_t n = ClampTerms(terms, __LINE__);
  if (n != terms) err = QO_AS_ERR_NUT_TERMS;
  QoErr e;
  return QoAsNutationObliquity(jd, n, e) + QoAsMeanObliquity(jd, e);
}

void QoAsNutationAngles(double jd, int32_t terms, double* dpsi, double* deps, QoErr& err) {
  err = 0;
  int32_t n = ClampTerms(terms, __LINE__);
  if (n != terms) err = QO_AS_ERR_NUT_TERMS;
  double p, e;
  Nutations(jd, n, &p, &e);
  if (dpsi) *dpsi = p;
  if (deps) *deps = e;
}

double QoAsEquationOfEquinoxes(double jd, QoErr& err) {
  err = 0;
  double dpsi, deps;
  Nutations(jd, QO_AS_NUT80_TERMS, &dpsi, &deps);
  QoErr e;
  return dpsi * std::cos(deps + QoAsMeanObliquity(jd, e));
}

double QoAsMeanObliquityUtc(double utcJd, QoErr& err) {
  err = 0;
  QoErr e;
  return QoAsMeanObliquity(QoUtDateJDToJED(utcJd, e), err);
}

double QoAsNutationLongitudeUtc(double utcJd, QoErr& err) {
  err = 0;
  QoErr e;
  return QoAsNutationLongitude(QoUtDateJDToJED(utcJd, e), QO_AS_NUT80_TERMS, err);
}

double QoAsNutationObliquityUtc(double utcJd, QoErr& err) {
  err = 0;
  QoErr e;
  return QoAsNutationObliquity(QoUtDateJDToJED(utcJd, e), QO_AS_NUT80_TERMS, err);
}

double QoAsTrueObliquityUtc(double utcJd, QoErr& err) {
  err = 0;
  QoErr e;
  return QoAsTrueObliquity(QoUtDateJDToJED(utcJd, e), QO_AS_NUT80_TERMS, err);
}

// ---------------------------------------------------------------- Earth orientation

int QoAsEopCompare(const void* a, const void* b) {
  double da = static_cast<const QoTAsEopEntry*>(a)->date;
  double db = static_cast<const QoTAsEopEntry*>(b)->date;
  return da < db ? -1 : (da > db ? 1 : 0);
}

QoTList* QoAsEopGetList() {
  EnsureRead();
  return g_eop.list;
}

void QoAsEopFree(QoErr& err) {
  err = 0;
  g_eop.pending.clear();
  g_eop.file.clear();
  g_eop.fileLast = QoTAsEopEntry{};
  g_eop.saidPast = g_eop.saidSpan = false;
  DeleteList();
  g_eop.first = g_eop.last = 0;
  g_eop.b1 = 1;
  g_eop.b2 = 2;
  QoAsEarthOrientChanged();
}

namespace {

// The file streamed through one buffer: the table has tens of thousands of records and is
// read at every start, and memory touched for the first time is dear, so neither the whole
// text nor a block per record is kept. Every number is whole in the buffer when it is read,
// so it reads as it would from the whole text.
class EopText {
 public:
  explicit EopText(int fd) : fd_(fd), buf_(kChunk + 1) {
    for (int c = 0; c < 256; ++c) space_[c] = std::isspace(c) != 0;
    Fill();
  }

  // White space, then the longest number, as fscanf's %lf reads it. from_chars takes the
  // plain decimal words of the file; anything else (a plus sign, hexadecimal, a word that
  // runs on into letters) goes to strtod, as before.
  bool NextNumber(double& v) {
    if (!SkipSpace()) return false;
    const char* end = WholeWord();
    if (Plain(end, v)) return true;
    const std::from_chars_result r = std::from_chars(p_, end, v);
    if (r.ec == std::errc() && (r.ptr == end || IsSpace(*r.ptr))) {
      p_ = r.ptr;
      return true;
    }
    char* stop = nullptr;
    v = std::strtod(p_, &stop);  // the buffer ends in a NUL
    if (!stop || stop == p_) return false;
    p_ = stop;
    return true;
  }

  // The record count: a whole number, its fraction (if any) left for the next word as %d
  // leaves it.
  bool Count(long long& n) {
    if (!SkipSpace()) return false;
    const char* end = WholeWord();
    const bool plus = *p_ == '+';
    if (plus && p_ + 1 < end && p_[1] == '-') return false;
    const std::from_chars_result r = std::from_chars(p_ + plus, end, n);
    if (r.ec != std::errc()) return false;
    p_ = r.ptr;
    return true;
  }

 private:
  static constexpr size_t kChunk = 65536;
  bool IsSpace(char c) const { return space_[static_cast<unsigned char>(c)]; }

  // The file's own words, an optional minus, digits and a point ("-0.012700"), when the
  // digits make an integer a double holds exactly and the fraction has at most 22 digits:
  // then the integer over a power of ten, both exact, rounds once, to the nearest double,
  // as from_chars and strtod do. Anything else is left to them.
  bool Plain(const char* end, double& v) {
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = p_;
    const bool minus = q < end && *q == '-';
    q += minus;
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; q < end; ++q) {
      const char c = *q;
      if (c >= '0' && c <= '9') {
        if (++digits > 15) return false;  // 10^15 - 1 < 2^53
        m = m * 10 + static_cast<uint64_t>(c - '0');
        fraction += point;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    // the word must end here, and hold a digit before or after the point
    if (digits == 0 || (q < end && !IsSpace(*q)) || fraction > 22) return false;
    const double x = static_cast<double>(m) / kTen[fraction];
    v = minus ? -x : x;
    p_ = q;
    return true;
  }

  // Keeps what is left of the buffer and reads on after it; grows the buffer only for a
  // word longer than it.
  void Fill() {
    if (eof_) return;
    const size_t left = static_cast<size_t>(end_ - p_);
    if (left > 0 && p_ != buf_.data()) std::memmove(buf_.data(), p_, left);
    if (left + 1 >= buf_.size()) buf_.resize(buf_.size() * 2);
    size_t have = left;
    while (have + 1 < buf_.size()) {
      const ssize_t got = ::read(fd_, buf_.data() + have, buf_.size() - 1 - have);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        eof_ = true;  // an error reads as the end: the count tells a short file
        break;
      }
      have += static_cast<size_t>(got);
    }
    buf_[have] = '\0';
    p_ = buf_.data();
    end_ = p_ + have;
  }

  bool SkipSpace() {
    for (;;) {
      while (p_ < end_ && IsSpace(*p_)) ++p_;
      if (p_ < end_) return true;
      if (eof_) return false;
      Fill();
    }
  }

  // The end of the word at p_, with the word whole in the buffer.
  const char* WholeWord() {
    for (;;) {
      const char* q = p_;
      while (q < end_ && !IsSpace(*q)) ++q;
      if (q < end_ || eof_) return end_;
      Fill();
    }
  }

  int fd_;
  std::vector<char> buf_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  bool space_[256];
};

}  // namespace

namespace {

// Reads the file through, posting what it refuses with the file and the record, as the
// reader always has; keeps the records in `fresh` when given. The records read, or -1 when
// nothing could be (the file does not open, its count does not read): the list then stays.
long long ReadEop(const char* path, QoTList* fresh, EopBlocks* blocks, QoErr& err) {
  err = 0;
  QoErr e;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = QO_AS_ERR_OPEN;
    Post(err, __LINE__);
    QoUtErrorPost(err, path, 0, 0, e);
    return -1;
  }
  EopText text(fd);
  g_eop.fileLast = QoTAsEopEntry{};
  long long n = 0;
  if (!text.Count(n)) {
    ::close(fd);
    err = QO_AS_ERR_FORMAT;
    Post(err, __LINE__);
    QoUtErrorPost(err, path, 1, 0, e);
    return -1;
  }
  long long i = 0;
  for (; i < n; ++i) {
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    int got = 0;
    while (got < 7 && text.NextNumber(v[got])) ++got;
    // A short record would shift every later number into the wrong field; "nan" and "inf"
    // read as numbers but are none.
    bool finite = true;
    for (double x : v) finite = finite && std::isfinite(x);
    if (got != 7 || !finite) {
      err = QO_AS_ERR_FORMAT;
      Post(err, __LINE__);
      QoUtErrorPost(err, path, static_cast<int32_t>(i + 1), 0, e);
      break;
    }
    if (i == 0 || v[0] > g_eop.fileLast.date)
      g_eop.fileLast = QoTAsEopEntry{v[0], v[1], v[3], v[5]};
    if (!fresh) continue;
    QoTAsEopEntry* rec = blocks->Next(std::min<long long>(n - i, kEopBlockRecords));
    if (!rec) {
      err = QO_ERR_NO_MEMORY;
      Post(err, __LINE__);
      QoUtErrorPost(err, path, static_cast<int32_t>(i + 1), 0, e);
      break;
    }
    rec->date = v[0] + 2400000.5;
    rec->x = v[1] * kArcsecToRad;
    rec->y = v[3] * kArcsecToRad;
    rec->ut1MinusUtc = v[5];
    QoUtListAddEntry(rec, fresh, e);
  }
  ::close(fd);
  return i;
}

}  // namespace

void QoAsReadEopFile(const char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // A record is at least 14 bytes: the list is sized from the file, not from its count.
  struct stat st {};
  const long long fileBytes = ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
  QoErr e;
  QoTList* fresh = QoUtListCreateSized(
      static_cast<int32_t>(std::clamp<long long>(fileBytes / 14 + 1, 20, 1 << 20)), FreeEopRecord,
      QoAsEopCompare, QO_LIST_SORTED, e);
  EopBlocks blocks;
  const long long got = ReadEop(path, fresh, &blocks, err);
  if (got < 0) {
    QoUtListDelete(fresh, e);
    return;
  }
  g_eop.pending.clear();  // this file's records replace a checked file not yet read
  DeleteList();
  g_eop.list = fresh;
  g_eop.blocks = std::move(blocks);
  QoErr ie;
  QoAsEopInstall(fresh, ie);
  g_eop.file = path;
}

namespace {

// The records of the checked file, on the first question that needs them. The file was read
// through when it was checked, and what it refused was said then; a file changed since
// says what it refuses now.
void EnsureRead() {
  if (g_eop.pending.empty()) return;
  const std::string path = std::move(g_eop.pending);
  g_eop.pending.clear();
  // the same data as checked: what was said of it stays said
  const bool past = g_eop.saidPast, span = g_eop.saidSpan;
  QoErr e;
  QoAsReadEopFile(path.c_str(), e);
  g_eop.saidPast = past, g_eop.saidSpan = span;
}

}  // namespace

int32_t QoAsCheckEopFile(const char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0;
  }
  const long long got = ReadEop(path, nullptr, nullptr, err);
  if (got < 0) return 0;
  // the file stands for the list from now on; its records are read when first asked for
  QoErr e;
  const QoTAsEopEntry last = g_eop.fileLast;
  QoAsEopFree(e);
  g_eop.pending = path;
  g_eop.file = path;
  g_eop.fileLast = last;
  return static_cast<int32_t>(std::min<long long>(got, INT32_MAX));
}

void QoAsEopInstall(QoTList* list, QoErr& err) {
  err = 0;
  QoErr e;
  g_eop.pending.clear();  // the list handed over replaces a file not yet read
  g_eop.saidPast = g_eop.saidSpan = false;
  if (list != g_eop.list) {
    g_eop.file.clear();
    g_eop.fileLast = QoTAsEopEntry{};
    MakeEmptyList();
    int32_t n = list ? QoUtListNumEntries(list, e) : 0;
    for (int32_t i = 1; i <= n; ++i) {
      auto* src = static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(i, list, e));
      // a record without finite values cannot be placed in date order or interpolated
      if (!src || !std::isfinite(src->date) || !std::isfinite(src->x) || !std::isfinite(src->y) ||
          !std::isfinite(src->ut1MinusUtc))
        continue;
      auto* rec = static_cast<QoTAsEopEntry*>(QoMMemAlloc(1, sizeof(QoTAsEopEntry), e));
      if (!rec) continue;
      *rec = *src;
      QoUtListAddEntry(rec, g_eop.list, e);
    }
  } else if (!g_eop.list) {
    MakeEmptyList();
  }
  g_eop.b1 = 1;
  g_eop.b2 = 2;

  int32_t nLeap = 0;
  double* leapJd = nullptr;
  double* leapDat = nullptr;
  QoUtDateGetLeapSecondTable(&nLeap, &leapJd, &leapDat, e);
  if (e) nLeap = 0;

  int32_t count = Count();
  int32_t idx = 0;
  bool prevLeap = false;
  for (int32_t p = 1; p <= count; ++p) {
    QoTAsEopEntry* rec = Nth(p);
    double utc = rec->date;
    if (p == 1 && nLeap > 0) {
      int32_t out = 0;
      idx = QoUtTableSearch(utc, leapJd, nLeap, &out, e);
      if (idx < 0) idx = 0;
    }
    while (idx < nLeap && utc > leapJd[idx]) ++idx;
    rec->date = QoUtDateJDToJED(utc, e);
    bool leap = idx < nLeap && utc == leapJd[idx];
    if (leap) rec->date -= QO_DAY_PER_SEC;
    if (prevLeap && p >= 3) {
      QoTAsEopEntry* lr = Nth(p - 1);
      QoTAsEopEntry* before = Nth(p - 2);
      // Only a whole-second step in the tabulated values marks a leap second; the
      // fractional steps of the early table are interpolated as they are.
      if (std::fabs(lr->ut1MinusUtc - before->ut1MinusUtc) > 0.5) {
        auto* kept = static_cast<QoTAsEopEntry*>(QoMMemAlloc(1, sizeof(QoTAsEopEntry), e));
        if (kept) {
          *kept = *rec;
          *rec = *lr;
          lr->ut1MinusUtc += before->ut1MinusUtc >= 0 ? 1.0 : -1.0;
          QoUtListInsertEntry(kept, p + 1, g_eop.list, e);
          ++count;
          ++p;  // the kept copy is already converted
        }
      }
    }
    prevLeap = leap;
  }
  QoMMemFree(leapJd, e);
  QoMMemFree(leapDat, e);
  if (count > 0) {
    g_eop.first = Nth(1)->date;
    g_eop.last = Nth(count)->date;
  }
  QoAsEarthOrientChanged();
}

namespace {

constexpr double kRadToArcsec = 206264.80624709636;

// The day of a Julian date, as "29 Nov 2022".
std::string DayText(double jd) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  QoTUtDate r{};
  QoErr e = 0;
  QoUtDateJDToCal(jd, &r, e);
  char text[48];
  if (e || r.month < 0 || r.month > 11)
    std::snprintf(text, sizeof text, "JD %.1f", jd);
  else
    std::snprintf(text, sizeof text, "%d %s %d", static_cast<int>(r.day) + 1, kMonths[r.month],
                  r.year);
  QoUtDateFreeZone(&r);
  return text;
}

// Once a run: a date past the data holds the last record's values, which is a guess.
void SayPast(double jd, const QoTAsEopEntry& last) {
  g_eop.saidPast = true;
  QoUtMsgPost(
      QO_MSG_WARNING, 1, 0, 0, "QoAsJCrdOps", __LINE__,
      "Earth orientation for %s lies past the last record of %s (%s): UT1 - UTC %.7f s and the "
      "pole (x %.6f\", y %.6f\") of that day are held",
      DayText(jd).c_str(), g_eop.file.empty() ? "the Earth orientation data" : g_eop.file.c_str(),
      DayText(last.date).c_str(), last.ut1MinusUtc, last.x * kRadToArcsec, last.y * kRadToArcsec);
}

}  // namespace

void QoAsEopSayPastSpan(const char* owner, double utcJd) {
  const QoTAsEopEntry& last = g_eop.fileLast;
  // the last record's day is still data; what lies a day after it is held
  if (g_eop.saidSpan || g_eop.file.empty() || last.date <= 0 ||
      !(utcJd > last.date + 2400000.5 + 1.0))
    return;
  g_eop.saidSpan = true;
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, "QoAsJCrdOps", __LINE__,
              "%s reaches %s, past the last record of the Earth orientation data %s (%s): later "
              "dates hold its "
              "UT1 - UTC (%.7f s) and pole (x %.6f\", y %.6f\"); a newer file of the same form can "
              "be named in "
              "the user settings (EOPFile)",
              owner ? owner : "The scenario", DayText(utcJd).c_str(), g_eop.file.c_str(),
              DayText(last.date + 2400000.5).c_str(), last.ut1MinusUtc, last.x, last.y);
}

void QoAsEopSayEnd() {
  const QoTAsEopEntry& last = g_eop.fileLast;
  if (g_eop.file.empty() || last.date <= 0) return;
  const double end = last.date + 2400000.5;
  // a note: a scenario or computation past the end is warned of when it comes
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "QoAsJCrdOps", __LINE__,
              "The Earth orientation data %s end on %s: later dates hold its last UT1 - UTC (%.7f "
              "s) and pole "
              "(x %.6f\", y %.6f\"); a newer file of the same form can be named in the user "
              "settings (EOPFile)",
              g_eop.file.c_str(), DayText(end).c_str(), last.ut1MinusUtc, last.x, last.y);
}

void QoAsEopLocate(double jd, QoErr& code) {
  int32_t n = Count();
  if (n < 2) {
    code = QO_EOP_TOO_FEW;
    return;
  }
  code = QO_EOP_BRACKETED;
  if (g_eop.b1 < 1 || g_eop.b2 > n || g_eop.b2 != g_eop.b1 + 1) {
    g_eop.b1 = 1;
    g_eop.b2 = 2;
  }
  double d1 = Nth(g_eop.b1)->date, d2 = Nth(g_eop.b2)->date;
  if (d1 <= jd && jd <= d2) return;
  if (jd < g_eop.first) {
    g_eop.b1 = 1;
    g_eop.b2 = 2;
    code = QO_EOP_BEFORE;
    return;
  }
  if (jd > g_eop.last) {
    g_eop.b1 = n - 1;
    g_eop.b2 = n;
    code = QO_EOP_AFTER;
    if (!g_eop.saidPast) SayPast(jd, *Nth(n));
    return;
  }
  int32_t i;
  if (jd < d1) {
    i = g_eop.b1 - 1;
    if (i < 1 || Nth(i)->date > jd) i = 1;
  } else {
    i = g_eop.b2;
  }
  // the first record from i whose next is not before the date: a few steps forward cover the
  // next day of a run going on in time, halving the rest a date far away (the table holds the
  // days since 1962: a walk from its start for each date that goes back cost more than the
  // conversion itself); the records are in date order, so both find the same bracket
  int32_t steps = 0;
  for (; steps < 8 && i < n - 1 && Nth(i + 1)->date < jd; ++steps) ++i;
  for (int32_t hi = n - 1; steps == 8 && i < hi;) {
    const int32_t mid = i + (hi - i) / 2;
    if (Nth(mid + 1)->date < jd)
      i = mid + 1;
    else
      hi = mid;
  }
  // the walk never leaves a bracket past the last record
  if (i > n - 1) i = n - 1;
  if (i < 1) i = 1;
  g_eop.b1 = i;
  g_eop.b2 = i + 1;
}

double QoAsEopUt1MinusUtc(double jd, QoErr& err) {
  err = 0;
  QoErr code;
  QoAsEopLocate(jd, code);
  if (code == QO_EOP_TOO_FEW) return 0.0;
  const QoTAsEopEntry* a = Nth(g_eop.b1);
  const QoTAsEopEntry* b = Nth(g_eop.b2);
  if (code == QO_EOP_BEFORE) return a->ut1MinusUtc;
  if (code == QO_EOP_AFTER) return b->ut1MinusUtc;
  if (a->date == b->date) return b->ut1MinusUtc;
  return a->ut1MinusUtc + (b->ut1MinusUtc - a->ut1MinusUtc) * (jd - a->date) / (b->date - a->date);
}

void QoAsEopUt1MinusUtcMany(const double* jd, int32_t count, double* out, QoErr& err) {
  err = 0;
  // the bracket found last, while a date inside it needs no lookup (the lookup would keep it)
  double d1 = 1, d2 = 0, u1 = 0, u2 = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double j = jd[i];
    if (d1 <= j && j <= d2) {
      out[i] = u1 + (u2 - u1) * (j - d1) / (d2 - d1);
      continue;
    }
    out[i] = QoAsEopUt1MinusUtc(j, err);
    d1 = 1, d2 = 0;
    if (Count() < 2) continue;
    const QoTAsEopEntry* a = Nth(g_eop.b1);
    const QoTAsEopEntry* b = Nth(g_eop.b2);
    if (a->date <= j && j <= b->date && a->date != b->date)
      d1 = a->date, d2 = b->date, u1 = a->ut1MinusUtc, u2 = b->ut1MinusUtc;
  }
}

void QoAsEopPolarMotion(double jd, double* x, double* y, QoErr& err) {
  err = 0;
  QoErr code;
  QoAsEopLocate(jd, code);
  double vx = 0, vy = 0;
  if (code != QO_EOP_TOO_FEW) {
    const QoTAsEopEntry* a = Nth(g_eop.b1);
    const QoTAsEopEntry* b = Nth(g_eop.b2);
    if (code == QO_EOP_BEFORE) {
      vx = a->x;
      vy = a->y;
    } else if (code == QO_EOP_AFTER || a->date == b->date) {
      vx = b->x;
      vy = b->y;
    } else {
      double f = (jd - a->date) / (b->date - a->date);
      vx = a->x + (b->x - a->x) * f;
      vy = a->y + (b->y - a->y) * f;
    }
  }
  if (x) *x = vx;
  if (y) *y = vy;
}
