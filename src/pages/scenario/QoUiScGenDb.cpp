// The scenario's Database page.
#include "pages/scenario/QoUiScGenDb.h"

#include <iterator>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "objects/common/QoDbCommonExt.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"

namespace {

// Edits the database settings of a scenario through a local copy per database, so nothing reaches
// the scenario before the apply. Fill reads the scenario's database list into entries and selects
// one. Choosing another type first stores the fields into the entry being left and then loads the
// new one. The apply stores the fields once more and writes every entry back, looking each
// database up again by name. The index of the current entry ties these steps together; -1 means
// the fields belong to no entry.
constexpr char kScGenDbHelp[] = "Scenario_Database_Tab";

// Prepares a text field and marks it for refresh, giving the three text fields of the page the
// same name and label.
void ScGenDbText(QoTUiEdit& f, const std::string& text) {
  f.name = f.label = "Database";
  f.valueKind = QO_UI_EDIT_TEXT;
  f.text = text;
  f.state.refresh = 1;
}

// The fields into the current entry.
void ScGenDbStore(QoTUiScDbPage* b) {
  // With no current entry the fields belong to nobody and are dropped. This makes the first type
  // choice during Fill harmless, as the index is still -1 then.
  if (b->current < 0 || b->current >= static_cast<int32_t>(b->entries.size())) return;
  QoTUiScDbEntry& d = b->entries[static_cast<size_t>(b->current)];
  d.defDb = b->file.text;
  // The flag can only go from false to true. An untouched null text stays null, typed text makes
  // it present, and clearing a present text leaves an empty string, not null.
  d.hasDefDb = d.hasDefDb || !d.defDb.empty();
  d.defDbDir = b->directory.text;
  d.hasDefDbDir = d.hasDefDbDir || !d.defDbDir.empty();
  // Stored apart from the path, so switching the auxiliary database off does not lose its path.
  d.useMyDb = b->useMy.value;
  // both parts or nothing: a cleared name stores an empty path
  if (b->myDir.empty() || b->myFile.text.empty())
    d.myDb.clear();
  else
    d.myDb = b->myDir.back() == '/' ? b->myDir + b->myFile.text : b->myDir + "/" + b->myFile.text;
}

// Puts the choice into the fields only; the entry receives it at the next store.
int32_t ScGenDbFileChosen(void* block) {
  auto* b = static_cast<QoTUiScDbPage*>(block);
  b->file.text = b->fileButton.file;
  b->directory.text = b->fileButton.directory;
  b->file.state.refresh = b->directory.state.refresh = 1;
  return 0;
}

// The folder is kept in the block without a field of its own, so only the file name is refreshed
// on screen.
int32_t ScGenDbMyChosen(void* block) {
  auto* b = static_cast<QoTUiScDbPage*>(block);
  b->myFile.text = b->myButton.file;
  b->myDir = b->myButton.directory;
  b->myFile.state.refresh = 1;
  return 0;
}

// Fills the page in a fixed order: texts and callbacks, then the entries, then the type choice
// built from their names, and last the load of the selected entry.
void ScGenDbFill(QoTUiScDbPage* b, const char* path, QoErr& err) {
  b->path = path;
  b->typeLabel.text = "Database Type:";
  b->fileLabel.text = b->myLabel.text = "Database:";
  b->dirLabel.text = "Directory:";
  b->useMy.label = "Use auxiliary database";
  b->useMy.change = QoUiScGenDbUseMyStep;
  ScGenDbText(b->file, "");
  ScGenDbText(b->directory, "");
  ScGenDbText(b->myFile, "");
  b->fileButton.label = b->myButton.label = "...";
  b->fileButton.title = b->myButton.title = "Database";
  b->fileButton.change = ScGenDbFileChosen;
  b->myButton.change = ScGenDbMyChosen;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GenDbGetDbList", 0, err));
  for (int32_t i = 0; list && !err && i < list->count; ++i) {
    auto* d = static_cast<const QoTGdDatabase*>(list->entries[i]);
    if (!d || !d->typeName) continue;
    // a database whose schema was never read has no files to choose from
    if (d->files.empty()) {
      QoUiWndInfo({std::string(d->typeName) + " Database is not Registered.",
                   "Most likely cause: database files not installed."});
      continue;
    }
    QoTUiScDbEntry x;
    x.name = d->typeName;
    // An extension of .abc gives the pattern *.abc, and no extension gives *. The type choice
    // below takes the star off again for the choosers.
    x.pattern = d->mainFileExt.empty() ? "*" : "*" + d->mainFileExt;
    // Null and empty are different values in the settings, but a string holds only the latter. The
    // flags beside the texts keep the difference for the apply.
    x.hasDefDb = d->defDb != nullptr;
    x.defDb = d->defDb ? d->defDb : "";
    x.hasDefDbDir = d->defDbDir != nullptr;
    x.defDbDir = d->defDbDir ? d->defDbDir : "";
    x.useMyDb = d->useMyDb;
    x.myDb = d->myDb ? d->myDb : "";
    b->entries.push_back(std::move(x));
  }
  std::vector<std::string> names;
  int32_t selected = 0;
  for (const QoTUiScDbEntry& x : b->entries) {
    // The size before the push is the index this name is about to get. Without a Satellite
    // database the first entry stays selected.
    if (x.name == "Satellite") selected = static_cast<int32_t>(names.size());
    names.push_back(x.name);
  }
  QoUiChoiceInit(&b->type, names, selected);
  b->type.change = QoUiScGenDbTypeChosen;
  if (b->entries.empty()) {
    b->type.state.disabled = b->typeLabel.state.disabled = 1;
    QoUiWndInfo(
        {"Unable to initialize Database Type combo box.", "Databases not registered properly."});
  }
  // Loads the selected entry into the fields. It also runs with no entries, where it just
  // refreshes the blank fields and sets the auxiliary controls' state.
  QoUiScGenDbTypeChosen(b);
}

QoWord ScGenDbInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiScDbPage;
  ScGenDbFill(b, path, err);
  return qouipage::Record(b);
}

// An argument that yields no page block is passed over without an error.
QoWord ScGenDbApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiScDbPage>(arg)) QoUiScGenDbApply(b, err);
  return 0;
}

// Built once on first use. The bindings give the offset of each control's data in the page block.
const QoTUiLayout& ScGenDbLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using B = QoTUiScDbPage;
    x.bindings = {
        {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(B, typeLabel)), ""},
        {QO_UI_CHOICE, 2, 1, qouipage::At(offsetof(B, type)), ""},
        {QO_UI_STATIC, 3, 1, qouipage::At(offsetof(B, fileLabel)), ""},
        {QO_UI_TEXT, 4, 1, qouipage::At(offsetof(B, file)), ""},
        {QO_UI_FILE, 5, 1, qouipage::At(offsetof(B, fileButton)), ""},
        {QO_UI_STATIC, 6, 1, qouipage::At(offsetof(B, dirLabel)), ""},
        {QO_UI_TEXT, 7, 1, qouipage::At(offsetof(B, directory)), ""},
        {QO_UI_CHECK, 8, 1, qouipage::At(offsetof(B, useMy)), "Use auxiliary database"},
        {QO_UI_STATIC, 9, 1, qouipage::At(offsetof(B, myLabel)), ""},
        {QO_UI_TEXT, 10, 1, qouipage::At(offsetof(B, myFile)), ""},
        {QO_UI_FILE, 11, 1, qouipage::At(offsetof(B, myButton)), ""},
    };
    return x;
  }();
  return l;
}

using BasicDatabaseRows = qouipage::PageRows<"BasicDatabase">;
const QoTMethod kScGenDbMethods[] = {
    BasicDatabaseRows::Layout<ScGenDbLayout>(), BasicDatabaseRows::Init(ScGenDbInitH),
    BasicDatabaseRows::Apply(ScGenDbApplyH),    BasicDatabaseRows::Free<QoTUiScDbPage>(),
    BasicDatabaseRows::Help<kScGenDbHelp>(),
};

// Replaces an owned text. The copy is made before the old text is freed, so when memory runs out
// the setting keeps its former value. With present false the field becomes null.
void ScGenDbSet(char*& field, const std::string& text, bool present) {
  QoErr e = 0;
  char* copy = present ? QoDbNewText(text, e) : nullptr;
  if (present && !copy) return;
  QoMMemFree(field, e);
  field = copy;
}

}  // namespace

const QoTMethod* QoUiScGenDbMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kScGenDbMethods));
  return kScGenDbMethods;
}

// Switches the fields from one database to another. The store must come first, while the index
// still names the entry whose texts are in the fields; otherwise those edits would be lost or end
// up in the wrong entry.
int32_t QoUiScGenDbTypeChosen(void* block) {
  auto* b = static_cast<QoTUiScDbPage*>(block);
  ScGenDbStore(b);
  b->current = -1;
  const int32_t s = b->type.selected;
  // The entry is found by the name in the choice. Without a valid selection the index stays -1,
  // and later stores ignore the fields.
  if (s >= 0 && s < static_cast<int32_t>(b->type.items.size()))
    for (size_t i = 0; i < b->entries.size(); ++i)
      if (b->entries[i].name == b->type.items[static_cast<size_t>(s)].text)
        b->current = static_cast<int32_t>(i);
  if (b->current >= 0) {
    const QoTUiScDbEntry& d = b->entries[static_cast<size_t>(b->current)];
    b->file.text = d.defDb;
    b->directory.text = d.defDbDir;
    b->useMy.value = d.useMyDb;
    // Splits the auxiliary path behind its last slash: /data/my.abc gives the folder /data/ and
    // the name my.abc. The folder keeps its slash, so the store can join the two without adding
    // another.
    const size_t cut = d.myDb.find_last_of('/');
    b->myDir = cut == std::string::npos ? "" : d.myDb.substr(0, cut + 1);
    b->myFile.text = cut == std::string::npos ? d.myDb : d.myDb.substr(cut + 1);
    // The choosers take an extension without the star: *.abc becomes .abc, and a bare * becomes .*
    // for any file.
    b->fileButton.extensions =
        b->myButton.extensions = {d.pattern.size() > 1 ? d.pattern.substr(1) : ".*"};
    b->fileButton.directory = d.defDbDir;
    b->myButton.directory = b->myDir;
  }
  b->file.state.refresh = b->directory.state.refresh = b->useMy.state.refresh = 1;
  // The flag just loaded may differ from the previous entry's, so the auxiliary controls are
  // enabled or disabled anew.
  QoUiScGenDbUseMyStep(b);
  return 0;
}

// Derives the state of the auxiliary name, button and label from the check box. The text is left
// alone, so switching off and on again brings back the same name.
int32_t QoUiScGenDbUseMyStep(void* block) {
  auto* b = static_cast<QoTUiScDbPage*>(block);
  const bool on = b->useMy.value != 0;
  b->myFile.state.disabled = b->myButton.state.disabled = b->myLabel.state.disabled = !on;
  b->myFile.editable = on;
  b->myFile.state.refresh = b->myButton.state.refresh = b->myLabel.state.refresh = 1;
  return 0;
}

int32_t QoUiScGenDbApply(QoTUiScDbPage* b, QoErr& err) {
  err = 0;
  // The edits of the database on display are still only in the fields, so they have to be stored
  // before the entries are written.
  ScGenDbStore(b);
  for (const QoTUiScDbEntry& d : b->entries) {
    QoErr e = 0;
    // The settings record is looked up afresh; the entries hold no pointer into the scenario that
    // could have gone stale since the page was filled.
    auto* db = reinterpret_cast<QoTGdDatabase*>(ExecFirst(
        b->path.c_str(), QO_LOCAL, "GenDbGet", reinterpret_cast<QoWord>(d.name.c_str()), e));
    if (!db || e) {
      // A null answer without an error code still has to count as a failure. The loop goes on with
      // the other databases, so after several failures err holds the last one.
      err = e ? e : QO_ERR_GENDB;
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, "QoUiScGenDb.cpp", __LINE__,
                  "The %s database settings of %s could not be found: its edits were not applied",
                  d.name.c_str(), b->path.c_str());
      continue;
    }
    ScGenDbSet(db->defDbDir, d.defDbDir, d.hasDefDbDir);
    ScGenDbSet(db->defDb, d.defDb, d.hasDefDb);
    db->useMyDb = d.useMyDb;
    // An empty auxiliary path is written as null, whereas an empty default file or folder that was
    // present is written as an empty string.
    ScGenDbSet(db->myDb, d.myDb, !d.myDb.empty());
  }
  return 0;
}
