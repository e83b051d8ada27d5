#include "graphics/QoGfxMarker.h"

#include "core/QoMMem.h"
#include "core/QoUtFile.h"

QoTGfxMarkerStyle* QoGfxMarkerStyleNew(int32_t id, int32_t kind, const char* name, QoWord displayDraw,
                                       QoWord reserved, QoWord printDraw) {
  auto* s = new QoTGfxMarkerStyle{id, kind, QoUtFileNewText(name ? name : ""), displayDraw, reserved, printDraw};
  return s;
}

void QoGfxMarkerStyleFree(void* style, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTGfxMarkerStyle*>(style);
  if (!s) return;
  if (s->name) QoMMemFree(s->name, err);
  delete s;
}
