// The three Graphics pages of transmitters and receivers: the antenna pattern's display grid
// (Pattern), the boresight marker (Boresight) and the gain contours (Contour). They edit the
// owner's QoTAntGfx (GetAntGfx, UpLocal) and are disabled while ShowAntGfx answers 0 (the
// model is not complex).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/antenna/QoAntenna.h"
#include "pages/QoUiWidgets.h"

// One row of a class's table of contour types (UiAntGetContours).
struct QoTUiAntContourRow {
  const char* label;
  int32_t code;
  int32_t zero;
};
// The answer of UiAntGetContours: a new record the caller frees with QoMMemFree.
struct QoTUiAntContours {
  const QoTUiAntContourRow* rows;
  int32_t count;
};

struct QoTUiAntPat {
  QoTUiStatic labels[6];
  QoTUiEdit fields[6];  // first count, minimum, maximum; second count, minimum, maximum
  int32_t rectangular = 1;
  int32_t enabled = 0;
  QoTUiMsgLines msg;
};

struct QoTUiAntBore {
  QoTUiCheck show;
  QoTUiStatic colorLabel, markerLabel;
  QoTUiChoice color, marker;
  int32_t enabled = 0;
};

// A level as the contour page keeps it.
struct QoTUiAntLevel {
  double value = 0;
  int32_t color = 0, lineStyle = 0;
  double lineWidth = 1.0;
  int32_t numbered = 1;
};

struct QoTUiAntCnt {
  QoTUiCheck show;
  QoTUiStatic freqLabel;
  QoTUiEdit frequency;
  QoTUiStatic typeLabel, methodLabel;
  QoTUiChoice type, method;  // method 0 "Start, Stop, Step", 1 "Explicit"
  QoTUiStatic startLabel, stopLabel, stepLabel, levelLabel;
  QoTUiEdit start, stop, step, level;
  QoTUiButton add;
  QoTUiCheck relative;
  QoTUiStatic listLabel;
  QoTUiList levels;  // "%.3f", ascending
  QoTUiStatic colorLabel, styleLabel, widthLabel;
  QoTUiChoice color, style, width;
  QoTUiCheck numbered;
  QoTUiButton remove, removeAll;
  std::vector<int32_t> kinds;                      // offered type codes
  std::vector<std::vector<QoTUiAntLevel>> copies;  // per offered type
  int32_t shown = 0;                               // index of the type the list shows
  int32_t selected = -1;                           // the row whose attributes the fields show
  int32_t enabled = 0;
  std::string path;
};

// Contour page actions (the controls' change callbacks).
int32_t QoUiAntCntSelect(void* block);
int32_t QoUiAntCntAdd(void* block);
int32_t QoUiAntCntRemove(void* block);
int32_t QoUiAntCntRemoveAll(void* block);
int32_t QoUiAntCntType(void* block);
int32_t QoUiAntCntMethod(void* block);

// The Graphics pages (Pattern, Boresight, Contour) of the table's class, and its
// UiAntGetContours with the given contour types.
const QoTMethod* QoUiAntGfxMethods(int32_t* count);
