/*
 * Moves the scenario's DIS settings between QoTDISInfo and the Input, Network and Output pages,
 * and restarts DIS processing when an edit calls for it. An Init handler copies the settings into
 * a new block, the layout ties controls to offsets inside that block, and the Apply handler writes
 * the block back. Apply handlers only record what is wanted: the requested input and output states
 * and a shared changed flag. ApplySheetH then acts on these, so it has to run after the page
 * Applies. The method table built here also takes in the rows for the remaining DIS pages, and the
 * question box and text helpers serve both groups.
 */
#include "addons/dis/pages/QoUiScDis.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "addons/dis/pages/QoUiScDisRows.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"

namespace {

constexpr const char* kSrc = "QoUiScDisShtI";
// While this is null, QoUiDisAsk answers by itself. It is one pointer for the whole program, so a
// later QoUiDisSetAsk replaces the earlier function.
QoTUiDisAskFn g_ask = nullptr;

QoTDISInfo* Info(QoWord data) { return reinterpret_cast<QoTDISInfo*>(data); }

}  // namespace

void QoUiDisSetAsk(QoTUiDisAskFn fn) { g_ask = fn; }

// The installed function's answer is passed back unaltered. Without one, a Yes/No question gets
// No, so callers that go ahead only on Yes change nothing, and the text is posted so that the
// unanswered question leaves a trace.
int QoUiDisAsk(const std::string& text, int32_t icon, int32_t buttons) {
  if (g_ask) return g_ask(text, icon, buttons);
  const int answer = buttons == QO_UI_DIS_BOX_YESNO ? QO_UI_DIS_ANSWER_NO : QO_UI_DIS_ANSWER_OK;
  QoUtMsgPost(icon == QO_UI_DIS_ICON_ERROR ? QO_MSG_ERROR : QO_MSG_INFO, 1, 0, 0, kSrc, __LINE__,
              "%s (answered %s: no one to ask)", text.c_str(),
              answer == QO_UI_DIS_ANSWER_NO ? "No" : "OK");
  return answer;
}

namespace qouidis {
// The numbers travel as double, which holds an int32_t exactly, so the Apply handlers can cast
// back without loss. Precision 0 goes with the integer kind.
void IntEdit(QoTUiEdit& e, QoTUiStatic& label, const char* name, double value, double minimum,
             double maximum) {
  label.text = std::string(name) + ":";
  e.name = name;
  e.valueKind = QO_UI_EDIT_INT;
  e.value = value;
  e.minimum = minimum;
  e.maximum = maximum;
  e.precision = 0;
}
void TextEdit(QoTUiEdit& e, QoTUiStatic& label, const char* name, const std::string& text,
              bool editable) {
  label.text = std::string(name) + ":";
  e.name = name;
  e.valueKind = QO_UI_EDIT_TEXT;
  e.text = text;
  e.editable = editable ? 1 : 0;
}
// For " M1 tank" the word starts at 1 and the next blank is at 3, so substr(1, 2) gives "M1". When
// no blank follows, the rest of the text is taken.
std::string FirstWord(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_first_of(" \t\r\n", a);
  return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
}
// Once a non-blank character is found from the front, the search from the back must find one too,
// so b needs no check. For "  a b " a is 2 and b is 4, giving the three characters "a b"; inner
// blanks stay.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}
}  // namespace qouidis

using namespace qouidis;

namespace {

// ---- Input
const QoTUiLayout& InLayout() {
  // Built on the first call and kept for the life of the program. The bindings hold byte offsets
  // into QoTUiScDisIn, so this layout fits only a block of that type, and a control without a
  // binding here is not reached through it.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiScDisIn;
    x.bindings = {{QO_UI_CHECK, 1, 1, At(offsetof(B, processing)), "Input Processing"},
                  {QO_UI_CHECK, 2, 1, At(offsetof(B, verbose)), "Verbose"},
                  {QO_UI_CHECK, 3, 1, At(offsetof(B, statistics)), "Statistics"},
                  {QO_UI_STATIC, 4, 1, At(offsetof(B, exerciseLabel)), ""},
                  {QO_UI_EDIT, 5, 1, At(offsetof(B, exercise)), ""},
                  {QO_UI_STATIC, 6, 1, At(offsetof(B, forceLabel)), ""},
                  {QO_UI_EDIT, 7, 1, At(offsetof(B, force)), ""}};
    return x;
  }();
  return l;
}

// The box shows inputState, which tells whether processing is on now, and not the last request.
// The new block leaves through Record and is released by the page's Free row, so both must name
// the same block type.
QoWord InInitH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiScDisIn;
  b->processing.value = i->inputState ? 1 : 0;
  b->verbose.value = i->verbose ? 1 : 0;
  b->statistics.value = i->statistics ? 1 : 0;
  // an exercise is an octet; -1 (or anything below 1) takes every exercise
  IntEdit(b->exercise, b->exerciseLabel, "Exercise ID", i->inExercise, -1, 255);
  IntEdit(b->force, b->forceLabel, "Force ID", i->inForce, -1, 10);
  return Record(b);
}

QoWord InApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  auto* b = Block<QoTUiScDisIn>(arg);
  if (!i || !b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // Only the wish is stored here; inputState stays as it is until ApplySheetH has sent the
  // messages. With processing on and the box cleared, the request is 0 against a state of 1, so
  // changed becomes 1. The flag is never cleared here, because another page may have set it.
  // Verbose, statistics, exercise and force are written directly and do not ask for a restart.
  i->inputRequest = b->processing.value ? 1 : 0;
  if (i->inputRequest != (i->inputState ? 1 : 0)) i->changed = 1;
  i->verbose = b->verbose.value ? 1 : 0;
  i->statistics = b->statistics.value ? 1 : 0;
  i->inExercise = static_cast<int32_t>(b->exercise.value);
  i->inForce = static_cast<int32_t>(b->force.value);
  return 1;
}

// ---- Network
const QoTUiLayout& NetLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiScDisNet;
    x.bindings = {{QO_UI_STATIC, 1, 1, At(offsetof(B, modeLabel)), ""},
                  {QO_UI_CHOICE, 2, 1, At(offsetof(B, mode)), ""},
                  {QO_UI_STATIC, 3, 1, At(offsetof(B, mcastLabel)), ""},
                  {QO_UI_TEXT, 4, 1, At(offsetof(B, mcast)), ""},
                  {QO_UI_STATIC, 5, 1, At(offsetof(B, ifLabel)), ""},
                  {QO_UI_TEXT, 6, 1, At(offsetof(B, netIf)), ""},
                  {QO_UI_STATIC, 7, 1, At(offsetof(B, portLabel)), ""},
                  {QO_UI_EDIT, 8, 1, At(offsetof(B, port)), ""},
                  {QO_UI_STATIC, 9, 1, At(offsetof(B, sendLabel)), ""},
                  {QO_UI_EDIT, 10, 1, At(offsetof(B, send)), ""},
                  {QO_UI_STATIC, 11, 1, At(offsetof(B, recvLabel)), ""},
                  {QO_UI_EDIT, 12, 1, At(offsetof(B, recv)), ""}};
    return x;
  }();
  return l;
}

QoWord NetInitH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiScDisNet;
  b->modeLabel.text = "Mode:";
  b->mode.items = {{"Broadcast", 0, 0}, {"Multicast", 1, 0}};
  // Any stored mode other than 1 is shown as Broadcast, and NetApplyH folds the selection to 0 or
  // 1 in the same way.
  b->mode.selected = i->netMode == 1 ? 1 : 0;
  b->mode.change = QoUiScDisNetMode;
  // A null setting is shown as the word "Default". The shown text is kept beside the edit so that
  // NetApplyH can tell a typed address from this placeholder.
  b->mcastShown = i->mcastAddr ? i->mcastAddr : "Default";
  b->ifShown = i->netIf ? i->netIf : "Default";
  TextEdit(b->mcast, b->mcastLabel, "Multicast Addr", b->mcastShown, true);
  TextEdit(b->netIf, b->ifLabel, "Interface ID", b->ifShown, false);
  // port 0 would bind anywhere and send nowhere
  IntEdit(b->port, b->portLabel, "Port", i->port, 1, 65535);
  IntEdit(b->send, b->sendLabel, "Send", i->sBufferSize, 0, 100000);
  IntEdit(b->recv, b->recvLabel, "Receive", i->rBufferSize, 0, 100000);
  // Has to follow the TextEdit calls: TextEdit marks the multicast field editable, and this call
  // then locks it again when the mode is Broadcast.
  QoUiScDisNetMode(b);
  return Record(b);
}

QoWord NetApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  auto* b = Block<QoTUiScDisNet>(arg);
  if (!i || !b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  const int32_t mode = b->mode.selected == 1 ? 1 : 0;
  const auto port = static_cast<int32_t>(b->port.value), send = static_cast<int32_t>(b->send.value),
             recv = static_cast<int32_t>(b->recv.value);
  // Leaving early when nothing differs keeps changed unset, so pressing Apply on an untouched page
  // does not make ApplySheetH stop and restart running processing.
  if (mode == i->netMode && port == i->port && send == i->sBufferSize && recv == i->rBufferSize &&
      b->mcast.text == b->mcastShown && b->netIf.text == b->ifShown)
    return 1;
  i->changed = 1;
  i->netMode = mode;
  i->port = port;
  i->sBufferSize = send;
  i->rBufferSize = recv;
  // The address is replaced only after an edit; otherwise a null address would be stored as the
  // literal text "Default". The old string is freed before its pointer is overwritten, and the
  // settings hold the new one. Updating mcastShown makes a second Apply from the open page see no
  // difference.
  if (b->mcast.text != b->mcastShown) {
    QoErr e = 0;
    QoMMemFree(i->mcastAddr, e);
    i->mcastAddr = QoUtFileNewText(b->mcast.text.c_str());
    b->mcastShown = b->mcast.text;
  }
  return 1;
}

// ---- Output
const QoTUiLayout& OutLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiScDisOut;
    x.bindings = {{QO_UI_CHECK, 1, 1, At(offsetof(B, processing)), "Output Processing"},
                  {QO_UI_STATIC, 2, 1, At(offsetof(B, modeLabel)), ""},
                  {QO_UI_CHOICE, 3, 1, At(offsetof(B, mode)), ""},
                  {QO_UI_STATIC, 4, 1, At(offsetof(B, versionLabel)), ""},
                  {QO_UI_CHOICE, 5, 1, At(offsetof(B, version)), ""},
                  {QO_UI_STATIC, 6, 1, At(offsetof(B, exerciseLabel)), ""},
                  {QO_UI_EDIT, 7, 1, At(offsetof(B, exercise)), ""},
                  {QO_UI_STATIC, 8, 1, At(offsetof(B, forceLabel)), ""},
                  {QO_UI_EDIT, 9, 1, At(offsetof(B, force)), ""}};
    return x;
  }();
  return l;
}

QoWord OutInitH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiScDisOut;
  b->processing.value = i->outputState ? 1 : 0;
  b->modeLabel.text = "Output Mode:";
  b->mode.items = {{"Manual", 0, 0}, {"Automatic", 1, 0}};
  b->mode.selected = i->outputMode == 1 ? 1 : 0;
  b->versionLabel.text = "Protocol Version:";
  b->version.items = {{"Draft2.0.3", 3, 0}, {"Draft2.0.4", 4, 0}, {"IEEE1278-1/95", 5, 0}};
  b->versionRead = i->version;
  // A version outside the three items selects the last one, index 2, for display only. With a
  // stored 7, versionRead keeps 7 and versionIndex keeps 2, which lets OutApplyH recognise a
  // selection the user left alone.
  if (!QoUiChoiceSetByValue(&b->version, i->version)) b->version.selected = 2;
  b->versionIndex = b->version.selected;
  IntEdit(b->exercise, b->exerciseLabel, "Exercise ID", i->outExercise, 1, 255);
  IntEdit(b->force, b->forceLabel, "Force ID", i->outForce, 0, 10);
  b->timeMode.items = {{"Absolute", 1, 0}, {"Relative", 2, 0}};
  if (!QoUiChoiceSetByValue(&b->timeMode, i->outTimeMode)) b->timeMode.selected = 0;
  b->timeModeRead = i->outTimeMode;
  b->timeScale.name = "Time Scale";
  b->timeScale.value = i->outTimeScale;
  // The lower bound is just above zero, so zero and negative scales lie outside the range.
  b->timeScale.minimum = 1e-09;
  b->timeScale.maximum = 1000;
  return Record(b);
}

QoWord OutApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  auto* b = Block<QoTUiScDisOut>(arg);
  if (!i || !b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // Works like the input page: the request is stored, and changed is set only if it differs from
  // the current outputState. Mode, version, exercise, force and the time values go straight into
  // the settings.
  i->outputRequest = b->processing.value ? 1 : 0;
  if (i->outputRequest != (i->outputState ? 1 : 0)) i->changed = 1;
  i->outputMode = b->mode.selected == 1 ? 1 : 0;
  // a version the choice does not hold stays as it was unless the user chose one
  const auto& items = b->version.items;
  // With 7 read and index 2 still selected, the second test fails and 7 stays. Picking index 0
  // differs from versionIndex, so value 3 is stored. The range test comes first because a
  // selection of -1 must not index the items.
  if (b->version.selected >= 0 && b->version.selected < static_cast<int32_t>(items.size()) &&
      !(b->version.selected == b->versionIndex && (b->versionRead < 3 || b->versionRead > 5)))
    i->version = items[b->version.selected].value;
  i->outExercise = static_cast<int32_t>(b->exercise.value);
  i->outForce = static_cast<int32_t>(b->force.value);
  // bound to no control: what Init read goes back
  i->outTimeMode = b->timeModeRead;
  i->outTimeScale = b->timeScale.value;
  return 1;
}

// These are named arrays because a string literal cannot be a template argument, while the address
// of a static array can.
constexpr char kHelpIn[] = "<dis>Input";
constexpr char kHelpNet[] = "<dis>Network";
constexpr char kHelpOut[] = "<dis>Output";

// ---- the sheet
QoErr Send(const char* path, const char* msg) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, msg, 0, e);
  return e;
}

// Does nothing unless a page has set changed. Otherwise input and then output are each stopped if
// on and started if requested: state 1 with request 1 sends both messages, 1 with 0 only the Term
// one, and 0 with 1 only the Init one. A direction that stays on is still restarted, which is how
// a new port or buffer size can take effect.
QoWord ApplySheetH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i || !i->changed) return 0;
  QO_DIS_INFO(i, kSrc, "DIS Environment change underway...");
  // Holds a pointer to the state so that the loop writes into the settings themselves, while the
  // request is only read and can be a copy.
  struct Dir {
    int32_t* state;
    int32_t request;
    const char *term, *init, *termFail, *initFail, *enabled;
  };
  const Dir dirs[2] = {
      {&i->inputState, i->inputRequest, "TermDISInputProcessing", "InitDISInputProcessing",
       "Couldn't terminate DIS input processing", "Couldn't initiate DIS input processing",
       "DIS input Processing is Enabled"},
      {&i->outputState, i->outputRequest, "TermDISOutputProcessing", "InitDISOutputProcessing",
       "Couldn't terminate DIS output processing", "Couldn't initiate DIS output processing",
       "DIS output Processing is Enabled"}};
  for (const Dir& d : dirs) {
    if (*d.state) {
      const QoErr e = Send(path, d.term);
      err = e;
      if (e) QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, kSrc, __LINE__, "%s", d.termFail);
      *d.state = 0;
    }
    // The state already reads 1 while the init method runs and goes back to 0 if that fails, so it
    // does not claim processing that never started.
    if (d.request) {
      *d.state = 1;
      QO_DIS_INFO(i, kSrc, "%s", d.enabled);
      const QoErr e = Send(path, d.init);
      err = e;
      if (e) {
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, kSrc, __LINE__, "%s", d.initFail);
        *d.state = 0;
      }
    }
  }
  // Cleared after a failure too, so the messages are not sent again by themselves. If a start
  // failed, the state is 0, and the next page Apply with the box still ticked sees the difference
  // and sets changed again.
  i->changed = 0;
  return 0;
}

std::vector<QoTMethod> MakeTable() {
  using DISInputRows = qouipage::PageRows<"DISInput">;
  using DISNetworkRows = qouipage::PageRows<"DISNetwork">;
  using DISOutputRows = qouipage::PageRows<"DISOutput">;
  std::vector<QoTMethod> t = {
      DISInputRows::Init(InInitH),
      DISInputRows::Layout(LayoutH<InLayout>),
      DISInputRows::Apply(InApplyH),
      DISInputRows::Free(FreeH<QoTUiScDisIn>),
      DISInputRows::Help(HelpH<kHelpIn>),
      DISNetworkRows::Init(NetInitH),
      DISNetworkRows::Layout(LayoutH<NetLayout>),
      DISNetworkRows::Apply(NetApplyH),
      DISNetworkRows::Free(FreeH<QoTUiScDisNet>),
      DISNetworkRows::Help(HelpH<kHelpNet>),
      DISOutputRows::Init(OutInitH),
      DISOutputRows::Layout(LayoutH<OutLayout>),
      DISOutputRows::Apply(OutApplyH),
      DISOutputRows::Free(FreeH<QoTUiScDisOut>),
      DISOutputRows::Help(HelpH<kHelpOut>),
  };
  // Adds the other module's 15 rows to the 15 above; the sheet row then makes 31.
  int32_t n = 0;
  const QoTMethod* rows = QoUiScDisRowsMethods(&n);
  t.insert(t.end(), rows, rows + n);
  t.push_back({"UiApplySheetDIS", ApplySheetH, 0});
  return t;
}

}  // namespace

// Serves both as the choice callback and as a direct call from NetInitH. The disabled and editable
// flags are always set as a pair, and the text is kept, so switching to Broadcast and back does
// not lose a typed address.
int32_t QoUiScDisNetMode(void* block) {
  auto* b = static_cast<QoTUiScDisNet*>(block);
  const bool multicast = b->mode.selected == 1;
  b->mcast.state.disabled = multicast ? 0 : 1;
  b->mcast.editable = multicast ? 1 : 0;
  b->mcast.state.refresh = 1;
  return 0;
}

const QoTMethod* QoUiScDisMethods(int32_t* count) {
  // The vector is filled once and never grows afterwards, so the returned pointer stays valid. A
  // null count is allowed.
  static const std::vector<QoTMethod> t = MakeTable();
  if (count) *count = static_cast<int32_t>(t.size());
  return t.data();
}
