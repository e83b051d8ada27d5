// The display messages of the vehicle classes: the display-interval list and the two display
// command words of the graphics record, which the animation cycle follows.
#include <cstddef>
#include <cstdint>

#include "objects/common/QoDbLoadOps.h"
#include "objects/places/QoFac.h"
#include "objects/vehicles/graphics/QoVeGfx.h"

namespace {

// From the list field on, the graphics record holds the display-interval record's list, its
// two shown words and its two commands in that order, which is what the display-time code
// reads there. It has no access-object, missing-object or fallback fields, so the load-time
// resolution of access objects is not in the vehicle tables.
constexpr size_t kAt = offsetof(QoTVeGfx, displayList);
static_assert(offsetof(QoTVeGfx, shownInAnim) - kAt == offsetof(QoTDisplayIntvls, word1));
static_assert(offsetof(QoTVeGfx, gtOn) - kAt == offsetof(QoTDisplayIntvls, word2));
static_assert(offsetof(QoTVeGfx, dspCmd) - kAt == offsetof(QoTDisplayIntvls, displayType));
static_assert(offsetof(QoTVeGfx, gtDspCmd) - kAt == offsetof(QoTDisplayIntvls, gtDisplayType));

QoTVeGfx* Gfx(QoWord data) { return QoVeGfxOf(reinterpret_cast<const QoTVehicle*>(data)); }

// The command words: the word itself is the setter's argument.
template <int32_t QoTVeGfx::*Word>
QoWord GetWord(QoWord data, QoErr& err) {
  err = 0;
  QoTVeGfx* g = Gfx(data);
  return g ? g->*Word : 0;
}
template <int32_t QoTVeGfx::*Word>
QoWord SetWord(QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTVeGfx* g = Gfx(data)) g->*Word = static_cast<int32_t>(arg);
  return 0;
}

}  // namespace

QoWord QoVeGetDisplayData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeGfx* g = Gfx(data);
  return g ? reinterpret_cast<QoWord>(&g->displayList) : 0;
}

QoWord QoVeGetDisplayList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTVeGfx* g = Gfx(data);
  return g ? reinterpret_cast<QoWord>(g->displayList) : 0;
}

QoWord QoVeSetDisplayList(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTVeGfx* g = Gfx(data);
  if (!g) return 0;
  // the copy is made before the old list goes, so a list set to itself survives
  QoTDisplayIntvls d{};
  d.intervals = g->displayList;
  QoFaSetDisplayIntervals(&d, reinterpret_cast<const QoTList*>(arg), err);
  g->displayList = d.intervals;
  return 0;
}

QoWord QoVeGetDisplayCmd(const char*, QoWord data, QoWord, QoErr& err) {
  return GetWord<&QoTVeGfx::dspCmd>(data, err);
}
QoWord QoVeSetDisplayCmd(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetWord<&QoTVeGfx::dspCmd>(data, arg, err);
}
QoWord QoVeGetGTDspCmd(const char*, QoWord data, QoWord, QoErr& err) {
  return GetWord<&QoTVeGfx::gtDspCmd>(data, err);
}
QoWord QoVeSetGTDspCmd(const char*, QoWord data, QoWord arg, QoErr& err) {
  return SetWord<&QoTVeGfx::gtDspCmd>(data, arg, err);
}
