// The scenario's Msgp4Ext extension: while a scenario loads, satellites whose element sets
// come from an element-set file register with it; LoadMsgp4List then reads each file once
// and hands its sets to every satellite that asked for it.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

enum : int32_t {
  QO_VE_MSGP4_SRC_FILE = 0,
  QO_VE_MSGP4_SRC_ONLINE = 1,
};

// The argument of AddMsgp4ExtInst.
struct QoTMsgp4ExtInst {
  int32_t kind;      // QO_VE_MSGP4_SRC_FILE or QO_VE_MSGP4_SRC_ONLINE
  const char* name;  // the element-set file; null for the online server
  QoWord satellite;  // the satellite's data record
};

// One source and the satellites (data records, not owned) that asked for it.
struct QoTMsgp4Source {
  int32_t kind = 0;
  std::string name;
  bool named = false;
  std::vector<QoWord> satellites;
};

// The extension data: the sources in order (unnamed before named, then by name).
struct QoTMsgp4Ext {
  std::vector<QoTMsgp4Source> sources;
};

// ---- extension handlers (scenario path, extension data, argument, &err)
QoWord QoVeMsgp4ExtNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeMsgp4ExtUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeAddMsgp4ExtInst(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoVeLoadMsgp4List(const char* path, QoWord data, QoWord arg, QoErr& err);

// NEW, UNLOAD, AddMsgp4ExtInst and LoadMsgp4List.
const QoTMethod* QoVeMsgp4ExtMethods(int32_t* count);
