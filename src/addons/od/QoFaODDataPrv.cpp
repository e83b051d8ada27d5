// The facility's orbit-determination report providers: its station settings, its
// observation biases, its estimated biases and the residuals of the observations it took
// part in, of the scenario's latest orbit-determination iteration.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "addons/od/QoFaOD.h"
#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoScODLists.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

using qood::Is;

namespace {

// Answers the report requests for a facility's orbit-determination data. OrbitDet and BiasData
// read the facility record passed as data, while EstimateBias ignores that argument and goes by
// the object's path. The three row builders work alike: they open a qood::Interval, add a row for
// each requested name and hand the answer over with Release. Values leave in internal units,
// except that BiasData converts through BiasUnits and EstimateBias has its angles scaled to
// degrees. The table at the end pairs the builders with their element lists.
QoTODFacility* Rec(QoWord d) { return reinterpret_cast<QoTODFacility*>(d); }

// ---- OrbitDet
constexpr qood::ElemDef kOrbitDet[] = {
    {"Position Sigma (Lat)", 0, QO_RP_REAL, QO_OD_DIM_ANGLE},
    {"Position Sigma (Lon)", 0, QO_RP_REAL, QO_OD_DIM_ANGLE},
    {"Position Sigma (Alt)", 0, QO_RP_REAL, QO_OD_DIM_DISTANCE},
    {"Estimate", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Transponder Delay (dist)", 0, QO_RP_REAL, QO_OD_DIM_DISTANCE},
    {"Transponder Delay (time)", 0, QO_RP_REAL, QO_OD_DIM_SMALL_TIME},
    {"Elevation Cut-off", 0, QO_RP_REAL, QO_OD_DIM_ANGLE},
    {"Tracking ID", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
};

// Rows come out in the order of the request. A name that matches no branch still gets a row,
// holding 0.0, so the answer has a row for each name asked. A null record gives 0, which is no
// answer at all.
QoWord OrbitDet(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODFacility* od = Rec(data);
  if (!od) return 0;
  qood::Interval out(err);
  for (const char* name : qood::Names(rq)) {
    if (Is(name, "Estimate")) {
      // The flag counts as on for the value 1 alone; any other nonzero value prints "Off".
      qood::TextRow(out.Rows(), name, {od->estimatePos == 1 ? "On" : "Off"}, err);
    } else if (Is(name, "Tracking ID")) {
      qood::IntRow(out.Rows(), name, &od->trackingId, 1, err);
    } else {
      // The delay is stored as a distance in metres, and the time form is derived from it here:
      // 300 m comes out as about 1e-6 s.
      const double v = Is(name, "Position Sigma (Lat)")       ? od->posSigma[0]
                       : Is(name, "Position Sigma (Lon)")     ? od->posSigma[1]
                       : Is(name, "Position Sigma (Alt)")     ? od->posSigma[2]
                       : Is(name, "Transponder Delay (dist)") ? od->delay
                       : Is(name, "Transponder Delay (time)") ? od->delay * QO_OD_INV_LIGHT_SPEED
                       : Is(name, "Elevation Cut-off")        ? od->elCutoff
                                                              : 0.0;
      qood::RealRow(out.Rows(), name, &v, 1, err);
    }
  }
  return out.Release();
}

// ---- BiasData
constexpr qood::ElemDef kBias[] = {
    {"Bias", 1, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Measurement Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Bias Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Pass By Pass", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"A Priori Value", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Initial Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Start Time", 0, QO_RP_NUMBER_TEXT, QO_OD_DIM_DATE},
    {"Stop Time", 0, QO_RP_NUMBER_TEXT, QO_OD_DIM_DATE},
};

// An unlisted kind reads "UNKNOWN" here. EstimateBiasRow differs: there whatever is neither 0 nor
// 900 reads "Scaled Meas".
const char* BiasKindText(int32_t kind) {
  return kind == 0     ? "Simple Meas"
         : kind == 100 ? "Scale Meas"
         : kind == 900 ? "Simple Time"
                       : "UNKNOWN";
}

// Converts bias values from internal units into the scenario's current ones.
class BiasUnits {
 public:
  // The units record is copied, so nothing depends on the scenario's pointer later. With a null
  // path, an error or no record, distUnit becomes -1, which Convert takes as the sign to return
  // values unconverted.
  explicit BiasUnits(const char* path) {
    QoErr e = 0;
    const auto* u =
        reinterpret_cast<const QoTUnitsRec*>(path ? ExecFirst(path, QO_UPLOCAL, "Units", 0, e) : 0);
    if (u && !e)
      units_ = *u;
    else
      units_.distUnit = -1;
  }
  // The lists are made on the first velocity, so both are often still null, and one may exist
  // without the other if its creation failed.
  ~BiasUnits() {
    QoErr e = 0;
    if (internal_) QoUtListDelete(internal_, e);
    if (shown_) QoUtListDelete(shown_, e);
  }
  // The kind is tested before the measurement type. A scale bias has no unit to convert, and a
  // time bias carries type 0, which has no table row and would fall through to the default
  // unconverted.
  double Convert(const QoTODBias& b, double v) {
    if (b.kind == 100 || units_.distUnit < 0) return v;
    if (b.kind == 900) return One(QO_OD_DIM_TIME, units_.timeUnit, v);
    switch (QoODMeasDimension(b.measType)) {
      case QO_OD_DIM_ANGLE:
        return One(QO_OD_DIM_ANGLE, units_.angleUnit, v);
      case QO_OD_DIM_DISTANCE:
        return One(QO_OD_DIM_DISTANCE, units_.distUnit, v);
      case QO_OD_DIM_VELOCITY:
        return Velocity(v);
      default:
        return v;
    }
  }

 private:
  // Converts from the internal unit of the dimension to the given one. On any error the input
  // value is returned, so a failure shows the internal number rather than nothing.
  static double One(int32_t dim, int32_t unit, double v) {
    QoErr e = 0;
    const int32_t from = QoUtUnitsGetInternalUnit(dim, e);
    if (e || from == unit) return v;
    double out = v;
    QoUtUnitsConvert(&v, from, &out, unit, e);
    return e ? v : out;
  }
  // Velocity is derived from two chosen units, so it needs a pair of unit sets: one left internal,
  // one with distance and time replaced. If internal is metres and seconds and the scenario shows
  // kilometres and minutes, 10 becomes 0.6.
  double Velocity(double v) {
    if (!tried_) {
      // Set before the attempt, so that a failed creation is not repeated and its error is posted
      // once, not for each velocity bias.
      tried_ = true;
      QoErr e = 0;
      internal_ = QoUtUnitsCreateInternalSet(e);
      shown_ = QoUtUnitsCreateInternalSet(e);
      if (!internal_ || !shown_) {
        QoErr pe = 0;
        QoUtErrorPost(1, "QoFaODDataPrv", __LINE__, 0, pe);
      } else {
        QoUtUnitsSetUnitInSet(shown_, QO_OD_DIM_DISTANCE, units_.distUnit, e);
        QoUtUnitsSetUnitInSet(shown_, QO_OD_DIM_TIME, units_.timeUnit, e);
      }
    }
    if (!internal_ || !shown_) return v;
    double out = v;
    QoErr e = 0;
    QoUtUnitsConvertDerived(QO_OD_DIM_VELOCITY, internal_, &v, shown_, &out, e);
    return e ? v : out;
  }
  QoTUnitsRec units_{};
  bool tried_ = false;
  QoTList* internal_ = nullptr;
  QoTList* shown_ = nullptr;
};

// All rows index the same vector b, so column i is the same bias throughout, in the order of the
// facility's list. With no biases the answer is 0 rather than an interval of empty rows.
QoWord BiasData(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODFacility* od = Rec(data);
  const int32_t n = od ? QoODCount(od->biases) : 0;
  if (n == 0) return 0;
  std::vector<const QoTODBias*> b;
  for (int32_t i = 1; i <= n; ++i) b.push_back(QoODNth<const QoTODBias>(od->biases, i));
  BiasUnits units(path);
  qood::Interval out(err);
  const size_t m = size_t(n);
  for (const char* name : qood::Names(rq)) {
    std::vector<std::string> t(m);
    std::vector<double> v(m, 0.0);
    if (Is(name, "Bias")) {
      std::vector<int32_t> iv(m);
      // The number is the position in the list counted from 1, not something stored in the bias.
      for (size_t i = 0; i < m; ++i) iv[i] = int32_t(i) + 1;
      qood::IntRow(out.Rows(), name, iv, err);
    } else if (Is(name, "Measurement Type") || Is(name, "Bias Type") || Is(name, "Pass By Pass")) {
      // A time bias is caught before the name lookup, which would give "UNKNOWN" for its type 0.
      for (size_t i = 0; i < m; ++i)
        t[i] = Is(name, "Measurement Type")
                   ? (b[i]->kind == 900 ? "N/A" : QoODMeasName(b[i]->measType))
               : Is(name, "Bias Type") ? BiasKindText(b[i]->kind)
                                       : (b[i]->passByPass ? "Yes" : "No");
      qood::TextRow(out.Rows(), name, t, err);
    } else if (Is(name, "Start Time") || Is(name, "Stop Time")) {
      for (size_t i = 0; i < m; ++i) {
        // The text starts as "N/A" for each bias and is overwritten just for those with a window.
        // This mix is why the row is sent as number text: a start of 3600 goes out as
        // "3600.000000", its neighbour may be "N/A".
        char s[64] = "N/A";
        if (b[i]->window)
          std::snprintf(s, sizeof s, "%f", Is(name, "Start Time") ? b[i]->start : b[i]->stop);
        t[i] = s;
      }
      qood::TextRow(out.Rows(), name, t, err, QO_RP_NUMBER_TEXT);
    } else {
      const bool value = Is(name, "A Priori Value"), sigma = Is(name, "Initial Sigma");
      // A name that is neither of the two leaves the zeros set above.
      for (size_t i = 0; i < m; ++i)
        if (value || sigma) v[i] = units.Convert(*b[i], value ? b[i]->value : b[i]->sigma);
      qood::RealRow(out.Rows(), name, v, err);
    }
  }
  return out.Release();
}

// ---- EstimateBias
constexpr qood::ElemDef kEstBias[] = {
    {"Meas Type", 1, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Bias Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Pass", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Final Solution", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"A Priori Value", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Delta", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"A Priori Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Final Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"RMS x Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
};

// Tells ObjectEstimateRows which estimates to show in degrees; a code without a table row has no
// dimension and stays unscaled.
bool AngleEstimate(const QoTODEstimate& e) {
  return QoODMeasDimension(e.measCode) == QO_OD_DIM_ANGLE;
}

// the bias's measurement type, kind and pass; the values are the estimate values
bool EstimateBiasRow(QoTList* rows, const char* name, const std::vector<const QoTODEstimate*>& kept,
                     QoErr& err) {
  const size_t n = kept.size();
  if (Is(name, "Meas Type") || Is(name, "Bias Type")) {
    std::vector<std::string> t(n);
    for (size_t i = 0; i < n; ++i) {
      const QoTODEstimate& x = *kept[i];
      t[i] = Is(name, "Meas Type") ? (x.biasKind == 900 ? "N/A" : QoODMeasName(x.measCode))
             : x.biasKind == 0     ? "Simple Meas"
             : x.biasKind == 900   ? "Simple Time"
                                   : "Scaled Meas";
    }
    qood::TextRow(rows, name, t, err);
    return true;
  }
  if (Is(name, "Pass")) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = kept[i]->pass;
    qood::IntRow(rows, name, v, err);
    return true;
  }
  // False hands the name back to ObjectEstimateRows, which then fills the column from the numeric
  // fields of the estimates.
  return false;
}

QoWord EstimateBias(const char* path, QoWord, const QoTRpDataRequest* rq, QoErr& err) {
  return qood::ObjectEstimateRows(path, rq, EstimateBiasRow, AngleEstimate, err);
}

// The strings are the names by which the providers are found, and the count below follows from the
// array, so adding a provider takes one entry here.
const QoTMethod kMethods[] = {
    {"BiasData", qood::Provider<kBias, BiasData>, 0},
    {"EstimateBias", qood::Provider<kEstBias, EstimateBias>, 0},
    {"Residuals", qood::Residuals<QoTODFacility, true>, 0},
    {"OrbitDet", qood::Provider<kOrbitDet, OrbitDet>, 0},
};

}  // namespace

// The table is static and must not be freed; count may be null.
const QoTMethod* QoFaODDataPrvMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
