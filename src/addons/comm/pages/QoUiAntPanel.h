// The antenna section that the definition pages of transmitters, receivers and radars embed
// (type choice, orientation editor and a "Details..." button), and the parameter pages of the
// antenna model types that the button opens on the section's working copy of the antenna.
//
// Embedding the section in a page of class C whose value block B holds `QoTUiAntPanel ant`:
//   init:    QoUiAntPanelInit(path, data, &b->ant, currentAntenna, QO_ANT_COMM or QO_ANT_RADAR,
//   err);
//            QoUiAntPanelHook<B, &B::ant>(&b->ant);   // change callbacks of the choices
//   layout:  QoUiAntPanelBindings(builder, offsetof(B, ant));   // after the page's own bindings
//   verify:  QoUiAntPanelVerify(&b->ant, msg)  (a file type without a readable file refuses)
//   apply:   mask |= QoUiAntPanelApply(path, &record->antenna, &b->ant, force, err);
//   free:    QoUiAntPanelFree(&b->ant, err);
// and register QoUiAntParamMethods(QO_ANT_COMM or QO_ANT_RADAR) on C, which answers the
// parameter pages the button opens (Parabolic and External; the radar also PencilBeam and
// RectangularPattern).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/antenna/QoAntenna.h"
#include "pages/QoUiWidgets.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiOrient.h"

struct QoTUiAntPanel {
  QoTList* prototypes = nullptr;  // QoTAntenna, one per offered type, in type-list order
  QoTAntOrientation orientation{};
  QoTUiStatic typeLabel;          // "Type:"
  QoTUiChoice type;               // the offered type names, value = index
  QoTAntenna* current = nullptr;  // the selected type's prototype
  QoTUiOrient orient;
  QoTUiButton details;  // "Details...": the type's parameter page on the current prototype
  QoWord owner = 0;
  std::string path;
};

void QoUiAntPanelInit(const char* path, QoWord owner, QoTUiAntPanel* panel,
                      const QoTAntenna* current, int32_t useMask, QoErr& err);
// Writes the section to the owner's antenna (*antenna): a copy of the prototype when there
// is none or the type or parameters changed (the display grid then takes the type's
// defaults), else only the orientation. With a new antenna or `force`, the pattern and
// contours are computed again. Answers REFNOTIFY 2 | UpdateGfx; a failed copy leaves the
// antenna as it was (err set, answer 0).
int32_t QoUiAntPanelApply(const char* path, QoTAntenna** antenna, QoTUiAntPanel* panel,
                          int32_t force, QoErr& err);
void QoUiAntPanelFree(QoTUiAntPanel* panel, QoErr& err);
// 1 disables, 0 enables the type label and choice, the button and the orientation editor.
int32_t QoUiAntPanelSetDisabled(QoTUiAntPanel* panel, int32_t flag);
// A file type (External, Intelsat) whose prototype names no file: "Missing antenna data
// file"; one whose file does not read: the reason. Also an orientation the editor refuses.
bool QoUiAntPanelVerify(const QoTUiAntPanel* panel, QoTUiMsgLines& msg);
// The type choice changed: the selected prototype becomes current.
int32_t QoUiAntPanelChoose(QoTUiAntPanel* panel);
// The section's controls after those of the builder, at the panel's offset in the value block.
void QoUiAntPanelBindings(qouicnstr::Builder& builder, size_t panelOffset);

// The change callbacks of a page block that holds the panel as member M.
template <class B, QoTUiAntPanel B::*M>
int32_t QoUiAntPanelTypeCb(void* block) {
  return block ? QoUiAntPanelChoose(&(static_cast<B*>(block)->*M)) : 0;
}
template <class B, QoTUiAntPanel B::*M>
int32_t QoUiAntPanelFormCb(void* block) {
  return block ? QoUiOrientSetMethod(&(static_cast<B*>(block)->*M).orient) : 0;
}
template <class B, QoTUiAntPanel B::*M>
int32_t QoUiAntPanelSequenceCb(void* block) {
  return block ? QoUiOrientSetSequence(&(static_cast<B*>(block)->*M).orient) : 0;
}
template <class B, QoTUiAntPanel B::*M>
void QoUiAntPanelHook(QoTUiAntPanel* panel) {
  panel->type.change = QoUiAntPanelTypeCb<B, M>;
  panel->orient.method.change = QoUiAntPanelFormCb<B, M>;
  panel->orient.sequence.change = QoUiAntPanelSequenceCb<B, M>;
}

// ---- parameter pages (UiInit gets the prototype as the descriptor's argument)
struct QoTUiAntParam {
  QoTAntenna* proto = nullptr;
  QoTUiStatic labels[4];
  QoTUiEdit fields[4];    // Parabolic: efficiency, dimension; RectangularPattern and PencilBeam:
                          // gains, angles
  QoTUiCheck offNormal;   // PencilBeam
  QoTUiStatic fileLabel;  // External
  QoTUiEdit file;         // the file's name without directory
  QoTUiFile browse;
  std::string directory;
  QoTUiMsgLines msg;
};
// The PencilBeam check box: the Maximum Angle range 0 .. pi/3 while on (a larger value is
// set to pi/3), 0 .. pi while off.
int32_t QoUiAntPencilOffNormal(void* block);
// The External page's check: a missing name, or a file that does not read.
bool QoUiAntExternalVerify(const QoTUiAntParam* b, QoTUiMsgLines& msg);
// The parameter pages of the family: QO_ANT_COMM (Parabolic, External) or QO_ANT_RADAR (also
// PencilBeam, RectangularPattern).
const QoTMethod* QoUiAntParamMethods(int32_t family, int32_t* count);
// The radar's parameter pages (QoUiAntParamMethods(QO_ANT_RADAR)), as a class table.
const QoTMethod* QoUiAntRadarParamMethods(int32_t* count);
