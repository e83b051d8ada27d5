// The orientation editor: page widgets that edit one attitude as Az-El, a quaternion, Euler
// angles or yaw-pitch-roll angles. The editor keeps the attitude as a quaternion relative to a
// reference attitude; the four forms are views of it, so switching form loses nothing.
// Pages embed the block at the head of their value block (or of a sub-panel's block).
#pragma once
#include <cstdint>

#include "astro/bodies/QoAsQuat.h"
#include "pages/QoUiWidgets.h"

class CQoPropertyPage;

enum : int32_t {
  QO_UI_ORIENT_AZEL = 0,
  QO_UI_ORIENT_QUAT = 1,
  QO_UI_ORIENT_EULER = 2,
  QO_UI_ORIENT_YPR = 3
};

struct QoTUiOrient {
  int32_t handedness = 1;  // 0: the azimuth is measured the other way round
  int32_t form = -1;       // the form the fields show; -1 right after initialisation
  int32_t eulerIndex = 9, yprIndex = 5, boreIndex = 1;
  QoTAsQuat quat{0, 0, 0, 1};                      // relative attitude
  QoTAsQuat reference{0, 0, 0, 1};                 // reference attitude
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // the relative attitude
  QoTUiStatic methodLabel;                         // "Orientation Method:"
  QoTUiChoice method;  // "Az-El", "Quaternion", "Euler Angles", "YPR Angles"
  QoTUiStatic labels[4];
  QoTUiEdit fields[4];
  QoTUiChoice sequence;      // boresight, Euler or YPR table by form
  QoTList* units = nullptr;  // the angles are shown in its angle unit (not owned); null: radians
};

// The page-block callbacks of the form and sequence choices: `resolve` turns the value block
// a change callback receives into the editor (null: the value block begins with it).
using QoTUiOrientResolveFn = QoTUiOrient* (*)(void* valueBlock);

// The angle fields show and read their values in the block's unit set, set before this.
// Relative attitude = attitude x conjugate(reference) (the identity reference when none);
// the sequence value picks the Euler, YPR or boresight item for its form; then the form
// switch runs once. formChange and sequenceChange become the choices' callbacks (the editor's
// own ones, which take the value block as the editor, when null).
void QoUiOrientInit(QoTUiOrient* block, int32_t form, int32_t sequence, int32_t handedness,
                    const QoTAsQuat* reference, const QoTAsQuat* attitude,
                    QoTUiChangeFn formChange = nullptr, QoTUiChangeFn sequenceChange = nullptr);
// The form switch: commits the shown form, fills the selected one.
int32_t QoUiOrientSetMethod(QoTUiOrient* block);
// The sequence choice changed: Euler and YPR angles are converted so the attitude stays.
int32_t QoUiOrientSetSequence(QoTUiOrient* block);
// The choices' callbacks for a value block that begins with the editor.
int32_t QoUiOrientFormChange(void* block);
int32_t QoUiOrientSequenceChange(void* block);
// Fields -> relative attitude. 1 when the quaternion fields were refused (off unit length by
// more than 1 %): the previous attitude stays.
int32_t QoUiOrientCommit(QoTUiOrient* block);
// What a page's verify says while the quaternion form shows values off unit length by more
// than 1 % (which a commit would refuse); false when there is nothing to say.
bool QoUiOrientVerify(const QoTUiOrient* block, QoTUiMsgLines& msg);
// The boresight value (213, 323) in Az-El, the Euler or YPR sequence value, 0 in Quaternion.
int32_t QoUiOrientSequence(const QoTUiOrient* block);
// Each commits first; absolute 1 gives the relative attitude, 0 relative x reference.
void QoUiOrientGetAzEl(QoTUiOrient* block, int32_t relative, double* azimuth, double* elevation);
void QoUiOrientGetMatrix(QoTUiOrient* block, int32_t relative, double* matrix);
void QoUiOrientGetQuat(QoTUiOrient* block, int32_t relative, QoTAsQuat* quat);
void QoUiOrientGetEuler(QoTUiOrient* block, int32_t relative, double* angles, int32_t* sequence);
void QoUiOrientGetYpr(QoTUiOrient* block, int32_t relative, double* angles, int32_t* sequence);
void QoUiOrientShow(QoTUiOrient* block, int32_t shown);
void QoUiOrientDisable(QoTUiOrient* block);
void QoUiOrientEnable(QoTUiOrient* block);
// Binds the editor's widgets on the page, after those bound so far.
void QoUiOrientBind(CQoPropertyPage* page, QoTUiOrient* block);

// The first selected row of a list, or null.
QoTUiListItem* QoUiListFirstSelected(QoTUiList* list);
