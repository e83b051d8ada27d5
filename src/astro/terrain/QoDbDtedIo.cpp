#include "astro/terrain/QoDbDtedIo.h"

#include <sys/stat.h>

QoTDbDtedIoStats& QoDbDtedIoStats() {
  static QoTDbDtedIoStats stats{};
  return stats;
}

QoDbDtedFile::QoDbDtedFile(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  f_ = std::fopen(path, "rb");
  if (f_) size_ = static_cast<int64_t>(st.st_size);
}

QoDbDtedFile::~QoDbDtedFile() {
  if (f_) std::fclose(f_);
}

bool QoDbDtedFile::ReadAt(int64_t offset, void* buffer, size_t n) {
  if (!f_ || offset < 0 || offset + static_cast<int64_t>(n) > size_) return false;
  if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  const size_t got = std::fread(buffer, 1, n, f_);
  QoTDbDtedIoStats& s = QoDbDtedIoStats();
  s.bytes += got;
  ++s.reads;
  if (got > s.largest) s.largest = got;
  return got == n;
}
