// Integer settings of the windows (placement and the like), kept in the user's
// configuration store under the key "Software\QRV\PYX\4.0\" followed by a section name.
#pragma once
#include <cstdint>

// 0 with the value; ENOENT when the section or the value is missing, EINVAL when the
// value is not a 32-bit number. The result is left unchanged on failure.
int32_t QoWnRegGetInt(const char* section, const char* valueName, int32_t* result);
// Writes the value; nothing happens while the section does not exist.
void QoWnRegSetInt(const char* section, const char* valueName, int32_t value);
// Creates the section when missing and sets its description. 0 or an errno.
int32_t QoWnRegSetDesc(const char* section, const char* description);

// Value name under which a section's description is kept.
inline constexpr const char* QO_WNREG_DESC_NAME = "(Default)";
