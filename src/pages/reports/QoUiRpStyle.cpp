/*
 * Gives the report style pages their common parts: the outline of a style, the tree of data
 * providers, the unit scope, and the saving of styles. The outline flattens sections, lines and
 * elements into list rows and turns a selected row back into a position. The tree asks the
 * objects' services to describe themselves, shows the answers as rows and makes new style elements
 * from them; QoUiRpTreeReadSelection has to run before QoUiRpTreePicked can see what the user
 * marked. A save finds the listed style of the same name, chooses a folder, lets the page write
 * into the object's style and then runs the object's save method.
 */
#include "pages/reports/QoUiRpStyle.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtErrors.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWnd.h"
#include "pages/reports/QoUiRpReport.h"
#include "reports/QoRptLib.h"
#include "units/QoUtUnits.h"

namespace {
// Null until QoUiRpSetAsk installs a function; until then QoUiRpAsk answers No by itself.
QoTUiRpAskFn g_ask = nullptr;

// Made at the first call and separate from the scope of the report windows, so a style page and an
// open report do not overwrite each other's elements.
std::unique_ptr<QoTUiRptUnitScope>& StyleScope() {
  static std::unique_ptr<QoTUiRptUnitScope> scope;
  return scope;
}

// Building a std::string from a null pointer is undefined, so null becomes the empty text here.
std::string Text(const char* t) { return t ? t : ""; }

// The listed style of the working copy's name, as a new reference, or null.
QoTRptStyleRef* Listed(const char* path, const QoTRptStyle* work, int32_t filter) {
  if (!work || !work->Name) return nullptr;
  QoErr e = 0;
  const QoWord self = QoUtGetInstData(path, e);
  // StyleType 0 is a report and every other value a graph; QoUiRpApplyStyle uses the same rule for
  // the file suffix, and the two must agree.
  const int32_t kind = work->StyleType == 0 ? QO_RPT_KIND_REPORT : QO_RPT_KIND_GRAPH;
  QoTRptStyleRef* found = nullptr;
  if (QoTList* list = QoRptListStyles(self, kind, filter, e)) {
    for (int32_t i = 0; i < list->count && !found; ++i) {
      auto* r = static_cast<const QoTRptStyleRef*>(list->entries[i]);
      if (r->Name && std::strcmp(r->Name, work->Name) == 0)
        found = QoRptStyleRefNew(r->Directory, r->Name, r->Suffix, e);
    }
    QoUtListDelete(list, e);
  }
  return found;
}

// The user's folder of the object's class (made when missing), or "" when it cannot be made.
std::string UserClassDir(const char* path) {
  QoErr e = 0;
  char* d = QoRptMakeStyleDir(QoUiRpClassOf(path).c_str(), 1, e);
  std::string dir = d && !e ? d : "";
  QoMMemFree(d, e);
  return dir;
}

// Where the page's save goes: the listed file's folder when the user may write it, else the
// user's class folder.
std::string SaveDir(const char* path, const QoTRptStyleRef* listed) {
  // A style listed from a folder the user may not write is thus saved as the user's own copy, and
  // the listed file stays as it is.
  if (listed && listed->Directory && QoUiRpWritableStyleDir(listed->Directory))
    return listed->Directory;
  return UserClassDir(path);
}

void ReplaceByCopy(QoTRptStyle* style, const QoTRptStyle* work) {
  QoErr e = 0;
  QoTRptStyle* copy = QoRptStyleCopy(work, e);
  if (!copy) return;
  QoRptStyleClear(style, e);
  // Swaps the contents so that the style keeps its address for whoever holds a pointer to it. It
  // was cleared first, so the shell freed afterwards holds only what the clear left. If the copy
  // fails, the style is not touched.
  std::swap(*style, *copy);
  QoRptStyleFree(copy, e);
}

}  // namespace

// ---- outline rows
void QoUiRpOutlineRows(QoTList* sections, QoTUiList* list, int32_t selected, int32_t noText) {
  if (!list) return;
  list->rows.clear();
  list->current = 0;
  list->rebuild = 1;
  list->state.refresh = 1;
  if (!sections) return;
  // With noText the section and line rows are still added, only blank, so the row numbers are the
  // same in both forms.
  auto add = [&](const char* name, bool text) {
    QoTUiListItem it;
    it.columns.push_back(text ? Text(name) : std::string());
    list->rows.push_back(std::move(it));
  };
  for (int32_t s = 0; s < sections->count; ++s) {
    auto* sec = static_cast<QoTRptSection*>(sections->entries[s]);
    if (sec->Name) add(sec->Name, !noText);
    for (int32_t l = 0; l < QoUiRpCount(sec->Lines); ++l) {
      auto* line = QoUiRpAt<QoTRptLine>(sec->Lines, l);
      if (line->Name) add(line->Name, !noText);
      for (int32_t k = 0; k < QoUiRpCount(line->Elements); ++k) {
        auto* el = QoUiRpAt<QoTRptElement>(line->Elements, k);
        if (el->Name) add(el->Name, true);
      }
    }
  }
  // Rows count from 1; 0 or a number past the end selects nothing.
  if (selected >= 1 && selected <= static_cast<int32_t>(list->rows.size())) {
    list->rows[static_cast<size_t>(selected - 1)].selected = 1;
    list->current = selected;
  }
}

void QoUiRpOutlinePosition(QoTList* sections, const std::vector<QoTUiListItem>& rows, int32_t* row,
                           int32_t* section, int32_t* line, int32_t* element, int32_t defaultFirst,
                           QoErr& err) {
  err = 0;
  // The row tells the cases apart: -1 for no section list, 0 for nothing selected, otherwise the
  // row counted from 1. Section, line and element also count from 1, with 0 for none.
  int32_t r = -1, s = 0, l = 0, k = 0;
  // Writes only the results asked for, so a caller may pass null for the others. Each way out goes
  // through here.
  auto out = [&] {
    if (row) *row = r;
    if (section) *section = s;
    if (line) *line = l;
    if (element) *element = k;
  };
  if (!sections) return out();
  r = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) {
      // With several rows selected the first one counts.
      r = static_cast<int32_t>(i) + 1;
      break;
    }
  if (r == 0) {
    // The default is the first section and, if it has one, its first line; the row itself stays 0.
    if (defaultFirst && sections->count > 0) {
      s = 1;
      if (QoUiRpCount(static_cast<QoTRptSection*>(sections->entries[0])->Lines) > 0) l = 1;
    }
    return out();
  }
  int32_t count = 0;
  for (int32_t si = 0; si < sections->count; ++si) {
    auto* sec = static_cast<QoTRptSection*>(sections->entries[si]);
    if (++count == r) {
      s = si + 1;
      return out();
    }
    for (int32_t li = 0; li < QoUiRpCount(sec->Lines); ++li) {
      auto* ln = QoUiRpAt<QoTRptLine>(sec->Lines, li);
      if (++count == r) {
        s = si + 1, l = li + 1;
        return out();
      }
      const int32_t n = QoUiRpCount(ln->Elements);
      // Rows up to the line itself are already ruled out, so count is below r here and the element
      // number is at least 1.
      if (count + n >= r) {
        s = si + 1, l = li + 1, k = r - count;
        return out();
      }
      count += n;
    }
  }
  // The selected row lies past the end of the outline: the row is still given, but the position
  // stays 0.
  err = QO_ERR_NOT_LIST;
  out();
}

// ---- the provider tree
void QoUiRpTreeBuild(QoTUiRpTree& tree, const std::vector<std::string>& objects, bool byClass,
                     const QoTUiRpProviderFilter& filter) {
  // The tree owns the service answers, so the old ones are released before new ones come in.
  QoUiRpTreeFree(tree);
  std::vector<std::string> seen;
  for (const std::string& path : objects) {
    const std::string cls = QoUiRpClassOf(path.c_str());
    // Only the first object of a class is asked, and it stands for the others: objects of classes
    // A, A and B give the providers of the first and the third.
    if (cls.empty() || std::find(seen.begin(), seen.end(), cls) != seen.end()) continue;
    seen.push_back(cls);
    QoErr e = 0;
    auto* reg =
        reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_UPLOCAL, "AppDataRegistry", 0, e));
    const QoTRpDataClass* found = nullptr;
    for (int32_t i = 0; i < QoUiRpCount(reg) && !found; ++i) {
      auto* c = QoUiRpAt<QoTRpDataClass>(reg, i);
      if (c->name && cls == c->name) found = c;
    }
    if (!found) continue;
    for (int32_t p = 0; p < QoUiRpCount(found->providers); ++p) {
      auto* prov = QoUiRpAt<QoTRpDataProvider>(found->providers, p);
      if (!prov->service || !*prov->service || (filter && !filter(*prov))) continue;
      // A request with nothing in it asks the service for a description of its groups and
      // elements.
      QoTRpDataRequest describe{0, nullptr, nullptr, nullptr, nullptr, {}};
      QoErr de = 0;
      auto* a = reinterpret_cast<QoTRpDataResult*>(ExecFirst(
          path.c_str(), QO_UPLOCAL, prov->service, reinterpret_cast<QoWord>(&describe), de));
      if (!a) continue;
      // An answer without elements would give a provider row with nothing to pick. The tree does
      // not take it over, so it is freed here.
      if (QoUiRpCount(a->list) == 0) {
        QoRpDataAnswerFree(a, 1, de);
        continue;
      }
      QoTUiRpTreeProvider tp;
      tp.className = byClass ? cls : std::string();
      tp.objectPath = path;
      tp.display = Text(prov->displayName);
      tp.service = prov->service;
      tp.provider.flags = prov->flags;
      // From here the tree owns the answer, and QoUiRpTreeFree releases it.
      tp.described = a;
      const int32_t pi = static_cast<int32_t>(tree.providers.size());
      tree.providers.push_back(std::move(tp));
      QoTUiRpTreeNode pn;
      pn.level = 0, pn.kind = 0, pn.provider = pi;
      pn.text = tree.providers.back().display;
      tree.nodes.push_back(pn);
      auto* groups = reinterpret_cast<QoTList*>(a->head);
      // Each group repeats the provider's whole element list. Two groups and three elements give 1
      // + 2 * (1 + 3) = 9 nodes; without groups there are 1 + 3 = 4, with the elements one level
      // higher and group -1.
      auto elements = [&](int32_t group, int32_t level) {
        for (int32_t k = 0; k < QoUiRpCount(a->list); ++k) {
          QoTUiRpTreeNode en;
          en.level = level, en.kind = 2, en.provider = pi, en.group = group, en.element = k;
          en.text = Text(QoUiRpAt<QoTRpDataElem>(a->list, k)->name);
          tree.nodes.push_back(en);
        }
      };
      if (QoUiRpCount(groups) > 0) {
        for (int32_t g = 0; g < groups->count; ++g) {
          QoTUiRpTreeNode gn;
          gn.level = 1, gn.kind = 1, gn.provider = pi, gn.group = g;
          gn.text = Text(QoUiRpAt<QoTRpDataGroup>(groups, g)->name);
          tree.nodes.push_back(gn);
          elements(g, 2);
        }
      } else {
        elements(-1, 1);
      }
    }
  }
  // the provider records point into the kept texts
  for (QoTUiRpTreeProvider& p : tree.providers) {
    // Done only after the last provider is in: a growing vector moves its entries, and a short
    // text lives inside the string object, so a pointer taken earlier could be left hanging.
    // Adding a provider later would need this loop again.
    p.provider.displayName = p.display.data();
    p.provider.service = p.service.data();
  }
  QoUiRpTreeRows(tree);
}

void QoUiRpTreeFree(QoTUiRpTree& tree) {
  QoErr e = 0;
  for (QoTUiRpTreeProvider& p : tree.providers) QoRpDataAnswerFree(p.described, 1, e);
  tree.providers.clear();
  tree.nodes.clear();
  // The rows hold node numbers, so they must not outlive the nodes.
  if (tree.list) tree.list->rows.clear();
}

void QoUiRpTreeRows(QoTUiRpTree& tree) {
  if (!tree.list) return;
  tree.list->rows.clear();
  tree.list->multiple = 1;
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const QoTUiRpTreeNode& n = tree.nodes[i];
    if (!n.shown) continue;
    QoTUiListItem it;
    // Four spaces for each level, so an element inside a group, at level 2, starts after eight.
    std::string t(static_cast<size_t>(n.level) * 4, ' ');
    t += n.text;
    if (n.kind == 0 && !tree.providers[static_cast<size_t>(n.provider)].className.empty())
      t += " (" + tree.providers[static_cast<size_t>(n.provider)].className + ")";
    it.columns.push_back(t);
    it.selected = n.selected;
    // Hidden nodes get no row, so a row's number is not its node's number. This field keeps the
    // node's index for QoUiRpTreeReadSelection.
    it.user = static_cast<QoWord>(i);
    tree.list->rows.push_back(std::move(it));
  }
  tree.list->rebuild = 1;
  tree.list->state.refresh = 1;
}

void QoUiRpTreeReadSelection(QoTUiRpTree& tree) {
  if (!tree.list) return;
  // Clears hidden nodes too; only nodes that have a row can come back selected.
  for (QoTUiRpTreeNode& n : tree.nodes) n.selected = 0;
  for (const QoTUiListItem& r : tree.list->rows)
    if (r.user >= 0 && static_cast<size_t>(r.user) < tree.nodes.size())
      tree.nodes[static_cast<size_t>(r.user)].selected = r.selected;
}

const QoTRpDataElem* QoUiRpTreeElem(const QoTUiRpTree& tree, int32_t provider, int32_t element) {
  if (provider < 0 || provider >= static_cast<int32_t>(tree.providers.size())) return nullptr;
  return QoUiRpAt<QoTRpDataElem>(tree.providers[static_cast<size_t>(provider)].described->list,
                                 element);
}

const QoTRpDataGroup* QoUiRpTreeGroup(const QoTUiRpTree& tree, int32_t provider, int32_t group) {
  if (provider < 0 || provider >= static_cast<int32_t>(tree.providers.size())) return nullptr;
  return QoUiRpAt<QoTRpDataGroup>(
      reinterpret_cast<QoTList*>(tree.providers[static_cast<size_t>(provider)].described->head),
      group);
}

// The first element marked independent counts; null when the provider has none.
const QoTRpDataElem* QoUiRpTreeIndepVar(const QoTUiRpTree& tree, int32_t provider) {
  if (provider < 0 || provider >= static_cast<int32_t>(tree.providers.size())) return nullptr;
  const QoTList* l = tree.providers[static_cast<size_t>(provider)].described->list;
  for (int32_t i = 0; i < QoUiRpCount(l); ++i)
    if (QoUiRpAt<QoTRpDataElem>(l, i)->independent) return QoUiRpAt<QoTRpDataElem>(l, i);
  return nullptr;
}

QoTRptElement* QoUiRpTreeNewElement(const QoTUiRpTree& tree, int32_t provider, int32_t group,
                                    int32_t element) {
  const QoTRpDataElem* d = QoUiRpTreeElem(tree, provider, element);
  if (!d) return nullptr;
  const QoTUiRpTreeProvider& p = tree.providers[static_cast<size_t>(provider)];
  QoTRptElement* el = QoRptNewElement(&p.provider, QoUiRpTreeGroup(tree, provider, group), d,
                                      QoUiRpTreeIndepVar(tree, provider));
  if (el) {
    QoErr e = 0;
    // Ties the element to the object whose service described the provider, which is the first
    // object of its class in the list given to QoUiRpTreeBuild.
    el->Object = QoUtGetInstData(p.objectPath.c_str(), e);
  }
  return el;
}

// A selected provider or group stands for what is under it. With two groups and three elements a
// provider gives six picks and a group three; without groups the provider gives three, with group
// -1. Nothing removes duplicates: a group selected together with one of its elements gives that
// element twice.
std::vector<QoTUiRpPicked> QoUiRpTreePicked(const QoTUiRpTree& tree) {
  std::vector<QoTUiRpPicked> out;
  for (const QoTUiRpTreeNode& n : tree.nodes) {
    if (!n.selected || !n.shown) continue;
    const QoTRpDataResult* a = tree.providers[static_cast<size_t>(n.provider)].described;
    const int32_t ne = QoUiRpCount(a->list);
    const int32_t ng = QoUiRpCount(reinterpret_cast<QoTList*>(a->head));
    if (n.kind == 2) {
      out.push_back({n.provider, n.group, n.element});
    } else if (n.kind == 1) {
      for (int32_t k = 0; k < ne; ++k) out.push_back({n.provider, n.group, k});
    } else if (ng > 0) {
      for (int32_t g = 0; g < ng; ++g)
        for (int32_t k = 0; k < ne; ++k) out.push_back({n.provider, g, k});
    } else {
      for (int32_t k = 0; k < ne; ++k) out.push_back({n.provider, -1, k});
    }
  }
  return out;
}

// ---- units
void QoUiRpElementDimensions(const QoTRptElement* el, std::vector<int32_t>& dims) {
  if (!el) return;
  QoErr e = 0;
  const QoTUtDimension* d = QoUtUnitsFindDimension(el->UnitType, e);
  if (!d || e) return;
  auto add = [&](int32_t id) {
    if (std::find(dims.begin(), dims.end(), id) == dims.end()) dims.push_back(id);
  };
  // A derived dimension counts as its components: one made of two adds those two ids and not its
  // own.
  if (d->derived && d->derived->components) {
    for (int32_t i = 0; i < d->derived->components->count; ++i)
      if (auto* c = static_cast<QoTUtDimComponent*>(d->derived->components->entries[i]); c->dim)
        add(c->dim->id);
  } else if (d->name) {
    add(d->id);
  }
}

QoTUiRptUnitScope* QoUiRpStyleUnitScope() {
  auto& s = StyleScope();
  if (!s) {
    QoErr e = 0;
    s = std::make_unique<QoTUiRptUnitScope>();
    // Neither list frees its entries: the elements belong to the style being edited, and the
    // dimensions are the ones the units lookup hands out.
    s->elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    s->dimensions = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    s->fromStylePage = 1;
  }
  return s.get();
}

bool QoUiRpFillStyleScope(QoTUiRptUnitScope* scope, const std::vector<QoTRptElement*>& elements,
                          int32_t styleType) {
  if (!scope) return false;
  QoErr e = 0;
  // Unlike the scope of the report windows, the dimensions are rebuilt at each call, from the
  // given elements alone.
  QoUtListReset(scope->elements, e);
  QoUtListReset(scope->dimensions, e);
  scope->changed = 0;
  scope->styleType = styleType;
  scope->fromStylePage = 1;
  std::vector<int32_t> ids;
  for (QoTRptElement* el : elements) QoUiRpElementDimensions(el, ids);
  // No element has a known dimension, so there are no units to choose; both lists stay empty.
  if (ids.empty()) return false;
  // Puts the dimensions in id order whatever the order of the elements: elements with ids 7, 2 and
  // 7 give 2, 7.
  std::sort(ids.begin(), ids.end());
  for (QoTRptElement* el : elements) QoUtListAddEntry(el, scope->elements, e);
  for (int32_t id : ids)
    if (QoTUtDimension* d = QoUtUnitsFindDimension(id, e))
      QoUtListAddEntry(d, scope->dimensions, e);
  return true;
}

// ---- saving
bool QoUiRpWritableStyleDir(const std::string& dir) {
  if (dir.empty()) return false;
  QoErr e = 0;
  // The comparison is on the start of the text, so class folders below the system style folder are
  // refused as well.
  const std::string system = Text(QoRptGetSystemStyleDir(0, e));
  // the installation is never written, whatever its permissions
  if (!system.empty() && dir.compare(0, system.size(), system) == 0) return false;
  int32_t kind = 0;
  // A writable plain file of that name is not enough; it has to be a folder.
  return QoUtFileIsWritable(dir.c_str(), &kind) == 1 && kind == QO_FILE_KIND_DIR;
}

// An empty result means the style can be saved; otherwise the result is the lines of the message
// to show.
std::vector<std::string> QoUiRpStyleSaveCheck(const char* path, const QoTRptStyle* work,
                                              int32_t filter) {
  if (!work || !work->Name || !*work->Name)
    return {"The style has no name", "and cannot be saved."};
  QoTRptStyleRef* listed = Listed(path, work, filter);
  // Chooses the folder in the same way as QoUiRpApplyStyle, so the check looks at the place the
  // save would use. This may create the user's class folder.
  const std::string dir = SaveDir(path, listed);
  QoErr e = 0;
  QoRptStyleRefFree(listed, e);
  if (dir.empty() || !QoUiRpWritableStyleDir(dir))
    return {"The style \"" + Text(work->Name) + "\" cannot be saved:",
            "the folder " + (dir.empty() ? std::string("of the user's styles") : dir) +
                " cannot be written."};
  return {};
}

bool QoUiRpApplyStyle(const char* path, QoTRptStyle* style, const QoTRptStyle* work, int32_t filter,
                      const std::function<void(QoTRptStyle*)>& write) {
  if (!path || !style || !work || !work->Name) return false;
  QoErr e = 0;
  QoTRptStyleRef* listed = Listed(path, work, filter);
  const std::string dir = SaveDir(path, listed);
  const char* suffix =
      QoRptKindSuffix(work->StyleType == 0 ? QO_RPT_KIND_REPORT : QO_RPT_KIND_GRAPH);
  QoTRptStyleRef* ref = QoRptStyleRefNew(dir.c_str(), work->Name, suffix, e);
  // If the object already holds the style of this name, it is written to directly, and nothing is
  // loaded over it.
  const bool same = style->Name && std::strcmp(style->Name, work->Name) == 0;
  if (!same) {
    // another page of the sheet may have saved it already into the user's folder
    const std::string file = ref ? QoRptStylePath(ref) : std::string();
    int32_t kind = 0;
    const bool saved =
        !file.empty() && QoUtFileIsReadable(file.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
    QoErr le = 0;
    // The listed style goes first, the user's saved file second. Loading lets the page change its
    // own part and keep what another page has saved.
    if (listed)
      ExecFirst(path, QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(listed), le);
    else if (saved)
      ExecFirst(path, QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(ref), le);
    // Nothing to load, a failed load, or a load that left the style without a name: the working
    // copy supplies the whole contents.
    if ((!listed && !saved) || le || !style->Name) ReplaceByCopy(style, work);
  }
  // Has to stand between the two: loading after it would throw the page's changes away, and saving
  // before it would miss them.
  write(style);
  bool ok = false;
  // Without a folder or a reference no save is tried, and ok stays false, so the failure message
  // below covers this case too.
  if (ref && !dir.empty()) {
    QoErr se = 0;
    ExecFirst(path, QO_UPLOCAL, "SaveRptStyle", reinterpret_cast<QoWord>(ref), se);
    ok = se == 0;
  }
  if (!ok) {
    QoUiWndInfo({"The style \"" + Text(work->Name) + "\" could not be saved",
                 "in " + (dir.empty() ? std::string("the user's styles folder") : dir) + "!"});
  } else if (!listed) {
    // The save worked, but the user did not have this style in the list, so the message tells
    // where it went.
    QoUiWndInfo({"The style \"" + Text(work->Name) + "\" was not in the style list;",
                 "it was saved in " + dir + "."});
  }
  QoRptStyleRefFree(listed, e);
  QoRptStyleRefFree(ref, e);
  return ok;
}

// ---- boxes
void QoUiRpSetAsk(QoTUiRpAskFn fn) { g_ask = fn; }

bool QoUiRpAsk(const std::vector<std::string>& lines) {
  if (g_ask) return g_ask(lines);
  std::string t;
  // Joins the lines with single spaces: "Replace" and "the style?" become "Replace the style?".
  for (const std::string& l : lines) t += (t.empty() ? "" : " ") + l;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "%s (answered No: no one to ask)",
              t.c_str());
  return false;
}

void QoUiRpSetBusy(const char* path, bool on) {
  QoErr e = 0;
  if (path) ExecFirst(path, QO_UPLOCAL, on ? "SetBusy" : "SetNotBusy", 0, e);
}

// ---- texts
char* QoUiRpDup(const std::string& text, bool nullWhenEmpty) {
  // An empty text becomes null or a one-byte empty string, as the caller's field needs it.
  if (nullWhenEmpty && text.empty()) return nullptr;
  QoErr e = 0;
  auto* t = static_cast<char*>(QoMMemAlloc(text.size() + 1, 1, e));
  if (t) std::memcpy(t, text.c_str(), text.size() + 1);
  return t;
}

void QoUiRpSetText(char*& field, const std::string& text, bool nullWhenEmpty) {
  QoErr e = 0;
  // The new text is a std::string with its own storage, so it is still whole after the old field
  // is freed, even if it was made from that field. When the copy fails the field is null and does
  // not keep the freed pointer.
  QoMMemFree(field, e);
  field = QoUiRpDup(text, nullWhenEmpty);
}

std::string QoUiRpClassOf(const char* path) {
  QoErr e = 0;
  const char* c = path ? QoUtGetClassName(path, e) : nullptr;
  // Null path, failed lookup and missing name give the same empty text, which QoUiRpTreeBuild uses
  // to pass over an object.
  return c && !e ? c : "";
}

void QoUiRpStyleResetForTest() {
  auto& s = StyleScope();
  if (s) {
    QoErr e = 0;
    // As in QoUiRpFreeUnitScope, the lists have to be deleted by hand before the scope is reset;
    // the next QoUiRpStyleUnitScope makes a new one.
    QoUtListDelete(s->elements, e);
    QoUtListDelete(s->dimensions, e);
  }
  s.reset();
  g_ask = nullptr;
}
