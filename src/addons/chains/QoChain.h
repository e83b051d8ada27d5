// The constellation object: an unordered set of scenario objects that other objects and
// commands fill (AddInstsToConst) and ask for (ObjectPaths, GetInsts, NumberOfObjects).
// Members are kept by their objects' data records and leave when their object is unloaded.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

enum : uint32_t { QO_CH_TAG = 0x01000001u, QO_CH_MEMBER_TAG = 0x01000002u };
enum : QoErr { QO_CH_ERR_TAG = 8001 };

struct QoTChMember {
  uint32_t tag;     // QO_CH_MEMBER_TAG
  char* relPath;    // owned; null once the member is resolved
  QoWord data;      // the object's data record, 0 until resolved
};

// The leading words of the record a chain and a constellation share.
struct QoTChain {
  uint32_t tag;         // QO_CH_TAG
  QoTList* members;     // owned QoTChMember, member order
  int32_t kind;         // 0 chain, 1 constellation
  int32_t setOperator;  // 0 any, 1 all, 2 at least N, 3 exactly N, 4 first member only
  int32_t order;        // the N of the operator, 1
  int32_t computed;     // 1 after a successful computation
};

void QoChMemberFree(void* member, QoErr& err);
int QoChMemberCompare(const void* a, const void* b);

// The method table of the Constellation class.
const QoTMethod* QoChConstellationMethods(int32_t* count);
