// The Application's Set Central Body page.
#include "pages/scenario/QoUiApCentBd.h"

#include <iterator>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"

namespace {

// The reply is copied into a string at once; an error or a null reply gives an empty name, which
// the start-up and apply compare like any other.
std::string ApCentBdCurrent(const char* path) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "CentralBodyName", 0, e));
  return t && !e ? t : "";
}

QoWord ApCentBdInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiCentBodyPage;
  b->path = path ? path : "";
  b->caption.text = "Select Default Central Body:";
  int32_t n = 0;
  char** names = QoAsCbGetNames(&n, err);
  std::vector<std::string> items;
  // The names are copied before the loop below frees them one by one and then the array itself.
  for (int32_t i = 0; names && i < n; ++i) items.emplace_back(names[i] ? names[i] : "");
  // A separate error for the frees, so that err still tells how fetching the names went.
  QoErr fe = 0;
  for (int32_t i = 0; names && i < n; ++i) QoMMemFree(names[i], fe);
  QoMMemFree(names, fe);
  const std::string current = path ? ApCentBdCurrent(path) : "";
  // Stays at the first body when the current name is empty or not in the list.
  int32_t selected = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == current) selected = static_cast<int32_t>(i);
  QoUiChoiceInit(&b->bodies, items, selected);
  return qouipage::Record(b);
}

// The answer is 0 whatever happened; a failure shows only in err.
QoWord ApCentBdApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiCentBodyPage*>(a->valueBlock) : nullptr;
  if (b) QoUiApCentBdApply(b, err);
  return 0;
}

const QoTUiLayout& ApCentBdLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8001;
    using B = QoTUiCentBodyPage;
    x.bindings = {
        {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(B, caption)), ""},
        {QO_UI_CHOICE, 2, 1, qouipage::At(offsetof(B, bodies)), ""},
    };
    return x;
  }();
  return l;
}

using SetCentralBodyRows = qouipage::PageRows<"Set Central Body">;
const QoTMethod kApCentBdMethods[] = {
    SetCentralBodyRows::Layout<ApCentBdLayout>(),
    SetCentralBodyRows::Init(ApCentBdInitH),
    SetCentralBodyRows::Apply(ApCentBdApplyH),
    SetCentralBodyRows::Free<QoTUiCentBodyPage>(),
};

}  // namespace

const QoTMethod* QoUiApCentBdMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kApCentBdMethods));
  return kApCentBdMethods;
}

// Answers 1 only when both the registry and the application's stored name took the new body. An
// index out of range, the body already in use and a "No" to the question give 0 with err 0, while
// a refusal gives 0 with err set.
int32_t QoUiApCentBdApply(QoTUiCentBodyPage* b, QoErr& err) {
  err = 0;
  const int32_t i = b->bodies.selected;
  if (i < 0 || i >= static_cast<int32_t>(b->bodies.items.size())) return 0;
  const std::string name = b->bodies.items[static_cast<size_t>(i)].text;
  const char* path = b->path.c_str();
  // Tested before the question below, so applying without a change asks nothing.
  if (name == ApCentBdCurrent(path)) return 0;
  QoErr ne = 0;
  const std::string scenarios = b->path + "/Scenario";
  // The question comes only when the count succeeds and is above 0; with no scenario open the body
  // is changed at once.
  if (QoUtGetNumInst(scenarios.c_str(), ne) > 0 && !ne &&
      !QoUiWndAskYesNo({"Setting the Central Body with a Scenario open will",
                        "cause unpredictable results in that Scenario!",
                        "Press Yes to continue setting Central Body."}))
    return 0;
  // the registry posts its own refusal; the stored name follows only a body it took
  QoAsCbSetDefault(name.c_str(), err);
  if (err) return 0;
  // The message carries a pointer into the local name, which stays valid for the length of this
  // call.
  ExecFirst(path, QO_LOCAL, "SetCentralBodyName", reinterpret_cast<QoWord>(name.c_str()), err);
  if (err) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, "QoUiApCentBd.cpp", __LINE__,
                "Storing the default central body %s failed for %s (error %u)", name.c_str(), path,
                err);
    return 0;
  }
  return 1;
}
