/*
 * Works out when a vehicle is in sunlight, penumbra or umbra, and keeps the result in veh->eclipse
 * beside the drawing settings of the Eclipse block. The calculation searches the ephemeris table,
 * or denser samples of a sparse route, stores the found events and then selects one interval list
 * per lighting kind from them. QoVeGetEclipseInfo runs it when the event list is missing or empty,
 * so clearing the record is enough to have it computed again. Calculating and loading both create
 * the record when there is none.
 */
#include "objects/vehicles/paths/QoVeEclipse.h"

#include <cmath>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoVeEclipse";
constexpr double kResampleStep = 300.0;
// Factor on the surface radius: a surface point at 6,378,000 is moved out to 6,378,063.78.
constexpr double kLift = 1.00001;

void PostNull(int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, kSource, line, 0, e);
  err = QO_VE_ERR_NULL;
}

// Takes the pointer by reference and nulls it, so destroying the same slot twice does no harm.
void Destroy(QoTList*& l) {
  QoErr e;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

// List visitor for event records; arg is the address of the offset, not the offset itself.
int ShiftRecord(void* element, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTAsEclipseRec*>(element);
  const double d = *reinterpret_cast<const double*>(arg);
  r->start += d;
  r->stop += d;
  return 1;
}

// Expects a word already in upper case; other words, "OFF" among them, count as off.
bool On(const std::string& upper) { return upper == "ON" || upper == "TRUE" || upper == "SHOW"; }

}  // namespace

void QoVeEclipseNew(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) return PostNull(__LINE__, err);
  if (!veh->eclipse) veh->eclipse = QoMMemNew<QoTVeEclipse>(err);
}

void QoVeEclipseClear(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) return PostNull(__LINE__, err);
  if (!veh->eclipse) return;
  for (QoTList*& l : veh->eclipse->lists) Destroy(l);
  veh->eclipse->computed = 0;
}

void QoVeEclipseFree(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) return PostNull(__LINE__, err);
  if (!veh->eclipse) return;
  // The lists go first, since their pointers are held in the record freed next.
  QoVeEclipseClear(veh, err);
  QoErr e;
  QoMMemFree(veh->eclipse, e);
  veh->eclipse = nullptr;
}

void QoVeEclipseShift(QoTVehicle* veh, double offset) {
  if (!veh || !veh->eclipse) return;
  QoErr e = 0;
  // The offset travels as an address because the visitor's argument is an integer word; it stays
  // valid for the calls below.
  const QoWord arg = reinterpret_cast<QoWord>(&offset);
  QoTVeEclipse* ec = veh->eclipse;
  for (int k = 0; k < 3; ++k)
    if (ec->lists[k]) QoUtListApply(ec->lists[k], QoUtIntervalShift, arg, e);
  // The event list holds QoTAsEclipseRec entries instead of intervals, hence its own visitor.
  if (ec->lists[QO_VE_ECL_EVENTS]) QoUtListApply(ec->lists[QO_VE_ECL_EVENTS], ShiftRecord, arg, e);
}

bool QoVeEclipseRouteSamples(QoTVePath* path, std::vector<double>& rt, std::vector<double>& rp) {
  QoTVePath& p = *path;
  QoTVeEphem& ep = p.ephem;
  if (p.kind != QO_VE_PATH_ROUTE || !ep.times || ep.count < 1) return false;
  // sparse routes are resampled every 300 s and lifted off the surface, so that a vehicle
  // on the ground is not shadowed by its own body
  const double* times = ep.times;
  const int32_t count = ep.count;
  const double span = times[count - 1] - times[0];
  // One point per started 300 s plus one: a span of 1000 gives trunc(-3.33) = -3, so n = 4 and a
  // step of 333.3. The next check leaves n above count, so n is at least 2 and the step never
  // divides by zero.
  const int32_t n = 1 - static_cast<int32_t>(std::trunc(span * (-1.0 / kResampleStep)));
  if (n <= count) return false;
  const double step = span / (n - 1);
  rt.resize(n);
  rp.resize(3 * static_cast<size_t>(n));
  QoErr e = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The last time is copied, not computed, so rounding cannot push it past the end of the table.
    rt[i] = i == n - 1 ? times[count - 1] : times[0] + i * step;
    double v[3];
    QoErr se = 0;
    QoVePathGetState(rt[i], &p, &rp[3 * i], v, se);
    double sph[3];
    QoAsCartToSpherical(&rp[3 * i], nullptr, sph, nullptr, e);
    const double surface = QoAsCbRadiusCentric(ep.cb, sph[0], sph[1], e);
    if (surface > 0 && sph[2] / surface - 1 < 1e-5) {
      // Scales the position along its own direction, so the distance from the centre becomes kLift
      // times the surface radius there.
      const double k = kLift * surface / sph[2];
      for (int c = 0; c < 3; ++c) rp[3 * i + c] *= k;
    }
  }
  return true;
}

void QoVeEclipseCalc(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) return PostNull(__LINE__, err);
  QoTVePath& p = veh->path;
  QoTVeEphem& ep = p.ephem;
  if (!ep.times || !ep.positions || !ep.velocities || ep.count < 1) {
    err = QO_VE_ERR_NULL;
    return;
  }
  if (!veh->eclipse) QoVeEclipseNew(veh, err);
  if (err) return;
  const double* times = ep.times;
  const double* pos = ep.positions;
  int32_t count = ep.count;
  // These must outlive the search, because times and pos may point into them.
  std::vector<double> rt, rp;
  if (QoVeEclipseRouteSamples(&p, rt, rp)) {
    times = rt.data();
    pos = rp.data();
    count = static_cast<int32_t>(rt.size());
  }
  QoTVeEclipse* ec = veh->eclipse;
  // The events go before the search, but the three selected lists stay until it has succeeded.
  Destroy(ec->lists[QO_VE_ECL_EVENTS]);
  ec->computed = 0;
  QoTList* events = QoAsEclipseCompute(times, pos, count, ep.cb, err);
  if (!events) return;
  // Stored before err is tested, so a list returned together with an error still belongs to the
  // record and is released with it.
  ec->lists[QO_VE_ECL_EVENTS] = events;
  if (err) return;
  ec->computed = 1;
  for (int k = 0; k < 3; ++k) Destroy(ec->lists[k]);
  QoErr se = 0;
  QoAsEclipseSelect(events, QO_AS_PENUMBRA, &ec->lists[QO_VE_ECL_PENUMBRA], se);
  QoAsEclipseSelect(events, QO_AS_SUNLIGHT, &ec->lists[QO_VE_ECL_SUNLIGHT], se);
  // Umbra is selected last and shares se with the others, so the code it writes is the one
  // reported.
  QoAsEclipseSelect(events, QO_AS_UMBRA, &ec->lists[QO_VE_ECL_UMBRA], se);
  err = se;
}

// ---- the block

QoWord QoVeEclipseLoadBlock(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!f || !veh) return PostNull(__LINE__, err), 0;
  if (!veh->eclipse) QoVeEclipseNew(veh, err);
  if (err) return 0;
  QoTVeEclipse* ec = veh->eclipse;
  std::string w, v;
  struct Flag {
    const char* key;
    int32_t* field;
  } flags[] = {{"SUNLIGHT", &ec->Sunlight},
               {"PENUMBRA", &ec->Penumbra},
               {"UMBRA", &ec->Umbra},
               {"SUNLIGHTPENUMBRALINE", &ec->SunlightPenumbraLine},
               {"PENUMBRAUMBRALINE", &ec->PenumbraUmbraLine}};
  struct Int {
    const char* key;
    int32_t* field;
  } ints[] = {{"SUNLIGHTCOLOR", &ec->SunlightColor},
              {"PENUMBRACOLOR", &ec->PenumbraColor},
              {"UMBRACOLOR", &ec->UmbraColor},
              {"SUNLIGHTLINESTYLE", &ec->SunlightLineStyle},
              {"PENUMBRALINESTYLE", &ec->PenumbraLineStyle},
              {"UMBRALINESTYLE", &ec->UmbraLineStyle}};
  struct Width {
    const char* key;
    double* field;
  } widths[] = {{"SUNLIGHTLINEWIDTH", &ec->SunlightLineWidth},
                {"PENUMBRALINEWIDTH", &ec->PenumbraLineWidth},
                {"UMBRALINEWIDTH", &ec->UmbraLineWidth}};
  while (QoDbReadWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // Reads the block's name after END, so that the next reader does not meet it.
      QoDbReadWord(f, w);
      break;
    }
    bool done = false;
    for (const Flag& fl : flags) {
      if (u != fl.key) continue;
      done = true;
      if (!QoDbReadWord(f, v)) break;
      *fl.field = On(QoDbUpper(v)) ? 1 : 0;
      // Turning on any flag also turns on lighting as a whole; nothing in this block turns that
      // off again.
      if (*fl.field) ec->lightingOn = 1;
    }
    for (const Int& in : ints) {
      if (done || u != in.key) continue;
      done = true;
      int32_t n = 0;
      // A negative value is stored as 0, and a word that is not a number leaves the field as it
      // was.
      if (std::fscanf(f, "%d", &n) == 1) *in.field = n < 0 ? 0 : n;
    }
    for (const Width& wd : widths) {
      if (done || u != wd.key) continue;
      done = true;
      int32_t n = 0;
      // Held to 1 to 5 pixels: 0 becomes 1 and 9 becomes 5.
      if (std::fscanf(f, "%d", &n) == 1) *wd.field = n < 1 ? 1.0 : n > 5 ? 5.0 : n;
    }
  }
  return 0;
}

void QoVeEclipseSave(FILE* f, const QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) return PostNull(__LINE__, err);
  const QoTVeEclipse* ec = veh->eclipse;
  if (!ec) return;
  auto onOff = [](int32_t v) { return v ? "On" : "Off"; };
  std::fprintf(f, "\nBEGIN Eclipse\n\n");
  struct Kind {
    const char* name;
    int32_t show, color, style;
    double width;
  } kinds[] = {
      {"Sunlight", ec->Sunlight, ec->SunlightColor, ec->SunlightLineStyle, ec->SunlightLineWidth},
      {"Penumbra", ec->Penumbra, ec->PenumbraColor, ec->PenumbraLineStyle, ec->PenumbraLineWidth},
      {"Umbra", ec->Umbra, ec->UmbraColor, ec->UmbraLineStyle, ec->UmbraLineWidth}};
  for (const Kind& k : kinds) {
    const std::string n = k.name;
    std::fprintf(f, "    %-24s%s\n", n.c_str(), onOff(k.show));
    // The composed keys must match the loader's words once in upper case: "Sunlight" + "Color" is
    // read back as SUNLIGHTCOLOR.
    std::fprintf(f, "    %-24s%d\n", (n + "Color").c_str(), k.color);
    std::fprintf(f, "    %-24s%d\n", (n + "LineStyle").c_str(), k.style);
    // widths are 1 to 5 pixels; a record not yet set up for drawing holds 0
    const int32_t width = static_cast<int32_t>(k.width);
    std::fprintf(f, "    %-24s%d\n\n", (n + "LineWidth").c_str(),
                 width < 1   ? 1
                 : width > 5 ? 5
                             : width);
  }
  std::fprintf(f, "    %-24s%s\n", "SunlightPenumbraLine", onOff(ec->SunlightPenumbraLine));
  std::fprintf(f, "    %-24s%s\n", "PenumbraUmbraLine", onOff(ec->PenumbraUmbraLine));
  std::fprintf(f, "\nEND Eclipse\n");
}

// ---- handlers

QoWord QoVeCalcEclipse(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) return PostNull(__LINE__, err), 0;
  QoVeEclipseCalc(veh, err);
  // Null input or a missing ephemeris answers 0; other codes, such as that of a path that never
  // enters umbra, still answer the vehicle data.
  if (err == QO_VE_ERR_NULL) return 0;
  return data;
}

QoWord QoVeEclipseInst(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) return PostNull(__LINE__, err), 0;
  return reinterpret_cast<QoWord>(veh->eclipse);
}

QoWord QoVeGetEclipseInfo(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) return PostNull(__LINE__, err), 0;
  QoErr e = 0;
  QoTList* events = veh->eclipse ? veh->eclipse->lists[QO_VE_ECL_EVENTS] : nullptr;
  if (!events || QoUtListNumEntries(events, e) == 0) QoVeCalcEclipse(path, data, arg, err);
  // Read again after the calculation, which may just have created the record. It is returned even
  // when err is set, so callers must look at both.
  return reinterpret_cast<QoWord>(veh->eclipse);
}
