// The recording drawing device.
#include "graphics/QoGxRecord.h"

#include <cmath>

namespace {

std::vector<QoTGxDrawn> g_drawn;
int32_t g_color = 0;

int32_t Px(const QoTGxWindow* w, double x) { return int32_t(std::lround(w->xScale * x + w->xOffset)); }
int32_t Py(const QoTGxWindow* w, double y) { return int32_t(std::lround(w->yScale * y + w->yOffset)); }

void Record(QoTGxWindow* w, QoTGxSegment* seg, QoTGxElement* el) {
  QoTGxDrawn d{w->handle, seg->id, el->type, el->data ? *static_cast<uint32_t*>(el->data) : 0u,
               g_color, {}};
  switch (el->type) {
    case QO_GX_GCOL: g_color = static_cast<QoTGxIntRec*>(el->data)->value; break;
    case QO_GX_GMRK: {
      auto* m = static_cast<QoTGxMarkerRec*>(el->data);
      int32_t x = Px(w, m->x), y = Py(w, m->y);
      QoGxAddPickRecord(x - 3, y - 3, x + 3, y + 3, nullptr, 0);
      break;
    }
    case QO_GX_GPLN: {
      auto* p = static_cast<QoTGxPolyRec*>(el->data);
      std::vector<int32_t> pts;
      int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
      for (int32_t i = 0; i < p->count; ++i) {
        int32_t x = p->pixel ? int32_t(p->x[i]) : Px(w, p->x[i]);
        int32_t y = p->pixel ? int32_t(p->y[i]) : Py(w, p->y[i]);
        pts.push_back(x);
        pts.push_back(y);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
      if (p->count > 0) QoGxAddPickRecord(x0, y0, x1, y1, pts.data(), p->count);
      break;
    }
    case QO_GX_GTXT: d.text = static_cast<QoTGxTextRec*>(el->data)->text; break;
    case QO_GX_GMRE: d.text = static_cast<QoTGxMapTextRec*>(el->data)->text; break;
    default: break;
  }
  g_drawn.push_back(std::move(d));
}

}  // namespace

void QoGxRecordInstall() {
  for (int32_t t = 0; t < QO_GX_ELEM_TYPES; ++t) QoGxSetRenderer(t, Record);
}

const std::vector<QoTGxDrawn>& QoGxRecorded() { return g_drawn; }

void QoGxRecordClear() {
  g_drawn.clear();
  g_color = 0;
}
