/*
 * Holds map notes as wrapped items that carry their own draw and free functions, so the lists are
 * drawn and emptied without knowing what an item is. Loading scans words for text blocks and File
 * lines, and follows a named file by recursion; one Reader takes the target set and the visited
 * paths through all levels. Saving formats the texts first, then tries the annotation file, and
 * only after that decides whether the section gets a File line or the texts themselves. Lines and
 * areas are drawn but take no part in reading or writing.
 */
#include "maps/QoGxMaAnnot.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr double kD2R = 0.017453292519943295;
constexpr double kR2D = 57.29577951308232;
// Annotation files naming further files: deeper than this is no set of notes but a loop.
constexpr int kMaxDepth = 8;

std::string Upper(std::string s) {
  for (char& c : s) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  return s;
}
// A word shorter than the key compares unequal, so "LA" does not start with "LAT", while
// "LATITUDE" does.
bool Starts(const std::string& w, const char* k) { return w.compare(0, std::strlen(k), k) == 0; }

void SkipLine(FILE* f) {
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
  }
}
// The rest of the line, without the blanks around it.
std::string RestOfLine(FILE* f) {
  std::string s;
  px::readLine(f, s);
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}
// The next word; a word beginning with '#' passes over the rest of its line.
bool Word(FILE* f, std::string& w) {
  while (QoDbReadWord(f, w)) {
    if (w[0] != '#') return true;
    SkipLine(f);
  }
  return false;
}
// The word is consumed even when it is no number; v then keeps its old value, as it does for
// infinities and NaN. Digits followed by other characters count up to where the number ends.
void Number(FILE* f, double& v) {
  std::string w;
  if (!Word(f, w)) return;
  char* end = nullptr;
  const double d = std::strtod(w.c_str(), &end);
  if (end != w.c_str() && std::isfinite(d)) v = d;
}
void Integer(FILE* f, int32_t& v) {
  double d = v;
  Number(f, d);
  // The bounds lie inside the int32_t range, so the conversion is defined; it cuts towards zero,
  // and "3.7" gives 3.
  if (d > -2e9 && d < 2e9) v = int32_t(d);
}

std::string Folder(const std::string& path) {
  const size_t s = path.find_last_of('/');
  // A file directly under the root keeps "/" as its folder; a bare name gives an empty folder,
  // which Join takes as no folder at all.
  return s == std::string::npos ? std::string() : path.substr(0, s == 0 ? 1 : s);
}
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || px::isAbsolute(name)) return px::toNative(name);
  return dir + (dir.back() == '/' ? "" : "/") + px::toNative(name);
}

char* Dup(const char* t) { return t ? QoUtFileNewText(t) : nullptr; }

// ---- items
void FreeText(void* p, QoErr& err) {
  auto* t = static_cast<QoTGxMaTextAnnot*>(p);
  if (!t) return;
  QoMMemFree(t->text, err);
  QoMMemFree(t, err);
}
// Lines and areas: the item with its two arrays.
template <class T>
void FreePoints(void* p, QoErr& err) {
  auto* l = static_cast<T*>(p);
  if (!l) return;
  QoMMemFree(l->first, err);
  QoMMemFree(l->second, err);
  QoMMemFree(l, err);
}
// The free function of all three lists. The inner item goes first, since its own free function is
// reached through the wrapper.
void FreeWrapper(void* p, QoErr& err) {
  auto* w = static_cast<QoTGxMaAnnotItem*>(p);
  if (!w) return;
  if (w->free) w->free(w->item, err);
  QoMMemFree(w, err);
}

void DrawText(void* p, const QoTGxProjection* proj, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTGxMaTextAnnot*>(p);
  if (!t || !t->text) return;
  QoGxSetTextColor(t->color);
  // Latitude/longitude items keep radians with the latitude in `second`, while the drawing call
  // takes degrees with the latitude first. A kind that is neither of the two named here is drawn
  // as pixels.
  if (t->kind == QO_ANNOT_LATLON)
    QoGxAddLatLonTextEx(t->second * kR2D, t->first * kR2D, t->text, t->font, proj);
  else if (t->kind == QO_ANNOT_XY)
    QoGxAddTextEx(t->first, t->second, t->text, t->font);
  else
    QoGxAddPixelTextEx(t->first, t->second, t->text, t->font);
}

// Latitudes (second) and longitudes (first) in degrees from radians.
void Degrees(const double* first, const double* second, int32_t n, std::string& buf, double*& lat,
             double*& lon) {
  // Both arrays share one allocation: for n = 3 the latitudes are doubles 0 to 2 and the
  // longitudes 3 to 5. The pointers hold only while the caller keeps `buf` alive and unchanged.
  buf.resize(sizeof(double) * 2 * size_t(n));
  lat = reinterpret_cast<double*>(buf.data());
  lon = lat + n;
  for (int32_t i = 0; i < n; ++i) lat[i] = second[i] * kR2D, lon[i] = first[i] * kR2D;
}

// Lines and areas alike: their colour and width, then the points by their kind.
template <class T, bool kArea>
void DrawPoints(void* p, const QoTGxProjection* proj, QoErr& err) {
  err = 0;
  auto* l = static_cast<T*>(p);
  if (!l || l->count < 1) return;
  QoGxSetFillColor(l->color);
  QoGxSetLineColor(l->color);
  if (kArea) QoGxSetFillStyle(0);
  QoGxSetLineWidth(l->width);
  if (l->kind == QO_ANNOT_XY) {
    kArea ? QoGxAddPolygon(l->first, l->second, l->count)
          : QoGxAddPolyline(l->first, l->second, l->count);
  } else if (l->kind == QO_ANNOT_PIXEL) {
    kArea ? QoGxAddPixelPolygon(l->first, l->second, l->count)
          : QoGxAddPixelPolyline(l->first, l->second, l->count);
  } else {
    std::string buf;
    double *lat, *lon;
    Degrees(l->first, l->second, l->count, buf, lat, lon);
    if (kArea)
      QoGxAddLatLonArea(lat, lon, l->count, 0, 0, proj);
    else
      QoGxAddLatLonPolyline(lat, lon, l->count, 0, 0, proj);
  }
}

// Takes over `item` whatever happens: when the wrapper cannot be made, the item is freed here with
// a separate error variable, so that `err` is not overwritten. A caller must not free the item
// afterwards.
QoTGxMaAnnotItem* Wrap(void* item, QoTGxMaAnnotDrawFn draw, QoTGxMaAnnotFreeFn free, QoErr& err) {
  auto* w = QoMMemNew<QoTGxMaAnnotItem>(err);
  if (!w) {
    QoErr e;
    free(item, e);
    return nullptr;
  }
  w->item = item, w->draw = draw, w->free = free;
  return w;
}

double* Copy(const double* v, int32_t n, QoErr& err) {
  // A count of 0 still asks for one element, so that null means a failed allocation and not an
  // empty array.
  auto* c = static_cast<double*>(QoMMemAlloc(size_t(n > 0 ? n : 1), sizeof(double), err));
  if (c && n > 0) std::memcpy(c, v, sizeof(double) * size_t(n));
  return c;
}

// ---- reading
struct Reader {
  QoTGxMaAnnotSet* set;
  std::set<std::string> visited;  // real paths of the files read so far
};

// Declared ahead because the readers call each other: a stream leads to text blocks and File
// lines, and a File line leads to another stream.
void ReadStream(FILE* f, const std::string& base, int depth, Reader& r);

// A File line: the named file read into the set once, and kept as the set's file.
void ReadFileLine(FILE* f, const std::string& base, int depth, Reader& r) {
  const std::string name = RestOfLine(f);
  if (name.empty()) return;
  const std::string path = Join(base, name);
  // This form is the key in `visited`, the path that is opened and the base for names inside the
  // file; `path` serves the messages only.
  const std::string real = QoGxMaRealPath(px::resolve(path));
  if (r.visited.count(real)) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, path.c_str(),
                  "the annotation file names itself or a file that names it: read once");
    return;
  }
  // The starting stream has depth 0 and a file it names is read at depth 1, so files down to depth
  // 8 are read and a File line inside one of those is refused.
  if (depth >= kMaxDepth) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, path.c_str(),
                  "annotation files nest too deep: this one is not read");
    return;
  }
  int32_t kind = 0;
  FILE* g = QoUtFileIsReadable(real.c_str(), &kind) && kind == QO_FILE_KIND_FILE
                ? px::openFile(real, "r")
                : nullptr;
  if (!g) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, path.c_str(),
                  "the annotation file cannot be read: passed over");
    return;
  }
  // Entered before the reading starts, so that a file naming itself is already found in the set
  // when its own File line comes up.
  r.visited.insert(real);
  ReadStream(g, Folder(real), depth + 1, r);
  std::fclose(g);
  QoErr e;
  // This runs after the recursion, so the outer file wins: when A names B, B's names are stored
  // first and then replaced by A's. Of several File lines on one level the last one stays.
  QoMMemFree(r.set->fileName, e);
  QoMMemFree(r.set->filePath, e);
  r.set->fileName = Dup(name.c_str());
  r.set->filePath = Dup(real.c_str());
}

// The lines of a text up to End Text; true when the line that ended it also ended the block.
bool ReadText(FILE* f, std::string& text, bool& any) {
  // Passes over what is left of the Begin Text line, so that the text starts on the line below it.
  SkipLine(f);
  std::string line;
  while (px::readLine(f, line)) {
    std::istringstream words(line);
    std::string w1, w2;
    // The end is known by the first two words, in either case. "End Text" answers false and the
    // block goes on to its other keys; "End TextAnnotation" answers true and closes the block too.
    if (words >> w1 >> w2 && Starts(Upper(w1), "END") && Starts(Upper(w2), "TEXT"))
      return Starts(Upper(w2), "TEXTANNOTATION");
    text += line;
    text += '\n';
    // Set for an empty line as well, which lets an empty text be told from a missing one.
    any = true;
  }
  return false;
}

void ReadTextBlock(FILE* f, const std::string& base, int depth, Reader& r) {
  int32_t kind = QO_ANNOT_LATLON, font = 0, color = 0;
  double first = 0, second = 0;
  std::string text, w;
  bool any = false;
  while (Word(f, w)) {
    const std::string u = Upper(w);
    if (u == "END") {
      if (!Word(f, w)) break;
      if (Starts(Upper(w), "TEXTANNOTATION")) break;
      continue;
    }
    // Keys are matched by their beginnings. X and Lon fill the same variable, as do Y and Lat; the
    // Coordinate key alone decides what the pair means.
    if (Starts(u, "FONT"))
      Integer(f, font);
    else if (Starts(u, "COLOR"))
      Integer(f, color);
    else if (u[0] == 'X')
      Number(f, first);
    else if (Starts(u, "LON"))
      Number(f, first);
    else if (u[0] == 'Y')
      Number(f, second);
    else if (Starts(u, "LAT"))
      Number(f, second);
    else if (Starts(u, "COORDINATE")) {
      if (!Word(f, w)) break;
      const std::string v = Upper(w);
      if (Starts(v, "LATLON"))
        kind = QO_ANNOT_LATLON;
      else if (Starts(v, "XY"))
        kind = QO_ANNOT_XY;
      else if (Starts(v, "PIXEL"))
        kind = QO_ANNOT_PIXEL;
    } else if (u == "BEGIN") {
      if (!Word(f, w)) break;
      if (Starts(Upper(w), "TEXT") && ReadText(f, text, any)) break;
    } else if (Starts(u, "FILE")) {
      // The named file is read at once, so its texts enter the list before the text of the block
      // that names it.
      ReadFileLine(f, base, depth, r);
    }
  }
  // a block without a line of text makes no item
  if (!any) return;
  // `any` vouches for at least one line feed in `text`, so there is a character to remove. Two
  // Begin Text parts in one block run together: "a" and "b" become "a\nb".
  text.pop_back();  // the line feed that the writer puts after the text
  // Converted only here because the Coordinate line may come after the numbers.
  if (kind == QO_ANNOT_LATLON) first *= kD2R, second *= kD2R;
  QoErr e = 0;
  if (QoTGxMaAnnotItem* item =
          QoGxMaAnnotTextNew(text.c_str(), first, second, kind, font, color, e))
    QoUtListAddEntry(item, r.set->texts, e);
}

// Runs to END MapAnnotations or to the end of the stream, passing over words it does not know. An
// annotation file is written without the section's BEGIN and END lines, and the same loop reads
// both forms.
void ReadStream(FILE* f, const std::string& base, int depth, Reader& r) {
  std::string w;
  while (Word(f, w)) {
    const std::string u = Upper(w);
    if (u == "END") {
      if (!Word(f, w)) return;
      if (Starts(Upper(w), "MAPANNOTATIONS")) return;
    } else if (u == "BEGIN") {
      if (!Word(f, w)) return;
      if (Starts(Upper(w), "TEXTANNOTATION")) ReadTextBlock(f, base, depth, r);
    } else if (u == "FILE") {
      ReadFileLine(f, base, depth, r);
    }
  }
}

// ---- writing
void WriteTexts(std::string& out, const QoTGxMaAnnotSet* set) {
  QoErr e = 0;
  char buf[128];
  for (int32_t i = 1; set->texts && i <= set->texts->count; ++i) {
    auto* w = static_cast<QoTGxMaAnnotItem*>(QoUtListGetNthEntry(i, set->texts, e));
    auto* t = w ? static_cast<QoTGxMaTextAnnot*>(w->item) : nullptr;
    if (!t) continue;
    out += "\n    BEGIN TextAnnotation\n";
    out += "        Coordinate      ";
    if (t->kind == QO_ANNOT_LATLON) {
      out += "LatLon\n";
      // Six decimals of a degree are kept, which is about 0.11 m along a meridian of the Earth.
      std::snprintf(buf, sizeof buf, "        Lat             %lf\n", t->second * kR2D);
      out += buf;
      std::snprintf(buf, sizeof buf, "        Lon             %lf\n", t->first * kR2D);
      out += buf;
    } else {
      // window pixels have a word of their own, so that they read back as pixels
      out += t->kind == QO_ANNOT_XY ? "XY\n" : "Pixel\n";
      std::snprintf(buf, sizeof buf, "        X               %lf\n", t->first);
      out += buf;
      std::snprintf(buf, sizeof buf, "        Y               %lf\n", t->second);
      out += buf;
    }
    std::snprintf(buf, sizeof buf, "        Font            %d\n", t->font);
    out += buf;
    std::snprintf(buf, sizeof buf, "        Color           %d\n", t->color);
    out += buf;
    out += "        Begin Text\n";
    out += t->text ? t->text : "";
    // The leading line feed ends the last line of the text, and ReadTextBlock takes it off again;
    // a text that itself ends in a line feed therefore keeps it.
    out += "\n        End Text";
    out += "\n    END TextAnnotation\n";
  }
}

// Where the set's file may be written again, or empty: beside the scenario or in the
// user's data folder, never elsewhere (a File line may name any file).
std::string WritablePath(const QoTGxMaAnnotSet* set, const char* saveDir) {
  std::string target;
  // A relative name is taken from the folder being saved to, not from where the file was read, so
  // saving a scenario into another folder puts its notes there too.
  if (px::isAbsolute(set->fileName))
    target = px::toNative(set->fileName);
  else if (saveDir && *saveDir)
    target = Join(saveDir, set->fileName);
  else
    return {};
  const std::string folder = QoGxMaRealPath(px::resolve(Folder(target)));
  std::string full = folder + "/" + target.substr(target.find_last_of('/') + 1);
  // The folder must be the save folder itself, not one below it. With saveDir "/p" and the name
  // "notes/a.ann" the folder is "/p/notes", which passes only if it lies in the user's data
  // folder.
  if (saveDir && *saveDir && folder == QoGxMaRealPath(px::resolve(saveDir))) return full;
  if (QoGxMaPathBelow(full, px::userDataDir())) return full;
  return {};
}

}  // namespace

QoTGxMaAnnotSet* QoGxMaAnnotCreate(QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTGxMaAnnotSet>(err);
  if (!s) return nullptr;
  s->texts = QoUtListCreate(FreeWrapper, nullptr, QO_LIST_APPEND, err);
  s->lines = QoUtListCreate(FreeWrapper, nullptr, QO_LIST_APPEND, err);
  s->areas = QoUtListCreate(FreeWrapper, nullptr, QO_LIST_APPEND, err);
  // QoGxMaAnnotFree passes over lists that are null, so a half-built set can go through it; its
  // error has its own variable, and the caller gets 13.
  if (!s->texts || !s->lines || !s->areas) {
    QoErr e;
    QoGxMaAnnotFree(s, e);
    err = 13;
    return nullptr;
  }
  return s;
}

void QoGxMaAnnotFree(QoTGxMaAnnotSet* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_GX_ERR;
    return;
  }
  QoMMemFree(s->fileName, err);
  QoMMemFree(s->filePath, err);
  for (QoTList* l : {s->texts, s->lines, s->areas})
    if (l) QoUtListDelete(l, err);
  QoMMemFree(s, err);
}

void QoGxMaAnnotClear(QoTGxMaAnnotSet* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_GX_ERR;
    return;
  }
  for (QoTList* l : {s->texts, s->lines, s->areas})
    if (l) QoUtListClear(l, err);
}

QoTGxMaAnnotItem* QoGxMaAnnotTextNew(const char* text, double first, double second, int32_t kind,
                                     int32_t font, int32_t color, QoErr& err) {
  err = 0;
  if (!text) return nullptr;
  auto* t = QoMMemNew<QoTGxMaTextAnnot>(err);
  if (!t) return nullptr;
  t->kind = kind, t->first = first, t->second = second, t->font = font, t->color = color;
  // If the copy fails the item still exists with a null text, which DrawText passes over and
  // WriteTexts writes as an empty one.
  t->text = QoUtFileNewText(text);
  return Wrap(t, DrawText, FreeText, err);
}

QoTGxMaAnnotItem* QoGxMaAnnotPolylineNew(const double* first, const double* second, int32_t count,
                                         int32_t kind, double width, int32_t color, QoErr& err) {
  err = 0;
  // A count of 0 is accepted and makes an item that draws nothing.
  if (!first || !second || count < 0) return nullptr;
  auto* l = QoMMemNew<QoTGxMaLineAnnot>(err);
  if (!l) return nullptr;
  l->kind = kind, l->count = count, l->width = width, l->color = color;
  l->first = Copy(first, count, err);
  l->second = Copy(second, count, err);
  return Wrap(l, DrawPoints<QoTGxMaLineAnnot, false>, FreePoints<QoTGxMaLineAnnot>, err);
}

QoTGxMaAnnotItem* QoGxMaAnnotAreaNew(const double* first, const double* second, int32_t count,
                                     int32_t kind, int32_t flag, double width, int32_t color,
                                     QoErr& err) {
  err = 0;
  if (!first || !second || count < 0) return nullptr;
  auto* a = QoMMemNew<QoTGxMaAreaAnnot>(err);
  if (!a) return nullptr;
  a->kind = kind, a->count = count, a->flag = flag, a->width = width, a->color = color;
  a->first = Copy(first, count, err);
  a->second = Copy(second, count, err);
  return Wrap(a, DrawPoints<QoTGxMaAreaAnnot, true>, FreePoints<QoTGxMaAreaAnnot>, err);
}

void QoGxMaAnnotDraw(QoTGxMaAnnotSet* s, int32_t segId, const QoTGxProjection* proj, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_GX_ERR;
    return;
  }
  QoGxSegClear(segId);
  if (!QoGxSegOpen(segId)) {
    err = QO_GX_ERR;
    return;
  }
  // Errors of single items end up in `e`, so one item that fails neither stops the others nor
  // fails the call.
  QoErr e = 0;
  for (QoTList* l : {s->areas, s->lines, s->texts})
    for (int32_t i = 1; l && i <= l->count; ++i) {
      auto* w = static_cast<QoTGxMaAnnotItem*>(QoUtListGetNthEntry(i, l, e));
      if (w && w->draw) w->draw(w->item, proj, e);
    }
  QoGxSegClose(segId);
}

void QoGxMaAnnotLoad(FILE* f, QoTGxMaAnnotSet* s, QoErr& err) {
  err = 0;
  if (!f || !s) {
    err = QO_GX_ERR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  Reader r{s, {}};
  // the file being read counts as visited, and relative names start from its folder
  const std::string self = px::streamPath(f);
  if (!self.empty()) r.visited.insert(QoGxMaRealPath(self));
  // A stream without a known path gives an empty base, and names in it are then used as they
  // stand.
  ReadStream(f, Folder(self), 0, r);
}

void QoGxMaAnnotSave(FILE* f, QoTGxMaAnnotSet* s, const char* saveDir, QoErr& err) {
  err = 0;
  if (!f || !s) {
    err = QO_GX_ERR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  // Formatted ahead of the file attempt because the same string serves both outcomes: the
  // annotation file's whole content, or the body of the section.
  std::string items;
  WriteTexts(items, s);
  std::fputs("\nBEGIN MapAnnotations\n", f);
  std::string path = s->fileName ? WritablePath(s, saveDir) : std::string();
  if (!path.empty()) {
    if (int e = px::saveFileAtomically(path, items)) {
      QoUtErrorPost(
          QO_GX_ERR, __FILE__, __LINE__, path.c_str(),
          (std::string("the annotation file cannot be written (") +
           pyx::platform::saveErrorText(e) + "): the annotations are kept in the scenario file")
              .c_str());
      // An empty path sends the texts into the section below, so a failed write does not lose
      // them. The failure is posted, while `err` stays 0.
      path.clear();
    }
  } else if (s->fileName) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, s->fileName,
                  "the annotation file lies neither beside the scenario nor in the user's data "
                  "folder: it is left "
                  "as it is, and the annotations are kept in the scenario file");
  }
  if (!path.empty())
    std::fprintf(f, "    File       %s\n", s->fileName);
  else
    std::fputs(items.c_str(), f);
  std::fputs("END MapAnnotations\n", f);
}
