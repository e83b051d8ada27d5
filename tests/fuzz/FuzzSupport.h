// What the fuzz programs share: a scratch folder for the readers that take a path, and an
// error output that takes the posts of bad inputs without printing them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/QoUtError.h"
#include "platform/TempFolder.h"

namespace pyxfuzz {

// The process's scratch folder, made on first use and removed at exit.
inline const std::string& Scratch() {
  static pyxtest::TempFolder folder;
  return folder.path();
}

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the bytes to `path`, making its folders.
// A path the input made that cannot be written (a name too long, a folder where a file
// should be) leaves no file and throws nothing: the harness goes on as the reader would.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// Writes the input as the scratch folder's file `name` and answers its path.
inline std::string InputFile(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = Scratch() + "/" + name;
  WriteFile(path, Bytes(data, size));
  return path;
}

// The bytes as a scratch stream to read from its start, for the readers that take a stream.
[[noreturn]] inline void Fault(const char* what);
inline FILE* Stream(const std::string& bytes) {
  FILE* f = std::tmpfile();
  if (!f) Fault("no scratch stream");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

inline std::string ReadFile(const std::string& path) { return pyxtest::TempFolder::read(path); }

// Posts are formatted and handed over as they are in the program, then dropped.
inline int32_t TakePost(QoErr, const char* text, int, QoWord) {
  volatile size_t n = 0;
  for (const char* p = text; p && *p; ++p) n = n + 1;
  return 0;
}

inline void QuietPosts() {
  QoUtErrorResetForTest();
  QoTErrorOutput out{nullptr, TakePost, 0};
  QoErr err;
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
}

// Stops the run when a reader broke a promise that no sanitizer sees.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fuzz fault: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace pyxfuzz
