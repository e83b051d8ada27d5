// The browser's run-time menus: the menu bar from the item tree, identifiers and the map
// from identifier to item, accelerators, enabling for the selection, the Tools popup, the
// context menu, computed sub-menus and command routing.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/QoPyx.h"
#include "app/QoPyxInitUi.h"
#include "app/QoUiLastLoaded.h"
#include "app/QoUiRegistry.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "core/QoUtil.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiMenuRules.h"
#include "shell/QoUiWindows.h"

namespace {

std::string Str(const char* s) { return s ? s : ""; }

// The index is not checked, so callers loop from 0 up to SubCount(item), which is 0 when the item
// has no list.
QoTUiMenuItem* Sub(const QoTUiMenuItem* item, int32_t i) {
  return static_cast<QoTUiMenuItem*>(item->subItems->entries[i]);
}
int32_t SubCount(const QoTUiMenuItem* item) {
  return item && item->subItems ? item->subItems->count : 0;
}

// Items below a popup with placement 5 still get identifiers and map entries in FillPopup, but
// none is appended to the visible menu.
bool BuildMode5(const QoTUiMenuItem* popup) { return popup && popup->placement == 5; }

}  // namespace

// An ampersand in the label is doubled before the mnemonic's own mark goes in, so that it shows as
// text and is not read as a mark. With 'D' and "R&D" the label becomes "R&&D" and then "R&&&D";
// with 'S' and "Save" it becomes "&Save". The search is case-sensitive, and a mnemonic that is 0
// or absent from the label adds no mark.
std::string QoUiMenuMarkAccel(char mnemonic, const std::string& label) {
  std::string out = label;
  const size_t amp = out.find('&');
  if (amp != std::string::npos) out.insert(amp, "&");
  if (mnemonic) {
    const size_t at = out.find(mnemonic);
    if (at != std::string::npos) out.insert(at, "&");
  }
  return out;
}

// The tab separates the label from the shortcut text: "Open" with mnemonic 'O' and letter 'O'
// gives "&Open\tCtrl+O". The text is display only; the key itself works through BuildAccelerators
// or CtrlLetterTarget.
std::string QoUiMenuLabel(const QoTUiMenuItem* item) {
  std::string l = QoUiMenuMarkAccel(item->mnemonic, Str(item->label));
  if (item->ctrlLetter) {
    l += "\tCtrl+";
    l += item->ctrlLetter;
  }
  return l;
}

// An empty answer means there is nothing to object to. For the three window-opening commands
// commandData is read as a C string naming the window; other commands use that field for numbers
// or other pointers, so the command has to be tested before the cast.
std::string QoUiMenuItemDeadEnd(const QoTUiMenuItem* item, const char* target) {
  if (!item || !target || !item->commandData) return "";
  if (item->command != QoUiOpenSheetCmd && item->command != QoUiOpenToolCmd &&
      item->command != QoUiOpenModalSheetCmd)
    return "";
  return QoUiDeadEndTip(target, reinterpret_cast<const char*>(item->commandData));
}

// An unknown identifier gives a null item and a missing shell gives a null target;
// QoUiMenuItemDeadEnd answers both with an empty string.
std::string CPyxView::MenuItemTip(uint32_t id) const {
  QoTUiShell* shell = QoUiShellGet();
  return QoUiMenuItemDeadEnd(MenuItem(id), shell ? shell->selectedPath : nullptr);
}

// Three tests run in order: the item must have an entry for the class, the target must not answer
// its disable message with a nonzero value, and the entry's flag must allow the selection kind. An
// item with sub-items passes without the last test. Without a target the disable question is
// skipped.
int QoUiMenuItemEnabled(QoTUiMenuItem* item, const char* target, int kind, const char* className) {
  const QoTUiMenuClass* entry = QoUiMenuItemFindClass(item, className ? className : "");
  if (!entry) return 0;
  std::string msg = QoUiMenuDisableMessage(item);
  if (msg.size() > 1023) msg.resize(1023);
  QoErr e = 0;
  const QoWord disabled = target ? ExecFirst(target, QO_UPLOCAL, msg.c_str(), 0, e) : 0;
  // An error from the question does not disable the item; only a nonzero answer that came without
  // an error does.
  const bool off = !e && disabled != 0;
  if (off) return 0;
  if (SubCount(item) > 0) return 1;
  return QoUiMenuClassFlagAllows(entry->flag, kind) ? 1 : 0;
}

// Returns 0 when no identifier is left. Callers must test for this, because 0 also marks an item
// that was left out of the menus.
uint32_t CPyxView::TakeRuntimeId() {
  // identifiers of rebuilt sub-menus are used again, so that rebuilding never runs out
  if (!freeIds_.empty()) {
    const uint32_t id = *freeIds_.begin();
    freeIds_.erase(freeIds_.begin());
    return id;
  }
  // run-time items stop before the Windows-menu range
  if (nextId_ >= QO_UI_FIRST_WINDOW_ID) return 0;
  return nextId_++;
}

QoWord CPyxView::BarPopup(const std::string& label) const {
  for (auto& [item, menu] : barPopups_)
    if (Str(item->label) == label) return menu;
  return 0;
}

// Needs item->commandId to be set already. The fourth argument of AppendItem selects the look: 0 a
// plain command, 1 a greyed label, 2 a separator, 3 a check item, whose state is the last
// argument.
void CPyxView::AppendEntry(QoTUiMenuItem* item, QoWord menu) {
  const uint32_t id = static_cast<uint32_t>(item->commandId);
  switch (item->type) {
    case QO_MENU_SEPARATOR:
      menus_->AppendItem(menu, id, "", 2, false);
      break;
    case 2:
      menus_->AppendItem(menu, id, QoUiMenuLabel(item), 1, false);
      break;
    case QO_MENU_CHECK: {
      QoErr e = 0;
      // For a check item the update callback's answer is the check state: above 0 is checked. An
      // item without a callback starts unchecked.
      const bool checked = item->update && item->update(item, e) > 0;
      menus_->AppendItem(menu, id, QoUiMenuLabel(item), 3, checked);
      break;
    }
    default:
      menus_->AppendItem(menu, id, QoUiMenuLabel(item), 0, false);
  }
}

// Walks the tree recursively, giving identifiers to the leaves and native popups to the inner
// items. Hidden items are registered as well, so their Ctrl letters work and RefreshFileMenu can
// show them later without new identifiers.
void CPyxView::FillPopup(QoTUiMenuItem* popupItem, QoWord menu) {
  QoTPyxApp* a = QoPyxGetApp();
  const bool advanced = a && a->browser.advancedMenuItems;
  for (int32_t i = 0; i < SubCount(popupItem); ++i) {
    QoTUiMenuItem* item = Sub(popupItem, i);
    if (item->type == QO_MENU_POPUP || item->type == QO_MENU_POPUP2) {
      const QoWord sub = menus_->CreatePopup();
      item->menuObject = sub;
      // For a popup, commandId holds its position among its siblings, not a command identifier. It
      // is not entered in ids_, so UpdateMenuItem and RunMenuItem do not find it there.
      item->commandId = i;
      // The popup is created and filled even when it is not attached here. Its menuObject stays
      // ready for when the advanced items are switched on.
      if (!BuildMode5(popupItem) && (advanced || !item->advanced)) {
        menus_->AppendSubPopup(menu, sub, QoUiMenuMarkAccel(item->mnemonic, Str(item->label)));
        // a computed sub-menu stays greyed until its first rebuild
        if (item->update) menus_->EnableSubPopup(menu, sub, false);
      }
      FillPopup(item, sub);
      continue;
    }
    const uint32_t id = TakeRuntimeId();
    if (!id) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Menu item \"%s\" is left out: no command identifier is free below %u",
                  Str(item->label).c_str(), static_cast<unsigned>(QO_UI_FIRST_WINDOW_ID));
      // Zero makes the later passes over the popup skip this item.
      item->commandId = 0;
      continue;
    }
    item->commandId = id;
    // Registration comes before the two visibility tests below. Moving it after them would take
    // the accelerators and the command routing away from hidden items.
    ids_[id] = item;
    QoUiMenuMapSet(id, item);
    if (item->advanced && !advanced) continue;
    if (BuildMode5(popupItem)) continue;
    AppendEntry(item, menu);
  }
}

// Both identifier maps are emptied before the tree is walked, because FillPopup fills them again.
// The Tools rebuild and the accelerators come last: the first needs toolsPopup_ and the registered
// items, the second reads ids_.
void CPyxView::BuildMenuBar() {
  if (!menus_) return;
  QoTUiMenuItem* bar = QoPyxBrowser().menuBar;
  barPopups_.clear();
  ids_.clear();
  QoUiMenuMapClear();
  for (int32_t i = 0; i < SubCount(bar); ++i) {
    QoTUiMenuItem* popup = Sub(bar, i);
    const QoWord menu = menus_->CreatePopup();
    // The position is kept because EnableBarEntry addresses bar entries by index; RebuildToolsMenu
    // and EnableMenuBar read it back from here.
    popup->commandId = i;
    popup->menuObject = menu;
    menus_->AppendBarPopup(menu, QoUiMenuMarkAccel(popup->mnemonic, Str(popup->label)),
                           popup->rootSwitch != 0);
    barPopups_.emplace_back(popup, menu);
    FillPopup(popup, menu);
    const std::string label = Str(popup->label);
    // The popups are recognised by label text. Changing the label "Tools" in the tree would leave
    // toolsPopup_ unset, and RebuildToolsMenu would then return at once.
    if (label == "Tools") toolsPopup_ = menu;
    if (label == "Window") windowPopup_ = menu;
  }
  // the Window popup: commands, greyed labels, separators not twice in a row
  for (auto& [popup, menu] : barPopups_) {
    if (Str(popup->label) != "Window") continue;
    bool lastSep = true;
    for (int32_t i = 0; i < SubCount(popup); ++i) {
      QoTUiMenuItem* item = Sub(popup, i);
      if (!item->commandId) continue;
      const bool sep = item->type == QO_MENU_SEPARATOR;
      if (sep && lastSep) continue;
      if (item->type == QO_MENU_CHECK)
        menus_->AppendItem(menu, static_cast<uint32_t>(item->commandId), QoUiMenuLabel(item), 3,
                           false);
      else
        AppendEntry(item, menu);
      lastSep = sep;
    }
  }
  RebuildToolsMenu();
  BuildAccelerators();
}

// Fills the File popup again from the tree after the advanced setting changed. Identifiers and
// sub-menu objects are reused from the items, so ids_ and the accelerators stay valid.
void CPyxView::RefreshFileMenu() {
  QoTPyxApp* a = QoPyxGetApp();
  const bool advanced = a && a->browser.advancedMenuItems;
  for (auto& [popup, menu] : barPopups_) {
    if (Str(popup->label) != "File" || SubCount(popup) == 0) continue;
    menus_->ClearPopup(menu);
    for (int32_t i = 0; i < SubCount(popup); ++i) {
      QoTUiMenuItem* item = Sub(popup, i);
      if (item->type == QO_MENU_POPUP || item->type == QO_MENU_POPUP2) {
        if (!item->menuObject) item->menuObject = menus_->CreatePopup();
        if (advanced || !item->advanced)
          menus_->AppendSubPopup(menu, item->menuObject,
                                 QoUiMenuMarkAccel(item->mnemonic, Str(item->label)));
        continue;
      }
      if (!item->commandId || (item->advanced && !advanced)) continue;
      AppendEntry(item, menu);
    }
  }
}

// Hands over the whole table each time instead of changing single keys. It has to run again
// whenever ids_ or an item's ctrlLetter may have changed, as UpdateMenuItem and QoUiRebuildMenus
// do.
void CPyxView::BuildAccelerators() {
  if (!menus_) return;
  std::vector<std::pair<char, uint32_t>> keys;
  for (auto& [id, item] : ids_)
    if (item->ctrlLetter) keys.emplace_back(item->ctrlLetter, id);
  menus_->SetAccelerators(keys);
}

// Adds two conditions to QoUiMenuItemEnabled: the item's window must not be a dead end for the
// target, and Paste needs a clipboard object whose class may be a child of the current path. An
// empty clipboard or no current path disables Paste.
bool CPyxView::IsMenuItemApplicable(QoTUiMenuItem* item) {
  QoTUiShell* shell = QoUiShellGet();
  const char* target = shell ? shell->selectedPath : nullptr;
  if (!QoUiMenuItemEnabled(item, target, SelectionKind(), curClass_.c_str())) return false;
  // a window that would open on nothing this build can show is not offered (its tip says
  // what to use instead)
  if (target && !QoUiMenuItemDeadEnd(item, target).empty()) return false;
  if (item->type == QO_MENU_EDIT && item->commandData == QO_MENU_CMD_PASTE) {
    const std::string cls = QoUiEditClipboardClass();
    if (cls.empty() || curPath_.empty()) return false;
    return QoUiIsChildClassAllowed(curPath_.c_str(), cls.c_str()) != 0;
  }
  return true;
}

// Returns 1 if the command may run now. The update callback goes first because it can replace the
// label, the Ctrl letter and the command data; the menu text and accelerators are then refreshed
// before the item is judged. A callback error counts as not applicable.
int CPyxView::UpdateMenuItem(uint32_t id) {
  auto found = ids_.find(id);
  if (found == ids_.end()) {
    // the Window menu's entries stand for open windows: each is there to bring one forward
    if (id >= QO_UI_FIRST_WINDOW_ID && id < QO_UI_FIRST_CLASS_ID)
      for (const auto& p : QoUiOpenWindows())
        if (p->menuId == id) return 1;
    return 0;
  }
  QoTUiMenuItem* item = found->second;
  if (item->update) {
    QoErr e = 0;
    const QoWord answer = item->update(item, e);
    if (menus_)
      menus_->UpdateItem(id, QoUiMenuLabel(item), item->type == QO_MENU_CHECK && answer > 0);
    BuildAccelerators();
    if (e) return 0;
  }
  // The tool bar command is offered only while the bar exists and is hidden, whatever the
  // selection is.
  if (Str(item->label) == "ToolBar") return bar_ && !bar_->Visible() ? 1 : 0;
  return IsMenuItemApplicable(item) ? 1 : 0;
}

void CPyxView::RebuildToolsMenu() {
  if (!menus_ || !toolsPopup_) return;
  menus_->ClearPopup(toolsPopup_);
  QoTUiMenuItem* tools = nullptr;
  int position = -1;
  for (auto& [popup, menu] : barPopups_)
    if (menu == toolsPopup_) {
      tools = popup;
      position = static_cast<int>(popup->commandId);
    }
  int commands = AppendPopupItems(toolsPopup_, tools);
  // The Tools entry of the bar is greyed when the popup holds no runnable command, even if it
  // still shows greyed labels.
  menus_->EnableBarEntry(position, commands > 0);
}

// Appends what applies to the selection and returns the number of runnable commands; greyed
// entries do not count. Separators are dropped at the start and after another separator. If every
// entry applies, separator, A, separator, separator, B becomes A, separator, B, and the answer is
// 2.
int CPyxView::AppendPopupItems(QoWord menu, QoTUiMenuItem* popupItem) {
  int commands = 0;
  bool anything = false, lastSep = false;
  for (int32_t i = 0; i < SubCount(popupItem); ++i) {
    QoTUiMenuItem* item = Sub(popupItem, i);
    const uint32_t id = static_cast<uint32_t>(item->commandId);
    if (!id) continue;
    // UpdateMenuItem also refreshes the label, so the text appended below suits the present
    // selection.
    if (!UpdateMenuItem(id)) {
      // an item of the selection's class that is not offered only because its window would
      // show nothing this build has stands greyed, its tip saying what to use instead
      QoTUiShell* shell = QoUiShellGet();
      const char* target = shell ? shell->selectedPath : nullptr;
      if (item->type == QO_MENU_SEPARATOR || !target || QoUiMenuItemDeadEnd(item, target).empty() ||
          !QoUiMenuItemEnabled(item, target, SelectionKind(), curClass_.c_str()))
        continue;
      menus_->AppendItem(menu, id, QoUiMenuLabel(item), 1, false);
      anything = true;
      lastSep = false;
      continue;
    }
    if (item->type == QO_MENU_SEPARATOR) {
      if (!anything || lastSep) continue;
      menus_->AppendItem(menu, id, "", 2, false);
      lastSep = true;
      continue;
    }
    if (item->type == 2) {
      menus_->AppendItem(menu, id, QoUiMenuLabel(item), 1, false);
    } else {
      menus_->AppendItem(menu, id, QoUiMenuLabel(item), 0, false);
      ++commands;
    }
    anything = true;
    lastSep = false;
  }
  return commands;
}

// The computed sub-menus are rebuilt first, because QoUiMenuItemEnabled accepts a popup of the
// right class as soon as it has sub-items. A bar entry is enabled when at least one of its direct
// items applies; the inner loop stops at the first.
void CPyxView::EnableMenuBar() {
  QoUiRebuildMenus();
  if (!menus_) return;
  for (auto& [popup, menu] : barPopups_) {
    bool any = false;
    for (int32_t i = 0; i < SubCount(popup) && !any; ++i) {
      QoTUiMenuItem* item = Sub(popup, i);
      if (item->type == QO_MENU_POPUP || item->type == QO_MENU_POPUP2)
        any = QoUiMenuItemEnabled(item, QoUiShellGet() ? QoUiShellGet()->selectedPath : nullptr,
                                  SelectionKind(), curClass_.c_str()) != 0;
      else
        any = IsMenuItemApplicable(item);
    }
    menus_->EnableBarEntry(static_cast<int>(popup->commandId), any);
  }
}

// Does not test whether the command applies: OnCommand and CtrlLetterTarget call UpdateMenuItem
// beforehand. commandData is read here, after the update, so a callback's change to it takes
// effect.
void CPyxView::RunMenuItem(uint32_t id) {
  auto found = ids_.find(id);
  if (found == ids_.end()) return;
  QoTUiMenuItem* item = found->second;
  if (item->command) item->command(id, item->commandData, item);
}

// Several items may share a letter. One that is disabled does not block the key; the search goes
// on to the next item with that letter. The comparison ignores case, so 'o' finds an item with
// 'O'. Returns 0 when no enabled item has the letter.
uint32_t CPyxView::CtrlLetterTarget(char letter) {
  const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (auto& [id, item] : ids_) {
    // a label callback gives its item the letter of the present selection first
    int enabled = -1;
    if (item->update && item->type != QO_MENU_CHECK) enabled = UpdateMenuItem(id);
    if (!item->ctrlLetter || std::toupper(static_cast<unsigned char>(item->ctrlLetter)) != want)
      continue;
    // A value still at -1 means the item was not updated above, so UpdateMenuItem runs just once
    // for each item.
    if (enabled < 0) enabled = UpdateMenuItem(id);
    if (enabled) return id;
  }
  return 0;
}

bool CPyxView::OnCtrlLetter(char letter) {
  const uint32_t id = CtrlLetterTarget(letter);
  if (!id) return false;
  RunMenuItem(id);
  return true;
}

QoTUiMenuItem* CPyxView::MenuItem(uint32_t id) const {
  auto found = ids_.find(id);
  return found == ids_.end() ? nullptr : found->second;
}

// Shows the applicable Properties items, a separator and the applicable Tools items. They carry
// the same identifiers as in the menu bar, so the choice goes through OnCommand like any other
// command.
void CPyxView::ContextMenu() {
  if (!menus_) return;
  const QoWord menu = menus_->CreatePopup();
  QoTUiMenuItem* props = nullptr;
  QoTUiMenuItem* tools = nullptr;
  for (auto& [popup, m] : barPopups_) {
    if (Str(popup->label) == "Properties") props = popup;
    if (Str(popup->label) == "Tools") tools = popup;
  }
  AppendPopupItems(menu, props);
  menus_->AppendItem(menu, 0, "", 2, false);
  if (AppendPopupItems(menu, tools) == 0) {
    // nothing of Tools: the separator goes again
    menus_->RemoveItem(menu, 0);
  }
  const uint32_t chosen = menus_->TrackPopup(menu);
  // The choice is a plain identifier, so the popup can be destroyed before the command runs. Zero
  // means that nothing was chosen.
  menus_->DestroyPopup(menu);
  if (chosen) OnCommand(chosen);
}

// Tests the identifier ranges from the highest down. True means that the identifier belongs to
// this view, even if the command was disabled and nothing ran.
bool CPyxView::OnCommand(uint32_t id) {
  if (id >= QO_UI_FIRST_CLASS_ID && id < QO_UI_FIRST_CLASS_ID + classNames_.size()) {
    if (IsNewButtonEnabled(id)) OnNewButton(id);
    return true;
  }
  if (id >= QO_UI_FIRST_WINDOW_ID && id < QO_UI_FIRST_CLASS_ID) {
    QoUiActivateWindowItem(id);
    return true;
  }
  if (id >= QO_UI_FIRST_RUNTIME_ID) {
    // The update has to come first: it sets the command data for the present selection, for
    // example Open or Insert, and RunMenuItem then reads it.
    if (UpdateMenuItem(id)) RunMenuItem(id);
    return true;
  }
  return false;
}

// The prompt has two parts separated by a line break. "Remove" in the popup "Edit" with the object
// Ship1 selected gives "Remove \nEdit for Ship1". Without a current name the last part of the
// current path is used.
std::string CPyxView::CommandPrompt(uint32_t id) {
  if (id >= QO_UI_FIRST_CLASS_ID && id < QO_UI_FIRST_CLASS_ID + classNames_.size())
    return "Create New " + classNames_[id - QO_UI_FIRST_CLASS_ID];
  if (id < QO_UI_FIRST_RUNTIME_ID) return "";
  if (id >= nextId_) return "Ready";
  auto found = ids_.find(id);
  if (found == ids_.end()) return "";
  QoTUiMenuItem* item = found->second;
  std::string p = Str(item->label) + " \n";
  const std::string parent = item->parent ? Str(item->parent->label) : "";
  if (parent != "Window" && parent != "Help") p += parent;
  if (item->type != 2 && !curName_.empty())
    p += " for " + curName_;
  else if (item->type != 2 && !curPath_.empty())
    p += " for " + curPath_.substr(curPath_.rfind('/') + 1);
  return p;
}

// ---- computed sub-menus
void QoUiRebuildMenus() {
  CPyxView* v = QoUiBrowserView();
  QoTList* popups = QoUiMenuPopupList();
  if (!v || !popups) return;
  CMenuView* menus = v->Menus();
  for (int32_t i = 0; i < popups->count; ++i) {
    auto* popup = static_cast<QoTUiMenuItem*>(popups->entries[i]);
    if (!popup->update) continue;
    popup->placement = 4;
    QoErr e = 0;
    // The maps hold plain pointers to the items, so the entries go before the list is cleared.
    // ForgetId also returns the identifiers for use by the new items.
    for (int32_t k = 0; k < SubCount(popup); ++k) {
      QoTUiMenuItem* old = Sub(popup, k);
      if (old->commandId) {
        QoUiMenuMapRemove(static_cast<uint32_t>(old->commandId));
        v->ForgetId(static_cast<uint32_t>(old->commandId));
      }
    }
    if (popup->subItems) QoUtListClear(popup->subItems, e);
    if (menus && popup->menuObject) menus->ClearPopup(popup->menuObject);
    QoWord parentMenu = popup->parent ? popup->parent->menuObject : 0;
    if (menus && popup->menuObject) menus->EnableSubPopup(parentMenu, popup->menuObject, false);
    // The callback returns a list as a machine word, or 0 for nothing to show. This function owns
    // the list from here on and deletes it on both paths.
    auto* fresh = reinterpret_cast<QoTList*>(popup->update(popup, e));
    if (e || !fresh || fresh->count == 0) {
      if (fresh) QoUtListDelete(fresh, e);
      continue;
    }
    popup->placement = 0;
    for (int32_t k = 0; k < fresh->count; ++k) {
      auto* item = static_cast<QoTUiMenuItem*>(fresh->entries[k]);
      item->parent = popup;
      QoUtListAddEntry(item, popup->subItems, e);
      v->AppendComputed(item, popup->menuObject);
    }
    // Shallow, because the items now belong to popup->subItems; just the temporary list goes.
    QoUtListDeleteShallow(fresh, e);
    if (menus && popup->menuObject) menus->EnableSubPopup(parentMenu, popup->menuObject, true);
  }
  v->BuildAccelerators();
}

void CPyxView::ForgetId(uint32_t id) {
  // Only an identifier that was really registered is given back, so a second call cannot put it up
  // for reuse while a new item holds it.
  if (ids_.erase(id)) freeIds_.insert(id);
  if (menus_) menus_->RemoveItem(0, id);
}

// Unlike FillPopup, this gives hidden items no identifier. The list is computed again at the next
// rebuild, which picks up a changed advanced setting.
void CPyxView::AppendComputed(QoTUiMenuItem* item, QoWord menu) {
  QoTPyxApp* a = QoPyxGetApp();
  const bool advanced = a && a->browser.advancedMenuItems;
  if ((item->advanced && !advanced) || item->placement == 5) return;
  const uint32_t id = TakeRuntimeId();
  if (!id) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                "Menu item \"%s\" is left out: no command identifier is free below %u",
                Str(item->label).c_str(), static_cast<unsigned>(QO_UI_FIRST_WINDOW_ID));
    return;
  }
  item->commandId = id;
  ids_[id] = item;
  QoUiMenuMapSet(id, item);
  if (menus_ && menu) AppendEntry(item, menu);
}

// ---- the external applications
QoWord QoUiRunExternalApp(uint32_t, QoWord commandLine, QoTUiMenuItem* item) {
  auto* cmd = reinterpret_cast<const char*>(commandLine);
  if (!cmd || !*cmd) return 0;
  QoErr e = 0;
  // the user's own command line: running it is what the item is for
  QoUtRunCommand(cmd, e);
  if (e)
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, __FILE__, __LINE__,
                "The external application \"%s\" could not be started: %s",
                item && item->label ? item->label : "", cmd);
  return e ? 0 : 1;
}

// Adds the popup to the item tree and not to the native menus, so it must run before BuildMenuBar
// for its items to get identifiers. With no applications listed the tree stays unchanged.
void QoUiBuildExternalAppsMenu(QoTPyxApp* app, QoTUiMenuItem* menu) {
  if (!app || !menu || !app->extApps || app->extApps->count <= 0) return;
  const char* all[] = {"All"};
  QoErr e = 0;
  QoTUiMenuItem t;
  QoUiMenuItemInit(&t, QO_MENU_KIND_COMMAND, e);
  t.label = const_cast<char*>("External Apps");
  t.parent = menu;
  t.type = QO_MENU_POPUP;
  // The local t is just a template. The children need the returned item as their parent, which is
  // why the popup is added first.
  QoTUiMenuItem* sub = QoUiMenuAddItem(&t, all, 1, e);
  if (!sub || e) return;
  for (int32_t i = 0; i < app->extApps->count; ++i) {
    auto* x = static_cast<const QoTExtApp*>(app->extApps->entries[i]);
    if (!x || !x->name || !x->command) continue;
    QoTUiMenuItem c;
    QoUiMenuItemInit(&c, QO_MENU_KIND_COMMAND, e);
    c.label = x->name;
    c.parent = sub;
    c.command = QoUiRunExternalApp;
    // The pointer is stored, not the text, so the record in extApps has to live as long as the
    // menu item.
    c.commandData = reinterpret_cast<QoWord>(x->command);
    QoUiMenuAddItem(&c, all, 1, e);
  }
  QoTUiMenuItem sep;
  QoUiMenuItemInit(&sep, QO_MENU_KIND_SEPARATOR, e);
  sep.label = const_cast<char*>("ExtAppsSep");
  sep.parent = menu;
  sep.type = QO_MENU_SEPARATOR;
  QoUiMenuAddItem(&sep, all, 1, e);
}
