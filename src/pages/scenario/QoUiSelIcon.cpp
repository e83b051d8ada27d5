// The Change Icon page.
#include "pages/scenario/QoUiSelIcon.h"

#include <iterator>

#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"

namespace {

// Lets the user pick an object's icon from the image files of the pixmap folder. Opening the page
// lists the files by full path and selects the current icon; a choice marks the page as changed,
// and applying stores the icon on the object and then tells the browser. Inside the page icons are
// full paths, while the object gets a bare name if the file lies directly in the pixmap folder, so
// filling and applying must agree on that rule.
constexpr char kSelIconHelp[] = "Change_Icon_Tool";

// The browser's argument of UiUpdtBrwsrIcon: the object's record and its icon name.
struct SelIconUpdate {
  QoWord data;
  const char* icon;
};

// Joins with exactly one '/' between the parts when dir has at most one at its end. An empty dir
// gives the bare name, so no path starts at the root by accident.
std::string SelIconJoin(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void SelIconFill(QoTUiSelIconPage* b, const char* path, QoWord data) {
  b->path = path;
  b->object = data;
  QoErr e = 0;
  auto* home = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Home", 0, e));
  b->folder = SelIconJoin(SelIconJoin(home && !e ? home : "", "PyxData"), "Pixmaps");
  e = 0;
  auto* icon = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "GetIcon", 0, e));
  if (icon && *icon && !e) {
    // a stored name without a folder lies in the pixmap folder
    b->current = icon[0] == '/' ? icon : SelIconJoin(b->folder, icon);
  } else {
    // Without a stored icon the class name plus ".bmp" is taken as the current one, so the list
    // can still show a selection.
    QoErr ce = 0;
    const char* cls = QoUtGetClassName(path, ce);
    b->current = SelIconJoin(b->folder, std::string(cls && !ce ? cls : "") + ".bmp");
  }
  b->icons.items.clear();
  // Stays -1 if no file matches the current icon; QoUiSelIconApply then refuses to act until a row
  // is picked.
  b->icons.selected = -1;
  QoErr le = 0;
  QoTList* files = QoUtDirListFilesBySuffix(b->folder.c_str(), QoUiPixmapExtList(), le);
  // The list counts from 1 and the rows from 0. Null entries are skipped, so the row number comes
  // from the items already added and not from i.
  for (int32_t i = 1; files && i <= files->count; ++i) {
    QoErr ge = 0;
    auto* name = static_cast<const char*>(QoUtListGetNthEntry(i, files, ge));
    if (!name) continue;
    const int32_t pos = static_cast<int32_t>(b->icons.items.size());
    b->icons.items.push_back({SelIconJoin(b->folder, name), pos, 1});
    // compared exactly, case included
    if (b->icons.items.back().text == b->current) b->icons.selected = b->previous = pos;
  }
  // The rows hold their own joined strings, so the list can go now.
  if (files) QoUtListDelete(files, le);
  b->icons.change = QoUiSelIconChosen;
  b->icons.state.refresh = 1;
}

QoWord SelIconInitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiSelIconPage;
  SelIconFill(b, path, data);
  return qouipage::Record(b);
}

QoWord SelIconApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  if (auto* b = a ? static_cast<QoTUiSelIconPage*>(a->valueBlock) : nullptr)
    QoUiSelIconApply(b, err);
  return 0;
}

const QoTUiLayout& SelIconLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8002;
    x.bindings = {{QO_UI_CHOICE, 1, 1, qouipage::At(offsetof(QoTUiSelIconPage, icons)), ""}};
    return x;
  }();
  return l;
}

using ChangeIconRows = qouipage::PageRows<"Change Icon">;
const QoTMethod kSelIconMethods[] = {
    ChangeIconRows::Layout<SelIconLayout>(), ChangeIconRows::Init(SelIconInitH),
    ChangeIconRows::Apply(SelIconApplyH),    ChangeIconRows::Free<QoTUiSelIconPage>(),
    ChangeIconRows::Help<kSelIconHelp>(),
};

}  // namespace

const QoTMethod* QoUiSelIconMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kSelIconMethods));
  return kSelIconMethods;
}

int32_t QoUiSelIconChosen(void* block) {
  auto* b = static_cast<QoTUiSelIconPage*>(block);
  // Picking the selected row again is no change. Moving to another row and back does leave the
  // page marked as changed.
  if (b->icons.selected != b->previous) {
    b->changed = true;
    b->previous = b->icons.selected;
  }
  return 0;
}

std::string QoUiSelIconStoredName(const std::string& folder, const std::string& file) {
  // The closing '/' keeps a neighbour such as "/a/PixmapsOld/x.bmp" from matching the folder
  // "/a/Pixmaps".
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // With folder "/a/Pixmaps", "/a/Pixmaps/sat.bmp" is stored as "sat.bmp", but
  // "/a/Pixmaps/sub/sat.bmp" keeps its full path because a '/' remains.
  if (!prefix.empty() && file.size() > prefix.size() &&
      file.compare(0, prefix.size(), prefix) == 0 &&
      file.find('/', prefix.size()) == std::string::npos)
    return file.substr(prefix.size());
  return file;
}

int32_t QoUiSelIconApply(QoTUiSelIconPage* b, QoErr& err) {
  err = 0;
  const int32_t i = b->icons.selected;
  if (!b->changed || i < 0 || i >= static_cast<int32_t>(b->icons.items.size())) return 0;
  const std::string& file = b->icons.items[static_cast<size_t>(i)].text;
  const std::string stored = QoUiSelIconStoredName(b->folder, file);
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetIcon", reinterpret_cast<QoWord>(stored.c_str()), err);
  // On failure the page stays marked as changed, so applying again retries the same icon.
  if (err) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, "QoUiSelIcon.cpp", __LINE__,
                "The icon %s could not be set for %s (error %u)", file.c_str(), b->path.c_str(),
                err);
    return 0;
  }
  b->applied = stored;
  b->current = file;
  b->changed = false;
  // Points at the page's own string, set just above, and not at the local one, so the name
  // outlives this call.
  SelIconUpdate u{b->object, b->applied.c_str()};
  // The icon is already stored, so an error from the browser goes to a separate variable and does
  // not turn the apply into a failure.
  QoErr ue = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "UiUpdtBrwsrIcon", reinterpret_cast<QoWord>(&u), ue);
  return 1;
}
