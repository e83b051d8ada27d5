/*
 * Carries values between the descriptors of a page's value block and the window controls the host
 * hands out by identifier. Going out, UpdateAll passes each binding to Load, which works only
 * where the descriptor's refresh flag is 1 and clears it. Coming back, ReadBack stores what the
 * user did to one control, runs the descriptor's change callback on the value block, then calls
 * UpdateAll so that whatever the callback marked appears. CommitEdits collects edit fields not yet
 * read back, before a page verifies. The refresh flag is the link between both directions: a
 * descriptor changed without it stays unseen.
 */
#include "pages/QoUiWidgetList.h"

#include <algorithm>

// Answers null for a binding without a descriptor or of a kind not listed; RefreshAll and Load
// both take that as nothing to do. CQoPropertyPage::Attach relies on it when it clears the
// descriptor of a caption that belongs to the layout alone.
QoTUiWidgetState* QoUiWidgetStateOf(const QoTUiWidget& w) {
  if (!w.desc) return nullptr;
  // every descriptor begins with its QoTUiWidgetState
  switch (w.Kind()) {
    case QO_UI_CHECK:
      return &static_cast<QoTUiCheck*>(w.desc)->state;
    case QO_UI_RADIO:
      return &static_cast<QoTUiRadio*>(w.desc)->state;
    case QO_UI_CHOICE:
    case QO_UI_CHOICE2:
      return &static_cast<QoTUiChoice*>(w.desc)->state;
    case QO_UI_EDIT:
    case QO_UI_TEXT:
      return &static_cast<QoTUiEdit*>(w.desc)->state;
    case QO_UI_BUTTON:
    case QO_UI_DIALOG_BUTTON:
    case QO_UI_TOOL_BUTTON:
      return &static_cast<QoTUiButton*>(w.desc)->state;
    case QO_UI_LIST:
    case QO_UI_LIST_VIEW:
    case QO_UI_TREE:
      return &static_cast<QoTUiList*>(w.desc)->state;
    case QO_UI_STATIC:
    case QO_UI_STATIC_VALUE:
    case QO_UI_GROUP:
      return &static_cast<QoTUiStatic*>(w.desc)->state;
    case QO_UI_FILE:
      return &static_cast<QoTUiFile*>(w.desc)->state;
    case QO_UI_SLIDER:
      return &static_cast<QoTUiSlider*>(w.desc)->state;
    case QO_UI_DRAWING:
      return &static_cast<QoTUiDrawing*>(w.desc)->state;
    default:
      return nullptr;
  }
}

// The map holds an index, not a pointer, because bindings_ may move its elements as it grows. With
// a repeated identifier the later binding is the one Find answers, while the earlier one is still
// loaded by UpdateAll.
void CQoWidgetList::Add(const QoTUiWidget& w) {
  byId_[w.id] = bindings_.size();
  bindings_.push_back(w);
}

void CQoWidgetList::AddAll(const QoTUiBindingList& list) {
  for (const QoTUiWidget& w : list) Add(w);
}

// An exact identifier wins; otherwise the radio groups are searched by range. A group with id 10
// and count 3 is found directly for 10 and by range for 11 and 12. The pointer goes into
// bindings_, so it must not be kept across an Add.
QoTUiWidget* CQoWidgetList::Find(int32_t id) {
  auto it = byId_.find(id);
  if (it != byId_.end()) return &bindings_[it->second];
  // a radio button of a group
  for (QoTUiWidget& w : bindings_)
    if (w.Kind() == QO_UI_RADIO && id >= w.id && id < w.id + w.count) return &w;
  return nullptr;
}

// Only marks the descriptors; the controls change at the next UpdateAll.
void CQoWidgetList::RefreshAll() {
  for (const QoTUiWidget& w : bindings_)
    if (QoTUiWidgetState* s = QoUiWidgetStateOf(w)) s->refresh = 1;
}

// The count is of refresh requests taken, including those of hidden widgets and of widgets whose
// control the host does not have.
int CQoWidgetList::UpdateAll() {
  int n = 0;
  for (const QoTUiWidget& w : bindings_) n += Load(w) ? 1 : 0;
  return n;
}

bool CQoWidgetList::Load(const QoTUiWidget& w) {
  QoTUiWidgetState* s = QoUiWidgetStateOf(w);
  if (!s || s->refresh != 1 || !host_) return false;
  // Cleared before any control is looked up, so a request is used up even when the control is
  // missing or hidden. Without a host the function has already returned and the request stays
  // pending.
  s->refresh = 0;
  const int count = w.Kind() == QO_UI_RADIO ? std::max(1, w.count) : 1;
  for (int i = 0; i < count; ++i) {
    CQoControl* c = host_->Control(w.id + i);
    if (!c) continue;
    if (!s->shown) {
      c->SetShown(false);
      continue;
    }
    c->SetShown(true);
    c->SetEnabled(!w.AlwaysDisabled() && !s->disabled);
  }
  // A hidden widget gets no content. Whoever shows it again must set refresh along with shown, or
  // neither its visibility nor its value reaches the control.
  if (!s->shown) return true;
  CQoControl* c = host_->Control(w.id);
  if (!c) return true;
  switch (w.Kind()) {
    case QO_UI_CHECK: {
      auto* d = static_cast<QoTUiCheck*>(w.desc);
      c->SetThreeState(d->threeState != 0);
      if (!d->label.empty()) c->SetText(d->label);
      // The third state takes precedence over value, which is ignored until ReadBack has ended the
      // three-state mode.
      c->SetCheck(d->threeState ? 2 : d->value ? 1 : 0);
      break;
    }
    case QO_UI_RADIO: {
      auto* d = static_cast<QoTUiRadio*>(w.desc);
      // a value past the end checks the last button, a negative one the first
      const int on = std::clamp(d->value, 0, std::max(1, w.count) - 1);
      for (int i = 0; i < std::max(1, w.count); ++i)
        if (CQoControl* b = host_->Control(w.id + i)) b->SetCheck(i == on ? 1 : 0);
      break;
    }
    case QO_UI_CHOICE:
    case QO_UI_CHOICE2: {
      auto* d = static_cast<QoTUiChoice*>(w.desc);
      std::vector<std::string> texts;
      for (const auto& it : d->items) texts.push_back(it.text);
      c->SetItems(texts);
      // Extras are sent only if some item has an extra of 1, but then for every item, so that
      // their positions match those of the texts.
      if (std::any_of(d->items.begin(), d->items.end(),
                      [](const QoTUiChoiceItem& i) { return i.extra == 1; })) {
        std::vector<int32_t> extras;
        for (const auto& it : d->items) extras.push_back(it.extra);
        c->SetItemExtras(extras);
      }
      c->SetCurrent(d->selected);
      break;
    }
    case QO_UI_EDIT: {
      auto* d = static_cast<QoTUiEdit*>(w.desc);
      c->SetReadOnly(!d->editable);
      c->SetText(QoUiEditFormat(*d));
      break;
    }
    case QO_UI_TEXT: {
      auto* d = static_cast<QoTUiEdit*>(w.desc);
      c->SetReadOnly(!d->editable);
      c->SetText(d->text);
      break;
    }
    case QO_UI_BUTTON:
    case QO_UI_DIALOG_BUTTON:
    case QO_UI_TOOL_BUTTON:
      c->SetText(static_cast<QoTUiButton*>(w.desc)->label);
      break;
    case QO_UI_FILE:
      c->SetText(static_cast<QoTUiFile*>(w.desc)->label);
      break;
    case QO_UI_STATIC:
    case QO_UI_STATIC_VALUE:
    case QO_UI_GROUP: {
      auto* d = static_cast<QoTUiStatic*>(w.desc);
      if (!d->text.empty()) c->SetText(d->text);
      break;
    }
    case QO_UI_LIST:
    case QO_UI_TREE: {
      auto* d = static_cast<QoTUiList*>(w.desc);
      if (w.Kind() == QO_UI_TREE && d->objTree) {
        c->SetTree(d->nodes, d->rebuild != 0);
        d->rebuild = 0;
        std::vector<int> sel;
        // Rows are positions in the list QoUiObjTreeNodes makes of the tree. ReadRows uses the
        // same call, so both directions number the nodes alike.
        const auto all = QoUiObjTreeNodes(d->nodes);
        for (size_t i = 0; i < all.size(); ++i)
          if (all[i]->selected) sel.push_back(static_cast<int>(i));
        c->SetSelectedRows(sel);
        break;
      }
      std::vector<std::string> texts;
      int widest = 0;
      for (const auto& r : d->rows) {
        texts.push_back(r.columns.empty() ? "" : r.columns.front());
        widest = std::max(widest, c->TextWidth(texts.back()));
      }
      c->SetItems(texts);
      // Multiplied before dividing, as the arithmetic is in integers: a widest text of 125 gives
      // 100.
      c->SetHorizontalExtent(widest * 8 / 10);
      std::vector<int> sel;
      if (d->multiple) {
        for (size_t i = 0; i < d->rows.size(); ++i)
          if (d->rows[i].selected) sel.push_back(static_cast<int>(i));
      } else if (d->current >= 1) {
        // current counts from 1, and anything below 1 means no row: a current of 3 selects row 2.
        sel.push_back(d->current - 1);
      }
      c->SetSelectedRows(sel);
      break;
    }
    case QO_UI_LIST_VIEW: {
      auto* d = static_cast<QoTUiList*>(w.desc);
      // Rows are sent again only when rebuild is set; a refresh alone updates just the selection.
      // Code that changes the rows must set both flags.
      if (d->rebuild) {
        d->rebuild = 0;
        // the columns go in once per binding
        if (!columnsMade_[w.desc]) {
          for (size_t i = 0; i < d->columns.size(); ++i) {
            const QoTUiListColumn& col = d->columns[i];
            // A positive width is a number of characters, measured as that many "x"; otherwise the
            // title's own width plus 15 is used.
            const int width = col.width > 0
                                  ? c->TextWidth(std::string(static_cast<size_t>(col.width), 'x'))
                                  : c->TextWidth(col.title) + 15;
            c->InsertColumn(static_cast<int>(i), col.title, width, col.align);
          }
          columnsMade_[w.desc] = true;
        }
        std::vector<std::vector<std::string>> rows;
        rows.reserve(d->rows.size());
        for (const auto& r : d->rows) rows.push_back(r.columns);
        c->SetRows(rows);
      }
      std::vector<int> sel;
      for (size_t i = 0; i < d->rows.size(); ++i)
        if (d->rows[i].selected) sel.push_back(static_cast<int>(i));
      c->SetSelectedRows(sel);
      break;
    }
    case QO_UI_DRAWING:
      c->SetDrawing(static_cast<QoTUiDrawing*>(w.desc));
      break;
    case QO_UI_SLIDER: {
      auto* d = static_cast<QoTUiSlider*>(w.desc);
      int lo = 0, hi = 0;
      const int pos = QoUiSliderPosition(*d, lo, hi);
      c->SetRange(lo, hi);
      c->SetPosition(pos);
      break;
    }
    default:
      break;
  }
  return true;
}

// Answers 1 when the text was taken or there was nothing to commit, 0 when it was refused. It runs
// the change callback itself, which is why ReadBack leaves its own callback null for this kind.
int CQoWidgetList::ReadEdit(QoTUiWidget& w, CQoControl* c) {
  auto* d = static_cast<QoTUiEdit*>(w.desc);
  std::string text = c->Text();
  if (text.size() > 1023) text.resize(1023);
  if (d->valueKind != QO_UI_EDIT_TEXT) {
    const size_t a = text.find_first_not_of(" \t");
    text = a == std::string::npos ? "" : text.substr(a);
    // an emptied number field is an entry error, not an empty value
    if (text.empty()) text = "you";
  }
  // "Not Equal" left as it stands commits nothing
  if (d->multi == QO_UI_MULTI_DIFFER && text == "Not Equal") return 1;
  std::vector<std::string> lines = QoUiEditParse(*d, text);
  if (!lines.empty()) {
    if (host_) host_->EntryError(lines);
    // Load ignores a descriptor whose refresh is not 1, so the flag has to be set before the old
    // value can be put back.
    d->state.refresh = 1;
    Load(w);  // the old value comes back
    return 0;
  }
  // COMMITTED is the mark CQoPropertyPage::CopyCommitted looks for when it copies a value to the
  // other objects. A field marked EQUAL keeps that mark.
  d->multi = d->multi == QO_UI_MULTI_EQUAL ? QO_UI_MULTI_EQUAL : QO_UI_MULTI_COMMITTED;
  d->state.refresh = 1;
  if (d->change) d->change(block_);
  return 1;
}

int CQoWidgetList::ReadBack(int32_t id) {
  QoTUiWidget* w = Find(id);
  if (!w || !host_) return 0;
  CQoControl* c = host_->Control(id);
  if (!c) return 0;
  // Set before the value is read, so a refused entry counts as touched too. CPyxSheet::Apply uses
  // this to decide whether to send "ChildChanged" when the update mask is 0.
  touched_ = true;
  int ok = 1;
  QoTUiChangeFn change = nullptr;
  switch (w->Kind()) {
    case QO_UI_CHECK: {
      auto* d = static_cast<QoTUiCheck*>(w->desc);
      // a three-state box becomes a two-state box for good
      if (d->threeState) {
        d->threeState = 0;
        c->SetThreeState(false);
      }
      d->value = c->Check() == 1 ? 1 : 0;
      change = d->change;
      break;
    }
    case QO_UI_RADIO: {
      auto* d = static_cast<QoTUiRadio*>(w->desc);
      // The button's distance from the first of its group: in a group starting at 20, button 22
      // gives 2.
      d->value = id - w->id;
      change = d->change;
      break;
    }
    case QO_UI_CHOICE:
    case QO_UI_CHOICE2: {
      auto* d = static_cast<QoTUiChoice*>(w->desc);
      const int cur = c->Current();
      // The temporary item is the last one and goes once another is picked: with four items,
      // picking index 1 leaves three and reloads the control. The range check below then works on
      // the shortened list.
      if (d->temporary && cur >= 0 && cur != static_cast<int>(d->items.size()) - 1) {
        d->items.pop_back();
        d->temporary = false;
        d->state.refresh = 1;
      }
      if (cur >= 0 && cur < static_cast<int>(d->items.size())) d->selected = cur;
      if (w->Kind() == QO_UI_CHOICE2) d->state.refresh = 1;
      change = d->change;
      break;
    }
    case QO_UI_EDIT:
      ok = ReadEdit(*w, c);
      break;
    case QO_UI_TEXT: {
      auto* d = static_cast<QoTUiEdit*>(w->desc);
      d->text = c->Text();
      change = d->change;
      break;
    }
    case QO_UI_BUTTON:
      change = static_cast<QoTUiButton*>(w->desc)->change;
      break;
    case QO_UI_DIALOG_BUTTON:
    case QO_UI_TOOL_BUTTON: {
      auto* d = static_cast<QoTUiButton*>(w->desc);
      // The order is before, open, after, then change; change runs even if before stopped the
      // opening.
      if (!d->page.empty())
        OpenRequested(d->page, d->before, d->after, w->Kind() == QO_UI_TOOL_BUTTON, d);
      change = d->change;
      break;
    }
    case QO_UI_LIST:
    case QO_UI_LIST_VIEW:
    case QO_UI_TREE: {
      auto* d = static_cast<QoTUiList*>(w->desc);
      ReadRows(d, c);
      change = d->change;
      break;
    }
    case QO_UI_FILE: {
      auto* d = static_cast<QoTUiFile*>(w->desc);
      QoUiFileChosen(*d, host_->ChooseFiles(*d), block_);
      break;
    }
    case QO_UI_SLIDER: {
      auto* d = static_cast<QoTUiSlider*>(w->desc);
      d->value = QoUiSliderValue(*d, c->Position());
      change = d->change;
      break;
    }
    default:
      return 0;
  }
  // The callback comes before UpdateAll so that the descriptors it marks are loaded in the same
  // pass.
  if (change) change(block_);
  UpdateAll();
  return ok;
}

void CQoWidgetList::ReadRows(QoTUiList* d, CQoControl* c) {
  const std::vector<int> sel = c->SelectedRows();
  if (d->objTree) {
    // each node's changed flag takes its old selected flag; the selected nodes get both
    const auto all = QoUiObjTreeNodes(d->nodes);
    for (QoTUiObjTreeNode* n : all) {
      n->changed = n->selected;
      n->selected = 0;
    }
    for (int i : sel)
      if (i >= 0 && i < static_cast<int>(all.size())) all[i]->selected = all[i]->changed = 1;
    if (!sel.empty()) d->current = sel.back() + 1;
    return;
  }
  // Afterwards changed is set on rows selected before or now. If row 1 was selected and the user
  // picks row 2, row 1 has only changed set, and row 2 has both flags.
  for (auto& r : d->rows) {
    r.changed = r.selected;
    r.selected = 0;
  }
  for (int i : sel)
    if (i >= 0 && i < static_cast<int>(d->rows.size()))
      d->rows[i].selected = d->rows[i].changed = 1;
  // Stored counting from 1, as Load expects; with several rows it is the last one reported. An
  // empty selection leaves current as it was.
  if (!sel.empty()) d->current = sel.back() + 1;
}

bool CQoWidgetList::OpenRequested(const std::string& name, QoTUiChangeFn before,
                                  QoTUiChangeFn after, bool tool, const QoTUiButton* button) {
  // Only an answer of exactly 1 from before lets the opening go on; otherwise after is not run
  // either.
  if (!host_ || (before && before(block_) != 1)) return false;
  if (tool)
    host_->OpenTool(name);
  else if (button)
    host_->OpenSubPage(*button);
  if (after) after(block_);
  return true;
}

int CQoWidgetList::DoubleClick(int32_t id) {
  QoTUiWidget* w = Find(id);
  if (!w || (w->Kind() != QO_UI_LIST && w->Kind() != QO_UI_TREE) || !host_) return 0;
  CQoControl* c = host_->Control(id);
  if (!c) return 0;
  auto* d = static_cast<QoTUiList*>(w->desc);
  // The selection is stored first, so that the tool or the callback works on the row just clicked.
  // A named tool takes precedence over the doubleClick callback.
  ReadRows(d, c);
  if (!d->tool.empty())
    OpenRequested(d->tool, d->before, d->after, true, nullptr);
  else if (d->doubleClick)
    d->doubleClick(block_);
  UpdateAll();
  return 1;
}

// Goes on after a refused field, so every wrong entry is reported and restored in one pass.
// CQoPropertyPage::Verify calls it ahead of CopyCommitted, which needs the marks ReadEdit leaves.
bool CQoWidgetList::CommitEdits() {
  bool ok = true;
  for (QoTUiWidget& w : bindings_) {
    if (w.Kind() != QO_UI_EDIT) continue;
    auto* d = static_cast<QoTUiEdit*>(w.desc);
    if (!d->state.shown || !d->editable) continue;
    CQoControl* c = host_ ? host_->Control(w.id) : nullptr;
    // Text equal to the formatted value was not edited; skipping it avoids running change
    // callbacks and marking the page touched for nothing.
    if (!c || c->Text() == QoUiEditFormat(*d)) continue;
    touched_ = true;
    if (!ReadEdit(w, c)) ok = false;
  }
  return ok;
}
