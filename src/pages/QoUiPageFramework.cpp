#include "pages/QoUiPageFramework.h"

#include <algorithm>
#include <cstring>

#include "core/QoUtObject.h"

namespace {

// Page messages may be answered by an extension's table as well as the class's: they are
// simply sent, and "no handler" (42) means the object does not answer.
QoWord Ask(const std::string& path, const std::string& msg, QoWord arg, QoErr& err) {
  return ExecFirst(path.c_str(), QO_LOCAL, msg.c_str(), arg, err);
}

// The pages attached now, for QoUiUpdatePageOf.
std::vector<CQoPropertyPage*>& Live() {
  static std::vector<CQoPropertyPage*> pages;
  return pages;
}
void Forget(CQoPropertyPage* page) {
  auto& l = Live();
  l.erase(std::remove(l.begin(), l.end(), page), l.end());
}

}  // namespace

void QoUiUpdatePageOf(const void* valueBlock) {
  if (!valueBlock) return;
  for (CQoPropertyPage* p : Live())
    if (p->ValueBlock(0) == valueBlock && p->Widgets()) p->Widgets()->UpdateAll();
}

CQoPropertyPage* QoUiFindSiblingPage(const char* name, const CQoPropertyPage* page) {
  if (!name || !page) return nullptr;
  for (CQoPropertyPage* p : Live())
    if (p != page && p->Host() == page->Host() && p->Desc().page == name &&
        p->Desc().tab == page->Desc().tab && p->Objects() == page->Objects())
      return p;
  return nullptr;
}

std::string QoUiPageMessage(const char* verb, const QoTUiPageDesc& d) {
  std::string m = std::string("Ui") + verb;
  if (!(d.flags & QO_UI_PAGE_STANDALONE)) m += d.tab;
  return m + d.page;
}

// ---- the page
CQoPropertyPage::CQoPropertyPage(QoTUiPageDesc desc, const std::vector<std::string>& objects,
                                 CPyxSheetHost* host)
    : desc_(std::move(desc)), objects_(objects), host_(host), flags_(desc_.flags) {}

CQoPropertyPage::~CQoPropertyPage() { Free(); }

bool CQoPropertyPage::Layout() {
  const std::string msg = QoUiPageMessage("Layout", desc_);
  const std::string obj = objects_.empty() ? "" : objects_.front();
  QoErr e = 0;
  auto* l = obj.empty() ? nullptr
                        : reinterpret_cast<const QoTUiLayout*>(
                              Ask(obj, msg, reinterpret_cast<QoWord>(&desc_), e));
  if (!l || e) {
    if (host_)
      host_->ShowErrorPage(desc_.page, "The page " + desc_.page + " has no layout (" + msg + ")",
                           obj);
    return false;
  }
  layout_ = *l;
  // flags 1, 2 and 4 are carried; 64 from the layout drops the page
  flags_ |= layout_.flags & (QO_UI_PAGE_DONE | 1 | 2 | 4);
  return true;
}

bool CQoPropertyPage::Attach() {
  if (Done()) return false;
  const std::string msg = QoUiPageMessage("Init", desc_);
  const size_t n =
      (flags_ & QO_UI_PAGE_ONE_RECORD) ? std::min<size_t>(1, objects_.size()) : objects_.size();
  for (size_t i = 0; i < n; ++i) {
    QoTUiInitArg arg{0, desc_.argument, 0, &objects_, this, 0};
    QoErr e = 0;
    auto* rec =
        reinterpret_cast<QoTUiPageRec*>(Ask(objects_[i], msg, reinterpret_cast<QoWord>(&arg), e));
    if (e || !rec) {
      // no record and no error: the page refused to open and has told the user why in its
      // own message; a second window saying the same would only repeat it
      if (e && host_)
        host_->ShowErrorPage(
            desc_.page, "The page " + desc_.page + " could not be made (" + msg + ")", objects_[i]);
      return false;
    }
    rec->framework = reinterpret_cast<QoWord>(this);
    records_.emplace_back(objects_[i], rec);
  }
  if (records_.empty()) return false;
  // the first object's value block is the one the controls show
  resolved_ = layout_.bindings;
  char* block = static_cast<char*>(records_.front().second->valueBlock);
  for (QoTUiWidget& w : resolved_)
    w.desc = block ? block + reinterpret_cast<uintptr_t>(w.desc) : nullptr;
  // A group title or caption bound without a descriptor of its own has the block's first
  // member's place, which a control of another kind has: it is the layout's alone, and loading
  // it would read that control's descriptor as its text (and hide it with that control).
  for (QoTUiWidget& w : resolved_) {
    if (w.Kind() != QO_UI_GROUP && w.Kind() != QO_UI_STATIC) continue;
    for (const QoTUiWidget& o : resolved_)
      if (&o != &w && o.desc == w.desc && o.Kind() != w.Kind()) {
        w.desc = nullptr;
        break;
      }
  }
  widgets_ = std::make_unique<CQoWidgetList>(host_ ? host_->PageHost(this) : nullptr, block);
  widgets_->AddAll(resolved_);
  if (layout_.dialogInit) layout_.dialogInit(this, records_.front().first.c_str(), block);
  Live().push_back(this);
  MarkDifferences();
  return true;
}

int32_t CQoPropertyPage::Bind(uint32_t kind, void* desc, const std::string& caption,
                              int32_t count) {
  int32_t id = 1;
  for (const QoTUiWidget& w : resolved_) id = std::max(id, w.id + std::max(1, w.count));
  QoTUiWidget w{kind, id, std::max(1, count), desc, caption};
  resolved_.push_back(w);
  if (widgets_) widgets_->Add(w);
  return id;
}

void* CQoPropertyPage::ValueBlock(size_t object) const {
  return object < records_.size() ? records_[object].second->valueBlock : nullptr;
}

// Several objects: an edit field whose values differ shows "Not Equal" until committed.
void CQoPropertyPage::MarkDifferences() {
  if (records_.size() < 2) return;
  for (const QoTUiWidget& w : layout_.bindings) {
    if (w.Kind() != QO_UI_EDIT) continue;
    const uintptr_t off = reinterpret_cast<uintptr_t>(w.desc);
    auto* first =
        reinterpret_cast<QoTUiEdit*>(static_cast<char*>(records_[0].second->valueBlock) + off);
    for (size_t i = 1; i < records_.size(); ++i) {
      auto* other =
          reinterpret_cast<QoTUiEdit*>(static_cast<char*>(records_[i].second->valueBlock) + off);
      if (other->value != first->value || other->text != first->text) {
        first->multi = QO_UI_MULTI_DIFFER;
        first->state.refresh = 1;
        break;
      }
    }
  }
}

void CQoPropertyPage::CopyCommitted() {
  if (records_.size() < 2) return;
  for (const QoTUiWidget& w : layout_.bindings) {
    if (w.Kind() != QO_UI_EDIT) continue;
    const uintptr_t off = reinterpret_cast<uintptr_t>(w.desc);
    auto* first =
        reinterpret_cast<QoTUiEdit*>(static_cast<char*>(records_[0].second->valueBlock) + off);
    // an unchanged single-object value is the first block's own: nothing to copy
    if (first->multi != QO_UI_MULTI_COMMITTED) continue;
    for (size_t i = 1; i < records_.size(); ++i) {
      auto* other =
          reinterpret_cast<QoTUiEdit*>(static_cast<char*>(records_[i].second->valueBlock) + off);
      other->value = first->value;
      other->text = first->text;
    }
  }
}

void CQoPropertyPage::Select() {
  // whatever map pick an earlier page asked for ends before this page asks for its own
  if (!objects_.empty()) {
    QoErr ce = 0;
    ExecFirst(objects_.front().c_str(), QO_UPLOCAL, "ClearMapCtrl", 0, ce);
  }
  const std::string msg = QoUiPageMessage("TabSelect", desc_);
  for (auto& [obj, rec] : records_) {
    QoErr e = 0;
    Ask(obj, msg, reinterpret_cast<QoWord>(rec), e);
  }
  if (widgets_) {
    widgets_->RefreshAll();
    widgets_->UpdateAll();
  }
}

void CQoPropertyPage::Deselect() {
  const std::string msg = QoUiPageMessage("TabDeselect", desc_);
  for (auto& [obj, rec] : records_) {
    QoErr e = 0;
    Ask(obj, msg, reinterpret_cast<QoWord>(rec), e);
  }
}

bool CQoPropertyPage::Verify() {
  if (widgets_ && !widgets_->CommitEdits()) return false;
  CopyCommitted();
  const std::string msg = QoUiPageMessage("Verify", desc_);
  for (auto& [obj, rec] : records_) {
    QoErr e = 0;
    auto* m =
        reinterpret_cast<const QoTUiMsgLines*>(Ask(obj, msg, reinterpret_cast<QoWord>(rec), e));
    if (e) continue;  // no verify of its own, or a failing one: nothing to hold the page
    // any record is a refusal: the apply stops and the page stays; kind 120 has told its
    // reason itself
    if (m) {
      if (m->kind != 120 && !m->lines.empty() && host_) host_->ShowMessage(*m);
      return false;
    }
  }
  return true;
}

int32_t CQoPropertyPage::Apply() {
  const std::string msg = QoUiPageMessage("Apply", desc_);
  int32_t mask = 0;
  refused_ = false;
  for (auto& [obj, rec] : records_) {
    QoErr e = 0;
    if (flags_ & QO_UI_PAGE_STANDALONE) {
      QoTUiStandaloneArg arg{0, desc_.argument, rec->valueBlock};
      Ask(obj, msg, reinterpret_cast<QoWord>(&arg), e);  // its answer is not merged
      refused_ = refused_ || arg.refused;
      continue;
    }
    mask |= static_cast<int32_t>(Ask(obj, msg, reinterpret_cast<QoWord>(rec), e));
    if (flags_ & QO_UI_PAGE_ONE_RECORD) break;
  }
  return mask;
}

void CQoPropertyPage::Free() {
  const std::string msg = QoUiPageMessage("Free", desc_);
  for (auto& [obj, rec] : records_) {
    QoErr e = 0;
    Ask(obj, msg, reinterpret_cast<QoWord>(rec), e);
  }
  records_.clear();
  Forget(this);
  widgets_.reset();
}

// ---- the sheet
CPyxSheet::CPyxSheet(const std::vector<std::string>& objects, const std::string& tab,
                     std::vector<QoTUiPageDesc> pages, CPyxSheetHost* host)
    : objects_(objects), tab_(tab), descs_(std::move(pages)), host_(host) {}

CPyxSheet::~CPyxSheet() { Close(); }

bool CPyxSheet::Open(const std::string& active) {
  if (descs_.empty()) return false;
  for (const QoTUiPageDesc& d : descs_) {
    auto page = std::make_unique<CQoPropertyPage>(d, objects_, host_);
    if (!page->Layout()) continue;  // its error page stands in its place
    if (!page->Attach()) continue;  // flag 64 from the layout: done, not shown
    pages_.push_back(std::move(page));
  }
  // only the page in front is selected
  active_ = 0;
  for (size_t i = 0; i < pages_.size() && !active.empty(); ++i)
    if (pages_[i]->Desc().page == active) {
      active_ = i;
      break;
    }
  if (!pages_.empty()) pages_[active_]->Select();
  return true;
}

void CPyxSheet::SelectPage(size_t i) {
  if (i >= pages_.size() || i == active_) return;
  pages_[active_]->Deselect();
  active_ = i;
  pages_[active_]->Select();
}

bool CPyxSheet::Apply() {
  if (closed_) return false;
  // every page verifies before any applies; a message keeps its page in front
  for (size_t i = 0; i < pages_.size(); ++i)
    if (!pages_[i]->Verify()) {
      SelectPage(i);
      return false;
    }
  int32_t mask = 0;
  bool refused = false, touched = false;
  for (auto& p : pages_) {
    touched = touched || (p->Widgets() && p->Widgets()->Touched());
    mask |= p->Apply();
    refused = refused || p->Refused();
  }
  lastMask_ = mask;
  const std::string sheetMsg = "UiApplySheet" + tab_;
  for (const std::string& obj : objects_) {
    QoErr e = 0;
    Ask(obj, sheetMsg, static_cast<QoWord>(mask), e);
    if (e == QO_ERR_NO_HANDLER) QoUiApplyUpdateMask(obj.c_str(), mask, e);
    // a page the user changed, or that changed its object (it asks for an update), leaves the
    // scenario unsaved
    QoErr ce = 0;
    if (mask || touched) ExecFirst(obj.c_str(), QO_UPLOCAL, "ChildChanged", 0, ce);
  }
  for (auto& p : pages_)
    if (p->Widgets()) {
      p->Widgets()->RefreshAll();
      p->Widgets()->UpdateAll();
      if (!refused) p->Widgets()->Untouch();
    }
  return !refused;  // a page that failed and said so keeps the sheet open (OK does not close it)
}

bool CPyxSheet::Ok() {
  if (!Apply()) return false;
  Close();
  return true;
}

void CPyxSheet::Close() {
  if (closed_) return;
  closed_ = true;
  if (active_ < pages_.size()) pages_[active_]->Deselect();
  for (auto& p : pages_) p->Free();
  pages_.clear();
}

void CPyxSheet::Help() {
  if (!host_ || pages_.empty() || objects_.empty()) return;
  // a stand-alone page answers its help without the tab's name
  const QoTUiPageDesc& d = pages_[active_]->Desc();
  host_->Help(objects_.front(), (d.flags & QO_UI_PAGE_STANDALONE) ? std::string() : tab_, d.page);
}

void CPyxSheet::ObjectRemoved(const std::string& path) {
  // closed while the objects still exist, so that each page frees its records itself
  (void)path;
  Close();
}

void QoUiToolDialogRequest(const char* path, const char* tool, QoWord parent, QoWord request,
                           QoErr& err) {
  err = 0;
  if (!path || !tool || !*tool) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  // {target path, window kind (a tool for that object alone), name, parent window, request}
  constexpr QoWord kToolForObject = 1003;
  const QoWord arg[5] = {reinterpret_cast<QoWord>(path), kToolForObject,
                         reinterpret_cast<QoWord>(tool), parent, request};
  ExecFirst("/", QO_DOWN, "UiDisplayDlg", reinterpret_cast<QoWord>(arg), err);
}
