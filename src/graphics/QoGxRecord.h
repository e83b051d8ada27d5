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
