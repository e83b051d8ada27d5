// What the style pages and the report tools share: a style shown as outline rows (a row per
// named section, line and element) and the selected row turned back into its position; the
// tree of the data providers the objects' classes offer; the unit scope of a selection; the
// save of a page's part of a style into its file; and the questions they ask.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "pages/QoUiWidgets.h"
#include "reports/QoRpData.h"
#include "reports/QoRptStyle.h"

// ---- outline rows
// Rebuilds the list's rows from the sections: the row `selected` (1-based) is selected and
// becomes the list's current row. With `noText` the section and line rows are empty.
void QoUiRpOutlineRows(QoTList* sections, QoTUiList* list, int32_t selected, int32_t noText);
// The first selected row (1-based, 0 none; -1 without sections) and its section, line and
// element (1-based, 0 below the row's level). Without a selected row, `defaultFirst` gives
// (1, 1, 0) when the style has a first section with a first line. A row past the style's
// parts is the list error 10001.
void QoUiRpOutlinePosition(QoTList* sections, const std::vector<QoTUiListItem>& rows, int32_t* row,
                           int32_t* section, int32_t* line, int32_t* element, int32_t defaultFirst,
                           QoErr& err);

// ---- the provider tree
// One node of the tree as the page keeps it, in depth-first order.
struct QoTUiRpTreeNode {
  int32_t level = 0;  // 0 provider, 1 group or element, 2 element under a group
  int32_t kind = 0;   // 0 provider, 1 group, 2 element
  std::string text;
  int32_t provider = -1;  // index into the tree's providers
  int32_t group = -1;     // index into the provider's groups, or -1
  int32_t element = -1;   // index into the provider's elements, or -1
  uint32_t mask = 0;      // the graph types it serves (graph pages)
  int32_t shown = 1;
  int32_t selected = 0;
};
struct QoTUiRpTreeProvider {
  std::string className;         // set on the node when the tree shows several classes
  std::string objectPath;        // the first selected object of the class
  QoTRpDataProvider provider{};  // texts owned by the strings below
  std::string display, service;
  QoTRpDataResult* described = nullptr;  // owned: {group list, element list}
};
struct QoTUiRpTree {
  std::vector<QoTUiRpTreeProvider> providers;
  std::vector<QoTUiRpTreeNode> nodes;
  QoTUiList* list = nullptr;  // the list the shown nodes are rows of (row.user: node index)
};
// Which providers go in: the page's filter on the provider's flags; a node's graph mask is
// set by the caller afterwards.
using QoTUiRpProviderFilter = std::function<bool(const QoTRpDataProvider&)>;
// Builds the tree for the objects (paths): each class once, its providers that have a service
// and pass the filter, described by the first object of the class; provider nodes carry the
// class name when `byClass`.
void QoUiRpTreeBuild(QoTUiRpTree& tree, const std::vector<std::string>& objects, bool byClass,
                     const QoTUiRpProviderFilter& filter);
void QoUiRpTreeFree(QoTUiRpTree& tree);
// The shown nodes as the list's rows (indented by level), keeping their selection.
void QoUiRpTreeRows(QoTUiRpTree& tree);
// Takes the list's selection back into the nodes.
void QoUiRpTreeReadSelection(QoTUiRpTree& tree);
// The provider's description parts of a node.
const QoTRpDataElem* QoUiRpTreeElem(const QoTUiRpTree& tree, int32_t provider, int32_t element);
const QoTRpDataGroup* QoUiRpTreeGroup(const QoTUiRpTree& tree, int32_t provider, int32_t group);
// The provider's first independent-variable element, or null.
const QoTRpDataElem* QoUiRpTreeIndepVar(const QoTUiRpTree& tree, int32_t provider);
// A new element for the node path, bound to the provider's object.
QoTRptElement* QoUiRpTreeNewElement(const QoTUiRpTree& tree, int32_t provider, int32_t group,
                                    int32_t element);
// The elements the selected nodes stand for, in tree order: a provider node all its elements
// (under every group), a group node its elements, an element node itself. Each with its
// provider index. Hidden nodes count only as parts of a selected parent.
struct QoTUiRpPicked {
  int32_t provider, group, element;
};
std::vector<QoTUiRpPicked> QoUiRpTreePicked(const QoTUiRpTree& tree);

// ---- units
// The plain dimensions an element's unit type stands for (a derived one's components).
void QoUiRpElementDimensions(const QoTRptElement* el, std::vector<int32_t>& dims);
// The process-wide scope of the style pages, made at its first use (its flag 1), filled with
// the elements and their dimensions (sorted, once each). Answers whether any dimension results.
struct QoTUiRptUnitScope;
QoTUiRptUnitScope* QoUiRpStyleUnitScope();
bool QoUiRpFillStyleScope(QoTUiRptUnitScope* scope, const std::vector<QoTRptElement*>& elements,
                          int32_t styleType);

// ---- saving a page's part
// What the apply of a style page does: the listed style of the working copy's name (the
// strip-chart filter with `filter`) is loaded into the object's style when that holds another;
// `write` puts the page's fields into it; it is saved where it was found when that is the
// user's and writable, else into the user's class folder. A style that is not listed is saved
// into the user's class folder under its name, and the user is told. False (told) when the
// save failed.
bool QoUiRpApplyStyle(const char* path, QoTRptStyle* style, const QoTRptStyle* work, int32_t filter,
                      const std::function<void(QoTRptStyle*)>& write);
// Before apply: the lines that say why the style cannot be saved (empty when it can).
std::vector<std::string> QoUiRpStyleSaveCheck(const char* path, const QoTRptStyle* work,
                                              int32_t filter);
// Whether a folder may be written by the style pages: the user's, never the installation's.
bool QoUiRpWritableStyleDir(const std::string& dir);

// ---- boxes
// A question answered Yes (true) or No; without someone to ask it is No (logged).
using QoTUiRpAskFn = bool (*)(const std::vector<std::string>& lines);
void QoUiRpSetAsk(QoTUiRpAskFn fn);
bool QoUiRpAsk(const std::vector<std::string>& lines);
// SetBusy or SetNotBusy to the object (UpLocal).
void QoUiRpSetBusy(const char* path, bool on);

// ---- small texts
// A new QoMMem copy of the text, or null for an empty one when `nullWhenEmpty`.
char* QoUiRpDup(const std::string& text, bool nullWhenEmpty = false);
void QoUiRpSetText(char*& field, const std::string& text, bool nullWhenEmpty = false);
// Entries of a QoTList by index.
template <class T>
T* QoUiRpAt(const QoTList* list, int32_t i) {
  return list && i >= 0 && i < list->count ? static_cast<T*>(list->entries[i]) : nullptr;
}
inline int32_t QoUiRpCount(const QoTList* list) { return list ? list->count : 0; }
// The class of an object, "" when it has none.
std::string QoUiRpClassOf(const char* path);

// Forgets the style pages' unit scope and question hook (tests).
void QoUiRpStyleResetForTest();
