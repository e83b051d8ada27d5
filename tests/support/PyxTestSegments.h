// What a test's drawing put into the segments of the current window.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"

namespace pyxtest {

// The elements of a segment of the current window, in order; none when there is no segment.
inline std::vector<QoTGxElement*> SegmentElements(int32_t seg) {
  std::vector<QoTGxElement*> out;
  QoTGxSegment* s = QoGxSegFind(QoGxCurrentWindow(), seg);
  if (s && s->elements)
    for (QoTGxElement* e = s->elements->first; e; e = e->next) out.push_back(e);
  return out;
}

// The data records of the segment's elements of one type, in order.
template <class R>
std::vector<R*> SegmentRecords(int32_t seg, int32_t type) {
  std::vector<R*> out;
  for (QoTGxElement* e : SegmentElements(seg))
    if (e->type == type) out.push_back(static_cast<R*>(e->data));
  return out;
}

}  // namespace pyxtest
