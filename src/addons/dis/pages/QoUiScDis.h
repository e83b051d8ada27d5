// The scenario's "DIS" tab: the Input, Network and Output pages on the scenario's DIS
// settings, and the sheet apply that stops and restarts processing after a change that
// needs it. Also the question box the DIS pages share.
#pragma once
#include <string>

#include "addons/dis/QoDIS.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgets.h"

// ---- the boxes the DIS pages show: the shell installs the real one; without it a question
// is posted and answered with its safe default (No; OK for a message).
enum : int32_t {
  QO_UI_DIS_ICON_ERROR = 4,
  QO_UI_DIS_ICON_QUESTION = 3,
  QO_UI_DIS_ICON_WARNING = 2
};
enum : int32_t { QO_UI_DIS_BOX_OK = 0, QO_UI_DIS_BOX_YESNO = 4 };
enum : int32_t { QO_UI_DIS_ANSWER_OK = 1, QO_UI_DIS_ANSWER_YES = 5, QO_UI_DIS_ANSWER_NO = 6 };
using QoTUiDisAskFn = int (*)(const std::string& text, int32_t icon, int32_t buttons);
void QoUiDisSetAsk(QoTUiDisAskFn fn);  // null: the default
int QoUiDisAsk(const std::string& text, int32_t icon, int32_t buttons);

struct QoTUiScDisIn {
  QoTUiCheck processing, verbose, statistics;
  QoTUiStatic exerciseLabel, forceLabel;
  QoTUiEdit exercise, force;
};

struct QoTUiScDisNet {
  QoTUiStatic modeLabel;
  QoTUiChoice mode;
  QoTUiStatic mcastLabel, ifLabel, portLabel, sendLabel, recvLabel;
  QoTUiEdit mcast, netIf, port, send, recv;
  std::string mcastShown, ifShown;  // the texts as shown at Init
};

struct QoTUiScDisOut {
  QoTUiCheck processing;
  QoTUiStatic modeLabel, versionLabel, exerciseLabel, forceLabel;
  QoTUiChoice mode, version;
  QoTUiEdit exercise, force;
  // carried, bound to no control
  QoTUiChoice timeMode;
  QoTUiEdit timeScale;
  int32_t timeModeRead = 0;
  int32_t versionRead = 0;   // the settings' version at Init
  int32_t versionIndex = 0;  // the item shown for it
};

// The choice callback of the Network page: "Multicast Addr" is editable only for "Multicast".
int32_t QoUiScDisNetMode(void* block);

// The 31 entries of the scenario's DIS extension: Init, Layout, Apply, Free and Help of Input,
// Network, Output, Entity Translation, Entity Filter and Parameters, then UiApplySheetDIS.
const QoTMethod* QoUiScDisMethods(int32_t* count);

// Shared by the DIS page modules.
namespace qouidis {
// A labelled integer edit with its inclusive range.
void IntEdit(QoTUiEdit& e, QoTUiStatic& label, const char* name, double value, double minimum,
             double maximum);
void TextEdit(QoTUiEdit& e, QoTUiStatic& label, const char* name, const std::string& text,
              bool editable);
using qouipage::At;
using qouipage::Block;
using qouipage::FreeH;
using qouipage::FreeRecord;
using qouipage::HelpH;
using qouipage::LayoutH;
using qouipage::Record;
// The text's first blank-separated word ("" when none).
std::string FirstWord(const std::string& s);
// The text with blanks cut from both ends.
std::string Trimmed(const std::string& s);
}  // namespace qouidis
