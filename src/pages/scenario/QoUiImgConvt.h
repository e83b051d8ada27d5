// The Image Converter tool page of the scenario: the PPM and TIFF images of a folder, placed
// by their GeoTIFF keys or ".pos" files, the frames its raster product tables of contents list
// and the images of its ADRG sets, written as textures (txm, txb) and as plain images (xpm,
// bmp, ppm) with a ".pos" file, at every size asked.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "pages/QoUiWidgets.h"

struct QoTDbAdrgRect;

enum : int32_t {
  QO_IMGCONV_IN_PPM = 0,
  QO_IMGCONV_IN_RPF_RGB = 1,    // a CADRG frame, decoded straight to RGB
  QO_IMGCONV_IN_RPF_TABLE = 2,  // a CIB frame, decoded through its colour table
  QO_IMGCONV_IN_ADRG = 3,       // the tiles "image.img_column_row" of one ADRG image
  QO_IMGCONV_IN_TIFF = 4
};

struct QoTImgConvInput {
  std::string path;  // the file; for ADRG the tile base "....img_"
  int32_t kind = 0;
  bool positionEditable = true;
  bool hasPosition = false;
  double south = 0, north = 0, west = 0, east = 0;  // degrees
  int32_t height = 0, width = 0;
  // ADRG: the rectangle of the general information file, holding this image alone
  std::shared_ptr<QoTDbAdrgRect> adrg;
};

struct QoTImgConvSize {
  int32_t width, height;
};

enum : int32_t {
  QO_IMGCONV_TXM = 0,
  QO_IMGCONV_TXB = 1,
  QO_IMGCONV_XPM = 2,
  QO_IMGCONV_BMP = 3,
  QO_IMGCONV_PPM = 4
};

struct QoTUiImgConvert {
  std::string inputDirectory, outputDirectory;
  std::vector<QoTImgConvInput> inputs;
  std::vector<size_t> toConvert;  // indexes into inputs
  std::vector<size_t> selected;   // the inputs selected in the input list
  std::vector<QoTImgConvSize> sizes{{1024, 1024}};
  std::vector<int32_t> formats;  // the selected formats
  int32_t picked = -1;           // the input the last map pick chose
  int32_t clicks = 0;            // map notices handed to the page (every second one counts)
  std::string scenario;
  QoTList* units = nullptr;  // the scenario's unit set (not owned)
  // the outlines: a parent segment under the scenario's and three children (every input,
  // the selected ones, the images to convert)
  int32_t segments[4] = {0, 0, 0, 0};
  // the widgets
  QoTUiEdit inputDir, outputDir, width, height, south, west, north, east;
  QoTUiCheck showOutlines, labelOutlines, pickOnMap;
  QoTUiList inputList, convertList, sizeList, formatList;
  QoTUiFile inputBrowse, outputBrowse;
  QoTUiButton add, remove, deselect, clear, addSize, removeSize, changeSize, setPosition, convert;
  QoTUiStatic convertLabel, formatLabel;  // the captions of the conversion and format lists
};

const QoTMethod* QoUiImgConvtMethods(int32_t* count);

// The page's callbacks (value block in, 0 out), as its widgets call them.
int32_t QoUiImgConvInputDirChosen(void* block);
int32_t QoUiImgConvOutputDirChosen(void* block);
int32_t QoUiImgConvInputsPicked(void* block);  // the input list's selection changed
int32_t QoUiImgConvAdd(void* block);
int32_t QoUiImgConvRemove(void* block);
int32_t QoUiImgConvDeselect(void* block);
int32_t QoUiImgConvClear(void* block);
int32_t QoUiImgConvAddSize(void* block);
int32_t QoUiImgConvRemoveSize(void* block);
int32_t QoUiImgConvChangeSize(void* block);
int32_t QoUiImgConvSizePicked(void* block);
int32_t QoUiImgConvSetPositionPressed(void* block);
int32_t QoUiImgConvConvertPressed(void* block);
int32_t QoUiImgConvPickChanged(void* block);
int32_t QoUiImgConvShowChanged(void* block);  // show or label outlines
// A map notice: every second one picks, the first button among the inputs (toggling their
// selection), the other among the images to convert (toggling their membership).
void QoUiImgConvClick(const QoTGxMapPoint* point, QoWord block);
// The list rows again from the block's inputs, conversion list and sizes, and the outlines
// redrawn when they are shown.
void QoUiImgConvRows(QoTUiImgConvert* b);
// The outlines on the map: every input in colour 1 and width 1, the selected ones in colour 2
// and width 3, the images to convert in colour 2, width 3 and filled in style 7; each image's
// file name at its centre when labelled. Emptied while they are not shown.
void QoUiImgConvOutlines(QoTUiImgConvert* b);
void QoUiImgConvDeleteOutlines(QoTUiImgConvert* b);

// The inputs of a folder in name order: "*.ppm", "*.PPM", "*.tif", "*.TIF", the frames that
// "*.toc" / "*.TOC" list and the images of the ADRG sets "*.thf" / "*.THF" name (a set whose
// general information does not read posts 9001).
std::vector<QoTImgConvInput> QoUiImgConvScan(const std::string& dir);
// The pixels of an input, three bytes each, rows from the top; false when it does not read.
// `release` frees them.
bool QoUiImgConvRead(const QoTImgConvInput& in, int32_t& width, int32_t& height, uint8_t*& pixels,
                     void (*&release)(uint8_t*));
// A ".pos" file: south, west, north, east (degrees); false when missing or unreadable.
bool QoUiImgConvReadPos(const std::string& imagePath, double pos[4]);
// "dir/base_W.ext" for a square size, else "dir/base_WxH.ext".
std::string QoUiImgConvOutputName(const std::string& dir, const std::string& base, int32_t width,
                                  int32_t height, const char* ext);
// Sets an input's corners when north exceeds south and east exceeds west; else false with
// the two lines to show.
bool QoUiImgConvSetPosition(QoTImgConvInput& in, double south, double west, double north,
                            double east, std::vector<std::string>& lines);
// The input a map click picks: the next one after `current`, in list order and round again,
// among the candidates whose box holds the point (south <= lat < north, west <= lon < east);
// -1 for none.
int32_t QoUiImgConvPick(const std::vector<QoTImgConvInput>& inputs,
                        const std::vector<size_t>& candidates, double lat, double lon,
                        int32_t current);
// Writes every image of the conversion list in every format at every size, each image read
// once, under a percent-complete display whose cancel stops after the output being written;
// answers the number of files written. `replace` answers the "exists" question (null:
// replace).
int32_t QoUiImgConvConvert(QoTUiImgConvert* b, bool (*replace)(const std::string& file) = nullptr);
