/*
 * Keeps the graphics of a figure of merit: the handlers build, show, hide, clear and release the
 * record in fm->gfx, and other functions draw its legends and carry it to and from the .fm file.
 * InitGfx has QoFmGfxNew make the record with its segments and legends, and most other paths need
 * that record first. The loaders fill an existing record and make none, so InitGfx has to run
 * before them. Their keywords must match those that QoFmSaveGraphics writes. The name of the file
 * being read is shared state, set apart from the load calls.
 */
#include "addons/coverage/fom/QoFmGfx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxSeg.h"

namespace {

constexpr char kSource[] = "QoFmGfxOps";

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// Takes a word that starts with '#' as the start of a comment and drops the rest of its line. True
// tells the reading loop to go on with the next word.
bool Comment(FILE* f, const std::string& w) {
  if (w.empty() || w[0] != '#') return false;
  QoDbSkipLine(f);
  return true;
}
bool Begins(const std::string& w, const char* k) { return w.compare(0, std::strlen(k), k) == 0; }

// Case is ignored and the first letters decide, so "None" reads as 0 just like "No". The -1 lets
// ReadFlag tell an unknown word from a no.
int YesNo(const std::string& v) {
  const std::string u = QoDbUpper(v);
  if (u.compare(0, 3, "YES") == 0 && u.size() >= 3) return 1;
  if (u.compare(0, 2, "NO") == 0 && u.size() >= 2) return 0;
  return -1;
}
// The word is consumed even when it is neither yes nor no; the field then keeps its old value.
void ReadFlag(FILE* f, int32_t& field) {
  std::string v;
  if (!QoDbReadWord(f, v)) return;
  const int y = YesNo(v);
  if (y >= 0) field = y;
}
void ReadInt(FILE* f, int32_t& field) {
  std::string v;
  if (!QoDbReadWord(f, v)) return;
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  // The whole word must be a number: "12x" stops strtol before the end, so the field keeps its old
  // value.
  if (end != v.c_str() && !*end && n >= INT32_MIN && n <= INT32_MAX)
    field = static_cast<int32_t>(n);
}
void ReadDouble(FILE* f, const std::string& key, double& field) { QoDbReadNumber(f, key, field); }

// Used for titles, which may hold spaces and so can't be read as one word. The line end is
// consumed too.
std::string RestOfLine(FILE* f) {
  std::string rest;
  int c;
  while ((c = std::fgetc(f)) == ' ' || c == '\t') {
  }
  while (c != EOF && c != '\n') {
    rest.push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  return rest;
}

// A level list up to END <name>.
void ReadLevels(FILE* f, const char* name, QoTList* list) {
  std::string w;
  // The level that the following keys fill. It is null until the first BEGIN ContourLevel, and the
  // tests on cur pass over keys that come before it.
  QoTFmContourLevel* cur = nullptr;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string next;
      if (!QoDbReadWord(f, next)) return;
      const std::string n = QoDbUpper(next);
      // The file's word is in capitals here, so name must be passed in capitals. It is matched as
      // a prefix.
      if (n.compare(0, std::strlen(name), name) == 0) return;
      continue;  // END ContourLevel
    }
    if (u == "BEGIN") {
      std::string next;
      if (!QoDbReadWord(f, next)) return;
      if (QoDbUpper(next).compare(0, 12, "CONTOURLEVEL") == 0) {
        QoErr e = 0;
        // Each block starts as a level of zeros, so a key left out of the file leaves its zero in
        // place.
        cur = QoFmAddContourLevel(list, 0, 0, 0, e);
      }
      continue;
    }
    if (u == "NUMCONTOURLEVELS") {
      // The stated number is read to get past it and then dropped; the count of BEGIN ContourLevel
      // blocks decides how many levels there are.
      int32_t ignored = 0;
      ReadInt(f, ignored);
    } else if (cur && u == "VALUE") {
      ReadDouble(f, u, cur->value);
    } else if (cur && u == "COLOR") {
      ReadInt(f, cur->color);
    } else if (cur && u == "MARKERSTYLE") {
      ReadInt(f, cur->markerStyle);
    }
  }
}

// Overwrites just the fields whose keys appear, so the rest of the legend keeps the values it had.
// where is the file name handed on for messages about the number format.
void ReadLegend(FILE* f, const char* name, QoTFmLegend* L, const std::string& where) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string next;
      if (!QoDbReadWord(f, next) || QoDbUpper(next).compare(0, std::strlen(name), name) == 0)
        return;
      continue;
    }
    if (u == "DRAWLEGENDONMAP")
      ReadFlag(f, L->drawOnMap);
    else if (u == "ISDISCREET")
      ReadFlag(f, L->discrete);
    else if (u == "XLOCATION")
      ReadDouble(f, u, L->x);
    else if (u == "YLOCATION")
      ReadDouble(f, u, L->y);
    else if (u == "COLORWIDTH")
      ReadDouble(f, u, L->colorWidth);
    else if (u == "COLORHEIGHT")
      ReadDouble(f, u, L->colorHeight);
    else if (u == "MAXPERCOL")
      ReadInt(f, L->maxPerCol);
    else if (u == "MAXPERROW")
      ReadInt(f, L->maxPerRow);
    else if (u == "ORIENTATION") {
      std::string v;
      if (!QoDbReadWord(f, v)) return;
      const std::string uv = QoDbUpper(v);
      // The position in this table is the stored orientation: VERTMAXTOMIN gives 1. WriteLegend
      // holds the same names in the same order, and the two must change together. An unknown name
      // leaves the orientation alone.
      static const char* const kNames[] = {"VERTMINTOMAX", "VERTMAXTOMIN", "HORIZMINTOMAX",
                                           "HORIZMAXTOMIN"};
      for (int k = 0; k < 4; ++k)
        if (uv == kNames[k]) L->orientation = k;
    } else if (u == "TITLE") {
      const std::string t = RestOfLine(f);
      if (!t.empty()) L->title = t;
    } else if (u == "FORMAT") {
      std::string v;
      // The format comes from a file, so the legend takes what QoFmCheckedFormat answers and not
      // the word as read.
      if (QoDbReadWord(f, v)) L->format = QoFmCheckedFormat(v, where.c_str());
    }
  }
}

// Writes the block that ReadLevels reads back. Seventeen significant digits are enough to tell
// every IEEE double from its neighbours, so 0.1 goes out as 0.10000000000000001.
void WriteLevels(FILE* f, const QoTList* l) {
  std::fprintf(f, "        NumContourLevels          %d\n", l->count);
  for (int32_t i = 0; i < l->count; ++i) {
    auto* lv = static_cast<const QoTFmContourLevel*>(l->entries[i]);
    std::fprintf(f, "        BEGIN ContourLevel\n");
    std::fprintf(f, "            Value            %.17g\n", lv->value);
    std::fprintf(f, "            Color            %d\n", lv->color);
    std::fprintf(f, "            MarkerStyle      %d\n", lv->markerStyle);
    std::fprintf(f, "        END ContourLevel\n");
  }
}

void WriteLegend(FILE* f, const QoTFmLegend* L) {
  static const char* const kNames[] = {"VertMinToMax", "VertMaxToMin", "HorizMinToMax",
                                       "HorizMaxToMin"};
  std::fprintf(f, "            DrawLegendOnMap  %s\n", L->drawOnMap ? "Yes" : "No");
  std::fprintf(f, "            XLOCATION        %.17g\n", L->x);
  std::fprintf(f, "            YLOCATION        %.17g\n", L->y);
  // Indexes 0 to 2 pick their own name and everything else picks the last, so 3 and an
  // out-of-range 9 both write HorizMaxToMin.
  std::fprintf(f, "            Orientation      %s\n",
               kNames[L->orientation >= 0 && L->orientation <= 2 ? L->orientation : 3]);
  std::fprintf(f, "            MaxPerCol        %d\n", L->maxPerCol);
  std::fprintf(f, "            MaxPerRow        %d\n", L->maxPerRow);
  std::fprintf(f, "            ColorWidth       %.17g\n", L->colorWidth);
  std::fprintf(f, "            ColorHeight      %.17g\n", L->colorHeight);
  if (!L->title.empty()) std::fprintf(f, "            Title            %s\n", L->title.c_str());
  std::fprintf(f, "            IsDiscreet       %s\n", L->discrete ? "Yes" : "No");
  // An empty format is left out because ReadLegend takes the next word as its value, which would
  // then be the following keyword.
  if (!L->format.empty()) std::fprintf(f, "            Format           %s\n", L->format.c_str());
}

QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  // The comma expression sets err and then returns 0; the same form is used for the other early
  // exits.
  if (!fm) return err = QO_CV_ERR_ARG, 0;
  // An existing record is kept, so a second InitGfx neither resets it nor leaks the first one.
  if (!fm->gfx) fm->gfx = QoFmGfxNew(path, fm, err);
  return 0;
}
QoWord RemoveGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm || !fm->gfx) return err = QO_CV_ERR_ARG, 0;
  // The type's own hook runs while the record still exists, so it can use what it finds there. It
  // is optional, hence the question before the call, and its error stays in e and doesn't stop the
  // release.
  if (fm->type && fm->type->name) {
    const std::string hook = std::string(fm->type->name) + "RemoveGfx";
    QoErr e = 0;
    if (QoUtHasHandler(path, QO_LOCAL, hook.c_str(), e))
      ExecFirst(path, QO_LOCAL, hook.c_str(), 0, e);
  }
  QoFmGfxFree(fm->gfx, err);
  // The other handlers take a non-null gfx as a live record, and InitGfx makes a new one only when
  // it is null.
  fm->gfx = nullptr;
  return 0;
}
// Without a record the answer is 0 with no error, unlike ParentSeg, which posts one.
QoWord Color(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  return fm && fm->gfx ? fm->gfx->staticColor : 0;
}
// Answers the segment under which objects below can hang theirs; QoFmGfxNew puts the same question
// to the object above. The -1 fails the test for a positive segment there, so nothing gets
// attached.
QoWord ParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!QoFmGfxOrPost(fm, kSource, err)) return -1;
  return fm->gfx->childSeg;
}
// Changes the flag alone; the top segment's visibility and the drawing stay as they are until
// ShowGfx or HideGfx.
QoWord SetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!QoFmGfxOrPost(fm, kSource, err)) return 0;
  fm->gfx->showStatic = arg ? 1 : 0;
  return 0;
}

// Sets the flag and makes the top segment visible before it asks for DrawGfx, whose error goes
// back to the caller.
QoWord ShowGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!QoFmGfxOrPost(fm, kSource, err)) return 0;
  fm->gfx->showStatic = 1;
  QoGxSegSetVisible(fm->gfx->topSeg, 1);
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, err);
  return 0;
}

// The type's ClearGfx hook, then the static layer; no registered type answers the hook, so
// the handler reports its 42.
QoWord ClearGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm || !fm->gfx) return err = QO_CV_ERR_ARG, 0;
  // A type without a name has no hook to call, so the handler sets the same code as for a hook
  // that nobody answers.
  if (fm->type && fm->type->name && *fm->type->name) {
    const std::string hook = std::string(fm->type->name) + "ClearGfx";
    ExecFirst(path, QO_LOCAL, hook.c_str(), 0, err);
  } else {
    err = QO_ERR_NO_HANDLER;
  }
  // Runs whatever the hook reported, so the static layer is emptied even when err comes back set.
  QoGxSegClear(fm->gfx->staticSeg);
  return 0;
}

QoWord HideGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm || !fm->gfx) return err = QO_CV_ERR_ARG, 0;
  fm->gfx->showStatic = 0;
  QoGxSegSetVisible(fm->gfx->topSeg, 0);
  // ClearGfx reports an error when the type has no hook, which is no reason to fail hiding. Both
  // calls, to this object and then downwards, therefore use a local error that is dropped.
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  e = 0;
  Exec(path, QO_DOWN, "ClearGfx", 0, nullptr, e);
  return 0;
}

constexpr QoTMethod kMethods[] = {
    {"InitGfx", InitGfx, 0}, {"ClearGfx", ClearGfx, 0},   {"RemoveGfx", RemoveGfx, 0},
    {"Color", Color, 0},     {"ParentSeg", ParentSeg, 0}, {"SetShowFlag", SetShowFlag, 0},
    {"ShowGfx", ShowGfx, 0}, {"HideGfx", HideGfx, 0},
};

}  // namespace

// Builds the record in a fixed order: preferences, parent segment, record, segment tree, colours,
// then the type's hook. The top segment hangs under the parent; the child segment, the two
// legends, the animation layer and the static layer hang under the top one.
QoTFmGfx* QoFmGfxNew(const char* path, QoTFmDefinition* fm, QoErr& err) {
  err = 0;
  QoTFmPrefs* prefs = QoFmPrefsNew(err);
  if (prefs && prefs->colorsUnresolved) QoFmPrefsResolveColors(path, err);
  QoErr e = 0;
  // Without a path the parent is 0. e has to keep the outcome of this call until the parent is
  // attached further down, so nothing in between may reuse it.
  const auto parentSeg = path ? static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e)) : 0;
  auto* g = QoMMemNew<QoTFmGfx>(err);
  if (!g) return nullptr;
  g->showStatic = g->showAnim = 1;
  // Missing preferences are tolerated and count as 0 for the fills and the shared contours.
  g->staticFill = prefs ? prefs->fillStatic : 0;
  g->animFill = prefs ? prefs->fillAnim : 0;
  g->shareContours = prefs ? prefs->shareContours : 0;
  g->topSeg = QoGxSegNewId();
  g->childSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  g->staticSeg = QoGxSegNewId();
  g->staticMarker = g->staticContourMarker = 3;
  g->animMarker = g->animContourMarker = 2;
  g->accumulation = 1;
  // Shared mode covers the whole building of the tree, legends included, while dynamic mode covers
  // the animation segment alone. Both are switches outside the record, so each is set back to 0
  // before the function goes on.
  QoGxSetSegSharedMode(1);
  if (!e && parentSeg > 0) QoGxSegAddChild(parentSeg, g->topSeg);
  QoGxSegAddChild(g->topSeg, g->childSeg);
  g->staticLegend = QoFmLegendNew(g->topSeg, err);
  g->dynamicLegend = QoFmLegendNew(g->topSeg, err);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->topSeg, g->animSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSegAddChild(g->topSeg, g->staticSeg);
  QoGxSetSegSharedMode(0);
  // Each call draws the next default colour, so the order of the two lines decides which layer
  // gets which.
  g->staticColor = QoGxNextDefaultColor();
  g->animColor = QoGxNextDefaultColor();
  // When InitGfx is the caller, fm->gfx is still null while this hook runs, because the assignment
  // follows the return. A hook's error reaches the caller through err, but the record is returned
  // all the same.
  if (fm && fm->type && fm->type->name && path) {
    const std::string hook = std::string(fm->type->name) + "InitGfx";
    e = 0;
    if (QoUtHasHandler(path, QO_LOCAL, hook.c_str(), e))
      ExecFirst(path, QO_LOCAL, hook.c_str(), 0, err);
  }
  return g;
}

// The common entry check of the handlers. On success err is left as it was; on failure the error
// is posted under source, since __LINE__ names this line whoever called.
QoTFmGfx* QoFmGfxOrPost(QoTFmDefinition* fm, const char* source, QoErr& err) {
  if (fm && fm->gfx) return fm->gfx;
  QoUtErrorPost(QO_CV_ERR_ARG, source, __LINE__, 0, "the figure of merit has no graphics");
  err = QO_CV_ERR_ARG;
  return nullptr;
}

QoTFmLegend* QoFmLegendNew(int32_t topSeg, QoErr& err) {
  err = 0;
  // The nothrow form turns a failed allocation into a null pointer, which is then reported through
  // err instead of an exception.
  auto* L = new (std::nothrow) QoTFmLegend(QoFmLegendDefaults());
  if (!L) return err = QO_ERR_NO_MEMORY, nullptr;
  L->segment = QoGxSegNewId();
  // A top segment of 0 or less leaves the legend's segment without a parent.
  if (topSeg > 0) QoGxSegAddChild(topSeg, L->segment);
  return L;
}

// Must stay paired with the new in QoFmLegendNew. Null is allowed; the legend's segment is not
// touched here.
void QoFmLegendFree(QoTFmLegend* L, QoErr& err) {
  err = 0;
  delete L;
}

void QoFmLegendDraw(QoTFmLegend* L, const QoTGxMapAttributes*, QoErr& err) {
  err = 0;
  if (!L) return void(err = QO_CV_ERR_ARG);
  // Cleared before the tests, so a legend that was switched off or has no layout loses its old
  // picture.
  QoGxSegClear(L->segment);
  if (!L->drawOnMap || L->annot.items.empty()) return;
  QoGxSegOpen(L->segment);
  // window pixels: the legend stays where it was put whatever the map shows
  for (const QoTFmAnnotItem& it : L->annot.items) {
    // The count comes from x and is used for y as well, so both must have the same length. Kind 1
    // is a filled polygon and needs 3 points, kind 2 a line with 2, kind 0 a text with 1; an item
    // with fewer is skipped.
    const auto n = static_cast<int32_t>(it.x.size());
    if (it.kind == 1 && n >= 3) {
      QoGxSetFillColor(it.color);
      QoGxSetFillStyle(0);
      QoGxAddPixelPolygon(it.x.data(), it.y.data(), n);
    } else if (it.kind == 2 && n >= 2) {
      QoGxSetLineColor(it.color);
      QoGxSetLineStyle(0);
      QoGxSetLineWidth(1.0);
      QoGxAddPixelPolyline(it.x.data(), it.y.data(), n);
    } else if (it.kind == 0 && n >= 1) {
      QoGxSetTextColor(it.color);
      QoGxAddPixelText(it.x[0], it.y[0], it.text.c_str());
    }
  }
  QoGxSegClose(L->segment);
}

// The record itself goes last, since the lines before still read its lists and legends. The caller
// must clear its own pointer afterwards, as RemoveGfx does.
void QoFmGfxFree(QoTFmGfx* g, QoErr& err) {
  err = 0;
  if (!g) return;
  QoGxSegDelete(g->topSeg);
  QoUtListDelete(g->staticContours, err);
  QoUtListDelete(g->animContours, err);
  QoFmLegendFree(g->staticLegend, err);
  QoFmLegendFree(g->dynamicLegend, err);
  QoMMemFree(g, err);
}

void QoFmLegendTitles(const char*, QoTFmDefinition* fm, int32_t* reset, QoErr& err) {
  err = 0;
  if (!fm || !fm->gfx) return void(err = QO_CV_ERR_ARG);
  QoTFmGfx* g = fm->gfx;
  // reset may be null. Emptied titles are filled with the defaults below; without a reset, a title
  // that was set before survives.
  if (reset && *reset) {
    g->staticLegend->title.clear();
    g->dynamicLegend->title.clear();
  }
  // Value kind 1 makes both legends discrete and kind 2 makes them continuous; other kinds leave
  // the flags as they are.
  if (fm->type && fm->type->valueKind == 1)
    g->staticLegend->discrete = g->dynamicLegend->discrete = 1;
  if (fm->type && fm->type->valueKind == 2)
    g->staticLegend->discrete = g->dynamicLegend->discrete = 0;
  const char* label = fm->type && fm->type->label ? fm->type->label : nullptr;
  // With the label "Revisit Time" the title becomes "Revisit Time - Static Contours"; without a
  // label it is plain "Static Contours".
  if (g->staticLegend->title.empty())
    g->staticLegend->title = label ? std::string(label) + " - Static Contours" : "Static Contours";
  if (g->dynamicLegend->title.empty())
    g->dynamicLegend->title =
        label ? std::string(label) + " - Dynamic Contours" : "Dynamic Contours";
  // The layout comes last so that it works on the titles and kinds just set.
  QoFmLegendLayout(g->staticLegend, g->staticContours, err);
  QoFmLegendLayout(g->dynamicLegend, g->animContours, err);
}

// The file being read, for the messages of the readers.
static std::string& LoadFile() {
  // One string for the whole process, made on first use. It keeps its value between loads, so
  // QoFmGfxSetLoadFile has to be called before each file is read.
  static std::string f;
  return f;
}
static std::string FileOf(const QoTFmDefinition*) { return LoadFile(); }
void QoFmGfxSetLoadFile(const std::string& file) { LoadFile() = file; }

QoWord QoFmLoadAttributes(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!f || !fm) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, "QoFmLoad", __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string next;
      // END with another name doesn't close the section; END Attributes or the end of the file
      // does.
      if (!QoDbReadWord(f, next) || QoDbUpper(next).compare(0, 10, "ATTRIBUTES") == 0) break;
      continue;
    }
    QoTFmGfx* g = fm->gfx;
    // Without a record the words are still read up to the section's END, so the next reader starts
    // at the right place.
    if (!g) continue;
    // Picks the field for the keyword; a word that matches none is passed over and its value is
    // then looked at as a keyword.
    int32_t* field = u == "STATICCOLOR"                   ? &g->staticColor
                     : u == "ANIMATIONCOLOR"              ? &g->animColor
                     : u == "STATICMARKERSTYLE"           ? &g->staticMarker
                     : u == "ANIMATIONMARKERSTYLE"        ? &g->animMarker
                     : u == "STATICCONTOURMARKERSTYLE"    ? &g->staticContourMarker
                     : u == "ANIMATIONCONTOURMARKERSTYLE" ? &g->animContourMarker
                                                          : nullptr;
    if (field) ReadInt(f, *field);
  }
  return 0;
}

QoWord QoFmLoadGraphics(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!f || !fm) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, "QoFmLoad", __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  QoTFmGfx* g = fm->gfx;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string next;
      if (!QoDbReadWord(f, next) || QoDbUpper(next).compare(0, 8, "GRAPHICS") == 0) break;
      continue;
    }
    if (!g) continue;
    int32_t* flag = u == "SHOWSTATIC"           ? &g->showStatic
                    : u == "SHOWANIM"           ? &g->showAnim
                    : u == "SHOWSTATICCONTOURS" ? &g->showStaticContours
                    : u == "SHOWANIMCONTOURS"   ? &g->showAnimContours
                    : u == "SHARECONTOURS"      ? &g->shareContours
                    : u == "STATICFILLPOINTS"   ? &g->staticFill
                    : u == "ANIMFILLPOINTS"     ? &g->animFill
                                                : nullptr;
    if (flag) {
      ReadFlag(f, *flag);
      continue;
    }
    if (u == "ACCUMULATIONTYPE") {
      std::string v;
      if (!QoDbReadWord(f, v)) break;
      const std::string uv = QoDbUpper(v);
      // The comparison starts at the first letter, so "NotUpToCurrent" can't be taken for
      // "UpToCurrent". An unknown word leaves the accumulation unchanged.
      if (uv.compare(0, 14, "NOTUPTOCURRENT") == 0)
        g->accumulation = 5;
      else if (uv.compare(0, 11, "UPTOCURRENT") == 0)
        g->accumulation = 2;
      else if (uv.compare(0, 10, "NOTCURRENT") == 0)
        g->accumulation = 4;
      else if (uv.compare(0, 11, "CURRENTONLY") == 0)
        g->accumulation = 1;
      continue;
    }
    if (Begins(u, "BEGIN")) {
      std::string next;
      if (!QoDbReadWord(f, next)) break;
      const std::string n = QoDbUpper(next);
      QoErr e = 0;
      if (n.compare(0, 14, "STATICCONTOURS") == 0) {
        // The old list goes first, so the levels in the file replace those in the record instead
        // of adding to them.
        QoUtListDelete(g->staticContours, e);
        g->staticContours = QoFmNewContourList(e);
        ReadLevels(f, "STATICCONTOURS", g->staticContours);
        // Uses the marker style and fill flag as they stand now. They count because
        // QoFmSaveGraphics writes the Attributes section and the fill flags ahead of the contour
        // blocks; moving them behind would prepare the levels with old values.
        QoFmContourLevelsPrepare(g->staticContours, g->staticContourMarker, g->staticFill, e);
      } else if (n.compare(0, 12, "ANIMCONTOURS") == 0) {
        QoUtListDelete(g->animContours, e);
        g->animContours = QoFmNewContourList(e);
        ReadLevels(f, "ANIMCONTOURS", g->animContours);
        QoFmContourLevelsPrepare(g->animContours, g->animContourMarker, g->animFill, e);
      } else if (n.compare(0, 12, "STATICLEGEND") == 0) {
        ReadLegend(f, "STATICLEGEND", g->staticLegend, FileOf(fm));
      } else if (n.compare(0, 13, "DYNAMICLEGEND") == 0) {
        ReadLegend(f, "DYNAMICLEGEND", g->dynamicLegend, FileOf(fm));
      }
    }
  }
  if (g) {
    QoErr e = 0;
    // Any earlier layout is out of date after the load. A legend that is off or has no level list
    // stays empty, which QoFmLegendDraw takes as nothing to draw.
    g->staticLegend->annot.items.clear();
    g->dynamicLegend->annot.items.clear();
    if (g->staticLegend->drawOnMap && g->staticContours)
      QoFmLegendLayout(g->staticLegend, g->staticContours, e);
    if (g->dynamicLegend->drawOnMap && g->animContours)
      QoFmLegendLayout(g->dynamicLegend, g->animContours, e);
  }
  return 0;
}

// Without a file or a record it writes nothing and reports no error.
void QoFmSaveGraphics(FILE* f, const QoTFmDefinition* fm, int32_t noColors, QoErr& err) {
  err = 0;
  const QoTFmGfx* g = fm ? fm->gfx : nullptr;
  if (!f || !g) return;
  std::fprintf(f, "\nBEGIN Attributes\n\n");
  // With noColors set both colour lines are left out, and a later load then keeps the colours the
  // record already has.
  if (!noColors) std::fprintf(f, "    StaticColor                 %d\n", g->staticColor);
  std::fprintf(f, "    StaticMarkerStyle           %d\n", g->staticMarker);
  std::fprintf(f, "    StaticContourMarkerStyle    %d\n", g->staticContourMarker);
  if (!noColors) std::fprintf(f, "    AnimationColor              %d\n", g->animColor);
  std::fprintf(f, "    AnimationMarkerStyle        %d\n", g->animMarker);
  std::fprintf(f, "    AnimationContourMarkerStyle %d\n", g->animContourMarker);
  std::fprintf(f, "\nEND Attributes\n");
  auto yn = [](int32_t v) { return v ? "Yes" : "No"; };
  std::fprintf(f, "\nBEGIN Graphics\n\n");
  std::fprintf(f, "    ShowStatic           %s\n", yn(g->showStatic));
  std::fprintf(f, "    ShowAnim             %s\n", yn(g->showAnim));
  std::fprintf(f, "    ShowStaticContours   %s\n", yn(g->showStaticContours));
  std::fprintf(f, "    ShowAnimContours     %s\n", yn(g->showAnimContours));
  std::fprintf(f, "    ShareContours        %s\n", yn(g->shareContours));
  std::fprintf(f, "    StaticFillPoints     %s\n", yn(g->staticFill));
  std::fprintf(f, "    AnimFillPoints       %s\n", yn(g->animFill));
  // No list means no block, which the loader takes as no change; an empty list is written with a
  // count of 0.
  if (g->staticContours) {
    std::fprintf(f, "    Begin StaticContours\n");
    WriteLevels(f, g->staticContours);
    std::fprintf(f, "    End StaticContours\n");
  }
  std::fprintf(f, "    Begin StaticLegend\n");
  WriteLegend(f, g->staticLegend);
  std::fprintf(f, "    End StaticLegend\n");
  if (g->animContours) {
    std::fprintf(f, "    Begin AnimContours\n");
    WriteLevels(f, g->animContours);
    std::fprintf(f, "    End AnimContours\n");
  }
  std::fprintf(f, "    Begin DynamicLegend\n");
  WriteLegend(f, g->dynamicLegend);
  std::fprintf(f, "    End DynamicLegend\n");
  // The reverse of the ACCUMULATIONTYPE branch in QoFmLoadGraphics: 2, 4 and 5 have their own
  // names, and 1 or an unknown number becomes CurrentOnly.
  const char* acc = g->accumulation == 2   ? "UpToCurrent"
                    : g->accumulation == 4 ? "NotCurrent"
                    : g->accumulation == 5 ? "NotUpToCurrent"
                                           : "CurrentOnly";
  std::fprintf(f, "    AccumulationType     %s\n", acc);
  std::fprintf(f, "\nEND Graphics\n");
}

const QoTMethod* QoFmGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
