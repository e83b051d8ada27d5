// What the scenario's tool pages share: the handlers of a stand-alone page whose value block
// is a C++ record B (its apply, help and free), its page record, and the Database folder
// its file buttons start in.
#pragma once
#include <string>

#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"

namespace qoscpage {

// What a file chooser picked, taken into the page: the folder it was in and the field that
// names the file.
inline void TakeChosen(const QoTUiFile& chooser, std::string& directory, QoTUiEdit& field) {
  directory = chooser.directory;
  field.text = chooser.file;
  field.state.refresh = 1;
}

// The page record UiInit answers for a new value block.
template <class B>
QoWord NewPage(B* block) {
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, block, 0, 0, 0});
}

// UiApply of a stand-alone page: its own argument record carries the value block.
template <class B, int32_t (*Apply)(B*)>
QoWord ApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<B*>(a->valueBlock) : nullptr;
  if (!b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return static_cast<QoWord>(Apply(b));
}

// UiApply of a stand-alone page whose apply answers `done` when it did its work: any other
// answer (a failure it has shown) keeps the tool open with what the user entered.
template <class B, int32_t (*Apply)(B*), int32_t done>
QoWord ApplyOrKeepH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  const QoWord r = ApplyH<B, Apply>(path, data, arg, err);
  if (auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg); a && static_cast<int32_t>(r) != done)
    a->refused = 1;
  return r;
}

// UiLayout: the layout the page's function keeps.
template <const QoTUiLayout& (*Layout)()>
QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Layout());
}

template <const char* Keyword>
QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(Keyword);
}

template <class B>
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!rec) return 0;
  delete static_cast<B*>(rec->valueBlock);
  delete rec;
  return 0;
}

// The file a tool writes for a name typed in its field: a full path as it stands, any other
// name under the tool's folder.
inline std::string TypedPath(const std::string& folder, const std::string& typed) {
  if (!typed.empty() && typed[0] == '/') return typed;
  return (folder.empty() ? std::string() : folder + "/") + typed;
}

// The name of the central body the object lies on ("CentralBody", UpLocal), or empty.
std::string BodyName(const char* path);

// The scenario's database folder ("Database", UpLocal), or empty.
inline std::string Database(const char* path) {
  QoErr e = 0;
  auto* d = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
  return d && !e ? d : "";
}

}  // namespace qoscpage
