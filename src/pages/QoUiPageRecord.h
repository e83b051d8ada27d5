// What the page sets share to answer the page messages: the page record around a value
// block, the Layout, Free and Help handlers of a page, the rows of a page's method table,
// and binding offsets.
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"

namespace qouipage {
inline QoWord Record(void* block) {
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, block, 0, 0, 0});
}
template <class B>
B* Block(QoWord pageRec) {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(pageRec);
  return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
}
template <class B>
void FreeRecord(QoWord pageRec) {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(pageRec);
  if (!rec) return;
  delete static_cast<B*>(rec->valueBlock);
  delete rec;
}
template <const QoTUiLayout& (*L)()>
QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&L());
}
template <class B>
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  FreeRecord<B>(arg);
  return 0;
}
template <const char* K>
QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(K);
}
// A page name or a message verb as a template argument.
template <size_t N>
struct PageName {
  char text[N]{};
  constexpr PageName(const char (&t)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = t[i];
  }
};
// The page message "Ui<verb><page>", spelt once at compile time.
template <PageName Verb, PageName Page>
inline constexpr auto kPageMessage = [] {
  constexpr size_t v = sizeof Verb.text - 1, p = sizeof Page.text - 1;
  std::array<char, 2 + v + p + 1> m{};
  m[0] = 'U';
  m[1] = 'i';
  for (size_t i = 0; i < v; ++i) m[2 + i] = Verb.text[i];
  for (size_t i = 0; i < p; ++i) m[2 + v + i] = Page.text[i];
  return m;
}();
// The rows of a page in a method table, one short line each: with
// `using Defn = qouipage::PageRows<"BasicDefinition">;`, Defn::Init(DefnInit) is the row
// {"UiInitBasicDefinition", DefnInit, 0}, Defn::Help<kHelp>() the row of HelpH<kHelp> and
// Defn::Row<"Set">(SetH) the row "UiSetBasicDefinition".
template <PageName Page>
struct PageRows {
  template <PageName Verb>
  static constexpr QoTMethod Row(QoTHandlerFn h) {
    return {kPageMessage<Verb, Page>.data(), h, 0};
  }
  static constexpr QoTMethod Init(QoTHandlerFn h) { return Row<"Init">(h); }
  static constexpr QoTMethod Layout(QoTHandlerFn h) { return Row<"Layout">(h); }
  static constexpr QoTMethod Verify(QoTHandlerFn h) { return Row<"Verify">(h); }
  static constexpr QoTMethod Apply(QoTHandlerFn h) { return Row<"Apply">(h); }
  static constexpr QoTMethod Free(QoTHandlerFn h) { return Row<"Free">(h); }
  static constexpr QoTMethod Help(QoTHandlerFn h) { return Row<"Help">(h); }
  template <const QoTUiLayout& (*L)()>
  static constexpr QoTMethod Layout() {
    return Layout(LayoutH<L>);
  }
  template <class B>
  static constexpr QoTMethod Free() {
    return Free(FreeH<B>);
  }
  template <const char* K>
  static constexpr QoTMethod Help() {
    return Help(HelpH<K>);
  }
};

// A descriptor's offset in the value block, as a binding carries it.
inline void* At(size_t offset) { return reinterpret_cast<void*>(offset); }

// The layout of a page that stands alone (a tool's window, not a tab of an object's sheet).
inline QoTUiLayout StandaloneLayout(QoTUiBindingList bindings) {
  QoTUiLayout x;
  x.flags = QO_UI_PAGE_STANDALONE;
  x.bindings = std::move(bindings);
  return x;
}
}  // namespace qouipage
