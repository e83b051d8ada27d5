/*
 * Wraps dlopen, dlsym and dlclose for external modules: the handle from opening goes to the symbol
 * lookups and finally to closing, and failures come back as null or false.
 */
#include "platform/PyxLibrary.h"

#include <dlfcn.h>

namespace pyx {

void* LibraryOpen(const std::string& path, std::string* error) {
  dlerror();
  // Local binding: one module's symbols never satisfy another's lookups.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h && error) {
    const char* why = dlerror();
    *error = why ? why : "cannot load library";
  }
  return h;
}

void* LibrarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void* LibrarySymbol(void* library, const char* name, std::string* error) {
  if (error) error->clear();
  if (!library || !name) return nullptr;
  // Clears any older loader error, so that text read after the lookup belongs to this dlsym.
  dlerror();
  void* sym = dlsym(library, name);
  if (!sym && error) {
    const char* why = dlerror();
    if (why) *error = why;
  }
  return sym;
}

bool LibraryClose(void* library) { return !library || dlclose(library) == 0; }

}  // namespace pyx
