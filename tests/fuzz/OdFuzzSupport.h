// What the orbit-determination harnesses share: the input as a stream after a first byte
// that picks the file version (older files translate measurement types), and an Earth for
// the readers' conversions.
#pragma once
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "astro/bodies/QoAsCentBody.h"

namespace pyxfuzz {

struct OdInput {
  int32_t version = 40;
  FILE* f = nullptr;
  OdInput(const uint8_t* data, size_t size) {
    QoErr e = 0;
    QoAsCbGetDefault(e);
    if (size > 0) {
      version = data[0] % 3 == 0 ? 20 : data[0] % 3 == 1 ? 21 : 40;
      ++data, --size;
    }
    f = std::tmpfile();
    if (f && size) std::fwrite(data, 1, size, f);
    if (f) std::rewind(f);
  }
  ~OdInput() {
    if (f) std::fclose(f);
  }
  // The text a writer made, as a new stream to read again.
  static FILE* Rewound(FILE* w) {
    std::rewind(w);
    return w;
  }
};

}  // namespace pyxfuzz
