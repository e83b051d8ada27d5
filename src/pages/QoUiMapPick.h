// What a page or tool does to take the points the user picks on a map window while it is in
// front: the map callback that hands the point to the page, and the map control request
// that installs it on the scenario's map windows or releases it.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"

namespace qouipage {

// The map callback of a page whose value block B takes a picked point with Pick(b, lat, lon);
// with Update, the page's controls are reloaded afterwards.
template <class B, void (*Pick)(B*, double, double), bool Update = true>
void MapPicked(const QoTGxMapPoint* p, QoWord data) {
  auto* b = reinterpret_cast<B*>(data);
  if (!p || !b) return;
  Pick(b, p->lat, p->lon);
  if (Update) QoUiUpdatePageOf(b);
}

// The id a map request carries for an object: its address, kept to 31 bits.
inline int32_t MapCtrlId(const void* object) {
  return static_cast<int32_t>(reinterpret_cast<QoWord>(object) & 0x7fffffff);
}

// Sends `message` ("SetMapCtrl", "ReleaseMapCtrl") UpLocal from `path` with the named
// request: the map windows then call `pick` in event slot `kind` with the point and `block`.
inline void MapCtrl(const char* path, const char* message, const char* name, int32_t id,
                    int32_t kind, QoTGxEventFn pick, const void* block) {
  QoTGxMapCallback cb{const_cast<char*>(name), id, kind, pick, reinterpret_cast<QoWord>(block)};
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, message, reinterpret_cast<QoWord>(&cb), e);
}

// The tab handlers of a page of one object (B::object) that takes picked points while it is
// in front: selecting its tab installs its map callback under Name, leaving it releases it.
template <class B, const char* Name, void (*Pick)(B*, double, double), bool Select>
QoWord MapTabH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (B* b = Block<B>(arg))
    MapCtrl(path, Select ? "SetMapCtrl" : "ReleaseMapCtrl", Name, MapCtrlId(b->object), 1,
            MapPicked<B, Pick>, b);
  return 0;
}

}  // namespace qouipage
