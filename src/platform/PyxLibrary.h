// Loading shared libraries of external modules by path and finding their entry points.
#pragma once
#include <string>

namespace pyx {

// Opens a shared library (a path, or a name the loader looks up), binding every symbol now
// and keeping its symbols to itself; null with the loader's reason in *error on failure.
void* LibraryOpen(const std::string& path, std::string* error);
// The address of an exported symbol, or null.
void* LibrarySymbol(void* library, const char* name);
// The same; when the symbol is not there, *error holds the loader's reason (empty when it
// gives none).
void* LibrarySymbol(void* library, const char* name, std::string* error);
// Closes a library opened by LibraryOpen; false when the loader refused. Null is ignored.
bool LibraryClose(void* library);

}  // namespace pyx
