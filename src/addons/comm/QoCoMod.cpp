/*
 * Turns an energy ratio into a bit error rate, through a closed-form curve or by interpolating a
 * table read from a file. Models sit in one list per process; registration fills it, and lookups
 * hand out deep copies that the caller frees. A table model takes its data in two steps:
 * QoCoModSetFile stores the name and drops old points, then QoCoModReadFile parses the stream and
 * installs the points once every check has passed. Both evaluators write the cached log2 M into
 * the const model they are given.
 */
#include "addons/comm/QoCoMod.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"

namespace {

constexpr const char* kSrc = "QoCoMod";
// Largest table a custom modulation file may give.
constexpr long kMaxPoints = 1000000;
// Es/No of a table point, in dB either side of 0.
constexpr double kMaxRatioDb = 300;

// The first entry carries the module and line; further texts follow as entries of their own under
// the same code. The posting status goes into a local, so the caller's error code stays as it was.
void Post(QoErr code, int line, const std::string& more = {}, const std::string& more2 = {}) {
  QoErr e = 0;
  QoUtErrorPost(code, kSrc, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
  if (!more2.empty()) QoUtErrorPost(code, more2.c_str(), 0, 0, e);
}

// Hands out the static pointer by reference, so that registration can create the list and
// QoCoFreeModulations can reset it through the same call.
QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

// Walks entries numbered from 1 and answers the registry's own record, not a copy. The match is
// exact, so "bpsk" does not find "BPSK".
QoTCoMod* Find(const char* name) {
  QoErr e = 0;
  QoTList* reg = Registry();
  for (int32_t i = 1; reg && name && i <= reg->count; ++i) {
    auto* m = static_cast<QoTCoMod*>(QoUtListGetNthEntry(i, reg, e));
    if (m && m->name && std::strcmp(m->name, name) == 0) return m;
  }
  return nullptr;
}

// Keeps the table and its file name and drops only the points. The nulled pointers make a second
// call, or a later QoCoModFree, harmless.
void EmptyTable(QoTCoModTable* t) {
  QoErr e = 0;
  QoMMemFree(t->ratios, e);
  QoMMemFree(t->probs, e);
  t->ratios = t->probs = nullptr;
  t->n = 0;
}

// Q(x), the normal tail, from the C library's complementary error function: exact to the last
// digits and cheaper than a series per sample of a link.
double Tail(double x) { return 0.5 * std::erfc(x * 0.7071067811865476); }

}  // namespace

// Q(sqrt(2x)): at x = 0 the tail is 0.5, a coin toss, and one bit per symbol leaves it at 0.5.
double QoCoBerBPSK(double x, QoErr& err) {
  err = 0;
  return Tail(QoUtSafeSqrt(2.0 * x, err));
}
// A symbol fails when either of two axes does, hence twice the tail; the small squared term is
// left out. At x = 0 this gives 1.0, which two bits per symbol bring to 0.5.
double QoCoBerQPSK(double x, QoErr& err) {
  err = 0;
  return 2.0 * Tail(QoUtSafeSqrt(x, err));
}
// Coherent binary FSK: Q(sqrt(Eb/No)).
double QoCoBerFSK(double x, QoErr& err) {
  err = 0;
  return Tail(QoUtSafeSqrt(x, err));
}
double QoCoBerDPSK(double x, QoErr& err) {
  err = 0;
  return 0.5 * std::exp(-x);
}
// Half the exponent of DPSK, so this needs twice the ratio for the same result: x = 2 here equals
// x = 1 there.
double QoCoBerNFSK(double x, QoErr& err) {
  err = 0;
  return 0.5 * std::exp(-x / 2.0);
}

// A name already present has its curve and numbers replaced in place, keeping its position and its
// table; a new name is appended.
void QoCoRegisterModulation(const char* name, QoTCoBerFn fn, double numSignals,
                            double bandwidthRatio, int32_t equallyLikely, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_CO_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  if (!Registry()) Registry() = QoUtListCreate(QoCoModFree, QoCoModCompare, QO_LIST_APPEND, err);
  if (!Registry()) return;
  QoTCoMod* m = Find(name);
  if (!m) {
    m = QoMMemNew<QoTCoMod>(err);
    if (!m) return;
    m->name = QoUtFileNewText(name);
    if (!m->name) {
      err = 13;
      QoErr e = 0;
      // The record has not joined the list yet, so nobody else would release it.
      QoMMemFree(m, e);
      return;
    }
    QoUtListAddEntry(m, Registry(), err);
  }
  m->fn = fn;
  m->numSignals = numSignals;
  m->bandwidthRatio = bandwidthRatio;
  m->equallyLikely = equallyLikely;
}

void QoCoRegisterBuiltinModulations(QoErr& err) {
  err = 0;
  struct Row {
    const char* name;
    QoTCoBerFn fn;
    double m, bw;
    int32_t eq;
  };
  // The columns are M, bandwidth ratio and the equally-likely flag. With the header's formula QPSK
  // takes 0.5 x 2.0 / 2 = half the data rate in Hz, NFSK 0.5 x 4.0 / 1 = twice it. "External" has
  // neither curve nor M, so its error rate is an error until a file supplies them.
  const Row rows[] = {
      {"BPSK", QoCoBerBPSK, 2, 2.0, 0},  {"QPSK", QoCoBerQPSK, 4, 2.0, 0},
      {"OQPSK", QoCoBerQPSK, 4, 2.0, 0}, {"MSK", QoCoBerBPSK, 2, 1.5, 0},
      {"FSK", QoCoBerFSK, 2, 2.0, 1},    {"DPSK", QoCoBerDPSK, 2, 2.0, 0},
      {"NFSK", QoCoBerNFSK, 2, 4.0, 1},  {"External", nullptr, 0, 0, 0},
  };
  for (const Row& r : rows) {
    QoErr e = 0;
    QoCoRegisterModulation(r.name, r.fn, r.m, r.bw, r.eq, e);
    // A failing row does not stop the rest; the first error is the one reported.
    if (e && !err) err = e;
  }
}

void QoCoFreeModulations(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  // Without this reset the next registration would append to a deleted list; with it, a new list
  // is made.
  Registry() = nullptr;
}

QoTCoMod* QoCoGetModulation(const char* name, QoErr& err) {
  err = 0;
  if (!Registry() || Registry()->count == 0) {
    err = QO_CO_ERR_EMPTY;
    Post(err, __LINE__, "no modulation models are registered");
    return nullptr;
  }
  const QoTCoMod* m = Find(name);
  if (!m) {
    err = QO_CO_ERR_UNKNOWN;
    Post(err, __LINE__, std::string("Unknown modulation: ") + (name ? name : "(none)"));
    return nullptr;
  }
  // The caller gets its own record, so a file read into it leaves the registered model untouched.
  return QoCoModCopy(m, err);
}

QoTList* QoCoGetModulationList() {
  QoErr e = 0;
  if (!Registry() || Registry()->count == 0) return nullptr;
  QoTList* out = QoUtListCreate(QoCoModFree, QoCoModCompare, QO_LIST_APPEND, e);
  for (int32_t i = 1; out && i <= Registry()->count; ++i) {
    // Each copy has its own error: an entry that cannot be copied is left out and the others still
    // follow.
    QoErr ce = 0;
    if (QoTCoMod* c =
            QoCoModCopy(static_cast<QoTCoMod*>(QoUtListGetNthEntry(i, Registry(), e)), ce))
      QoUtListAddEntry(c, out, e);
  }
  return out;
}

QoTCoMod* QoCoModCopy(const QoTCoMod* m, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_CO_ERR_NULL;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTCoMod>(err);
  if (!c) return nullptr;
  *c = *m;
  // The struct assignment has just copied the source's pointers. They must be replaced before a
  // failure can reach QoCoModFree(c), which would otherwise free the source's table.
  c->table = nullptr;
  c->name = m->name ? QoUtFileNewText(m->name) : nullptr;
  if (m->table) {
    c->table = QoMMemNew<QoTCoModTable>(err);
    if (c->table) {
      const QoTCoModTable& s = *m->table;
      c->table->fileName = s.fileName ? QoUtFileNewText(s.fileName) : nullptr;
      if (s.n > 0 && s.ratios && s.probs) {
        c->table->ratios = static_cast<double*>(QoMMemAlloc(size_t(s.n), sizeof(double), err));
        c->table->probs = static_cast<double*>(QoMMemAlloc(size_t(s.n), sizeof(double), err));
        if (c->table->ratios && c->table->probs) {
          std::memcpy(c->table->ratios, s.ratios, sizeof(double) * size_t(s.n));
          std::memcpy(c->table->probs, s.probs, sizeof(double) * size_t(s.n));
          // The count is set only once both arrays are filled, since QoCoComputeBER indexes by it.
          c->table->n = s.n;
        }
      }
    }
  }
  if (err) {
    QoErr e = 0;
    QoCoModFree(c, e);
    return nullptr;
  }
  return c;
}

// Takes void* to serve as the list's free callback. Members go before the record that points to
// them; null is accepted.
void QoCoModFree(void* p, QoErr& err) {
  err = 0;
  auto* m = static_cast<QoTCoMod*>(p);
  if (!m) return;
  if (m->table) {
    EmptyTable(m->table);
    QoMMemFree(m->table->fileName, err);
    QoMMemFree(m->table, err);
  }
  QoMMemFree(m->name, err);
  QoMMemFree(m, err);
}

// A null model or name sorts as the empty string, so it comes before "BPSK" (-1).
int QoCoModCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTCoMod*>(a);
  auto* y = static_cast<const QoTCoMod*>(b);
  const int c = std::strcmp(x && x->name ? x->name : "", y && y->name ? y->name : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Finds the symbol error probability first, from the curve if there is one and else from the
// table, then converts it to a rate per bit.
double QoCoComputeBER(const QoTCoMod* m, double x, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_CO_ERR_NULL;
    return 0.0;
  }
  double ps = 0.0;
  if (m->fn) {
    ps = m->fn(x, err);
  } else if (m->table && m->table->n > 0 && m->table->ratios && m->table->probs) {
    const QoTCoModTable& t = *m->table;
    int32_t out = 0;
    const int32_t i = QoUtTableSearch(x, t.ratios, t.n, &out, err);
    // The table is not extrapolated: below it the first probability holds, above it the rate is 0.
    if (x < t.ratios[0]) {
      ps = t.probs[0];
    } else if (x > t.ratios[t.n - 1]) {
      ps = 0.0;
    } else if (t.n == 1) {
      ps = t.probs[0];
    } else {
      // Up to four neighbouring points carry the interpolation. With n = 10 and i = 5, k is 3 and
      // the window starts at 4 (points 4 to 7); with i = 9 the start 8 is pulled back to 6, so the
      // window stays inside the array.
      const int32_t k = t.n < 4 ? t.n - 1 : 3;
      int32_t s = std::max(0, i - k / 2);
      s = std::min(s, t.n - 1 - k);
      QoUtInterpLagrange(x, t.ratios + s, t.probs + s, k, 1, 1, &ps, err);
    }
  }
  const double M = m->numSignals;
  // Written as a negation so that a NaN is caught too. M = 1 would make both divisors below zero.
  if (!(M > 1.0)) {
    // no number of signals: no bits per symbol to share the error among
    if (!err) err = QO_CO_ERR_EMPTY;
    return 0.0;
  }
  // In an orthogonal set a wrong symbol spoils M / (2(M - 1)) of the bits on average: all of them
  // for M = 2, two thirds for M = 4.
  if (m->equallyLikely) return ps * M / (2.0 * (M - 1.0));
  // The cache is keyed by M, so changing numSignals needs no reset.
  if (m->bitsFor != M) {
    m->bits = std::log(M) / std::log(2.0);
    m->bitsFor = M;
  }
  return ps / m->bits;
}

// Each x[i] is read before out[i] is written and not after, so `out` may be the same array as `x`.
void QoCoComputeBERs(const QoTCoMod* m, const double* x, int32_t n, double* out, QoErr& err) {
  err = 0;
  auto keep = [&err](QoErr e) {
    if (e && !err) err = e;
  };
  const double M = m ? m->numSignals : 0.0;
  if (!m || !m->fn || !(M > 1.0)) {
    // a table, or no model or number of signals: ratio by ratio
    for (int32_t i = 0; i < n; ++i) {
      QoErr e = 0;
      out[i] = QoCoComputeBER(m, x[i], e);
      keep(e);
    }
    return;
  }
  const QoTCoBerFn fn = m->fn;
  if (m->equallyLikely) {
    const double d = 2.0 * (M - 1.0);
    for (int32_t i = 0; i < n; ++i) {
      QoErr e = 0;
      out[i] = fn(x[i], e) * M / d;
      keep(e);
    }
    return;
  }
  if (m->bitsFor != M) {
    m->bits = std::log(M) / std::log(2.0);
    m->bitsFor = M;
  }
  const double bits = m->bits;
  // the normal-tail models: their square roots in a loop of their own, which the compiler
  // widens, then the tails; the same expressions as one ratio at a time
  const double scale = fn == QoCoBerBPSK ? 2.0 : fn == QoCoBerQPSK || fn == QoCoBerFSK ? 1.0 : 0.0;
  // A scale of 0 marks curves without a square root. OQPSK and MSK come here too, as they share
  // function pointers; the built-in FSK has already returned through the equally-likely branch.
  if (scale > 0) {
    bool negative = false;
    for (int32_t i = 0; i < n; ++i) {
      const double a = scale * x[i];
      negative |= a < 0.0;
      // A negative ratio counts as 0, giving a tail of 0.5, and the column goes on; the error is
      // kept once after the loop.
      out[i] = a < 0.0 ? 0.0 : a;
    }
    if (negative) keep(QO_ERR_DOMAIN);
    QoUtSqrts(out, n, out);
    const double times = fn == QoCoBerQPSK ? 2.0 : 1.0;
    for (int32_t i = 0; i < n; ++i) out[i] = Tail(out[i]);
    if (times != 1.0)
      for (int32_t i = 0; i < n; ++i) out[i] = times * out[i];
    // a division by one is no division
    if (bits != 1.0)
      for (int32_t i = 0; i < n; ++i) out[i] = out[i] / bits;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    QoErr e = 0;
    out[i] = fn(x[i], e) / bits;
    keep(e);
  }
}

void QoCoModSetFile(QoTCoMod* m, const char* fileName, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_CO_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  if (!m->table) m->table = QoMMemNew<QoTCoModTable>(err);
  if (!m->table) return;
  EmptyTable(m->table);
  QoErr e = 0;
  QoMMemFree(m->table->fileName, e);
  m->table->fileName = fileName ? QoUtFileNewText(fileName) : nullptr;
}

// Pairs collect in local vectors and reach the model only after every check. The signal count,
// bandwidth ratio and coding flag are written as they are read, so a refused file may still have
// changed them.
void QoCoModReadFile(FILE* s, QoTCoMod* m, QoErr& err) {
  err = 0;
  if (!s || !m) {
    err = QO_CO_ERR_NULL;
    Post(err, __LINE__);
    return;
  }
  if (!m->table) m->table = QoMMemNew<QoTCoModTable>(err);
  if (!m->table) return;
  QoTCoModTable& t = *m->table;
  EmptyTable(&t);
  const std::string file = t.fileName ? t.fileName : "(custom modulation file)";
  bool haveM = false, havePoints = false;
  long announced = 0;
  std::vector<double> ratios, probs;
  std::string why;
  std::string w;
  while (why.empty() && QoDbNextWord(s, w)) {
    const std::string u = QoDbUpper(w);
    // Any word beginning with END stops the reading, and the word after it is consumed too.
    if (u.compare(0, 3, "END") == 0) {
      QoDbNextWord(s, w);
      break;
    }
    double v = 0;
    if (u == "NUMBEROFSIGNALS") {
      if (QoDbReadNumber(s, w, v)) {
        m->numSignals = v;
        haveM = true;
      }
    } else if (u == "BANDWIDTHRATIO") {
      if (QoDbReadNumber(s, w, v)) m->bandwidthRatio = v;
    } else if (u == "EQUALLYLIKELY") {
      if (QoDbNextWord(s, w)) m->equallyLikely = QoDbUpper(w) == "NO" ? 0 : 1;
    } else if (u == "NUMBEROFPOINTS") {
      // The range is checked before the cast to long. A NaN passes the two comparisons but fails
      // the last, as it never equals its floor.
      if (!QoDbReadNumber(s, w, v) || v < 0 || v > double(kMaxPoints) || v != std::floor(v)) {
        why = "NUMBEROFPOINTS is not a count of at most " + std::to_string(kMaxPoints);
        break;
      }
      announced = static_cast<long>(v);
      havePoints = true;
      // A repeated NUMBEROFPOINTS replaces the earlier pairs instead of adding to them.
      ratios.clear();
      probs.clear();
      // the count is checked against the pairs the file really holds
      for (long i = 0; i < announced; ++i) {
        double db = 0, p = 0;
        if (!QoDbReadNumber(s, "NUMBEROFPOINTS", db) || !QoDbReadNumber(s, "NUMBEROFPOINTS", p))
          break;
        // beyond this the ratio (or the interpolation over it) leaves the doubles, and the
        // bit error rate would be no number
        if (!std::isfinite(db) || std::fabs(db) > kMaxRatioDb || !std::isfinite(p)) {
          why = "point " + std::to_string(i + 1) + " is refused: Es/No must be within " +
                std::to_string(static_cast<int>(kMaxRatioDb)) +
                " dB of 0 and the probability finite";
          break;
        }
        // From dB to a linear ratio: 10 dB becomes 10, -10 dB becomes 0.1.
        ratios.push_back(std::pow(10.0, db * 0.1));
        probs.push_back(p);
      }
      if (why.empty() && static_cast<long>(ratios.size()) < announced)
        why = "the file holds " + std::to_string(ratios.size()) + " of the " +
              std::to_string(announced) + " pairs that NUMBEROFPOINTS announces";
    }
  }
  // A model that already holds M above 1 may omit the keyword; "External" starts at 0 and may not.
  if (why.empty() && !haveM && !(m->numSignals > 1.0)) why = "the file gives no NUMBEROFSIGNALS";
  if (why.empty() && !(m->numSignals > 1.0 && std::isfinite(m->numSignals)))
    why = "NUMBEROFSIGNALS must be more than 1";
  if (why.empty() && (!havePoints || ratios.size() < 2))
    why = "the table needs at least two points";
  // Equal neighbours are refused as well: the interpolation divides by the differences between
  // ratios.
  for (size_t i = 1; why.empty() && i < ratios.size(); ++i)
    if (!(ratios[i] > ratios[i - 1])) why = "the Es/No values are not ascending";
  if (!why.empty()) {
    err = QO_CO_ERR_BAD_TABLE;
    Post(err, __LINE__, file, why);
    return;
  }
  t.ratios = static_cast<double*>(QoMMemAlloc(ratios.size(), sizeof(double), err));
  t.probs = static_cast<double*>(QoMMemAlloc(probs.size(), sizeof(double), err));
  if (!t.ratios || !t.probs) {
    EmptyTable(&t);
    err = 13;
    Post(err, __LINE__, file);
    return;
  }
  std::copy(ratios.begin(), ratios.end(), t.ratios);
  std::copy(probs.begin(), probs.end(), t.probs);
  t.n = static_cast<int32_t>(ratios.size());
}
