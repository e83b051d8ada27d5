// The Sun's map services, an extension of the scenario: the sub-solar point, the umbra and
// penumbra outlines on the default body, the fills of the dark regions, and their settings
// in the scenario file.
#include "objects/places/QoSunSvcs.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsShadowBnd.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoPlRead.h"
#include "objects/scenario/QoScen.h"

namespace {

constexpr char kSource[] = "QoSunSvcs";
constexpr double kToDeg = 57.29577951308232;
// Points in each shadow ring, indices 0 to 360. The umbra-to-sunlight band in AnimCycle has 360,
// 179, 180 and 724 written out, so a change of this count means reworking those numbers too.
constexpr int32_t kPoints = 361;

// Posts the error, sets err and returns 0, so a handler can leave with a single return statement.
// The line is passed in because __LINE__ has to expand at the call, or each report would name this
// helper.
QoWord Fail(int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_SUN_ERR, kSource, line, 0, e);
  err = QO_SUN_ERR;
  return 0;
}

QoTSunExt* Ext(QoWord data) { return reinterpret_cast<QoTSunExt*>(data); }

// Makes the instance without any drawing state, which InitGfx adds later. The word returned is the
// pointer that the other handlers get back as data.
QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) return Fail(__LINE__, err);
  return reinterpret_cast<QoWord>(QoMMemNew<QoTSunExt>(err));
}

QoWord Unload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSunExt* x = Ext(data);
  if (!path || !x) return Fail(__LINE__, err);
  // The segment id is stored in the gfx record, so the segment has to be deleted before the record
  // is freed. The extension goes last, and data must not be used after that.
  if (x->gfx) {
    QoGxSegDelete(x->gfx->segment);
    QoMMemFree(x->gfx, err);
  }
  QoMMemFree(x, err);
  return 0;
}

// Hands out the live instance, not a copy. Ownership stays with the extension, and Unload frees
// it.
QoWord SunInst(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return Fail(__LINE__, err);
  return data;
}

QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSunExt* x = Ext(data);
  if (!x) return Fail(__LINE__, err);
  // A repeated call keeps the present segment and settings; without this test the earlier record
  // would leak.
  if (x->gfx) return data;
  auto* g = QoMMemNew<QoTSunGfx>(err);
  if (!g) return 0;
  QoErr e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UPLOCAL, "ParentSeg", 0, e));
  // A failed ParentSeg lookup is dropped here, so that the test below judges MapAttr alone.
  e = 0;
  auto* attr =
      reinterpret_cast<const QoTGxMapAttributes*>(ExecFirst(path, QO_UPLOCAL, "MapAttr", 0, e));
  if (e) attr = nullptr;
  // These modes take no segment argument, so they are on just while the segment is created and
  // attached, then go back to 0 before other code makes segments.
  QoGxSetSegSharedMode(1);
  QoGxSetSegDynamicMode(1);
  g->segment = QoGxSegNewId();
  QoGxSegAddChild(parent, g->segment);
  QoGxSetSegSharedMode(0);
  QoGxSetSegDynamicMode(0);
  // Fields not set in this function, such as drawn, the line styles, displayAltitude and the fill
  // switches, keep what QoMMemNew gave them.
  g->umbraColor = g->subSolarColor = g->penumbraColor = 4;
  g->subSolarMarker = 2;
  g->umbraWidth = g->subSolarWidth = g->penumbraWidth = 1.0;
  // One map attribute starts both outlines, which the scenario file can then switch separately.
  // Without map attributes the outlines and the sub-solar point start off.
  g->showUmbra = g->showPenumbra = attr ? attr->solarTerminator : 0;
  g->showSubSolar = attr ? attr->subSolarPoint : 0;
  g->darkToPenumbraStyle = g->umbraToSunlightStyle = g->darkToSunlightStyle = 7;
  x->gfx = g;
  return data;
}

// Empties the segment but keeps its id and the settings, so the next AnimCycle can draw into it
// again. Calling it before InitGfx is an error, whereas RemoveGfx accepts that state.
QoWord ClearGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSunExt* x = Ext(data);
  if (!path || !x || !x->gfx) return Fail(__LINE__, err);
  QoGxSegClear(x->gfx->segment);
  return data;
}

QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSunExt* x = Ext(data);
  if (!x) return Fail(__LINE__, err);
  if (x->gfx) {
    QoGxSegDelete(x->gfx->segment);
    QoMMemFree(x->gfx, err);
    // The null lets InitGfx build a new record later and keeps Unload from freeing this one twice.
    x->gfx = nullptr;
  }
  return data;
}

// Latitudes and longitudes in degrees of body-fixed points.
void LatLon(QoTAsCentBody* body, const double* fixed, int32_t n, double** lat, double** lon) {
  QoErr e = 0;
  double* lla = nullptr;
  // Each point yields three values, latitude and longitude in radians first, so point 2 is read
  // from lla[6] and lla[7], and 1.5708 becomes about 90. The two new arrays pass to the caller,
  // while lla is freed here.
  QoAsCbCartToLLA(body, fixed, nullptr, n, 1, &lla, nullptr, e);
  *lat = static_cast<double*>(QoMMemAlloc(size_t(n), sizeof(double), e));
  *lon = static_cast<double*>(QoMMemAlloc(size_t(n), sizeof(double), e));
  for (int32_t i = 0; lla && *lat && *lon && i < n; ++i) {
    (*lat)[i] = lla[3 * i] * kToDeg;
    (*lon)[i] = lla[3 * i + 1] * kToDeg;
  }
  QoMMemFree(lla, e);
}

// Fill needs its own copy because the polygon keeps the array, while AnimCycle frees the ring
// after drawing. n counts points: 361 of them take 1083 doubles.
double* Copy(const double* p, int32_t n) {
  QoErr e = 0;
  auto* c = static_cast<double*>(QoMMemAlloc(3 * size_t(n), sizeof(double), e));
  if (c) std::memcpy(c, p, 3 * size_t(n) * sizeof(double));
  return c;
}

// A filled region: the polygon takes over its arrays.
void Fill(QoTAsCentBody* body, const double* ring, int32_t n, int32_t k, const double* ref,
          int32_t color, int32_t style) {
  QoGxSetFillColor(color);
  QoGxSetLineColor(color);
  QoGxSetFillStyle(style);
  double *lat = nullptr, *lon = nullptr;
  // Projection kinds other than 0 and 2 leave both pointers null, and the polygon then has the
  // Cartesian copy alone.
  if (k == 0 || k == 2) LatLon(body, ring, n, &lat, &lon);
  double refLla[3] = {0, 0, 0};
  QoErr e = 0;
  QoAsCb1PtCartToLLA(body, ref, nullptr, refLla, nullptr, e);
  QoTGxLatLon ll{refLla[0], refLla[1], 0, 0};
  QoGxAddMapPolygonElem(lat, lon, Copy(ring, n), n, 0, &ll, ref, 200);
}

void Line(QoTAsCentBody* body, const double* ring, int32_t n, int32_t k, int32_t style,
          double width, int32_t color) {
  QoGxSetLineStyle(style);
  QoGxSetLineWidth(width);
  QoGxSetLineColor(color);
  double *lat = nullptr, *lon = nullptr;
  if (k == 0 || k == 2) LatLon(body, ring, n, &lat, &lon);
  // Kind 0 passes latitudes and longitudes, kind 1 the Cartesian ring, kind 2 both. Unlike in
  // Fill, the arrays stay with the caller: lat and lon are freed below, and ring still belongs to
  // AnimCycle.
  QoGxAddMapLineElem(lat, lon, k == 1 || k == 2 ? ring : nullptr, n, k == 1 || k == 2 ? 1 : 0);
  QoErr e;
  QoMMemFree(lat, e);
  QoMMemFree(lon, e);
}

QoWord AnimCycle(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // With no window shown the tick ends before data is even checked, and without an error.
  if (!QoGfxAnyWindowShown()) return 0;
  QoTSunExt* x = Ext(data);
  auto* cycle = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!x) return Fail(__LINE__, err);
  QoTSunGfx* g = x->gfx;
  if (!g || !cycle) return 0;
  // Clearing comes before the test of the switches, so turning off the last option also removes
  // the old picture.
  if (g->drawn) QoGxSegClear(g->segment);
  const bool darkToPen = g->darkToPenumbraFill, darkToSun = g->darkToSunlightFill,
             umbraToSun = g->umbraToSunlightFill;
  if (!g->showUmbra && !g->showSubSolar && !g->showPenumbra && !darkToPen && !darkToSun &&
      !umbraToSun)
    return data;
  QoErr e = 0;
  QoTAsCentBody* body = QoAsCbGetDefault(e);
  const double t = cycle->time;
  const int32_t k = QoGxMapGetProjectionKind();
  // The modes and the open segment are undone at the end of the function. A return added in
  // between would leave the segment open, the modes on and the rings unfreed.
  QoGxSetSegDynamicMode(1);
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(g->segment);
  double sunI[3], s[3];
  // The Sun's position is turned from inertial to body-fixed axes at the same time t, and all
  // drawing below works from s. Errors do not stop the drawing; later ones reach err only while it
  // is still 0.
  QoAsCbSunPos(body, t, sunI, nullptr, err);
  QoAsCbInertialToFixed1Pt(body, sunI, nullptr, t, s, nullptr, e);
  if (e && !err) err = e;
  // A point opposite the Sun, the reference for both darkness fills: s = (10, 0, 0) gives q =
  // (-20, 0, 0).
  const double q[3] = {-2 * s[0], -2 * s[1], -2 * s[2]};
  double *U = nullptr, *P = nullptr;
  // One calculation serves both outlines and all three fills. If the sub-solar point alone is
  // wanted, U and P stay null and the blocks below are skipped.
  if (g->showUmbra || g->showPenumbra || darkToPen || darkToSun || umbraToSun) {
    // Rings are found at this distance from the body's centre: a RefDistance of 6378000 m and an
    // altitude of 500000 m give 6878000 m.
    const double shell = body->RefDistance + g->displayAltitude;
    int32_t status = 0;
    QoAsShadowBoundary(s, QoAsGetSunRadius(e), nullptr, body, shell, kPoints, &U, &P, &status, e);
    if (e && !err) err = e;
  }
  if (P && (g->showPenumbra || darkToSun)) {
    if (darkToSun) Fill(body, P, kPoints, k, q, g->darkToSunlightColor, g->darkToSunlightStyle);
    if (g->showPenumbra)
      Line(body, P, kPoints, k, g->penumbraStyle, g->penumbraWidth, g->penumbraColor);
  }
  if (U && (g->showUmbra || darkToPen)) {
    if (darkToPen) Fill(body, U, kPoints, k, q, g->darkToPenumbraColor, g->darkToPenumbraStyle);
    if (g->showUmbra) Line(body, U, kPoints, k, g->umbraStyle, g->umbraWidth, g->umbraColor);
  }
  if (U && P && umbraToSun) {
    // The band between the rings as one ring: U backwards from its end, P forwards and
    // closed, then U backwards to its start.
    constexpr int32_t n = 724;
    // The count is exact: 182 umbra points (360 to 179), 361 penumbra points, the closing P, umbra
    // point 179 again, and 179 more (178 to 0) make 724. The buffer has no spare room, so a
    // changed loop needs a changed n.
    auto* ring = static_cast<double*>(QoMMemAlloc(3 * size_t(n), sizeof(double), e));
    if (ring) {
      int32_t at = 0;
      auto put = [&](const double* pt) { std::memcpy(ring + 3 * at++, pt, 3 * sizeof(double)); };
      for (int32_t i = 360; i >= 179; --i) put(U + 3 * i);
      for (int32_t i = 0; i <= 360; ++i) put(P + 3 * i);
      put(P);
      put(U + 3 * 179);
      for (int32_t i = 178; i >= 0; --i) put(U + 3 * i);
      double ref[3];
      // The band needs its own reference, since q lies opposite the Sun. This one is midway
      // between penumbra point 0 and umbra point 180, beside the crossing at umbra point 179.
      for (int c = 0; c < 3; ++c) ref[c] = 0.5 * (P[c] + U[3 * 180 + c]);
      Fill(body, ring, at, k, ref, g->umbraToSunlightColor, g->umbraToSunlightStyle);
      QoMMemFree(ring, e);
    }
  }
  // Line and Fill left their own styles and width set, so these go back to plain values before the
  // marker and later drawing.
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(1.0);
  QoGxSetFillStyle(0);
  if (g->showSubSolar) {
    QoGxSetMarkerColor(g->subSolarColor);
    double lla[3] = {0, 0, 0};
    QoAsCb1PtCartToLLA(body, s, nullptr, lla, nullptr, e);
    QoTGxLatLon ll{lla[0], lla[1], 0, 0};
    // Projection kind 1 gets no latitude and longitude, just the body-fixed position.
    QoGxAddMapMarker(body, k == 1 ? nullptr : &ll, s, 0, 1, g->subSolarMarker);
  }
  QoGxSegClose(g->segment);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  g->drawn = 1;
  // The rings can go now because Fill copied what its polygons keep. Both are null when no ring
  // was wanted.
  QoMMemFree(U, e);
  QoMMemFree(P, e);
  return data;
}

QoWord SaveSunExt(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSunExt* x = Ext(data);
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  // Without drawing state there is nothing to save, so the stream stays untouched and no error is
  // set.
  if (!x || !x->gfx || !req || !req->stream) return data;
  const QoTSunGfx* g = x->gfx;
  FILE* f = req->stream;
  using qopl::OnOff;
  // Widths keep their fractions; whole widths read as before.
  std::fprintf(f, "\n        SubsolarPoint                %s\n", OnOff(g->showSubSolar));
  std::fprintf(f, "        SubsolarPointColor           %d\n", g->subSolarColor);
  std::fprintf(f, "        SubsolarPointLineWidth       %g\n", g->subSolarWidth);
  std::fprintf(f, "        SubsolarPointMarkerStyle     %d\n\n", g->subSolarMarker);
  // PenumbraUmbra keywords hold the umbra fields and SunlightPenumbra keywords the penumbra
  // fields. LoadSunExt compares the same words in upper case, so a renamed keyword must change in
  // both places.
  std::fprintf(f, "        PenumbraUmbra                %s\n", OnOff(g->showUmbra));
  std::fprintf(f, "        PenumbraUmbraColor           %d\n", g->umbraColor);
  std::fprintf(f, "        PenumbraUmbraLineStyle       %d\n", g->umbraStyle);
  std::fprintf(f, "        PenumbraUmbraLineWidth       %g\n\n", g->umbraWidth);
  std::fprintf(f, "        SunlightPenumbra             %s\n", OnOff(g->showPenumbra));
  std::fprintf(f, "        SunlightPenumbraColor        %d\n", g->penumbraColor);
  std::fprintf(f, "        SunlightPenumbraLineStyle    %d\n", g->penumbraStyle);
  std::fprintf(f, "        SunlightPenumbraLineWidth    %g\n\n", g->penumbraWidth);
  std::fprintf(f, "        DisplayAltitude               %f\n\n", g->displayAltitude);
  std::fprintf(f, "        DarknessToPenumbraFill       %s\n", OnOff(g->darkToPenumbraFill));
  std::fprintf(f, "        DarknessToPenumbraColor      %d\n", g->darkToPenumbraColor);
  std::fprintf(f, "        DarknessToPenumbraFillStyle  %d\n", g->darkToPenumbraStyle);
  std::fprintf(f, "        DarknessToSunlightFill       %s\n", OnOff(g->darkToSunlightFill));
  std::fprintf(f, "        DarknessToSunlightColor      %d\n", g->darkToSunlightColor);
  std::fprintf(f, "        DarknessToSunlightFillStyle  %d\n", g->darkToSunlightStyle);
  std::fprintf(f, "        UmbraToSunlightFill          %s\n", OnOff(g->umbraToSunlightFill));
  std::fprintf(f, "        UmbraToSunlightColor         %d\n", g->umbraToSunlightColor);
  std::fprintf(f, "        UmbraToSunlightFillStyle     %d\n", g->umbraToSunlightStyle);
  return data;
}

QoWord LoadSunExt(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSunExt* x = Ext(data);
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  // Settings go straight into the gfx record, so InitGfx must have run first; otherwise the block
  // is left unread.
  if (!x || !x->gfx || !req || !req->stream) return data;
  QoTSunGfx* g = x->gfx;
  FILE* f = req->stream;
  struct Flag {
    const char* key;
    int32_t QoTSunGfx::*field;
  };
  static const Flag kFlags[] = {
      {"SUBSOLARPOINT", &QoTSunGfx::showSubSolar},
      {"PENUMBRAUMBRA", &QoTSunGfx::showUmbra},
      {"SUNLIGHTPENUMBRA", &QoTSunGfx::showPenumbra},
      {"DARKNESSTOPENUMBRAFILL", &QoTSunGfx::darkToPenumbraFill},
      {"DARKNESSTOSUNLIGHTFILL", &QoTSunGfx::darkToSunlightFill},
      {"UMBRATOSUNLIGHTFILL", &QoTSunGfx::umbraToSunlightFill},
  };
  static const Flag kInts[] = {
      {"SUBSOLARPOINTCOLOR", &QoTSunGfx::subSolarColor},
      {"PENUMBRAUMBRACOLOR", &QoTSunGfx::umbraColor},
      {"SUNLIGHTPENUMBRACOLOR", &QoTSunGfx::penumbraColor},
      {"DARKNESSTOPENUMBRACOLOR", &QoTSunGfx::darkToPenumbraColor},
      {"DARKNESSTOSUNLIGHTCOLOR", &QoTSunGfx::darkToSunlightColor},
      {"UMBRATOSUNLIGHTCOLOR", &QoTSunGfx::umbraToSunlightColor},
      {"PENUMBRAUMBRALINESTYLE", &QoTSunGfx::umbraStyle},
      {"SUNLIGHTPENUMBRALINESTYLE", &QoTSunGfx::penumbraStyle},
      {"SUBSOLARPOINTMARKERSTYLE", &QoTSunGfx::subSolarMarker},
      {"DARKNESSTOPENUMBRAFILLSTYLE", &QoTSunGfx::darkToPenumbraStyle},
      {"DARKNESSTOSUNLIGHTFILLSTYLE", &QoTSunGfx::darkToSunlightStyle},
      {"UMBRATOSUNLIGHTFILLSTYLE", &QoTSunGfx::umbraToSunlightStyle},
  };
  struct Width {
    const char* key;
    double QoTSunGfx::*field;
  };
  static const Width kWidths[] = {
      {"SUBSOLARPOINTLINEWIDTH", &QoTSunGfx::subSolarWidth},
      {"PENUMBRAUMBRALINEWIDTH", &QoTSunGfx::umbraWidth},
      {"SUNLIGHTPENUMBRALINEWIDTH", &QoTSunGfx::penumbraWidth},
  };
  std::string w;
  while (QoDbReadWord(f, w)) {
    const std::string u = qopl::Upper(w);
    if (u == "END") {
      // The word after END belongs to this block and is consumed, so the next reader starts behind
      // it.
      QoDbReadWord(f, w);
      break;
    }
    bool done = false;
    for (const Flag& fl : kFlags)
      if (u == fl.key && QoDbReadWord(f, w)) {
        const std::string v = qopl::Upper(w);
        // Case does not matter, and a word other than these three switches the option off.
        g->*fl.field = v == "ON" || v == "TRUE" || v == "SHOW" ? 1 : 0;
        done = true;
      }
    for (const Flag& in : kInts)
      if (!done && u == in.key) {
        int32_t v = 0;
        // A negative number becomes 0; an unreadable one leaves the field as it was.
        if (qopl::ReadInt(f, v)) g->*in.field = v < 0 ? 0 : v;
        done = true;
      }
    for (const Width& wd : kWidths)
      if (!done && u == wd.key) {
        double v = 1.0;
        // Widths are held within 1 to 5: 0.4 becomes 1, 2.5 stays and 7 becomes 5. The negated
        // test also turns NaN into 1.
        if (qopl::ReadDouble(f, v, u)) g->*wd.field = !(v >= 1.0) ? 1.0 : v > 5.0 ? 5.0 : v;
        done = true;
      }
    if (!done && u == "DISPLAYALTITUDE") {
      double v = 0;
      if (qopl::ReadDouble(f, v, u)) g->displayAltitude = v < 0 ? 0 : v;
    }
  }
  return data;
}

// ClearGfx answers two messages, since a new projection also makes the drawn contents stale; the
// next AnimCycle redraws them.
constexpr QoTMethod kMethods[] = {
    {"AnimCycle", AnimCycle, 0},    {"NEW", New, 0},
    {"UNLOAD", Unload, 0},          {"LoadSunExt", LoadSunExt, 0},
    {"SaveSunExt", SaveSunExt, 0},  {"SunInst", SunInst, 0},
    {"ClearAnimGfx", ClearGfx, 0},  {"InitGfx", InitGfx, 0},
    {"UpdateProjGfx", ClearGfx, 0}, {"RemoveGfx", RemoveGfx, 0},
};

}  // namespace

// The table has static storage, so the caller must not free it. count must not be null.
const QoTMethod* QoSunSvcsMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
