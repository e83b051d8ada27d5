// The Images page of a map window's property sheet (CQoUiMapImg): the pictures a map draws
// over its background as image inlays (bitmaps with a position file, RPF frames of a table
// of contents, blocks of the ADRG images of a transmittal header), their order, shown flags
// and extents, picked on the map by a click inside the extent. The apply brings the map's
// inlays and the image cache's user counts in step with the list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoDbRpf.h"
#include "pages/QoUiWidgets.h"

// Item types and their list texts.
enum : int32_t {
  QO_UI_MAPIMG_BMP = 0,
  QO_UI_MAPIMG_XPM = 3,
  QO_UI_MAPIMG_CADRG = 4,
  QO_UI_MAPIMG_CIB = 5,
  QO_UI_MAPIMG_ADRG = 6,
};
const char* QoUiMapImgTypeText(int32_t type);

// One row of the page.
struct QoTUiMapImgItem {
  std::string name;       // the row's text: the file name without folder and ".bmp"
  std::string directory;  // with its trailing "/"
  std::string file;       // the full path the image cache knows the picture by
  int32_t type = QO_UI_MAPIMG_BMP;
  double south = 0, north = 0, west = 0, east = 0;  // rad
  int32_t show = 0;                                 // 0 shown, 1 not shown
  std::shared_ptr<QoTDbAdrgSet> adrg;               // the header an ADRG block came from
};

struct QoTUiMapImages {
  QoTUiList
      list;  // "Images", "File Type", "Show", "South Lat", "West Lon", "North Lat", "East Lon"
  QoTUiFile browse;  // "Map Images": ".bmp", ".toc", ".thf"
  QoTUiButton remove, up, down;
  QoTUiEdit north, south, east, west;  // rad
  QoTUiChoice show;                    // "Yes" (0), "No" (1)
  std::vector<QoTUiMapImgItem> items;  // one per row, same order
  QoTGxMapEntry* entry = nullptr;
  QoTList* units = nullptr;  // the user's unit set (not owned)
  std::string path;          // the scenario
  QoTUiMsgLines msg;         // the last refusal shown
  int32_t highlightSeg = 0;  // the selected image's extent on the map, 0 before the first
  ~QoTUiMapImages();
};

// The blocks of at most 10 by 10 tiles of an ADRG image of `rows` by `cols` tiles with the
// edges given (degrees): named "<image>_<column>_<row>" after the first tile, not shown.
std::vector<QoTUiMapImgItem> QoUiMapImgAdrgBlocks(const std::string& imagePath, double north,
                                                  double south, double west, double east,
                                                  int32_t rows, int32_t cols);
// The blocks of every image of one distribution rectangle whose general information is read.
std::vector<QoTUiMapImgItem> QoUiMapImgAdrgItems(const QoTDbAdrgRect& rect);

// The selected row (0-based), -1 for none; selecting loads the fields and highlights it.
int32_t QoUiMapImgSelected(const QoTUiMapImages* b);
void QoUiMapImgSelect(QoTUiMapImages* b, int32_t row);
// A file chosen with the browser (its directory and file in the browser's fields): added
// as the kind of file says. Answers 0.
int32_t QoUiMapImgBrowsed(void* block);
// The buttons.
int32_t QoUiMapImgRemove(void* block);
int32_t QoUiMapImgMoveUp(void* block);
int32_t QoUiMapImgMoveDown(void* block);
// A bound or the Show choice changed: taken when north > south and east > west, else
// refused with the two lines of `msg` shown.
int32_t QoUiMapImgFieldChanged(void* block);
// A click on a map while the page is the active tab.
void QoUiMapImgClick(const QoTGxMapPoint* point, QoWord valueBlock);

const QoTMethod* QoUiMapImgMethods(int32_t* count);
