// The display-interval messages that facilities, targets and area targets answer alike, over
// the display-interval record each keeps with its graphics.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/places/QoFac.h"

namespace qoplace {

// The object's display-interval record; null when it has no graphics.
using DisplayOf = QoTDisplayIntvls* (*)(QoWord data);

template <DisplayOf Of>
QoWord GetDisplayList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDisplayIntvls* d = Of(data);
  return d ? reinterpret_cast<QoWord>(d->intervals) : 0;
}

template <DisplayOf Of>
QoWord SetDisplayList(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTDisplayIntvls* d = Of(data))
    QoFaSetDisplayIntervals(d, reinterpret_cast<const QoTList*>(arg), err);
  return 0;
}

template <DisplayOf Of>
QoWord GetDisplayCmd(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDisplayIntvls* d = Of(data);
  return d ? d->displayType : 0;
}

template <DisplayOf Of>
QoWord SetDisplayCmd(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTDisplayIntvls* d = Of(data)) d->displayType = static_cast<int32_t>(arg);
  return 0;
}

template <DisplayOf Of>
QoWord GetDisplayData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(Of(data));
}

// A referenced object changed: its data or constraints, or it is being unloaded while the
// display intervals follow its accesses; then the display times are computed again.
inline QoWord RecalcOnRefNotify(const char* path, QoTDisplayIntvls* display,
                                const QoTRefNotify& note, QoErr& err) {
  err = 0;
  bool recompute = note.event == QO_REF_DATA || note.event == QO_REF_CONSTRAINTS;
  if (note.event == QO_REF_UNLOAD && display && QoFaForgetUnloaded(display, note.objData))
    recompute = true;
  if (recompute) ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, err);
  return 0;
}

}  // namespace qoplace
