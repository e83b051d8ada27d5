/*
 * Runs the three DIS pages that edit a list of rows: entity translations, entity filters and
 * parameters. They share one block type, QoTUiDisRows, whose page, fieldCount and keyCount values
 * steer the common code. Init turns the settings into padded text rows sorted by key, the
 * callbacks edit those rows and set modified, and Apply rebuilds the settings from the rows if
 * modified is set. Sorting, searching and duplicate checks compare the column texts themselves, so
 * a cell must be formatted alike wherever it is made. Nothing in the settings changes until Apply.
 */
#include "addons/dis/pages/QoUiScDisRows.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addons/dis/pages/QoUiScDis.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"

using namespace qouidis;

namespace {

constexpr const char* kSrcEt = "QoUiScDisEtTI";
constexpr const char* kSrcEf = "QoUiScDisEtFI";
constexpr const char* kSrcPa = "QoUiScDisParmI";

constexpr const char* kCodeNames[7] = {"Kind",         "Domain",   "Country", "Category",
                                       "Sub Category", "Specific", "Extra"};
// Parallel to kCodeNames and indexed by the same k. Country takes 16 bits, the other codes an
// octet.
constexpr int32_t kCodeMax[7] = {255, 255, 65535, 255, 255, 255, 255};

QoTDISInfo* Info(QoWord data) { return reinterpret_cast<QoTDISInfo*>(data); }

// The format must take exactly one string argument.
std::string Fmt(const char* f, const std::string& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, s.c_str());
  return buf;
}

// Compares texts, blanks included. Right-aligned codes therefore sort as numbers: in nine places,
// 9 comes before 10 because its tens place is a blank, and "*" comes before any digit in the last
// place. Filter cells are not padded, so there "10" sorts before "9". Columns past keyCount play
// no part.
int KeyCompare(const QoTUiDisRows* b, const QoTUiListItem& x, const QoTUiListItem& y) {
  for (int32_t k = 0; k < b->keyCount; ++k)
    if (int c = std::strcmp(x.columns[k].c_str(), y.columns[k].c_str())) return c;
  return 0;
}

// The row with the key, or -1.
int Find(const QoTUiDisRows* b, const QoTUiListItem& row) {
  for (size_t i = 0; i < b->list.rows.size(); ++i)
    if (KeyCompare(b, b->list.rows[i], row) == 0) return static_cast<int>(i);
  return -1;
}

// Adds the row in key order; answers its index.
int Place(QoTUiDisRows* b, QoTUiListItem row) {
  // Relies on the rows being sorted already, which Finish sets up and each later insertion keeps.
  // With keys 1 and 3, a new 2 lands at index 1. The insertion can move the rows in memory, so
  // references to rows taken earlier must not be used afterwards.
  auto& rows = b->list.rows;
  auto at = std::lower_bound(
      rows.begin(), rows.end(), row,
      [b](const QoTUiListItem& x, const QoTUiListItem& y) { return KeyCompare(b, x, y) < 0; });
  return static_cast<int>(rows.insert(at, std::move(row)) - rows.begin());
}

int FirstSelected(const QoTUiDisRows* b) {
  for (size_t i = 0; i < b->list.rows.size(); ++i)
    if (b->list.rows[i].selected) return static_cast<int>(i);
  return -1;
}

void Changed(QoTUiDisRows* b) {
  b->list.rebuild = 1;
  b->list.state.refresh = 1;
}

// Modify and Delete need a selected row.
void Buttons(QoTUiDisRows* b) {
  // Insert mode, value 0, keeps the insert button usable without a selection; in Modify mode,
  // value 1, it is disabled until a row is selected. Call this after anything that alters the
  // mode, the selection or the rows.
  const bool sel = FirstSelected(b) >= 0;
  b->remove.state.disabled = sel ? 0 : 1;
  b->insertModify.state.disabled = b->mode.value == 1 && !sel ? 1 : 0;
  b->remove.state.refresh = b->insertModify.state.refresh = 1;
}

// Padding is cut from each part, so nine-wide cells holding 1 and 2 become "1:2" with the
// separator ":". It stops at the shorter of n and the number of columns.
std::string Join(const std::vector<std::string>& cols, size_t n, const char* sep) {
  std::string s;
  for (size_t i = 0; i < n && i < cols.size(); ++i) {
    if (i) s += sep;
    s += Trimmed(cols[i]);
  }
  return s;
}

// "Entry 1:2:...", with the row's key texts; the questions add the class on Entity Translation.
std::string KeyText(const QoTUiDisRows* b, const QoTUiListItem& r) {
  return Join(r.columns, b->keyCount, ":");
}
std::string QuestionText(const QoTUiDisRows* b, const char* verb, const QoTUiListItem& r) {
  std::string s = std::string(verb) + " " + KeyText(b, r);
  // Column 7 is the class, right after the seven codes; only translation rows have it.
  if (b->page == QO_UI_DIS_TRANSLATION) s += " " + Trimmed(r.columns[7]);
  return s + " ?";
}

// The leading blank and the padding are for display only; readers of this column take FirstWord,
// which drops both.
std::string ClassColumn(const std::string& name) { return " " + Fmt("%-20s", name); }
std::string ModelColumn(const std::string& model) { return Fmt("%-30s", model); }
// Numbers below 1 stand for "all" and are shown as a star.
std::string FilterText(int32_t n) { return n >= 1 ? std::to_string(n) : "*"; }

// The new row from the fields; false (after saying why) when a key field is empty.
bool BuildRow(QoTUiDisRows* b, QoTUiListItem& row) {
  // Checked before the row is touched, and a field with nothing but blanks counts as empty. Fields
  // outside the key, such as a parameter's value, may be empty.
  for (int32_t k = 0; k < b->keyCount; ++k)
    if (Trimmed(b->fields[k].text).empty()) {
      QoUiDisAsk("Entry not added: the " + b->fields[k].name +
                     " field is empty; every key field needs a value.",
                 QO_UI_DIS_ICON_ERROR, QO_UI_DIS_BOX_OK);
      return false;
    }
  row = QoTUiListItem{};
  switch (b->page) {
    case QO_UI_DIS_TRANSLATION: {
      // Width and precision are both 9: "225" gets six blanks in front, and a longer word is cut
      // to nine characters. This matches QoUiDisCodeText, so a typed row and a loaded row with the
      // same codes compare equal. Whether a code is a number in range is tested only in EtApplyH.
      for (int k = 0; k < 7; ++k) row.columns.push_back(Fmt("%9.9s", FirstWord(b->fields[k].text)));
      const int32_t c = b->cls.selected;
      const std::string name =
          c >= 0 && c < static_cast<int32_t>(b->cls.items.size()) ? b->cls.items[c].text : "";
      row.columns.push_back(ClassColumn(name));
      // the whole path: model paths may hold blanks
      row.columns.push_back(ModelColumn(Trimmed(b->model.text)));
      break;
    }
    case QO_UI_DIS_FILTER:
      for (int k = 0; k < 3; ++k) row.columns.push_back(b->fields[k].text.substr(0, 10));
      break;
    case QO_UI_DIS_PARAMETERS: {
      // names are kept upper-case, so two spellings of one name are one row
      std::string name = FirstWord(b->fields[0].text);
      // The lambda takes unsigned char because std::toupper is undefined for negative values other
      // than EOF, which a plain char can hold for non-ASCII letters.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char ch) { return std::toupper(ch); });
      row.columns.push_back(Fmt("%13s", name));
      row.columns.push_back(Fmt("%20s", FirstWord(b->fields[1].text)));
      break;
    }
  }
  return true;
}

void Duplicate(const QoTUiDisRows* b, const QoTUiListItem& r) {
  QoUiDisAsk("Entry " + KeyText(b, r) + " already exists! ", QO_UI_DIS_ICON_ERROR,
             QO_UI_DIS_BOX_OK);
}

// An idx of -1 only clears the selection and leaves list.current alone, so the caller has to set
// it. list.current counts from 1: index 0 gives 1. Rows whose selection flips are marked changed.
void SelectOnly(QoTUiDisRows* b, int idx) {
  for (auto& r : b->list.rows)
    if (r.selected) {
      r.selected = 0;
      r.changed = 1;
    }
  if (idx >= 0) {
    b->list.rows[idx].selected = b->list.rows[idx].changed = 1;
    b->list.current = idx + 1;
  }
}

// ---- blocks
QoTUiDisRows* NewBlock(int32_t page) {
  // Sets up what the page kinds share, then the fields, columns and captions of one kind.
  // fieldCount says how many edits are in use and keyCount how many leading columns identify a
  // row. The caller owns the block until it goes through Record.
  auto* b = new QoTUiDisRows;
  b->page = page;
  b->list.change = QoUiDisRowsSelect;
  b->mode.change = QoUiDisRowsMode;
  b->insertModify.change = QoUiDisRowsInsertModify;
  b->remove.change = QoUiDisRowsDelete;
  auto field = [b](int k, const char* name) {
    TextEdit(b->fields[k], b->labels[k], name, "", true);
  };
  switch (page) {
    case QO_UI_DIS_TRANSLATION:
      b->fieldCount = b->keyCount = 7;
      for (int k = 0; k < 7; ++k) {
        field(k, kCodeNames[k]);
        // Each code field runs the cascade when edited, so a star typed at Country also fills
        // Category to Extra.
        b->fields[k].change = QoUiDisRowsCascade;
        b->list.columns.push_back({kCodeNames[k], 2});
      }
      b->list.columns.push_back({"Pyx Class", 0});
      b->list.columns.push_back({"Model File", 0});
      b->insertModify.label = "Insert/Modify Entity";
      b->remove.label = "Delete Entity";
      b->classLabel.text = "Pyx Class:";
      QoUiChoiceInit(&b->cls, QoUiDisClassNames(), 0);
      // Not editable by typing: the model comes from the file button or from the selected row.
      TextEdit(b->model, b->modelLabel, "Model File", "", false);
      b->file.label = "...";
      b->file.extensions = {".mdl"};
      b->file.title = "Model File";
      b->file.change = QoUiDisRowsModelChosen;
      break;
    case QO_UI_DIS_FILTER:
      b->fieldCount = b->keyCount = 3;
      for (int k = 0; k < 3; ++k) {
        static const char* const kNames[3] = {"Site", "Application", "Entity"};
        field(k, kNames[k]);
        b->list.columns.push_back({kNames[k], 1});
      }
      b->insertModify.label = "Insert/Modify Entity";
      b->remove.label = "Delete Entity";
      break;
    default:
      b->fieldCount = 2;
      // Only the name is the key, so a second row with the same name is a duplicate even if its
      // value differs.
      b->keyCount = 1;
      field(0, "Name");
      field(1, "Value");
      b->list.columns = {{"Name", 2}, {"Value", 2}};
      b->insertModify.label = "Insert/Modify";
      b->remove.label = "Delete";
      break;
  }
  return b;
}

void Finish(QoTUiDisRows* b) {
  // Place depends on this order. The sort is stable, so rows with equal keys stay in the order the
  // settings had them. Buttons comes last and disables Delete, as no row is selected yet.
  std::stable_sort(
      b->list.rows.begin(), b->list.rows.end(),
      [b](const QoTUiListItem& x, const QoTUiListItem& y) { return KeyCompare(b, x, y) < 0; });
  Buttons(b);
}

QoWord EtInitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoTUiDisRows* b = NewBlock(QO_UI_DIS_TRANSLATION);
  QoErr e = 0;
  if (path) {
    // The answer word is read as a text pointer, and only if the call reported no error. On
    // failure the directory stays empty and the page still opens.
    auto* home = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Home", 0, e));
    if (!e && home) b->file.directory = std::string(home) + "/PyxData/Ebo/Models";
  }
  e = 0;
  // List entries are numbered from 1, and a null list simply gives an empty page.
  for (int32_t k = 1; i->typeDefs && k <= QoUtListNumEntries(i->typeDefs, e); ++k) {
    auto* d = static_cast<QoTDISEntityTypeDef*>(QoUtListGetNthEntry(k, i->typeDefs, e));
    QoTUiListItem r;
    // Reads the seven codes as consecutive values starting at kind, so their order in the struct
    // must match kCodeNames.
    for (int c = 0; c < 7; ++c) r.columns.push_back(QoUiDisCodeText((&d->kind)[c]));
    r.columns.push_back(ClassColumn(d->className ? d->className : ""));
    r.columns.push_back(ModelColumn(d->modelName ? d->modelName : ""));
    b->list.rows.push_back(std::move(r));
  }
  Finish(b);
  return Record(b);
}

// Flattens the filter tree of sites, applications and entities into one row per leaf, with stars
// for the levels below a node marked allBelow. Site 4 marked so gives 4, *, *; site 4 with
// application 2 and entities 1 and 3 gives the rows 4, 2, 1 and 4, 2, 3.
QoWord EfInitH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoTUiDisRows* b = NewBlock(QO_UI_DIS_FILTER);
  auto add = [b](const std::string& s, const std::string& a, const std::string& n) {
    QoTUiListItem r;
    r.columns = {s, a, n};
    b->list.rows.push_back(std::move(r));
  };
  QoErr e = 0;
  // This flag outranks the tree, which is then not read at all.
  if (i->filterAll) {
    add("*", "*", "*");
  } else if (i->filterSites) {
    for (int32_t s = 1; s <= QoUtListNumEntries(i->filterSites, e); ++s) {
      auto* site = static_cast<QoTDISFilterNode*>(QoUtListGetNthEntry(s, i->filterSites, e));
      // A site that neither covers everything below it nor has children gives no row.
      if (site->allBelow || !site->children) {
        if (site->allBelow) add(FilterText(site->number), "*", "*");
        continue;
      }
      for (int32_t a = 1; a <= QoUtListNumEntries(site->children, e); ++a) {
        auto* app = static_cast<QoTDISFilterNode*>(QoUtListGetNthEntry(a, site->children, e));
        if (app->allBelow) {
          add(FilterText(site->number), FilterText(app->number), "*");
          continue;
        }
        for (int32_t n = 1; app->children && n <= QoUtListNumEntries(app->children, e); ++n) {
          auto* ent = static_cast<QoTDISFilterNode*>(QoUtListGetNthEntry(n, app->children, e));
          add(FilterText(site->number), FilterText(app->number), FilterText(ent->number));
        }
      }
    }
  }
  Finish(b);
  return Record(b);
}

QoWord PaInitH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  if (!i) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoTUiDisRows* b = NewBlock(QO_UI_DIS_PARAMETERS);
  QoErr e = 0;
  for (int32_t k = 1; i->parms && k <= QoUtListNumEntries(i->parms, e); ++k) {
    auto* p = static_cast<QoTDISParm*>(QoUtListGetNthEntry(k, i->parms, e));
    QoTUiListItem r;
    // The widths 13 and 20 are those BuildRow uses; different padding would make Find miss an
    // existing name.
    r.columns = {Fmt("%13s", p->name ? p->name : ""), Fmt("%20s", p->value ? p->value : "")};
    b->list.rows.push_back(std::move(r));
  }
  Finish(b);
  return Record(b);
}

// ---- Apply
QoWord EtApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  auto* b = Block<QoTUiDisRows>(arg);
  if (!i || !b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // Without an edit the settings stay untouched, and since changed is not set, this page causes no
  // restart.
  if (!b->modified) return 1;
  // every row is read before the settings' list changes: a bad row leaves it whole
  struct Def {
    int32_t n[7];
    std::string cls, model;
  };
  std::vector<Def> defs;
  for (const QoTUiListItem& r : b->list.rows) {
    Def d;
    for (int k = 0; k < 7; ++k) {
      const std::string t = Trimmed(r.columns[k]);
      // The first bad code ends the Apply before the list is cleared. A country of 65536 is
      // refused, while a star is stored as -1. modified stays set, so a corrected page can be
      // applied again.
      if (!QoUiDisCodeValue(t, kCodeMax[k], d.n[k])) {
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), kSrcEt, __LINE__,
                    "Error adding Entity Type: %s:%s:...", Trimmed(r.columns[0]).c_str(),
                    Trimmed(r.columns[1]).c_str());
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), kSrcEt, __LINE__,
                    "Entity Type %s: the %s code \"%s\" is neither \"*\" nor a whole number from 0 "
                    "to %d; the "
                    "scenario's entity translations are left as they were",
                    KeyText(b, r).c_str(), kCodeNames[k], t.c_str(), kCodeMax[k]);
        err = static_cast<QoErr>(-1);
        return 1;
      }
    }
    d.cls = FirstWord(r.columns[7]);
    d.model = Trimmed(r.columns[8]);
    defs.push_back(std::move(d));
  }
  i->changed = 1;
  QoErr e = 0;
  // Old definitions go only now, when every row has been parsed into defs. An empty model is
  // passed as null, the counterpart of EtInitH showing a null model as blank.
  if (i->typeDefs) QoUtListClear(i->typeDefs, e);
  for (const Def& d : defs)
    QoDISAddEntityTypeDef(i, d.n, d.cls.c_str(), d.model.empty() ? nullptr : d.model.c_str());
  b->modified = 0;
  return 1;
}

QoWord EfApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* i = Info(data);
  auto* b = Block<QoTUiDisRows>(arg);
  if (!i || !b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  if (!b->modified) return 1;
  // The old tree and the filterAll flag are dropped first, so nothing removed on the page
  // survives. Rows are added one by one: a failing row is posted and sets err, and the rows after
  // it are still tried. changed is not set, so a filter edit alone does not make the sheet apply
  // restart processing.
  QoDISFreeFilters(i);
  i->filterAll = 0;
  for (const QoTUiListItem& r : b->list.rows) {
    const std::string s = Trimmed(r.columns[0]), a = Trimmed(r.columns[1]),
                      n = Trimmed(r.columns[2]);
    if (QoDISAddFilter(i, s.c_str(), a.c_str(), n.c_str())) {
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), kSrcEf, __LINE__,
                  "Error adding Entity filter %s:%s:%s", s.c_str(), a.c_str(), n.c_str());
      err = static_cast<QoErr>(-1);
    }
  }
  // the modified flag stays: every later Apply from the open page rebuilds the filter
  return 1;
}

QoWord PaApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  QoTDISInfo* i = Info(data);
  auto* b = Block<QoTUiDisRows>(arg);
  // A missing block and an unmodified page are treated alike: nothing to do, answer 1.
  if (!i || !b || !b->modified) return 1;
  // the rows replace the settings' parameters (the list keeps them by name)
  QoErr e = 0;
  if (i->parms) QoUtListClear(i->parms, e);
  for (const QoTUiListItem& r : b->list.rows) {
    const std::string name = Trimmed(r.columns[0]), value = Trimmed(r.columns[1]);
    if (QoDISAddParm(i, name.c_str(), value.c_str()))
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), kSrcPa, __LINE__,
                  "Error adding Parameter %s", name.c_str());
  }
  // Makes the sheet apply restart any processing that is on.
  i->changed = 1;
  b->modified = 0;
  (void)err;
  return 1;
}

// ---- Layout, Free, Help
QoTUiLayout MakeLayout(int32_t page) {
  QoTUiLayout x;
  x.flags = 2;
  using B = QoTUiDisRows;
  x.bindings = {{QO_UI_LIST_VIEW, 1, 1, At(offsetof(B, list)), ""},
                {QO_UI_RADIO, 2, 2, At(offsetof(B, mode)), "Insert|Modify"},
                {QO_UI_BUTTON, 4, 1, At(offsetof(B, insertModify)), ""},
                {QO_UI_BUTTON, 5, 1, At(offsetof(B, remove)), ""}};
  // These counts must match the fieldCount NewBlock sets for the same page; a larger one would
  // show edits that were never set up.
  const int n = page == QO_UI_DIS_TRANSLATION ? 7 : page == QO_UI_DIS_FILTER ? 3 : 2;
  for (int k = 0; k < n; ++k) {
    // Labels take the even numbers from 10 and edits the odd ones from 11, so with seven fields
    // the last pair is 22 and 23, clear of the translation controls at 30 to 34. The offset steps
    // through the array by element size.
    x.bindings.push_back(
        {QO_UI_STATIC, 10 + 2 * k, 1, At(offsetof(B, labels) + k * sizeof(QoTUiStatic)), ""});
    x.bindings.push_back(
        {QO_UI_TEXT, 11 + 2 * k, 1, At(offsetof(B, fields) + k * sizeof(QoTUiEdit)), ""});
  }
  if (page == QO_UI_DIS_TRANSLATION) {
    x.bindings.push_back({QO_UI_STATIC, 30, 1, At(offsetof(B, classLabel)), ""});
    x.bindings.push_back({QO_UI_CHOICE, 31, 1, At(offsetof(B, cls)), ""});
    x.bindings.push_back({QO_UI_STATIC, 32, 1, At(offsetof(B, modelLabel)), ""});
    x.bindings.push_back({QO_UI_TEXT, 33, 1, At(offsetof(B, model)), ""});
    x.bindings.push_back({QO_UI_FILE, 34, 1, At(offsetof(B, file)), ""});
  }
  return x;
}
// Each page number gets its own instance and so its own static layout, whose address stays valid
// after the return.
template <int32_t P>
QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const QoTUiLayout l = MakeLayout(P);
  return reinterpret_cast<QoWord>(&l);
}
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  FreeRecord<QoTUiDisRows>(arg);
  return 0;
}
template <const char* K>
QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(K);
}
constexpr char kHelpEt[] = "<dis>Entity_Translation";
constexpr char kHelpEf[] = "<dis>Entity_Filter";
constexpr char kHelpPa[] = "<dis>Parameters";

using DISEntityFilterRows = qouipage::PageRows<"DISEntity Filter">;
using DISEntityTranslationRows = qouipage::PageRows<"DISEntity Translation">;
using DISParametersRows = qouipage::PageRows<"DISParameters">;
// QoUiScDisMethods copies these rows into the full table. All three pages free the same block
// type, so one FreeH serves them.
const QoTMethod kMethods[] = {
    DISEntityTranslationRows::Init(EtInitH),
    DISEntityTranslationRows::Layout(LayoutH<QO_UI_DIS_TRANSLATION>),
    DISEntityTranslationRows::Apply(EtApplyH),
    DISEntityTranslationRows::Free(FreeH),
    DISEntityTranslationRows::Help(HelpH<kHelpEt>),
    DISEntityFilterRows::Init(EfInitH),
    DISEntityFilterRows::Layout(LayoutH<QO_UI_DIS_FILTER>),
    DISEntityFilterRows::Apply(EfApplyH),
    DISEntityFilterRows::Free(FreeH),
    DISEntityFilterRows::Help(HelpH<kHelpEf>),
    DISParametersRows::Init(PaInitH),
    DISParametersRows::Layout(LayoutH<QO_UI_DIS_PARAMETERS>),
    DISParametersRows::Apply(PaApplyH),
    DISParametersRows::Free(FreeH),
    DISParametersRows::Help(HelpH<kHelpPa>),
};

}  // namespace

// The position in this list is the index of the class choice. NewBlock and QoUiDisRowsSelect both
// fill the choice from it.
const std::vector<std::string>& QoUiDisClassNames() {
  static const std::vector<std::string> names = {"Aircraft", "GroundVehicle", "LaunchVehicle",
                                                 "Missile",  "Satellite",     "Ship"};
  return names;
}

// A code of -1 means "any" and becomes a star after eight blanks. QoUiDisCodeValue turns a star
// back into -1.
std::string QoUiDisCodeText(int32_t code) {
  return code == -1 ? Fmt("%9s", "*") : Fmt("%9s", std::to_string(code));
}

// A star anywhere in the text means "any", so "1*" also gives -1. Otherwise the whole text must be
// a number from 0 to maximum: with 255, "12x" fails on the rest after the digits and "256" on the
// range. value is not written on failure.
bool QoUiDisCodeValue(const std::string& text, int32_t maximum, int32_t& value) {
  if (text.find('*') != std::string::npos) {
    value = -1;
    return true;
  }
  // Needed because strtol reads an empty text as 0 and leaves *end at the terminator, so it would
  // pass the test below.
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end || errno || v < 0 || v > maximum) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Brings the edits in line with the first selected row. The buttons are updated first, so they are
// right even when nothing is selected; the edits then keep their text.
int32_t QoUiDisRowsSelect(void* block) {
  auto* b = static_cast<QoTUiDisRows*>(block);
  Buttons(b);
  const int s = FirstSelected(b);
  if (s < 0) return 0;
  const QoTUiListItem& r = b->list.rows[s];
  for (int32_t k = 0; k < b->fieldCount && k < static_cast<int32_t>(r.columns.size()); ++k) {
    b->fields[k].text = b->page == QO_UI_DIS_FILTER ? r.columns[k] : FirstWord(r.columns[k]);
    b->fields[k].state.refresh = 1;
  }
  if (b->page == QO_UI_DIS_TRANSLATION) {
    const std::string cls = FirstWord(r.columns[7]);
    const auto& names = QoUiDisClassNames();
    // a class the six items lack (from a settings file) stays as a seventh item
    std::vector<std::string> items = names;
    auto it = std::find(names.begin(), names.end(), cls);
    // For a class "Buoy" the choice has seven items and index 6 is selected. The items are built
    // anew for each selection, so picking a "Ship" row next brings back six items with index 5. An
    // empty class selects the first item.
    if (it == names.end() && !cls.empty()) items.push_back(cls);
    const int32_t idx = it != names.end() ? static_cast<int32_t>(it - names.begin())
                        : cls.empty()     ? 0
                                          : static_cast<int32_t>(names.size());
    QoUiChoiceInit(&b->cls, items, idx);
    b->cls.state.refresh = 1;
    b->model.text = Trimmed(r.columns[8]);
    b->model.state.refresh = 1;
  }
  return 0;
}

int32_t QoUiDisRowsMode(void* block) {
  Buttons(static_cast<QoTUiDisRows*>(block));
  return 0;
}

// Insert refuses a key that exists; Modify asks first, then swaps the selected row for one built
// from the fields. Every refusal returns before modified is set and before the rows change.
int32_t QoUiDisRowsInsertModify(void* block) {
  auto* b = static_cast<QoTUiDisRows*>(block);
  auto& rows = b->list.rows;
  if (b->mode.value == 0) {
    QoTUiListItem row;
    if (!BuildRow(b, row)) return 0;
    if (Find(b, row) >= 0) {
      Duplicate(b, row);
      return 0;
    }
    // The old selection is cleared before the new row goes in, so only the new row ends up
    // selected.
    SelectOnly(b, -1);
    row.selected = row.changed = 1;
    const int at = Place(b, std::move(row));
    b->list.current = at + 1;
  } else {
    const int s = FirstSelected(b);
    if (s < 0) return 0;
    if (QoUiDisAsk(QuestionText(b, "Modify", rows[s]), QO_UI_DIS_ICON_WARNING,
                   QO_UI_DIS_BOX_YESNO) != QO_UI_DIS_ANSWER_YES)
      return 0;
    QoTUiListItem row;
    if (!BuildRow(b, row)) return 0;
    // refused before anything is removed: the rows stay as they were
    const int dup = Find(b, row);
    // The row may match itself, which is the case when only the class, model or value was edited.
    // A match with a different row is refused.
    if (dup >= 0 && dup != s) {
      Duplicate(b, row);
      return 0;
    }
    // Taken out and placed again because a new key may belong elsewhere. With keys 1, 2 and 3,
    // changing 1 to 4 leaves 2 and 3, so Place answers 2 and current becomes 3.
    rows.erase(rows.begin() + s);
    row.selected = row.changed = 1;
    const int at = Place(b, std::move(row));
    b->list.current = at + 1;
  }
  b->modified = 1;
  Changed(b);
  Buttons(b);
  return 0;
}

int32_t QoUiDisRowsDelete(void* block) {
  auto* b = static_cast<QoTUiDisRows*>(block);
  auto& rows = b->list.rows;
  const int s = FirstSelected(b);
  if (s < 0) return 0;
  if (QoUiDisAsk(QuestionText(b, "Remove", rows[s]), QO_UI_DIS_ICON_WARNING, QO_UI_DIS_BOX_YESNO) !=
      QO_UI_DIS_ANSWER_YES)
    return 0;
  rows.erase(rows.begin() + s);
  // The row that moved up into the gap is selected next, or the one before it if the last was
  // deleted: removing index 2 of three rows gives 1, and removing the only row gives -1.
  const int next = s < static_cast<int>(rows.size()) ? s : s - 1;
  SelectOnly(b, next);
  // SelectOnly leaves current alone for -1, so it is reset here; otherwise it would still point at
  // the deleted row.
  if (next < 0) b->list.current = 0;
  b->modified = 1;
  Changed(b);
  // Loads the newly selected row into the edits, since the selection was made by code and not by
  // the user.
  QoUiDisRowsSelect(b);
  return 0;
}

// Codes go from general to specific, so after the first star the later ones are forced to "*": 1,
// *, 225 becomes 1, *, *. Taking the star away does not bring the old values back. The pointer
// must lead to at least seven edits, and only those that change are refreshed.
void QoUiDisCascade(QoTUiEdit* codes) {
  bool star = false;
  for (int k = 0; k < 7; ++k) {
    if (star) {
      if (codes[k].text != "*") {
        codes[k].text = "*";
        codes[k].state.refresh = 1;
      }
    } else if (codes[k].text.find('*') != std::string::npos) {
      star = true;
    }
  }
}

int32_t QoUiDisRowsCascade(void* block) {
  QoUiDisCascade(static_cast<QoTUiDisRows*>(block)->fields);
  return 0;
}

int32_t QoUiDisRowsModelChosen(void* block) {
  auto* b = static_cast<QoTUiDisRows*>(block);
  // An empty directory adds no slash, so the file name alone is used and does not turn into a path
  // from the root.
  b->model.text = b->file.directory.empty() ? b->file.file : b->file.directory + "/" + b->file.file;
  b->model.state.refresh = 1;
  return 0;
}

const QoTMethod* QoUiScDisRowsMethods(int32_t* count) {
  // A null count is allowed. The table is static, so the pointer stays valid and the caller must
  // not free it.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
