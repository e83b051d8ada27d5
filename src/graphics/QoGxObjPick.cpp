// The pick on the map passed to the object that drew the segment, and its common answer.
#include "graphics/QoGxObjPick.h"

#include <string>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"

void QoGxPickToObject(QoTGxPickArg* arg, QoWord data) {
  QoErr e = 0;
  char* path = QoUtGetInstPath(data, e);
  if (!path) return;
  ExecFirst(path, QO_LOCAL, "ObjectPicked", reinterpret_cast<QoWord>(arg), e);
  QoMMemFree(path, e);
}

int32_t QoGxShowPickedObject(const char* path, QoTGxPickArg* pick) {
  if (!path || !pick) return 0;
  QoErr e = 0;
  // the name is copied: the object system's answer is overwritten by the next name asked for
  const char* name = QoUtGetInstName(path, e);
  const std::string n = name ? name : "";
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UiSetInfoMsg", reinterpret_cast<QoWord>(n.c_str()), e);
  e = 0;
  ExecFirst(path, QO_UP, "BrowserSelect", reinterpret_cast<QoWord>(path), e);
  if (pick->point.button != 3) return 0;
  e = 0;
  ExecFirst(path, QO_UP, "ContextMenu", reinterpret_cast<QoWord>(pick), e);
  return 1;
}
