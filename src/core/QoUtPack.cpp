/*
 * Moves fixed-width numbers and short texts between memory and a byte buffer, at an offset that
 * the caller owns and passes from call to call. The typed put and get functions forward to one
 * template each, which handles the value as an unsigned integer of the same width. Fields of one
 * to four bytes go through a shared reader that widens them without a sign. The offset advances
 * after a successful copy, so a sequence of calls walks through a record and a refused call leaves
 * it at the field that did not fit.
 */
#include "core/QoUtPack.h"

#include <cstring>
#include <type_traits>

namespace {

// The offset is compared first because the subtraction is unsigned: size 10 and offset 12 would
// wrap to a huge remainder. With size 10 and offset 8, a width of 2 fits and a width of 4 does
// not.
bool fits(uint32_t size, const uint32_t* offset, uint32_t width) {
  return *offset <= size && size - *offset >= width;
}

// Bytes of the value's bit pattern, written least or most significant first; built from
// shifts so the result does not depend on the host's own order.
template <class T>
int32_t put(unsigned char* buffer, uint32_t size, const T* value, int32_t swap, uint32_t* offset) {
  using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  if (!buffer || !value || !offset) return QO_ERR_NULL_ARG;
  if (!fits(size, offset, sizeof(T))) return QO_ERR_BAD_COUNT;
  U bits;
  std::memcpy(&bits, value, sizeof bits);
  unsigned char* p = buffer + *offset;
  // Byte i of the value, counted from the least significant, goes to place i or to its mirror. The
  // 16-bit value 0x1234 is stored as 34 12 without swap and as 12 34 with it.
  for (size_t i = 0; i < sizeof(T); ++i) {
    unsigned char b = static_cast<unsigned char>(bits >> (8 * i));
    p[swap ? sizeof(T) - 1 - i : i] = b;
  }
  *offset += sizeof(T);
  return 0;
}

template <class T>
int32_t get(const unsigned char* buffer, uint32_t size, T* value, int32_t swap, uint32_t* offset) {
  using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  if (!buffer || !value || !offset) return QO_ERR_NULL_ARG;
  if (!fits(size, offset, sizeof(T))) return QO_ERR_BAD_COUNT;
  const unsigned char* p = buffer + *offset;
  U bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    U b = p[swap ? sizeof(T) - 1 - i : i];
    bits |= static_cast<U>(b << (8 * i));
  }
  // Copying the bits, rather than assigning the integer, keeps a float or double exact; an
  // assignment would convert the number.
  std::memcpy(value, &bits, sizeof bits);
  *offset += sizeof(T);
  return 0;
}

int32_t getN(const unsigned char* buffer, uint32_t size, int32_t n, int32_t maxBytes, uint32_t& out,
             int32_t swap, uint32_t* offset) {
  if (!buffer || !offset) return QO_ERR_NULL_ARG;
  // Success without touching `out` or the offset. The callers start `out` at 0, so their value
  // becomes 0 for such a width.
  if (n < 1) return 0;
  uint32_t w = static_cast<uint32_t>(n > maxBytes ? maxBytes : n);
  if (!fits(size, offset, w)) return QO_ERR_BAD_COUNT;
  const unsigned char* p = buffer + *offset;
  out = 0;
  // The bytes 01 02 03 give 0x010203 with swap and 0x030201 without. The offset later moves by the
  // limited width w, not by n.
  for (uint32_t i = 0; i < w; ++i) {
    if (swap) {
      out = (out << 8) | p[i];
    } else {
      out |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
  }
  *offset += w;
  return 0;
}

}  // namespace

// In these forwarders w is the swap flag, not a width; the width comes from the type of v.
int32_t QoUtPackPutShort(unsigned char* b, uint32_t s, const int16_t* v, int32_t w, uint32_t* o) {
  return put(b, s, v, w, o);
}
int32_t QoUtPackPutUShort(unsigned char* b, uint32_t s, const uint16_t* v, int32_t w, uint32_t* o) {
  return put(b, s, v, w, o);
}
int32_t QoUtPackPutInt(unsigned char* b, uint32_t s, const int32_t* v, int32_t w, uint32_t* o) {
  return put(b, s, v, w, o);
}
int32_t QoUtPackPutUInt(unsigned char* b, uint32_t s, const uint32_t* v, int32_t w, uint32_t* o) {
  return put(b, s, v, w, o);
}
int32_t QoUtPackPutFloat(unsigned char* b, uint32_t s, const float* v, int32_t w, uint32_t* o) {
  return put(b, s, v, w, o);
}
int32_t QoUtPackPutDouble(unsigned char* b, uint32_t s, const double* v, int32_t w, uint32_t* o) {
  return put(b, s, v, w, o);
}
int32_t QoUtPackGetShort(const unsigned char* b, uint32_t s, int16_t* v, int32_t w, uint32_t* o) {
  return get(b, s, v, w, o);
}
int32_t QoUtPackGetUShort(const unsigned char* b, uint32_t s, uint16_t* v, int32_t w, uint32_t* o) {
  return get(b, s, v, w, o);
}
int32_t QoUtPackGetInt(const unsigned char* b, uint32_t s, int32_t* v, int32_t w, uint32_t* o) {
  return get(b, s, v, w, o);
}
int32_t QoUtPackGetUInt(const unsigned char* b, uint32_t s, uint32_t* v, int32_t w, uint32_t* o) {
  return get(b, s, v, w, o);
}
int32_t QoUtPackGetFloat(const unsigned char* b, uint32_t s, float* v, int32_t w, uint32_t* o) {
  return get(b, s, v, w, o);
}
int32_t QoUtPackGetDouble(const unsigned char* b, uint32_t s, double* v, int32_t w, uint32_t* o) {
  return get(b, s, v, w, o);
}

int32_t QoUtPackGetChars(const unsigned char* buffer, uint32_t size, char* dest, int32_t n,
                         uint32_t* offset) {
  // A negative n must be refused before the cast below, which would turn it into a huge unsigned
  // width.
  if (!buffer || !dest || n < 1 || !offset) return QO_ERR_NULL_ARG;
  if (!fits(size, offset, static_cast<uint32_t>(n))) return QO_ERR_BAD_COUNT;
  std::memcpy(dest, buffer + *offset, static_cast<size_t>(n));
  dest[n] = '\0';
  *offset += static_cast<uint32_t>(n);
  return 0;
}

int32_t QoUtPackGetIntN(const unsigned char* buffer, uint32_t size, int32_t n, int32_t* value,
                        int32_t swap, uint32_t* offset) {
  if (!value) return QO_ERR_NULL_ARG;
  uint32_t out = 0;
  int32_t r = getN(buffer, size, n, 4, out, swap, offset);
  // No sign is extended: one byte FF gives 255, while four bytes FF fill the value and give -1.
  if (r == 0) *value = static_cast<int32_t>(out);
  return r;
}

int32_t QoUtPackGetShortN(const unsigned char* buffer, uint32_t size, int32_t n, int16_t* value,
                          int32_t swap, uint32_t* offset) {
  if (!value) return QO_ERR_NULL_ARG;
  uint32_t out = 0;
  int32_t r = getN(buffer, size, n, 2, out, swap, offset);
  // Two bytes FF FF give -1, one byte FF gives 255.
  if (r == 0) *value = static_cast<int16_t>(out);
  return r;
}

void QoUtPackSwap8(void* bytes, int32_t mode) {
  if (!bytes) return;
  unsigned char* p = static_cast<unsigned char*>(bytes);
  // Four exchanges of mirrored bytes reverse all eight; running on to eight would undo the work.
  for (int i = 0; i < 4; ++i) {
    unsigned char t = p[i];
    p[i] = p[7 - i];
    p[7 - i] = t;
  }
}
