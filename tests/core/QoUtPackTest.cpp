/*
 * Checks that typed values go into and out of a byte buffer in either byte order, driven by an
 * offset that a successful call moves on and a refused call leaves alone. The calls answer 0 on
 * success, 3 for a null buffer or a zero length, and 20 when too few bytes are left. RoundTrip
 * puts a value and takes it back from the same place, while the tests after it cover shortened
 * integers, text and reversal in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/QoUtPack.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Stores a value at offset 1 of a buffer of exactly 1 + width bytes, in both orders, checks
// the bytes against the expected little-endian pattern, takes it back, and checks that
// one byte less room is refused without moving the offset.
template <class T, class Put, class Get>
void RoundTrip(T value, const Bytes& littleEndian, Put putFn, Get getFn) {
  const uint32_t w = sizeof(T);
  ASSERT_EQ(littleEndian.size(), w);
  for (int32_t swap : {0, 1}) {
    SCOPED_TRACE(swap);
    // The buffer ends exactly with the value, and the byte at index 0 is a guard: it must still
    // hold 0xEE after the put.
    Bytes buf(1 + w, 0xEE);
    uint32_t off = 1;
    ASSERT_EQ(putFn(buf.data(), 1 + w, &value, swap, &off), 0);
    EXPECT_EQ(off, 1 + w);
    Bytes expect = littleEndian;
    if (swap) std::reverse(expect.begin(), expect.end());
    EXPECT_EQ(Bytes(buf.begin() + 1, buf.end()), expect);
    EXPECT_EQ(buf[0], 0xEE);
    Bytes before = buf;
    T back{};
    off = 1;
    ASSERT_EQ(getFn(buf.data(), 1 + w, &back, swap, &off), 0);
    EXPECT_EQ(off, 1 + w);
    // Compares the stored bits, so floating-point values must come back exactly and not merely be
    // near.
    EXPECT_EQ(std::memcmp(&back, &value, w), 0);
    EXPECT_EQ(buf, before);  // taking never changes the buffer
    // too few bytes left
    T untouched = back;
    off = 2;
    EXPECT_EQ(getFn(buf.data(), 1 + w, &untouched, swap, &off), 20);
    EXPECT_EQ(off, 2u);
    EXPECT_EQ(putFn(buf.data(), 1 + w, &value, swap, &off), 20);
    EXPECT_EQ(off, 2u);
    EXPECT_EQ(buf, before);
    off = 0xFFFFFFF0u;  // an offset past the end must not wrap around
    EXPECT_EQ(getFn(buf.data(), 1 + w, &untouched, swap, &off), 20);
  }
}

}  // namespace

TEST(BytePacking, EveryWidthInBothOrders) {
  RoundTrip<int16_t>(-2, {0xFE, 0xFF}, QoUtPackPutShort, QoUtPackGetShort);
  RoundTrip<uint16_t>(0x1234, {0x34, 0x12}, QoUtPackPutUShort, QoUtPackGetUShort);
  RoundTrip<int32_t>(0x01020304, {4, 3, 2, 1}, QoUtPackPutInt, QoUtPackGetInt);
  RoundTrip<int32_t>(-123456789, {0xEB, 0x32, 0xA4, 0xF8}, QoUtPackPutInt, QoUtPackGetInt);
  RoundTrip<uint32_t>(0xDEADBEEF, {0xEF, 0xBE, 0xAD, 0xDE}, QoUtPackPutUInt, QoUtPackGetUInt);
  RoundTrip<float>(1.0f, {0, 0, 0x80, 0x3F}, QoUtPackPutFloat, QoUtPackGetFloat);
  RoundTrip<double>(-2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, QoUtPackPutDouble, QoUtPackGetDouble);
}

TEST(BytePacking, IntAtOffsetFour) {
  unsigned char buf[8] = {};
  int32_t v = 0x01020304;
  uint32_t off = 4;
  ASSERT_EQ(QoUtPackPutInt(buf, 8, &v, 1, &off), 0);
  EXPECT_EQ(off, 8u);
  EXPECT_EQ(Bytes(buf + 4, buf + 8), (Bytes{1, 2, 3, 4}));
  off = 4;
  ASSERT_EQ(QoUtPackPutInt(buf, 8, &v, 0, &off), 0);
  EXPECT_EQ(Bytes(buf + 4, buf + 8), (Bytes{4, 3, 2, 1}));
  // The offset is 8 by now, so there is no room left either; the null buffer is reported first, as
  // 3 and not 20.
  EXPECT_EQ(QoUtPackPutInt(nullptr, 8, &v, 0, &off), 3);
}

TEST(BytePacking, IntegersOfNBytes) {
  const unsigned char b[] = {1, 2, 3, 4, 5};
  struct Case {
    int32_t n, swap;
    int32_t value;
    uint32_t offset;
  } cases[] = {
      {3, 1, 1 * 65536 + 2 * 256 + 3, 3},
      {3, 0, 3 * 65536 + 2 * 256 + 1, 3},  // least significant byte first, not shifted
      {1, 0, 1, 1},
      {4, 1, 0x01020304, 4},
      {9, 1, 0x01020304, 4},  // more than 4 counts as 4
      {0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t v = -1;
    uint32_t off = 0;
    EXPECT_EQ(QoUtPackGetIntN(b, sizeof b, c.n, &v, c.swap, &off), 0);
    EXPECT_EQ(v, c.value) << c.n << " " << c.swap;
    EXPECT_EQ(off, c.offset);
  }
  int16_t s = 0;
  // The offset runs on from call to call: bytes 2 and 3 give 0x0203 and move it to 3. The next
  // call asks for 7 bytes, which counts as 2, takes bytes 4 and 5 and ends at 5.
  uint32_t off = 1;
  ASSERT_EQ(QoUtPackGetShortN(b, sizeof b, 2, &s, 1, &off), 0);
  EXPECT_EQ(s, 0x0203);
  EXPECT_EQ(QoUtPackGetShortN(b, sizeof b, 7, &s, 0, &off), 0);
  EXPECT_EQ(s, 0x0504);
  EXPECT_EQ(off, 5u);
  int32_t v = 7;
  // Three bytes from offset 3 would need six in a buffer of five, so neither the value nor the
  // offset may change.
  off = 3;
  EXPECT_EQ(QoUtPackGetIntN(b, sizeof b, 3, &v, 1, &off), 20);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(off, 3u);
}

TEST(BytePacking, Chars) {
  const unsigned char b[] = {'S', 'A', 'T', '1', 'x'};
  char dest[8];
  // The filling shows that the four-character read below adds its own terminator at dest[4], so
  // the destination needs one byte more than the length asked for.
  std::memset(dest, 'z', sizeof dest);
  uint32_t off = 0;
  EXPECT_EQ(QoUtPackGetChars(b, sizeof b, dest, 0, &off), 3);
  EXPECT_EQ(off, 0u);
  EXPECT_EQ(dest[0], 'z');
  EXPECT_EQ(QoUtPackGetChars(b, sizeof b, nullptr, 2, &off), 3);
  ASSERT_EQ(QoUtPackGetChars(b, sizeof b, dest, 4, &off), 0);
  EXPECT_STREQ(dest, "SAT1");
  EXPECT_EQ(off, 4u);
  EXPECT_EQ(QoUtPackGetChars(b, sizeof b, dest, 2, &off), 20);
  EXPECT_EQ(off, 4u);
}

TEST(BytePacking, Swap8) {
  unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // All eight bytes are reversed, although the second argument is 3.
  QoUtPackSwap8(b, 3);
  EXPECT_EQ(Bytes(b, b + 8), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
}
