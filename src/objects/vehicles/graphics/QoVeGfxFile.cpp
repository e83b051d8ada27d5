// The graphics blocks of the vehicle file: Attributes, Graphics (with LeadTrailData and
// AnimContours) and Swath. The readers scan words themselves: a word starting with '#'
// comments out the rest of its line, unknown words are passed over, and a value that does
// not parse leaves its field as it was.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/graphics/QoVeGfx.h"

namespace {

// Reads and writes the vehicle file's graphics blocks as keyword and value pairs. Each loader
// pulls upper-cased words until its END and stores values straight into the record; each saver
// prints the keywords its loader knows. Graphics blocks nest: the outer loader hands the stream to
// the lead/trail or contour loader, which consumes its own END and name before control returns.
// The block functions at the end adapt the loaders to a file callback and the savers to a vehicle.
// Fields that are absent from the file keep what they held before.
constexpr const char* kSrc = "QoVeGfxOps";
constexpr double kDeg = 180.0 / M_PI;

// Posts through a local error so that the caller's err ends up holding the null code, whatever the
// posting itself returned.
void PostNull(int line, QoErr& err) {
  QoErr e = 0;
  QoUtErrorPost(QO_VE_ERR_NULL, kSrc, line, 0, e);
  err = QO_VE_ERR_NULL;
}

// The next word, upper-cased; '#' words skip their line.
bool Next(FILE* f, std::string& u) {
  std::string w;
  if (!QoDbNextWord(f, w)) return false;
  u = QoDbUpper(w);
  return true;
}

// A prefix test, so a word that carries on after the key still matches: CONTOURLEVEL1 begins with
// CONTOURLEVEL.
bool Begins(const std::string& w, const char* key) {
  return w.compare(0, std::strlen(key), key) == 0;
}

// A word that is not a number stays in the stream and is read next as a keyword. For 3.5 the field
// becomes 3, and the leftover .5 is passed over as an unknown word.
void ReadInt(FILE* f, int32_t& v) {
  int x;
  if (std::fscanf(f, "%d", &x) == 1) v = x;
}
bool ReadDouble(FILE* f, double& v) {
  double x;
  // The scan accepts inf and nan as numbers, so they are consumed here but not stored.
  if (std::fscanf(f, "%lf", &x) != 1 || !std::isfinite(x)) return false;
  v = x;
  return true;
}
// On when the word is a piece of "YESONTRUE".
void ReadOnOff(FILE* f, int32_t& v) {
  std::string u;
  if (Next(f, u)) v = std::strstr("YESONTRUE", u.c_str()) ? 1 : 0;
}
const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

// Indexed directly by the type value, so the order must follow the numbering of the QO_VE_LT
// constants. Upper-cased, these are the words ReadLtType compares with.
constexpr const char* kLtNames[] = {"Time",     "FracPass", "QuarterPass", "HalfPass",
                                    "FullPass", "AllData",  "NoPass",      "OnePass"};

// Sets the type and whatever fraction or time it implies, such as 0.25 for QuarterPass. An
// explicit fraction or time must therefore come after its type line, or the preset overwrites it:
// a fraction followed by type Time ends as 1.0. An unknown name changes nothing.
void ReadLtType(FILE* f, int32_t& type, double& frac, double& time) {
  std::string u;
  if (!Next(f, u)) return;
  if (u == "TIME")
    type = QO_VE_LT_TIME, frac = 1.0;
  else if (u == "FRACPASS")
    type = QO_VE_LT_FRACPASS;
  else if (u == "QUARTERPASS")
    type = QO_VE_LT_QUARTERPASS, frac = 0.25;
  else if (u == "HALFPASS")
    type = QO_VE_LT_HALFPASS, frac = 0.5;
  else if (u == "FULLPASS")
    type = QO_VE_LT_FULLPASS, frac = 1.0;
  else if (u == "ALLDATA")
    type = QO_VE_LT_ALLDATA;
  else if (u == "NOPASS")
    type = QO_VE_LT_NOPASS, time = 0.0;
  else if (u == "ONEPASS")
    type = QO_VE_LT_ONEPASS;
}
// The file holds per cent and memory a fraction: 25 is stored as 0.25.
void ReadPercent(FILE* f, double& frac) {
  double v;
  if (ReadDouble(f, v)) frac = v * 0.01;
}

void FreeLevel(void* p, QoErr& err) {
  auto* lv = static_cast<QoTVeContourLevel*>(p);
  // The ring belongs to the level and can only be reached through it, so it is freed first.
  if (lv) QoMMemFree(lv->ring, err);
  QoMMemFree(p, err);
}

void SaveLt(FILE* f, const char* typeKey, const char* timeKey, const char* fracKey, int32_t type,
            double frac, double time) {
  // Keeps the name lookup inside its eight entries; a type out of range writes no lines at all.
  if (type < 0 || type > 7) return;
  std::fprintf(f, "    %-26s%s\n", typeKey, kLtNames[type]);
  // Only Time needs its time and only FracPass its fraction. For the pass types with a fixed
  // fraction, the type line alone restores it on reading.
  if (type == QO_VE_LT_TIME)
    std::fprintf(f, "    %-26s%s\n", timeKey, QoUtStrExactNumber("%.2f", time).c_str());
  if (type == QO_VE_LT_FRACPASS) {
    // the reader takes per cent times 0.01
    std::string pct = QoUtStrExactNumber("%.2f", frac * 100.0);
    // Repeats the reader's arithmetic on the text just made. If scaling up and back does not give
    // the identical double, seventeen digits are written instead, which keeps closer to the value.
    if (std::strtod(pct.c_str(), nullptr) * 0.01 != frac)
      pct = QoUtStrExactNumber("%.17g", frac * 100.0);
    std::fprintf(f, "    %-26s%s\n", fracKey, pct.c_str());
  }
}

}  // namespace

QoTList* QoVeContourListNew(QoErr& err) {
  return QoUtListCreate(FreeLevel, nullptr, QO_LIST_APPEND, err);
}

// Reads until END Attributes or the end of the file. An END with another name is passed over, so
// it does not cut the block short.
void QoVeAttrLoad(FILE* f, QoTVeAttr* a, QoErr& err) {
  err = 0;
  if (!f || !a) return PostNull(__LINE__, err);
  std::string u;
  while (Next(f, u)) {
    if (u == "END") {
      if (!Next(f, u) || u == "ATTRIBUTES") return;
      continue;
    }
    if (u == "MARKERCOLOR") {
      ReadInt(f, a->MarkerColor);
      // The label follows the marker colour until a LabelColor line says otherwise. The saver
      // writes LabelColor later than MarkerColor, so a separate label colour survives a round
      // trip.
      a->LabelColor = a->MarkerColor;
    } else if (u == "GROUNDTRACKCOLOR")
      ReadInt(f, a->GroundTrackColor);
    else if (u == "SWATHCOLOR")
      ReadInt(f, a->SwathColor);
    else if (u == "LABELCOLOR")
      ReadInt(f, a->LabelColor);
    else if (u == "LINESTYLE")
      ReadInt(f, a->LineStyle);
    else if (u == "LINEWIDTH")
      ReadDouble(f, a->LineWidth);
    else if (u == "MARKERSTYLE")
      ReadInt(f, a->MarkerStyle);
    else if (u == "FONTSTYLE")
      ReadInt(f, a->FontStyle);
  }
}

void QoVeAttrSave(FILE* f, const QoTVeAttr* a, QoErr& err) {
  err = 0;
  if (!f || !a) return PostNull(__LINE__, err);
  std::fprintf(f, "\nBEGIN Attributes\n\n");
  // With colours suppressed the four lines are left out, and a later load leaves those fields as
  // they are.
  if (!QoVeSaveContext().noColors) {
    std::fprintf(f, "MarkerColor\t\t\t\t\t%d\n", a->MarkerColor);
    std::fprintf(f, "GroundTrackColor\t\t\t%d\n", a->GroundTrackColor);
    std::fprintf(f, "SwathColor\t\t\t\t\t%d\n", a->SwathColor);
    std::fprintf(f, "LabelColor\t\t\t\t\t%d\n", a->LabelColor);
  }
  std::fprintf(f, "LineStyle\t\t\t\t\t%d\n", a->LineStyle);
  std::fprintf(f, "LineWidth\t\t\t\t\t%s\n", QoUtStrExactNumber("%lf", a->LineWidth).c_str());
  std::fprintf(f, "MarkerStyle\t\t\t\t\t%d\n", a->MarkerStyle);
  std::fprintf(f, "FontStyle\t\t\t\t\t%d\n", a->FontStyle);
  std::fprintf(f, "\nEND Attributes\n");
}

// Any END closes this block, whatever its name. The name is consumed too, so the enclosing
// Graphics loader does not meet it as a keyword.
void QoVeLeadTrailLoad(FILE* f, QoTVeLeadTrail* lt, QoErr& err) {
  err = 0;
  if (!f || !lt) return PostNull(__LINE__, err);
  std::string u;
  while (Next(f, u)) {
    if (u == "END") {
      Next(f, u);
      return;
    }
    if (u == "GTLEADINGTYPE")
      ReadLtType(f, lt->GtLeadingType, lt->GtLeadingFrac, lt->GtLeadingTime);
    else if (u == "GTTRAILINGTYPE")
      ReadLtType(f, lt->GtTrailingType, lt->GtTrailingFrac, lt->GtTrailingTime);
    else if (u == "ORBITLEADINGTYPE")
      ReadLtType(f, lt->OrbitLeadingType, lt->OrbitLeadingFrac, lt->OrbitLeadingTime);
    else if (u == "ORBITTRAILINGTYPE")
      ReadLtType(f, lt->OrbitTrailingType, lt->OrbitTrailingFrac, lt->OrbitTrailingTime);
    else if (u == "GTLEADINGFRAC")
      ReadPercent(f, lt->GtLeadingFrac);
    else if (u == "GTTRAILINGFRAC")
      ReadPercent(f, lt->GtTrailingFrac);
    else if (u == "ORBITLEADINGFRAC")
      ReadPercent(f, lt->OrbitLeadingFrac);
    else if (u == "ORBITTRAILINGFRAC")
      ReadPercent(f, lt->OrbitTrailingFrac);
    else if (u == "GTLEADINGTIME")
      ReadDouble(f, lt->GtLeadingTime);
    else if (u == "GTTRAILINGTIME")
      ReadDouble(f, lt->GtTrailingTime);
    else if (u == "ORBITLEADINGTIME")
      ReadDouble(f, lt->OrbitLeadingTime);
    else if (u == "ORBITTRAILINGTIME")
      ReadDouble(f, lt->OrbitTrailingTime);
  }
}

void QoVeLeadTrailSave(FILE* f, const QoTVeLeadTrail* lt, QoErr& err) {
  err = 0;
  if (!f || !lt) return PostNull(__LINE__, err);
  // Inside SaveLt the type line comes first, because reading a type can reset the fraction or
  // time.
  SaveLt(f, "GtLeadingType", "GtLeadingTime", "GtLeadingFrac", lt->GtLeadingType, lt->GtLeadingFrac,
         lt->GtLeadingTime);
  SaveLt(f, "GtTrailingType", "GtTrailingTime", "GtTrailingFrac", lt->GtTrailingType,
         lt->GtTrailingFrac, lt->GtTrailingTime);
  SaveLt(f, "OrbitLeadingType", "OrbitLeadingTime", "OrbitLeadingFrac", lt->OrbitLeadingType,
         lt->OrbitLeadingFrac, lt->OrbitLeadingTime);
  SaveLt(f, "OrbitTrailingType", "OrbitTrailingTime", "OrbitTrailingFrac", lt->OrbitTrailingType,
         lt->OrbitTrailingFrac, lt->OrbitTrailingTime);
}

// Replaces the whole contour list: the old levels are deleted before the first word is read, so
// loading does not add to them. A level joins the list as soon as its BEGIN is seen, and the
// keywords that follow fill it in place.
void QoVeContoursLoad(FILE* f, QoTVeGfx* g, QoErr& err) {
  err = 0;
  if (!f || !g) return PostNull(__LINE__, err);
  QoErr e = 0;
  if (g->contours) QoUtListDelete(g->contours, e);
  g->contours = QoVeContourListNew(err);
  if (!g->contours) return;
  QoTVeContourLevel scratch{};  // level keywords before the first level are dropped
  QoTVeContourLevel* cur = &scratch;
  std::string u;
  while (Next(f, u)) {
    if (Begins(u, "BEGIN")) {
      if (!Next(f, u)) return;
      if (Begins(u, "CONTOURLEVEL")) {
        auto* lv = QoMMemNew<QoTVeContourLevel>(err);
        if (!lv) return;
        QoUtListAddEntry(lv, g->contours, err);
        // A level that could not be added is owned by nobody, so it is freed here, with a separate
        // error so that err keeps the cause.
        if (err) return FreeLevel(lv, e);
        cur = lv;
      }
    } else if (Begins(u, "END")) {
      if (!Next(f, u)) return;
      // END ContourLevel falls through and reading goes on; only the end of the AnimContours block
      // returns.
      if (Begins(u, "ANIMCONTOURS") && !Begins(u, "CONTOURLEVEL")) return;
    } else if (u == "VALUE")
      ReadDouble(f, cur->value);
    else if (u == "COLOR")
      ReadInt(f, cur->color);
    else if (u == "LINESTYLE")
      ReadInt(f, cur->lineStyle);
    else if (u == "LINEWIDTH")
      ReadDouble(f, cur->lineWidth);
    else if (u == "NUMBERED")
      ReadOnOff(f, cur->numbered);
    else if (u == "SHOWCONTOURS")
      ReadOnOff(f, g->ShowContours);
  }
}

void QoVeGfxLoad(FILE* f, QoTVeGfx* g, QoErr& err) {
  err = 0;
  if (!f || !g) return PostNull(__LINE__, err);
  std::string u;
  while (Next(f, u)) {
    if (u == "END") {
      // The END of a block that was not recognised below has another name and is passed over, so
      // the loop carries on to END Graphics.
      if (!Next(f, u) || u == "GRAPHICS") return;
    } else if (u == "BEGIN") {
      if (!Next(f, u)) return;
      // Errors of the nested blocks stay in this local variable and do not reach the caller's err.
      QoErr e = 0;
      if (u == "LEADTRAILDATA")
        QoVeLeadTrailLoad(f, &g->leadTrail, e);
      else if (Begins(u, "ANIMCONTOURS"))
        QoVeContoursLoad(f, g, e);
    } else if (u == "INHERIT")
      ReadOnOff(f, g->Inherit);
    else if (u == "SHOWLABEL")
      ReadOnOff(f, g->ShowLabel);
    else if (u == "SHOWELSETNUM")
      ReadOnOff(f, g->ShowElsetNum);
    else if (u == "SHOWPASSLABEL")
      ReadOnOff(f, g->ShowPassLabel);
    else if (u == "SHOWGNDTRACK")
      ReadOnOff(f, g->ShowGndTrack);
    else if (u == "SHOWORBIT")
      ReadOnOff(f, g->ShowOrbit);
    else if (u == "SHOWTURNMARKERS")
      ReadOnOff(f, g->ShowTurnMarkers);
  }
}

void QoVeGfxSave(FILE* f, const QoTVeGfx* g, QoErr& err) {
  err = 0;
  if (!f || !g) return PostNull(__LINE__, err);
  std::fprintf(f, "\nBEGIN Graphics\n\n");
  std::fprintf(f, "    Inherit              %s\n", OnOff(g->Inherit));
  // The display switches are left out only when colours are suppressed and the vehicle inherits
  // its settings; otherwise they are written in full.
  if (!(QoVeSaveContext().noColors && g->Inherit)) {
    std::fprintf(f, "    ShowLabel            %s\n", OnOff(g->ShowLabel));
    std::fprintf(f, "    ShowElsetNum         %s\n", OnOff(g->ShowElsetNum));
    std::fprintf(f, "    ShowPassLabel        %s\n", OnOff(g->ShowPassLabel));
    std::fprintf(f, "    ShowGndTrack         %s\n", OnOff(g->ShowGndTrack));
    std::fprintf(f, "    ShowOrbit            %s\n", OnOff(g->ShowOrbit));
    std::fprintf(f, "    ShowTurnMarkers      %s\n", OnOff(g->ShowTurnMarkers));
  }
  std::fprintf(f, "\n\nBEGIN LeadTrailData\n\n");
  QoVeLeadTrailSave(f, &g->leadTrail, err);
  std::fprintf(f, "\n\nEND LeadTrailData\n");
  QoErr e = 0;
  const int32_t n = g->contours ? QoUtListNumEntries(g->contours, e) : 0;
  // Without levels the AnimContours block is omitted, and ShowContours with it.
  if (n > 0) {
    // The mixed case reads back correctly because the loader upper-cases each word.
    std::fprintf(f, "    Begin AnimContours\n");
    std::fprintf(f, "        ShowContours              %s\n", OnOff(g->ShowContours));
    for (int32_t i = 1; i <= n; ++i) {
      auto* lv = static_cast<const QoTVeContourLevel*>(QoUtListGetNthEntry(i, g->contours, e));
      if (!lv) continue;
      std::fprintf(f, "        BEGIN ContourLevel\n");
      std::fprintf(f, "            Value            %16.12le\n", lv->value);
      std::fprintf(f, "            Color            %d\n", lv->color);
      std::fprintf(f, "            LineStyle        %d\n", lv->lineStyle);
      // Widths may be fractional; the reader takes integers and decimals alike.
      std::fprintf(f, "            LineWidth        %.17g\n", lv->lineWidth);
      std::fprintf(f, "            Numbered         %s\n", OnOff(lv->numbered));
      std::fprintf(f, "        END ContourLevel\n");
    }
    std::fprintf(f, "    End AnimContours\n");
  }
  std::fprintf(f, "\nEND Graphics\n");
}

// The angles are degrees in the file and radians in memory. Unknown type or representation names
// leave the current choice in place.
void QoVeSwathLoad(FILE* f, QoTVeSwath* s, QoErr& err) {
  err = 0;
  if (!f || !s) return PostNull(__LINE__, err);
  std::string u;
  while (Next(f, u)) {
    if (u == "END") {
      if (!Next(f, u) || u == "SWATH") return;
    } else if (u == "ELEVATIONANGLE" || u == "HALFANGLE") {
      // HalfAngle serves both as a keyword with a number and as a value of SwathType. The two do
      // not clash, because the type branch consumes its value before the loop looks for the next
      // keyword.
      double& field = u == "HALFANGLE" ? s->halfAngle : s->elevAngle;
      double v;
      // The conversion happens only after a successful read: 10 in the file becomes about 0.17453.
      if (ReadDouble(f, v)) field = v / kDeg;
    } else if (u == "DISTANCE")
      ReadDouble(f, s->distance);
    else if (u == "SWATHTYPE" || u == "ANGLETYPE") {
      if (!Next(f, u)) return;
      if (u == "ELEVANGLE")
        s->type = QO_VE_SWATH_ELEV;
      else if (u == "HALFANGLE")
        s->type = QO_VE_SWATH_HALFANGLE;
      else if (u == "DISTANCE")
        s->type = QO_VE_SWATH_DISTANCE;
    } else if (u == "REPTYPE") {
      if (!Next(f, u)) return;
      if (u == "NOSWATH")
        s->representation = QO_VE_NOSWATH;
      else if (u == "EDGESWATH")
        s->representation = QO_VE_EDGESWATH;
      else if (u == "FILLEDSWATH")
        s->representation = QO_VE_FILLEDSWATH;
    }
  }
}

void QoVeSwathSave(FILE* f, const QoTVeSwath* s, QoErr& err) {
  err = 0;
  if (!f || !s) return PostNull(__LINE__, err);
  std::fprintf(f, "\nBEGIN Swath\n\n");
  if (s->type == QO_VE_SWATH_ELEV)
    std::fprintf(f, "    SwathType           ElevAngle\n");
  else if (s->type == QO_VE_SWATH_HALFANGLE)
    std::fprintf(f, "    SwathType           HalfAngle\n");
  else if (s->type == QO_VE_SWATH_DISTANCE)
    std::fprintf(f, "    SwathType           Distance\n");
  // All three criteria are written whatever the type, so the values not in use also survive saving
  // and loading.
  std::fprintf(f, "    ElevationAngle      %16.12le\n", s->elevAngle * kDeg);
  std::fprintf(f, "    HalfAngle           %16.12le\n", s->halfAngle * kDeg);
  std::fprintf(f, "    Distance            %16.12le\n", s->distance);
  if (s->representation == QO_VE_NOSWATH)
    std::fprintf(f, "    RepType             NoSwath\n");
  else if (s->representation == QO_VE_EDGESWATH)
    std::fprintf(f, "    RepType             EdgeSwath\n");
  else if (s->representation == QO_VE_FILLEDSWATH)
    std::fprintf(f, "    RepType        FilledSwath\n");
  std::fprintf(f, "\nEND Swath\n");
}

QoWord QoVeAttrLoadBlock(FILE* f, QoWord data, QoErr& err) {
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  // A null vehicle is passed on as a null record, so the loader posts the error.
  QoVeAttrLoad(f, veh ? &veh->attr : nullptr, err);
  return 0;
}

QoWord QoVeGfxLoadBlock(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  // The comma runs the void post first and then supplies the zero that the function returns.
  if (!f || !veh) return PostNull(__LINE__, err), 0;
  if (QoTVeGfx* g = QoVeGfxOf(veh)) {
    QoVeGfxLoad(f, g, err);
    return 0;
  }
  // No graphics record (a vehicle loaded without graphics): read into a scratch one.
  QoTVeGfx scratch{};
  // Reading into the scratch record still moves the stream past the block, so whatever follows in
  // the file is found in its place.
  QoVeGfxLoad(f, &scratch, err);
  QoErr e = 0;
  // The contour loader may have allocated a list, which the scratch record does not free by
  // itself.
  if (scratch.contours) QoUtListDelete(scratch.contours, e);
  return 0;
}

QoWord QoVeSwathLoadBlock(FILE* f, QoWord data, QoErr& err) {
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  QoVeSwathLoad(f, veh ? &veh->swath : nullptr, err);
  return 0;
}

void QoVeGfxSaveBlocks(FILE* f, const QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) return PostNull(__LINE__, err);
  QoVeSwathSave(f, &veh->swath, err);
  QoVeAttrSave(f, &veh->attr, err);
  // The Graphics block is written only for a vehicle that has a graphics record; swath and
  // attributes live in the vehicle itself.
  if (const QoTVeGfx* g = QoVeGfxOf(veh)) QoVeGfxSave(f, g, err);
}
