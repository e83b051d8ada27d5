// Loads shared libraries by file name once and hands out their module handles.
#pragma once
#include "core/QoException.h"
#include "core/QoUtList.h"

class QoDllManager {
 public:
  QoDllManager() = default;
  QoDllManager(const QoDllManager&) = delete;
  QoDllManager& operator=(const QoDllManager&) = delete;
  // Unloads every library still listed. Failures are posted as error messages: a
  // destructor must not throw.
  virtual ~QoDllManager();

  // The module of the named library, loaded on the first request. Backslashes and drive
  // letters are accepted; the name keeps its letter case, a case-blind match is used only
  // when the exact name is missing, and two names of the same file give the same module.
  // Throws QoResourceError.
  void* GetInstance(const char* fileName);
  // Loads the library and lists it. Throws QoResourceError.
  void* LoadDll(const char* fileName);
  // Forgets every library without unloading it: they stay loaded until the process exits.
  void Detach();

  // Libraries listed (tests).
  int32_t NumLoaded() const;

 protected:
  QoTList* list_ = nullptr;  // records {name, module, file identity}, in load order

 private:
  void* Find(const char* name) const;
  void* LoadListed(const char* fileName);
};
