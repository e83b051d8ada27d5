/*
 * Backs the "PreOldTle" page, which edits a TLE file path and a cut-off time held in the
 * requester's criteria. Init fills a new block from them, splitting the path so that the edit
 * shows the bare name while the file button keeps the folder. Apply joins the two again and writes
 * path and time back through the request pointer kept in the block, so the request must still
 * exist then.
 */
#include "pages/reports/QoUiRpPreTle.h"

#include <cstddef>

#include "objects/scenario/QoScReport.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "time/QoUtDateText.h"

namespace {

constexpr int32_t kDateDimension = 2;

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | 2;
    using qouipage::At;
    // The offsets are those of QoTUiRpPreTle, so the block InitH makes has to be of exactly that
    // type.
    x.bindings = {
        {QO_UI_STATIC, 1, 1, At(offsetof(QoTUiRpPreTle, fileLabel)), ""},
        {QO_UI_EDIT, 2, 1, At(offsetof(QoTUiRpPreTle, fileName)), ""},
        {QO_UI_FILE, 3, 1, At(offsetof(QoTUiRpPreTle, fileButton)), ""},
        {QO_UI_STATIC, 4, 1, At(offsetof(QoTUiRpPreTle, timeLabel)), ""},
        {QO_UI_EDIT, 5, 1, At(offsetof(QoTUiRpPreTle, criteriaTime)), ""},
    };
    return x;
  }();
  return l;
}

// The cast is unchecked: data must be null or point to a QoTRpOldTleCriteria. On null, InitH
// starts with an empty path and time 0, and ApplyH writes nothing.
QoTRpOldTleCriteria* CriteriaOf(const QoTRpSvcRequest* r) {
  return r ? static_cast<QoTRpOldTleCriteria*>(r->data) : nullptr;
}

QoWord InitH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* b = new QoTUiRpPreTle;
  b->request = a ? reinterpret_cast<QoTRpSvcRequest*>(a->argument) : nullptr;
  QoTRpOldTleCriteria* c = CriteriaOf(b->request);
  const std::string path = c ? c->file : "";
  // "/data/tle/a.tce" splits into "/data/tle" and "a.tce"; a path with no separator leaves the
  // folder empty.
  const size_t cut = path.find_last_of("/\\");
  b->fileButton.directory = cut == std::string::npos ? "" : path.substr(0, cut);
  b->fileButton.file = cut == std::string::npos ? path : path.substr(cut + 1);
  b->fileButton.label = "...";
  b->fileButton.title = "TLE File";
  b->fileButton.extensions = {".tce", ".*"};
  b->fileButton.change = QoUiRpPreTleChosen;
  b->fileName.valueKind = QO_UI_EDIT_TEXT;
  b->fileName.name = "TLE File";
  b->fileName.text = b->fileButton.file;
  b->criteriaTime.dimension = kDateDimension;
  b->criteriaTime.fixedUnit = QO_DATE_UTCG;
  b->criteriaTime.name = "Criteria Time";
  b->criteriaTime.value = c ? c->criteriaTime : 0;
  b->criteriaTime.minimum = -9999999999.0;
  b->criteriaTime.maximum = 9999999999.0;
  b->fileLabel.text = "TLE File:";
  b->timeLabel.text = "Out of date before:";
  return qouipage::Record(b);
}

QoWord ApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiRpPreTle*>(a->valueBlock) : nullptr;
  if (QoTRpOldTleCriteria* c = b ? CriteriaOf(b->request) : nullptr) {
    c->file = QoUiRpPreTlePath(*b);
    c->criteriaTime = b->criteriaTime.value;
  }
  return data;
}

using PreOldTleRows = qouipage::PageRows<"PreOldTle">;
const QoTMethod kMethods[] = {
    PreOldTleRows::Layout<Layout>(),
    PreOldTleRows::Init(InitH),
    PreOldTleRows::Apply(ApplyH),
    PreOldTleRows::Free<QoTUiRpPreTle>(),
};

}  // namespace

// Copies only the name, since QoUiRpPreTlePath takes the folder from the button itself.
int32_t QoUiRpPreTleChosen(void* block) {
  auto* b = static_cast<QoTUiRpPreTle*>(block);
  if (!b) return 0;
  b->fileName.text = b->fileButton.file;
  b->fileName.state.refresh = 1;
  return 0;
}

// An empty name gives an empty path even when a folder is set.
std::string QoUiRpPreTlePath(const QoTUiRpPreTle& b) {
  const std::string& name = b.fileName.text;
  if (name.empty()) return "";
  // a typed path stands as it is; a bare name lies in the folder chosen last
  if (name.find_first_of("/\\") != std::string::npos || b.fileButton.directory.empty()) return name;
  std::string dir = b.fileButton.directory;
  // Both "/data" and "/data/" with "a.tce" give "/data/a.tce".
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + name;
}

const QoTMethod* QoUiRpPreTleMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
