// The radar's definition records: defaults, deep copies, the derived waveform values, and
// the integration gain file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/radar/QoRdr.h"
#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"

namespace {
constexpr const char* kSrc = "QoRdrDef";
// Upper bound on the point count a gain file may declare; a larger NUMPOINTS is refused before any
// point is read.
constexpr int32_t kMaxGainPoints = 1000000;

// Callers pass their own __LINE__, so the posted error carries the place of failure rather than
// this helper. An empty subject or reason reaches QoUtErrorPost as a null pointer, not as an empty
// string.
void Post(QoErr code, int line, const std::string& subject = {}, const std::string& reason = {}) {
  QoUtErrorPost(code, kSrc, line, subject.empty() ? nullptr : subject.c_str(),
                reason.empty() ? nullptr : reason.c_str());
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool YesWord(const std::string& w) {
  const std::string u = Upper(w);
  return !u.empty() && std::string("YESONTRUE").find(u) != std::string::npos;
}
}  // namespace

QoTRdrSystem* QoRdrSystemNew(QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTRdrSystem>(err);
  if (!s) return nullptr;
  s->monostatic = 1;
  s->wavelength = 0.1;
  s->peakPower = 40.0;
  s->noiseFigure = 1.0;
  s->rcvTranLineTemp = 290.0;
  s->antennaThermalTemp = 290.0;
  return s;
}

// Sets the inputs first, then lets QoRdrSrchTrkDerive fill in the values that depend on them and
// on the system's wavelength. With a null system the record is still returned, but err is set and
// nothing has been derived, so check err as well as the pointer.
QoTRdrSrchTrk* QoRdrSrchTrkNew(const QoTRdrSystem* system, QoErr& err) {
  err = 0;
  auto* st = QoMMemNew<QoTRdrSrchTrk>(err);
  if (!st) return nullptr;
  st->enabled = 1;
  st->prf = 1000.0;
  st->pulseWidth = 1.0e-7;
  st->goalSnr = 16.0;
  st->goalPulses = 1;
  st->goalTime = 1.0;
  st->intGainVal = 1.0;
  st->intGainExp = 1.0;
  QoRdrSrchTrkDerive(system, st, err);
  return st;
}

QoTRdrSar* QoRdrSarNew(QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTRdrSar>(err);
  if (!s) return nullptr;
  s->integrationTime = 1.0;
  s->azimuthResolution = 10.0;
  s->multNoiseRatio = -20.0;
  s->prf = 1000.0;
  s->azBroadFactor = 1.2;
  s->rngBroadFactor = 1.2;
  s->ifBandwidth = 1.0e8;
  s->rangeResolution = 10.0;
  s->pulseCompRatio = 1000.0;
  // Must come after the defaults above, since the derivation reads them and may clamp or overwrite
  // some of them.
  QoRdrSarDerive(s, err);
  return s;
}

QoTRdrSystem* QoRdrSystemCopy(const QoTRdrSystem* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no system record to copy");
    return nullptr;
  }
  auto* c = QoMMemNew<QoTRdrSystem>(err);
  if (!c) return nullptr;
  *c = *s;
  // The struct assignment above also copied the source's pointers. Each owned one is replaced here
  // by its own copy or by null; otherwise freeing both records would release the same memory
  // twice. A new owned pointer in the record needs a line here and in QoRdrSystemFree.
  c->bistaticXmtr = s->bistaticXmtr ? QoUtFileNewText(s->bistaticXmtr) : nullptr;
  // Errors from copying the members go into the local e and do not reach err.
  QoErr e = 0;
  c->antenna = s->antenna ? QoAntennaCopy(s->antenna, e) : nullptr;
  e = 0;
  c->postXmtGainLoss = s->postXmtGainLoss ? QoRfGainLossListCopy(s->postXmtGainLoss, e) : nullptr;
  return c;
}

// Deep copy: the file name, the points block and its two arrays are all allocated anew, so either
// table can be freed on its own. A table without points is copied as one without points.
QoTRdrGainTable* QoRdrGainTableCopy(const QoTRdrGainTable* t, QoErr& err) {
  err = 0;
  if (!t) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no gain table to copy");
    return nullptr;
  }
  auto* c = QoMMemNew<QoTRdrGainTable>(err);
  if (!c) return nullptr;
  c->fileName = t->fileName ? QoUtFileNewText(t->fileName) : nullptr;
  if (t->points) {
    c->points = QoMMemNew<QoTRdrGainPoints>(err);
    if (c->points) {
      // A negative count is treated as 0, because converting it to size_t would ask for an
      // enormous block.
      const int32_t n = std::max(0, t->points->count);
      c->points->count = n;
      c->points->interpolate = t->points->interpolate;
      if (n > 0) {
        c->points->pulses = static_cast<int32_t*>(QoMMemAlloc(size_t(n), sizeof(int32_t), err));
        c->points->gains = static_cast<double*>(QoMMemAlloc(size_t(n), sizeof(double), err));
        if (c->points->pulses && c->points->gains) {
          std::memcpy(c->points->pulses, t->points->pulses, size_t(n) * sizeof(int32_t));
          std::memcpy(c->points->gains, t->points->gains, size_t(n) * sizeof(double));
        } else {
          // If either array could not be allocated the count drops to 0, so code that loops by
          // count touches neither. The table is still returned in that case.
          c->points->count = 0;
        }
      }
    }
  }
  return c;
}

QoTRdrSrchTrk* QoRdrSrchTrkCopy(const QoTRdrSrchTrk* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no search/track record to copy");
    return nullptr;
  }
  auto* c = QoMMemNew<QoTRdrSrchTrk>(err);
  if (!c) return nullptr;
  *c = *s;
  QoErr e = 0;
  // The gain table is the one member replaced after the struct assignment, because
  // QoRdrSrchTrkFree releases it along with the record.
  c->gainTable = s->gainTable ? QoRdrGainTableCopy(s->gainTable, e) : nullptr;
  return c;
}

QoTRdrSar* QoRdrSarCopy(const QoTRdrSar* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no SAR record to copy");
    return nullptr;
  }
  auto* c = QoMMemNew<QoTRdrSar>(err);
  // Plain assignment is enough here: QoRdrSarFree releases nothing but the record itself.
  if (c) *c = *s;
  return c;
}

void QoRdrSystemFree(QoTRdrSystem* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no system record to free");
    return;
  }
  // Errors from releasing the members are kept in e, so err reports only a null argument. The
  // members go before the record, since their pointers are read from it.
  QoErr e = 0;
  QoMMemFree(s->bistaticXmtr, e);
  if (s->antenna) QoAntennaFree(s->antenna, e);
  if (s->postXmtGainLoss) QoUtListDestroy(s->postXmtGainLoss, e);
  QoMMemFree(s, e);
}

void QoRdrGainTableFree(QoTRdrGainTable* t, QoErr& err) {
  err = 0;
  if (!t) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no gain table to free");
    return;
  }
  QoErr e = 0;
  // The two arrays must go before the points block that holds their addresses, and that block
  // before the table.
  if (t->points) {
    QoMMemFree(t->points->pulses, e);
    QoMMemFree(t->points->gains, e);
    QoMMemFree(t->points, e);
  }
  QoMMemFree(t->fileName, e);
  QoMMemFree(t, e);
}

void QoRdrSrchTrkFree(QoTRdrSrchTrk* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no search/track record to free");
    return;
  }
  QoErr e = 0;
  if (s->gainTable) QoRdrGainTableFree(s->gainTable, e);
  QoMMemFree(s, e);
}

void QoRdrSarFree(QoTRdrSar* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no SAR record to free");
    return;
  }
  QoMMemFree(s, err);
}

// Makes the record consistent in place: floors first, then PRF with its unambiguous range and
// velocity, then pulse width with duty factor. The last step divides by the PRF the middle one
// settled. Run it again after changing an input or the system's wavelength.
void QoRdrSrchTrkDerive(const QoTRdrSystem* system, QoTRdrSrchTrk* st, QoErr& err) {
  err = 0;
  if (!system || !st) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no system or search/track record to derive");
    return;
  }
  constexpr double c = QO_RDR_C;
  const double lambda = system->wavelength;
  // The floors keep the divisors taken from this record above zero in the formulas below.
  st->prf = std::max(st->prf, 1e-6);
  st->unambigRng = std::max(st->unambigRng, 1e-6);
  st->unambigVel = std::max(st->unambigVel, 1e-6);
  st->dutyFactor = std::max(st->dutyFactor, 1e-12);
  st->pulseWidth = std::max(st->pulseWidth, 1e-12);
  st->goalPulses = std::max(st->goalPulses, 1);
  st->goalTime = std::max(st->goalTime, 1e-6);
  // subMode selects which of the three linked values is the input: 1 takes the range, 2 the
  // velocity, anything else the PRF. The other two are overwritten. With a wavelength of 0.1, a
  // PRF of 1000 gives a velocity of 1000 * 0.1 / 4 = 25, and in mode 2 a velocity of 25 gives back
  // 4 * 25 / 0.1 = 1000.
  switch (st->subMode) {
    case 1:
      st->prf = c / (2.0 * st->unambigRng);
      st->unambigVel = st->prf * lambda / 4.0;
      break;
    case 2:
      st->prf = 4.0 * st->unambigVel / lambda;
      st->unambigRng = c / (2.0 * st->prf);
      break;
    default:
      st->unambigRng = c / (2.0 * st->prf);
      st->unambigVel = st->prf * lambda / 4.0;
      break;
  }
  if (st->pulseWidthMode == 1) {
    // A duty factor above 1 would make the pulse longer than the repetition period.
    if (st->dutyFactor > 1.0) st->dutyFactor = 1.0;
    st->pulseWidth = st->dutyFactor / st->prf;
  } else {
    // The same limit from the other side: the pulse may not outlast one period, 0.001 at a PRF of
    // 1000. A width of 1e-7 fits and gives a duty factor of 1e-7 * 1000 = 1e-4.
    if (1.0 / st->prf < st->pulseWidth) st->pulseWidth = 1.0 / st->prf;
    st->dutyFactor = st->pulseWidth * st->prf;
  }
}

// Works in a fixed order: PRF against unambiguous range, then bandwidth against range resolution,
// then the pulse values, which need both the final PRF and the final bandwidth. Fields that are
// not the chosen input of their group are overwritten.
void QoRdrSarDerive(QoTRdrSar* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no SAR record to derive");
    return;
  }
  constexpr double c = QO_RDR_C;
  for (double* v :
       {&s->integrationTime, &s->azimuthResolution, &s->prf, &s->unambigRng, &s->rangeResolution,
        &s->bandwidth, &s->rangeChirp, &s->pulseCompRatio, &s->sceneDepth})
    *v = std::max(*v, 1e-6);
  s->pulseWidth = std::max(s->pulseWidth, 1e-12);
  // A broadening factor below 1 is raised to 1, so it can only coarsen the range resolution got
  // from a given bandwidth, never sharpen it.
  s->azBroadFactor = std::max(s->azBroadFactor, 1.0);
  s->rngBroadFactor = std::max(s->rngBroadFactor, 1.0);
  if (s->prfMode == 1)
    s->prf = c / (2.0 * s->unambigRng);
  else
    s->unambigRng = c / (2.0 * s->prf);
  if (s->rangeResMode == 1)
    s->rangeResolution = s->rngBroadFactor * c / (2.0 * s->bandwidth);
  else
    s->bandwidth = s->rngBroadFactor * c / (2.0 * s->rangeResolution);
  const double B = s->bandwidth;
  // pcrMode names the input among four linked values: 0 compression ratio, 1 pulse width, 2 scene
  // depth, 3 chirp rate. Each of these cases first limits its input so that the pulse lasts no
  // longer than 1 / PRF, then computes the other three. Any other mode leaves the four as they
  // were after the floors.
  switch (s->pcrMode) {
    case 0:
      // Width is ratio / B, so capping the ratio at B / PRF caps the width at one period. With B =
      // 2e7 and a PRF of 1000 the cap is 20000; a ratio of 1000 passes, giving a width of 5e-5 and
      // a chirp rate of 4e11.
      s->pulseCompRatio = std::min(s->pulseCompRatio, B / s->prf);
      s->pulseWidth = s->pulseCompRatio / B;
      s->rangeChirp = B / s->pulseWidth;
      s->sceneDepth = s->ifBandwidth * c / (2.0 * s->rangeChirp);
      break;
    case 1:
      s->pulseWidth = std::min(s->pulseWidth, 1.0 / s->prf);
      s->rangeChirp = B / s->pulseWidth;
      s->pulseCompRatio = s->pulseWidth * B;
      s->sceneDepth = s->ifBandwidth * c / (2.0 * s->rangeChirp);
      break;
    case 2:
      // Depth and chirp rate are inversely related, so the longest allowed pulse, with chirp rate
      // B * PRF, sets the greatest depth.
      s->sceneDepth = std::min(s->sceneDepth, s->ifBandwidth * c / (2.0 * B * s->prf));
      s->rangeChirp = s->ifBandwidth * c / (2.0 * s->sceneDepth);
      s->pulseWidth = B / s->rangeChirp;
      s->pulseCompRatio = s->pulseWidth * B;
      break;
    case 3:
      // Here the limit is a minimum: a slower chirp would need more than one period to sweep B.
      // With B = 2e7 and a PRF of 1000 the least rate is 2e10, which gives a width of 0.001.
      s->rangeChirp = std::max(s->rangeChirp, B * s->prf);
      s->pulseWidth = B / s->rangeChirp;
      s->pulseCompRatio = s->pulseWidth * B;
      s->sceneDepth = s->ifBandwidth * c / (2.0 * s->rangeChirp);
      break;
    default:
      break;
  }
}

// ---- integration gain file

QoTRdrGainTable* QoRdrReadGainStream(FILE* f, const char* name, QoErr& err) {
  // The stream stays open on every path; closing it is the caller's job, as QoRdrReadGainFile
  // does.
  err = 0;
  const std::string subject = name ? name : "(stream)";
  if (!f) {
    err = QO_RDR_ERR_FILE;
    Post(err, __LINE__, subject, "the gain file cannot be opened");
    return nullptr;
  }
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  std::string w;
  // One word after the version is consumed without being compared with anything; a stream that
  // ends before it is refused.
  if (ve || !QoDbReadWord(f, w)) {
    err = QO_RDR_ERR_FILE;
    Post(err, __LINE__, subject, "the gain file has no valid version line");
    return nullptr;
  }
  long declared = -1;  // NUMPOINTS; -1 until read
  int32_t interpolate = 0;
  bool haveData = false;
  std::vector<int32_t> pulses;
  std::vector<double> gains;
  std::string why;
  // A non-empty why is the failure signal: it ends the loop and is posted once below. Words that
  // match no keyword are skipped.
  while (why.empty() && QoDbReadWord(f, w)) {
    const std::string u = Upper(w);
    if (!u.empty() && u[0] == '#') {
      // Drops characters up to the newline, so that words inside a comment are not taken for
      // keywords.
      int ch;
      while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
      }
      continue;
    }
    if (u == "NUMPOINTS") {
      std::string v;
      char* end = nullptr;
      if (!QoDbReadWord(f, v)) {
        why = "NUMPOINTS has no value";
        break;
      }
      declared = std::strtol(v.c_str(), &end, 10);
      // Rejects text with no digits, trailing characters as in "12x", and counts out of range; an
      // overflowing number is caught too, since strtol then returns its extreme value.
      if (end == v.c_str() || *end || declared < 0 || declared > kMaxGainPoints) {
        why = "NUMPOINTS \"" + v + "\" is not a count from 0 to " + std::to_string(kMaxGainPoints);
      }
    } else if (u == "INTERPOLATE") {
      std::string v;
      if (QoDbReadWord(f, v)) interpolate = YesWord(v) ? 1 : 0;
    } else if (u == "GAINDATA") {
      if (declared < 0) {
        why = "GAINDATA comes before NUMPOINTS";
        break;
      }
      // Grow with what the file holds, never with what the count claims.
      for (long i = 0; i < declared; ++i) {
        int p = 0;
        double g = 0;
        // The isfinite test is needed because %lf also accepts "nan" and "inf". With NUMPOINTS 3
        // and only two good pairs, the read fails at i = 2 and reports 2 of the 3 points.
        if (std::fscanf(f, "%d %lf", &p, &g) != 2 || !std::isfinite(g)) {
          why = "GAINDATA holds " + std::to_string(i) + " of the " + std::to_string(declared) +
                " points NUMPOINTS gives";
          break;
        }
        pulses.push_back(p);
        gains.push_back(g);
      }
      if (!why.empty()) break;
      haveData = true;
      std::string a, b;
      // Skips whatever follows the declared points up to END GAINDATA, so surplus points are
      // ignored. Reaching the end of the file instead is accepted.
      while (QoDbReadWord(f, a)) {
        if (Upper(a) == "END") {
          if (QoDbReadWord(f, b) && Upper(b) == "GAINDATA") break;
        }
      }
    } else if (u == "END") {
      std::string v;
      if (QoDbReadWord(f, v) && Upper(v) == "PULSEDATA") break;
    }
  }
  // A count of 0 needs no GAINDATA, and a file with neither keyword also passes; both give a table
  // without points.
  if (why.empty() && declared > 0 && !haveData) why = "NUMPOINTS is given but no GAINDATA follows";
  if (!why.empty()) {
    err = QO_RDR_ERR_FILE;
    Post(err, __LINE__, subject, why);
    return nullptr;
  }
  auto* t = QoMMemNew<QoTRdrGainTable>(err);
  if (!t) return nullptr;
  // An unnamed stream is stored under the name "(stream)", the same text used in its error
  // messages.
  t->fileName = QoUtFileNewText(subject.c_str());
  if (!pulses.empty()) {
    QoErr e = 0;
    t->points = QoMMemNew<QoTRdrGainPoints>(e);
    const size_t n = pulses.size();
    t->points->count = static_cast<int32_t>(n);
    t->points->interpolate = interpolate;
    t->points->pulses = static_cast<int32_t*>(QoMMemAlloc(n, sizeof(int32_t), e));
    t->points->gains = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    std::memcpy(t->points->pulses, pulses.data(), n * sizeof(int32_t));
    std::memcpy(t->points->gains, gains.data(), n * sizeof(double));
  }
  return t;
}

QoTRdrGainTable* QoRdrReadGainFile(const char* fileName, QoErr& err) {
  err = 0;
  if (!fileName) {
    err = QO_RDR_ERR_NULL;
    Post(err, __LINE__, {}, "no gain file name");
    return nullptr;
  }
  // Binary mode, so the parser sees the bytes as stored, without line-end translation on Windows.
  FILE* f = std::fopen(fileName, "rb");
  if (!f) {
    err = QO_RDR_ERR_FILE;
    Post(err, __LINE__, fileName,
         std::string("the gain file cannot be opened: ") + std::strerror(errno));
    return nullptr;
  }
  QoTRdrGainTable* t = QoRdrReadGainStream(f, fileName, err);
  // Closed whether or not the parse succeeded; err and a null result from the reader pass straight
  // to the caller.
  std::fclose(f);
  return t;
}
