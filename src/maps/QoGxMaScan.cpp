// The scans that find what the maps can show: the map line layers of the map directories and
// the bitmap files of the central body's picture folders.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtFile.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"

namespace {

// An empty first part adds no slash, so the result stays a relative path.
std::string Join(const std::string& a, const char* b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// These folder names stand for levels of detail, not layers, and Subdirs leaves them out. The case
// is ignored; the unsigned char parameter matters because std::tolower is undefined for negative
// values.
bool IsResolution(const char* name) {
  std::string s(name);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return s == "vlow" || s == "low" || s == "med" || s == "high" || s == "vhigh" || s == "shigh";
}

bool HasSubdirs(const std::string& dir) {
  QoErr e = 0;
  QoTList* l = QoUtDirListSubdirs(dir.c_str(), e);
  bool any = l && l->count > 0;
  if (l) QoUtListDelete(l, e);
  return any;
}

// The folder holding the layers: binary/<byte order>, or ascii when that has none.
std::string LayerRoot(const char* mapDir) {
  // A missing directory gives an empty root, which QoGxMapsScanMapDirs takes as having no
  // high-resolution layers.
  if (!mapDir || !*mapDir) return {};
  const uint16_t probe = 1;
  uint8_t first;
  // Looks at the first byte of a 16-bit 1 in memory: it is 1 when the low byte comes first, which
  // selects "lendian", and 0 otherwise.
  std::memcpy(&first, &probe, 1);
  std::string bin = Join(Join(mapDir, "binary"), first ? "lendian" : "bendian");
  return HasSubdirs(bin) ? bin : Join(mapDir, "ascii");
}

// The first line of ".name", else of "name", without its line end; null without either.
char* DisplayName(const std::string& dir) {
  // The first of the two files that opens decides, even when its first line is empty; the second
  // is then not looked at.
  for (const char* f : {".name", "name"}) {
    std::string path = Join(dir, f);
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) continue;
    std::string line;
    for (int c; (c = std::fgetc(fp)) != EOF && c != '\n';) line.push_back(char(c));
    std::fclose(fp);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return QoUtFileNewText(line.c_str());
  }
  return nullptr;
}

// The file name is kept relative to the layer root, while dir is used just to find the display
// name. Returns null when there is no memory, and the callers skip that layer.
QoTGxMapLayer* NewLayer(const char* fileName, const std::string& dir) {
  QoErr e;
  auto* l = QoMMemNew<QoTGxMapLayer>(e);
  if (!l) return nullptr;
  l->fileName = QoUtFileNewText(fileName);
  l->displayName = DisplayName(dir);
  l->color = 1;
  return l;
}

std::vector<std::string> Subdirs(const std::string& dir) {
  std::vector<std::string> out;
  QoErr e = 0;
  QoTList* l = QoUtDirListSubdirs(dir.c_str(), e);
  for (int32_t i = 1; l && i <= l->count; ++i) {
    // Names are copied into strings, since the list that holds them is deleted below. List entries
    // count from 1.
    auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, l, e));
    if (n && !IsResolution(n)) out.push_back(n);
  }
  if (l) QoUtListDelete(l, e);
  // Sorting makes the order of the layers independent of the order in which the file system lists
  // folders.
  std::sort(out.begin(), out.end());
  return out;
}

void ScanPictures(const char* home, const char* folder, QoTList* names, QoErr& err) {
  err = 0;
  if (!names) {
    err = QO_GX_ERR;
    return;
  }
  char path[4096];
  // The null body selects the default central body's folder.
  QoGxMapsPictureDir(home, nullptr, folder, path, sizeof path);
  const char* ends[] = {".bmp", ".BMP", nullptr};
  QoErr e = 0;
  QoTList* files = QoUtDirListFilesBySuffix(path, ends, e);
  if (!files) return;  // a folder that is not there
  std::vector<std::string> sorted;
  for (int32_t i = 1; i <= files->count; ++i)
    if (auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, files, e))) sorted.push_back(n);
  QoUtListDelete(files, e);
  std::sort(sorted.begin(), sorted.end());
  // A path already in names is rejected by QoGxMapsAddImageFile, so scanning again adds no
  // duplicates.
  for (const std::string& f : sorted) QoGxMapsAddImageFile(Join(path, f.c_str()).c_str(), 0, names);
}

}  // namespace

// Makes one layer for each folder under the normal root and hangs the high-resolution folders of
// the same name below it as children. A high-resolution folder without a counterpart in the normal
// root is not visited.
void QoGxMapsScanMapDirs(const char* mapDir, const char* hiResDir, QoTList* layers, QoErr& err) {
  err = 0;
  if (!mapDir || !layers) {
    err = QO_GX_ERR;
    return;
  }
  std::string root = LayerRoot(mapDir), hiRoot = LayerRoot(hiResDir);
  for (const std::string& name : Subdirs(root)) {
    QoTGxMapLayer* l = NewLayer(name.c_str(), Join(root, name.c_str()));
    if (!l) continue;
    if (!hiRoot.empty()) {
      std::string parent = Join(hiRoot, name.c_str());
      for (const std::string& child : Subdirs(parent)) {
        // children are named parent/child (a backslash in older files reads the same)
        std::string file = name + "/" + child;
        QoTGxMapLayer* c = NewLayer(file.c_str(), Join(parent, child.c_str()));
        if (!c) continue;
        QoErr e;
        // The child list is made with the first child, so a layer without any keeps a null list.
        if (!l->children)
          l->children = QoUtListCreate(QoGxMapLayerFree, QoGxMapLayerCompare, QO_LIST_APPEND, e);
        if (l->children) QoUtListAddEntry(c, l->children, e);
      }
    }
    QoErr e;
    // The layer joins the list after its children are attached, so the list receives it complete.
    QoUtListAddEntry(l, layers, e);
  }
}

void QoGxMapsPictureDir(const char* home, const char* body, const char* folder, char* out,
                        size_t size) {
  if (!out || size == 0) return;
  if (!body) {
    QoErr e;
    QoTAsCentBody* cb = QoAsCbGetDefault(e);
    // Without a default body, or when it has no name, "Earth" is used. Body "Earth" and folder
    // "Images" give PyxData/CentralBodies/Earth/Images below home.
    body = cb && cb->Name ? cb->Name : "Earth";
  }
  std::string p =
      Join(Join(Join(Join(home ? home : "", "PyxData"), "CentralBodies"), body), folder);
  // A path too long for the buffer is cut to fit; the result is always terminated.
  std::snprintf(out, size, "%s", p.c_str());
}

void QoGxMapsPixmapDir(const char* home, const char* body, char* out, size_t size) {
  QoGxMapsPictureDir(home, body, "Pixmaps", out, size);
}
void QoGxMapsImageDir(const char* home, const char* body, char* out, size_t size) {
  QoGxMapsPictureDir(home, body, "Images", out, size);
}

// Returns 1 when the path was added, and 0 for a missing argument, an unreadable file, a kind
// other than 1 or a path already listed.
int32_t QoGxMapsAddImageFile(const char* path, int32_t type, QoTList* names) {
  if (!path || !names) return 0;
  int32_t kind = 0;
  if (!QoUtFileIsReadable(path, &kind) || kind != 1) return 0;
  QoErr e;
  // Paths are compared as text, so one file reached by two spellings counts as two.
  for (int32_t i = 1; i <= names->count; ++i)
    if (auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, names, e));
        n && std::strcmp(n, path) == 0)
      return 0;
  // An image already in the cache is kept, whatever type is passed this time.
  if (!QoGxMaImageCached(path)) QoGxMaImageCreateCached(path, type, nullptr);
  QoUtListAddEntry(QoUtFileNewText(path), names, e);
  return 1;
}

void QoGxMapsScanPixmaps(const char* home, QoTList* names, QoErr& err) {
  ScanPictures(home, "Pixmaps", names, err);
}
void QoGxMapsScanImages(const char* home, QoTList* names, QoErr& err) {
  ScanPictures(home, "Images", names, err);
}
