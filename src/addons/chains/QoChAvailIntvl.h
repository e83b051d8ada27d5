// The "Intervals" availability type: a list of the intervals in which a node is available,
// kept as the type data of its cell.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// A copy of the cell's intervals (the from and to objects are not looked at); null for no
// data.
QoTList* QoChIntvlAvailIntervals(QoWord fromData, QoWord toData, void* typeData, QoErr& err);
// An empty interval list sorted by start.
void* QoChIntvlAvailNew(QoWord unused, QoErr& err);
void QoChIntvlAvailFree(void* typeData, QoErr& err);
// Reads "start stop" pairs into the list: a word that begins with a digit starts a pair, any
// other word skips the rest of its line, and End Intervals (any case) ends the entry.
void QoChIntvlAvailLoad(FILE* stream, void* typeData);
// One "%lf\t%lf\n" line per interval.
void QoChIntvlAvailSave(FILE* stream, void* typeData, QoErr& err);
void* QoChIntvlAvailCopy(void* typeData, QoWord unused, QoErr& err);
