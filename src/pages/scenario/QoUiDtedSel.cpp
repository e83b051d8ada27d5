// The TerrainSel dialog of the Terrain page.
#include "pages/scenario/QoUiDtedSel.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"

namespace {

// Lets the user pick one terrain file of one format and hands it to the Terrain page. Init copies
// the terrain formats into the page's block and puts their names into the choice in the same
// order, so the chosen index selects the format. Choosing a format sets the file filter; choosing
// a file checks its name, reads its header and fills the accepted values and the shown texts.
// Apply then copies those values into the Terrain page's block, which init received and which must
// outlive this dialog.
constexpr char kDtedSelHelp[] = "Adding_Terrain_Data";
constexpr char kDtedSelSource[] = "QoUiDtedSel.cpp";
constexpr double kDtedSelDeg = 57.29577951308232;
constexpr double kDtedSelArcSec = 206264.8062470964;

// Takes radians and prints degrees with six decimals: a latitude of 0.5 and a longitude of -1 give
// "(28.647890, -57.295780)".
std::string DtedSelCorner(double lat, double lon) {
  char t[128];
  std::snprintf(t, sizeof t, "(%4.6f, %4.6f)", lat * kDtedSelDeg, lon * kDtedSelDeg);
  return t;
}

// The empty file text matters as much as the empty path: QoUiDtedSelApply returns at once on it,
// so after a refused file the Terrain page keeps the selection it had.
void DtedSelShowNone(QoTUiTerrainSelPage* b) {
  b->path.clear();
  b->fileName.text.clear();
  b->sw.text = b->ne.text = b->res.text = "N/A";
  b->fileName.state.refresh = b->sw.state.refresh = b->ne.state.refresh = b->res.state.refresh = 1;
}

void DtedSelDialogInit(CQoPropertyPage* page, const char*, void* block) {
  static_cast<QoTUiTerrainSelPage*>(block)->page = page;
}

QoWord DtedSelInitH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* terrain = a ? reinterpret_cast<QoTUiTerrainPage*>(a->argument) : nullptr;
  if (!terrain) {
    err = QO_ERR_NULL_ARG;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, kDtedSelSource, __LINE__,
                "The terrain source selection opens only from the scenario's Terrain page");
    return 0;
  }
  auto* b = new QoTUiTerrainSelPage;
  b->terrain = terrain;
  QoErr e = 0;
  QoTList* l = QoDbDtedGetFormats(nullptr, e);
  const int32_t n = l ? QoUtListNumEntries(l, e) : 0;
  std::vector<std::string> names;
  // List entries count from 1. A null entry adds neither a format nor a name, which keeps the two
  // vectors in step; the choice's index would otherwise select the wrong format.
  for (int32_t i = 1; i <= n; ++i)
    if (auto* f = static_cast<const QoTDbDtedFormat*>(QoUtListGetNthEntry(i, l, e))) {
      b->formats.push_back(*f);
      names.emplace_back(f->longName);
    }
  // Shallow, because the entries belong to the registry; the block holds its own copies.
  QoUtListDeleteShallow(l, e);
  b->formatLabel.text = "Format:";
  QoUiChoiceInit(&b->formatChoice, names, 0);
  b->formatChoice.change = QoUiDtedSelFormatChosen;
  b->formatChoice.state.disabled = b->formats.empty() ? 1 : 0;
  b->fileLabel.text = "File:";
  b->fileName.name = b->fileName.label = "File";
  b->fileName.valueKind = QO_UI_EDIT_TEXT;
  b->fileName.editable = 0;
  b->fileName.text = "N/A";
  b->fileButton.label = "...";
  b->fileButton.title = "Terrain Source";
  b->fileButton.directory = terrain->database;
  b->fileButton.change = QoUiDtedSelFileChosen;
  b->swLabel.text = "SW Corner:";
  b->neLabel.text = "NE Corner:";
  b->resLabel.text = "Resolution:";
  b->sw.text = b->ne.text = b->res.text = "N/A";
  // Run by hand once, since the filter and the format index would otherwise stay unset until the
  // user changes the choice. With no formats it returns early and the index stays -1, which makes
  // QoUiDtedSelFileChosen ignore a file.
  QoUiDtedSelFormatChosen(b);
  return qouipage::Record(b);
}

QoWord DtedSelVerifyH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

QoWord DtedSelApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiTerrainSelPage*>(a->valueBlock) : nullptr;
  if (!b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoUiDtedSelApply(b);
  return 0;
}

const QoTUiLayout& DtedSelLayout() {
  // Built on first use and then shared by later openings of the dialog, so it may hold offsets
  // into a block but no pointer to one.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using B = QoTUiTerrainSelPage;
    x.flags = QO_UI_PAGE_STANDALONE | 2;
    x.bindings = {
        {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(B, formatLabel)), ""},
        {QO_UI_CHOICE, 2, 1, qouipage::At(offsetof(B, formatChoice)), ""},
        {QO_UI_STATIC, 3, 1, qouipage::At(offsetof(B, fileLabel)), ""},
        {QO_UI_TEXT, 4, 1, qouipage::At(offsetof(B, fileName)), ""},
        {QO_UI_FILE, 5, 1, qouipage::At(offsetof(B, fileButton)), ""},
        {QO_UI_STATIC, 6, 1, qouipage::At(offsetof(B, swLabel)), ""},
        {QO_UI_STATIC_VALUE, 7, 1, qouipage::At(offsetof(B, sw)), ""},
        {QO_UI_STATIC, 8, 1, qouipage::At(offsetof(B, neLabel)), ""},
        {QO_UI_STATIC_VALUE, 9, 1, qouipage::At(offsetof(B, ne)), ""},
        {QO_UI_STATIC, 10, 1, qouipage::At(offsetof(B, resLabel)), ""},
        {QO_UI_STATIC_VALUE, 11, 1, qouipage::At(offsetof(B, res)), ""},
    };
    x.dialogInit = DtedSelDialogInit;
    return x;
  }();
  return l;
}

using TerrainSelRows = qouipage::PageRows<"TerrainSel">;
const QoTMethod kDtedSelMethods[] = {
    TerrainSelRows::Layout<DtedSelLayout>(),     TerrainSelRows::Init(DtedSelInitH),
    TerrainSelRows::Verify(DtedSelVerifyH),      TerrainSelRows::Apply(DtedSelApplyH),
    TerrainSelRows::Free<QoTUiTerrainSelPage>(), TerrainSelRows::Help<kDtedSelHelp>(),
};

}  // namespace

const QoTMethod* QoUiDtedSelMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kDtedSelMethods));
  return kDtedSelMethods;
}

int32_t QoUiDtedSelFormatChosen(void* block) {
  auto* b = static_cast<QoTUiTerrainSelPage*>(block);
  const int32_t i = b->formatChoice.selected;
  if (i < 0 || i >= static_cast<int32_t>(b->formats.size())) return 0;
  b->format = i;
  const QoTDbDtedFormat& f = b->formats[static_cast<size_t>(i)];
  b->filter = f.extension[0] ? std::string(".") + f.extension : std::string();
  b->fileButton.extensions = {b->filter};
  b->fileButton.state.refresh = 1;
  return 0;
}

int32_t QoUiDtedSelFileChosen(void* block) {
  auto* b = static_cast<QoTUiTerrainSelPage*>(block);
  if (b->format < 0 || b->format >= static_cast<int32_t>(b->formats.size())) return 0;
  const QoTDbDtedFormat& f = b->formats[static_cast<size_t>(b->format)];
  const std::string file = b->fileButton.file;
  const size_t dot = file.rfind('.');
  const std::string stem = file.substr(0, dot);
  // the prefix is compared without case; file names keep theirs (this file system tells
  // "dmed" from "DMED")
  std::string upper = stem;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The format's prefix is compared as it stands against the upper-cased stem, so it has to be
  // upper case itself to match. An empty prefix accepts any name.
  const size_t prefix = std::strlen(f.fileName);
  if (prefix && upper.compare(0, prefix, f.fileName) != 0) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kDtedSelSource, __LINE__,
                "The file %s/%s is not taken as a %s: the name of such a file begins with %s",
                b->fileButton.directory.c_str(), file.c_str(), f.longName, f.fileName);
    DtedSelShowNone(b);
    return 0;
  }
  // Set before the header is read, so the folder is remembered even when the file is then refused.
  b->terrain->database = b->fileButton.directory;
  // the format's extension, spelled as the chosen file spells it
  std::string ext = f.extension;
  // With the extension "dt1", the file "n40.DT1" is opened as "n40.DT1", whereas "n40.txt" leads
  // to "n40.dt1".
  if (dot != std::string::npos && strcasecmp(file.c_str() + dot + 1, f.extension) == 0)
    ext = file.substr(dot + 1);
  const std::string path = QoUtPathMake(b->fileButton.directory.c_str(), stem.c_str(), ext.c_str());
  double bounds[4] = {0, 0, 0, 0}, resolution = 0;
  QoErr e = 0;
  // The header is read into locals, so a failed read cannot leave half of a new file in the block.
  if (f.readHeader) f.readHeader(path.c_str(), bounds, &resolution, e);
  if (!f.readHeader || e) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, e, kDtedSelSource, __LINE__,
                "The file %s is not taken: its %s header cannot be read", path.c_str(), f.longName);
    DtedSelShowNone(b);
    return 0;
  }
  b->code = f.code;
  b->path = path;
  b->name = stem;
  std::copy(bounds, bounds + 4, b->bounds);
  b->resolution = resolution;
  b->fileName.text = stem;
  b->sw.text = DtedSelCorner(bounds[0], bounds[1]);
  b->ne.text = DtedSelCorner(bounds[2], bounds[3]);
  char t[64];
  // A resolution of 0.0000145444 radians prints as " 3.0 arc sec", the number padded to four
  // characters.
  std::snprintf(t, sizeof t, "%4.1f arc sec", resolution * kDtedSelArcSec);
  b->res.text = t;
  b->fileName.state.refresh = b->sw.state.refresh = b->ne.state.refresh = b->res.state.refresh = 1;
  return 0;
}

// The text test passes for the initial "N/A", so applying before a file is chosen writes an empty
// path into the Terrain page's block.
void QoUiDtedSelApply(QoTUiTerrainSelPage* b) {
  if (!b || !b->terrain || b->fileName.text.empty()) return;
  QoTUiTerrainPage* t = b->terrain;
  t->selCode = b->code;
  t->selPath = b->path;
  std::copy(b->bounds, b->bounds + 4, t->selBounds);
  t->selResolution = b->resolution;
}
