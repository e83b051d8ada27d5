// Propagator input providers of satellites: the initial conditions and force-model settings
// each propagator family reports as lines of text.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "objects/vehicles/reports/QoVeRpt.h"

namespace {

// Degrees in one radian. Angles are held in radians and multiplied by this only when printed, so
// half a radian prints as 28.64788976.
constexpr double kDeg = 57.29577951308232;
// Marks the end of an input answer. Answer appends it and TakeLines stops at it, so both must use
// this same text and no report line may be equal to it.
constexpr const char* kEnd = "EndPropData";

// Gathers the lines of one input message in order, then hands them over as a block of C strings
// that can travel as a QoWord.
struct Lines {
  std::vector<std::string> v;
  // Formats into a fixed buffer, so a line longer than 511 characters is cut. The format attribute
  // counts the hidden this as argument 1, hence 2 and 3.
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    v.emplace_back(buf);
  }
  // A blank line is a single space, not an empty text.
  void Blank() { v.emplace_back(" "); }
  // The answer of an input message: owned texts ending with the end entry.
  QoWord Answer() {
    // The end entry goes into v itself, so Answer is meant to be the last call on a Lines object.
    v.emplace_back(kEnd);
    QoErr e = 0;
    // The array has one slot per line plus one for the end entry, and no null slot after it; a
    // reader has to look for kEnd. If it can't be allocated the answer is 0, which PropInputs
    // treats like a message nobody answered.
    auto* arr = static_cast<char**>(QoMMemAlloc(v.size(), sizeof(char*), e));
    if (!arr) return 0;
    for (size_t i = 0; i < v.size(); ++i) {
      arr[i] = static_cast<char*>(QoMMemAlloc(v[i].size() + 1, 1, e));
      if (arr[i]) std::memcpy(arr[i], v[i].c_str(), v[i].size() + 1);
    }
    // Ownership passes to the receiver, which must free each text and then the array, as TakeLines
    // does.
    return reinterpret_cast<QoWord>(arr);
  }
};

// Gives the element set selected by elemIndex, or null without a vehicle or a list. It is untyped:
// each caller casts it to the type its own propagator stores, so a message must only reach a
// vehicle using that propagator.
const void* CurrentSet(QoTVehicle* veh) {
  if (!veh || !veh->path.elemSets) return nullptr;
  QoErr e = 0;
  return QoUtListGetNthEntry(veh->path.elemIndex, veh->path.elemSets, e);
}

// Writes the header shared by the analytic and Tolvik answers. Angles must come in as radians; the
// radius and eccentricity are printed unchanged.
void Classical(Lines& l, const char* prop, const std::string& epoch, double rp, double ecc,
               double i, double raan, double w, double nu) {
  l.Add("Propagator Name = %s", prop);
  l.Blank();
  l.Add("Orbit Epoch = %s", epoch.c_str());
  l.Blank();
  l.Add("Radius of Periapsis = %.8lf", rp);
  l.Add("Eccentricity        = %.8lf", ecc);
  l.Add("Inclination         = %.8lf", i * kDeg);
  l.Add("RAAN                = %.8lf", raan * kDeg);
  l.Add("Arg of Periapsis    = %.8lf", w * kDeg);
  l.Add("True Anomaly        = %.8lf", nu * kDeg);
  l.Blank();
}

const char* YesNo(int32_t on) { return on ? "Yes" : "No"; }

// Answers the input messages of three propagators, which differ only in the name printed. Without
// a current element set it returns 0, and PropInputs then reports the propagator as unsupported.
QoWord AnalyticInputs(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  const auto* s = static_cast<const QoTVeOrbitElem*>(CurrentSet(veh));
  if (!s) return 0;
  QoTAsCentBody* cb = qovr::BodyOf(veh);
  QoErr e = 0;
  Lines l;
  Classical(l, veh->path.propName ? veh->path.propName : "", s->epoch, s->perigeeRad,
            s->eccentricity, s->inclination, s->raan, s->argOfPerigee, s->trueAnomaly);
  // Without a central body the three constants print as 0.0, so the answer keeps the same number
  // of lines.
  l.Add("Reference Distance  = %.8lf", cb ? QoAsCbGetRefDistance(cb, e) : 0.0);
  // Cleared so that a failure in one getter is not carried into the next call.
  e = 0;
  l.Add("Gravitational Param = %.8lf", cb ? QoAsCbGetGm(cb, e) : 0.0);
  e = 0;
  // J2 is by convention the negative of the degree 2, order 0 coefficient, so a coefficient of
  // -0.00108263 prints as 0.00108263.
  l.Add("J2 Coefficient      = %.8lf", cb ? -QoAsCbGravCoef(cb, 0, 2, 0, 0, e) : 0.0);
  return l.Answer();
}

// Reports a Cartesian start state instead of classical elements, so no angle is converted. The
// gravity file comes from the configuration, and the central body is not consulted.
QoWord VorlInputs(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  const auto* s = static_cast<const QoTVorlConfig*>(CurrentSet(veh));
  if (!s) return 0;
  Lines l;
  l.Add("Propagator Name = %s", veh->path.propName ? veh->path.propName : "");
  l.Blank();
  l.Add("Orbit Epoch = %s", s->EphemEpoch.c_str());
  l.Blank();
  l.Add("Position - Fixed - x = %.8lf", s->X);
  l.Add("Position - Fixed - y = %.8lf", s->Y);
  l.Add("Position - Fixed - z = %.8lf", s->Z);
  l.Add("Velocity - Fixed - x = %.8lf", s->VX);
  l.Add("Velocity - Fixed - y = %.8lf", s->VY);
  l.Add("Velocity - Fixed - z = %.8lf", s->VZ);
  l.Blank();
  l.Add("Gravity File Name = %s", s->GravityFile.c_str());
  l.Add("MaxDegree = %d   MaxOrder = %d", s->MaxDegree, s->MaxOrder);
  l.Blank();
  // The coefficient, area ratio and density model appear only when drag is on, so the number of
  // lines varies with the settings.
  if (!s->UseDrag) {
    l.Add("Include Drag?  No");
  } else {
    l.Add("Include Drag?  Yes");
    l.Add("Drag Coefficient = %.4lf", s->DragCoefficient);
    l.Add("Area/Mass Ratio  = %.4lf", s->AreaMassRatio);
    // Each model prints just the inputs listed for it: a flux value, flux with Kp, or a file name.
    // A number without a case adds no model line.
    switch (s->AtmDensityModel) {
      case 0:
        l.Add("Atmos density model = 1976 Standard");
        break;
      case 2:
        l.Add("Atmos density model = Harris-Priester");
        // The flux is a whole number padded to three places, so 75 prints with one extra leading
        // space.
        l.Add("F10.7  = %3d", s->F107);
        break;
      case 3:
        l.Add("Atmos density model = Jacchia 1971");
        l.Add("F10.7  = %3d    Kp = %.4lf", s->F107, s->Kp);
        break;
      case 4:
        l.Add("Atmos density model = Jacchia-Roberts");
        l.Add("F10.7  = %3d    Kp = %.4lf", s->F107, s->Kp);
        break;
      case 5:
        l.Add("Atmos density model = User Defined");
        l.Add("Flux Filename = %s", s->FluxApFile.c_str());
        break;
      default:
        break;
    }
  }
  l.Blank();
  if (!s->UseSRP) {
    l.Add("Include Solar Radiation Pressure?  No");
  } else {
    l.Add("Include Solar Radiation Pressure?  Yes");
    l.Add("SRP Coefficient = %.4lf", s->SRPCoefficient);
    l.Add("Area/Mass Ratio = %.4lf", s->SrpAMRatio);
  }
  l.Blank();
  l.Add("Include Solar Gravity?  %s", YesNo(s->UseSolarGravity));
  l.Add("Include Lunar Gravity?  %s", YesNo(s->UseLunarGravity));
  return l.Answer();
}

// Opens like the analytic answer through Classical, then adds the force-model settings. Here too,
// 0 means that no element set is selected.
QoWord TolvikInputs(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  const auto* s = static_cast<const QoTTolvikConfig*>(CurrentSet(veh));
  if (!s) return 0;
  QoTAsCentBody* cb = qovr::BodyOf(veh);
  Lines l;
  Classical(l, veh->path.propName ? veh->path.propName : "", s->EphemEpoch, s->RadiusOfPerigee,
            s->Eccentricity, s->Inclination, s->RightAscension, s->ArgOfPerigee, s->TrueAnomaly);
  // The field name is read from the central body's gravity model, not from the configuration. If
  // any link is missing the line is left out, while degree and order still follow.
  if (cb && cb->GravModel && cb->GravModel->name)
    l.Add("Gravity Field Name = %s", cb->GravModel->name);
  l.Add("MaxDegree = %d   MaxOrder = %d", s->MaxDegree, s->MaxOrder);
  l.Blank();
  if (!s->UseDrag) {
    l.Add("Include Drag?  No");
  } else {
    l.Add("Include Drag?  Yes");
    l.Add("Drag Coefficient = %.4lf", s->DragCoefficient);
    l.Add("Drag Area        = %.4lf", s->DragArea);
    l.Add("Max Drag Alt     = %.4lf", s->MaxDragAltitude);
    l.Add("Density Weighting Factor = %.4lf", s->DensityFactor);
    l.Add("Use Osculating Altitude?  %s", YesNo(s->UseOscAltitude));
    // Only 0 and 1 name a model here; another number leaves the drag section without a model line.
    if (s->DensityModel == 0) {
      l.Add("Atmos density model = 1976 Standard");
    } else if (s->DensityModel == 1) {
      l.Add("Atmos density model = Exponential");
      // Exponent form keeps small densities readable: 3.6e-11 would print as 0.0000 with the four
      // decimals used around it.
      l.Add("Reference Density = %.6le", s->ReferenceDensity);
      l.Add("Reference Height  = %.4lf", s->ReferenceHeight);
      l.Add("Scale Height      = %.4lf", s->ScaleHeight);
    }
  }
  l.Blank();
  if (!s->UseSRP) {
    l.Add("Include Solar Radiation Pressure?  No");
  } else {
    l.Add("Include Solar Radiation Pressure?  Yes");
    l.Add("SRP Coefficient = %.4lf", s->SRPCoefficient);
    l.Add("SRP Area        = %.4lf", s->SRPArea);
    l.Add("Atmosphere Ht   = %.4lf", s->AtmosHeight);
  }
  l.Blank();
  // Mass is printed when drag or radiation pressure is on. With both off, the line and its blank
  // are dropped together.
  if (s->UseDrag || s->UseSRP) {
    l.Add("Satellite Mass  = %.4lf", s->Mass);
    l.Blank();
  }
  l.Add("Include Solar Gravity?  %s", YesNo(s->UseSolarGravity));
  l.Add("Include Lunar Gravity?  %s", YesNo(s->UseLunarGravity));
  return l.Answer();
}

constexpr QoTRpElemDef kInputs[] = {
    {"Initial Conditions", 0, 6, 0, "Propagator Initial Conditions", QO_RP_TEXT}};

// The lines of one input answer, its texts and array released.
std::vector<std::string> TakeLines(QoWord answer) {
  std::vector<std::string> out;
  auto** arr = reinterpret_cast<char**>(answer);
  QoErr e = 0;
  size_t i = 0;
  // Copies up to the end entry; a null slot also stops the loop. The caller must not pass 0.
  for (; arr[i] && std::strcmp(arr[i], kEnd) != 0; ++i) out.emplace_back(arr[i]);
  // The bound includes i because the end entry is an allocated text too: with three lines, i is 3
  // and entries 0 to 3 are freed.
  for (size_t k = 0; k <= i && arr[k]; ++k) QoMMemFree(arr[k], e);
  // Freed last, since the loop above still reads the text pointers from it.
  QoMMemFree(arr, e);
  return out;
}

// Provider entry point. It describes its element when no data is wanted; otherwise it sends the
// vehicle a message named after its propagator and turns the answer into rows.
QoWord PropInputs(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return reinterpret_cast<QoWord>(qorp::Describe(kInputs, 1, nullptr, 0, err));
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh || !rq->elements || veh->path.ephem.count < 1) return 0;
  // A missing name becomes "None", so the next check sends it out with the other names that have
  // no inputs to report.
  const std::string prop = veh->path.propName ? veh->path.propName : "None";
  if (prop == "PyxExternal" || prop == "UnknownProp" || prop == "None") return 0;
  QoErr e = 0;
  // The two SGP4 names give one piece per stored element set, and none if the list is empty. Other
  // propagators give one piece.
  const int32_t pieces =
      prop == "MSGP4" || prop == "ExternalMSGP4" ? QoUtListNumEntries(veh->path.elemSets, e) : 1;
  // For example, "J2Perturbation" becomes "J2PerturbationInputs", which must match a name in the
  // method table.
  const std::string message = prop + "Inputs";
  QoTRpDataBuilder d(err);
  for (int32_t p = 0; p < pieces; ++p) {
    QoTList* rows = d.Piece(0, 0);
    if (!rows) break;
    QoErr ie = 0;
    const int32_t n = QoUtListNumEntries(rq->elements, ie);
    // List entries are numbered from 1.
    for (int32_t i = 1; i <= n; ++i) {
      auto* name = static_cast<const char*>(QoUtListGetNthEntry(i, rq->elements, ie));
      QoErr me = 0;
      // Sent again for each requested element because TakeLines frees the answer it reads. The
      // separate me keeps an unanswered message from setting err.
      const QoWord answer = ExecFirst(path, QO_LOCAL, message.c_str(), 0, me);
      std::vector<std::string> lines;
      if (answer)
        lines = TakeLines(answer);
      else
        lines = {"This propagator, " + prop + ", is not currently supported"};
      if (qorp::Is(name, "Initial Conditions")) {
        qorp::TextRow(rows, name, lines, err);
      } else {
        // A name other than "Initial Conditions" still gets a numeric row, as long as the text, so
        // the rows of a piece have equal length.
        QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, static_cast<int32_t>(lines.size()), err);
        if (r) QoUtListAddEntry(r, rows, ie);
      }
    }
  }
  return d.Done();
}

}  // namespace

const QoTMethod* QoVeRptPropMethods(int32_t* count);
const QoTMethod* QoVeRptPropMethods(int32_t* count) {
  // The input names must equal the propagator name followed by "Inputs", because PropInputs builds
  // them that way. The table is static, so the returned pointer stays valid after the call.
  static const QoTMethod m[] = {{"PropInputs", PropInputs, 0},
                                {"TwoBodyInputs", AnalyticInputs, 0},
                                {"J2PerturbationInputs", AnalyticInputs, 0},
                                {"J4PerturbationInputs", AnalyticInputs, 0},
                                {"VorlInputs", VorlInputs, 0},
                                {"TolvikInputs", TolvikInputs, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
