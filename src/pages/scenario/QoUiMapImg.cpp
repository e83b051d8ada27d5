// The Images page of the map property sheet.
#include "pages/scenario/QoUiMapImg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGxDevice.h"
#include "maps/QoGxMaImage.h"
#include "maps/window/QoUiMapWin.h"
#include "pages/QoUiErrors.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/QoUiWnd.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/scenario/QoUiMapPages.h"
#include "units/QoUtUnits.h"

namespace {

using qouipage::At;

// Lets the user list, add, drop, reorder and edit a map's pictures, then writes the result back to
// the map. InitH builds the block from the map's inlays and image names; the widget callbacks and
// the map clicks then work on the block's items, its list rows and a highlight outline. ApplyH
// alone carries the items over to the image cache, the map's own lists and the user counts, and
// redraws. Items, rows and selection have to stay in step, so a callback that changes an item also
// renews its row and the highlight. The order of the rows becomes the order of the inlays.
constexpr const char* kFile = "QoUiMapImg";
constexpr int32_t kLatDim = 19, kLonDim = 20;
// Items and edit fields hold radians, while image records, position files, RPF coverages and ADRG
// corners are in degrees: multiply by this on the way out to them, divide on the way in.
constexpr double kR2D = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
// Stretched over the whole world, an inlay keeps clear of the date line by this much.
constexpr double kEdge = 179.99996, kWholeSpan = 359.99992;
const char kHelp[] = "Map_Background";
char kCtrlName[] = "Map Image";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Only s is lowered, so the tail must be given in lower case or it cannot match.
bool EndsWithNoCase(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && Lower(s.substr(s.size() - n)) == tail;
}
std::string WithoutBmp(const std::string& s) {
  return EndsWithNoCase(s, ".bmp") ? s.substr(0, s.size() - 4) : s;
}
// Keeps the trailing slash, so that DirPart + FilePart gives the path back: "/maps/a.bmp" splits
// into "/maps/" and "a.bmp". A path without a slash has an empty directory part.
std::string DirPart(const std::string& path) {
  const size_t at = path.find_last_of('/');
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}
std::string FilePart(const std::string& path) {
  const size_t at = path.find_last_of('/');
  return at == std::string::npos ? path : path.substr(at + 1);
}

// A value in the unit set's unit of the dimension, "%.3lf".
std::string UnitText(QoTList* units, double radians, int32_t dim) {
  // Degrees are the fallback: 0.5 radians reads "28.648" when there is no unit set, the set has no
  // unit for the dimension, or the conversion fails or gives a value that is not finite.
  double v = radians * kR2D;
  if (units) {
    QoErr e = 0;
    const int32_t from = QoUtUnitsGetInternalUnit(dim, e);
    // The error is cleared between the two lookups, so only the second one's is tested; a failed
    // first lookup has to show as a unit number that is not positive.
    e = 0;
    const int32_t to = QoUtUnitsGetUnitInSet(dim, units, e);
    double out = radians;
    QoErr ce = 0;
    if (!e && to > 0 && from > 0) {
      QoUtUnitsConvert(&radians, from, &out, to, ce);
      if (!ce && std::isfinite(out)) v = out;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3lf", v);
  return buf;
}

// The cells must come in the order of the columns InitH sets up. A show value of 0 means shown and
// 1 hidden, the reverse of a flag, because it is the index into the "Yes", "No" choice.
QoTUiListItem Row(const QoTUiMapImages* b, const QoTUiMapImgItem& it) {
  QoTUiListItem row;
  row.columns = {it.name,
                 QoUiMapImgTypeText(it.type),
                 it.show ? "No" : "Yes",
                 UnitText(b->units, it.south, kLatDim),
                 UnitText(b->units, it.west, kLonDim),
                 UnitText(b->units, it.north, kLatDim),
                 UnitText(b->units, it.east, kLonDim)};
  return row;
}

// Builds all rows anew from the items. The selection lives in list.current, counted from 1, and is
// marked again on the new row; a number that fits no item any more is set to 0, meaning none.
void Rows(QoTUiMapImages* b) {
  const int32_t sel = QoUiMapImgSelected(b);
  b->list.rows.clear();
  for (const QoTUiMapImgItem& it : b->items) b->list.rows.push_back(Row(b, it));
  if (sel >= 0 && sel < static_cast<int32_t>(b->list.rows.size()))
    b->list.rows[static_cast<size_t>(sel)].selected = 1;
  else
    b->list.current = 0;
  b->list.rebuild = 1;
  b->list.state.refresh = 1;
}

// The exact path, case included, is what identifies an item; the adders and InitH rely on this to
// keep a file from being listed twice. Answers an index from 0, or -1.
int32_t Find(const QoTUiMapImages* b, const std::string& file) {
  for (size_t i = 0; i < b->items.size(); ++i)
    if (b->items[i].file == file) return static_cast<int32_t>(i);
  return -1;
}

// Null when any link from the block to the map's attributes is absent, so callers test this one
// result instead of the whole chain.
QoTGxMapAttributes* Attr(const QoTUiMapImages* b) {
  return b && b->entry && b->entry->gfx ? b->entry->gfx->attr : nullptr;
}

// The selected image's extent drawn on the map (null item: taken away).
void Highlight(QoTUiMapImages* b, const QoTUiMapImgItem* it) {
  // Without a map window there is nothing to draw in, and the block's segment number stays as it
  // is.
  QoTGxMapAttributes* a = Attr(b);
  if (!a || !b->entry->window) return;
  QoGxSetCurrentWindow(b->entry->window);
  if (!b->highlightSeg) {
    // The segment is made only once there is something to draw, so a page opened with the extents
    // switched off adds nothing to the map.
    if (!it || !a->showImageExtents) return;
    b->highlightSeg = QoGxSegNewId();
    // The new segment is created in shared mode, and the mode found before is put back at once so
    // that later segments are not affected.
    const int32_t saved = QoGxGetSegSharedMode();
    QoGxSetSegSharedMode(1);
    QoGxSegFindOrCreate(b->highlightSeg);
    QoGxSetSegSharedMode(saved);
    QoGxSegAddChild(b->entry->gfx->rootSeg, b->highlightSeg);
  }
  // Cleared before the test below, so a null item or extents switched off since the last call
  // leave an empty segment, and the redraw then takes the old outline away.
  QoGxSegClear(b->highlightSeg);
  if (it && a->showImageExtents) {
    QoGxSegOpen(b->highlightSeg);
    QoErr e = 0;
    QoGxAddLatLonBox(it->file.c_str(), it->south * kR2D, it->west * kR2D, it->north * kR2D,
                     it->east * kR2D, 0, 7, 0, 3.0, 0, &a->proj, e);
    QoGxSegClose(b->highlightSeg);
  }
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
}

// Loads the edit fields and the Show choice from an item. With no item the values are zero and
// everything is disabled; for an RPF frame only the corners are locked, and Show can still be
// changed.
void Fields(QoTUiMapImages* b, const QoTUiMapImgItem* it) {
  QoTUiEdit* f[4] = {&b->north, &b->south, &b->east, &b->west};
  const double v[4] = {it ? it->north : 0, it ? it->south : 0, it ? it->east : 0,
                       it ? it->west : 0};
  // an RPF frame covers what its coverage section says
  const bool frame = it && (it->type == QO_UI_MAPIMG_CADRG || it->type == QO_UI_MAPIMG_CIB);
  for (int i = 0; i < 4; ++i) {
    f[i]->value = v[i];
    f[i]->state.disabled = !it || frame ? 1 : 0;
    f[i]->state.refresh = 1;
  }
  b->show.selected = it && it->show ? 1 : 0;
  b->show.state.disabled = it ? 0 : 1;
  b->show.state.refresh = 1;
}

// Brings the fields and the outline into line with list.current. The item pointer is good only
// until items grows or shrinks, so it is fetched afresh here and not kept.
void ShowSelected(QoTUiMapImages* b) {
  const int32_t sel = QoUiMapImgSelected(b);
  const QoTUiMapImgItem* it = sel >= 0 ? &b->items[static_cast<size_t>(sel)] : nullptr;
  Fields(b, it);
  Highlight(b, it);
}

int32_t ListPicked(void* block) {
  auto* b = static_cast<QoTUiMapImages*>(block);
  if (b) ShowSelected(b);
  return 0;
}

// Swaps rows i and j, the selection moving with row i.
void Swap(QoTUiMapImages* b, int32_t i, int32_t j) {
  // Both indexes must be valid; the move callbacks check that. The selection is set before Rows,
  // which reads it to mark the moved row.
  std::swap(b->items[static_cast<size_t>(i)], b->items[static_cast<size_t>(j)]);
  b->list.current = j + 1;
  Rows(b);
  ShowSelected(b);
}

// ---- adding
void AddAdrg(QoTUiMapImages* b, const std::string& full) {
  QoErr err = 0;
  // Shared ownership: each item made from this set keeps a pointer to it, so the set is freed when
  // the last of those items goes, or on return if none was added.
  std::shared_ptr<QoTDbAdrgSet> set(QoDbAdrgReadThf(full.c_str(), err), QoDbAdrgFree);
  if (!set || QoDbAdrgReadGen(set.get()) != 0) {
    QoUtErrorPost(QO_UI_ERR_ADRG, kFile, __LINE__, full.c_str(), "ADRG .gen File problem\n");
    return;
  }
  for (const QoTDbAdrgRect& r : set->rects)
    for (QoTUiMapImgItem& it : QoUiMapImgAdrgItems(r)) {
      // Tiles already listed are passed over, so choosing the same set again adds only what was
      // removed since. The selection is left where it was.
      if (Find(b, it.file) >= 0) continue;
      it.adrg = set;
      b->items.push_back(std::move(it));
    }
}

// Adds the CADRG and CIB frames a table of contents lists. They start hidden (show 1), as a table
// may list many frames; the user turns on the ones wanted.
void AddRpf(QoTUiMapImages* b, const std::string& dir, const std::string& full) {
  int32_t last = -1;
  QoDbRpfTocEachFrame(full.c_str(), dir.c_str(), [&](const char* path, const QoTDbRpfFrame& f) {
    const QoTDbRpfCoverage* c = f.sections.coverage;
    const int32_t kind = f.productKind;
    // A frame of another product kind that has a coverage is passed over silently; only one
    // without a coverage is reported.
    if (c && (kind == QO_UI_MAPIMG_CADRG || kind == QO_UI_MAPIMG_CIB)) {
      const int32_t at = Find(b, path);
      if (at >= 0) {
        // A frame already listed counts as the last one too, so choosing a known table again still
        // moves the selection to its final usable frame.
        last = at;
      } else {
        QoTUiMapImgItem it;
        it.file = path;
        it.directory = DirPart(it.file);
        it.name = FilePart(it.file);
        it.type = kind;
        it.show = 1;
        // Three of the coverage's corners are enough for the box: southwest gives south and west,
        // northwest gives north, southeast gives east. They are degrees and are stored as radians.
        it.south = c->swLat / kR2D;
        it.north = c->nwLat / kR2D;
        it.west = c->swLon / kR2D;
        it.east = c->seLon / kR2D;
        b->items.push_back(std::move(it));
        last = static_cast<int32_t>(b->items.size()) - 1;
      }
    } else if (!c) {
      QoUtErrorPost(QO_UI_ERR_ADRG, __FILE__, __LINE__, path,
                    "the frame has no coverage section: it is not listed");
    }
  });
  if (last >= 0) b->list.current = last + 1;
}

// Adds a single picture file, shown at once (show 0), and selects it. It does not look for
// duplicates itself: QoUiMapImgBrowsed has done so before calling.
void AddPicture(QoTUiMapImages* b, const std::string& full) {
  QoTUiMapImgItem it;
  it.file = full;
  it.directory = DirPart(full);
  it.name = WithoutBmp(FilePart(full));
  it.type = QO_UI_MAPIMG_BMP;
  it.show = 0;
  double s = -90, w = -180, n = 90, e = 180;
  QoErr err = 0;
  QoGxMaImageReadPos(full.c_str(), ".bmp", &s, &w, &n, &e, err);
  // Written as negated comparisons so that a corner that is not a number also falls back to the
  // whole world.
  if (err || !(n > s) || !(e > w))
    s = -90, w = -180, n = 90, e = 180;  // no extent of its own: the world
  it.south = s / kR2D, it.north = n / kR2D, it.west = w / kR2D, it.east = e / kR2D;
  b->items.push_back(std::move(it));
  b->list.current = static_cast<int32_t>(b->items.size());
}

// ---- the callbacks
QoTUiLayout MakeLayout() {
  QoTUiLayout x;
  x.flags = 129;
  // Ties each control number to a widget member through its byte offset in the block, so a member
  // can move within the struct, but its type must go on matching the widget kind named here.
  x.bindings = {
      {QO_UI_LIST_VIEW, 1, 1, At(offsetof(QoTUiMapImages, list)), ""},
      {QO_UI_FILE, 2, 1, At(offsetof(QoTUiMapImages, browse)), ""},
      {QO_UI_BUTTON, 3, 1, At(offsetof(QoTUiMapImages, remove)), "Remove"},
      {QO_UI_BUTTON, 4, 1, At(offsetof(QoTUiMapImages, up)), "Move Up"},
      {QO_UI_BUTTON, 5, 1, At(offsetof(QoTUiMapImages, down)), "Move Down"},
      {QO_UI_EDIT, 6, 1, At(offsetof(QoTUiMapImages, north)), "North Latitude:"},
      {QO_UI_EDIT, 7, 1, At(offsetof(QoTUiMapImages, south)), "South Latitude:"},
      {QO_UI_EDIT, 8, 1, At(offsetof(QoTUiMapImages, east)), "East Longitude:"},
      {QO_UI_EDIT, 9, 1, At(offsetof(QoTUiMapImages, west)), "West Longitude:"},
      {QO_UI_CHOICE, 10, 1, At(offsetof(QoTUiMapImages, show)), "Show:"},
  };
  return x;
}
// Built on the first call and kept for the life of the program, so the reference handed out stays
// valid.
const QoTUiLayout& Layout() {
  static const QoTUiLayout l = MakeLayout();
  return l;
}

// Makes a row from a cached record, or from the bare name when the file is not in the cache. A
// record's extent wins over the position file because it may have been edited on this page;
// without a record the file is read, with the world as fallback.
QoTUiMapImgItem ItemOf(const QoTGxImage* r, const char* name, int32_t show) {
  QoTUiMapImgItem it;
  it.file = r && r->fileName ? r->fileName : name ? name : "";
  it.directory = DirPart(it.file);
  it.name = WithoutBmp(FilePart(it.file));
  it.show = show;
  if (r) {
    it.type = r->type;
    it.south = r->south / kR2D, it.north = r->north / kR2D, it.west = r->west / kR2D,
    it.east = r->east / kR2D;
  } else {
    double s = -90, w = -180, n = 90, e = 180;
    QoErr err = 0;
    QoGxMaImageReadPos(it.file.c_str(), ".bmp", &s, &w, &n, &e, err);
    if (err || !(n > s) || !(e > w)) s = -90, w = -180, n = 90, e = 180;
    it.south = s / kR2D, it.north = n / kR2D, it.west = w / kR2D, it.east = e / kR2D;
  }
  return it;
}

QoWord InitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* m = a ? reinterpret_cast<QoTGxMapEntry*>(a->argument) : nullptr;
  if (!m) {
    err = QO_UI_MAP_ERR;
    Post(err, __LINE__);
    return 0;
  }
  auto* b = new QoTUiMapImages;
  b->entry = m;
  b->path = path ? path : "";
  b->units = QoUiObjUnitSet(path);
  const QoTGxMapAttributes* at = m->gfx ? m->gfx->attr : nullptr;
  QoErr e = 0;
  // Inlays come first, in the map's drawing list order, and as shown. The names that follow are
  // added as hidden only if not yet listed, so a file found in both lists keeps its shown state.
  // List entries are numbered from 1.
  for (int32_t i = 1; at && at->inlays && i <= QoUtListNumEntries(at->inlays, e); ++i)
    if (auto* r = static_cast<const QoTGxImage*>(QoUtListGetNthEntry(i, at->inlays, e))) {
      QoTUiMapImgItem it = ItemOf(r, nullptr, 0);
      if (Find(b, it.file) < 0) b->items.push_back(std::move(it));
    }
  for (int32_t i = 1; at && at->imageNames && i <= QoUtListNumEntries(at->imageNames, e); ++i)
    if (auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, at->imageNames, e)))
      if (Find(b, n) < 0) b->items.push_back(ItemOf(QoGxMaImageCached(n), n, 1));
  // Same order as the cells in Row.
  b->list.columns = {{"Images", 0, 13},    {"File Type", 0, 10}, {"Show", 0, 7},
                     {"South Lat", 0, 11}, {"West Lon", 0, 11},  {"North Lat", 0, 12},
                     {"East Lon", 0, 12}};
  b->list.change = ListPicked;
  if (!b->items.empty()) b->list.current = 1;
  Rows(b);
  b->browse.label = "Add...";
  b->browse.title = "Map Images";
  b->browse.extensions = {".bmp", ".toc", ".thf"};
  // The file browser starts in the directory the Database method answers, or with an empty one
  // when the method fails.
  const char* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Database", 0, e));
  b->browse.directory = !e && db ? db : "";
  b->browse.change = QoUiMapImgBrowsed;
  b->remove.label = "Remove";
  b->remove.change = QoUiMapImgRemove;
  b->up.label = "Move Up";
  b->up.change = QoUiMapImgMoveUp;
  b->down.label = "Move Down";
  b->down.change = QoUiMapImgMoveDown;
  // Limits are in radians. Longitudes run from -180 to 360 degrees so that an image across the
  // date line can still have east above west, as 170 to 190.
  QoUiObjField(b->north, "North Latitude", kLatDim, b->units, 0, -kPi / 2, kPi / 2, 6);
  QoUiObjField(b->south, "South Latitude", kLatDim, b->units, 0, -kPi / 2, kPi / 2, 6);
  QoUiObjField(b->east, "East Longitude", kLonDim, b->units, 0, -kPi, 2 * kPi, 6);
  QoUiObjField(b->west, "West Longitude", kLonDim, b->units, 0, -kPi, 2 * kPi, 6);
  for (QoTUiEdit* f : {&b->north, &b->south, &b->east, &b->west})
    f->change = QoUiMapImgFieldChanged;
  b->show.items = {{"Yes", 0}, {"No", 1}};
  b->show.change = QoUiMapImgFieldChanged;
  const int32_t sel = QoUiMapImgSelected(b);
  // Fills the fields here without drawing an outline; the highlight waits for TabSelect.
  Fields(b, sel >= 0 ? &b->items[static_cast<size_t>(sel)] : nullptr);
  return qouipage::Record(b);
}

// Compares the text of the entries, for lists of names; InList below compares pointers, for lists
// of image records.
bool Listed(QoTList* l, const std::string& name) {
  QoErr e = 0;
  for (int32_t i = 1; l && i <= QoUtListNumEntries(l, e); ++i)
    if (auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, l, e)); n && name == n)
      return true;
  return false;
}

bool InList(QoTList* l, const void* p) {
  QoErr e = 0;
  for (int32_t i = 1; l && i <= QoUtListNumEntries(l, e); ++i)
    if (QoUtListGetNthEntry(i, l, e) == p) return true;
  return false;
}

// Gives up this map's claim on a picture: one entry leaves imageRefs and the record loses one
// user. A record the map holds no entry for is left alone, so the count cannot drop for a claim
// never made.
void DropRef(QoTGxMapGfx* g, QoTGxImage* r) {
  QoErr e = 0;
  for (int32_t i = 1; g->imageRefs && i <= QoUtListNumEntries(g->imageRefs, e); ++i)
    if (QoUtListGetNthEntry(i, g->imageRefs, e) == r) {
      QoUtListRemoveNthEntry(i, g->imageRefs, e);
      QoGxMaImageRelease(r);
      return;
    }
}

// Writes the items to the map in a fixed order: find or load the records, settle the user counts,
// rebuild the inlays, then drop names no longer listed. Answers the map number, or -1 when the
// extent of a picture with other users was changed.
QoWord ApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiMapImages>(arg);
  if (!b || !b->entry) {
    err = QO_UI_MAP_ERR;
    Post(err, __LINE__);
    return 0;
  }
  QoTGxMapEntry* m = b->entry;
  if (m->window) QoGxSetCurrentWindow(m->window);
  QoWord result = static_cast<QoWord>(m->mapNum);
  QoTGxMapAttributes* a = Attr(b);
  if (!a) return result;
  QoTGxMapGfx* g = m->gfx;
  QoErr e = 0;
  // the records the map shows are those of the cache before they are counted and edited
  QoGxMapHoldCachedImages(path, m);
  if (!a->imageNames) a->imageNames = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  // The list refers to records it does not own, hence no free function; the user count decides how
  // long they stay.
  if (!g->imageRefs) g->imageRefs = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  // Runs parallel to items: record[i] stays null for a file that could not be loaded, and the
  // steps below skip such a row while it remains on the page.
  std::vector<QoTGxImage*> record(b->items.size(), nullptr);
  for (size_t i = 0; i < b->items.size(); ++i) {
    const QoTUiMapImgItem& it = b->items[i];
    QoTGxImage* r = QoGxMaImageCached(it.file.c_str());
    if (!r)
      r = QoGxMaImageAddCached(it.file.c_str(), it.type, it.south * kR2D, it.west * kR2D,
                               it.north * kR2D, it.east * kR2D, nullptr);
    if (!r) {
      QoUtErrorPost(QO_UI_MAP_ERR, __FILE__, __LINE__, it.file.c_str(),
                    "the picture is no readable file: it is not shown");
      continue;
    }
    record[i] = r;
    if (a->imageNames && !Listed(a->imageNames, it.file))
      QoUtListAddEntry(QoUtFileNewText(it.file.c_str()), a->imageNames, e);
  }
  // users: one less for each inlay gone or hidden, one more for each newly shown
  std::vector<QoTGxImage*> old;
  for (int32_t i = 1; a->inlays && i <= QoUtListNumEntries(a->inlays, e); ++i)
    old.push_back(static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, a->inlays, e)));
  // Claims are dropped for old inlays whose row is gone or now hidden. The old list is copied
  // first because the map's own list is replaced further down.
  for (QoTGxImage* r : old) {
    bool kept = false;
    for (size_t i = 0; i < b->items.size(); ++i)
      kept = kept || (record[i] == r && b->items[i].show == 0);
    if (!kept && r) DropRef(g, r);
  }
  for (size_t i = 0; i < b->items.size(); ++i) {
    QoTGxImage* r = record[i];
    // An old inlay that is still shown already has its claim, and so has anything in imageRefs;
    // counting either again would keep the picture in the cache after the last map let it go.
    if (!r || b->items[i].show || std::find(old.begin(), old.end(), r) != old.end() ||
        InList(g->imageRefs, r))
      continue;
    QoGxMaImageAddRef(r);
    if (g->imageRefs) QoUtListAddEntry(r, g->imageRefs, e);
  }
  // the inlays again, in the list's order, each with the row's extent
  QoTList* inlays = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (size_t i = 0; inlays && i < b->items.size(); ++i) {
    QoTGxImage* r = record[i];
    const QoTUiMapImgItem& it = b->items[i];
    // Two rows can lead to one record, and the test on the new list keeps it from being drawn
    // twice.
    if (!r || it.show || InList(inlays, r)) continue;
    double s = it.south * kR2D, n = it.north * kR2D, w = it.west * kR2D, ea = it.east * kR2D;
    // A picture from -180 to 180 spans 360 degrees, more than 359.99992, so it is pulled in to
    // -179.99996 and 179.99996. Smaller extents pass unchanged.
    if (ea - w > kWholeSpan) {
      ea = std::min(ea, kEdge);
      w = std::max(w, -kEdge);
    }
    if (r->south != s || r->north != n || r->west != w || r->east != ea) {
      // The record is shared through the cache, so a new extent shows on each map using it. The
      // counts were settled above, so more than one user here means one besides this map.
      if (r->users > 1) result = static_cast<QoWord>(-1);  // the other maps show it too
      r->south = s, r->north = n, r->west = w, r->east = ea;
      r->extentGiven = 1;
    }
    r->latSpan = r->north - r->south;
    r->lonSpan = r->east - r->west;
    QoUtListAddEntry(r, inlays, e);
  }
  if (inlays) {
    if (a->inlays) {
      // If the old list owned its records, deleting it would free pictures the new list and the
      // cache still point to, so its free function is disarmed first.
      if (a->ownsInlays) a->inlays->freeFn = QoUtListNoFree;
      QoUtListDelete(a->inlays, e);
    }
    a->inlays = inlays;
    // The new list was made without a free function, and this flag has to say the same.
    a->ownsInlays = 0;
  }
  // files no row names any more leave the map's list; a picture no map uses leaves the cache
  for (int32_t i = a->imageNames ? QoUtListNumEntries(a->imageNames, e) : 0; i >= 1; --i) {
    auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, a->imageNames, e));
    if (!n || Find(b, n) >= 0) continue;
    // Looked up before the name is freed, as the name is the key. The record leaves the cache only
    // when no user is left; another map may still show it.
    QoTGxImage* r = QoGxMaImageCached(n);
    QoUtListRemoveNthEntry(i, a->imageNames, e);
    QoMMemFree(const_cast<char*>(n), e);
    if (r && r->users <= 0) QoGxMaImageUncache(r);
  }
  QoGxMapRedrawImages(m);
  return result;
}

// Shared by both tab events. Selecting the tab routes map clicks to QoUiMapImgClick with this
// block and draws the outline; leaving it releases the control under the same name and takes the
// outline away.
QoWord TabH(const char* path, QoWord data, QoWord arg, bool select, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiMapImages>(arg);
  if (!b || !b->entry) {
    err = QO_UI_MAP_ERR;
    Post(err, __LINE__);
    return 0;
  }
  qouipage::MapCtrl(path, select ? "SetMapCtrl" : "ReleaseMapCtrl", kCtrlName,
                    static_cast<int32_t>(data & 0x7fffffff), 1, QoUiMapImgClick, b);
  if (select)
    ShowSelected(b);
  else
    Highlight(b, nullptr);
  return 0;
}
QoWord TabSelectH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return TabH(path, data, arg, true, err);
}
QoWord TabDeselectH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return TabH(path, data, arg, false, err);
}

using MapPropSheetsImagesRows = qouipage::PageRows<"MapPropSheetsImages">;
// The methods the page answers to. The block InitH returns is what comes back as the argument of
// ApplyH and TabH.
const QoTMethod kMethods[] = {
    MapPropSheetsImagesRows::Layout<Layout>(),
    MapPropSheetsImagesRows::Init(InitH),
    MapPropSheetsImagesRows::Apply(ApplyH),
    MapPropSheetsImagesRows::Free<QoTUiMapImages>(),
    MapPropSheetsImagesRows::Help<kHelp>(),
    MapPropSheetsImagesRows::Row<"TabSelect">(TabSelectH),
    MapPropSheetsImagesRows::Row<"TabDeselect">(TabDeselectH),
};

}  // namespace

// A segment number of 0 means no highlight was ever made. Otherwise the outline must go with the
// block, or it would stay on the map with nothing left to clear it.
QoTUiMapImages::~QoTUiMapImages() {
  if (highlightSeg) QoGxSegDelete(highlightSeg);
}

const char* QoUiMapImgTypeText(int32_t type) {
  switch (type) {
    case QO_UI_MAPIMG_BMP:
      return "BMP";
    case QO_UI_MAPIMG_XPM:
      return "XPM";
    case QO_UI_MAPIMG_CADRG:
      return "CADRG";
    case QO_UI_MAPIMG_CIB:
      return "CIB";
    case QO_UI_MAPIMG_ADRG:
      return "ADRG";
    default:
      return "";
  }
}

// Cuts an image of R rows and C columns of tiles into blocks of 10 by 10, each an item with its
// share of the extent, in degrees on entry. The last block of a row or column may be smaller. With
// N 10, S 0 and R 25 the blocks run from 10 to 6, 6 to 2 and 2 to 0.
std::vector<QoTUiMapImgItem> QoUiMapImgAdrgBlocks(const std::string& imagePath, double N, double S,
                                                  double W, double E, int32_t R, int32_t C) {
  std::vector<QoTUiMapImgItem> out;
  // Also guards the divisions by R and C below.
  if (R <= 0 || C <= 0) return out;
  const std::string base = FilePart(imagePath), dir = DirPart(imagePath);
  // Rows count down from the north edge and columns from the west edge, so latitude is subtracted
  // from N while longitude is added to W.
  for (int32_t r = 0; r < R; r += 10)
    for (int32_t c = 0; c < C; c += 10) {
      const double north = N - (double(r) / R) * (N - S),
                   south = N - (double(std::min(r + 10, R)) / R) * (N - S);
      const double west = W + (double(c) / C) * (E - W),
                   east = W + (double(std::min(c + 10, C)) / C) * (E - W);
      // An image without height or width would give blocks that cover nothing; they are left out.
      if (!(north != south) || !(east != west)) continue;
      char tail[32];
      // Column first, then row: the block at column 10, row 20 ends in "_10_20". The result also
      // serves as the item's file, so the order matters for finding it again.
      std::snprintf(tail, sizeof tail, "_%i_%i", c, r);
      QoTUiMapImgItem it;
      it.name = base + tail;
      it.directory = dir;
      it.file = imagePath + tail;
      it.type = QO_UI_MAPIMG_ADRG;
      it.show = 1;
      it.north = north / kR2D, it.south = south / kR2D, it.west = west / kR2D,
      it.east = east / kR2D;
      out.push_back(std::move(it));
    }
  return out;
}

std::vector<QoTUiMapImgItem> QoUiMapImgAdrgItems(const QoTDbAdrgRect& rect) {
  std::vector<QoTUiMapImgItem> out;
  for (const QoTDbAdrgImage& im : rect.images) {
    // the general information gives two opposite corners, longitude then latitude
    const double n = std::max(im.corner[1], im.corner[3]), s = std::min(im.corner[1], im.corner[3]);
    const double w = std::min(im.corner[0], im.corner[2]), e = std::max(im.corner[0], im.corner[2]);
    for (QoTUiMapImgItem& it : QoUiMapImgAdrgBlocks(im.path, n, s, w, e, im.six[4], im.six[5]))
      out.push_back(std::move(it));
  }
  return out;
}

// Turns list.current, counted from 1, into an index from 0. Anything out of range, such as 3 with
// two items, gives -1, as does a null block, so callbacks can use this as their only check.
int32_t QoUiMapImgSelected(const QoTUiMapImages* b) {
  if (!b) return -1;
  const int32_t i = b->list.current - 1;
  return i >= 0 && i < static_cast<int32_t>(b->items.size()) ? i : -1;
}

// Selects from code rather than by the user, so it sets both the number and the row marks. A row
// out of range clears the selection.
void QoUiMapImgSelect(QoTUiMapImages* b, int32_t row) {
  if (!b) return;
  b->list.current = row >= 0 && row < static_cast<int32_t>(b->items.size()) ? row + 1 : 0;
  for (size_t i = 0; i < b->list.rows.size(); ++i)
    b->list.rows[i].selected = int32_t(i) == row ? 1 : 0;
  b->list.state.refresh = 1;
  ShowSelected(b);
}

int32_t QoUiMapImgBrowsed(void* block) {
  auto* b = static_cast<QoTUiMapImages*>(block);
  if (!b || b->browse.file.empty()) return 0;
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  std::string dir = b->browse.directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // A path from the root is taken as it is; anything else is joined to the browser's directory.
  const std::string full = b->browse.file.find('/') == 0 ? b->browse.file : dir + b->browse.file;
  // A picture already listed is only selected. A .thf or .toc file is not itself a row, so
  // choosing one again reads it again, and the adders skip what is already there.
  const int32_t known = Find(b, full);
  if (known >= 0) {
    b->list.current = known + 1;
  } else if (EndsWithNoCase(full, ".thf")) {
    AddAdrg(b, full);
  } else if (EndsWithNoCase(full, ".toc")) {
    AddRpf(b, DirPart(full), full);
  } else {
    AddPicture(b, full);
  }
  Rows(b);
  e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
  ShowSelected(b);
  return 0;
}

int32_t QoUiMapImgRemove(void* block) {
  auto* b = static_cast<QoTUiMapImages*>(block);
  const int32_t sel = QoUiMapImgSelected(b);
  if (sel < 0) return 0;
  b->items.erase(b->items.begin() + sel);
  // The selection passes to the row that moves up into the gap, or to the new last row. Removing
  // the third of three selects the second; removing the only one leaves 0, no selection. The map
  // itself changes at Apply.
  b->list.current =
      sel < static_cast<int32_t>(b->items.size()) ? sel + 1 : static_cast<int32_t>(b->items.size());
  Rows(b);
  ShowSelected(b);
  return 0;
}

int32_t QoUiMapImgMoveUp(void* block) {
  auto* b = static_cast<QoTUiMapImages*>(block);
  const int32_t sel = QoUiMapImgSelected(b);
  if (sel >= 1) Swap(b, sel, sel - 1);
  return 0;
}

int32_t QoUiMapImgMoveDown(void* block) {
  auto* b = static_cast<QoTUiMapImages*>(block);
  const int32_t sel = QoUiMapImgSelected(b);
  if (sel >= 0 && sel + 1 < static_cast<int32_t>(b->items.size())) Swap(b, sel, sel + 1);
  return 0;
}

// Serves the four corner fields and the Show choice. The corners are checked first, and a refused
// change alters nothing in the item: the user gets the message and the fields go back to the
// item's values, Show included.
int32_t QoUiMapImgFieldChanged(void* block) {
  auto* b = static_cast<QoTUiMapImages*>(block);
  const int32_t sel = QoUiMapImgSelected(b);
  if (sel < 0) return 0;
  QoTUiMapImgItem& it = b->items[static_cast<size_t>(sel)];
  if (!(b->north.value > b->south.value)) {
    b->msg.kind = 0;
    b->msg.lines = {"The northern latitude must be greater than",
                    "the southern latitude for an image!"};
  } else if (!(b->east.value > b->west.value)) {
    b->msg.kind = 0;
    b->msg.lines = {"The eastern longitude must be greater than",
                    "the western longitude for an image!"};
  } else {
    b->msg = QoTUiMsgLines{};
    // a frame's extent is its coverage: only its Show choice is taken
    if (it.type != QO_UI_MAPIMG_CADRG && it.type != QO_UI_MAPIMG_CIB) {
      it.north = b->north.value, it.south = b->south.value;
      it.east = b->east.value, it.west = b->west.value;
    }
    it.show = b->show.selected == 1 ? 1 : 0;
    b->list.rows[static_cast<size_t>(sel)] = Row(b, it);
    // Row answers a fresh row without the selection mark, so it is set again here.
    b->list.rows[static_cast<size_t>(sel)].selected = 1;
    b->list.rebuild = 1;
    b->list.state.refresh = 1;
    Highlight(b, &it);
    return 0;
  }
  QoUiWndInfo(b->msg.lines);
  Fields(b, &it);  // the item keeps its values
  return 0;
}

void QoUiMapImgClick(const QoTGxMapPoint* point, QoWord valueBlock) {
  auto* b = reinterpret_cast<QoTUiMapImages*>(valueBlock);
  const QoTGxMapAttributes* a = Attr(b);
  // only a click on this page's own map, and only while the extents are shown
  if (!point || !a || !a->showImageExtents || QoGxCurrentWindow() != b->entry->window) return;
  const double lat = point->lat, lon = point->lon;
  // Point and items are compared directly, so the point has to be in radians as well. Points
  // exactly on an edge do not count as inside.
  auto hit = [&](const QoTUiMapImgItem& it) {
    return it.south < lat && lat < it.north && it.west < lon && lon < it.east;
  };
  const int32_t n = static_cast<int32_t>(b->items.size()), sel = QoUiMapImgSelected(b);
  int32_t pick = -1;
  // Starts after the selected row and wraps round, so repeated clicks step through overlapping
  // images. With four items and index 1 selected the order is 2, 3, 0, 1; the selected one comes
  // last and is kept if no other is hit.
  for (int32_t i = sel + 1; i < n && pick < 0; ++i)
    if (hit(b->items[static_cast<size_t>(i)])) pick = i;
  for (int32_t i = 0; i <= sel && i < n && pick < 0; ++i)
    if (hit(b->items[static_cast<size_t>(i)])) pick = i;
  if (pick >= 0)
    QoUiMapImgSelect(b, pick);
  else
    ShowSelected(b);
}

// The table is static, so the caller must not free it; count may be null.
const QoTMethod* QoUiMapImgMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
