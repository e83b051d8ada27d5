// The map system and the MapData section.
#include "graphics/QoGxMapWin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxImageFile.h"
#include "graphics/QoGxMapWinOps.h"

namespace {

// The one map system of the program. QoGxMapSystemGet makes it on first use and QoGxMapSystemFree
// resets it to null; the other functions here test it for null or go through the getter. It owns
// the table of maps and the entries in it.
QoTGxMapSystem* g_sys = nullptr;
// These function pointers are hooks, null until a setter further down installs them. Each is
// tested before it is called, and where one is missing the caller does simpler work of its own or
// leaves the step out.
QoTGxGlobeUpdateFn g_globeUpdater = nullptr;
QoTGxImageWriter g_writer = nullptr;
void (*g_canvasInstaller)() = nullptr;
QoTGxMapTimeTextFn g_timeText = nullptr;
QoTGxMapWindowAdder g_adder = nullptr;
void (*g_frameFree)(QoTGxMapEntry*) = nullptr;
QoTGxMapBlockLoad g_blockLoad = nullptr;
QoTGxMapBlockSave g_blockSave = nullptr;
// The screen size DefaultLayout reckons with until QoGxMapSetScreenSize gives another.
int32_t g_screenW = 1280, g_screenH = 1024;
QoTGxImageConv* g_imageConv = nullptr;  // the map system's image conversion settings
// The rebuilder serves a single map in MapUpdateProjGfx, the refresher every map in
// QoGxMapRefreshAll; both are set by the same call.
QoTGxMapRebuildFn g_rebuild = nullptr;
QoTGxMapRebuildFn g_refresh = nullptr;
void (*g_gfxFree)(QoTGxMapEntry*) = nullptr;
void (*g_systemFree)() = nullptr;
// Points at the caller's text and is set only while QoGxMapDataSave runs, so that block writers
// can ask for the folder through QoGxMapSaveDir.
const char* g_saveDir = nullptr;

// Posts the code with this module's name and the line of the caller. The status of the posting
// itself goes into a local and is dropped.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoGxMapWin", line, 0, e);
}

char* Dup(const char* t) { return t ? QoUtFileNewText(t) : nullptr; }
// Replaces an owned text by a copy of `t`, or by null when `t` is null. The old text is freed
// before the copy is made, so `t` must not point into the field being replaced.
void SetText(char*& field, const char* t) {
  QoErr e;
  QoMMemFree(field, e);
  field = Dup(t);
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 may have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// True when the word begins with the key, so "SHOWN" also matches "SHOW"; a word shorter than the
// key does not match. The word must already be in capitals.
bool Starts(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

// Frees one entry of a map's callback list: the record and the copy of the name made by
// QoGxMapAddCallback. The callback's data pointer stays with whoever registered it.
void FreeCallback(void* entry, QoErr& err) {
  auto* cb = static_cast<QoTGxMapCallback*>(entry);
  if (!cb) return;
  QoMMemFree(cb->name, err);
  QoMMemFree(cb, err);
}

// Frees the parts of a drawing record before the record itself. Deleting the callback list frees
// its entries through FreeCallback, so any handlers must have been taken off the window before
// this, as FreeEntry does.
void QoGxMapFreeGfx(QoTGxMapGfx* g) {
  QoErr e;
  if (!g) return;
  QoGxSegDelete(g->rootSeg);
  QoGxMapAttrFree(g->attr, e);
  QoGxMapFreeDisplayFlags(g->flags);
  QoUtListDelete(g->callbacks, e);
  QoMMemFree(g, e);
}

// Frees one map and all it owns, including maps that QoGxMapNewEntry could build only in part,
// hence the tests on the single parts. It does not touch the system's table: the caller must take
// the entry out first, or drop the whole table afterwards as QoGxMapSystemFree does.
void FreeEntry(QoTGxMapEntry* m) {
  QoErr e;
  if (!m) return;
  // The frame hook runs first, while the window and the drawing record still exist.
  if (g_frameFree) g_frameFree(m);
  // QoGxSegDelete takes only a segment number and no window, so this map's window is made current
  // before its segments are deleted.
  if (m->window) QoGxSetCurrentWindow(m->window);
  if (m->gfx) {
    // List positions count from 1. The handlers come off here because the callback kinds are read
    // from list entries that QoGxMapFreeGfx is about to free.
    for (int32_t i = 1; m->gfx->callbacks && i <= m->gfx->callbacks->count; ++i) {
      auto* cb = static_cast<QoTGxMapCallback*>(QoUtListGetNthEntry(i, m->gfx->callbacks, e));
      QoGxWinRemoveEventHandler(m->window, cb->kind);
    }
  }
  if (m->timeDisplay && m->timeDisplay->segMade) QoGxSegDelete(m->timeDisplay->segId);
  // The hook needs a whole drawing record, so it must be called before QoGxMapFreeGfx.
  if (g_gfxFree && m->gfx) g_gfxFree(m);
  QoGxMapFreeGfx(m->gfx);
  if (m->softVtr) {
    QoMMemFree(m->softVtr->directory, e);
    QoMMemFree(m->softVtr->baseName, e);
    QoMMemFree(m->softVtr, e);
  }
  QoMMemFree(m->timeDisplay, e);
  // The window goes after everything that was drawn in it or refers to it, and only then the
  // entry.
  if (m->window) QoGxWinFree(m->window, e);
  QoMMemFree(m, e);
}

// The segment tree of one map; the objects hang below the device's shared root.
void MakeSegments(QoTGxMapGfx* g) {
  // Each map gets its own numbers for these ten segments. The root holds images, lines,
  // annotations and the overlay; the overlay holds the grid group and the objects; the grid group
  // holds grid, terrain, outlines and the spare segment.
  for (int32_t* id : {&g->rootSeg, &g->linesSeg, &g->overlaySeg, &g->gridGroupSeg, &g->terrainSeg,
                      &g->gridSeg, &g->imagesSeg, &g->annotSeg, &g->outlinesSeg, &g->spareSeg})
    *id = QoGxSegNewId();
  // Not a new segment but the device's shared one, so the same objects hang in the tree of every
  // map.
  g->objectSeg = QoGxSharedRootSegId();
  QoGxSegAddChild(g->rootSeg, g->imagesSeg);
  QoGxSegAddChild(g->rootSeg, g->linesSeg);
  QoGxSegAddChild(g->rootSeg, g->annotSeg);
  QoGxSegAddChild(g->rootSeg, g->overlaySeg);
  QoGxSegAddChild(g->overlaySeg, g->gridGroupSeg);
  QoGxSegAddChild(g->overlaySeg, g->objectSeg);
  for (int32_t id : {g->gridSeg, g->terrainSeg, g->outlinesSeg, g->spareSeg})
    QoGxSegAddChild(g->gridGroupSeg, id);
}

// The width a new map window numbers its frames with.
constexpr int32_t kSoftVtrDigits = 4;

// The recorder's block, when anything in it differs from a new map window's: a text that
// is missing or empty gets no line, so that reading back never takes the next keyword for it.
void WriteSoftVtr(FILE* f, const QoTGxMapSoftVtr* v) {
  // The keywords written here have to stay in step with those ReadSoftVtr looks for, which
  // compares them without regard to case.
  if (!v) return;
  const bool dir = v->directory && *v->directory, base = v->baseName && *v->baseName;
  // A block left out reads back as the same state, because QoGxMapSoftVtrNew sets the digits to
  // the value tested here. A new default for any of these fields must be changed in both places.
  if (!v->enabled && !dir && !base && !v->frame && !v->format && v->digits == kSoftVtrDigits)
    return;
  std::fprintf(f, "\n        BEGIN SoftVTR\n");
  std::fprintf(f, "            Enabled          %d\n", v->enabled);
  if (dir) std::fprintf(f, "            Directory        %s\n", v->directory);
  if (base) std::fprintf(f, "            BaseName         %s\n", v->baseName);
  std::fprintf(f, "            Frame            %d\n", v->frame);
  std::fprintf(f, "            OutputFormat     %d\n", v->format);
  // without it a reloaded recording would write every frame over one file
  std::fprintf(f, "            Digits           %d\n", v->digits);
  std::fprintf(f, "        END SoftVTR\n");
}

// Written for every map that has the record, even when nothing differs from the defaults. Only
// these six fields are kept in the file, and QoGxMapTimeDisplayLoad reads the same six.
void WriteTimeDisplay(FILE* f, const QoTGxMapTimeDisplay* t) {
  if (!t) return;
  std::fprintf(f, "\n        BEGIN TimeDisplay\n");
  std::fprintf(f, "            Show             %d\n", t->show);
  std::fprintf(f, "            TextColor        %d\n", t->textColor);
  std::fprintf(f, "            Transparent      %d\n", t->transparent);
  std::fprintf(f, "            BackColor        %d\n", t->backColor);
  std::fprintf(f, "            XPosition        %d\n", t->xPosition);
  std::fprintf(f, "            YPosition        %d\n", t->yPosition);
  std::fprintf(f, "        END TimeDisplay\n");
}

// The next word; a word beginning with '#' passes over the rest of its line.
bool NextWord(FILE* f, std::string& w) {
  // The caller's word is overwritten by each word read, comment words included, so it holds
  // something useful only when the answer is true.
  while (QoDbReadWord(f, w)) {
    if (w[0] != '#') return true;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  return false;
}

// Reads one word as a decimal number. A word that does not begin with a number is used up but
// leaves `v` as it was, so callers put the value to keep in `v` beforehand; "12abc" gives 12.
// False only when there was no word to read.
bool ReadInt(FILE* f, int32_t& v) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  char* end = nullptr;
  long n = std::strtol(w.c_str(), &end, 10);
  if (end != w.c_str()) v = static_cast<int32_t>(n);
  return true;
}

// Reads words up to "END <name>"; answers 9003 at the end of the stream.
template <class Fn>
QoErr ReadBlock(FILE* f, const char* name, Fn keyword) {
  // The keyword function gets each word in capitals and must read the value that follows by
  // itself. The value of a keyword it does not know is simply handed to it as the next word.
  // `name` has to be given in capitals, since only the word from the file is converted.
  std::string w;
  while (NextWord(f, w)) {
    std::string u = Upper(w);
    if (Starts(u, "END")) {
      std::string next;
      if (!QoDbReadWord(f, next)) break;
      if (Upper(next) == name) return 0;
      // An END with another name belongs to something nested that nobody read; both words are
      // passed over and the search for the block's own END goes on.
      continue;
    }
    keyword(u);
  }
  return QO_ERR_DB_PARSE;
}

// The rest of the line, blanks at both ends taken off.
std::string RestOfLine(FILE* f) {
  std::string t;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') t += static_cast<char>(c);
  // Blanks inside the text stay, and a carriage return before the line end is removed with the
  // outer blanks: "  /my maps \r" gives "/my maps". A line with nothing but blanks gives an empty
  // text.
  const size_t a = t.find_first_not_of(" \t\r"), b = t.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

// Fills the recorder from its block. Keywords that are missing, and values that are refused, leave
// the field as it was.
QoErr ReadSoftVtr(FILE* f, QoTGxMapSoftVtr* v) {
  return ReadBlock(f, "SOFTVTR", [&](const std::string& u) {
    std::string w;
    if (Starts(u, "ENABLED")) {
      ReadInt(f, v->enabled);
    } else if (Starts(u, "DIRECTORY")) {
      // a folder may hold blanks
      std::string dir = RestOfLine(f);
      // An empty line keeps the folder already set instead of clearing it.
      if (!dir.empty()) SetText(v->directory, dir.c_str());
    } else if (Starts(u, "BASENAME") && QoDbReadWord(f, w)) {
      // the frames go into Directory: a name that leads elsewhere is refused
      if (w.find('/') != std::string::npos || w.find('\\') != std::string::npos ||
          w.find("..") != std::string::npos) {
        Post(QO_GX_ERR, __LINE__);
        QoUtErrorPost(QO_GX_ERR, w.c_str(), 0);
        QoUtErrorPost(QO_GX_ERR,
                      "A SoftVTR BaseName is a file name, without folders or \"..\": not taken", 0);
      } else {
        SetText(v->baseName, w.c_str());
      }
    } else if (Starts(u, "FRAME")) {
      ReadInt(f, v->frame);
    } else if (Starts(u, "DIGITS")) {
      // Starting from the present value means that an unreadable number passes the test below and
      // changes nothing.
      int32_t d = v->digits;
      ReadInt(f, d);
      // Zero is allowed and makes QoGxMapSoftVtrPath use four digits. Otherwise 2 to 6 are taken,
      // so 3 is stored while 1, 7 and negative numbers are refused.
      if (d != 0 && (d < 2 || d > 6)) {
        Post(QO_GX_ERR, __LINE__);
        QoUtErrorPost(QO_GX_ERR,
                      ("SoftVTR Digits " + std::to_string(d) +
                       " is not 0 or 2 to 6: " + std::to_string(v->digits) + " kept")
                          .c_str(),
                      0);
      } else {
        v->digits = d;
      }
    } else if (Starts(u, "OUTPUTFORMAT")) {
      int32_t fmt = v->format;
      ReadInt(f, fmt);
      // The accepted range is that of the table in QoGxImageExtension, which has five endings; a
      // new format must be added in both places.
      if (fmt < 0 || fmt > 4) {
        Post(QO_GX_ERR, __LINE__);
        QoUtErrorPost(
            QO_GX_ERR,
            ("SoftVTR OutputFormat " + std::to_string(fmt) + " is not one of 0 to 4: 0 kept")
                .c_str(),
            0);
      } else {
        v->format = fmt;
      }
    }
  });
}

QoErr QoGxMapTimeDisplayLoad(FILE* f, QoTGxMapTimeDisplay* t) {
  return ReadBlock(f, "TIMEDISPLAY", [&](const std::string& u) {
    if (Starts(u, "SHOW"))
      ReadInt(f, t->show);
    else if (Starts(u, "TEXTCOLOR"))
      ReadInt(f, t->textColor);
    else if (Starts(u, "TRANSPARENT"))
      ReadInt(f, t->transparent);
    else if (Starts(u, "BACKCOLOR"))
      ReadInt(f, t->backColor);
    else if (Starts(u, "XPOSITION"))
      ReadInt(f, t->xPosition);
    else if (Starts(u, "YPOSITION"))
      ReadInt(f, t->yPosition);
  });
}

// Indexed by the QO_DSP_ numbers: saving looks a name up by its flag, and loading stores into the
// flag at the position of the matching name. The order must therefore follow those constants,
// while the order in the file comes from kFlagOrder alone.
const char* const kFlagNames[QO_DSP_FLAG_COUNT] = {
    "ShowLabels",      "ShowGndTracks",       "ShowPassLabel",     "ShowElsetNum",
    "ShowSensors",     "ShowTurnMarkers",     "ShowOrbits",        "ShowDtedRegions",
    "ShowToolBar",     "ShowStatusBar",       "BlinkOnSelect",     "ShowScrollBars",
    "AccShowLine",     "AccAnimHigh",         "AccStatHigh",       "ShowPrintButton",
    "ShowAnimButtons", "ShowAnimModeButtons", "ShowZoomMsrButtons"};
// The writing order.
const int32_t kFlagOrder[QO_DSP_FLAG_COUNT] = {
    QO_DSP_SHOWLABELS,        QO_DSP_SHOWPASSLABEL,   QO_DSP_SHOWELSETNUM,
    QO_DSP_SHOWGNDTRACKS,     QO_DSP_SHOWSENSORS,     QO_DSP_SHOWTURNMARKERS,
    QO_DSP_SHOWORBITS,        QO_DSP_SHOWDTEDREGIONS, QO_DSP_SHOWTOOLBAR,
    QO_DSP_SHOWSTATUSBAR,     QO_DSP_BLINKONSELECT,   QO_DSP_SHOWSCROLLBARS,
    QO_DSP_ACCSHOWLINE,       QO_DSP_ACCANIMHIGH,     QO_DSP_ACCSTATHIGH,
    QO_DSP_SHOWPRINTBUTTON,   QO_DSP_SHOWANIMBUTTONS, QO_DSP_SHOWANIMMODEBUTTONS,
    QO_DSP_SHOWZOOMMSRBUTTONS};

// Collects the layout in locals and copies it to the window only at the end, so a layout that is
// refused leaves the window untouched. Answers 0 when the layout was taken and QO_GX_ERR
// otherwise.
QoErr ReadWindowLayout(FILE* f, QoTGxMapEntry* m) {
  QoTGxWindow* win = m->window;
  int32_t top = 0, bottom = 0, left = 0, right = 0, status = win->frameShow,
          aspect = win->variableAspect;
  bool t = false, b = false, l = false, r = false;
  std::string w;
  auto num = [&](int32_t& v, bool& seen) {
    std::string n;
    if (!QoDbReadWord(f, n)) return;
    char* end = nullptr;
    long x = std::strtol(n.c_str(), &end, 10);
    // A side counts as seen only when its number could be read; a keyword with an unreadable value
    // is the same as a missing one.
    if (end != n.c_str()) v = static_cast<int32_t>(x), seen = true;
  };
  bool ended = false;
  while (!ended && NextWord(f, w)) {
    std::string u = Upper(w);
    // The status is optional and keeps the window's present value when absent, so whether it was
    // seen is not remembered.
    bool dummy = false;
    if (Starts(u, "END")) {
      std::string next;
      // The end of the stream after END closes the block too; an END with another name is passed
      // over.
      if (!QoDbReadWord(f, next) || Upper(next) == "WINDOWLAYOUT") ended = true;
    } else if (Starts(u, "VARIABLEASPECTRATIO")) {
      std::string v;
      if (QoDbReadWord(f, v)) {
        const std::string uv = Upper(v);
        // Any word other than these three switches the variable aspect off, in whatever case it is
        // written.
        aspect = uv == "YES" || uv == "ON" || uv == "TRUE";
      }
    } else if (Starts(u, "MAPTOP"))
      num(top, t);
    else if (Starts(u, "MAPBOTTOM"))
      num(bottom, b);
    else if (Starts(u, "MAPLEFT"))
      num(left, l);
    else if (Starts(u, "MAPRIGHT"))
      num(right, r);
    else if (Starts(u, "STATUS"))
      num(status, dummy);
  }
  // a layout without any size (a window never shown when it was saved) is no layout
  if (!(t && b && l && r) || right <= left || bottom <= top) return QO_GX_ERR;
  win->frameTop = top, win->frameBottom = bottom, win->frameLeft = left, win->frameRight = right;
  win->frameShow = status;
  win->variableAspect = aspect;
  return 0;
}

// Puts the window at the lower left of the screen, three quarters of its width wide and half as
// high as wide, with a margin of 4. For 1280 by 1024 this gives left 4, right 964, top 540 and
// bottom 1020, so 960 by 480, the two to one shape of a whole world in degrees.
void DefaultLayout(QoTGxMapEntry* m) {
  QoTGxWindow* w = m->window;
  const int32_t cx = g_screenW, cy = g_screenH;
  w->variableAspect = 1;
  w->frameTop = cy - (3 * cx) / 8 - 4;
  w->frameBottom = cy - 4;
  w->frameLeft = 4;
  w->frameRight = (3 * cx) / 4 + 4;
  w->frameShow = 9;
}

// Asks the owner to move its window to the layout now held in the entry. The layout must be set
// before the call; a map without an owner is not moved.
void Place(QoTGxMapEntry* m) {
  QoErr e = 0;
  char* owner = m->owner ? QoUtGetInstPath(m->owner, e) : nullptr;
  if (owner) ExecFirst(owner, QO_UPLOCAL, "UiSetMapWindowPosition", reinterpret_cast<QoWord>(m), e);
  QoMMemFree(owner, e);
}

// Reads the body of one Map block into an entry that already exists, up to END Map. Each nested
// block goes to the reader for it, and the answer is QO_ERR_DB_PARSE when the stream ends first.
QoErr QoGxMapLoadMap(FILE* f, QoTGxMapEntry* m) {
  std::string w;
  bool layout = false;
  auto done = [&]() {
    // Without a usable WindowLayout block, missing or refused, the map gets the default place. A
    // layout that was read has already been placed at its block.
    if (!layout) {
      DefaultLayout(m);
      Place(m);
    }
  };
  while (NextWord(f, w)) {
    std::string u = Upper(w);
    if (u == "MAPNUM") {
      int32_t n = -1;
      ReadInt(f, n);
      // The map's own number is given up before the test; otherwise a map that reads back the
      // number it already has would find it taken.
      m->mapNum = -1;
      // A number below 1 or held by another map leaves -1, which QoGxMapDataLoad replaces at the
      // end of the section. If two blocks both say 1, the first keeps it and the second becomes 2.
      if (QoGxMapNumberIsFree(n)) m->mapNum = n;
    } else if (u == "END") {
      if (!QoDbReadWord(f, w)) break;
      // Compared whole and not by its beginning: when no block loader is installed, this loop also
      // walks through the words of a Maps block, and its "END Maps" must not end the map.
      if (Upper(w) == "MAP") {
        done();
        return 0;
      }
    } else if (u == "BEGIN") {
      if (!QoDbReadWord(f, w)) break;
      std::string b = Upper(w);
      QoErr e = 0;
      if (b == "DISPLAYFLAGS")
        QoGxDisplayFlagsLoad(f, reinterpret_cast<QoWord>(m->gfx->flags), e);
      else if (b == "SOFTVTR")
        ReadSoftVtr(f, m->softVtr);
      else if (b == "TIMEDISPLAY")
        QoGxMapTimeDisplayLoad(f, m->timeDisplay);
      else if (b == "WINDOWLAYOUT") {
        if (ReadWindowLayout(f, m) == 0) {
          // Set only when the layout was accepted, so that a refused one still leads to the
          // default place.
          layout = true;
          Place(m);
        }
      } else if ((b == "MAPATTRIBUTES" || b == "MAPS" || b == "MAPANNOTATIONS") && g_blockLoad) {
        g_blockLoad(f, b.c_str(), m);
      }
    }
  }
  // A map cut short by the end of the stream still gets a place before the error is answered.
  done();
  return QO_ERR_DB_PARSE;
}

}  // namespace

// Unlike QoGxMapSystemGet, this does not make a system when there is none.
QoTGxMapSystem* QoGxMapSystemFind() { return g_sys; }

// Makes the system on the first call, with default attributes, default flags and the image
// conversion settings; later calls answer the same pointer.
QoTGxMapSystem* QoGxMapSystemGet() {
  if (g_sys) return g_sys;
  QoErr e;
  g_sys = QoMMemNew<QoTGxMapSystem>(e);
  if (!g_sys) return nullptr;
  g_sys->defaultAttr = QoMMemNew<QoTGxMapAttributes>(e);
  QoGxMapAttrDefaults(g_sys->defaultAttr);
  g_sys->defaultFlags = QoGxMapNewDisplayFlags(e);
  g_imageConv = QoGxImageConvNew();
  return g_sys;
}

// Frees every map, then the table, the settings and the defaults. Nothing is done when there is no
// system, so a second call is harmless.
void QoGxMapSystemFree(QoErr& err) {
  err = 0;
  if (!g_sys) return;
  for (int32_t i = 0; i < g_sys->count; ++i) FreeEntry(g_sys->maps[i]);
  QoMMemFree(g_sys->maps, err);
  if (g_imageConv) QoGxImageConvFree(g_imageConv, err);
  g_imageConv = nullptr;
  QoGxMapAttrFree(g_sys->defaultAttr, err);
  QoGxMapFreeDisplayFlags(g_sys->defaultFlags);
  QoMMemFree(g_sys, err);
  g_sys = nullptr;
  // Called after g_sys is null, so a hook that looks the system up finds none and cannot reach the
  // freed maps.
  if (g_systemFree) g_systemFree();
}

QoTGxMapDisplayFlags* QoGxMapNewDisplayFlags(QoErr& err) {
  return QoMMemNew<QoTGxMapDisplayFlags>(err);
}

// Copies the switches from the Application's record into the order of the QO_DSP_ constants. The
// record must hold at least 24 words, as the highest one read is word 23; words 8, 9, 18, 20 and
// 22 are not used.
void QoGxMapFlagsFromAppRecord(const int32_t* words, QoTGxMapDisplayFlags* flags) {
  if (!words || !flags) return;
  // the Application's record: the eight object switches, two words of the planets' own, the
  // window and access switches, then the three later button groups on every second word
  static constexpr struct {
    int32_t flag, word;  // word: 0-based in the Application's record
  } kWords[] = {
      {QO_DSP_SHOWLABELS, 0},          {QO_DSP_SHOWGNDTRACKS, 1},
      {QO_DSP_SHOWPASSLABEL, 2},       {QO_DSP_SHOWELSETNUM, 3},
      {QO_DSP_SHOWSENSORS, 4},         {QO_DSP_SHOWTURNMARKERS, 5},
      {QO_DSP_SHOWORBITS, 6},          {QO_DSP_SHOWDTEDREGIONS, 7},
      {QO_DSP_SHOWTOOLBAR, 10},        {QO_DSP_SHOWSTATUSBAR, 11},
      {QO_DSP_BLINKONSELECT, 12},      {QO_DSP_SHOWSCROLLBARS, 13},
      {QO_DSP_ACCSHOWLINE, 14},        {QO_DSP_ACCANIMHIGH, 15},
      {QO_DSP_ACCSTATHIGH, 16},        {QO_DSP_SHOWPRINTBUTTON, 17},
      {QO_DSP_SHOWANIMBUTTONS, 19},    {QO_DSP_SHOWANIMMODEBUTTONS, 21},
      {QO_DSP_SHOWZOOMMSRBUTTONS, 23},
  };
  // Catches a flag added to the enumeration without a row here. It counts rows only and would not
  // notice the same flag listed twice.
  static_assert(std::size(kWords) == QO_DSP_FLAG_COUNT);
  for (const auto& w : kWords) flags->flag[w.flag] = words[w.word];
}

void QoGxMapFreeDisplayFlags(QoTGxMapDisplayFlags* flags) {
  QoErr e;
  if (!flags) return;
  QoMMemFree(flags->text[0], e);
  QoMMemFree(flags->text[1], e);
  QoMMemFree(flags, e);
}

namespace {
// Installed as a pair by QoGxMapSetLayerListFree, as the layer lists are handled only through
// these two. Without the copy function, a copy of the attributes has no layers.
QoTGxLayerListFree g_layerFree = nullptr;
QoTList* (*g_layerCopy)(const QoTList*) = nullptr;
}  // namespace

void QoGxMapSetLayerListFree(QoTGxLayerListFree fn, QoTList* (*copy)(const QoTList*)) {
  g_layerFree = fn;
  g_layerCopy = copy;
}

// Overwrites the whole record, its pointers included, without freeing anything. Use it only on a
// record that owns nothing yet.
void QoGxMapAttrDefaults(QoTGxMapAttributes* a) {
  if (!a) return;
  *a = QoTGxMapAttributes{};
  a->proj.code = QO_GX_PROJ_EQCYL;
  a->proj.altitude = 63621860.0;
  // The equatorial radius of the Earth in metres, as in WGS 84.
  a->proj.eqRadius = 6378137.0;
  // 35 degrees in radians, about 0.611.
  a->proj.fov = 35.0 * 0.017453292519943295;
  // The order is south, west, north, east in degrees. QoGxSetWorldWindow wants west, south, east,
  // north, which is why its callers pass z[1], z[0], z[3], z[2].
  a->zoom[0] = -90, a->zoom[1] = -180, a->zoom[2] = 90, a->zoom[3] = 180;
  a->resolution = 1;
  a->showGrid = 1;
  a->latSpacing = a->lonSpacing = 20.0;
  a->gridColor = 7;
  a->swapResolution = 1;
  a->vlowLimit = HUGE_VAL;
  const double d[5] = {20000, 10000, 5000, 1000, 100};
  std::copy(d, d + 5, a->swapDist);
  a->imageExtentColor = 7;
  a->imageExtentWidth = 1.0;
}

// Copies the record as a whole and then replaces each pointer that must not be shared. A new owned
// pointer in the attributes needs a line here and one in QoGxMapAttrFree, or both records would
// free the same thing. Without a source the copy gets the defaults.
QoTGxMapAttributes* QoGxMapAttrCopy(const QoTGxMapAttributes* attr, QoErr& err) {
  auto* a = QoMMemNew<QoTGxMapAttributes>(err);
  if (!a) return nullptr;
  if (!attr) {
    QoGxMapAttrDefaults(a);
    return a;
  }
  *a = *attr;
  // the owned parts are the copy's own; the inlays are shared records
  a->backgroundImage = attr->backgroundImage ? Dup(attr->backgroundImage) : nullptr;
  QoErr e;
  // The copy gets a stack of its own even when the source has none.
  a->zoomHistory = QoUtStackCreate(4 * sizeof(double), e);
  if (attr->zoomHistory && a->zoomHistory) QoUtStackAssign(attr->zoomHistory, a->zoomHistory, e);
  a->inlays = nullptr;
  a->ownsInlays = 0;
  if (attr->inlays) {
    // The new list holds the source's own inlay records and is made not to free them. They must
    // therefore outlive the copy.
    a->inlays = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (int32_t i = 1; a->inlays && i <= attr->inlays->count; ++i)
      QoUtListAddEntry(QoUtListGetNthEntry(i, attr->inlays, e), a->inlays, e);
  }
  a->layers = attr->layers && g_layerCopy ? g_layerCopy(attr->layers) : nullptr;
  // The globe stays with the source, since QoGxMapAttrFree deletes its segment and frees it.
  a->proj.globe = nullptr;
  for (QoTList* QoTGxMapAttributes::*names :
       {&QoTGxMapAttributes::pixmapNames, &QoTGxMapAttributes::imageNames}) {
    // Both lists of names are copied text by text, so the copy does not depend on the source's
    // lists.
    const QoTList* from = attr->*names;
    a->*names = nullptr;
    if (!from) continue;
    a->*names = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    for (int32_t i = 1; a->*names && i <= from->count; ++i)
      QoUtListAddEntry(
          Dup(static_cast<const char*>(QoUtListGetNthEntry(i, const_cast<QoTList*>(from), e))),
          a->*names, e);
  }
  if (!a->proj.body) a->proj.body = QoAsCbGetDefault(e);
  return a;
}

// Frees the attributes with everything they own; the counterpart of QoGxMapAttrCopy.
void QoGxMapAttrFree(QoTGxMapAttributes* a, QoErr& err) {
  err = 0;
  if (!a) return;
  QoMMemFree(a->backgroundImage, err);
  if (a->zoomHistory) QoUtStackDelete(a->zoomHistory, err);
  if (a->inlays) {
    // Inlay records that belong to someone else must survive, so the list's free function is
    // swapped before the list is deleted.
    if (!a->ownsInlays) a->inlays->freeFn = QoUtListNoFree;
    QoUtListDelete(a->inlays, err);
  }
  if (a->layers && g_layerFree) g_layerFree(a->layers);
  if (a->pixmapNames) QoUtListDelete(a->pixmapNames, err);
  if (a->imageNames) QoUtListDelete(a->imageNames, err);
  if (a->proj.globe) {
    // The segment is deleted only when it has a valid number and a graphics device still exists;
    // the globe record is freed in either case.
    if (a->proj.globe->segId > 0 && QoGxDeviceGet()) QoGxSegDelete(a->proj.globe->segId);
    QoMMemFree(a->proj.globe, err);
  }
  QoMMemFree(a, err);
}

// Builds a map with its window, drawing record, recorder, time display and segments, starting from
// the system's default attributes and flags. The entry is not in the table yet: the caller owns it
// until QoGxMapAppend succeeds.
QoTGxMapEntry* QoGxMapNewEntry(QoWord owner, QoWord windowHandle, QoErr& err) {
  err = 0;
  QoTGxMapSystem* sys = QoGxMapSystemGet();
  if (!sys) {
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  auto* m = QoMMemNew<QoTGxMapEntry>(err);
  if (!m) return nullptr;
  m->owner = owner;
  // The number is one above the highest in the table. Two entries built before either is appended
  // would get the same number, so append each before building the next.
  m->mapNum = QoGxMapNextNumber(err);
  err = 0;
  m->window = QoGxWinNew(windowHandle);
  m->window->mapWindow = 1;
  m->gfx = QoMMemNew<QoTGxMapGfx>(err);
  m->softVtr = QoGxMapSoftVtrNew(err);
  m->timeDisplay = QoMMemNew<QoTGxMapTimeDisplay>(err);
  if (!m->gfx || !m->softVtr || !m->timeDisplay) {
    // FreeEntry copes with the parts that are still null, so one call cleans up whichever
    // allocation failed.
    FreeEntry(m);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  *m->timeDisplay = {0, 1, 0, 0, 20, -20, 0, -1};
  m->gfx->attr = QoGxMapAttrCopy(sys->defaultAttr, err);
  m->gfx->flags = QoGxMapNewDisplayFlags(err);
  if (m->gfx->flags && sys->defaultFlags)
    std::memcpy(m->gfx->flags->flag, sys->defaultFlags->flag, sizeof m->gfx->flags->flag);
  m->gfx->callbacks = QoUtListCreate(FreeCallback, nullptr, QO_LIST_APPEND, err);
  // The window points back to its entry and drawing record, so these pointers have to be kept
  // right if either is ever replaced.
  m->window->mapEntry = m;
  m->window->mapGfx = m->gfx;
  QoGxSetWorldWindow(-180, -90, 180, 90);
  MakeSegments(m->gfx);
  const double* z = m->gfx->attr ? m->gfx->attr->zoom : nullptr;
  // The whole world set above stays in force when the default zoom is empty or reversed. West 170
  // with east -170, for example, fails the test.
  if (z && z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  return m;
}

// Hands the entry to the system. When an error is answered the table is unchanged and the caller
// still owns the entry, as QoGxMapAdd relies on.
void QoGxMapAppend(QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  QoTGxMapSystem* sys = QoGxMapSystemGet();
  if (!sys || !m) {
    err = QO_GX_ERR;
    return;
  }
  auto** maps = static_cast<QoTGxMapEntry**>(
      // NOLINTNEXTLINE(bugprone-sizeof-expression): a table of entry pointers
      QoMMemAlloc(static_cast<size_t>(sys->count) + 1, sizeof(QoTGxMapEntry*), err));
  if (!maps) return;
  // The new table is filled before the old one is freed, so a failed allocation loses nothing. The
  // table moves with every append: keep pointers to entries, not into the table.
  for (int32_t i = 0; i < sys->count; ++i) maps[i] = sys->maps[i];
  maps[sys->count] = m;
  QoErr e;
  QoMMemFree(sys->maps, e);
  sys->maps = maps;
  ++sys->count;
  QoGxMapUpdateProjectionKind();
}

void QoGxMapFreeEntry(QoTGxMapEntry* m) { FreeEntry(m); }

QoTGxMapEntry* QoGxMapAdd(QoWord owner, QoWord windowHandle, QoErr& err) {
  QoTGxMapEntry* m = QoGxMapNewEntry(owner, windowHandle, err);
  if (!m) return nullptr;
  QoGxMapAppend(m, err);
  if (err) {
    FreeEntry(m);
    return nullptr;
  }
  return m;
}

// Takes the entry out of the table without freeing it, and the caller owns it from then on.
// Answers 1 when it was found and 0 otherwise.
int32_t QoGxMapDetach(QoTGxMapEntry* entry) {
  if (!g_sys || !entry) return 0;
  QoTGxMapEntry** end = g_sys->maps + g_sys->count;
  QoTGxMapEntry** it = std::find(g_sys->maps, end, entry);
  if (it == end) return 0;
  // Closes the gap by moving the later entries down one place; the table keeps its size and only
  // the count falls. Taking A out of A, B, C leaves B, C and a count of 2.
  std::copy(it + 1, end, it);
  --g_sys->count;
  QoGxMapUpdateProjectionKind();
  return 1;
}

void QoGxMapSetWindowAdder(QoTGxMapWindowAdder fn) { g_adder = fn; }
void QoGxMapSetFrameFree(void (*fn)(QoTGxMapEntry*)) { g_frameFree = fn; }

void QoGxMapSetTimeTextSetter(QoTGxMapTimeTextFn fn) { g_timeText = fn; }
void QoGxMapShowTimeText(QoTGxMapEntry* entry, const char* time, const char* state) {
  if (entry && g_timeText) g_timeText(entry, time, state);
}

// The installed adder opens the window when there is one. Otherwise a plain entry is made with
// `param` as the window handle, and the owner path is not used.
QoTGxMapEntry* QoGxMapAddWindow(const char* ownerPath, QoWord owner, QoWord param, QoErr& err) {
  err = 0;
  if (g_adder) return g_adder(ownerPath, owner, param, err);
  return QoGxMapAdd(owner, param, err);
}

void QoGxMapSetRebuilder(QoTGxMapRebuildFn rebuild, QoTGxMapRebuildFn refresh) {
  g_rebuild = rebuild;
  g_refresh = refresh;
}

void QoGxMapRemove(QoTGxMapEntry* entry, QoErr& err) {
  err = 0;
  if (!g_sys || !entry) return;
  QoTGxMapEntry** end = g_sys->maps + g_sys->count;
  QoTGxMapEntry** it = std::find(g_sys->maps, end, entry);
  if (it == end) return;
  std::copy(it + 1, end, it);
  // The entry leaves the table before it is freed, so the hooks called by FreeEntry do not meet it
  // among the maps.
  --g_sys->count;
  FreeEntry(entry);
  QoGxMapUpdateProjectionKind();
}

// An error is set only when there are no maps at all. A number that is not found gives null with
// no error, so callers must test the pointer and not just `err`.
QoTGxMapEntry* QoGxMapFind(int32_t number, QoErr& err) {
  err = 0;
  if (!g_sys || g_sys->count == 0) {
    err = QO_GX_ERR;
    return nullptr;
  }
  for (int32_t i = 0; i < g_sys->count; ++i)
    if (g_sys->maps[i]->mapNum == number) return g_sys->maps[i];
  return nullptr;
}

QoTGxMapEntry* QoGxMapFindByNumber(int32_t number, QoErr& err) { return QoGxMapFind(number, err); }

QoTGxMapEntry* QoGxMapFirst() { return g_sys && g_sys->count > 0 ? g_sys->maps[0] : nullptr; }

// Answers one above the highest number in use and does not fill gaps: with maps 1 and 3 the next
// is 4. A map still at -1 does not count, as the search starts from 0.
int32_t QoGxMapNextNumber(QoErr& err) {
  err = 0;
  if (!g_sys) {
    err = QO_GX_ERR;
    return 1;
  }
  int32_t top = 0;
  for (int32_t i = 0; i < g_sys->count; ++i) top = std::max(top, g_sys->maps[i]->mapNum);
  return top + 1;
}

int32_t QoGxMapNumberIsFree(int32_t number) {
  if (number < 1) return 0;
  for (int32_t i = 0; g_sys && i < g_sys->count; ++i)
    if (g_sys->maps[i]->mapNum == number) return 0;
  return 1;
}

int32_t QoGxMapGetProjectionKind() { return g_sys ? g_sys->projKind : 0; }

// Sums up the projections of all maps: 0 when all are flat, 1 when all are globes, 2 when both
// occur. It must be called after anything that changes the set of maps or a projection; with no
// maps the last value stays.
void QoGxMapUpdateProjectionKind() {
  if (!g_sys || g_sys->count == 0) return;
  bool globe = false, flat = false;
  for (int32_t i = 0; i < g_sys->count; ++i) {
    const QoTGxMapGfx* g = g_sys->maps[i]->gfx;
    int32_t code = g && g->attr ? g->attr->proj.code : 0;
    (code == QO_GX_PROJ_ORTHO || code == QO_GX_PROJ_PERSPECTIVE ? globe : flat) = true;
  }
  g_sys->projKind = globe && flat ? 2 : globe ? 1 : 0;
}

// Changes what later maps start with; maps that exist keep their attributes. The copy is made
// before the old default is freed, so passing the present default is allowed, and a failed copy
// changes nothing.
void QoGxMapSetDefaultAttributes(const QoTGxMapAttributes* attr) {
  QoTGxMapSystem* sys = QoGxMapSystemGet();
  if (!sys || !attr) return;
  QoErr e;
  QoTGxMapAttributes* copy = QoGxMapAttrCopy(attr, e);
  if (!copy) return;
  QoGxMapAttrFree(sys->defaultAttr, e);
  sys->defaultAttr = copy;
}

QoTGxMapAttributes* QoGxMapGetDefaultAttributes() { return g_sys ? g_sys->defaultAttr : nullptr; }

void QoGxMapSetDefaultDisplay(const QoTGxMapDisplayFlags* flags) {
  QoTGxMapSystem* sys = QoGxMapSystemGet();
  if (!sys || !flags) return;
  QoErr e;
  if (!sys->defaultFlags) sys->defaultFlags = QoGxMapNewDisplayFlags(e);
  if (!sys->defaultFlags) return;
  for (int32_t i = 0; i < QO_DSP_FLAG_COUNT; ++i)
    if (i != QO_DSP_SHOWELSETNUM) sys->defaultFlags->flag[i] = flags->flag[i];
}

// Takes over only the eight switches of the window itself, such as tool bar, status bar and button
// groups. Those for objects and access keep their defaults.
void QoGxMapSetDefaultWindowFlags(const QoTGxMapDisplayFlags* flags) {
  QoTGxMapSystem* sys = QoGxMapSystemGet();
  if (!sys || !flags) return;
  QoErr e;
  if (!sys->defaultFlags) sys->defaultFlags = QoGxMapNewDisplayFlags(e);
  if (!sys->defaultFlags) return;
  for (int32_t i : {QO_DSP_SHOWTOOLBAR, QO_DSP_SHOWSTATUSBAR, QO_DSP_BLINKONSELECT,
                    QO_DSP_SHOWSCROLLBARS, QO_DSP_SHOWPRINTBUTTON, QO_DSP_SHOWANIMBUTTONS,
                    QO_DSP_SHOWANIMMODEBUTTONS, QO_DSP_SHOWZOOMMSRBUTTONS})
    sys->defaultFlags->flag[i] = flags->flag[i];
}

void QoGxMapRedraw(QoTGxMapEntry* m) {
  if (!m || !m->gfx || !m->window) return;
  QoGxSetCurrentWindow(m->window);
  const QoTGxProjection& p = m->gfx->attr->proj;
  if ((p.code == QO_GX_PROJ_ORTHO || p.code == QO_GX_PROJ_PERSPECTIVE) &&
      p.coordSys == QO_GX_CS_ECI)
    QoGxWinSetForceRedraw(m->window, 1);
  QoGxSegRedraw(m->gfx->rootSeg);
}

// Gives the drawing a new size and sets the world window again from the zoom. Nothing is painted
// here: callers that need the picture at once follow with QoGxMapRedraw.
void QoGxMapSetDrawingSize(QoTGxMapEntry* m, int32_t width, int32_t height) {
  if (!m || !m->gfx || !m->window) return;
  QoGxWinSetClientSize(m->window, width, height);
  QoGxSetCurrentWindow(m->window);
  const double* z = m->gfx->attr->zoom;
  QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  m->gfx->resized = 1;
  QoGxWinSetForceRedraw(m->window, 1);
}

void QoGxMapRedrawAll() {
  if (!g_sys) return;
  for (int32_t i = 0; i < g_sys->count; ++i) QoGxMapRedraw(g_sys->maps[i]);
  // shared segments are clean only once every window has painted them; then each map's
  // own tree is marked clean, so that an unchanged map is not rebuilt on the next frame
  // (with no static change since the last time, there is nothing to mark)
  const uint64_t marks = QoGxSegStaticMarks();
  if (marks == g_sys->clearedAtMarks) return;
  g_sys->clearedAtMarks = marks;
  for (int32_t i = 0; i < g_sys->count; ++i) {
    QoTGxMapEntry* m = g_sys->maps[i];
    if (!m->gfx || !m->window) continue;
    QoGxSetCurrentWindow(m->window);
    QoGxSegClearModified(QoGxSegFind(m->window, m->gfx->rootSeg));
  }
}

// Brings every map up to date after a change that concerns all of them. A map that fails does not
// stop the others, and the first error is the one answered.
void QoGxMapRefreshAll(const char* ownerPath, QoErr& err) {
  err = 0;
  if (!g_sys) return;
  for (int32_t i = 0; i < g_sys->count; ++i) {
    QoTGxMapEntry* m = g_sys->maps[i];
    QoGxSetCurrentWindow(m->window);
    if (g_refresh) {
      QoErr e = 0;
      g_refresh(ownerPath, m, e);
      if (e && !err) err = e;
      continue;
    }
    // Without a refresher, only the world window is set again and a full redraw is asked for. An
    // empty or reversed zoom leaves the present world window.
    const double* z = m->gfx->attr->zoom;
    if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
    QoGxWinSetForceRedraw(m->window, 1);
  }
  QoGxMapUpdateProjectionKind();
}

void QoGxMapSetGlobeUpdater(QoTGxGlobeUpdateFn fn) { g_globeUpdater = fn; }

// Moves the globes on to a new time. It does nothing unless `kind` is 1 or 2, and flat maps are
// passed over; the first error is kept while the rest are still updated.
void QoGxMapsUpdateGlobeViews(double time, int32_t kind, QoErr& err) {
  err = 0;
  if (!g_sys || (kind != 1 && kind != 2)) return;
  for (int32_t i = 0; i < g_sys->count; ++i) {
    QoTGxMapEntry* m = g_sys->maps[i];
    const QoTGxProjection& p = m->gfx->attr->proj;
    if (p.code != QO_GX_PROJ_ORTHO && p.code != QO_GX_PROJ_PERSPECTIVE) continue;
    if (g_globeUpdater) {
      QoErr e = 0;
      g_globeUpdater(m, time, e);
      if (e && !err) err = e;
    } else if (p.coordSys == QO_GX_CS_ECI) {
      QoGxWinSetForceRedraw(m->window, 1);
    }
  }
}

void QoGxMapSetImageWriter(QoTGxImageWriter writer) { g_writer = writer; }
void QoGxMapSetCanvasInstaller(void (*install)()) { g_canvasInstaller = install; }

// Installs a way of drawing for a window that no frame shows, and only when no canvas factory is
// there yet. It must come before anything is drawn in such a window.
void QoGxMapNeedCanvas(const QoTGxMapEntry* entry) {
  if (entry && entry->window && !entry->window->framed && !QoGxGetCanvasFactory() &&
      g_canvasInstaller)
    g_canvasInstaller();
}

// Hands the map to the installed writer. A map in a framed window is written as last drawn, so
// QoGxMapSaveFrame redraws it first; any other map is drawn here.
QoErr QoGxMapSaveImage(const char* path, QoTGxMapEntry* entry, int32_t format) {
  if (!path || !entry) return QO_GX_ERR;
  QoGxMapNeedCanvas(entry);
  if (!g_writer) {
    Post(QO_GX_ERR, __LINE__);
    QoUtErrorPost(QO_GX_ERR, "No image writer for the map window", 0);
    return QO_GX_ERR;
  }
  QoTGxWindow* w = entry->window;
  if (w && !w->framed && entry->gfx) {
    // nothing on the screen has painted it: the scene is drawn now, at the layout's size
    const int32_t width = w->frameRight - w->frameLeft, height = w->frameBottom - w->frameTop;
    // The size is set anew only when it differs from the last drawing or the window has no dynamic
    // layer yet. With the default layout on a 1280 by 1024 screen that is 960 by 480.
    if (width > 0 && height > 0 &&
        (width != w->clientWidth || height != w->clientHeight || !w->dynamicLayer))
      QoGxMapSetDrawingSize(entry, width, height);
    QoGxMapRedraw(entry);
  }
  QoGxSetCurrentWindow(w);
  return g_writer(path, entry, format);
}

// Saves the map at a given size, or at its present one when width or height is not positive, and
// then puts back the frame of an unframed window or the drawing size of a framed one.
QoErr QoGxMapSaveFrame(const char* path, QoTGxMapEntry* entry, int32_t format, int32_t width,
                       int32_t height) {
  if (!path || !*path || !entry || !entry->window || !entry->gfx) {
    Post(QO_GX_ERR, __LINE__);
    QoUtErrorPost(QO_GX_ERR, "The map has no drawing to save", 0);
    return QO_GX_ERR;
  }
  QoTGxWindow* w = entry->window;
  QoGxMapNeedCanvas(entry);
  // Both the drawing size and the frame are remembered before anything changes, since the test for
  // restoring compares with the old size.
  const int32_t oldW = w->clientWidth, oldH = w->clientHeight;
  const int32_t frame[4] = {w->frameLeft, w->frameTop, w->frameRight, w->frameBottom};
  const bool sized = width > 0 && height > 0;
  if (sized && !w->framed) {
    // a map no window shows is drawn at its layout's size when saved: the picture's, for now
    w->frameLeft = 0, w->frameTop = 0, w->frameRight = width, w->frameBottom = height;
  } else if (sized && (width != oldW || height != oldH || !w->dynamicLayer)) {
    QoGxMapSetDrawingSize(entry, width, height);
    QoGxMapRedraw(entry);
  } else if (w->framed) {
    // what the window shows now, drawn now rather than at its next paint
    QoGxMapRedraw(entry);
  }
  const QoErr err = QoGxMapSaveImage(path, entry, format);
  // The same conditions as above choose what to put back. A framed window is resized and drawn
  // again only when its size really changed and it had a valid size before.
  if (sized && !w->framed) {
    w->frameLeft = frame[0], w->frameTop = frame[1], w->frameRight = frame[2],
    w->frameBottom = frame[3];
  } else if (sized && (width != oldW || height != oldH) && oldW > 0 && oldH > 0) {
    QoGxMapSetDrawingSize(entry, oldW, oldH);
    QoGxMapRedraw(entry);
  }
  return err;
}

// The ending for a format number, for example ".bmp" for 0 and ".png" for 4, or null outside 0 to
// 4. Callers must test for null, as QoGxMapSoftVtrPath does.
const char* QoGxImageExtension(int32_t format) {
  static const char* const ext[] = {".bmp", ".ras", ".rgb", ".tif", ".png"};
  return format >= 0 && format < 5 ? ext[format] : nullptr;
}

// Called with the map entry passed as a word; answers `data` unchanged. With a rebuilder installed
// the map is rebuilt, otherwise only its world window is set again and a redraw asked for. The
// projection kind is worked out again in both cases.
QoWord MapUpdateProjGfx(const char* path, QoWord data, QoWord entry, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTGxMapEntry*>(entry);
  if (!m || !m->gfx) return data;
  QoGxSetCurrentWindow(m->window);
  if (g_rebuild) {
    g_rebuild(path, m, err);
    QoGxMapUpdateProjectionKind();
    return data;
  }
  const double* z = m->gfx->attr->zoom;
  if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  QoGxWinSetForceRedraw(m->window, 1);
  QoGxMapUpdateProjectionKind();
  return data;
}

QoWord MapUpdateGfx(const char*, QoWord data, QoWord entry, QoErr& err) {
  err = 0;
  QoGxMapRedraw(reinterpret_cast<QoTGxMapEntry*>(entry));
  return data;
}

QoWord ForceRedraw(const char*, QoWord, QoWord flag, QoErr& err) {
  err = 0;
  QoGxSetForceRedraw(static_cast<int32_t>(flag));
  return 0;
}

QoTGxMapEntry* QoGxMapAddCallback(const char* owner, QoTGxMapEntry* m, const QoTGxMapCallback* cb,
                                  QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->callbacks || !cb) {
    err = QO_GX_ERR;
    return m;
  }
  // A callback with the same id and name is removed first, so adding it again replaces it.
  QoGxMapRemoveCallback(owner, m, cb, err);
  auto* copy = QoMMemNew<QoTGxMapCallback>(err);
  if (!copy) return m;
  *copy = *cb;
  // The list keeps its own copy of the name, freed by FreeCallback. The data pointer is passed on
  // as it is and has to stay valid while the handler is set.
  copy->name = Dup(cb->name);
  QoUtListAddEntry(copy, m->gfx->callbacks, err);
  QoGxWinSetEventHandler(m->window, cb->kind, cb->fn, cb->data, 1);
  return m;
}

QoTGxMapEntry* QoGxMapRemoveCallback(const char*, QoTGxMapEntry* m, const QoTGxMapCallback* cb,
                                     QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->callbacks || !cb) {
    err = QO_GX_ERR;
    return m;
  }
  QoTList* l = m->gfx->callbacks;
  // Goes from the end to the start, because deleting an entry moves the later ones down and a
  // forward loop would skip one.
  for (int32_t i = l->count; i >= 1; --i) {
    auto* c = static_cast<QoTGxMapCallback*>(QoUtListGetNthEntry(i, l, err));
    // Both id and name must agree. A callback without a name matches nothing, so it goes only
    // through QoGxMapClearCallbacks or with the map.
    if (c && c->id == cb->id && c->name && cb->name && std::strcmp(c->name, cb->name) == 0) {
      QoGxWinRemoveEventHandler(m->window, c->kind);
      QoUtListDeleteNthEntry(i, l, err);
    }
  }
  return m;
}

QoTGxMapEntry* QoGxMapClearCallbacks(const char*, QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->callbacks) {
    err = QO_GX_ERR;
    return m;
  }
  QoTList* l = m->gfx->callbacks;
  for (int32_t i = 1; i <= l->count; ++i) {
    auto* c = static_cast<QoTGxMapCallback*>(QoUtListGetNthEntry(i, l, err));
    // Every handler comes off the window before the list is cleared, as its kind is read from the
    // entry.
    QoGxWinRemoveEventHandler(m->window, c->kind);
  }
  QoUtListClear(l, err);
  return m;
}

void QoGxMapSetGfxHooks(void (*gfxFree)(QoTGxMapEntry*), void (*systemFree)()) {
  g_gfxFree = gfxFree;
  g_systemFree = systemFree;
}

const char* QoGxMapSaveDir() { return g_saveDir; }

void QoGxMapSetBlockIo(QoTGxMapBlockLoad load, QoTGxMapBlockSave save) {
  g_blockLoad = load;
  g_blockSave = save;
}

// Reads one named block into the first map, so there must be a map already. `name` is a text
// pointer passed as a word; without a block loader nothing is read and no error is set.
QoWord QoGxMapSectionLoad(FILE* f, QoWord name, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = QoGxMapFirst();
  if (!f || !name || !m) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return 0;
  }
  if (g_blockLoad) err = g_blockLoad(f, reinterpret_cast<const char*>(name), m);
  return 0;
}

void QoGxMapSetScreenSize(int32_t width, int32_t height) {
  // Both sizes must be positive, otherwise both old values stay.
  if (width > 0 && height > 0) g_screenW = width, g_screenH = height;
}

QoErr QoGxMapWindowLayoutLoad(FILE* f, QoTGxMapEntry* m) {
  if (!f || !m || !m->window) return QO_GX_ERR;
  return ReadWindowLayout(f, m);
}

// Writes the block that ReadWindowLayout reads. A window whose frame is still without size is
// written all the same; on reading it is refused and the default layout is used.
void QoGxMapWindowLayoutSave(FILE* f, const QoTGxMapEntry* m) {
  if (!f || !m || !m->window) return;
  const QoTGxWindow* w = m->window;
  std::fprintf(f, "\n        BEGIN WindowLayout\n");
  std::fprintf(f, "            VariableAspectRatio  %s\n", w->variableAspect ? "Yes" : "No");
  std::fprintf(f, "            MapTop               %d\n", w->frameTop);
  std::fprintf(f, "            MapBottom            %d\n", w->frameBottom);
  std::fprintf(f, "            MapLeft              %d\n", w->frameLeft);
  std::fprintf(f, "            MapRight             %d\n", w->frameRight);
  std::fprintf(f, "            Status               %d\n", w->frameShow);
  std::fprintf(f, "        END WindowLayout\n");
}

QoTGxMapSoftVtr* QoGxMapSoftVtrNew(QoErr& err) {
  auto* v = QoMMemNew<QoTGxMapSoftVtr>(err);
  if (v) v->digits = kSoftVtrDigits;
  return v;
}

QoErr QoGxMapSoftVtrLoad(FILE* f, QoTGxMapEntry* m) {
  if (!f || !m || !m->softVtr) return QO_GX_ERR;
  return ReadSoftVtr(f, m->softVtr);
}

// Builds the file name of the current frame from folder, base name, number and ending; empty when
// folder or base name is missing. Folder "/tmp", base "out", frame 7, 4 digits and format 4 give
// "/tmp/out0007.png".
std::string QoGxMapSoftVtrPath(const QoTGxMapSoftVtr* v) {
  if (!v || !v->directory || !v->baseName) return "";
  std::string number = std::to_string(v->frame);
  const size_t digits = v->digits > 0 ? static_cast<size_t>(v->digits) : 4;
  // The number is filled up with zeros but not cut: frame 12345 with 4 digits stays "12345".
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  std::string dir = v->directory;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const char* ext = QoGxImageExtension(v->format);
  return dir + v->baseName + number + (ext ? ext : "");
}

void QoGxDisplayFlagsSave(FILE* f, const QoTGxMapDisplayFlags* flags, QoErr& err) {
  err = 0;
  if (!f || !flags) {
    err = QO_ERR_FILE_OP;
    return;
  }
  std::fprintf(f, "\n        BEGIN DisplayFlags\n");
  // The longest name has 19 letters, so a field of 20 leaves at least one blank before the value.
  // A longer name would run into "On" or "Off" and could not be read back.
  for (int32_t i : kFlagOrder)
    std::fprintf(f, "            %-20s%s\n", kFlagNames[i], flags->flag[i] ? "On" : "Off");
  std::fprintf(f, "        END DisplayFlags\n");
}

// `data` is the flags record passed as a word. Flags that the block does not name keep their
// values.
QoWord QoGxDisplayFlagsLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* flags = reinterpret_cast<QoTGxMapDisplayFlags*>(data);
  if (!f || !flags) {
    err = QO_ERR_DB_ARG;
    return 0;
  }
  err = ReadBlock(f, "DISPLAYFLAGS", [&](const std::string& u) {
    for (int32_t i = 0; i < QO_DSP_FLAG_COUNT; ++i) {
      // The word must begin with the name. No name in the table is the beginning of another, so
      // the order of the search does not matter.
      if (u.compare(0, std::strlen(kFlagNames[i]), Upper(kFlagNames[i])) != 0) continue;
      std::string v;
      if (!QoDbReadWord(f, v)) return;
      std::string uv = Upper(v);
      // Any value other than one beginning with ON or OFF is used up and leaves the flag as it is.
      if (Starts(uv, "ON"))
        flags->flag[i] = 1;
      else if (Starts(uv, "OFF"))
        flags->flag[i] = 0;
      return;
    }
  });
  return 0;
}

// Writes the section that QoGxMapDataLoad reads: the default flags and image settings first, then
// one Map block for each map in table order. That order matters, as the first block is read back
// into the first map.
void QoGxMapDataSave(FILE* f, const char*, int32_t noMapNum, QoErr& err, const char* saveDir) {
  err = 0;
  if (!f || !g_sys) return;
  g_saveDir = saveDir;
  std::fprintf(f, "\nBEGIN MapData\n");
  QoGxDisplayFlagsSave(f, g_sys->defaultFlags, err);
  if (g_imageConv) QoGxImageConvSave(f, g_imageConv, err);
  for (int32_t i = 0; i < g_sys->count; ++i) {
    QoTGxMapEntry* m = g_sys->maps[i];
    std::fprintf(f, "\n    BEGIN Map\n\n");
    // With `noMapNum` set the numbers are left out, and a map that reads its block keeps the
    // number it already has.
    if (!noMapNum) std::fprintf(f, "        MapNum         %d\n", m->mapNum);
    if (g_blockSave) g_blockSave(f, m);
    QoGxDisplayFlagsSave(f, m->gfx->flags, err);
    WriteSoftVtr(f, m->softVtr);
    WriteTimeDisplay(f, m->timeDisplay);
    QoGxMapWindowLayoutSave(f, m);
    std::fprintf(f, "\n    END Map\n");
  }
  std::fprintf(f, "\nEND MapData\n");
  // The text belongs to the caller and may not last beyond this call.
  g_saveDir = nullptr;
  err = 0;
}

// Reads the section into a system that already has a map. `data` is the owner passed as a word;
// without it no further windows are opened and none is renamed. A leading BEGIN MapData is passed
// over like any unknown block.
QoWord QoGxMapDataLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  if (!f || !g_sys || !g_sys->maps) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return 0;
  }
  int32_t mapsRead = 0;
  std::string w;
  while (NextWord(f, w)) {
    std::string u = Upper(w);
    if (u == "END") {
      if (!QoDbReadWord(f, w)) break;
      if (Upper(w) != "MAPDATA") continue;
      // Numbers are given out only after all blocks are read, so that those stated in the file are
      // claimed first. With 3, -1 and -1 in the table, the two open ones become 4 and 5.
      for (int32_t i = 0; i < g_sys->count; ++i) {
        QoErr e;
        if (g_sys->maps[i]->mapNum == -1) g_sys->maps[i]->mapNum = QoGxMapNextNumber(e);
      }
      QoErr e = 0;
      char* owner = data ? QoUtGetInstPath(data, e) : nullptr;
      // The windows are renamed after the numbering, when each map has its final number.
      for (int32_t i = 0; owner && i < g_sys->count; ++i)
        ExecFirst(owner, QO_UPLOCAL, "UiRenameMapWindow", reinterpret_cast<QoWord>(g_sys->maps[i]),
                  e);
      QoMMemFree(owner, e);
      return 0;
    }
    if (u != "BEGIN" || !QoDbReadWord(f, w)) continue;
    std::string b = Upper(w);
    if (b == "MAP") {
      QoTGxMapEntry* m = nullptr;
      // The first block goes into the map that already exists, and only the later ones need a new
      // window.
      if (mapsRead == 0) {
        m = g_sys->maps[0];
      } else if (data) {
        // further windows come from the owner, which knows how to open one
        QoErr e;
        char* owner = QoUtGetInstPath(data, e);
        // Switched on only while the owner opens the window: QoGxMapLoadMap has the window placed
        // afterwards, from the layout in its block or the default one.
        g_sys->suppressPlacement = 1;
        if (owner)
          m = reinterpret_cast<QoTGxMapEntry*>(
              ExecFirst(owner, QO_UPLOCAL, "UiCreateNewMapWindow", 0, e));
        g_sys->suppressPlacement = 0;
        QoMMemFree(owner, e);
      }
      ++mapsRead;
      if (m) QoGxMapLoadMap(f, m);
    } else if (b == "DISPLAYFLAGS") {
      QoErr e;
      QoGxDisplayFlagsLoad(f, reinterpret_cast<QoWord>(g_sys->defaultFlags), e);
    } else if (b == "IMAGECONVERSION") {
      QoErr e;
      if (!g_imageConv) g_imageConv = QoGxImageConvNew();
      if (g_imageConv) QoGxImageConvLoad(f, g_imageConv, e);
    }
  }
  return 0;
}
