// What the online database update's tests share: gzip bundles made with zlib, and Online
// settings that point at the loopback server.
#pragma once
#include <zlib.h>

#include <cstdio>
#include <string>

#include "core/QoUtOnline.h"

namespace gdonl {

inline std::string Gzip(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The preferences' Online block read again: online on or off, the server on loopback.
inline void UseServer(int port, bool allow = true) {
  FILE* f = std::tmpfile();
  std::fprintf(f,
               "  AllowOnline %s\n  Server 127.0.0.1\n  ServerPort %d\n  UseProxy No\nEND Online\n",
               allow ? "Yes" : "No", port);
  std::rewind(f);
  QoErr e = 0;
  QoUtOnlineLoad(f, 0, e);
  std::fclose(f);
}

}  // namespace gdonl
