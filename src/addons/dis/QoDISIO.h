// Input processing: the receive channel, the Entity State processor that turns received
// entities into objects (filter, type definitions, names), the batch insertion into the
// browser; and the scenario's side of output: the send channel and the send.
#pragma once
#include <string>

#include "addons/dis/QoDIS.h"
#include "core/QoTypes.h"

// Scenario extension handlers (object path, settings, argument, &err).
QoWord QoDISInitInputH(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoDISTermInputH(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoDISInitOutputH(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoDISTermOutputH(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoDISRemEntityH(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoDISRenameEntityH(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoDISSendPduH(const char* path, QoWord data, QoWord arg, QoErr& err);

// The processor of type 1 in the table of PDU types.
int32_t QoDISEStateProcess(QoTDISInfo* info, QoTDISPduRec* rec);
// The socket callback: reads and dispatches one datagram.
int32_t QoDISReceive(QoTUiSocketReg* reg, QoTUiSocketReg*, QoTUiSocketReg*);
// The batch insertion, run by its timer and once when input starts.
void QoDISInsertTimer(QoWord window, uint32_t message, QoUWord id, uint32_t time);

// Creates an object for a received PDU: its graphics, its class defaults, and a place in the
// next batch shown in the browser. 0, or -1 with "Error creating instance: ..." posted.
int32_t QoDISCreateObject(QoTDISInfo* info, const std::string& classPath, const std::string& name,
                          const std::string& objPath);
// "%d_%d_%d" into buf (at least 20 bytes).
void QoDISEntityIdText(const QoTDISEState* s, char* buf);
// The type definition of a type, widened from extra up to kind; none when nothing matches.
const QoTDISEntityTypeDef* QoDISFindTypeDef(const QoTDISEntityType* type, QoTList* defs);
// 1 when the filter drops the entity.
int32_t QoDISFilterTest(QoTDISInfo* info, const QoTDISEState* s);
// The record of a received entity that a loaded vehicle stands for, so that its next PDU
// reaches the object instead of trying to create it again.
void QoDISRestoreEntity(QoTDISInfo* info, const char* idText, const char* objectPath,
                        const QoTDISEntityType* type, const char* model);
// The object paths of the entity records follow the scenario's path.
void QoDISEntityPathsRenew(QoTDISInfo* info);
// Removes the unwanted entity records not seen for an hour; answers how many went.
int32_t QoDISExpireEntities(QoTDISInfo* info, double now);
