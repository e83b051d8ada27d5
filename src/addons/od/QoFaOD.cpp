/*
 * Keeps a facility's tracking record (id, elevation cutoff, transponder delay, position sigmas and
 * measurement biases) and serves it through a table of named methods. New creates the record and
 * Unload frees it; between them Load and Save pass it through a keyword text block, getters and
 * setters work on it directly, and the card methods print it to a stream. Angles are radians in
 * memory and degrees in the text block, so conversions sit at the reading and writing edges. The
 * bias list is created with the first bias, and a null list means there are none.
 */
#include "addons/od/QoFaOD.h"

#include <cmath>
#include <cstring>
#include <string>

#include "addons/od/QoODRead.h"
#include "addons/od/QoODRmt.h"
#include "addons/od/engine/QoODCards.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/places/QoFac.h"

namespace {

// Degrees in one radian: dividing by it gives radians, multiplying gives degrees.
constexpr double kDeg = 57.29577951308232;
// Speed of light in metres per second, used to turn the delay, kept as a distance, into seconds.
constexpr double kLight = 299792458.0;
// Getters that answer with an address point here when there is no record, so a caller that
// dereferences the result before checking err reads zero.
const double kZero = 0.0;
const double kZero3[3] = {0, 0, 0};

QoTODFacility* Rec(QoWord d) { return reinterpret_cast<QoTODFacility*>(d); }

// Sets the error and supplies the 0 result in one expression, so a handler can return it directly.
QoWord Missing(QoErr& err) {
  err = static_cast<QoErr>(-1);
  return 0;
}

// Renumbers measurement types from versions 20 and 21: 17 to 22 stay, 25 becomes 39 and 35 becomes
// 49. Numbers in the gaps, such as 23 or 33, give 0, and the reader then drops the bias unless its
// kind is Time.
int32_t OldBiasType(int32_t t) {
  if (t >= 17 && t <= 22) return t;
  if (t >= 25 && t <= 32) return t + 14;
  if (t >= 35 && t <= 46) return t + 14;
  return 0;
}

// Tells whether value and sigma need degree conversion. A Time bias (kind 900) never does, even if
// its measurement type is an angle. Reader and writer both ask here, which keeps the two
// directions matched.
bool Angle(const QoTODBias& b) { return b.kind != 900 && QoODMeasurementClass(b.measType) == 1; }

// Takes latitude and longitude in radians. Without a facility it does nothing; otherwise the mask
// is updated after the move, so that it is worked out for the new place.
void SetPosition(const char* path, QoTODFacility* od, double lla[3]) {
  if (!od->facility) return;
  QoErr e = 0;
  QoFaSetPosition(od->facility, lla, e);
  QoErr me = 0;
  QoFaUpdateAzElMask(od->facility, me);
  (void)path;
}

// What comes later answers as if no handler were there, so that no caller takes it for done.
QoWord AnswerNothing(const char*, QoWord, QoWord, QoErr& err) {
  err = QO_ERR_NO_HANDLER;
  return 0;
}

}  // namespace

// Orders Time biases first, then by measurement type, then entries without a window before those
// with one, then by start. Simple and Scale are not told apart, and two biases of one type without
// windows compare equal.
int QoFaODBiasCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTODBias*>(pa);
  auto* b = static_cast<const QoTODBias*>(pb);
  const bool ta = a->kind == 900, tb = b->kind == 900;
  if (ta != tb) return ta ? -1 : 1;
  if (a->measType != b->measType) return a->measType < b->measType ? -1 : 1;
  if (a->window != b->window) return a->window ? 1 : -1;
  if (!a->window) return 0;
  return a->start < b->start ? -1 : a->start > b->start ? 1 : 0;
}

// Also handed to the list as its entry destructor, so a bias belongs to the list once it has been
// added.
void QoFaODBiasFree(void* entry, QoErr& err) {
  if (entry) QoMMemFree(entry, err);
}

// Reads keywords, in any letter case, until END or the end of the stream, and skips words it does
// not know. Coordinates and sigmas are only collected in the loop and applied after it, because
// their meaning depends on the coordinate system, which may be named later.
void QoFaODReadBlock(FILE* f, QoTODFacility* od, int32_t version, const char* path) {
  if (!f || !od) return;
  QoODTok t(f);
  QoErr e = 0;
  std::string w, sys;
  bool hasSys = false;
  double coord[3] = {0, 0, 0}, sig[3] = {0, 0, 0};
  QoTODBias* cur = nullptr;
  bool curBad = false;
  std::string badWord;
  // These versions number the measurement types differently; see OldBiasType.
  const bool old = version == 20 || version == 21;
  while (t.word(w)) {
    const std::string u = QoODUpper(w);
    if (QoODIsKey(u, "FACILITYID")) {
      t.integer(od->trackingId);
    } else if (QoODIsKey(u, "ELANGCUTOFF")) {
      double d = 0;
      if (t.real(d)) od->elCutoff = d / kDeg;
    } else if (QoODIsKey(u, "LOCESTIMATE")) {
      if (t.word(w)) od->estimatePos = QoODUpper(w) == "YES" ? 1 : 0;
    } else if (QoODIsKey(u, "COORDSYSTEM")) {
      if (t.word(w)) {
        sys = QoODUpper(w);
        hasSys = true;
      }
    } else if (QoODIsKey(u, "LOCCOORD1") || QoODIsKey(u, "LOCCOORD2") ||
               QoODIsKey(u, "LOCCOORD3")) {
      // The ninth character is the digit, so LOCCOORD1 fills coord[0] and LOCCOORD3 fills
      // coord[2]. The sigmas below work the same way.
      t.real(coord[u[8] - '1']);
    } else if (QoODIsKey(u, "LOCSIGMA1") || QoODIsKey(u, "LOCSIGMA2") ||
               QoODIsKey(u, "LOCSIGMA3")) {
      t.real(sig[u[8] - '1']);
    } else if (QoODIsKey(u, "BEGINOBSBIAS")) {
      if (cur) QoFaODBiasFree(cur, e);  // a bias whose block was not closed
      cur = QoMMemNew<QoTODBias>(e);
      curBad = false;
    } else if (QoODIsKey(u, "PASSNUM")) {
      int32_t v = 0;
      // The value is read before cur is tested, here and in the keys below, so a key outside a
      // bias block, or after a failed allocation, still consumes its value.
      if (t.integer(v) && cur) cur->pass = v;
    } else if (QoODIsKey(u, "MEASID")) {
      int32_t v = 0;
      if (t.integer(v) && cur) cur->measType = old ? (v >= 0 && v <= 46 ? OldBiasType(v) : 0) : v;
    } else if (QoODIsKey(u, "BIAS")) {
      // An unknown kind is only remembered here. The rest of the block must still be read, and the
      // bias is dropped and reported at its end.
      if (t.word(w) && cur) {
        const std::string k = QoODUpper(w);
        if (k == "SIMPLE")
          cur->kind = 0;
        else if (k == "SCALE")
          cur->kind = 100;
        else if (k == "TIME")
          cur->kind = 900;
        else
          curBad = true, badWord = w;
      }
    } else if (QoODIsKey(u, "PASSBYPASS")) {
      if (t.word(w) && cur) cur->passByPass = QoODUpper(w) == "YES" ? 1 : 0;
    } else if (QoODIsKey(u, "VALUE")) {
      double v = 0;
      if (t.real(v) && cur) cur->value = v;
    } else if (QoODIsKey(u, "SIGMA")) {
      double v = 0;
      if (t.real(v) && cur) cur->sigma = v;
    } else if (QoODIsKey(u, "STARTTIME") || QoODIsKey(u, "STOPTIME")) {
      double v = 0;
      // The date is taken as the rest of the line because it may contain blanks. The third letter
      // then tells STARTTIME from STOPTIME. Either date alone turns the window on; an unreadable
      // one changes nothing.
      const std::string text = t.restOfLine(255);
      if (cur && QoODUtcgToEpSec(text, v)) {
        (u[2] == 'A' ? cur->start : cur->stop) = v;
        cur->window = 1;
      }
    } else if (QoODIsKey(u, "ENDOBSBIAS")) {
      if (!cur) continue;
      if (curBad) {
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                    "%s: KELM bias of kind \"%s\" dropped: the kinds are Simple, Scale and Time",
                    path ? path : "facility", badWord.c_str());
        QoFaODBiasFree(cur, e);
      } else if (cur->measType == 0 && cur->kind != 900) {
        // Without a measurement type a Simple or Scale bias applies to nothing and is dropped
        // without a message. A Time bias is kept.
        QoFaODBiasFree(cur, e);
      } else {
        // the file holds angles in degrees; the kind may come after the value
        if (Angle(*cur)) cur->value /= kDeg, cur->sigma /= kDeg;
        if (!od->biases) od->biases = QoUtListCreate(QoFaODBiasFree, QoFaODBiasCompare, 4, e);
        if (od->biases)
          QoUtListAddEntry(cur, od->biases, e);
        else
          QoFaODBiasFree(cur, e);
      }
      // By now the bias is in the list or freed. Clearing the pointer keeps the cleanup after the
      // loop from freeing it again.
      cur = nullptr;
    } else if (QoODIsKey(u, "USETRANSPONDERDELAY")) {
      if (t.word(w)) od->useDelay = QoODUpper(w) == "YES" ? 1 : 0;
    } else if (QoODIsKey(u, "TRANSPONDERDELAY")) {
      t.real(od->delay);
    } else if (QoODIsKey(u, "END")) {
      t.word(w);
      break;
    }
  }
  // The input ended inside a bias block; the unfinished bias is discarded.
  if (cur) QoFaODBiasFree(cur, e);
  // Zero is the result for Cartesian and cylindrical input, whose sigmas are not taken over. The
  // lambda runs only for geodetic input or when no system was named; its first two values are
  // angles, the third is kept as read.
  od->posSigma[0] = od->posSigma[1] = od->posSigma[2] = 0;
  auto sigmas = [&] {
    od->posSigma[0] = sig[0] / kDeg;
    od->posSigma[1] = sig[1] / kDeg;
    od->posSigma[2] = sig[2];
  };
  // QoFaODWriteBlock writes no coordinate system, so its blocks take this path: the sigmas are
  // restored and the facility's position is left alone.
  if (!hasSys) {
    sigmas();
    return;
  }
  // A point within 0.1 of the centre counts as not given. The facility's own central body is used
  // for the conversion, or Earth if it has none; if the conversion fails, the position stays as it
  // was.
  auto fromCart = [&](const double xyz[3]) {
    if (std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]) <= 0.1 || !od->facility)
      return;
    QoTAsCentBody* cb = od->facility->centralBody;
    QoErr ce = 0;
    if (!cb) cb = QoAsCbFind("Earth", ce);
    if (!cb) return;
    double lla[3];
    QoAsCb1PtCartToLLA(cb, xyz, nullptr, lla, nullptr, ce);
    if (!ce) SetPosition(path, od, lla);
  };
  // These are prefix tests, so a longer word starting with the system's name is accepted too.
  if (sys.rfind("CARTESIANSYS", 0) == 0) {
    fromCart(coord);
  } else if (sys.rfind("GEODETICSYS", 0) == 0) {
    sigmas();
    double lla[3] = {coord[0] / kDeg, coord[1] / kDeg, coord[2]};
    SetPosition(path, od, lla);
  } else if (sys.rfind("CYLINDRICALSYS", 0) == 0) {
    // Radius, angle in degrees and height become Cartesian: 2, 90, 5 gives about (0, 2, 5).
    const double c2 = coord[1] / kDeg;
    const double xyz[3] = {coord[0] * std::cos(c2), coord[0] * std::sin(c2), coord[2]};
    fromCart(xyz);
  }
}

// Writes the keywords that QoFaODReadBlock understands, with angles turned back into degrees.
// Sigmas are written only when the position is estimated, so otherwise they come back as zero on
// the next load.
void QoFaODWriteBlock(FILE* f, const QoTODFacility* od) {
  if (!f || !od) return;
  const char* in = "        ";
  const char* in2 = "            ";
  std::fprintf(f, "%sFacilityID       %d\n", in, od->trackingId);
  std::fprintf(f, "%sElAngCutoff      %lf\n", in, od->elCutoff * kDeg);
  if (od->estimatePos == 1) {
    std::fprintf(f, "%sLocEstimate      Yes\n", in);
    std::fprintf(f, "%sLocSigma1        %.9lf\n", in, od->posSigma[0] * kDeg);
    std::fprintf(f, "%sLocSigma2        %.9lf\n", in, od->posSigma[1] * kDeg);
    std::fprintf(f, "%sLocSigma3        %.9lf\n", in, od->posSigma[2]);
  } else {
    std::fprintf(f, "%sLocEstimate      No\n", in);
  }
  if (od->biases) {
    QoErr e = 0;
    // List entries are numbered from 1, so the loop includes n.
    for (int32_t i = 1, n = QoUtListNumEntries(od->biases, e); i <= n; ++i) {
      auto* b = static_cast<const QoTODBias*>(QoUtListGetNthEntry(i, od->biases, e));
      // One factor serves both value and sigma, mirroring the division done at ENDObsBias.
      const double k = Angle(*b) ? kDeg : 1.0;
      std::fprintf(f, "%sBEGINObsBias\n", in);
      std::fprintf(f, "%sPassNum         %d\n", in2, b->pass);
      std::fprintf(f, "%sMeasId          %d\n", in2, b->measType);
      std::fprintf(f, "%sPassByPass      %s\n", in2, b->passByPass ? "Yes" : "No");
      std::fprintf(f, "%sBias            %s\n", in2,
                   b->kind == 0     ? "Simple"
                   : b->kind == 100 ? "Scale"
                                    : "Time");
      std::fprintf(f, "%sValue           %lf\n", in2, b->value * k);
      std::fprintf(f, "%sSigma           %lf\n", in2, b->sigma * k);
      if (b->window) {
        std::fprintf(f, "%sStartTime       %s\n", in2, QoODEpSecToUtcg(b->start).c_str());
        std::fprintf(f, "%sStopTime        %s\n", in2, QoODEpSecToUtcg(b->stop).c_str());
      }
      std::fprintf(f, "%sENDObsBias\n", in);
    }
  }
  std::fprintf(f, "%sUseTransponderDelay      %s\n", in, od->useDelay ? "Yes" : "No");
  std::fprintf(f, "%sTransponderDelay     %16.12le\n", in, od->delay);
}

namespace {

// The starting cutoff is 10 degrees in radians. The facility pointer is borrowed from the object
// at path; with a null path it stays null, and the methods that need a facility skip that part.
QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* od = QoMMemNew<QoTODFacility>(err);
  if (!od) return 0;
  od->elCutoff = 0.17453292519943295;
  if (path) {
    QoErr e = 0;
    od->facility = reinterpret_cast<QoTFacility*>(QoUtGetInstData(path, e));
  }
  return reinterpret_cast<QoWord>(od);
}
// The list goes before the record that holds its pointer, and its entries go through
// QoFaODBiasFree. The facility is not freed, since the record does not own it. A null record is no
// error here.
QoWord Unload(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  QoTODFacility* od = Rec(d);
  if (!od) return 0;
  QoErr e = 0;
  if (od->biases) QoUtListDelete(od->biases, e);
  QoMMemFree(od, err);
  return 0;
}
QoWord Save(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!Rec(d) || !req || !req->stream) return Missing(err);
  QoFaODWriteBlock(req->stream, Rec(d));
  return d;
}
QoWord Load(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  if (!Rec(d) || !req || !req->stream) return Missing(err);
  // The version stands ahead of the block in the stream, so it must be read first. Starting from
  // 40 means that measurement types are taken unchanged unless the read reports 20 or 21.
  int32_t version = 40;
  QoErr ve = 0;
  QoDbVersionRead(req->stream, &version, ve);
  QoFaODReadBlock(req->stream, Rec(d), version, path);
  return d;
}
// Answers with the address of the field itself, so the caller sees later changes and must not use
// it after Unload.
QoWord GetDelay(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  if (!Rec(d)) return Missing(err), reinterpret_cast<QoWord>(&kZero);
  return reinterpret_cast<QoWord>(&Rec(d)->delay);
}
QoWord SetDelay(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  if (!Rec(d) || !arg) return Missing(err);
  Rec(d)->delay = *reinterpret_cast<const double*>(arg);
  return 0;
}
QoWord GetDelayFlag(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  return Rec(d) ? Rec(d)->useDelay : Missing(err);
}
// Here arg is the flag itself, not a pointer as in SetDelay, so 0 is a valid value and is not
// refused.
QoWord SetDelayFlag(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  if (!Rec(d)) return Missing(err);
  Rec(d)->useDelay = static_cast<int32_t>(arg);
  return 0;
}
QoWord TrackingDataID(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  return Rec(d) ? Rec(d)->trackingId : Missing(err);
}
// Writes a card only if the delay is switched on and not zero. The distance becomes seconds:
// 299.792458 m gives 0.000001 s.
QoWord TDelayCard(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODFacility* od = Rec(d);
  if (!od || !arg) return Missing(err);
  if (od->useDelay && od->delay != 0.0)
    QoODCardDelay(reinterpret_cast<FILE*>(arg), od->trackingId, 0, od->delay / kLight);
  return 0;
}
// Writes the cutoff in degrees but passes the sigmas as stored. The station card needs a facility,
// and a tracking id of 12 names it "S12". The result is 1 if any sigma exceeds 1e-10, the first
// two measured in degrees, whether or not the position is estimated.
QoWord CoordCards(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODFacility* od = Rec(d);
  if (!od || !arg) return Missing(err);
  FILE* f = reinterpret_cast<FILE*>(arg);
  QoODCardElCutoff(f, od->elCutoff * kDeg);
  if (od->estimatePos) QoODCardAdjusted(f, od->posSigma[0], od->posSigma[1], od->posSigma[2]);
  const std::string name = "S" + std::to_string(od->trackingId);
  QoErr ce = 0;
  if (od->facility)
    QoODCardStation(f, name.c_str(), od->trackingId, od->facility->latitude,
                    od->facility->longitude, od->facility->altitude, ce);
  QoODCardFixed(f);
  return od->posSigma[0] * kDeg > 1e-10 || od->posSigma[1] * kDeg > 1e-10 || od->posSigma[2] > 1e-10
             ? 1
             : 0;
}
QoWord BiasCards(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODFacility* od = Rec(d);
  auto* req = reinterpret_cast<const QoTODBiasCardRequest*>(arg);
  if (!od || !req || !req->stream) return Missing(err);
  if (!od->biases) return 0;
  QoErr e = 0;
  for (int32_t i = 1, n = QoUtListNumEntries(od->biases, e); i <= n; ++i) {
    auto* b = static_cast<const QoTODBias*>(QoUtListGetNthEntry(i, od->biases, e));
    // Declared inside the loop because ps and pt may point at them until the card is written. A
    // bias without a window takes the request's dates. One with a window uses its own, and a date
    // that cannot be converted is passed as null, not replaced by the request's.
    QoTODCardDate s{}, t{};
    const QoTODCardDate* ps = req->start;
    const QoTODCardDate* pt = req->stop;
    if (b->window) {
      ps = QoODCardDateOfEpSec(b->start, &s) ? &s : nullptr;
      pt = QoODCardDateOfEpSec(b->stop, &t) ? &t : nullptr;
    }
    QoODCardBias(req->stream, b->passByPass, od->trackingId, 0, b->kind, b->measType, b->value,
                 b->sigma, ps, pt);
  }
  return 0;
}
QoWord SetODPos(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODFacility* od = Rec(d);
  if (!od || !arg) return Missing(err);
  // A local copy is passed on because SetPosition takes a writable array; the caller's three
  // values stay untouched.
  double lla[3];
  std::memcpy(lla, reinterpret_cast<const double*>(arg), sizeof lla);
  SetPosition(path, od, lla);
  QoErr ge = 0;
  if (path) ExecFirst(path, QO_LOCAL, "DrawGfx", 0, ge);
  return 0;
}
QoWord GetODPosSig(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  if (!Rec(d)) return Missing(err), reinterpret_cast<QoWord>(kZero3);
  return reinterpret_cast<QoWord>(Rec(d)->posSigma);
}
// The three values must come in the stored units, the first two in radians, because CoordCards and
// the writer convert them to degrees.
QoWord SetODPosSig(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  if (!Rec(d) || !arg) return Missing(err);
  std::memcpy(Rec(d)->posSigma, reinterpret_cast<const double*>(arg), sizeof(double) * 3);
  return 0;
}
QoWord MinElevAng(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  if (!Rec(d)) return Missing(err), reinterpret_cast<QoWord>(&kZero);
  return reinterpret_cast<QoWord>(&Rec(d)->elCutoff);
}
// Finds the sigma for a measurement type and a pass counted from 0. A pass-by-pass bias or one
// without a window answers for any pass as soon as it is met; the others are counted in list
// order, so with three windowed biases passIndex 1 gives the second. No match returns 0 without an
// error. The address points into the list entry and lasts only as long as that entry.
QoWord GetFaODAPriSig(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODFacility* od = Rec(d);
  auto* key = reinterpret_cast<const QoTODBiasKey*>(arg);
  if (!od || !key) return Missing(err);
  if (!od->biases) return 0;
  QoErr e = 0;
  int32_t count = 0;
  for (int32_t i = 1, n = QoUtListNumEntries(od->biases, e); i <= n; ++i) {
    auto* b = static_cast<QoTODBias*>(QoUtListGetNthEntry(i, od->biases, e));
    if (b->measType != key->measType) continue;
    if (b->passByPass || !b->window) return reinterpret_cast<QoWord>(&b->sigma);
    if (count == key->passIndex) return reinterpret_cast<QoWord>(&b->sigma);
    ++count;
  }
  return 0;
}

}  // namespace

// LoadKelmExt and LoadKelmFaExt share one handler, so a change to Load affects both names. The
// table is static and must not be freed; count may be null.
const QoTMethod* QoFaODMethods(int32_t* count) {
  // the page callbacks and the remote commands come with the pages and the remote
  // commands; until then they answer nothing
  static const QoTMethod kTable[] = {
      {"NEW", New, 0},
      {"SaveKelmExt", Save, 0},
      {"LoadKelmExt", Load, 0},
      {"LoadKelmFaExt", Load, 0},
      {"UNLOAD", Unload, 0},
      {"GetDelay", GetDelay, 0},
      {"SetDelay", SetDelay, 0},
      {"GetDelayFlag", GetDelayFlag, 0},
      {"SetDelayFlag", SetDelayFlag, 0},
      {"TrackingDataID", TrackingDataID, 0},
      {"TDelayCard", TDelayCard, 0},
      {"CoordCards", CoordCards, 0},
      {"BiasCards", BiasCards, 0},
      {"SetODPos", SetODPos, 0},
      {"GetODPosSig", GetODPosSig, 0},
      {"SetODPosSig", SetODPosSig, 0},
      {"MinElevAng", MinElevAng, 0},
      {"GetFaODAPriSig", GetFaODAPriSig, 0},
      // the Position, Bias and Delay pages come with the pages (src/addons/od/pages)
      {"UiHelp", AnswerNothing, 0},
      {"RemoteMessage", QoFaODRemoteMessage, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(kTable));
  return kTable;
}
