// The scenario's "DIS" extension: the settings record of the link (network, versions,
// exercise and force, time, output thresholds, parameters, entity type definitions and the
// entity filter), its blocks in the scenario file, and the start and stop of processing.
#pragma once
#include <cstdio>
#include <string>

#include "addons/dis/QoDISPDU.h"
#include "core/QoTypes.h"
#include "core/QoUiPyxSystem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

struct QoTDISParm {
  char* name;  // upper case
  char* value;
};

struct QoTDISEntityTypeDef {
  int32_t kind, domain, country, category, subcategory, specific, extra;  // -1: any value
  char* className;
  char* modelName;  // or none
};

struct QoTDISFilterNode {
  int32_t number;
  int32_t allBelow;
  QoTList* children;  // QoTDISFilterNode by number, or none
};

// A received entity, one per identifier seen.
struct QoTDISEntity {
  std::string idText;  // "%d_%d_%d"
  int32_t notForUs = 0;
  QoTDISEntityType type{};
  std::string objectName;
  std::string className;
  std::string modelName;
  std::string objectPath;  // class path and object name under the scenario
  int32_t isNew = 0;
  double lastSeen = 0;  // clock seconds of the last PDU, for the expiry of unwanted ones
};

struct QoTDISInfo {
  int32_t changed;
  int32_t inputRequest;
  int32_t verbose;
  int32_t inputState;
  int32_t ebo;  // 3-D module active
  int32_t statistics;
  int32_t statsRunning, statsStart, statsCount;
  int32_t netMode;  // 0 broadcast, 1 multicast
  char* netIf;      // none: every interface
  char* mcastAddr;
  int32_t port;
  int32_t rBufferSize;
  QoTUtIOChannel* inChannel;
  QoTUiSocketReg* inCallback;
  int32_t sBufferSize;
  int32_t mcastTtl;
  QoTUtIOChannel* outChannel;
  int32_t inExercise;
  int32_t inForce;
  int32_t timeMode;
  double timeScale;
  int32_t outputRequest;
  int32_t outputState;
  int32_t outputMode;
  int32_t outTimeMode;
  double outTimeScale;
  int32_t version;
  int32_t outExercise;
  int32_t outForce;
  float heartbeat;
  float distThresh;
  float orientThresh;
  QoTList* parms;  // QoTDISParm by name
  int32_t filterAll;
  QoTList* filterSites;  // QoTDISFilterNode by number
  QoTList* typeDefs;     // QoTDISEntityTypeDef by the seven numbers
  QoTList* entities;     // QoTDISEntity by identifier text
  char* scenPath;
  QoTList* pending;  // object data records not yet shown, not owned
  int32_t insertPeriod;
  uint32_t insertTimer;
  QoTDISPdu* rxPdu;
  QoTDISPduRec* txRec;  // each Entity State sent is encoded here, one after the other
  int32_t maxDrElSets;
  // datagrams read while a handler pumps the loop, processed once it has returned
  QoTDISPdu* held;  // QO_DIS_HELD records, made on first need
  int32_t heldFirst;
  int32_t heldCount;
  int32_t heldPosted;
  int32_t capPosted;  // the entity cap was reported
  QoTDISEntity* key;  // look-up key, reused so that a look-up allocates nothing
  QoWord winInfo;     // WinInfo's answer, asked once
  int32_t haveWinInfo;
};

constexpr int32_t QO_DIS_MAX_ENTITIES = 10000;
constexpr int32_t QO_DIS_HELD = 64;
constexpr double QO_DIS_UNWANTED_EXPIRY = 3600.0;

// The scenario extension's method table (16 entries).
const QoTMethod* QoDISScenarioMethods(int32_t* count);

// Text of a settings field as the blocks write it.
void QoDISSave(FILE* stream, const QoTDISInfo* info);
// Reads the blocks of a DIS block (the stream just after its BEGIN line) up to its END.
void QoDISLoad(FILE* stream, QoTDISInfo* info);
QoTDISInfo* QoDISInfoNew(const char* scenPath, QoErr& err);
void QoDISInfoFree(QoTDISInfo* info);

// Adds a definition, replacing one with the same seven numbers: 0 or -1.
int32_t QoDISAddEntityTypeDef(QoTDISInfo* info, const int32_t numbers[7], const char* className,
                              const char* modelName);
// Adds a filter entry from its three texts: 0 or -1 (posted).
int32_t QoDISAddFilter(QoTDISInfo* info, const char* site, const char* app, const char* entity);
void QoDISFreeFilters(QoTDISInfo* info);
// Adds a parameter: 0, -1 when the name is defined already (posted).
int32_t QoDISAddParm(QoTDISInfo* info, const char* name, const char* value);

// Posts as the DIS code does: errors always, information only when verbose.
#define QO_DIS_ERR(src, ...) QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, (src), __LINE__, __VA_ARGS__)
#define QO_DIS_INFO(info, src, ...)                                    \
  do {                                                                 \
    if ((info) && (info)->verbose)                                     \
      QoUtMsgPost(QO_MSG_INFO, 0, 0, 0, (src), __LINE__, __VA_ARGS__); \
  } while (0)
