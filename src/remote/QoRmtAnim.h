// The scenario's animation commands: ANIMATE with its sub-words, ANIMFRAMERATE and
// GETANIMTIME, translated into the operations of the animation clock.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"

// `scenario` is the scenario's data record: the clock animates it.
void QoRmtAnimate(const char* path, QoWord scenario, QoTRmtMsg* msg);
void QoRmtAnimFrameRate(QoTRmtMsg* msg);
void QoRmtAnimGetTime(QoTRmtMsg* msg);
