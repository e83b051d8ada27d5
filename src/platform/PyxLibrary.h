// Loading shared libraries of external modules by path and finding their entry points.
#pragma once
#include <string>

namespace pyx {

// Opens a shared library; null with the loader's reason in *error on failure.
void* LibraryOpen(const std::string& path, std::string* error);
// The address of an exported symbol, or null.
void* LibrarySymbol(void* library, const char* name);
// Closes a library opened by LibraryOpen; false when the loader refused. Null is ignored.
bool LibraryClose(void* library);

}  // namespace pyx
