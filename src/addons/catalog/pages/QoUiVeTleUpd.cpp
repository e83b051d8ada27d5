/*
 * Lets the user choose, per MSGP4 satellite of the scenario, how its element sets are refreshed,
 * and passes those choices on. `rows` and `satellites.rows` run in parallel by index: the list
 * holds the selection and shown text, `rows` the method and request. Selecting rows loads their
 * common method into the choice; the method and file callbacks write back to the selected rows,
 * and TleUpdRefreshRows then redraws the list and decides which widgets are on. The scenario
 * learns nothing until "Update", which adds one request per row with a method and then has them
 * loaded together.
 */
#include "addons/catalog/pages/QoUiVeTleUpd.h"

#include <cstddef>

#include "addons/catalog/pages/QoUiGdToolPage.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "objects/vehicles/paths/QoVeMsgp4Ext.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/QoUiWnd.h"

namespace {

using qouipage::At;
using B = QoTUiVeTleUpd;
constexpr char kTleUpdHelp[] = "TLE_Update_Tool";
// Indexed by the QO_UI_TLE_ values, so the order must follow that enum. "Not Equal" has to stay
// last, because TleUpdShowMethod leaves it out by cutting the list at three.
const char* const kTleUpdMethods[] = {"Don't Update", "From File", "Online", "Not Equal"};

// An error, a null answer and an answer of zero all count as no, so a satellite that does not know
// the message is simply passed over.
bool TleUpdAnswers(const std::string& sat, const char* message) {
  QoErr e = 0;
  auto* a = reinterpret_cast<const int32_t*>(ExecFirst(sat.c_str(), QO_LOCAL, message, 0, e));
  return !e && a && *a != 0;
}

// The database's default file with its main extension replaced by the update extension.
std::string TleUpdDefaultFile(const QoTGdDatabase* db) {
  // Without a default file, its directory or a main extension there is nothing to derive, and the
  // file edit starts empty.
  if (!db || !db->defDb || !db->defDbDir || db->mainFileExt.empty()) return {};
  const std::string def = db->defDb;
  const std::string ext = db->loaded && db->loaded->fileExt ? db->loaded->fileExt : ".tce";
  // The extension must end the name. With ".xx" as main extension and ".tce" as the other,
  // "cat.xx" gives "cat.tce"; in "cat.xx.bak" it is found at 3, but 3 + 3 is not the length 10, so
  // the result is empty.
  const size_t at = def.rfind(db->mainFileExt);
  if (at == std::string::npos || at + db->mainFileExt.size() != def.size()) return {};
  return std::string(db->defDbDir) + "/" + def.substr(0, at) + ext;
}

// The method items, with "Not Equal" at the end while the selected rows differ.
void TleUpdShowMethod(B* b, int32_t method) {
  // The choice is rebuilt at each call because its length depends on the method: four items for
  // "Not Equal", otherwise three. The method value doubles as the selected index.
  const bool differ = method == QO_UI_TLE_NOT_EQUAL;
  std::vector<std::string> names(kTleUpdMethods, kTleUpdMethods + (differ ? 4 : 3));
  QoUiChoiceInit(&b->method, names, method);
  b->method.change = QoUiVeTleUpdMethod;
  b->method.state.refresh = 1;
}

// Needs at least as many list rows as entries in `rows`, since it indexes both without a check.
// Call it after the method choice has its final selection and disabled state, because the file
// widgets are derived from them.
void TleUpdRefreshRows(B* b) {
  bool any = false;
  for (size_t i = 0; i < b->rows.size(); ++i) {
    const QoTUiVeTleUpdRow& r = b->rows[i];
    b->satellites.rows[i].columns = {r.name, kTleUpdMethods[r.method]};
    b->satellites.rows[i].changed = 1;
    // One row with a method is enough to enable "Update", whether or not that row is selected.
    any = any || r.method != QO_UI_TLE_DONT;
  }
  b->satellites.rebuild = 1;
  b->satellites.state.refresh = 1;
  qogdtool::Enable(b->update.state, any);
  // The disabled state counts too: with no row selected the file widgets stay off.
  const bool fileOn = !b->method.state.disabled && b->method.selected == QO_UI_TLE_FILE;
  qogdtool::Enable(b->fileLabel.state, fileOn);
  qogdtool::Enable(b->fileName.state, fileOn);
  qogdtool::Enable(b->browse.state, fileOn);
}

const QoTUiLayout& TleUpdLayout() {
  static const QoTUiLayout l =
      qouipage::StandaloneLayout({{QO_UI_LIST_VIEW, 1, 1, At(offsetof(B, satellites)), ""},
                                  {QO_UI_CHOICE, 2, 1, At(offsetof(B, method)), ""},
                                  {QO_UI_STATIC, 3, 1, At(offsetof(B, fileLabel)), ""},
                                  {QO_UI_EDIT, 4, 1, At(offsetof(B, fileName)), ""},
                                  {QO_UI_FILE, 5, 1, At(offsetof(B, browse)), ""},
                                  {QO_UI_BUTTON, 6, 1, At(offsetof(B, update)), ""}});
  return l;
}

// Builds the block with one row for each satellite that qualifies. A scenario without any still
// opens the page, after a message, with an empty list.
QoWord TleUpdInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new B;
  b->path = path;
  b->satellites.columns = {{"Satellite", 0, 24}, {"Status", 0, 14}};
  b->satellites.multiple = 1;
  b->satellites.change = QoUiVeTleUpdSelect;
  int32_t count = 0;
  QoErr e = 0;
  // The trailing slash lets the same text serve as the place to list and as the prefix of each
  // satellite's path.
  const std::string slot = std::string(path) + "/Satellite/";
  char** names = QoUtGetInstNames(slot.c_str(), &count, e);
  for (int32_t i = 0; names && i < count; ++i) {
    const std::string sat = slot + names[i];
    // Either answer qualifies a satellite; the second question is asked only when the first is
    // answered no.
    if (!TleUpdAnswers(sat, "IsMSGP4") && !TleUpdAnswers(sat, "IsExternalMSGP4")) continue;
    QoTUiVeTleUpdRow r;
    r.name = names[i];
    QoErr de = 0;
    // Kept as the satellite's identity, which "Update" compares with what the scenario then holds
    // under that name.
    r.satellite = QoUtGetInstData(sat.c_str(), de);
    b->rows.push_back(r);
    // Both lists grow together in this loop, which is what keeps their indexes matched.
    b->satellites.rows.push_back(QoTUiListItem{{r.name, kTleUpdMethods[0]}, 0, 0, 0});
  }
  if (names) QoUtFreeNames(names, count);
  if (b->rows.empty()) QoUiWndInfo({"This scenario contains", "no MSGP4 satellites."});
  TleUpdShowMethod(b, QO_UI_TLE_DONT);
  b->method.state.disabled = 1;  // until a row is selected
  b->fileLabel.text = "TLE File";
  b->fileName.valueKind = QO_UI_EDIT_TEXT;
  b->fileName.name = b->fileName.label = "File Name";
  b->fileName.change = QoUiVeTleUpdFile;
  e = 0;
  const auto* db = reinterpret_cast<const QoTGdDatabase*>(
      ExecFirst(path, QO_UPLOCAL, "GenDbGet", reinterpret_cast<QoWord>("Satellite"), e));
  b->fileName.text = TleUpdDefaultFile(e ? nullptr : db);
  b->browse.label = "...";
  b->browse.title = "Select a TLE File";
  b->browse.extensions = {".tce"};
  if (!e && db && db->defDbDir) b->browse.directory = db->defDbDir;
  b->browse.change = QoUiVeTleUpdBrowse;
  b->update.label = "Update";
  b->update.change = QoUiVeTleUpdUpdate;
  // Comes last, as it reads the method choice's selection and disabled state set above.
  TleUpdRefreshRows(b);
  return qouipage::Record(b);
}

}  // namespace

// Finds the method common to the selected rows. `common` is -1 while none is found; methods 1 and
// 1 give 1, while 1, 2, 2 give 3 at the second row and stay there, as no row itself holds 3. No
// selection resets the choice and disables it.
int32_t QoUiVeTleUpdSelect(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  int32_t common = -1;
  const QoTUiVeTleUpdRow* first = nullptr;
  for (size_t i = 0; i < b->rows.size() && i < b->satellites.rows.size(); ++i) {
    if (!b->satellites.rows[i].selected) continue;
    if (!first) first = &b->rows[i];
    common = common < 0 || common == b->rows[i].method ? b->rows[i].method : QO_UI_TLE_NOT_EQUAL;
  }
  if (common < 0) {
    TleUpdShowMethod(b, QO_UI_TLE_DONT);
    qogdtool::Enable(b->method.state, false);
  } else {
    TleUpdShowMethod(b, common);
    qogdtool::Enable(b->method.state, true);
    // The path shown is that of the first selected row, even when the others hold different ones.
    if (common == QO_UI_TLE_FILE && first) {
      b->fileName.text = first->request.file;
      b->fileName.state.refresh = 1;
      // Splits the path for the browse widget: "/data/a.tce" gives directory "/data" and file
      // "a.tce". A bare name goes whole into the file, and the directory stays as it was.
      const size_t cut = first->request.file.find_last_of("/\\");
      if (cut != std::string::npos) b->browse.directory = first->request.file.substr(0, cut);
      b->browse.file =
          cut == std::string::npos ? first->request.file : first->request.file.substr(cut + 1);
    }
  }
  TleUpdRefreshRows(b);
  return 1;
}

int32_t QoUiVeTleUpdMethod(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  const int32_t m = b->method.selected;
  if (m < QO_UI_TLE_DONT || m > QO_UI_TLE_ONLINE) return 1;  // "Not Equal" changes nothing
  for (size_t i = 0; i < b->rows.size() && i < b->satellites.rows.size(); ++i) {
    if (!b->satellites.rows[i].selected) continue;
    QoTUiVeTleUpdRow& r = b->rows[i];
    r.method = m;
    // Starting from an empty request drops a file path left by an earlier method. The satellite
    // must then be set again, because "Update" skips a row whose request does not match it.
    r.request = QoTVeTleUpdReq{};
    r.request.satellite = r.satellite;
    if (m == QO_UI_TLE_FILE) {
      r.request.kind = QO_VE_MSGP4_SRC_FILE;
      r.request.file = b->fileName.text;
    } else if (m == QO_UI_TLE_ONLINE) {
      r.request.kind = QO_VE_MSGP4_SRC_ONLINE;
    }
  }
  // The selected rows now agree, so the rebuilt choice no longer offers "Not Equal".
  TleUpdShowMethod(b, m);
  TleUpdRefreshRows(b);
  return 1;
}

// Copies the edited path into the selected rows that are read from a file; rows with another
// method keep an empty path.
int32_t QoUiVeTleUpdFile(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  for (size_t i = 0; i < b->rows.size() && i < b->satellites.rows.size(); ++i)
    if (b->satellites.rows[i].selected && b->rows[i].method == QO_UI_TLE_FILE)
      b->rows[i].request.file = b->fileName.text;
  return 1;
}

int32_t QoUiVeTleUpdBrowse(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  b->fileName.text =
      b->browse.directory.empty() ? b->browse.file : b->browse.directory + "/" + b->browse.file;
  b->fileName.state.refresh = 1;
  // The text was set from code, so the edit's own callback is called here to carry the new path
  // into the rows.
  return QoUiVeTleUpdFile(block);
}

int32_t QoUiVeTleUpdUpdate(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  for (const QoTUiVeTleUpdRow& r : b->rows) {
    if (r.method == QO_UI_TLE_DONT) continue;
    // the satellite as it is now: it may have gone while the tool was open
    const std::string sat = b->path + "/Satellite/" + r.name;
    QoErr ge = 0;
    const QoWord data = QoUtGetInstData(sat.c_str(), ge);
    // Comparing the data as well as the name also catches a satellite deleted and replaced by
    // another of the same name. Such a row is skipped with a warning and the rest go on.
    if (ge || !data || data != r.request.satellite) {
      QoUtMsgPost(
          QO_MSG_WARNING, 1, 0, 0, "QoUiVeTleUpd", __LINE__,
          "The element sets of %s were not updated: the satellite is no longer in the scenario",
          sat.c_str());
      continue;
    }
    const bool file = r.request.kind == QO_VE_MSGP4_SRC_FILE;
    // Borrows the row's path text, which stays unchanged during the call; online requests carry no
    // path.
    QoTMsgp4ExtInst inst{r.request.kind, file ? r.request.file.c_str() : nullptr, data};
    e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "AddMsgp4ExtInst", reinterpret_cast<QoWord>(&inst), e);
  }
  e = 0;
  // Sent once, after the loop, so that one load covers all the requests added.
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "LoadMsgp4List", 0, e);
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
  return 1;
}

const QoTMethod* QoUiVeTleUpdMethods(int32_t* count) {
  using UpdateTLERows = qouipage::PageRows<"Update TLE">;
  static const QoTMethod m[] = {
      UpdateTLERows::Init(TleUpdInitH),         UpdateTLERows::Layout<TleUpdLayout>(),
      UpdateTLERows::Apply(qogdtool::NoApplyH), UpdateTLERows::Free<B>(),
      UpdateTLERows::Help<kTleUpdHelp>(),
  };
  if (count) *count = static_cast<int32_t>(sizeof m / sizeof m[0]);
  return m;
}

// Covers both tool sheets, though the Load TLE page has its methods elsewhere. The page title is
// part of each message name, so renaming a page means renaming its row here.
const QoTMethod* QoUiGdTleMaskMethods(int32_t* count) {
  static const QoTMethod m[] = {
      {"UiDialogUpdate TLEButtonMask", qogdtool::CancelHelpMaskH, 0},
      {"UiDialogLoad TLEButtonMask", qogdtool::CancelHelpMaskH, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof m / sizeof m[0]);
  return m;
}
