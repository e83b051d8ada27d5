// What the scenario file asks of its neighbours: the Application's save settings and the
// reader of the access file.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "core/QoTypes.h"

// The Application's auto-save and save settings as the scenario reads them (GetAutoSave,
// GetSavePrefs); the Application checks that its record keeps this layout.
struct QoTScSavePrefs {
  double period;
  char* dir;
  char* dirInUse;
  int32_t autoSave;  // 1 on
  int32_t recover;
  int32_t saveEphemeris;
  int32_t saveBinary;
  int32_t saveAccesses;
};

// Reads the accesses of an access file after its version line; the access services
// install it.
using QoTScAccessLoader = void (*)(FILE* stream, QoErr& err);
void QoScSetAccessLoader(QoTScAccessLoader loader);

// The reading rules of the scenario's own blocks: words one at a time, '#' skips a line,
// an upper-cased word matches a keyword it begins with (table order), "END" and a word
// beginning with the block's name end the block. fn gets each word's keyword index (-1
// for none) and the upper-cased word. True at the block's END, false at the stream's end.
bool QoScReadBlock(FILE* stream, const char* name, const char* const* keys, int n,
                   const std::function<void(int, const std::string&)>& fn);

void QoScFileResetForTest();
