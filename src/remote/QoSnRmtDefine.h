// The sensor's DEFINE command: a new field-of-view pattern of a registered type, its
// parameters filled by that type's definition handler, installed only when they were good.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "objects/sensors/QoSn.h"
#include "units/QoDbUnitsBlock.h"

// What a definition handler (and a pointing handler) of the Sensor class receives.
struct QoTSnIpcArg {
  const QoTUnitsRec* units;   // the connection's units
  const char* text;           // the parameters, behind the type or method word
  void* instance;             // the new QoTSnPattern, or the new QoTSnPointing
  char message[200];          // the failure text a handler leaves
  const char* why = nullptr;  // what the refused type takes, said after the failure text
};

// The data record of the new instance (a QoTSnPattern or QoTSnPointing, both holding
// `data`) a handler fills, or null with err set.
template <class T, class Instance>
T* QoSnRmtNewData(QoWord arg, QoTSnIpcArg*& a, QoErr& err) {
  a = reinterpret_cast<QoTSnIpcArg*>(arg);
  auto* i = a ? static_cast<Instance*>(a->instance) : nullptr;
  if (!i || !i->data) {
    err = QO_SN_ERR_NULL;
    return nullptr;
  }
  return static_cast<T*>(i->data);
}

// Leaves the failure text in the argument record; err -1.
QoWord QoSnRmtRefuse(QoTSnIpcArg* arg, const char* text, QoErr& err, const char* why = nullptr);

// DEFINE <type> <parameters>; sets the command's status.
void QoSnRmtDefine(const char* path, QoWord sensor, QoTRmtMsg* msg);

// Definition handlers (sensor path, sensor record, QoTSnIpcArg*, err): err 0 when the
// parameters were taken into the new pattern, else non-zero with the message set.
QoWord QoSnRmtDefineSimpleCone(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtDefineConical(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtDefineRectangular(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtDefineHalfPower(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtDefineSAR(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRmtDefineCustom(const char* path, QoWord sensor, QoWord arg, QoErr& err);

// The leading words of the text that are whole finite numbers, at most max of them.
int32_t QoSnRmtNumbers(const char* text, double* values, int32_t max);
