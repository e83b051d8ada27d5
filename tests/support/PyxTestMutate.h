// Seeded mutations of valid messages, for the readers of the bytes one process sends another:
// bit flips, truncations, bytes added, and numbers written over the message (as 64-, 32- and
// 16-bit little-endian words and as 7-bit-a-byte counts) that are huge, negative, zero, or
// just past its end. The same seed makes the same cases in the same order.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// the address sanitizer's allocation hooks (its runtime calls them on every allocation)
extern "C" int __sanitizer_install_malloc_and_free_hooks(  // NOLINT(bugprone-reserved-identifier)
    void (*onMalloc)(const volatile void*, size_t), void (*onFree)(const volatile void*));
#endif

namespace pyxtest {

// The largest single allocation made, by any thread, while one lives; known only where the
// address sanitizer runs (Known() false elsewhere). The hooks are installed once (the runtime
// keeps a few and never removes one) and look only while a watch is on.
class LargestAllocation {
 public:
  LargestAllocation() {
    Installed();
    Largest() = 0;
    Watching() = true;
  }
  ~LargestAllocation() { Watching() = false; }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;
  bool Known() const { return Installed(); }
  size_t Bytes() const { return Largest().load(); }

 private:
  static bool Installed() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
#else
    return false;
#endif
  }
  static std::atomic<size_t>& Largest() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static std::atomic<bool>& Watching() {
    static std::atomic<bool> on{false};
    return on;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    if (!Watching().load(std::memory_order_relaxed)) return;
    size_t seen = Largest().load(std::memory_order_relaxed);
    while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
    }
  }
  static void OnFree(const volatile void*) {}
};

struct Mutant {
  std::string what;  // how it was made from its message, for the failure's trace
  std::vector<uint8_t> bytes;
};

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  // One mutant of `valid` (which may be empty).
  Mutant Next(const std::vector<uint8_t>& valid) {
    Mutant m{"", valid};
    std::vector<uint8_t>& b = m.bytes;
    const size_t size = b.size();
    const int kind = static_cast<int>(Below(size == 0 ? 2 : 8));
    switch (size == 0 ? 6 + kind : kind) {
      case 0: {  // one to three bits flipped
        const size_t flips = 1 + Below(3);
        for (size_t k = 0; k < flips; ++k) {
          const size_t at = Below(size);
          const int bit = static_cast<int>(Below(8));
          b[at] = static_cast<uint8_t>(b[at] ^ (1u << bit));
          m.what += "bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped; ";
        }
        break;
      }
      case 1: {  // cut short
        const size_t keep = Below(size);
        b.resize(keep);
        m.what = "cut to " + std::to_string(keep) + " of " + std::to_string(size) + " bytes";
        break;
      }
      case 2:  // a 64-bit word
        Word(m, 8);
        break;
      case 3:  // a 32-bit word
        Word(m, 4);
        break;
      case 4:  // a 16-bit word
        Word(m, 2);
        break;
      case 5: {  // a byte set
        const size_t at = Below(size);
        b[at] = static_cast<uint8_t>(Below(256));
        m.what = "byte " + std::to_string(at) + " set to " + std::to_string(b[at]);
        break;
      }
      case 6: {  // bytes added: the message's own, or a count of 7 bits a byte that never ends
        const size_t at = Below(size + 1);
        const bool endless = Below(2) == 0;
        std::vector<uint8_t> more;
        if (endless) {
          more.assign(1 + Below(12), 0xFF);
        } else {
          for (size_t k = 0, n = 1 + Below(16); k < n; ++k)
            more.push_back(size ? b[Below(size)] : static_cast<uint8_t>(Below(256)));
        }
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
        m.what = std::to_string(more.size()) + (endless ? " bytes 0xFF" : " bytes") +
                 " put in at " + std::to_string(at);
        break;
      }
      default: {  // a count of 7 bits a byte written over the message
        const uint64_t v = Number(size);
        const size_t at = Below(size + 1);
        std::vector<uint8_t> count;
        for (uint64_t x = v; x >= 0x80; x >>= 7) count.push_back(static_cast<uint8_t>(x | 0x80));
        count.push_back(static_cast<uint8_t>(v >> (7 * count.size())));
        for (size_t k = 0; k < count.size(); ++k) {
          if (at + k < b.size())
            b[at + k] = count[k];
          else
            b.push_back(count[k]);
        }
        m.what = "the count " + std::to_string(v) + " written at " + std::to_string(at);
        break;
      }
    }
    return m;
  }

 private:
  uint64_t Below(uint64_t n) { return n == 0 ? 0 : rng_() % n; }

  // A number a reader must not take as it stands: huge, negative, zero, one, or about the
  // message's size (a count or a length just past the end).
  uint64_t Number(size_t size) {
    switch (Below(8)) {
      case 0:
        return ~uint64_t{0};  // -1
      case 1:
        return uint64_t{1} << 63;  // the least 64-bit number
      case 2:
        return uint64_t{0x7FFFFFFF};
      case 3:
        return uint64_t{0xFFFFFFFF} - Below(4);
      case 4:
        return 0;
      case 5:
        return 1;
      case 6:
        return size + Below(9);
      default:
        return size / 8 + Below(4);
    }
  }

  // A little-endian word of `width` bytes written at any place of the message (the last may
  // reach past its end, which grows it).
  void Word(Mutant& m, size_t width) {
    std::vector<uint8_t>& b = m.bytes;
    const uint64_t v = Number(b.size());
    // at a multiple of its width half the time, where a message of words keeps them
    const size_t at = Below(2) == 0 ? Below(b.size()) : Below(b.size() / width + 1) * width;
    for (size_t k = 0; k < width; ++k) {
      const auto byte = static_cast<uint8_t>(v >> (8 * k));
      if (at + k < b.size())
        b[at + k] = byte;
      else
        b.push_back(byte);
    }
    m.what = std::to_string(8 * width) + "-bit word " + std::to_string(v) + " written at " +
             std::to_string(at);
  }

  std::mt19937_64 rng_;
};

}  // namespace pyxtest
