// A drawing device that records what painting hands it instead of drawing: one entry per
// element drawn, in order. It stands in for the screen where there is none (tests, a
// program without a display) and leaves pick records for markers, lines and texts, so that
// picking works on what was "drawn".
#pragma once
#include <string>
#include <vector>

#include "graphics/QoGxDevice.h"

struct QoTGxDrawn {
  QoWord window;     // handle of the window painted
  int32_t segment;   // id of the segment drawn
  int32_t type;      // element type
  uint32_t code;     // four-character code of the data record
  int32_t color;     // current colour index when it was drawn
  std::string text;  // the text of text elements
};

// Installs the recorder as the renderer of every element type.
void QoGxRecordInstall();
const std::vector<QoTGxDrawn>& QoGxRecorded();
void QoGxRecordClear();

// A canvas that records the primitives it is handed, in order: for tests of the renderer
// without pixels.
struct QoTGxPrimitive {
  enum Op { PEN, FILL, POLYLINE, POLYGON, CLIP, FILLRECT, TEXT, BLIT, COPY, XOR } op;
  uint32_t color;
  int32_t style, width;
  std::vector<QoTGxPt> points;
  std::string text;
};
// Makes new layers recording canvases of the given kind (display unless printer is set).
void QoGxRecordCanvasInstall(int32_t printer = 0);
const std::vector<QoTGxPrimitive>& QoGxRecordedPrimitives();
void QoGxRecordPrimitivesClear();
// A recording canvas of the size (the caller owns it), for printing tests.
QoGxCanvas* QoGxRecordCanvasNew(int32_t width, int32_t height, int32_t kind);
