// The satellite's orbit-determination report providers: its force-model settings, area,
// transponder delay and covariance, its general accelerations, and its estimates and
// residuals of the scenario's latest orbit-determination iteration.
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoScODLists.h"
#include "addons/od/QoVeOD.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

using qood::Is;

namespace {

QoTODVehicle* Rec(QoWord d) { return reinterpret_cast<QoTODVehicle*>(d); }

using qood::Printf;

// ---- OrbitDet
constexpr qood::ElemDef kOrbitDet[] = {
    {"Solar Radiation Pressure", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Drag", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Area", 0, QO_RP_REAL, QO_OD_DIM_AREA},
    {"Transponder Delay (dist)", 0, QO_RP_REAL, QO_OD_DIM_DISTANCE},
    {"Transponder Delay (time)", 0, QO_RP_REAL, QO_OD_DIM_TIME},
    {"Covariance Matrix", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
};

// Just the value 1 reads as On; other non-zero values read as Off.
const char* OnOff(int32_t f) { return f == 1 ? "On" : "Off"; }

// The abbreviation comes back as allocated text, which is copied and freed here. None at all gives
// an empty string.
std::string Abbrev(int32_t dim, QoTList* set) {
  QoErr e = 0;
  char* a = QoUtUnitsGetSetAbbrev(dim, set, e);
  std::string s = a ? a : "";
  if (a) QoMMemFree(a, e);
  return s;
}

// The seven lines of the position-velocity covariance in the scenario's distance and time.
std::vector<std::string> CovarianceLines(const char* path, const double c[21]) {
  // Two unit sets are built: one stays internal and serves as the source of each conversion, the
  // other receives the scenario's distance and time units. If a set cannot be made, the error is
  // posted and the lines are still produced with unconverted values.
  QoErr e = 0;
  QoTList* internal = QoUtUnitsCreateInternalSet(e);
  QoTList* shown = QoUtUnitsCreateInternalSet(e);
  if (!internal || !shown) {
    QoErr pe = 0;
    QoUtErrorPost(1, "QoVeODDataPrv", __LINE__, 0, pe);
  }
  QoErr ue = 0;
  const auto* units =
      reinterpret_cast<const QoTUnitsRec*>(path ? ExecFirst(path, QO_UPLOCAL, "Units", 0, ue) : 0);
  // If the scenario gives no units, the shown set stays equal to the internal one and the values
  // come out unchanged.
  if (shown && units && !ue) {
    QoUtUnitsSetUnitInSet(shown, QO_OD_DIM_DISTANCE, units->distUnit, e);
    QoUtUnitsSetUnitInSet(shown, QO_OD_DIM_TIME, units->timeUnit, e);
  }
  // A failed conversion gives the value back as it came, so a cell is never left without a number.
  auto conv = [&](int32_t dim, double v) {
    if (!internal || !shown) return v;
    double out = v;
    QoErr ce = 0;
    QoUtUnitsConvertDerived(dim, internal, &v, shown, &out, ce);
    return ce ? v : out;
  };
  const std::string area = shown ? Abbrev(QO_OD_DIM_AREA, shown) : "m^2";
  const std::string areaTime = shown ? Abbrev(QO_OD_DIM_AREA_TIME, shown) : "m^2/s";
  const std::string time = shown ? Abbrev(QO_OD_DIM_TIME, shown) : "s";
  std::vector<std::string> l(7);
  l[0] = Printf("%21s%20s%20s%20s%20s%20s", "X POS", "Y POS", "Z POS", "X VEL", "Y VEL", "Z VEL");
  // the upper triangle row by row: each row starts at the diagonal
  static const int kRowStart[6] = {0, 6, 11, 15, 18, 20};
  static const char* kRowName[6] = {"X POS", "Y POS", "Z POS", "X VEL", "Y VEL", "Z VEL"};
  for (int r = 0; r < 6; ++r) {
    // Pads each row so that it starts under its diagonal cell. The position cells are 14 + 1 + 5 =
    // 20 characters wide, so rows 1 and 2 are indented by 20 and 40. The velocity cells are 9 + 1
    // + 5 + 1 + 3 + 2 = 21 wide, so rows 3 to 5 start at 63, 84 and 105. A change to a cell format
    // must be matched here.
    std::string s = r == 0 ? Printf("%s", kRowName[r])
                           : Printf("%s%*s", kRowName[r], r < 3 ? 20 * r : 63 + 21 * (r - 3), "");
    for (int col = r; col < 6; ++col) {
      // Row 2, column 4 reads element 11 + 4 - 2 = 13.
      const double v = c[kRowStart[r] + col - r];
      // The dimension follows the block: position with position is an area, position with velocity
      // an area per time, velocity with velocity an area per time squared. As col is never below
      // r, a row from 3 on holds velocity terms alone.
      if (r < 3 && col < 3)
        s += Printf("%14.3g %5s", conv(QO_OD_DIM_AREA, v), area.c_str());
      else if (r < 3)
        s += Printf("%12.3g %5s", conv(QO_OD_DIM_AREA_TIME, v), areaTime.c_str());
      else
        s += Printf("%9.3g %5s/%-3s^2", conv(QO_OD_DIM_DIST2_TIME2, v), area.c_str(), time.c_str());
    }
    l[size_t(r) + 1] = s;
  }
  // Both sets were created here and are released here, after the last conversion and abbreviation.
  QoErr fe = 0;
  if (internal) QoUtListDelete(internal, fe);
  if (shown) QoUtListDelete(shown, fe);
  return l;
}

// Fills one row per requested element, in the order of the request. The text elements put several
// lines into their row, the others a single number. Without a satellite record the answer is 0 and
// nothing is built.
QoWord OrbitDet(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODVehicle* od = Rec(data);
  if (!od) return 0;
  qood::Interval out(err);
  const QoTODState& s = od->state;
  for (const char* name : qood::Names(rq)) {
    if (Is(name, "Solar Radiation Pressure")) {
      qood::TextRow(out.Rows(), name,
                    {std::string("Include SRP: ") + OnOff(s.useSRP),
                     std::string("Estimate Cp: ") + OnOff(od->estSRP),
                     Printf("Cp Value = %.6f", s.cr), Printf("Cp Sigma: %.6f", od->srpSigma)},
                    err);
    } else if (Is(name, "Drag")) {
      qood::TextRow(out.Rows(), name,
                    {std::string("Include Drag: ") + OnOff(s.useDrag),
                     std::string("Estimate Cd: ") + OnOff(od->estDrag),
                     Printf("Cd Value = %.6f", s.cd), Printf("Cd Sigma: %.6f", od->dragSigma)},
                    err);
    } else if (Is(name, "Covariance Matrix")) {
      qood::TextRow(out.Rows(), name, CovarianceLines(path, od->cov), err);
    } else {
      // The delay is stored as a distance. The time form multiplies it by the inverse light speed,
      // so both elements come from the one field.
      const double v = Is(name, "Area")                       ? s.area
                       : Is(name, "Transponder Delay (dist)") ? od->delay
                       : Is(name, "Transponder Delay (time)") ? od->delay * QO_OD_INV_LIGHT_SPEED
                                                              : 0.0;
      qood::RealRow(out.Rows(), name, &v, 1, err);
    }
  }
  return out.Release();
}

// ---- ODAccelInputs
constexpr qood::ElemDef kAccel[] = {
    {"Accel Entry", 1, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Radial Accel", 0, QO_RP_REAL, QO_OD_DIM_ACCEL},
    {"In/Along Accel", 0, QO_RP_REAL, QO_OD_DIM_ACCEL},
    {"Crosstrack Accel", 0, QO_RP_REAL, QO_OD_DIM_ACCEL},
    {"To Be Estimated", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Radial Sigma", 0, QO_RP_REAL, QO_OD_DIM_ACCEL},
    {"In/Along Sigma", 0, QO_RP_REAL, QO_OD_DIM_ACCEL},
    {"Crosstrack Sigma", 0, QO_RP_REAL, QO_OD_DIM_ACCEL},
    {"Intrack Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Start Time", 0, QO_RP_NUMBER_TEXT, QO_OD_DIM_DATE},
    {"Stop Time", 0, QO_RP_NUMBER_TEXT, QO_OD_DIM_DATE},
};

// Gives one column entry per acceleration arc, in list order. Each requested element fills a
// vector of the same length, so entry i of one element belongs to entry i of the others. No arcs
// means no interval at all.
QoWord ODAccelInputs(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODVehicle* od = Rec(data);
  const int32_t n = od ? QoODCount(od->accels) : 0;
  if (n == 0) return 0;
  std::vector<const QoTODAccel*> a;
  // The list counts from 1 and the vector from 0, so arc i sits at index i - 1.
  for (int32_t i = 1; i <= n; ++i) a.push_back(QoODNth<QoTODAccel>(od->accels, i));
  qood::Interval out(err);
  const size_t m = static_cast<size_t>(n);
  for (const char* name : qood::Names(rq)) {
    std::vector<std::string> t(m);
    std::vector<double> v(m, 0.0);
    if (Is(name, "Accel Entry")) {
      std::vector<int32_t> iv(m);
      // The entry numbers shown to the user start at 1, like the list.
      for (int32_t i = 0; i < n; ++i) iv[size_t(i)] = i + 1;
      qood::IntRow(out.Rows(), name, iv, err);
    } else if (Is(name, "To Be Estimated") || Is(name, "Intrack Type")) {
      // Any non-zero estimate flag counts as Yes here. Type 3 alone is named Alongtrack; the other
      // types are shown as In-plane.
      for (int32_t i = 0; i < n; ++i)
        t[size_t(i)] = Is(name, "To Be Estimated")
                           ? (a[size_t(i)]->estimate ? "Yes" : "No")
                           : (a[size_t(i)]->alongTrackId == 3 ? "Alongtrack" : "In-plane");
      qood::TextRow(out.Rows(), name, t, err);
    } else if (Is(name, "Start Time") || Is(name, "Stop Time")) {
      // An untimed arc has no meaningful start or stop, hence the text N/A. This is why the two
      // elements are number text and not plain reals.
      for (int32_t i = 0; i < n; ++i) {
        const QoTODAccel* x = a[size_t(i)];
        t[size_t(i)] =
            x->hasTimes ? Printf("%f", Is(name, "Start Time") ? x->start : x->stop) : "N/A";
      }
      qood::TextRow(out.Rows(), name, t, err, QO_RP_NUMBER_TEXT);
    } else {
      static const char* kValues[6] = {"Radial Accel", "In/Along Accel", "Crosstrack Accel",
                                       "Radial Sigma", "In/Along Sigma", "Crosstrack Sigma"};
      // The position of the name picks the array: 0 to 2 are the values and 3 to 5 the sigmas, so
      // "In/Along Sigma" at 4 reads sigmas[1]. A name that matches none of the six leaves the
      // zeros in place.
      for (int k = 0; k < 6; ++k)
        if (Is(name, kValues[k]))
          for (int32_t i = 0; i < n; ++i)
            v[size_t(i)] = k < 3 ? a[size_t(i)]->values[k] : a[size_t(i)]->sigmas[k - 3];
      qood::RealRow(out.Rows(), name, v, err);
    }
  }
  return out.Release();
}

// ---- Estimates
constexpr qood::ElemDef kEstimates[] = {
    {"Label", 1, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Final Solution", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"A Priori Value", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Delta", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"A Priori Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Final Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"RMS x Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
};

// the parameter's label; the values are the estimate values
bool EstimateLabelRow(QoTList* rows, const char* name,
                      const std::vector<const QoTODEstimate*>& kept, QoErr& err) {
  // Returning false tells the caller that this element is not handled here; true means the row has
  // been written.
  if (!Is(name, "Label")) return false;
  std::vector<std::string> t(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) t[i] = kept[i]->paramName;
  qood::TextRow(rows, name, t, err);
  return true;
}

// The shared estimate code does the work for the object at path; the callback contributes just the
// label column, which is the parameter's name for a satellite.
QoWord Estimates(const char* path, QoWord, const QoTRpDataRequest* rq, QoErr& err) {
  return qood::ObjectEstimateRows(path, rq, EstimateLabelRow, nullptr, err);
}

// Binds each provider name to its element table and its function. An element that a function is to
// answer must also stand in the table bound to it here.
const QoTMethod kMethods[] = {
    {"ODAccelInputs", qood::Provider<kAccel, ODAccelInputs>, 0},
    {"Estimates", qood::Provider<kEstimates, Estimates>, 0},
    {"Residuals", qood::Residuals<QoTODVehicle, false>, 0},
    {"OrbitDet", qood::Provider<kOrbitDet, OrbitDet>, 0},
};

}  // namespace

// The table has static storage, so the caller may keep the pointer and must not free it. A null
// count is allowed.
const QoTMethod* QoVeODDataPrvMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
