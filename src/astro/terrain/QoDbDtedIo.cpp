/*
 * Opens a regular file, takes its size once and serves positioned reads checked against that size,
 * adding the bytes of each to process-wide counters.
 */
#include "astro/terrain/QoDbDtedIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

QoTDbDtedIoStats& QoDbDtedIoStats() {
  static QoTDbDtedIoStats stats{};
  return stats;
}

QoDbDtedFile::QoDbDtedFile(const char* path) {
  if (!path) return;
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd_ < 0) return;
  // Directories and devices are refused, since their size gives ReadAt no usable limit.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = static_cast<int64_t>(st.st_size);
}

QoDbDtedFile::~QoDbDtedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool QoDbDtedFile::ReadAt(int64_t offset, void* buffer, size_t n) {
  if (fd_ < 0 || offset < 0 || offset + static_cast<int64_t>(n) > size_) return false;
  size_t got = 0;
  while (got < n) {
    // pread may deliver less than asked, so the loop resumes at offset + got; zero means the file
    // has ended.
    const ssize_t r =
        ::pread(fd_, static_cast<char*>(buffer) + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  QoTDbDtedIoStats& s = QoDbDtedIoStats();
  s.bytes += got;
  ++s.reads;
  if (got > s.largest) s.largest = got;
  return got == n;
}
