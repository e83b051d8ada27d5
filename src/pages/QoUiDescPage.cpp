/*
 * Lets the user read and edit an object's two description texts through the object's own messages.
 * InitH builds a value block from the Retrieve messages, LayoutH binds the block's members to
 * controls, ApplyH sends the edited texts back, and FreeH releases what InitH made. The block
 * travels between them inside a QoTUiPageRec passed as arg, so Init has to come first and Free
 * last.
 */
#include "pages/QoUiDescPage.h"

#include <cstddef>

#include "pages/QoUiErrors.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"

namespace {

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    // Bindings hold member offsets in place of addresses, so one static layout serves every block.
    auto at = [](size_t off) { return reinterpret_cast<void*>(off); };
    x.bindings = {{QO_UI_STATIC, 1, 1, at(offsetof(QoTUiDescBlock, shortLabel)), ""},
                  {QO_UI_TEXT, 2, 1, at(offsetof(QoTUiDescBlock, shortText)), ""},
                  {QO_UI_STATIC, 3, 1, at(offsetof(QoTUiDescBlock, longLabel)), ""},
                  {QO_UI_TEXT, 4, 1, at(offsetof(QoTUiDescBlock, longText)), ""}};
    return x;
  }();
  return l;
}

// A failed call and a null answer both become an empty string, so the page still opens.
std::string Text(const char* path, const char* msg) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, msg, 0, e));
  return e || !t ? "" : t;
}

QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_UI_ERR_NO_RECORD;
    return 0;
  }
  auto* b = new QoTUiDescBlock;
  b->shortLabel.text = "Short Description:";
  b->longLabel.text = "Long Description:";
  b->shortText.valueKind = b->longText.valueKind = QO_UI_EDIT_TEXT;
  b->shortText.name = "Short Description";
  b->longText.name = "Long Description";
  b->shortText.text = Text(path, "RetrieveDescShort");
  b->longText.text = Text(path, "RetrieveDescLong");
  b->longText.lines = 8;
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, b, 0, 0, 0});
}

QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Layout());
}

// The texts are passed as pointers into the block's own strings, which live only until FreeH.
QoWord ApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = rec ? static_cast<QoTUiDescBlock*>(rec->valueBlock) : nullptr;
  if (!path || !b) {
    err = QO_UI_ERR_NO_RECORD;
    return 0;
  }
  QoErr e = 0;
  // an empty text clears the description
  ExecFirst(path, QO_LOCAL, "SetShortDesc",
            b->shortText.text.empty() ? 0 : reinterpret_cast<QoWord>(b->shortText.text.c_str()), e);
  ExecFirst(path, QO_LOCAL, "SetLongDesc",
            b->longText.text.empty() ? 0 : reinterpret_cast<QoWord>(b->longText.text.c_str()), e);
  return 0;
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!rec) return 0;
  // The cast back to the real type is needed for the strings inside the block to be destroyed.
  delete static_cast<QoTUiDescBlock*>(rec->valueBlock);
  delete rec;
  return 0;
}

QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Description_Page");
}

using BasicDescriptionRows = qouipage::PageRows<"BasicDescription">;
const QoTMethod kMethods[] = {
    BasicDescriptionRows::Apply(ApplyH), BasicDescriptionRows::Init(InitH),
    BasicDescriptionRows::Free(FreeH),   BasicDescriptionRows::Layout(LayoutH),
    BasicDescriptionRows::Help(HelpH),
};

}  // namespace

const QoTMethod* QoUiDescPageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
