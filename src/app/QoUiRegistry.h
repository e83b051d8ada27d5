// What the windows know of the classes: the property sheets of each class, the browser
// flags, the propagator sub-panels of the vehicle pages, the query pages of the catalogue
// databases and the class icons. Start-up fills these lists; the shell reads them.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// A page of a property-sheet tab; the words after the name are the shell's.
struct QoTUiPage {
  const char* name;  // null ends a page array
  QoWord shell[2];
};

// A tab of a property sheet. A descriptor is an array of tabs ended by a null name.
struct QoTUiSheetTab {
  const char* name;
  int32_t width;
  int32_t height;
  int32_t pageCount;  // 0 in the static data; counted by the first registration
  QoTUiPage* pages;
};
using QoTUiSheetDesc = QoTUiSheetTab;

// Appends the descriptor's tabs to the class's sheet (sorted by class name). Nothing for a
// null class name or an empty descriptor.
void QoUiRegPropSheet(const char* className, QoTUiSheetDesc* desc, QoErr& err);
// The same, for the optional sheets.
void QoUiRegPropSheet2(const char* className, QoTUiSheetDesc* desc, QoErr& err);
// The class's tabs ended by a null name, or none.
const QoTUiSheetTab* QoUiGetPropSheet(const char* className);
// A new list (in registration order, owning nothing) of the class's tabs, or none for a
// class without a sheet; the caller deletes the list.
QoTList* QoUiGetSheetTabs(const char* className, QoErr& err);
// The class's tab of that name (bytes compared exactly), or none.
const QoTUiSheetTab* QoUiGetSheetTab(const char* className, const char* tabName, QoErr& err);

void QoUiRegBrowserFlags(const char* className, int32_t flags, QoErr& err);
// 0 for a class without an entry.
int32_t QoUiGetBrowserFlags(const char* className);

// A propagator sub-panel of a vehicle class.
struct QoTUiPropagatorPanel {
  int32_t kind;
  int32_t kind2;
  int32_t position;  // 1-based, in registration order
  int32_t flags;
  std::string name;
};
// Adds the panel unless the class has one of that name; nothing for a null name.
void QoUiRegPropagator(const char* propagator, int32_t kind, const char* className, int32_t flags,
                       QoErr& err);
// The class's panels in registration order, or none.
const std::vector<QoTUiPropagatorPanel>* QoUiGetPropagators(const char* className);

// A query page of the Query Open tool.
struct QoTUiGdQueryPage {
  std::string page;
  std::string database;
  int32_t flag;
};
// Adds the page unless its database has one already; nothing for a null name.
void QoUiGdRegisterQuery(const char* page, const char* database, int32_t flag, QoErr& err);
const std::vector<QoTUiGdQueryPage>& QoUiGdQueryPages();

// A row of the class-icon table; the table ends with a null class name.
struct QoTUiClassIcon {
  const char* className;
  int32_t bitmap;
  const char* library;
};
void QoUiClassIconListFree(QoTList* list, QoErr& err);
// The browser's class-icon table: copies of the rows up to the one whose bitmap is 0 (or
// whose class name is null), sorted by class name; when an insertion fails the entry goes
// and the list built so far is answered with the error.
QoTList* QoUiClassIconTable(const QoTUiClassIcon* rows, QoErr& err);
// -1, 0 or 1 by class name (plain bytes); 0 when either name is missing.
int QoUiClassIconCompare(const void* a, const void* b);
// Frees both names and the entry; a null entry is ignored.
void QoUiClassIconFree(void* entry, QoErr& err);

// Frees every list (tests, and the end of the run).
void QoUiRegistryFree();
