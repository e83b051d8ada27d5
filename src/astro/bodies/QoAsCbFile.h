// Central-body files (".cb") and gravity-field files (".grv"): readers and writers.
#pragma once
#include <cstdio>

#include "astro/bodies/QoAsCbErrors.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"

// The body read from folder/name.cb (new, or the registered body the file names); not
// registered here. propagators: the Application's propagator list or null.
QoTAsCentBody* QoAsCbReadFile(const char* folder, const char* name, QoTList* propagators,
                              QoErr& err);
QoTAsCentBody* QoAsCbReadStream(const char* folder, FILE* stream, QoTList* propagators, QoErr& err);
void QoAsCbReadGravAndDefs(FILE* stream, QoTAsCentBody* body, QoTList* propagators, QoErr& err);
void QoAsCbWriteStream(const char* folder, FILE* stream, QoTAsCentBody* body, QoErr& err);
void QoAsCbWriteAstroDef(const char* folder, FILE* stream, QoTAsCentBody* body, QoErr& err);
void QoAsCbWriteFuncLine(FILE* stream, QoTAsCbAnyFn fn, QoErr& err);
void QoAsCbReadGravFile(QoTAsGravModel** holder, const char* path, int32_t maxDegree,
                        int32_t maxOrder, QoErr& err);
void QoAsCbWriteGravFile(const QoTAsGravModel* model, const char* path, QoErr& err);
