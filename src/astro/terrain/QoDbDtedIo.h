// The terrain readers' file layer: every read goes through it, so that what a query
// costs in bytes and operations can be counted.
#pragma once
#include <cstdint>
#include <cstdio>

struct QoTDbDtedIoStats {
  uint64_t bytes;    // bytes read
  uint64_t reads;    // read operations
  uint64_t largest;  // the largest single read
};
// Counts since the last reset (process-wide).
QoTDbDtedIoStats& QoDbDtedIoStats();

// A file opened for reading, closed by its destructor.
class QoDbDtedFile {
 public:
  explicit QoDbDtedFile(const char* path);
  ~QoDbDtedFile();
  QoDbDtedFile(const QoDbDtedFile&) = delete;
  QoDbDtedFile& operator=(const QoDbDtedFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int64_t size() const { return size_; }
  // Reads exactly n bytes at the offset; false when the file is shorter or unreadable.
  bool ReadAt(int64_t offset, void* buffer, size_t n);

 private:
  int fd_ = -1;  // unbuffered: a query reads a few posts, not a stdio block
  int64_t size_ = -1;
};
