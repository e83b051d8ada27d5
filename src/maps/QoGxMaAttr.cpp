/*
 * Reads and writes the MapAttributes and Maps text blocks of a scenario and looks after the layer
 * lists, image inlays and resolution that a map record holds. Loading splits the stream into
 * blank-separated words, matches keywords without regard to case and leaves a setting as it was
 * when its value cannot be read; saving writes the same keywords, so the two sides must change
 * together. Saved layer lists carry only name, shown flag and colour, and are later matched by
 * display name against the layers found on disk. Resolution is picked from the ground distance
 * that one pixel covers, measured through the projection of the current window.
 */
#include "maps/QoGxMaAttr.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoMapErrors.h"

namespace {

// The cast matters: toupper is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Prefix test: "ONLY" passes for "ON", while a word shorter than the key fails. Where one keyword
// begins another, the longer one must be tested first.
bool Starts(const std::string& w, const char* k) { return w.compare(0, std::strlen(k), k) == 0; }

// Skips blanks and line ends, then collects up to 4096 characters; a longer run comes back as
// further words. Returns false only when nothing but blanks is left before the end of the file.
bool Word(FILE* f, std::string& w) {
  w.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do w.push_back(char(c));
  while ((c = std::fgetc(f)) != EOF && !std::isspace(c) && w.size() < 4096);
  // The character that ended the word goes back, so a newline stays in the stream. Without this, a
  // Line call after a word at the end of its line would swallow the following line.
  if (c != EOF) std::ungetc(c, f);
  return true;
}
// A whole line, however long.
bool Line(FILE* f, std::string& s) {
  s.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') s.push_back(char(c));
  // Drops the carriage return of files written with CR LF line ends. An empty line still returns
  // true; false means the end of the file with nothing read.
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return c != EOF || !s.empty();
}
// The word is consumed whether or not it is a number, but v changes only for a finite value.
// Trailing characters are ignored, so "12abc" gives 12.
void Number(FILE* f, double& v) {
  std::string w;
  if (!Word(f, w)) return;
  char* end = nullptr;
  double d = std::strtod(w.c_str(), &end);
  if (end != w.c_str() && std::isfinite(d)) v = d;
}
// Goes through Number with the present value as the fallback, then cuts towards zero: "3.9" gives
// 3. The 2e9 bound keeps the conversion inside the int32_t range, where an overflow would be
// undefined.
void Integer(FILE* f, int32_t& v) {
  double d = v;
  Number(f, d);
  if (std::fabs(d) < 2e9) v = int32_t(d);
}
// Words other than those beginning with ON or OFF leave the flag alone, unlike YesOn, which takes
// such words as 0.
void Flag(FILE* f, int32_t& v) {
  std::string w;
  if (!Word(f, w)) return;
  w = Upper(w);
  if (Starts(w, "ON"))
    v = 1;
  else if (Starts(w, "OFF"))
    v = 0;
}
void YesOn(FILE* f, int32_t& v) {
  std::string w;
  if (!Word(f, w)) return;
  w = Upper(w);
  v = Starts(w, "YES") || Starts(w, "ON") ? 1 : 0;
}
// The length check comes first because substr would otherwise start from a wrapped, huge position
// and throw for names under four characters.
bool EndsBmp(const std::string& s) {
  return s.size() >= 4 && Upper(s.substr(s.size() - 4)) == ".BMP";
}

const char* const kProjWords[] = {"AZIMUTHALEQUIDISTANT",
                                  "EQUIDISTANTCYLINDRICAL",
                                  "MERCATOR",
                                  "MILLER",
                                  "MOLLWEIDE",
                                  "ORTHOGRAPHIC",
                                  "PERSPECTIVE",
                                  "SINUSOIDAL",
                                  "STEREOGRAPHIC",
                                  "AITOFF"};
// Runs parallel to kProjWords and gives the code for each word, while kProjNames is indexed by the
// code itself. "Perspective" is word 6, gets code 8, and kProjNames[8] writes "Perspective" again.
// A new projection needs all three tables and the loop bounds in load and save extended.
const int32_t kProjCodes[] = {0, 1, 2, 3, 4, 5, 8, 6, 7, 9};
const char* const kProjNames[] = {"AzimuthalEquidistant",
                                  "EquidistantCylindrical",
                                  "Mercator",
                                  "Miller",
                                  "Mollweide",
                                  "Orthographic",
                                  "Sinusoidal",
                                  "Stereographic",
                                  "Perspective",
                                  "Aitoff"};
// Level 5 has a word of its own, so that a super-high map reloads as it was saved.
const char* const kResWords[] = {"VeryLow", "Low", "Medium", "High", "VeryHigh", "SuperHigh"};

// Replaces the inlay list with an empty one that the record owns. When the old images belong to
// someone else, the free function is swapped first so that deleting the list leaves them alive.
void FreeInlays(QoTGxMapAttributes* a) {
  QoErr e;
  if (a->inlays) {
    if (!a->ownsInlays) a->inlays->freeFn = QoUtListNoFree;
    QoUtListDelete(a->inlays, e);
  }
  a->inlays = QoUtListCreate(QoGxMaImageFree, nullptr, QO_LIST_APPEND, e);
  a->ownsInlays = 1;
}

// One inlay: a name, quoted if it holds blanks, then optionally south, west, north, east in
// degrees and a type word. An empty line or an unclosed quote adds nothing.
void InlayLine(const std::string& line, QoTGxMapAttributes* a) {
  std::string name, rest;
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return;
  if (line[i] == '"') {
    size_t j = line.find('"', i + 1);
    if (j == std::string::npos) return;
    name = line.substr(i + 1, j - i - 1);
    rest = line.substr(j + 1);
  } else {
    size_t j = line.find_first_of(" \t", i);
    name = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
    rest = j == std::string::npos ? "" : line.substr(j);
  }
  double v[4];
  char type[64] = {0};
  int got = std::sscanf(rest.c_str(), "%lf%lf%lf%lf%63s", &v[0], &v[1], &v[2], &v[3], type);
  // Counts the name as a field; sscanf gives -1 for an empty rest, hence the max. "Area 10 20 30
  // 40" has 5 fields, so the extent is taken and the name becomes "Area.bmp"; adding CIB makes 6,
  // sets type 5 and leaves the name as written. Below 5 fields the partly filled v is not used and
  // the whole globe stands in.
  int fields = 1 + std::max(0, got);
  int32_t t = 0;
  std::string tw = Upper(type);
  if (fields == 6) t = tw == "XPM" ? 3 : tw == "CADRG" ? 4 : tw == "CIB" ? 5 : 0;
  bool known = tw == "BMP" || tw == "XPM" || tw == "CADRG" || tw == "CIB";
  if ((fields < 6 || tw == "BMP" || tw == "XPM") && !EndsBmp(name)) name += ".bmp";
  (void)known;
  QoTGxImage* img = fields >= 5 ? QoGxMaImageNew(name.c_str(), t, v[0], v[1], v[2], v[3])
                                : QoGxMaImageNew(name.c_str(), t, -90, -180, 90, 180);
  if (!img) return;
  img->extentGiven = fields >= 5 ? 1 : 0;
  QoErr e;
  QoUtListAddEntry(img, a->inlays, e);
}

// Both words must match, so an END of some other block does not close this one. The widths of 63
// leave room for the terminating zero in the buffers.
bool BlockEnd(const std::string& line, const char* second) {
  char w1[64] = {0}, w2[64] = {0};
  if (std::sscanf(line.c_str(), "%63s %63s", w1, w2) < 1) return false;
  return Starts(Upper(w1), "END") && Starts(Upper(w2), second);
}

// Replaces the zoom history even when the block turns out empty; the current zoom is then kept.
// The first row is the current zoom, the rows after it are the history from newest to oldest.
void ZoomBlock(FILE* f, QoTGxMapAttributes* a) {
  QoErr e;
  if (a->zoomHistory) QoUtStackDelete(a->zoomHistory, e);
  a->zoomHistory = QoUtStackCreate(4 * sizeof(double), e);
  std::vector<std::array<double, 4>> rows;
  std::string line;
  // Takes the rest of the BEGIN line, which Word left in the stream, so that the loop starts on
  // the first row.
  Line(f, line);
  while (Line(f, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    if (BlockEnd(line, "ZOOMBOUNDS")) break;
    std::array<double, 4> z;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &z[0], &z[1], &z[2], &z[3]) == 4)
      rows.push_back(z);
  }
  if (rows.empty()) return;
  std::copy(rows[0].begin(), rows[0].end(), a->zoom);
  // the second line on top: pushed last
  for (size_t k = rows.size(); k-- > 1;) QoUtStackPush(a->zoomHistory, rows[k].data(), e);
}

}  // namespace

// ---- layers
int QoGxMapLayerCompare(const void* x, const void* y) {
  auto* a = static_cast<const QoTGxMapLayer*>(x);
  auto* b = static_cast<const QoTGxMapLayer*>(y);
  const char* s = a->displayName ? a->displayName : a->fileName;
  const char* t = b->displayName ? b->displayName : b->fileName;
  if (!s || !t) return 1;
  int c = std::strcmp(s, t);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The list is sorted and is given the free function, so a layer added to it belongs to it and must
// not be freed separately.
QoTList* QoGxMapLayerListNew(QoErr& err) {
  return QoUtListCreate(QoGxMapLayerFree, QoGxMapLayerCompare, QO_LIST_SORTED, err);
}

void QoGxMapLayerFree(void* p, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTGxMapLayer*>(p);
  if (!l) return;
  QoMMemFree(l->fileName, err);
  QoMMemFree(l->displayName, err);
  // Only a layer whose segment was made deletes it; for others segId is not to be relied on.
  if (l->made) QoGxSegDelete(l->segId);
  QoUtListDelete(l->children, err);
  QoMMemFree(l, err);
}

// Deep copy, children included, that keeps the source's comparison and list type; null gives null.
// The caller owns the result.
QoTList* QoGxMapLayerListCopy(const QoTList* src) {
  if (!src) return nullptr;
  QoErr e;
  QoTList* out = QoUtListCreate(QoGxMapLayerFree, src->cmpFn, src->type, e);
  for (int32_t i = 1; out && i <= src->count; ++i) {
    auto* l =
        static_cast<const QoTGxMapLayer*>(QoUtListGetNthEntry(i, const_cast<QoTList*>(src), e));
    auto* c = QoMMemNew<QoTGxMapLayer>(e);
    if (!l || !c) continue;
    c->fileName = l->fileName ? QoUtFileNewText(l->fileName) : nullptr;
    c->displayName = l->displayName ? QoUtFileNewText(l->displayName) : nullptr;
    // The segment id and its made flag are deliberately not carried over here: with both, freeing
    // the two layers would delete the same segment twice.
    c->shown = l->shown, c->color = l->color;
    c->children = QoGxMapLayerListCopy(l->children);
    QoUtListAddEntry(c, out, e);
  }
  return out;
}

// ---- MapAttributes
void QoGxMapAttrLoad(FILE* f, QoTGxMapAttributes* a, QoErr& err) {
  err = 0;
  if (!f || !a) {
    err = QO_GX_ERR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  FreeInlays(a);
  QoMMemFree(a->backgroundImage, err);
  a->backgroundImage = nullptr;
  // The background name waits here until the closing words have been seen, so a block that is cut
  // off leaves the record with no background picture.
  std::string bg, w;
  bool ended = false;
  while (Word(f, w)) {
    std::string u = Upper(w);
    if (u[0] == '#') {
      std::string rest;
      // If the comment word was the last on its line, this reads just the newline that Word put
      // back.
      Line(f, rest);
      continue;
    }
    if (u == "END") {
      if (Word(f, w) && Starts(Upper(w), "MAPATTRIBUTES")) {
        ended = true;
        break;
      }
      continue;
    }
    if (u == "BEGIN") {
      if (!Word(f, w)) break;
      std::string b = Upper(w);
      if (Starts(b, "IMAGEINLAYS")) {
        std::string line;
        Line(f, line);
        while (Line(f, line)) {
          size_t i = line.find_first_not_of(" \t");
          if (i == std::string::npos || line[i] == '#') continue;
          if (BlockEnd(line, "IMAGEINLAYS")) break;
          InlayLine(line, a);
        }
      } else if (Starts(b, "ZOOMBOUNDS")) {
        ZoomBlock(f, a);
      }
      // Other BEGIN lines are passed over with their second word, and what follows them is read as
      // ordinary keywords.
      continue;
    }
    // The keywords are matched as prefixes, so the order of the tests counts: PROJECTIONALTITUDE
    // has to come before PROJECTION, or the altitude would be read as a projection name.
    QoTGxProjection& p = a->proj;
    if (Starts(u, "CENTERLATITUDE"))
      Number(f, p.centerLat);
    else if (Starts(u, "CENTERLONGITUDE"))
      Number(f, p.centerLon);
    else if (Starts(u, "PROJECTIONALTITUDE"))
      Number(f, p.altitude);
    else if (Starts(u, "FIELDOFVIEW")) {
      // The file holds degrees and the record radians: 60 becomes about 1.0472. Starting from the
      // present value in degrees lets an unreadable number leave the field of view as it was,
      // apart from rounding.
      double deg = p.fov / 0.017453292519943295;
      Number(f, deg);
      p.fov = deg * 0.017453292519943295;
    } else if (Starts(u, "EQUATORIALRADIUS"))
      Number(f, p.eqRadius);
    else if (Starts(u, "LATLONSPACING")) {
      Number(f, a->latSpacing);
      // One keyword sets both spacings; a LatSpacing or LonSpacing later in the block still
      // overrides its own half.
      a->lonSpacing = a->latSpacing;
    } else if (Starts(u, "LATSPACING"))
      Number(f, a->latSpacing);
    else if (Starts(u, "LONSPACING"))
      Number(f, a->lonSpacing);
    else if (Starts(u, "LATLONLINECOLOR"))
      Integer(f, a->gridColor);
    else if (Starts(u, "SHOWIMAGEEXTENTS"))
      Flag(f, a->showImageExtents);
    else if (Starts(u, "IMAGEEXTENTLINECOLOR"))
      Integer(f, a->imageExtentColor);
    else if (Starts(u, "IMAGEEXTENTLINESTYLE"))
      Integer(f, a->imageExtentStyle);
    else if (Starts(u, "IMAGEEXTENTLINEWIDTH"))
      Number(f, a->imageExtentWidth);
    else if (Starts(u, "SHOWIMAGENAMES"))
      Flag(f, a->showImageNames);
    else if (Starts(u, "IMAGENAMEFONT"))
      Integer(f, a->imageNameFont);
    else if (Starts(u, "PROJECTION")) {
      // A word that matches no projection leaves the code unchanged, whereas an unknown resolution
      // word falls back to 0.
      if (!Word(f, w)) break;
      std::string v = Upper(w);
      for (int k = 0; k < 10; ++k)
        if (Starts(v, kProjWords[k])) {
          p.code = kProjCodes[k];
          break;
        }
    } else if (Starts(u, "RESOLUTION")) {
      if (!Word(f, w)) break;
      std::string v = Upper(w);
      a->resolution = 0;  // an unknown word: very low
      static const std::pair<const char*, int32_t> kRes[] = {{"VERYLOW", 0},  {"LOW", 1},
                                                             {"MEDIUM", 2},   {"HIGH", 3},
                                                             {"VERYHIGH", 4}, {"SUPERHIGH", 5}};
      for (auto [word, r] : kRes)
        if (Starts(v, word)) {
          a->resolution = r;
          break;
        }
    } else if (Starts(u, "LATLONLINES"))
      Flag(f, a->showGrid);
    else if (u == "TEXTUREMAPNAME" || u == "BACKGROUNDIMAGEFILE") {
      std::string v;
      if (Word(f, v)) bg = v;
    } else if (u == "BACKGROUNDCOLOR")
      Integer(f, a->background);
    else if (Starts(u, "SUBSOLARPOINT"))
      Flag(f, a->subSolarPoint);
    else if (Starts(u, "SOLARTERMINATOR"))
      Flag(f, a->solarTerminator);
    else if (Starts(u, "COORDINATESYS")) {
      if (!Word(f, w)) break;
      std::string v = Upper(w);
      // TrueECI counts only when the environment variable PYX_TRUE_ECI is set; without it, as with
      // unknown words, the system stays what it was.
      if (v == "ECF")
        p.coordSys = 0;
      else if (v == "ECI")
        p.coordSys = 1;
      else if (v == "TRUEECI" && std::getenv("PYX_TRUE_ECI"))
        p.coordSys = 2;
    } else if (Starts(u, "ZOOMED"))
      YesOn(f, a->zoomed);
    else if (Starts(u, "OBJLABELS"))
      Flag(f, a->objLabels);
    else if (Starts(u, "SWAPMAPRESOLUTION"))
      YesOn(f, a->swapResolution);
    else if (Starts(u, "VLOWTOLOWSWAPDIST"))
      Number(f, a->swapDist[0]);
    else if (Starts(u, "LOWTOMEDIUMSWAPDIST"))
      Number(f, a->swapDist[1]);
    else if (Starts(u, "MEDIUMTOHIGHSWAPDIST"))
      Number(f, a->swapDist[2]);
    else if (Starts(u, "HIGHTOVHIGHSWAPDIST"))
      Number(f, a->swapDist[3]);
    else if (Starts(u, "VHIGHTOSHIGHSWAPDIST"))
      Number(f, a->swapDist[4]);
  }
  if (ended && !bg.empty()) {
    // Puts back the extension that saving cuts off: "Earth" in the file becomes "Earth.bmp" in the
    // record.
    if (!EndsBmp(bg)) bg += ".bmp";
    a->backgroundImage = QoUtFileNewText(bg.c_str());
  }
}

// Appends the block at the end of the file, in a form that QoGxMapAttrLoad reads back. The record
// is not changed, which is why the zoom history is walked on a copy.
void QoGxMapAttrSave(FILE* f, const QoTGxMapAttributes* a, QoErr& err) {
  err = 0;
  if (!f || !a) {
    err = QO_GX_ERR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  std::fseek(f, 0, SEEK_END);
  // Pads the keyword to 21 columns. The longest one used here has 20 characters, so a blank
  // remains before the value; a keyword of 21 or more would run into it and be read as one word.
  auto kw = [&](const char* k) { std::fprintf(f, "            %-21s", k); };
  auto num = [&](const char* k, double v) { kw(k), std::fprintf(f, "%lf\n", v); };
  auto integer = [&](const char* k, int32_t v) { kw(k), std::fprintf(f, "%d\n", v); };
  auto onoff = [&](const char* k, int32_t v) { kw(k), std::fprintf(f, "%s\n", v ? "On" : "Off"); };
  const QoTGxProjection& p = a->proj;
  std::fprintf(f, "\n        BEGIN MapAttributes\n");
  num("CenterLatitude", p.centerLat);
  num("CenterLongitude", p.centerLon);
  num("ProjectionAltitude", p.altitude);
  num("FieldOfView", p.fov * 57.29577951308232);
  num("EquatorialRadius", p.eqRadius);
  integer("BackgroundColor", a->background);
  onoff("LatLonLines", a->showGrid);
  num("LatSpacing", a->latSpacing);
  num("LonSpacing", a->lonSpacing);
  integer("LatLonLineColor", a->gridColor);
  onoff("ShowImageExtents", a->showImageExtents);
  integer("ImageExtentLineColor", a->imageExtentColor);
  integer("ImageExtentLineStyle", a->imageExtentStyle);
  num("ImageExtentLineWidth", a->imageExtentWidth);
  onoff("ShowImageNames", a->showImageNames);
  integer("ImageNameFont", a->imageNameFont);
  // A code outside 0 to 9 is written as EquidistantCylindrical, so the table is never read past
  // its ends.
  const char* pname = p.code >= 0 && p.code <= 9 ? kProjNames[p.code] : "EquidistantCylindrical";
  kw("Projection"), std::fprintf(f, "%s\n", pname);
  kw("Resolution"),
      std::fprintf(
          f, "%s\n",
          QoGxMaResolutionWord(a->resolution) ? QoGxMaResolutionWord(a->resolution) : "Low");
  onoff("SubSolarPoint", a->subSolarPoint);
  onoff("SolarTerminator", a->solarTerminator);
  kw("CoordinateSys"), std::fprintf(f, "%s\n",
                                    p.coordSys == 1   ? "ECI"
                                    : p.coordSys == 2 ? "TrueECI"
                                                      : "ECF");
  if (a->backgroundImage) {
    std::string b = a->backgroundImage;
    // Cuts four characters without looking at them, relying on the name ending in ".bmp" as the
    // loader leaves it.
    if (b.size() >= 4) b.resize(b.size() - 4);
    kw("BackgroundImageFile"), std::fprintf(f, "%s\n", b.c_str());
  }
  QoErr e;
  if (a->inlays && a->inlays->count > 0) {
    std::fprintf(f, "\n            Begin ImageInlays\n");
    for (int32_t i = 1; i <= a->inlays->count; ++i) {
      auto* img = static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, a->inlays, e));
      if (!img || !img->fileName) continue;
      // The background picture may also be in the inlay list; it already has its own keyword above
      // and would otherwise load a second time as an inlay.
      if (a->backgroundImage && std::strcmp(img->fileName, a->backgroundImage) == 0) continue;
      std::string n = img->storedName ? img->storedName : img->fileName;
      if (EndsBmp(n)) n.resize(n.size() - 4);
      // quoted: names may hold blanks
      std::fprintf(f, "                \"%s\"", n.c_str());
      // the extent stays in the scenario only where the picture's position file cannot hold it
      if (QoGxMaImageSyncPos(img))
        std::fprintf(f, " %f %f %f %f", img->south, img->west, img->north, img->east);
      std::fprintf(f, "\n");
    }
    std::fprintf(f, "            End ImageInlays\n");
  }
  std::fprintf(f, "            Begin ZoomBounds\n");
  std::fprintf(f, "                %lf %lf %lf %lf\n", a->zoom[0], a->zoom[1], a->zoom[2],
               a->zoom[3]);
  uint32_t depth = a->zoomHistory ? QoUtStackDepth(a->zoomHistory, e) : 0;
  // Popping is how the rows are read, so a copy is emptied instead of the record's stack. With
  // current zoom A and a history of B on top of C, the file gets A, B, C; ZoomBlock takes A as the
  // zoom and pushes C, then B, which restores the order.
  if (depth) {
    QoTStack* copy = QoUtStackCreate(4 * sizeof(double), e);
    QoUtStackAssign(a->zoomHistory, copy, e);
    double z[4];
    for (uint32_t k = 0; k < depth; ++k) {
      QoUtStackPop(copy, z, e);
      std::fprintf(f, "                %lf %lf %lf %lf\n", z[0], z[1], z[2], z[3]);
    }
    QoUtStackDelete(copy, e);
  }
  std::fprintf(f, "            End ZoomBounds\n");
  // Derived from the depth of the history rather than from a->zoomed.
  kw("Zoomed"), std::fprintf(f, "%s\n", depth ? "Yes" : "No");
  kw("SwapMapResolution"), std::fprintf(f, "%s\n", a->swapResolution ? "Yes" : "No");
  static const char* const kSwap[] = {"VLowToLowSwapDist", "LowToMediumSwapDist",
                                      "MediumToHighSwapDist", "HighToVHighSwapDist",
                                      "VHighToSHighSwapDist"};
  for (int k = 0; k < 5; ++k) num(kSwap[k], a->swapDist[k]);
  std::fprintf(f, "\n        END MapAttributes\n");
}

// ---- Maps
void QoGxMapsSave(FILE* f, const QoTList* layers, QoErr& err) {
  err = 0;
  if (!f) {
    err = QO_GX_ERR;
    return;
  }
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "\n        BEGIN Maps\n");
  // The lambda gets itself as an argument because it cannot name itself. Children follow their
  // parent with nothing to mark the level; the tree is regained later, when QoGxMaResolveMapList
  // looks the names up in the layers found.
  auto write = [&](auto&& self, const QoTList* l) -> void {
    QoErr e;
    for (int32_t i = 1; l && i <= l->count; ++i) {
      auto* m =
          static_cast<const QoTGxMapLayer*>(QoUtListGetNthEntry(i, const_cast<QoTList*>(l), e));
      if (!m) continue;
      const char* n = m->displayName ? m->displayName : m->fileName ? m->fileName : "";
      // quoted: display names hold blanks
      std::fprintf(f, "            \"%s\"    %s %d\n", n, m->shown ? "Yes" : "No", m->color);
      self(self, m->children);
    }
  };
  write(write, layers);
  std::fprintf(f, "        END Maps\n");
}

// Expects the stream to stand after "BEGIN Maps", since BEGIN has no special meaning here and
// would be taken for a layer name. An existing list is emptied and refilled, a missing one is
// created; the caller owns it.
void QoGxMapsLoad(FILE* f, QoTList** layers, QoErr& err) {
  err = 0;
  if (!f || !layers) {
    err = QO_GX_ERR;
    return;
  }
  if (!*layers) *layers = QoGxMapLayerListNew(err);
  if (!*layers) return;
  QoUtListClear(*layers, err);
  std::string w;
  bool any = false;
  while (Word(f, w)) {
    std::string u = Upper(w);
    // Comments are recognised only before the first layer; after that a word beginning with # is a
    // name.
    if (!any && u[0] == '#') {
      std::string rest;
      Line(f, rest);
      continue;
    }
    if (Starts(u, "END")) {
      std::string w2;
      if (!Word(f, w2) || Starts(Upper(w2), "MAPS")) return;
    }
    // the name: quoted (several words) or one word, as older files write it
    std::string name = w;
    if (!name.empty() && name[0] == '"') {
      name.erase(0, 1);
      // Joins the words with one blank until a closing quote, so a run of blanks inside a name
      // shrinks to one. The limit of 1024 characters stops an unclosed quote from swallowing the
      // rest of the file.
      while (name.empty() || name.back() != '"') {
        std::string more;
        if (!Word(f, more)) return;
        name += " " + more;
        if (name.size() > 1024) return;
      }
      name.pop_back();
    }
    QoErr e;
    auto* l = QoMMemNew<QoTGxMapLayer>(e);
    if (!l) return;
    l->displayName = QoUtFileNewText(name.c_str());
    std::string yn;
    // Anything but a word beginning with YES means not shown.
    if (Word(f, yn)) l->shown = Starts(Upper(yn), "YES") ? 1 : 0;
    Integer(f, l->color);
    QoUtListAddEntry(l, *layers, e);
    any = true;
  }
}

namespace {
// Searches depth first, a layer before its children, for an exact, case-sensitive display name.
// The result still belongs to the list.
QoTGxMapLayer* FindLayer(QoTList* l, const char* name) {
  QoErr e;
  for (int32_t i = 1; l && i <= l->count; ++i) {
    auto* m = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, l, e));
    if (m && m->displayName && std::strcmp(m->displayName, name) == 0) return m;
    if (QoTGxMapLayer* c = m ? FindLayer(m->children, name) : nullptr) return c;
  }
  return nullptr;
}
void ClearShown(QoTList* l) {
  QoErr e;
  for (int32_t i = 1; l && i <= l->count; ++i) {
    auto* m = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, l, e));
    if (!m) continue;
    m->shown = 0;
    ClearShown(m->children);
  }
}
// A layer with children passes its shown flag, though not its colour, to the first child as well.
void Apply(QoTGxMapLayer* found, const QoTGxMapLayer* saved) {
  found->shown = saved->shown;
  found->color = saved->color;
  QoErr e;
  if (found->children && found->children->count > 0)
    static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(1, found->children, e))->shown = saved->shown;
}
}  // namespace

// Builds a new list, owned by the caller, with the available layers and the user's saved choices;
// neither input is changed. With nothing saved, the available layers keep their own flags.
// Otherwise just the saved layers that are shown get switched on, and saved names that match
// nothing are dropped.
QoTList* QoGxMaResolveMapList(const QoTList* saved, const QoTList* available, QoErr& err) {
  err = 0;
  QoTList* out = QoGxMapLayerListCopy(available);
  if (!out) out = QoGxMapLayerListNew(err);
  if (!saved || saved->count == 0 || !out) return out;
  // Must come before the saved choices are applied, so that a layer the user did not save as shown
  // is not left on by the scanned list.
  ClearShown(out);
  static const std::pair<const char*, const char*> kOld[] = {
      {"CONTINENTS", "RWDB2_Coastlines"},
      {"COUNTRIES", "RWDB2_International_Borders"},
      {"ISLANDS", "RWDB2_Islands"},
      {"LAKES", "RWDB2_Lakes"},
      {"WDB2CONTSISLANDSLAKES", "RWDB2_Coastlines"},
      {"WDB2CONTSISLANDSLAKES", "RWDB2_Islands"},
      {"WDB2CONTSISLANDSLAKES", "RWDB2_Lakes"},
      {"WDB2POLITICALBORDERS", "RWDB2_International_Borders"},
      {"WDB2RIVERS", "RWDB2_Rivers"},
      {"WDB2STATEBORDERS", "RWDB2_Provincial_Borders"}};
  QoErr e;
  for (int32_t i = 1; i <= saved->count; ++i) {
    auto* s =
        static_cast<const QoTGxMapLayer*>(QoUtListGetNthEntry(i, const_cast<QoTList*>(saved), e));
    if (!s || s->shown != 1 || !s->displayName) continue;
    if (QoTGxMapLayer* found = FindLayer(out, s->displayName)) {
      Apply(found, s);
      continue;
    }
    std::string u = Upper(s->displayName);
    // No break after a match, because one old name can stand for several layers:
    // WDB2CONTSISLANDSLAKES switches on coastlines, islands and lakes.
    for (auto [old, now] : kOld)
      if (u == old)
        if (QoTGxMapLayer* found = FindLayer(out, now)) Apply(found, s);
  }
  return out;
}

const char* QoGxMaResolutionWord(int32_t r) { return r >= 0 && r <= 5 ? kResWords[r] : nullptr; }

// Unlike QoGxMaResolutionWord, which returns null outside 0 to 5, this gives the lowest name and
// sets the error.
const char* QoGxMaResolutionName(int32_t r, QoErr& err) {
  static const char* const k[] = {"vlow", "low", "med", "high", "vhigh", "shigh"};
  err = 0;
  if (r >= 0 && r <= 5) return k[r];
  err = QO_MAP_ERR_ATTR;
  return k[0];
}

// Ground distance between a pixel and its right-hand neighbour in the current window, so the
// caller has to make the right window current first. The default body serves when the projection
// has none.
double QoGxMapPixelDistance(const QoTGxMapGfx* g, QoErr& err) {
  err = 0;
  QoTGxWindow* w = QoGxCurrentWindow();
  const QoTGxProjection* p = g && g->attr ? &g->attr->proj : nullptr;
  double W = w->clientWidth, H = w->clientHeight;
  // The centre is tried first, then edges and corners, since the centre may lie off the projected
  // globe. The right-hand points stop at W - 2 so that the neighbour is still inside: at a width
  // of 800 they are pixels 798 and 799.
  const double pts[9][2] = {{W / 2, H / 2}, {W - 2, H / 2}, {0, H / 2},
                            {W / 2, 0},     {W / 2, H - 1}, {0, 0},
                            {W - 2, 0},     {0, H - 1},     {W - 2, H - 1}};
  QoErr e;
  QoTAsCentBody* cb = p && p->body ? p->body : QoAsCbGetDefault(e);
  for (const auto& pt : pts) {
    double lat[2], lon[2];
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
      // Undoes the window transform: with offset 400 and scale 2, pixel 500 gives 50. Without a
      // projection these map coordinates are themselves taken as longitude and latitude in
      // degrees.
      double mx = (pt[0] + k - w->xOffset) / w->xScale, my = (pt[1] - w->yOffset) / w->yScale;
      ok = p ? QoGxMaInverse(p, mx, my, &lat[k], &lon[k]) == 1 : (lat[k] = my, lon[k] = mx, true);
    }
    if (!ok || !cb || !cb->FuncTable) continue;
    const double d2r = 0.017453292519943295;
    return QoAsCbDistanceDetic(cb, lat[0] * d2r, lon[0] * d2r, lat[1] * d2r, lon[1] * d2r, e);
  }
  err = QO_GX_ERR;
  return 0.0;
}

// Returns 1 only when the resolution changed. A negative scale asks for a measurement, which
// leaves the map's window current; a failed one changes nothing.
int32_t QoGxMapPickResolution(QoTGxMapEntry* m, double scale) {
  if (!m || !m->gfx || !m->gfx->attr) return 0;
  QoTGxMapAttributes* a = m->gfx->attr;
  if (!a->swapResolution) return 0;
  double s = scale;
  if (s < 0) {
    QoErr e;
    if (m->window) QoGxSetCurrentWindow(m->window);
    s = QoGxMapPixelDistance(m->gfx, e);
    if (e) return 0;
  }
  a->lastScale = s;
  // The distances must fall from D[0] to D[4] for the bands to join without gaps, and each upper
  // bound belongs to its band. With 1000, 500, 200, 100, 50, a scale of 300 lies above D[2] and
  // not above D[1], giving 2. A scale of 0 or beyond vlowLimit keeps the present resolution.
  const double* D = a->swapDist;
  int32_t r = a->resolution;
  if (s > D[0] && s <= a->vlowLimit)
    r = 0;
  else if (s > D[1] && s <= D[0])
    r = 1;
  else if (s > D[2] && s <= D[1])
    r = 2;
  else if (s > D[3] && s <= D[2])
    r = 3;
  else if (s > D[4] && s <= D[3])
    r = 4;
  else if (s > 0 && s <= D[4])
    r = 5;
  if (r == a->resolution) return 0;
  a->resolution = r;
  return 1;
}

// The caller owns the record, which starts with an empty inlay list of its own; null when the copy
// cannot be made.
QoTGxMapAttributes* QoGxMaAttrNewDefault(QoErr& err) {
  QoTGxMapAttributes* a = QoGxMapAttrCopy(nullptr, err);
  if (!a) return nullptr;
  QoErr e;
  // no body yet: the Application makes its record before the central bodies are loaded, and
  // asking for the default here would make a built-in Earth beside the one loaded later;
  // a record without a body takes the default body where it is used
  a->proj.eqRadius = 6378000.0;  // the Application's record keeps this radius
  a->inlays = QoUtListCreate(QoGxMaImageFree, nullptr, QO_LIST_APPEND, e);
  a->ownsInlays = 1;
  return a;
}

void QoGxMaLayersBuild(QoTGxMapAttributes* a, const char* mapDir, const char* hiResDir,
                       QoErr& err) {
  err = 0;
  if (!a || !mapDir) {
    err = QO_GX_ERR;
    return;
  }
  // A working list: QoGxMaResolveMapList copies from it, so it can be deleted once the result
  // exists.
  QoTList* found = QoGxMapLayerListNew(err);
  if (!found) return;
  QoGxMapsScanMapDirs(mapDir, hiResDir, found, err);
  // A map that names no layers at all (a new scenario's, the Application's first record, a
  // file without a Maps block) shows the default map's: coastlines, borders, islands, lakes.
  // A list that names layers, even none shown, is the user's choice and stays as it is.
  QoErr e;
  QoTList* defaults = nullptr;
  if (!a->layers || a->layers->count == 0) {
    // The defaults are put in the form of a saved list and take the same route as a user's choice,
    // so a default layer that was not found on disk simply does not appear.
    defaults = QoGxMapLayerListNew(e);
    static const std::pair<const char*, int32_t> kDefault[] = {{"RWDB2_Coastlines", 1},
                                                               {"RWDB2_International_Borders", 8},
                                                               {"RWDB2_Islands", 1},
                                                               {"RWDB2_Lakes", 4}};
    for (int32_t i = 0; defaults && i < static_cast<int32_t>(std::size(kDefault)); ++i) {
      auto* l = QoMMemNew<QoTGxMapLayer>(e);
      if (!l) break;
      l->displayName = QoUtFileNewText(kDefault[i].first);
      l->shown = 1;
      l->color = kDefault[i].second;
      QoUtListAddEntry(l, defaults, e);
    }
  }
  QoTList* resolved = QoGxMaResolveMapList(defaults ? defaults : a->layers, found, err);
  if (defaults) QoUtListDelete(defaults, e);
  QoUtListDelete(found, e);
  if (!resolved) return;
  // The old list goes only now, since it was the input of the step above; if that step fails, the
  // record keeps it.
  if (a->layers) QoUtListDelete(a->layers, e);
  a->layers = resolved;
}

void QoGxMaLoadCbImages(const char* home, QoTGxMapAttributes* a, QoErr& err) {
  err = 0;
  if (!a) {
    err = QO_GX_ERR;
    return;
  }
  QoErr e;
  // Lists that already exist are passed to the scans as they are, not made anew.
  if (!a->pixmapNames) a->pixmapNames = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  if (!a->imageNames) a->imageNames = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoGxMapsScanPixmaps(home, a->pixmapNames, err);
  QoGxMapsScanImages(home, a->imageNames, e);
  // An error from the pixmap scan takes precedence over one from the image scan, which runs either
  // way.
  if (!err) err = e;
}

// Registers how a layer list is deleted and copied. The lambda adapts QoUtListDelete to a function
// without an error argument, so a failure there is not reported.
void QoGxMaAttrInstall() {
  QoGxMapSetLayerListFree(
      [](QoTList* l) {
        QoErr e;
        QoUtListDelete(l, e);
      },
      QoGxMapLayerListCopy);
}
