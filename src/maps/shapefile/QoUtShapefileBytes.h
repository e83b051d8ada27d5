// Byte images of the shapefile writers: fixed-size buffers filled at a running offset, and
// the 100-byte header the main and index files share.
#pragma once
#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "core/QoUtPack.h"

namespace qoshp {

constexpr int32_t kBig = 1;     // most significant byte first
constexpr int32_t kLittle = 0;  // least significant byte first

// A byte image of one file, grown as values are put.
class Bytes {
 public:
  explicit Bytes(size_t size) : b_(size, 0) {}
  void Int(int32_t v, int32_t order) { QoUtPackPutInt(b_.data(), Size(), &v, order, &off_); }
  void Short(int16_t v) { QoUtPackPutShort(b_.data(), Size(), &v, kLittle, &off_); }
  void Double(double v) { QoUtPackPutDouble(b_.data(), Size(), &v, kLittle, &off_); }
  void Byte(unsigned char c) {
    if (off_ < b_.size()) b_[off_++] = c;
  }
  void Chars(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(static_cast<unsigned char>(s[i]));
  }
  void Zeros(size_t n) { off_ += static_cast<uint32_t>(n); }
  bool Full() const { return off_ == b_.size(); }
  std::string_view View() const { return {reinterpret_cast<const char*>(b_.data()), b_.size()}; }

 private:
  uint32_t Size() const { return static_cast<uint32_t>(b_.size()); }
  std::vector<unsigned char> b_;
  uint32_t off_ = 0;
};

inline void Header(Bytes& b, int32_t lengthWords, int32_t type, const double box[4],
                   int32_t fileCode = 9994, int32_t version = 1000) {
  b.Int(fileCode, kBig);
  for (int i = 0; i < 5; ++i) b.Int(0, kBig);
  b.Int(lengthWords, kBig);
  b.Int(version, kLittle);
  b.Int(type, kLittle);
  for (int i = 0; i < 4; ++i) b.Double(box[i]);
  b.Zeros(32);
}

// The dBASE version byte and today's local date (years since 1900, month, day).
inline void TableStamp(Bytes& b) {
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  b.Byte(3);
  b.Byte(static_cast<unsigned char>(lt.tm_year));
  b.Byte(static_cast<unsigned char>(lt.tm_mon + 1));
  b.Byte(static_cast<unsigned char>(lt.tm_mday));
}

// A character field descriptor: the name (ten characters at most) padded to eleven bytes
// with NUL bytes, as the format has it: names padded with blanks are other names to GIS
// programs ("Name      " is not "Name").
inline void CharField(Bytes& b, std::string_view name, int32_t length) {
  const size_t n = name.size() < 10 ? name.size() : 10;
  b.Chars(name.data(), n);
  b.Zeros(11 - n);
  b.Byte('C');
  b.Int(0, kLittle);
  b.Byte(static_cast<unsigned char>(length));
  b.Byte(0);
  b.Zeros(14);
}

}  // namespace qoshp
