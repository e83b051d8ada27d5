// What the readers and writers of the vehicle file's blocks share: the load and save
// contexts, data-file names taken in the folder of the file being read, number words and
// texts cut to their field. It includes nothing of the vehicle folder, so that any block of
// the file can use it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the reader of a vehicle file keeps while it reads (the next load replaces it).
struct QoTVeLoadContext {
  std::string objectPath;
  std::string dir;      // folder of the file being read
  int32_t version = 0;  // 20, 21, 30 or 40
};
// What the writer keeps while it writes.
struct QoTVeSaveContext {
  std::string objectPath;
  int32_t reducedSave = 0;
  int32_t noColors = 0;  // the save request's no-colours flag
};
const QoTVeLoadContext& QoVeLoadContext();
void QoVeSetLoadContext(const char* objectPath, const char* dir, int32_t version);
// The version line of the file being read, once it is read.
void QoVeSetLoadVersion(int32_t version);
const QoTVeSaveContext& QoVeSaveContext();
void QoVeSetSaveContext(const char* objectPath, int32_t reducedSave);
void QoVeSetSaveNoColors(int32_t noColors);

// A data-file name written in a vehicle file, as a path to open: a plain name or a
// relative name (either separator) is taken in the folder of the vehicle file being read;
// an absolute one is used as it is. Separators come out as '/'.
std::string QoVeResolveFileName(const char* name);
// A whole word that is a finite number (no trailing characters).
bool QoVeParseNumber(const std::string& word, double& value);
// Cuts a text read from a file to `limit` characters, posting a warning naming the field
// when it was longer. Answers whether it was cut.
bool QoVeCutText(std::string& text, size_t limit, const char* field);
