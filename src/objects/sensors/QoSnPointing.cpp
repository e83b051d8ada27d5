/*
 * Keeps a shared list of pointing methods, binds a private copy of one to a sensor with its data,
 * and brings angles, quaternion and matrix into one consistent orientation. Registration has to
 * fill the list first; setting or loading then looks up a name, copies the entry and lets its
 * callbacks create, copy, read and activate the data. Fixed is one such set of callbacks: its
 * activation writes a quaternion into the sensor and calls QoSnComputeOrientation. The loader also
 * takes loose version-3 keywords, gathers them and applies them after the block has been read.
 */
#include "objects/sensors/QoSnPointing.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsAttitude.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSnRegistry.h"
#include "objects/sensors/QoSnTarget.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Returned by reference so that registration can create the list on first use and
// QoSnPointingMethodsFree can set it back to null.
QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

QoTSnPointingMethod* Lookup(const char* name) {
  return QoSnLookupEntry<QoTSnPointingMethod>(Registry(), name);
}

// Data goes back through the method's own freeData when it has one, otherwise as one plain block.
// The error is dropped, so the caller's code stays as it was.
void FreeData(const QoTSnPointingMethod* m, void* data) {
  if (!data) return;
  QoErr e = 0;
  if (m && m->freeData)
    m->freeData(data, e);
  else
    QoMMemFree(data, e);
}

// For a unit quaternion the conjugate is the inverse, which is how the mounting is taken off
// again. q4 is the scalar part and keeps its sign.
QoTAsQuat Conj(const QoTAsQuat& q) { return {-q.q1, -q.q2, -q.q3, q.q4}; }

}  // namespace

// Registering a name again, in whatever letter case, replaces the callbacks of the existing entry
// instead of adding a second one. Bindings made before that hold copies and keep the old
// callbacks.
void QoSnAddPointingMethod(const char* name, int32_t flag, QoTSnUpdateFn update,
                           QoTSnActivateFn activate, QoTSnNewFn newData, QoTSnFreeFn freeData,
                           QoTSnBlockIoFn save, QoTSnBlockIoFn load, QoTSnCopyFn copyData,
                           QoTSnCompareFn compare, const char* displayName, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSnPointingMethod* m =
      QoSnRegisterEntry<QoTSnPointingMethod>(Registry(), name, QoSnPointingMethodFree, err);
  if (!m) return;
  m->flag = flag;
  m->update = update;
  m->activate = activate;
  m->save = save;
  m->load = load;
  m->freeData = freeData;
  m->newData = newData;
  m->copyData = copyData;
  m->compare = compare;
  // QoSnRegisterEntry has freed the earlier display name of an existing entry, so this assignment
  // loses no memory.
  m->displayName = QoDbNewText(displayName ? displayName : name, err);
}

// The copy has its own strings and must end in a binding or in QoSnPointingMethodFree. An unknown
// name is returned but not posted, which lets Rebind post a message that quotes the name.
QoTSnPointingMethod* QoSnFindPointingMethod(const char* name, QoErr& err) {
  err = 0;
  if (!Registry()) {
    err = QO_SN_ERR_NO_METHODS;
    QoErr e;
    QoUtErrorPost(err, "QoSnPtMethod", __LINE__, 0, e);
    return nullptr;
  }
  const QoTSnPointingMethod* m = Lookup(name);
  if (!m) {
    err = QO_SN_ERR_UNKNOWN_METHOD;
    return nullptr;
  }
  return QoSnPointingMethodCopy(m, err);
}

QoTSnPointingMethod* QoSnPointingMethodCopy(const QoTSnPointingMethod* m, QoErr& err) {
  err = 0;
  if (!m) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnPtMethod", __LINE__, 0, e);
    return nullptr;
  }
  return QoSnCopyEntry(m, err);
}

// Takes a void pointer because the registry list is created with it as its free function; bindings
// use it for their own copies too.
void QoSnPointingMethodFree(void* entry, QoErr& err) {
  QoSnFreeEntry(static_cast<QoTSnPointingMethod*>(entry), err);
}

// The data goes first, since freeing it needs the freeData pointer held in the method. The
// sensor's pointer is not cleared here, so the caller has to replace it.
void QoSnPointingFree(QoTSnPointing* b, QoErr& err) {
  err = 0;
  if (!b) return;
  FreeData(b->method, b->data);
  QoSnPointingMethodFree(b->method, err);
  QoMMemFree(b, err);
}

void QoSnPointingMethodsFree(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  // Null lets a later registration start a new list. Sensors already bound are not affected,
  // because they hold copies of their entries.
  Registry() = nullptr;
}

// A different method drops the whole binding, the same method with differing data drops only the
// data, and data that stays means no change and 0. For example, a Fixed quaternion that is off by
// 1e-9 in one component compares equal under the 1e-8 tolerance, so nothing is copied or
// activated.
QoWord QoSnSetPointingMethod(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(sensor);
  auto* want = reinterpret_cast<const QoTSnPointing*>(arg);
  if (!sn || !want || !want->method || !want->method->name) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // Looked up before the old binding is touched, so an unknown name leaves the sensor as it was.
  QoTSnPointingMethod* found = QoSnFindPointingMethod(want->method->name, err);
  if (!found) return 0;
  QoErr e = 0;
  // A reference to the sensor's own field: the assignments below change the sensor, not a local
  // pointer.
  QoTSnPointing*& b = sn->orient.pointing;
  if (b) {
    if (std::strcmp(b->method->name, want->method->name) != 0) {
      QoSnPointingFree(b, e);
      b = nullptr;
    } else if (b->method->compare && b->method->compare(b->data, want->data, e)) {
      FreeData(b->method, b->data);
      b->data = nullptr;
    }
  }
  if (!b) {
    b = QoMMemNew<QoTSnPointing>(err);
    if (!b) {
      QoSnPointingMethodFree(found, e);
      return 0;
    }
    // The new binding takes over the copy; in the other branch the binding keeps its own and this
    // one has to be freed.
    b->method = found;
  } else {
    QoSnPointingMethodFree(found, e);
  }
  // Data still present here survived the comparison above, so there is nothing to bind.
  if (b->data) return 0;
  // The binding gets its own copy, and the argument's data remains the caller's.
  if (want->data && b->method->copyData) b->data = b->method->copyData(want->data, err);
  if (b->method->activate) b->method->activate(sn, b->data, e);
  return 1;
}

// A sensor without a binding writes nothing and reports no error.
void QoSnSavePointing(FILE* stream, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  if (!stream || !c || !c->sensor) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnPtMethod", __LINE__, 0, e);
    return;
  }
  const QoTSnPointing* b = c->sensor->orient.pointing;
  if (!b || !b->method) return;
  // The block is appended at the end, wherever the stream stood before.
  std::fseek(stream, 0, SEEK_END);
  std::fprintf(stream, "\nBEGIN Pointing\n");
  std::fprintf(stream, "\n    BEGIN %s\n\n", b->method->name);
  // The method writes just the inside of its block. The named BEGIN and END lines come out even
  // without a save callback, so loading can still find which method to bind.
  if (b->method->save) b->method->save(stream, ctx, err);
  std::fprintf(stream, "\n    END %s\n", b->method->name);
  std::fprintf(stream, "\nEND Pointing\n");
}

namespace {

// Binds a fresh binding of the named method with its new data; false (posted) when the
// method is unknown, the old binding then kept.
bool Rebind(QoTSensor* sn, const char* path, const char* name, QoErr& err) {
  QoErr e = 0;
  QoTSnPointingMethod* m = QoSnFindPointingMethod(name, e);
  if (!m) {
    QoErr pe;
    QoUtErrorPost(e, "QoSnLoad", __LINE__, 0, pe);
    const std::string text = std::string("Unknown Sensor Pointing Method: ") + name;
    QoUtErrorPost(e, text.c_str(), 0, 0, pe);
    err = e;
    return false;
  }
  // From here on the old binding is gone, and a failed allocation leaves the sensor with none. A
  // null old binding passes through harmlessly.
  QoSnPointingFree(sn->orient.pointing, e);
  sn->orient.pointing = QoMMemNew<QoTSnPointing>(e);
  if (!sn->orient.pointing) {
    QoSnPointingMethodFree(m, e);
    err = e;
    return false;
  }
  sn->orient.pointing->method = m;
  err = 0;
  // An error from newData reaches the caller in err, yet the answer stays true because the method
  // itself is bound.
  if (m->newData) m->newData(path, sn, &sn->orient.pointing->data, err);
  return true;
}

// What the pointing keywords of version-3 files said.
struct OldStyle {
  // Set by a recognised keyword that had its value; without it ApplyOldStyle is not run.
  bool any = false;
  // One of the two angles is enough to set this; the other then counts as 0.
  bool haveAzEl = false;
  int32_t form = 0;
  int32_t sequence = 323;
  int32_t targetMode = -1;  // -1: not given
  // Radians; ReadOldStyle converts them from the degrees in the file.
  double az = 0.0, el = 0.0;
  QoTAsQuat quat{0, 0, 0, 1};
};

// A prefix test: SEQUENCES matches SEQUENCE, but the shorter SEQ does not. The key must be in
// capitals, as the word has been put in upper case.
bool Starts(const std::string& u, const char* k) { return u.compare(0, std::strlen(k), k) == 0; }

// One version-3 keyword; false when the word is none of them.
bool ReadOldStyle(FILE* f, const std::string& u, QoTSensor* sn, const char* path, OldStyle& old,
                  QoErr& err) {
  std::string w;
  double v = 0.0;
  if (Starts(u, "SENSORPOINTING")) {
    // A keyword with nothing after it still counts as consumed, but leaves old.any unset.
    if (!QoDbNextWord(f, w)) return true;
    const std::string k = QoDbUpper(w);
    if (Starts(k, "TARGET"))
      Rebind(sn, path, "Targeted", err);
    else if (Starts(k, "RELATIVE"))
      Rebind(sn, path, "Fixed", err);
  } else if (Starts(u, "SENSORTARGETING")) {
    if (!QoDbNextWord(f, w)) return true;
    const std::string k = QoDbUpper(w);
    if (Starts(k, "FIXED"))
      old.targetMode = QO_SN_TGT_FIXED;
    else if (Starts(k, "TRACKING"))
      old.targetMode = QO_SN_TGT_TRACKING;
  } else if (Starts(u, "POINTINGMETHOD")) {
    if (!QoDbNextWord(f, w)) return true;
    const std::string k = QoDbUpper(w);
    if (Starts(k, "AZEL"))
      old.form = 0;
    else if (Starts(k, "QUAT"))
      old.form = 1;
    else if (Starts(k, "EULER"))
      old.form = 2;
    else if (Starts(k, "YPR"))
      old.form = 3;
    sn->orient.o.type = 1;
  } else if (Starts(u, "SEQUENCE")) {
    int s = 0;
    // Text that is not a number leaves the sequence at 323.
    if (std::fscanf(f, "%d", &s) == 1) old.sequence = s;
  } else if (Starts(u, "QX") || Starts(u, "QY") || Starts(u, "QZ") || Starts(u, "QS")) {
    if (std::fscanf(f, "%lf", &v) != 1) return true;
    // The second letter picks the component: QZ gives index 2, and QS, matching none of the three
    // tests, gives index 3, the scalar.
    double* c[] = {&old.quat.q1, &old.quat.q2, &old.quat.q3, &old.quat.q4};
    *c[u[1] == 'X' ? 0 : u[1] == 'Y' ? 1 : u[1] == 'Z' ? 2 : 3] = v;
  } else if (Starts(u, "BORESIGHTAZIMUTH") || Starts(u, "BORESIGHTELEVATION")) {
    // The file holds degrees, so a value of 90 is stored as about 1.5708.
    if (std::fscanf(f, "%lf", &v) != 1) return true;
    (Starts(u, "BORESIGHTAZIMUTH") ? old.az : old.el) = v * kPi / 180.0;
    old.haveAzEl = true;
  } else {
    return false;
  }
  old.any = true;
  return true;
}

// Puts the settings of a version-3 block into the sensor and its Fixed data.
void ApplyOldStyle(QoTSensor* sn, const char* path, const OldStyle& old) {
  QoTSnOrientExchange& o = sn->orient.o;
  QoErr e = 0;
  // When the file gave both angles and a quaternion, the angles win.
  if (old.haveAzEl) {
    double azel[3] = {old.az, old.el, 0.0};
    // the parent knows how its version-3 angles were measured; one that does not answer
    // leaves them as read
    if (path) ExecFirst(path, QO_UP, "Convert3.0AzEl", reinterpret_cast<QoWord>(azel), e);
    // With type 0 the angles are the source, so QoSnComputeOrientation derives the quaternion,
    // mounting included, that is copied into the method data below.
    o.azimuth = azel[0];
    o.elevation = azel[1];
    o.sequence = 323;
    o.type = 0;
    QoSnComputeOrientation(&sn->orient, e);
  } else {
    // The quaternion in the file leaves the mounting out while o.quat includes it, so it is
    // multiplied on here.
    QoAsQuatMult(&old.quat, &o.mounting, &o.quat, e);
    o.sequence = old.sequence;
    o.type = 1;
    QoSnComputeOrientation(&sn->orient, e);
  }
  QoTSnPointing* b = sn->orient.pointing;
  // The name decides the cast, since the data pointer carries no type. Data of methods other than
  // Fixed and Targeted is left alone.
  if (b && b->method && b->data && std::strcmp(b->method->name, "Fixed") == 0) {
    auto* f = static_cast<QoTSnPtFixed*>(b->data);
    f->entryForm = old.haveAzEl ? 0 : old.form;
    f->sequence = o.sequence;
    f->quat = o.quat;
  } else if (b && b->method && b->data && std::strcmp(b->method->name, "Targeted") == 0) {
    auto* t = static_cast<QoTSnPtTargeted*>(b->data);
    // -1 means the file named no mode, so the one from the new data stays.
    if (old.targetMode >= 0) t->mode = old.targetMode;
    t->fixed = QoTSnPtFixed{old.haveAzEl ? 0 : old.form, o.sequence, o.quat};
    t->inviewsFromFile = 0;
  }
}

}  // namespace

// Reads word by word: END may close the block, version-3 keywords are gathered, BEGIN opens a
// method's block, and other words are skipped.
void QoSnLoadPointing(FILE* stream, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  if (!stream || !c || !c->sensor) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSensor* sn = c->sensor;
  OldStyle old;
  std::string w;
  while (QoDbNextWord(stream, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(stream, w)) break;
      const std::string n = QoDbUpper(w);
      // Other END pairs are stepped over, so the end of an inner block does not stop the loop.
      if (n == "POINTING" || n == "BORESIGHT") break;
      continue;
    }
    if (ReadOldStyle(stream, u, sn, c->path, old, err)) continue;
    if (!Starts(u, "BEGIN")) continue;
    if (!QoDbNextWord(stream, w)) break;
    // After an unknown name the words of its block pass through this same loop one by one.
    if (!Rebind(sn, c->path, w.c_str(), err)) continue;
    const QoTSnPointingMethod* m = sn->orient.pointing->method;
    QoErr e = 0;
    if (m->load) m->load(stream, ctx, err);
    // Activation has to follow load, or the sensor would get the defaults from newData instead of
    // the values in the block.
    if (m->activate) m->activate(sn, sn->orient.pointing->data, e);
  }
  // Done last because the keywords come in varying order and the method they belong to may be
  // bound after them.
  if (old.any) ApplyOldStyle(sn, c->path, old);
}

// Type 0 makes azimuth and elevation the source, 1 the quaternion, and other values the matrix;
// the remaining fields are derived from it. Whoever changes one of these must set the type to
// match before calling.
void QoSnComputeOrientation(QoTSnOrientation* o, QoErr& err) {
  err = 0;
  if (!o) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnInit", __LINE__, 0, e);
    return;
  }
  QoTSnOrientExchange& x = o->o;
  QoErr e = 0;
  if (x.type == 0) {
    // The second angle is measured from the third axis, hence 90 degrees minus elevation, and
    // handedness 0 turns azimuth the other way. Azimuth 30 and elevation 60 degrees with
    // handedness 0 give -30, 30 and 0.
    double ang[3] = {o->handedness == 0 ? -x.azimuth : x.azimuth, kPi / 2.0 - x.elevation, 0.0};
    // For another sequence the same rotation goes through a matrix to find that sequence's angles,
    // and the third is then set to 0.
    if (x.sequence != 323) {
      double m323[9];
      QoAsEulerRotMtx(ang, 323, m323, e);
      QoAsMtxToEulerAny(m323, x.sequence, ang, e);
      ang[2] = 0.0;
    }
    double m[9];
    QoAsEulerRotMtx(ang, x.sequence, m, e);
    QoTAsQuat q;
    QoAsMtxToQuat(m, &q, e);
    // The angles do not include the mounting, while the quaternion and matrix do.
    QoAsQuatMult(&q, &x.mounting, &x.quat, e);
    QoAsQuatToMtx(&x.quat, x.matrix, e);
  } else if (x.type == 1) {
    QoAsQuatToMtx(&x.quat, x.matrix, e);
  } else {
    QoAsMtxToQuat(x.matrix, &x.quat, e);
  }
  for (int i = 0; i < 3; ++i) {
    // The matrix is stored by rows: elements 0 to 2 are the x axis and 6 to 8 the boresight.
    o->boresight[i] = x.matrix[6 + i];
    o->xAxis[i] = x.matrix[i];
  }
  // The inverse of the angle branch: the mounting comes off first, then a second angle of 30
  // degrees gives elevation 60. For type 0 the angles are the input and stay untouched.
  if (x.type != 0) {
    const QoTAsQuat cm = Conj(x.mounting);
    QoTAsQuat q;
    QoAsQuatMult(&x.quat, &cm, &q, e);
    double m[9], ang[3];
    QoAsQuatToMtx(&q, m, e);
    QoAsMtxToEulerAny(m, 323, ang, e);
    x.azimuth = o->handedness == 0 ? -ang[0] : ang[0];
    x.elevation = kPi / 2.0 - ang[1];
  }
}

// ---- Fixed

void QoSnPtFixedNew(const char* path, QoTSensor* sensor, void** data, QoErr& err) {
  err = 0;
  if (!data) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Elevation 90 degrees makes all Euler angles 0, so unless the parent answers otherwise the
  // quaternion is just the mounting.
  double az = 0.0, el = kPi / 2.0;
  if (path) {
    QoErr e = 0;
    auto* def = reinterpret_cast<const double*>(ExecFirst(path, QO_UP, "SensorDefPointing", 0, e));
    if (!e && def) {
      az = def[0];
      el = def[1];
    }
  }
  // A scratch orientation: the sensor lends its mounting and handedness but does not change until
  // the data is activated.
  QoTSnOrientation o{};
  if (sensor)
    o = sensor->orient;
  else
    o.o.mounting = QoTAsQuat{0, 0, 0, 1};
  o.pointing = nullptr;
  o.o.type = 0;
  o.o.azimuth = az;
  o.o.elevation = el;
  o.o.sequence = 323;
  QoSnComputeOrientation(&o, err);
  auto* d = QoMMemNew<QoTSnPtFixed>(err);
  if (!d) return;
  d->entryForm = 0;
  d->sequence = 323;
  d->quat = o.o.quat;
  *data = d;
}

void QoSnPtFixedFree(void* data, QoErr& err) { QoMMemFree(data, err); }

// A null source still gives a record, with nothing copied into it.
void* QoSnPtFixedCopy(const void* data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnPtFixed>(err);
  if (d && data) *d = *static_cast<const QoTSnPtFixed*>(data);
  return d;
}

// 0 means equal; two nulls are equal, and one null differs from a record. Components are compared
// one by one, so q and -q count as different although they are the same rotation.
int32_t QoSnPtFixedCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  auto* x = static_cast<const QoTSnPtFixed*>(a);
  auto* y = static_cast<const QoTSnPtFixed*>(b);
  if (x->entryForm != y->entryForm || x->sequence != y->sequence) return 1;
  return std::fabs(x->quat.q1 - y->quat.q1) > 1.0e-8 ||
         std::fabs(x->quat.q2 - y->quat.q2) > 1.0e-8 ||
         std::fabs(x->quat.q3 - y->quat.q3) > 1.0e-8 || std::fabs(x->quat.q4 - y->quat.q4) > 1.0e-8;
}

void QoSnPtFixedWrite(FILE* f, const QoTSnPtFixed* d, const QoTAsQuat* mounting, QoErr& err) {
  err = 0;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnPtFix", __LINE__, 0, e);
    return;
  }
  static const char* const kForms[] = {"AzEl", "Quat", "Euler", "YPR"};
  // The form indexes the table above, so a value outside 0 to 3, such as 7, is written as Quat.
  const int32_t form = d->entryForm >= 0 && d->entryForm <= 3 ? d->entryForm : 1;
  std::fprintf(f, "    PointingMethod          %s\n", kForms[form]);
  std::fprintf(f, "    Sequence                %d\n", d->sequence);
  // The mounting is taken off before writing and put back by QoSnPtFixedRead, so the block holds
  // the orientation relative to it.
  const QoTAsQuat cm = mounting ? Conj(*mounting) : QoTAsQuat{0, 0, 0, 1};
  QoTAsQuat q;
  QoErr e = 0;
  QoAsQuatMult(&d->quat, &cm, &q, e);
  std::fprintf(f, "    Qx                      %16.12le\n", q.q1);
  std::fprintf(f, "    Qy                      %16.12le\n", q.q2);
  std::fprintf(f, "    Qz                      %16.12le\n", q.q3);
  std::fprintf(f, "    Qs                      %16.12le\n", q.q4);
}

void QoSnPtFixedRead(FILE* f, QoTSnPtFixed* d, const QoTAsQuat* mounting, QoErr& err) {
  err = 0;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Starting from the present orientation lets a block that gives just some components keep the
  // others.
  QoTAsQuat q = d->quat;
  if (mounting) {
    // the block holds the orientation without the mounting
    const QoTAsQuat cm = Conj(*mounting);
    QoErr e = 0;
    QoAsQuatMult(&d->quat, &cm, &q, e);
  }
  std::string w;
  auto starts = [](const std::string& u, const char* k) {
    return u.compare(0, std::strlen(k), k) == 0;
  };
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(f, w)) break;
      // An END followed by another word does not stop the reading.
      if (QoDbUpper(w) == "FIXED") break;
      continue;
    }
    if (starts(u, "POINTINGMETHOD")) {
      if (!QoDbNextWord(f, w)) break;
      const std::string v = QoDbUpper(w);
      if (starts(v, "AZEL"))
        d->entryForm = 0;
      else if (starts(v, "QUAT"))
        d->entryForm = 1;
      else if (starts(v, "EULER"))
        d->entryForm = 2;
      else if (starts(v, "YPR"))
        d->entryForm = 3;
    } else if (starts(u, "SEQUENCE")) {
      int v;
      if (std::fscanf(f, "%d", &v) == 1) d->sequence = v;
    } else if (u == "QX" || u == "QY" || u == "QZ" || u == "QS") {
      double v;
      if (std::fscanf(f, "%lf", &v) != 1) continue;
      if (u == "QX")
        q.q1 = v;
      else if (u == "QY")
        q.q2 = v;
      else if (u == "QZ")
        q.q3 = v;
      else
        q.q4 = v;
    }
  }
  QoErr e = 0;
  const QoTAsQuat m = mounting ? *mounting : QoTAsQuat{0, 0, 0, 1};
  // With a unit mounting this undoes the conjugate above, so a block without quaternion lines
  // leaves the orientation as it was.
  QoAsQuatMult(&q, &m, &d->quat, e);
}

// A missing context, sensor or binding becomes a null record, which QoSnPtFixedWrite posts. The
// data is cast unchecked, so this must serve only sensors bound to Fixed.
void QoSnPtFixedSave(FILE* f, void* ctx, QoErr& err) {
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  const QoTSensor* sn = c ? c->sensor : nullptr;
  const QoTSnPtFixed* d = sn && sn->orient.pointing
                              ? static_cast<const QoTSnPtFixed*>(sn->orient.pointing->data)
                              : nullptr;
  QoSnPtFixedWrite(f, d, sn ? &sn->orient.o.mounting : nullptr, err);
}

// Fills the method data only; the activation that QoSnLoadPointing runs afterwards moves it into
// the sensor.
void QoSnPtFixedLoad(FILE* f, void* ctx, QoErr& err) {
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSensor* sn = c ? c->sensor : nullptr;
  auto* d =
      sn && sn->orient.pointing ? static_cast<QoTSnPtFixed*>(sn->orient.pointing->data) : nullptr;
  QoSnPtFixedRead(f, d, sn ? &sn->orient.o.mounting : nullptr, err);
}

void QoSnPtFixedActivate(QoTSensor* sn, void* data, QoErr& err) {
  err = 0;
  if (!sn || !data) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // A fixed orientation does not turn, so rates left by an earlier method are cleared.
  sn->orient.o.angVel[0] = sn->orient.o.angVel[1] = sn->orient.o.angVel[2] = 0.0;
  // Type 1 must be set before the call below, or the new quaternion would be overwritten from the
  // angles or the matrix.
  sn->orient.o.type = 1;
  sn->orient.o.quat = static_cast<const QoTSnPtFixed*>(data)->quat;
  QoSnComputeOrientation(&sn->orient, err);
}

// Activation has set the orientation once and time plays no part in it, so the sensor is left
// alone.
int32_t QoSnPtFixedUpdate(QoTSensor*, double, void*, QoErr& err) {
  err = 0;
  return 1;
}

// Has to run before a file or a caller names Fixed, since the lookup sees registered entries only.
void QoSnRegisterFixed(QoErr& err) {
  QoSnAddPointingMethod("Fixed", 0, QoSnPtFixedUpdate, QoSnPtFixedActivate, QoSnPtFixedNew,
                        QoSnPtFixedFree, QoSnPtFixedSave, QoSnPtFixedLoad, QoSnPtFixedCopy,
                        QoSnPtFixedCompare, "Fixed", err);
}
