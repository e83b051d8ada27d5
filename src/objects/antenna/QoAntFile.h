// The callbacks of the two pattern-file antenna types (External, Intelsat), shared by the
// registration of the built-in types.
#pragma once
#include <cstdio>

#include "objects/antenna/QoAntenna.h"

void* QoAntFileNew(QoErr& err);
void QoAntFileFree(void* data, QoErr& err);
// Copies the file name and the tables; the file is not read again.
void* QoAntFileCopy(const void* data, QoErr& err);
int32_t QoAntFileCompare(const void* a, const void* b, QoErr& err);
void QoAntExternSave(FILE* s, QoTAntFileCtx* ctx, QoErr& err);
void QoAntIntelSave(FILE* s, QoTAntFileCtx* ctx, QoErr& err);
QoWord QoAntExternLoad(FILE* s, QoWord ctx, QoErr& err);
QoWord QoAntIntelLoad(FILE* s, QoWord ctx, QoErr& err);

// Marks a registered polar type whose gain reads only the angle off the boresight.
void QoAntennaSetThetaOnly(const char* name, int32_t on);
