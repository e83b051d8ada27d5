// The Start Up and Wizards pages.
#include "pages/scenario/QoUiStrtUp.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"

namespace {

constexpr char kWizardsHelp[] = "Wizards_Tab";
constexpr char kStartUpFirst[] =
    "Load a scenario from one of the selection lists or create a new scenario.";

// A scenario the Application loaded before, as UiGetLastLoaded lists it.
struct StartUpLastLoaded {
  // StartUpFill reads the list's entries through a cast to this struct, so the order and types of
  // the four pointers must match what the Application builds. Both name and dir are tested for
  // null there.
  char* name;
  char* className;
  char* dir;
  char* ext;
};

// An error or a null answer becomes an empty text, so callers can join the result into paths
// without testing a pointer.
std::string StartUpAskText(const std::string& path, const char* msg) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_UPLOCAL, msg, 0, e));
  return t && !e ? t : "";
}

// The picture's file name: the controls find it in the data folder's Pixmaps folder.
std::string StartUpPicture(const std::string& name) { return name + QoUiPixmapExtList()[0]; }

// When the handler fills nothing, the struct's own defaults stand: show at start, show after
// close, prefSet 0. The error is not passed on.
QoTUiStartUpPrefs StartUpPrefs(const std::string& path) {
  QoTUiStartUpPrefs p;
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "GetStartUpPrefs", reinterpret_cast<QoWord>(&p), e);
  return p;
}

// Only an answer of 1 without an error counts as an existing marker; a failed question reads as no
// marker.
bool StartUpMarkerExists(const std::string& path) {
  QoErr e = 0;
  return ExecFirst(path.c_str(), QO_UPLOCAL, "StartUpMarker", QO_UI_MARKER_ASK, e) == 1 && !e;
}

// Posts the message and leaves the caller's err alone, so each caller decides which error it hands
// on.
void StartUpPost(QoErr e, const char* what, const std::string& about) {
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, "QoUiStrtUp.cpp", __LINE__, "%s %s failed (error %u)", what,
              about.c_str(), e);
}

// Rows are made in the order of the entries, and the selection handlers depend on it: position n
// in the list is entries[n - 1]. Position 0 means that nothing is selected.
void StartUpRows(QoTUiList& list, const std::vector<QoTUiStartUpEntry>& entries,
                 QoTUiChangeFn change) {
  list.rows.clear();
  for (const QoTUiStartUpEntry& x : entries) list.rows.push_back({{x.name}, 0, 0, 0});
  list.current = 0;
  list.change = change;
  list.rebuild = 1;
  list.state.refresh = 1;
}

// Both the position and the rows' own marks are reset. QoUiStartUpApply goes by the position, so a
// value left here would still count as a choice.
void StartUpClear(QoTUiList& list) {
  list.current = 0;
  for (QoTUiListItem& r : list.rows) r.selected = 0;
  list.state.refresh = 1;
}

// The directory line is hidden until a first entry is selected, so it is switched on here as well
// as filled.
void StartUpShowEntry(QoTUiStartUpPage* b, const QoTUiStartUpEntry& x, const std::string& message) {
  b->message.text = message;
  b->directory.text = "Directory: " + x.dir;
  b->directory.state.shown = 1;
  b->message.state.refresh = b->directory.state.refresh = 1;
}

// Sets the database folder and says so when it was refused.
void StartUpSetDBase(const std::string& path, const std::string& dir, QoErr& err) {
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(dir.c_str()), e);
  if (e) {
    StartUpPost(e, "Making the database folder", dir);
    // The first error is the one kept; a later one is posted but does not replace it.
    if (!err) err = e;
  }
}

// LoadScen is given the bare name without a folder, so an entry from another folder needs that
// folder made the database first. With restore set, the earlier folder is put back afterwards;
// without it, the scenario's folder stays the database.
void StartUpLoad(QoTUiStartUpPage* b, const QoTUiStartUpEntry& x, bool restore, QoErr& err) {
  // Has to be read before SetDBase changes it, or there would be nothing to go back to.
  const std::string before = StartUpAskText(b->path, "Database");
  if (x.fromDir) StartUpSetDBase(b->path, x.dir, err);
  QoErr e = 0;
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "LoadScen", reinterpret_cast<QoWord>(x.name.c_str()), e);
  if (e) {
    StartUpPost(e, "Loading the scenario", x.dir + "/" + x.name);
    if (!err) err = e;
  }
  // the folder comes back whether the load went or not
  if (x.fromDir && restore) StartUpSetDBase(b->path, before, err);
}

void StartUpFill(QoTUiStartUpPage* b, const char* path) {
  b->path = path;
  b->dataDir = StartUpAskText(b->path, "Home") + "/PyxData";
  b->userDir = StartUpAskText(b->path, "PyxDir");
  std::string pic = StartUpAskText(b->path, "UiPicNameStart Up");
  b->picture.label = StartUpPicture(pic.empty() ? "StartupWiz" : pic);
  // The box starts ticked, and its starting value is remembered. QoUiStartUpApply compares the two
  // and writes preferences only when the user changed the box.
  b->show.value = b->showAtOpen = 1;
  // The demos are read before the scenarios loaded earlier, because the loop below leaves out
  // those already listed as demos.
  b->demoEntries = QoUiStartUpReadDemos(b->dataDir + "/demoScenarios", b->userDir, b->dataDir);
  QoErr e = 0;
  auto* last = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "UiGetLastLoaded", 0, e));
  // The limit counts accepted entries, so records that are skipped do not use up rows.
  for (int32_t i = 0;
       last && !e && i < last->count && b->previousEntries.size() < QO_UI_STARTUP_ROWS; ++i) {
    auto* r = static_cast<const StartUpLastLoaded*>(last->entries[i]);
    if (!r || !r->name) continue;
    QoTUiStartUpEntry x{r->name, r->dir ? r->dir : "", "", false};
    bool demo = false;
    // A scenario counts as a demo only when both name and folder agree; the same name in another
    // folder is still listed.
    for (const QoTUiStartUpEntry& d : b->demoEntries)
      demo = demo || (d.name == x.name && d.dir == x.dir);
    if (demo) continue;
    // A scenario outside the user's folder needs its own folder made the database before it can
    // load.
    x.fromDir = x.dir != b->userDir;
    b->previousEntries.push_back(std::move(x));
  }
  // the list is the Application's; only its holder goes
  QoErr fe = 0;
  if (last) QoUtListDelete(last, fe);
  StartUpRows(b->demos, b->demoEntries, QoUiStartUpDemoSelected);
  StartUpRows(b->previous, b->previousEntries, QoUiStartUpPreviousSelected);
  b->message.text = kStartUpFirst;
  b->directory.state.shown = 0;
  b->newScenario.label = StartUpPicture("Scenario");
  b->newScenario.change = QoUiStartUpNew;
}

QoWord StartUpInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // The block outlives this call. The Free row in kStrtUpMethods names the same type, and the two
  // must stay in step.
  auto* b = new QoTUiStartUpPage;
  StartUpFill(b, path);
  return qouipage::Record(b);
}

QoWord StartUpApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  // A missing argument or value block is passed over quietly, with err left at 0.
  if (auto* b = a ? static_cast<QoTUiStartUpPage*>(a->valueBlock) : nullptr)
    QoUiStartUpApply(b, err);
  return 0;
}

QoWord StartUpMaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 5;
}

QoWord WizardsInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiWizardsPage;
  b->path = path ? path : "";
  const QoTUiStartUpPrefs p = StartUpPrefs(b->path);
  // The marker overrides the stored showAtStart. The after-close choice then counts only with
  // prefSet, which WizardsApplyH sets to 1 and QoUiStartUpApply to 0. With the marker present,
  // stored values of 1, 1 and prefSet 0 therefore show both boxes clear.
  if (StartUpMarkerExists(b->path)) {
    b->atStart.value = 0;
    b->afterClose.value = p.prefSet ? p.showAfterClose : 0;
  } else {
    b->atStart.value = p.showAtStart;
    b->afterClose.value = p.showAfterClose;
  }
  return qouipage::Record(b);
}

QoWord WizardsApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiWizardsPage>(arg);
  if (!b) return 0;
  // Filled by position: showAtStart, showAfterClose, prefSet. Reordering the struct's fields would
  // silently swap the two choices.
  QoTUiStartUpPrefs p{b->atStart.value, b->afterClose.value, 1};
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetStartUpPrefs", reinterpret_cast<QoWord>(&p), err);
  if (err) StartUpPost(err, "Storing the start-up preferences of", b->path);
  return 0;
}

const QoTUiLayout& StartUpLayout() {
  // Built once, on the first call, and shared from then on. The bindings hold offsets and no
  // pointers, so one layout serves whichever page block is open.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8084;
    using B = QoTUiStartUpPage;
    x.bindings = {
        {QO_UI_BUTTON, 1, 1, qouipage::At(offsetof(B, picture)), ""},
        {QO_UI_CHECK, 2, 1, qouipage::At(offsetof(B, show)), "Show this page at start up"},
        {QO_UI_LIST, 3, 1, qouipage::At(offsetof(B, demos)), ""},
        {QO_UI_LIST, 4, 1, qouipage::At(offsetof(B, previous)), ""},
        {QO_UI_BUTTON, 5, 1, qouipage::At(offsetof(B, newScenario)), ""},
        {QO_UI_STATIC, 6, 1, qouipage::At(offsetof(B, message)), ""},
        {QO_UI_STATIC, 7, 1, qouipage::At(offsetof(B, directory)), ""},
    };
    return x;
  }();
  return l;
}

const QoTUiLayout& WizardsLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiWizardsPage;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, qouipage::At(offsetof(B, atStart)),
         "Show the Start Up page at program start"},
        {QO_UI_CHECK, 2, 1, qouipage::At(offsetof(B, afterClose)),
         "Show the Start Up page after a scenario is closed"},
    };
    return x;
  }();
  return l;
}

using BasicWizardsRows = qouipage::PageRows<"BasicWizards">;
using StartUpPageRows = qouipage::PageRows<"Start Up">;
const QoTMethod kStrtUpMethods[] = {
    StartUpPageRows::Layout<StartUpLayout>(),
    StartUpPageRows::Init(StartUpInitH),
    StartUpPageRows::Apply(StartUpApplyH),
    StartUpPageRows::Free<QoTUiStartUpPage>(),
    {"UiDialogStart UpButtonMask", StartUpMaskH, 0},
    BasicWizardsRows::Layout<WizardsLayout>(),
    BasicWizardsRows::Init(WizardsInitH),
    BasicWizardsRows::Apply(WizardsApplyH),
    BasicWizardsRows::Free<QoTUiWizardsPage>(),
    BasicWizardsRows::Help<kWizardsHelp>(),
};

}  // namespace

const QoTMethod* QoUiStrtUpMethods(int32_t* count) {
  // The count comes from the table itself, so a row added there needs no second change. A caller
  // that does not want it may pass null.
  if (count) *count = static_cast<int32_t>(std::size(kStrtUpMethods));
  return kStrtUpMethods;
}

// Takes one entry per line, split at the first tab. With userDir "/u" and an existing
// /u/Demo/Sat.sc, the line "Demo\Sat", tab, "1 First" gives name "Sat", folder "/u/Demo",
// description "First" and fromDir true. A file that cannot be opened gives an empty list.
std::vector<QoTUiStartUpEntry> QoUiStartUpReadDemos(const std::string& file,
                                                    const std::string& userDir,
                                                    const std::string& dataDir) {
  std::vector<QoTUiStartUpEntry> out;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // whole lines, however long: a long description is one entry, never several
  while (out.size() < QO_UI_STARTUP_ROWS && std::getline(in, line)) {
    // The stream is binary, so a line ending in CR LF still carries its CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string rel = line.substr(0, tab);
    size_t letter = tab + 1;
    // Whatever precedes the first letter of the description is dropped. The cast matters: isalpha
    // is undefined for the negative values a plain char can have.
    while (letter < line.size() && !std::isalpha(static_cast<unsigned char>(line[letter])))
      ++letter;
    if (rel.empty()) continue;
    // Leaves the path in full without ".sc", which is added only for the test, so name and folder
    // can be cut from it directly. Backslashes become slashes, and a folder that happens to be
    // called something.sc does not pass.
    auto found = [&rel](const std::string& dir, std::string& full) {
      full = dir.empty() ? rel : dir + "/" + rel;
      for (char& c : full)
        if (c == '\\') c = '/';
      int32_t kind = 0;
      return QoUtFileIsReadable((full + ".sc").c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
    };
    std::string full;
    bool shipped = false;
    // The user's folder is searched first, so a copy there wins over the shipped demo of the same
    // path. A second search overwrites full.
    if (!found(userDir, full)) {
      // the demos the installation ships stay where they are
      if (dataDir.empty() || !found(dataDir, full)) continue;
      shipped = true;
    }
    const size_t cut = full.find_last_of('/');
    QoTUiStartUpEntry x;
    x.name = cut == std::string::npos ? full : full.substr(cut + 1);
    x.dir = cut == std::string::npos ? "" : full.substr(0, cut);
    x.description = letter < line.size() ? line.substr(letter) : "";
    x.fromDir = shipped || rel.find('\\') != std::string::npos;
    out.push_back(std::move(x));
  }
  return out;
}

int32_t QoUiStartUpDemoSelected(void* block) {
  auto* b = static_cast<QoTUiStartUpPage*>(block);
  // Only one of the two lists may hold a selection; otherwise QoUiStartUpApply would take the demo
  // whatever was clicked last.
  StartUpClear(b->previous);
  const int32_t n = b->demos.current;
  // Positions start at 1, and 0 stands for no selection, in which case the texts stay as they are.
  if (n >= 1 && n <= static_cast<int32_t>(b->demoEntries.size())) {
    const QoTUiStartUpEntry& x = b->demoEntries[static_cast<size_t>(n - 1)];
    StartUpShowEntry(b, x, x.description);
  }
  return 0;
}

int32_t QoUiStartUpPreviousSelected(void* block) {
  auto* b = static_cast<QoTUiStartUpPage*>(block);
  // The counterpart of the clearing in QoUiStartUpDemoSelected: without it an earlier demo would
  // still win at Apply.
  StartUpClear(b->demos);
  const int32_t n = b->previous.current;
  if (n >= 1 && n <= static_cast<int32_t>(b->previousEntries.size())) {
    const QoTUiStartUpEntry& x = b->previousEntries[static_cast<size_t>(n - 1)];
    StartUpShowEntry(b, x, "Load the Previously loaded Scenario " + x.name);
  }
  return 0;
}

int32_t QoUiStartUpNew(void* block) {
  // Only notes the wish; the scenario is created when the page is applied.
  static_cast<QoTUiStartUpPage*>(block)->createNew = true;
  return 0;
}

// Does at most one of three things, in this order: a new scenario, the selected demo, the selected
// earlier scenario. The show preference is handled afterwards even if that failed. The answer is 0
// in every case, so failure shows only in err.
int32_t QoUiStartUpApply(QoTUiStartUpPage* b, QoErr& err) {
  err = 0;
  const int32_t d = b->demos.current, p = b->previous.current;
  if (b->createNew) {
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "UiCreateNewObj", reinterpret_cast<QoWord>("Scenario"),
              err);
    if (err) StartUpPost(err, "Creating a new scenario for", b->path);
  } else if (d >= 1 && d <= static_cast<int32_t>(b->demoEntries.size())) {
    // A demo gives the database folder back after loading, while an earlier scenario, below,
    // leaves its own folder in place.
    StartUpLoad(b, b->demoEntries[static_cast<size_t>(d - 1)], true, err);
  } else if (p >= 1 && p <= static_cast<int32_t>(b->previousEntries.size())) {
    StartUpLoad(b, b->previousEntries[static_cast<size_t>(p - 1)], false, err);
  }
  if (b->show.value != b->showAtOpen) {
    // The stored preferences are read first so that showAfterClose survives the write.
    QoTUiStartUpPrefs prefs = StartUpPrefs(b->path);
    prefs.showAtStart = b->show.value;
    prefs.prefSet = 0;
    QoErr e = 0;
    // The marker means "do not show", so ticking the box deletes it and clearing the box writes
    // it.
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "StartUpMarker",
              b->show.value ? QO_UI_MARKER_DELETE : QO_UI_MARKER_WRITE, e);
    if (e) {
      StartUpPost(e, "Writing the start-up marker of", b->userDir);
      if (!err) err = e;
    }
    e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetStartUpPrefs", reinterpret_cast<QoWord>(&prefs), e);
    if (e) {
      StartUpPost(e, "Storing the start-up preferences of", b->path);
      if (!err) err = e;
    }
  }
  return 0;
}
