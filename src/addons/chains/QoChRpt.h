// The chain's report data providers, and the display names of strands they show: each
// object's name, with its parent's name and "/" in front when the parent is not the
// scenario ("Alpha to Bravo/Cam"), the objects joined by " to ".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"

std::string QoChStrandDisplayName(const char* chainPath, const char* strandName);
std::string QoChPathsDisplayName(const std::vector<std::string>& paths);
// Appends a text row of count entries of one text (one copy in the row's pool).
void QoChSameTextRow(QoTList* rows, const char* name, std::string_view text, int32_t count,
                     QoErr& err);
// The service messages of the chain providers built: ObjectAcc, StrandAcc, TimeOrdAcc,
// CompleteAcc.
const QoTMethod* QoChRptMethods(int32_t* count);
// The angle-between providers: AngleBetween, EventAngleBetween.
const QoTMethod* QoChRptAngleMethods(int32_t* count);
// The cost providers: CostAcc, CostStrandAcc, CostData.
const QoTMethod* QoChRptCostMethods(int32_t* count);
// The link providers: ChainAccessData, ChainAERData, ChainRangeData, BaseObjectData.
const QoTMethod* QoChRptLinkMethods(int32_t* count);
// The event providers: EventData, TCAEphData.
const QoTMethod* QoChRptEventMethods(int32_t* count);
