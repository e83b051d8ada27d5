// Reader of the binary planetary ephemeris. One data record is kept, so several bodies at
// one time, and a sweep of times, cost one record read; a request interpolates only the
// items its pair of bodies needs.
#include "astro/bodies/QoAsJpl.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsEarthValues.h"
#include "core/QoUtError.h"
#include "platform/PxDirs.h"

namespace {

constexpr const char* kSrc = "QoAsJpl";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}
void PostMore(QoErr code, const char* text) {
  QoErr e;
  QoUtErrorPost(code, text, 0, 0, e);
}

// Header offsets of record 0.
constexpr size_t kOffStart = 3 * 84 + 400 * 6;  // 2652
constexpr size_t kOffNcon = kOffStart + 24;
constexpr size_t kOffAu = kOffNcon + 4;
constexpr size_t kOffEmrat = kOffAu + 8;
constexpr size_t kOffIpt = kOffEmrat + 8;
constexpr size_t kOffDenum = kOffIpt + 36 * 4;
constexpr size_t kOffLpt = kOffDenum + 4;
constexpr int kMaxCheb = 18;

struct Reader {
  FILE* file = nullptr;
  bool swap = false;  // the file was written in the other byte order
  // header
  char names[QO_JPL_MAX_CONST][6] = {};
  double ss[3] = {0, 0, 0};
  int32_t ncon = 0;
  double au = 0, emrat = 0;
  int32_t ipt[13][3] = {};  // 0-11 from the header, 12 the librations
  int32_t denum = 0;
  int64_t records = 0;  // data records the header names, all in the file
  double cval[QO_JPL_MAX_CONST] = {};
  bool headerRead = false;
  // path
  std::string path;
  bool pathKnown = false;
  bool envTried = false;
  // record
  double buf[QO_JPL_NCOEFF] = {};
  int64_t nrl = -1;
  double recStart = 0, recNext = 0;  // the dates the record held covers
  double perSpan = 0;                // 1 / span
  int64_t reads = 0;
  // combination step
  bool plephFirst = true;
  bool stateFirst = true;
  bool bary = false;  // the reading step's states barycentric (else heliocentric planets)
  double fac = 0, emratFac = 0;
};

Reader* g_r = nullptr;
Reader& R() {
  if (!g_r) g_r = new Reader;
  return *g_r;
}

template <typename T>
T Take(const unsigned char* p, bool swap) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if (swap) {
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    for (size_t i = 0; i < sizeof v / 2; ++i) std::swap(b[i], b[sizeof v - 1 - i]);
    std::memcpy(&v, b, sizeof v);
  }
  return v;
}

// Descriptors are trusted only when every item lies inside a record and fits the caches.
bool DescriptorsValid(const Reader& r) {
  for (int i = 0; i < 13; ++i) {
    int32_t f = r.ipt[i][0], ncf = r.ipt[i][1], na = r.ipt[i][2];
    if (ncf <= 0) continue;  // item absent
    int ncm = (i == 11) ? 2 : 3;
    if (f < 3 || ncf > kMaxCheb || na < 1 || na > 64) return false;
    int64_t last = int64_t(f) - 1 + int64_t(na) * ncm * ncf;
    if (last > QO_JPL_NCOEFF) return false;
  }
  return true;
}

constexpr const char* kNotEphemeris = "Not a planetary ephemeris file";

// Reads header and constants from an open file into the reader; false when the file is not
// an ephemeris file (short, or values that make no sense in either byte order), with the
// reason in `why`.
bool ReadHeader(FILE* f, Reader& r, std::string& why) {
  why = kNotEphemeris;
  unsigned char rec[QO_JPL_RECORD_BYTES];
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  off_t size = ftello(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) return false;
  bool swap = false;
  int32_t denum = Take<int32_t>(rec + kOffDenum, false);
  int32_t ncon = Take<int32_t>(rec + kOffNcon, false);
  if (ncon < 0 || ncon > QO_JPL_MAX_CONST || denum <= 0 || denum > 100000) {
    swap = true;
    denum = Take<int32_t>(rec + kOffDenum, true);
    ncon = Take<int32_t>(rec + kOffNcon, true);
    if (ncon < 0 || ncon > QO_JPL_MAX_CONST || denum <= 0 || denum > 100000) return false;
  }
  Reader h;  // filled completely before it replaces what is held
  h.swap = swap;
  std::memcpy(h.names, rec + 3 * 84, sizeof h.names);
  for (int i = 0; i < 3; ++i) h.ss[i] = Take<double>(rec + kOffStart + 8 * i, swap);
  h.ncon = ncon;
  h.au = Take<double>(rec + kOffAu, swap);
  h.emrat = Take<double>(rec + kOffEmrat, swap);
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 3; ++j) h.ipt[i][j] = Take<int32_t>(rec + kOffIpt + 4 * (3 * i + j), swap);
  h.denum = denum;
  for (int j = 0; j < 3; ++j) h.ipt[12][j] = Take<int32_t>(rec + kOffLpt + 4 * j, swap);
  if (!(h.ss[2] > 0) || !std::isfinite(h.ss[2]) || !(h.ss[1] > h.ss[0]) ||
      !std::isfinite(h.ss[0]) || !std::isfinite(h.ss[1]) || !(h.emrat > 0) || !DescriptorsValid(h))
    return false;
  // The span and the dates must name no more data records than the file holds, which also
  // keeps every record number and offset well inside their integers.
  int64_t held = size / QO_JPL_RECORD_BYTES - 2;
  double named = std::ceil((h.ss[1] - h.ss[0]) / h.ss[2] - 1e-9);
  if (held < 1 || !(named >= 1) || named > double(held)) {
    if (held >= 1 && named > double(held) && named < 1e12) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "Planetary ephemeris file cut short: its header names %.0f data records, "
                    "it holds %lld",
                    named, static_cast<long long>(held));
      why = text;
    }
    return false;
  }
  h.records = int64_t(named);
  if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) return false;
  for (int i = 0; i < QO_JPL_MAX_CONST; ++i) h.cval[i] = Take<double>(rec + 8 * i, swap);
  r.swap = h.swap;
  std::memcpy(r.names, h.names, sizeof r.names);
  std::memcpy(r.ss, h.ss, sizeof r.ss);
  r.ncon = h.ncon;
  r.au = h.au;
  r.emrat = h.emrat;
  std::memcpy(r.ipt, h.ipt, sizeof r.ipt);
  r.denum = h.denum;
  r.records = h.records;
  r.perSpan = 1.0 / h.ss[2];
  std::memcpy(r.cval, h.cval, sizeof r.cval);
  r.headerRead = true;
  r.nrl = -1;
  return true;
}

// Opens a file and reads its header; 0, or 1006 when it cannot be opened or is no
// ephemeris file. A file that is there but refused is posted with the reason.
QoErr OpenFile(const char* path, Reader& r) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return QO_AS_ERR_OPEN;
  std::string why;
  if (!ReadHeader(f, r, why)) {
    std::fclose(f);
    Post(QO_AS_ERR_OPEN, __LINE__);
    PostMore(QO_AS_ERR_OPEN, why.c_str());
    PostMore(QO_AS_ERR_OPEN, path);
    return QO_AS_ERR_OPEN;
  }
  r.file = f;
  QoAsEarthOrientChanged();  // the nutations now come from the file
  return 0;
}

bool ReadRecord(Reader& r, int64_t n) {
  unsigned char rec[QO_JPL_RECORD_BYTES];
  if (!r.file || n < 2 || n >= r.records + 2) return false;
  // one positioned read, past the stream's buffer
  static_assert(sizeof r.buf == sizeof rec);
  unsigned char* into = r.swap ? rec : reinterpret_cast<unsigned char*>(r.buf);
  if (::pread(fileno(r.file), into, sizeof rec, off_t(n) * QO_JPL_RECORD_BYTES) !=
      ssize_t(sizeof rec)) {
    r.nrl = -1;  // the buffer may be half overwritten
    return false;
  }
  if (r.swap)
    for (int i = 0; i < QO_JPL_NCOEFF; ++i) r.buf[i] = Take<double>(rec + 8 * i, true);
  r.nrl = n;
  r.recStart = double(n - 2) * r.ss[2] + r.ss[0];
  r.recNext = double(n - 1) * r.ss[2] + r.ss[0];
  ++r.reads;
  return true;
}

// The largest integer not above x; dates and normalised times take the integer
// conversion, far faster than the library call.
inline double Floor(double x) {
  if (!(std::fabs(x) < 4.5e15)) return std::floor(x);
  double f = double(int64_t(x));
  return f > x ? f - 1.0 : f;
}

// Chebyshev interpolation of one item: coef its coefficients in the record, t1 the
// normalised time in the record (0 to 1), comps 1 (values) or 2 (values and rates per
// second). The polynomials live in local arrays, so that they stay in registers; the
// derivatives come from the polynomials of the second kind (T'k = k Uk-1), whose
// recurrence runs beside that of the values, and all components are summed in one pass.
template <int NCM>
inline void ChebN(const double* coef, double t1, double seconds, int ncf, int na, int comps,
                  double* out) {
  double dna = na;
  double dt1 = t1 >= 1.0 ? 1.0 : 0.0;  // its integer part
  double temp = dna * t1;
  int l = int(temp - dt1);
  if (l < 0) l = 0;
  if (l >= na) l = na - 1;
  double tc = 2.0 * ((temp - Floor(temp)) + dt1) - 1.0;
  double twot = tc + tc;
  const double* c = coef + size_t(l) * NCM * ncf;
  double T[kMaxCheb];
  T[0] = 1.0;
  T[1] = tc;
  if (comps <= 1) {
    for (int k = 2; k < ncf; ++k) T[k] = twot * T[k - 1] - T[k - 2];
    double s[NCM] = {};
    for (int j = ncf - 1; j >= 0; --j)
      for (int i = 0; i < NCM; ++i) s[i] += T[j] * c[i * ncf + j];
    for (int i = 0; i < NCM; ++i) out[i] = s[i];
    return;
  }
  double V[kMaxCheb];          // V[k] = T'k
  double u1 = 1.0, u2 = twot;  // U0, U1
  V[0] = 0.0;
  V[1] = 1.0;
  for (int k = 2; k < ncf; ++k) {
    T[k] = twot * T[k - 1] - T[k - 2];
    V[k] = k * u2;
    double u = twot * u2 - u1;
    u1 = u2;
    u2 = u;
  }
  double s[NCM] = {}, v[NCM] = {};
  for (int j = ncf - 1; j >= 1; --j)
    for (int i = 0; i < NCM; ++i) {
      double cij = c[i * ncf + j];
      s[i] += T[j] * cij;
      v[i] += V[j] * cij;
    }
  double vfac = (dna + dna) / seconds;
  for (int i = 0; i < NCM; ++i) {
    out[i] = s[i] + c[i * ncf];
    out[i + NCM] = v[i] * vfac;
  }
}

// ncm is 1 to 3: the file's items have 3 or 2 components, QoAsJplInterp refuses others.
inline void Cheb(const double* coef, double t1, double seconds, int ncf, int ncm, int na, int comps,
                 double* out) {
  if (ncm == 3)
    ChebN<3>(coef, t1, seconds, ncf, na, comps, out);
  else if (ncm == 2)
    ChebN<2>(coef, t1, seconds, ncf, na, comps, out);
  else
    ChebN<1>(coef, t1, seconds, ncf, na, comps, out);
}

// The record and normalised time of an integer-plus-half date p and its fraction, the
// record read when it is not held: 0, or 1021 / 1022 (posted) for a date outside the file
// or a record that cannot be read.
inline QoErr Place(Reader& r, double p, double frac, double* t1) {
  if (p + frac < r.ss[0]) {
    Post(QO_AS_ERR_BEFORE_DATA, __LINE__);
    return QO_AS_ERR_BEFORE_DATA;
  }
  if (p + frac > r.ss[1] || !r.headerRead) {
    Post(QO_AS_ERR_AFTER_DATA, __LINE__);
    return QO_AS_ERR_AFTER_DATA;
  }
  // a date in the record held needs no division to find it
  if (!(r.nrl >= 2 && p >= r.recStart && p < r.recNext)) {
    int64_t nr = 2 + int64_t((p - r.ss[0]) / r.ss[2]);
    if (p == r.ss[1]) --nr;
    if (nr != r.nrl && !ReadRecord(r, nr)) {
      Post(QO_AS_ERR_AFTER_DATA, __LINE__);
      return QO_AS_ERR_AFTER_DATA;
    }
  }
  *t1 = ((p - r.recStart) + frac) * r.perSpan;
  return 0;
}

// A date given as two doubles whose sum is the date (the reading step's form).
QoErr Locate(Reader& r, double d1, double d2, double* t1) {
  double a = d1 - 0.5, b = d2;
  double ai = Floor(a), bi = Floor(b);
  double p = ai + bi + 0.5;
  double frac = (a - ai) + (b - bi);
  double fi = Floor(frac);
  return Place(r, p + fi, frac - fi, t1);
}

// One date: the same split with nothing in the second part.
inline QoErr Locate(Reader& r, double jed, double* t1) {
  double a = jed - 0.5;
  double ai = Floor(a);
  return Place(r, ai + 0.5, a - ai, t1);
}

// Interpolates item i (descriptor index) of the record held.
inline void Item(const Reader& r, int i, int ncm, int comps, double t1, double* out) {
  Cheb(r.buf + r.ipt[i][0] - 1, t1, r.ss[2] * 86400.0, r.ipt[i][1], ncm, r.ipt[i][2], comps, out);
}

}  // namespace

void QoAsJplSplit(double x, double* out) {
  out[0] = std::floor(x);
  out[1] = x - out[0];
}

void QoAsJplInterp(const double* coef, const double* time, int32_t ncf, int32_t ncm, int32_t na,
                   int32_t components, double* out, QoErr& err) {
  err = 0;
  if (!coef || !time) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!out) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  // an item has at most 18 coefficients and 3 components (bodies, librations)
  if (ncf < 1 || ncf > kMaxCheb || na < 1 || ncm < 1 || ncm > 3) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  Cheb(coef, time[0], time[1], ncf, ncm, na, components, out);
}

void QoAsJplOpen(const char* path, int32_t* recordSize, QoErr& err) {
  err = 0;
  Reader& r = R();
  if (recordSize) *recordSize = QO_JPL_RECORD_BYTES;
  if (r.file) return;
  if (!path) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  err = OpenFile(path, r);
  if (!err) {
    r.path = path;
    r.pathKnown = true;
  }
}

void QoAsJplClose(QoErr& err) {
  err = 0;
  Reader& r = R();
  if (r.file) {
    std::fclose(r.file);
    QoAsEarthOrientChanged();
  }
  r.file = nullptr;
  r.nrl = -1;
}

int32_t QoAsJplIsOpen() { return g_r && g_r->file ? 1 : 0; }

void QoAsJplConst(const char* path, char* names, double* values, double* span, int32_t* count,
                  QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!count) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  Reader& r = R();
  if (!r.file) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
      err = QO_AS_ERR_OPEN;
    } else {
      std::string why;
      if (!ReadHeader(f, r, why)) err = QO_AS_ERR_OPEN;
      std::fclose(f);
    }
  }
  *count = r.ncon;
  if (names) std::memcpy(names, r.names, size_t(r.ncon) * 6);
  if (values) std::memcpy(values, r.cval, size_t(r.ncon) * sizeof(double));
  if (span) std::memcpy(span, r.ss, sizeof r.ss);
}

void QoAsJplState(const char* path, const double* jed2, int32_t* request, double* states,
                  double* nut, QoErr& err) {
  err = 0;
  Reader& r = R();
  if (!jed2 || !request) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!states || !nut) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  if (r.stateFirst) {
    r.stateFirst = false;
    if (!r.file && path) {
      QoErr e = OpenFile(path, r);
      if (e) {
        err = e;
        return;
      }
    }
  }
  double t1;
  err = Locate(r, jed2[0], jed2[1], &t1);
  if (err) return;
  auto interp = [&](int item, int ncm, int comps, double* out) {
    Item(r, item, ncm, comps, t1, out);
  };
  if (request[10] > 0 && r.ipt[11][1] > 0) {
    interp(11, 2, request[10], nut);
    return;
  }
  if (request[11] > 0 && r.ipt[12][1] > 0) {
    interp(12, 3, request[11], states + 6 * 10);
    return;
  }
  double sun[6] = {0, 0, 0, 0, 0, 0};
  if (r.ipt[10][1] > 0 && !r.bary) interp(10, 3, 2, sun);
  for (int i = 0; i < 10; ++i) {
    if (request[i] <= 0) continue;
    if (r.ipt[i][1] <= 0) {
      err = QO_AS_ERR_NO_ITEM;
      Post(err, __LINE__);
      continue;
    }
    interp(i, 3, request[i], states + 6 * i);
    if (!r.bary && i <= 8)
      for (int j = 0; j < 3 * request[i]; ++j) states[6 * i + j] -= sun[j];
  }
  std::memcpy(states + 6 * 10, sun, sizeof sun);
}

namespace {

// The combination step behind QoAsJplPleph and QoAsJplGetPosVel; outputs not null.
inline void Pleph(Reader& r, const char* path, double jed, int32_t target, int32_t centre,
                  int32_t components, double* result, int32_t* inside, QoErr& err) {
  err = 0;
  *inside = 0;
  if (r.plephFirst) {
    r.plephFirst = false;
    if (!r.file) {
      if (!path) {
        err = QO_AS_ERR_NULL_ARG;
        Post(err, __LINE__);
        return;
      }
      QoErr e = OpenFile(path, r);
      if (e) {
        err = e;
        return;
      }
      r.path = path;
      r.pathKnown = true;
    }
    r.fac = 1.0 / (1.0 + r.emrat);
    r.emratFac = r.emrat * r.fac;
  }
  if (!(r.ss[0] < jed && jed <= r.ss[1]) || !r.file) return;
  *inside = 1;
  int comps = components >= 2 ? 2 : 1;
  int n = 3 * comps;
  double t1 = 0;
  // Only the items the pair needs are interpolated, into local states.
  auto need = [&](int item, int line) {
    if (r.ipt[item][1] > 0) return true;
    err = QO_AS_ERR_NO_ITEM;
    Post(err, line);
    return false;
  };
  if (target == QO_JPL_NUTATIONS || target == QO_JPL_LIBRATIONS) {
    bool nutations = target == QO_JPL_NUTATIONS;
    int item = nutations ? 11 : 12;
    if (!need(item, __LINE__)) return;
    err = Locate(r, jed, &t1);
    if (err) return;
    double out[6] = {0, 0, 0, 0, 0, 0};
    Item(r, item, nutations ? 2 : 3, comps, t1, out);
    std::memcpy(result, out, sizeof out);
    return;
  }
  if (target < 0 || target > 12 || centre < 0 || centre > 12) {
    err = QO_AS_ERR_NO_ITEM;
    Post(err, __LINE__);
    *inside = 0;
    return;
  }
  for (int i = 0; i < 6; ++i) result[i] = 0;
  if (target == centre) return;
  bool earthMoon = (target == QO_JPL_EARTH && centre == QO_JPL_MOON) ||
                   (target == QO_JPL_MOON && centre == QO_JPL_EARTH);
  bool withEmb = (target == QO_JPL_EMB || centre == QO_JPL_EMB) &&
                 (target == QO_JPL_EARTH || target == QO_JPL_MOON || centre == QO_JPL_EARTH ||
                  centre == QO_JPL_MOON);
  // What the pair needs: the geocentric Moon for the Earth or the Moon, with the Earth-Moon
  // barycentre unless they stand alone or against it; the Sun; a planet itself.
  bool moonAsked = false, embAsked = false, sunAsked = false;
  bool missing = false;
  for (int k : {target, centre}) {
    if (k == QO_JPL_EARTH || k == QO_JPL_MOON) {
      moonAsked = true;
      if (!earthMoon && !withEmb) embAsked = true;
    } else if (k == QO_JPL_EMB) {
      if (!withEmb) embAsked = true;
    } else if (k == QO_JPL_SUN) {
      sunAsked = true;
    }
  }
  if (moonAsked && !need(9, __LINE__)) missing = true;
  if (embAsked && !need(2, __LINE__)) missing = true;
  for (int k : {target, centre})
    if (k <= 8 && k != QO_JPL_EARTH && !need(k, __LINE__)) missing = true;
  if (missing) return;
  err = Locate(r, jed, &t1);
  if (err) return;
  double moon[6] = {}, emb[6] = {}, sun[6] = {};
  if (moonAsked) Item(r, 9, 3, comps, t1, moon);
  if (earthMoon) {
    double sg = target == QO_JPL_MOON ? 1.0 : -1.0;
    for (int i = 0; i < n; ++i) result[i] = sg * moon[i];
    return;
  }
  if (withEmb) {
    int other = target == QO_JPL_EMB ? centre : target;
    double f = other == QO_JPL_EARTH ? -r.fac : r.emratFac;
    double sg = centre == QO_JPL_EMB ? 1.0 : -1.0;
    for (int i = 0; i < n; ++i) result[i] = sg * f * moon[i];
    return;
  }
  if (embAsked) Item(r, 2, 3, comps, t1, emb);
  // the Sun with its rates, as the reading step has it; a file without it leaves zeros
  if (sunAsked && r.ipt[10][1] > 0) Item(r, 10, 3, 2, t1, sun);
  // the barycentric state of one item of the pair
  auto state = [&](int k, double* out) {
    switch (k) {
      case QO_JPL_EARTH:
        for (int i = 0; i < n; ++i) out[i] = emb[i] - r.fac * moon[i];
        break;
      case QO_JPL_MOON:
        for (int i = 0; i < n; ++i) out[i] = emb[i] + r.emratFac * moon[i];
        break;
      case QO_JPL_EMB:
        std::memcpy(out, emb, sizeof emb);
        break;
      case QO_JPL_SUN:
        std::memcpy(out, sun, sizeof sun);
        break;
      case QO_JPL_SSB:
        for (int i = 0; i < 6; ++i) out[i] = 0;
        break;
      default:
        Item(r, k, 3, comps, t1, out);
        break;
    }
  };
  double a[6] = {}, b[6] = {};
  state(target, a);
  state(centre, b);
  for (int i = 0; i < n; ++i) result[i] = a[i] - b[i];
}

}  // namespace

void QoAsJplPleph(const char* path, double jed, int32_t target, int32_t centre, int32_t components,
                  double* result, int32_t* inside, QoErr& err) {
  err = 0;
  if (!result || !inside) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  Pleph(R(), path, jed, target, centre, components, result, inside, err);
}

void QoAsJplGetPosVel(double jed, int32_t target, int32_t centre, double* pos, double* vel,
                      int32_t* inside, QoErr& err) {
  err = 0;
  if (!pos || !inside) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  Reader& r = R();
  if (!r.file && !r.pathKnown) {
    if (!r.envTried) {
      r.envTried = true;
      const char* env = std::getenv("PYX_JPL_EPH_FILE");
      if (env && *env) {
        r.path = env;
        r.pathKnown = true;
      }
    }
    if (!r.pathKnown) {
      std::string home = pyx::platform::homeDir();
      if (home.empty()) {
        err = QO_AS_ERR_NO_HOME;
        Post(err, __LINE__);
        *inside = 0;
        return;
      }
      if (home.back() != '/') home += '/';
      home += "PyxData/Astro/PlanetEphem/";
      home += std::endian::native == std::endian::big ? "bendian" : "lendian";
      home += "/plneph.403";
      r.path = home;
      r.pathKnown = true;
    }
  }
  int comps = vel ? 2 : 1;
  double res[6] = {0, 0, 0, 0, 0, 0};
  int32_t in = 0;
  Pleph(r, r.path.c_str(), jed, target, centre, comps, res, &in, err);
  if (err) return;
  *inside = in;
  if (!in) return;
  if (target == QO_JPL_NUTATIONS) {
    pos[0] = res[0];
    pos[1] = res[1];
    if (vel) {
      pos[2] = res[2];
      vel[0] = res[3];
    }
    return;
  }
  double scale = target == QO_JPL_LIBRATIONS ? 1.0 : 1000.0;
  for (int i = 0; i < 3; ++i) pos[i] = res[i] * scale;
  if (vel)
    for (int i = 0; i < 3; ++i) vel[i] = res[3 + i] * scale;
}

int64_t QoAsJplRecordReadsForTest() { return g_r ? g_r->reads : 0; }

void QoAsJplResetForTest() {
  QoAsEarthOrientChanged();
  if (g_r && g_r->file) std::fclose(g_r->file);
  delete g_r;
  g_r = nullptr;
}
