/*
 * Edits one attitude through four interchangeable sets of widgets. The editor block holds the
 * attitude as a quaternion and a matching matrix, both relative to a reference, and the fields are
 * filled from them. A form switch first commits the fields under the form still recorded in the
 * block, then refills them for the selected form and finally sets which widgets show. The getters
 * commit too, so they return what is typed at that moment, and multiply by the reference when the
 * absolute attitude is asked. Angles are handled in radians throughout.
 */
#include "pages/objects/QoUiOrient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "astro/bodies/QoAsAttitude.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgetList.h"

namespace {

// The conversions below work in radians; kDeg only turns the degree bounds of the fields into
// them.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int32_t kAngleDim = 3, kPlainDim = 6;

struct Item {
  const char* text;
  int32_t value;
};
// A choice's selected index is a position in one of these three tables, so reordering rows changes
// what the default indexes mean: boresight 1 is 323, Euler 9 is 313 and YPR 5 is 321.
const Item kBoresight[] = {{"Hold", 213}, {"Rotate", 323}};
const Item kEuler[] = {{"121", 121}, {"123", 123}, {"131", 131}, {"132", 132},
                       {"212", 212}, {"213", 213}, {"231", 231}, {"232", 232},
                       {"312", 312}, {"313", 313}, {"321", 321}, {"323", 323}};
const Item kYpr[] = {{"RPY", 123}, {"RYP", 132}, {"PRY", 213},
                     {"PYR", 231}, {"YRP", 312}, {"YPR", 321}};

// Gives the row of a sequence value, or the fallback when the table lacks it. In kEuler 313 gives
// 9, while 999 gives the fallback.
template <size_t N>
int32_t IndexOf(const Item (&table)[N], int32_t value, int32_t fallback) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].value == value) return static_cast<int32_t>(i);
  return fallback;
}
template <size_t N>
void Fill(QoTUiChoice& c, const Item (&table)[N], int32_t selected) {
  c.items.clear();
  for (const Item& it : table) c.items.push_back({it.text, it.value, 0});
  c.selected = selected;
}

// The index is clamped here as well as where it is set, because the block's fields are open to its
// pages and an index outside the table would read past its end.
int32_t EulerSeq(const QoTUiOrient* b) { return kEuler[std::clamp(b->eulerIndex, 0, 11)].value; }
int32_t YprSeq(const QoTUiOrient* b) { return kYpr[std::clamp(b->yprIndex, 0, 5)].value; }
int32_t BoreSeq(const QoTUiOrient* b) { return kBoresight[std::clamp(b->boreIndex, 0, 1)].value; }

// For a unit quaternion the conjugate is the inverse rotation, which is what lets the reference be
// divided out in QoUiOrientInit.
QoTAsQuat Conj(const QoTAsQuat& q) { return {-q.q1, -q.q2, -q.q3, q.q4}; }

double Norm4(const double* v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
}

// Takes the matrix as the attitude: the quaternion from it.
void FromMatrix(QoTUiOrient* b, const double* m) {
  // Matrix and quaternion are written together because the getters read either one; changing only
  // one would make them disagree about the attitude.
  QoErr e = 0;
  for (int i = 0; i < 9; ++i) b->matrix[i] = m[i];
  QoAsMtxToQuat(b->matrix, &b->quat, e);
}

// Builds the matrix as a 323 rotation by azimuth, by 90 degrees less elevation, and by zero:
// elevation 90 gives a second angle of 0, elevation 0 gives 90. Handedness 0 turns the azimuth's
// sign, which MatrixAzEl undoes.
void AzElMatrix(double az, double el, int32_t handedness, int32_t boresight, double* m) {
  QoErr e = 0;
  double ang[3] = {handedness == 0 ? -az : az, kPi / 2.0 - el, 0.0};
  // For 213 the same pointing is rewritten as 213 angles and the third one set to zero, so the
  // matrix is built from the first two alone.
  if (boresight == 213) {
    double m323[9];
    QoAsEulerRotMtx(ang, 323, m323, e);
    QoAsMtxToEulerAny(m323, 213, ang, e);
    ang[2] = 0.0;
  }
  QoAsEulerRotMtx(ang, boresight == 213 ? 213 : 323, m, e);
}

// Inverse of AzElMatrix for the two angles; the third 323 angle is not read.
void MatrixAzEl(const double* m, int32_t handedness, double& az, double& el) {
  QoErr e = 0;
  double ang[3];
  QoAsMtxToEulerAny(m, 323, ang, e);
  az = ang[0];
  // Negating the angle can leave the 0 to 360 degree range, so it is wrapped back: a first angle
  // of 30 degrees becomes -30 and then 330. A tiny negative value would wrap to a full turn, so
  // results within 1e-15 of it become 0.
  if (handedness == 0) {
    az = std::fmod(-ang[0], 2 * kPi);
    if (az < 0) az += 2 * kPi;
    if (az >= 2 * kPi - 1e-15) az = 0;
  }
  el = kPi / 2.0 - ang[1];
}

// The three angles of the form's sequence to a matrix and back.
void AnglesToMatrix(int32_t form, int32_t seq, const double* a, double* m) {
  // The form has to come with the sequence, since a value such as 321 is in both the Euler and the
  // YPR table but goes through a different conversion function. MatrixToAngles makes the same
  // split, so the two stay inverse to each other.
  QoErr e = 0;
  if (form == QO_UI_ORIENT_EULER)
    QoAsEulerRotMtx(a, seq, m, e);
  else
    QoAsEulerToMtx(nullptr, a, seq, m, e);
}
void MatrixToAngles(int32_t form, int32_t seq, const double* m, double* a) {
  QoErr e = 0;
  if (form == QO_UI_ORIENT_EULER)
    QoAsMtxToEulerAny(m, seq, a, e);
  else
    QoAsMtxToEuler(m, nullptr, seq, a, e);
}

// Undoes the product made at initialisation: (attitude x conjugate(reference)) x reference is the
// attitude again when the reference has unit length.
void Absolute(const QoTUiOrient* b, QoTAsQuat& q) {
  QoErr e = 0;
  QoAsQuatMult(&b->quat, &b->reference, &q, e);
}

// The name the messages use: the caption without its colon.
std::string NameOf(const char* label) {
  std::string n = label;
  if (!n.empty() && n.back() == ':') n.pop_back();
  return n;
}

// Bounds and value are in radians; the unit set in the block decides how they are shown.
void AngleField(const QoTUiOrient* b, QoTUiEdit& f, const char* label, double lo, double hi,
                double value) {
  f.label = label;
  f.name = NameOf(label);
  f.dimension = kAngleDim;
  f.units = b->units;
  f.minimum = lo;
  f.maximum = hi;
  f.value = value;
  f.precision = 6;
  f.style = QO_UI_FMT_FIXED;
  f.significant = 0;
}

// Components have no unit, so the unit set is cleared; a field last used for an angle would
// otherwise keep the angle's unit set.
void QuatField(QoTUiEdit& f, const char* label, double value) {
  f.label = label;
  f.name = NameOf(label);
  f.dimension = kPlainDim;
  f.units = nullptr;
  f.minimum = -1;
  f.maximum = 1;
  f.value = value;
  f.style = QO_UI_FMT_FIXED;
  f.precision = 8;
  f.significant = 1;
}

// Marks the editor's widgets for redrawing, hidden ones included, since a form switch can change
// the text, value and visibility of each.
void Refresh(QoTUiOrient* b) {
  b->methodLabel.state.refresh = b->method.state.refresh = b->sequence.state.refresh = 1;
  for (int i = 0; i < 4; ++i) b->labels[i].state.refresh = b->fields[i].state.refresh = 1;
}

// Labels, bounds, values and the choice of the form from the committed attitude.
void FillForm(QoTUiOrient* b, int32_t form) {
  switch (form) {
    case QO_UI_ORIENT_AZEL: {
      double az = 0, el = 0;
      MatrixAzEl(b->matrix, b->handedness, az, el);
      // The range takes in both habits of writing an azimuth, -180 to 180 and 0 to 360 degrees.
      AngleField(b, b->fields[0], "Azimuth:", -180 * kDeg, 360 * kDeg, az);
      AngleField(b, b->fields[1], "Elevation:", -90 * kDeg, 90 * kDeg, el);
      // The fourth label is the caption of the sequence choice here, because its own field is
      // hidden in this form.
      b->labels[3].text = "About Boresight:";
      Fill(b->sequence, kBoresight, b->boreIndex);
      break;
    }
    case QO_UI_ORIENT_QUAT: {
      const double q[4] = {b->quat.q1, b->quat.q2, b->quat.q3, b->quat.q4};
      const char* names[] = {"qx:", "qy:", "qz:", "qs:"};
      for (int i = 0; i < 4; ++i) QuatField(b->fields[i], names[i], q[i]);
      b->labels[3].text = "qs:";
      break;
    }
    default: {
      const bool euler = form == QO_UI_ORIENT_EULER;
      double a[3];
      // The angles come from the committed matrix, with the sequence last chosen for this form;
      // the Euler and YPR indexes are kept apart, so each form returns with its own sequence.
      MatrixToAngles(form, euler ? EulerSeq(b) : YprSeq(b), b->matrix, a);
      const char* eu[] = {"Euler A:", "Euler B:", "Euler C:"};
      const char* yp[] = {"Yaw:", "Pitch:", "Roll:"};
      for (int i = 0; i < 3; ++i)
        AngleField(b, b->fields[i], euler ? eu[i] : yp[i], -180 * kDeg, 360 * kDeg, a[i]);
      b->labels[3].text = "Sequence:";
      if (euler)
        Fill(b->sequence, kEuler, b->eulerIndex);
      else
        Fill(b->sequence, kYpr, b->yprIndex);
      break;
    }
  }
  for (int i = 0; i < 3; ++i) b->labels[i].text = b->fields[i].label;
  if (form != QO_UI_ORIENT_QUAT) {
    // the hidden fourth field keeps a plain value; its label names the choice
    b->fields[3].label = b->labels[3].text;
    b->fields[3].name = NameOf(b->labels[3].text.c_str());
  }
}

}  // namespace

void QoUiOrientInit(QoTUiOrient* b, int32_t form, int32_t sequence, int32_t handedness,
                    const QoTAsQuat* reference, const QoTAsQuat* attitude, QoTUiChangeFn formChange,
                    QoTUiChangeFn sequenceChange) {
  if (!b) return;
  b->handedness = handedness;
  b->reference = reference ? *reference : QoTAsQuat{0, 0, 0, 1};
  const QoTAsQuat att = attitude ? *attitude : QoTAsQuat{0, 0, 0, 1};
  const QoTAsQuat rc = Conj(b->reference);
  QoErr e = 0;
  QoAsQuatMult(&att, &rc, &b->quat, e);
  // The sequence argument applies only to the form being opened; the other two indexes take their
  // defaults. Opening as Euler with 321 gives eulerIndex 10, and leaves YPR at 321 and the
  // boresight at 323.
  b->eulerIndex = form == QO_UI_ORIENT_EULER ? IndexOf(kEuler, sequence, 9) : 9;
  b->yprIndex = form == QO_UI_ORIENT_YPR ? IndexOf(kYpr, sequence, 5) : 5;
  b->boreIndex = form == QO_UI_ORIENT_AZEL ? IndexOf(kBoresight, sequence, 1) : 1;
  b->methodLabel.text = "Orientation Method:";
  QoUiChoiceInit(&b->method, {"Az-El", "Quaternion", "Euler Angles", "YPR Angles"},
                 form >= 0 && form <= 3 ? form : 0);
  b->method.change = formChange ? formChange : QoUiOrientFormChange;
  b->sequence.change = sequenceChange ? sequenceChange : QoUiOrientSequenceChange;
  // With -1 the commit inside QoUiOrientSetMethod takes the quaternion just computed instead of
  // reading fields that are not filled yet. The method, indexes and quaternion must all be set
  // before this call.
  b->form = -1;
  QoUiOrientSetMethod(b);
  QoUiOrientShow(b, 1);
}

int32_t QoUiOrientCommit(QoTUiOrient* b) {
  if (!b) return 0;
  double m[9];
  switch (b->form) {
    // First run after initialisation: a quaternion within 1 % of unit length is scaled to exactly
    // one, any other is kept as given, and the matrix is derived from it.
    case -1: {
      double q[4] = {b->quat.q1, b->quat.q2, b->quat.q3, b->quat.q4};
      const double n = Norm4(q);
      if (std::fabs(n - 1.0) <= 0.01 && n > 0) b->quat = {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
      QoErr e = 0;
      QoAsQuatToMtx(&b->quat, b->matrix, e);
      return 0;
    }
    case QO_UI_ORIENT_AZEL:
      AzElMatrix(b->fields[0].value, b->fields[1].value, b->handedness, BoreSeq(b), m);
      FromMatrix(b, m);
      return 0;
    case QO_UI_ORIENT_QUAT: {
      const double q[4] = {b->fields[0].value, b->fields[1].value, b->fields[2].value,
                           b->fields[3].value};
      const double n = Norm4(q);
      // Written as a negated comparison so that a NaN length is refused as well. A quaternion of
      // 0, 0, 0, 1.005 is accepted and scaled to 1, while 0, 0, 0, 1.02 is refused.
      if (!(std::fabs(n - 1.0) <= 0.01)) {
        // The choice may already show the form the user wanted; it goes back to Quaternion to
        // agree with the fields, which stay as typed.
        b->method.selected = QO_UI_ORIENT_QUAT;
        b->method.state.refresh = 1;
        return 1;
      }
      const QoTAsQuat u{q[0] / n, q[1] / n, q[2] / n, q[3] / n};
      QoErr e = 0;
      QoAsQuatToMtx(&u, m, e);
      // The stored quaternion is derived again from the matrix, so its sign may differ from the
      // typed one: q and -q are the same rotation.
      FromMatrix(b, m);
      return 0;
    }
    default: {
      const double a[3] = {b->fields[0].value, b->fields[1].value, b->fields[2].value};
      // Reads the fields by the form they were filled for, not by the method choice, which may
      // already have moved on.
      AnglesToMatrix(b->form, b->form == QO_UI_ORIENT_EULER ? EulerSeq(b) : YprSeq(b), a, m);
      FromMatrix(b, m);
      return 0;
    }
  }
}

bool QoUiOrientVerify(const QoTUiOrient* b, QoTUiMsgLines& msg) {
  if (!b || b->form != QO_UI_ORIENT_QUAT) return false;
  const double q[4] = {b->fields[0].value, b->fields[1].value, b->fields[2].value,
                       b->fields[3].value};
  const double n = Norm4(q);
  // Has to remain the same test as in QoUiOrientCommit, or a page could accept values that the
  // commit then refuses.
  if (std::fabs(n - 1.0) <= 0.01) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.8g", n);
  msg.kind = 0;
  msg.lines = {std::string("The quaternion's length is ") + buf + ":",
               "it must lie within 0.01 of 1 to be taken as an attitude."};
  return true;
}

int32_t QoUiOrientSetMethod(QoTUiOrient* b) {
  if (!b) return 0;
  const int32_t next = std::clamp(b->method.selected, 0, 3);
  // The commit must come before FillForm, which overwrites the fields the commit reads.
  if (QoUiOrientCommit(b) == 1) {
    // the typed quaternion stays in its fields for the user to correct
    Refresh(b);
    return 0;
  }
  FillForm(b, next);
  // The form changes only after the fields hold its values, and before QoUiOrientShow, which hides
  // widgets by it. Passing on the method's shown flag keeps a hidden editor hidden.
  b->form = next;
  QoUiOrientShow(b, b->method.state.shown);
  return 0;
}

int32_t QoUiOrientSetSequence(QoTUiOrient* b) {
  if (!b) return 0;
  const int32_t sel = b->sequence.selected;
  // The boresight choice leaves both angles as they are; it takes effect in the matrix at the next
  // commit.
  if (b->form == QO_UI_ORIENT_AZEL) {
    b->boreIndex = std::clamp(sel, 0, 1);
    return 0;
  }
  if (b->form != QO_UI_ORIENT_EULER && b->form != QO_UI_ORIENT_YPR) return 0;
  const bool euler = b->form == QO_UI_ORIENT_EULER;
  // The old sequence must be read before the index is replaced, as the fields still hold angles of
  // that sequence.
  const int32_t oldSeq = euler ? EulerSeq(b) : YprSeq(b);
  (euler ? b->eulerIndex : b->yprIndex) = std::clamp(sel, 0, euler ? 11 : 5);
  const int32_t newSeq = euler ? EulerSeq(b) : YprSeq(b);
  // Works from the typed fields rather than the committed matrix, so edits not yet committed
  // survive the change. The stored attitude itself is updated at the next commit.
  double a[3] = {b->fields[0].value, b->fields[1].value, b->fields[2].value}, m[9];
  AnglesToMatrix(b->form, oldSeq, a, m);
  MatrixToAngles(b->form, newSeq, m, a);
  for (int i = 0; i < 3; ++i) {
    b->fields[i].value = a[i];
    b->fields[i].state.refresh = 1;
  }
  return 0;
}

int32_t QoUiOrientFormChange(void* block) {
  return QoUiOrientSetMethod(static_cast<QoTUiOrient*>(block));
}
int32_t QoUiOrientSequenceChange(void* block) {
  return QoUiOrientSetSequence(static_cast<QoTUiOrient*>(block));
}

int32_t QoUiOrientSequence(const QoTUiOrient* b) {
  if (!b) return 0;
  switch (b->form) {
    case QO_UI_ORIENT_AZEL:
      return BoreSeq(b);
    case QO_UI_ORIENT_EULER:
      return EulerSeq(b);
    case QO_UI_ORIENT_YPR:
      return YprSeq(b);
    default:
      return 0;
  }
}

void QoUiOrientGetQuat(QoTUiOrient* b, int32_t relative, QoTAsQuat* q) {
  if (!b || !q) return;
  // A refused quaternion does not stop the getter: it then returns the last attitude that was
  // accepted.
  QoUiOrientCommit(b);
  if (relative)
    *q = b->quat;
  else
    Absolute(b, *q);
}

void QoUiOrientGetMatrix(QoTUiOrient* b, int32_t relative, double* m) {
  if (!b || !m) return;
  QoTAsQuat q;
  QoUiOrientGetQuat(b, relative, &q);
  QoErr e = 0;
  // QoUiOrientGetQuat has just committed, so the stored matrix is current and can be copied; only
  // the absolute attitude needs a conversion.
  if (relative) {
    for (int i = 0; i < 9; ++i) m[i] = b->matrix[i];
  } else {
    QoAsQuatToMtx(&q, m, e);
  }
}

void QoUiOrientGetAzEl(QoTUiOrient* b, int32_t relative, double* az, double* el) {
  if (!b) return;
  double m[9], a = 0, e = 0;
  QoUiOrientGetMatrix(b, relative, m);
  MatrixAzEl(m, b->handedness, a, e);
  if (az) *az = a;
  if (el) *el = e;
}

// Works whichever form is shown: the angles are given in the sequence remembered for Euler, 313 if
// none was chosen. Either output may be null.
void QoUiOrientGetEuler(QoTUiOrient* b, int32_t relative, double* angles, int32_t* sequence) {
  if (!b) return;
  double m[9];
  QoUiOrientGetMatrix(b, relative, m);
  if (angles) MatrixToAngles(QO_UI_ORIENT_EULER, EulerSeq(b), m, angles);
  if (sequence) *sequence = EulerSeq(b);
}

void QoUiOrientGetYpr(QoTUiOrient* b, int32_t relative, double* angles, int32_t* sequence) {
  if (!b) return;
  double m[9];
  QoUiOrientGetMatrix(b, relative, m);
  if (angles) MatrixToAngles(QO_UI_ORIENT_YPR, YprSeq(b), m, angles);
  if (sequence) *sequence = YprSeq(b);
}

void QoUiOrientShow(QoTUiOrient* b, int32_t shown) {
  if (!b) return;
  const int32_t s = shown ? 1 : 0;
  b->methodLabel.state.shown = b->method.state.shown = b->sequence.state.shown = s;
  for (int i = 0; i < 4; ++i) b->labels[i].state.shown = b->fields[i].state.shown = s;
  // Everything gets the requested flag first, then the form takes away what it does not use. Az-El
  // has two angles, but its fourth label stays as the caption of the choice; a quaternion needs
  // all four fields and no sequence.
  switch (b->form) {
    case QO_UI_ORIENT_AZEL:
      b->fields[2].state.shown = b->labels[2].state.shown = b->fields[3].state.shown = 0;
      break;
    case QO_UI_ORIENT_QUAT:
      b->sequence.state.shown = 0;
      break;
    default:
      b->fields[3].state.shown = 0;
      break;
  }
  Refresh(b);
}

namespace {
void SetDisabled(QoTUiOrient* b, int32_t d) {
  b->methodLabel.state.disabled = b->method.state.disabled = b->sequence.state.disabled = d;
  for (int i = 0; i < 4; ++i) b->labels[i].state.disabled = b->fields[i].state.disabled = d;
  Refresh(b);
}
}  // namespace

void QoUiOrientDisable(QoTUiOrient* b) {
  if (b) SetDisabled(b, 1);
}
void QoUiOrientEnable(QoTUiOrient* b) {
  if (b) SetDisabled(b, 0);
}

// Binds the widgets of all forms at once, so a form switch needs only new contents and shown
// flags, not another binding.
void QoUiOrientBind(CQoPropertyPage* page, QoTUiOrient* b) {
  if (!page || !b) return;
  page->Bind(QO_UI_STATIC, &b->methodLabel);
  page->Bind(QO_UI_CHOICE, &b->method);
  for (int i = 0; i < 4; ++i) {
    page->Bind(QO_UI_STATIC, &b->labels[i]);
    page->Bind(QO_UI_EDIT, &b->fields[i]);
  }
  page->Bind(QO_UI_CHOICE, &b->sequence);
}

// Only a flag of exactly 1 counts as selected. The result points into the list's own rows, so it
// must not be kept once they are rebuilt.
QoTUiListItem* QoUiListFirstSelected(QoTUiList* list) {
  if (!list) return nullptr;
  for (QoTUiListItem& r : list->rows)
    if (r.selected == 1) return &r;
  return nullptr;
}
