// The link budget's report data providers: "Link Information" of an access and of a chain,
// "Basic Properties" and the contour lines of transmitters and receivers.
#pragma once
#include <string>
#include <vector>

#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "time/QoUtInterval.h"

// The element descriptors of a link of the given hops (the describe answer).
QoWord QoCoLinkElements(int32_t hops, QoErr& err);
// The requested rows of one window over the objects (source transmitter, receiver, then a
// re-transmitter and a receiver per relay) at the step. A hop whose bandwidth cannot be had
// (a receiver that follows a re-transmitter's) is an error, not a guess.
void QoCoComputeLink(const std::vector<std::string>& objects, const QoTUtInterval& window, double step,
                     QoTList* elements, QoTList* rows, QoErr& err);
const QoTMethod* QoCoAccessLinkMethods(int32_t* count);
// "Link Information" of a chain: one set per complete strand, each hop of the strand a link.
const QoTMethod* QoCoChainLinkMethods(int32_t* count);
const QoTMethod* QoCoXmtrReportMethods(int32_t* count);
const QoTMethod* QoCoRcvrReportMethods(int32_t* count);
