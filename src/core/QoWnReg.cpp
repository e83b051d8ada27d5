/*
 * Reads and writes whole numbers as decimal text in the user scope of the configuration store, one
 * key per section. A section has to be created through its description before numbers can be
 * stored in it.
 */
#include "core/QoWnReg.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/PxConfig.h"

namespace px = pyx::platform;

namespace {

std::string KeyOf(const char* section) {
  return std::string("Software\\QRV\\PYX\\4.0\\") + section;
}

}  // namespace

// Accepts trailing blanks and both spellings of a 32-bit value, so "4294967295" and "-1" both give
// -1, while "12x" gives EINVAL.
int32_t QoWnRegGetInt(const char* section, const char* valueName, int32_t* result) {
  if (!section || !valueName || !result) return EINVAL;
  std::string text;
  if (!px::configStore().get(px::ConfigScope::User, KeyOf(section), valueName, text)) return ENOENT;
  const char* p = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
  // good value.
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // a 32-bit registry number: signed or its unsigned spelling
  if (end == p || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > UINT32_MAX) return EINVAL;
  *result = static_cast<int32_t>(static_cast<uint32_t>(v));
  return 0;
}

void QoWnRegSetInt(const char* section, const char* valueName, int32_t value) {
  if (!section || !valueName) return;
  px::configStore().set(px::ConfigScope::User, KeyOf(section), valueName, std::to_string(value),
                        false);
}

int32_t QoWnRegSetDesc(const char* section, const char* description) {
  if (!section || !description) return EINVAL;
  return px::configStore().set(px::ConfigScope::User, KeyOf(section), QO_WNREG_DESC_NAME,
                               description, true);
}
