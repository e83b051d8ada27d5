// The sensor file (.sn): LOAD, LOADPP and SAVE, its blocks and the azimuth-elevation mask file.
#pragma once
#include <cstdio>

#include "objects/sensors/QoSn.h"

QoWord QoSnLoad(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnLoadPP(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnSave(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Reads a mask file into the mask record; a relative name is taken in baseDir (the sensor
// file's folder). 1000 for an empty name or a file without rows, 7002 when it cannot be read.
void QoSnReadMaskFile(QoTSnMask* mask, const char* fileName, const char* baseDir, QoErr& err);
void QoSnFreeMask(QoTSnMask* mask);
