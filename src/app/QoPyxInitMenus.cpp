// The object menus: the menu bar "Browser" with its pop-ups and the object context menu.
// Each item names the classes it applies to; a label added again below the same pop-up
// only adds its classes (with their own class flag) to the item made first.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/QoPyxInit.h"
#include "app/QoPyxInitUi.h"
#include "app/QoUiLastLoaded.h"
#include "core/QoUtDir.h"

namespace {

using Classes = std::vector<const char*>;

// The entry "All" stands where a class name would and marks an item meant for every class; Add
// passes it on like any other list.
const Classes kAll = {"All"};
// The six vehicle classes. The thirteen names of kP13 include them, so joining the two lists would
// leave each of the six in the result twice.
const Classes kV6 = {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"};
const Classes kP13 = {"Aircraft", "AreaTarget", "Facility",  "GroundVehicle", "LaunchVehicle",
                      "Missile",  "Planet",     "Satellite", "Scenario",      "Sensor",
                      "Ship",     "Star",       "Target"};
const Classes kR7 = {"Chain", "Constellation",      "Receiver",     "Transmitter",
                     "Radar", "CoverageDefinition", "FigureOfMerit"};

// Appends the lists in the order given and keeps duplicates, so callers must pass lists that do
// not overlap. Only the pointers to the names are copied. For Savable that gives 13 + 7 + 1 = 21
// names.
Classes Cat(std::initializer_list<Classes> parts) {
  Classes out;
  for (const Classes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Classes that can be saved, removed and printed.
Classes Savable() { return Cat({kP13, kR7, {"MissileSystem"}}); }

// What one call makes; blank fields stay as QoUiMenuItemInit leaves them.
struct Spec {
  // The one field without a default, so Spec{"..."} is enough for a plain item. The pointer is
  // handed on as it is, which is why labels are string literals.
  const char* label;
  int32_t type = QO_MENU_COMMAND;
  char mnemonic = 0;
  char ctrl = 0;
  QoTUiMenuCommandFn command = nullptr;
  // Means what the item's command routine expects: a QO_MENU_CMD code for objectCommand, a pointer
  // to a text for the sheet and tool routines, a document number for help.
  QoWord data = 0;
  QoTUiMenuUpdateFn update = nullptr;
  int32_t advanced = 0;
};

// A separator needs a label although it is only a line, because additions below one pop-up are
// matched by label. Names such as "Sep3" and "Sep3.1" therefore have to differ.
Spec Sep(const char* label) {
  Spec s{label};
  s.type = QO_MENU_SEPARATOR;
  return s;
}

// Packs the address of a text into the data word. Nothing is copied, so the text must live as long
// as the menu item; pass string literals only.
QoWord Text(const char* text) { return reinterpret_cast<QoWord>(text); }

// Turns a Spec into a menu template and adds it below parent for the given classes. A failure is
// recorded and building goes on, so the answer may be null and must be tested before it is used as
// the parent of further items.
QoTUiMenuItem* Add(QoTUiMenuItem* parent, const Spec& s, const Classes& classes,
                   uint8_t classFlag) {
  QoTUiMenuItem t;
  QoErr err = 0;
  // Must come before the assignments below, which overwrite what it sets. Pop-up, check and edit
  // items are also made as the command kind; what tells them apart is the type stored afterwards.
  QoUiMenuItemInit(&t, s.type == QO_MENU_SEPARATOR ? QO_MENU_KIND_SEPARATOR : QO_MENU_KIND_COMMAND,
                   err);
  t.label = const_cast<char*>(s.label);
  t.parent = parent;
  t.type = s.type;
  t.mnemonic = s.mnemonic;
  t.ctrlLetter = s.ctrl;
  t.command = s.command;
  t.commandData = s.data;
  t.update = s.update;
  t.advanced = s.advanced;
  t.classFlag = classFlag;
  QoTUiMenuItem* item = nullptr;
  // A null parent means that its pop-up could not be made. Callers do not test for that, so each
  // item of a missing pop-up ends up as a failure of its own with QO_ERR_NULL_ARG.
  if (parent)
    item = QoUiMenuAddItem(&t, classes.data(), static_cast<int32_t>(classes.size()), err);
  else
    err = QO_ERR_NULL_ARG;
  QoPyxRegCheck(err, std::string("menu item \"") + s.label + "\"");
  return item;
}

// Makes a top-level menu of the bar. Unlike Add it takes no class list, only a class flag. Callers
// hand the answer straight to the functions that fill the menu, and a null one is caught later in
// Add.
QoTUiMenuItem* Popup(QoTUiMenuItem* bar, const char* label, char mnemonic, int32_t placement,
                     uint8_t classFlag, int32_t rootSwitch) {
  QoTUiMenuItem t;
  QoErr err = 0;
  QoUiMenuItemInit(&t, QO_MENU_KIND_TOP, err);
  t.label = const_cast<char*>(label);
  t.parent = bar;
  t.mnemonic = mnemonic;
  t.placement = placement;
  t.classFlag = classFlag;
  t.rootSwitch = rootSwitch;
  QoTUiMenuItem* menu = QoUiMenuCreateFromTemplate(&t, err);
  QoPyxRegCheck(err, std::string("menu \"") + label + "\"");
  return menu;
}

// The order of the calls is the order in which the items are added, so a new item has to be placed
// here where it should stand. Each label must be new within the pop-up, unless classes are to be
// added to an item made earlier.
void FileItems(QoTUiMenuItem* m, const QoTPyxMenuRoutines& r) {
  const Classes savable = Savable();
  // For items that share the one objectCommand routine and are told apart only by the code in
  // data. An item added with a wrong code would run another item's action without any error at
  // start-up.
  auto obj = [&](const char* label, char mn, char ctrl, uint32_t code) {
    Spec s{label};
    s.mnemonic = mn;
    s.ctrl = ctrl;
    s.command = r.objectCommand;
    s.data = code;
    return s;
  };
  // A sub-menu to which nothing is added here; only its update routine is attached.
  Spec s{"New"};
  s.type = QO_MENU_POPUP;
  s.update = r.updateNew;
  Add(m, s, kAll, 0);
  s = Spec{"Open/Insert"};
  s.command = r.objectCommand;
  s.update = r.updateOpenInsert;
  Add(m, s, kAll, 0);
  s = obj("Insert Link...", 'L', 'L', QO_MENU_CMD_INSERT_LINK);
  s.advanced = 1;
  Add(m, s, savable, 0);
  Add(m, Sep("Sep1"), kAll, 0);
  // Like "Open/Insert", this item has no command code: data stays 0, and an update routine is
  // attached instead.
  s = Spec{"Close/Remove"};
  s.command = r.objectCommand;
  s.update = r.updateCloseRemove;
  Add(m, s, savable, 3);
  Add(m, Sep("Sep2"), kAll, 0);
  Add(m, obj("Save", 'S', 'S', QO_MENU_CMD_SAVE), savable, 0);
  Add(m, obj("Save As...", 'A', 0, QO_MENU_CMD_SAVE_AS), savable, 0);
  Add(m, Sep("Sep3"), kAll, 0);
  s = obj("Save (No Children)", 'J', 'J', QO_MENU_CMD_SAVE_NO_CHILDREN);
  s.advanced = 1;
  Add(m, s, savable, 0);
  s = obj("Save As... (No Children)", 'Z', 0, QO_MENU_CMD_SAVE_AS_NO_CHILDREN);
  s.advanced = 1;
  Add(m, s, savable, 0);
  // Marked advanced like the two items above it, so that the separator is treated the same way as
  // the group it closes.
  s = Sep("Sep3.1");
  s.advanced = 1;
  Add(m, s, kAll, 0);
  Add(m, obj("Set as Default", 'D', 'D', QO_MENU_CMD_SET_DEFAULT), kAll, 4);
  Add(m, Sep("Sep4"), kAll, 0);

  s = Spec{"Last Loaded"};
  s.type = QO_MENU_POPUP;
  s.update = r.updateLastLoaded;
  // The recent-file list fills this sub-menu.
  if (QoTUiMenuItem* last = Add(m, s, kAll, 0)) QoUiLastLoadedSetMenu(last);

  s = Spec{"Print Setup"};
  s.type = QO_MENU_POPUP;
  QoTUiMenuItem* print = Add(m, s, kAll, 4);
  // When the sub-menu was not made, its failure is already recorded; skipping the two items avoids
  // two more entries with the same cause.
  if (print) {
    Spec p{"2D Map & Graphs"};
    p.command = r.printSetup;
    // The text is the sub-menu's label and the item's label run together without a space: "Print
    // Setup" + "2D Map & Graphs". Changing either label means looking at this text as well.
    p.data = Text("Print Setup2D Map & Graphs");
    Add(print, p, kAll, 4);
    p = Spec{"Reports"};
    p.command = r.printSetup;
    p.data = Text("Print SetupReports");
    Add(print, p, kAll, 4);
  }
  Add(m, obj("Print Map", 'P', 0, QO_MENU_CMD_PRINT_MAP), savable, 4);
  Add(m, Sep("Sep5"), kAll, 0);
  s = Spec{"Advanced Menu Items"};
  s.type = QO_MENU_CHECK;
  s.update = r.updateAdvanced;
  s.command = r.toggleAdvanced;
  Add(m, s, kAll, 0);
  Add(m, Sep("Sep6"), kAll, 0);
}

void EditItems(QoTUiMenuItem* m, const QoTPyxMenuRoutines& r) {
  // These are 8 + 6 + 5 = 19 classes: those of Savable without Scenario and MissileSystem. Paste
  // has a list of its own that does include Scenario, so objects can be pasted there although the
  // scenario itself cannot be cut.
  const Classes cut = Cat(
      {{"AreaTarget", "Chain", "Constellation", "Facility", "Planet", "Sensor", "Star", "Target"},
       kV6,
       {"Receiver", "Transmitter", "Radar", "CoverageDefinition", "FigureOfMerit"}});
  auto edit = [&](const char* label, char mn, char ctrl, uint32_t code) {
    Spec s{label};
    s.type = QO_MENU_EDIT;
    s.mnemonic = mn;
    s.ctrl = ctrl;
    s.command = r.objectCommand;
    s.data = code;
    return s;
  };
  Add(m, edit("Cut", 'T', 'X', QO_MENU_CMD_CUT), cut, 0);
  Add(m, edit("Copy", 'C', 'C', QO_MENU_CMD_COPY), cut, 0);
  Add(m, edit("Paste", 'P', 'V', QO_MENU_CMD_PASTE),
      Cat({kP13, {"Chain", "Constellation", "CoverageDefinition", "FigureOfMerit"}}), 0);
}

// The label doubles as the data given to openSheet, and it equals the name of a tab in the sheet
// tables of QoPyxInitUi.cpp ("Basic", "Graphics", "Constraints", "DIS", "KELM"). Rename both
// together.
Spec SheetItem(const char* label, char mn, char ctrl, const QoTPyxMenuRoutines& r) {
  Spec s{label};
  s.mnemonic = mn;
  s.ctrl = ctrl;
  s.command = r.openSheet;
  s.data = Text(label);
  return s;
}

void PropertiesItems(QoTUiMenuItem* m, const QoTPyxMenuRoutines& r) {
  const Classes tail = {"Receiver", "Transmitter", "Radar"};
  Add(m, SheetItem("Basic", 'B', 'B', r), kAll, 0);
  const Spec graphics = SheetItem("Graphics", 'G', 'G', r);
  Add(m, graphics,
      Cat({{"AreaTarget", "Chain", "Facility", "Planet", "Scenario", "Sensor", "Star", "Target"},
           kV6,
           tail}),
      1);
  // The same label again, so no second "Graphics" appears: the 17 classes above carry class flag
  // 1, and these two join the item with flag 0.
  Add(m, graphics, {"CoverageDefinition", "FigureOfMerit"}, 0);
  Add(m, SheetItem("Constraints", 'n', 'N', r),
      Cat({{"AreaTarget", "Chain", "Constellation", "Planet", "Star", "Facility", "Sensor",
            "Target"},
           kV6,
           tail}),
      1);
  // The same seven classes that have a row in kDisSheetRows.
  Add(m, SheetItem("DIS", 0, 0, r), Cat({{"Scenario"}, kV6}), 0);
}

void ToolsItems(QoTUiMenuItem* m, const QoTPyxMenuRoutines& r) {
  // The tool is looked up by name, not by label. Without a name the label serves as both;
  // "Report", for example, passes "PYX Report Tool".
  auto tool = [&](const char* label, char mn = 0, char ctrl = 0, const char* name = nullptr) {
    Spec s{label};
    s.mnemonic = mn;
    s.ctrl = ctrl;
    s.command = r.openTool;
    s.data = Text(name ? name : label);
    return s;
  };
  // Like tool, but the label goes to toolMessage instead of openTool.
  auto message = [&](const char* label, char mn = 0) {
    Spec s{label};
    s.mnemonic = mn;
    s.command = r.toolMessage;
    s.data = Text(label);
    return s;
  };
  const Classes scenario = {"Scenario"};
  const Classes reportable =
      Cat({{"Facility", "Target"}, kV6, {"Planet", "CoverageDefinition", "FigureOfMerit"}});

  // The central-body tool is offered only where the user's settings ask for it.
  const char* showCb = QoUtRegGetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0\\Pyxarion",
                                        "PYX_SHOW_CB_TOOL");
  // A missing value and an empty one both leave the item out. Other text turns it on, even "0".
  if (showCb && *showCb) Add(m, tool("Set Central Body"), {"Application"}, 0);
  Add(m, tool("Access", 'A', 'A'),
      Cat({{"AreaTarget", "Facility", "Sensor", "Target"},
           kV6,
           {"Receiver", "Transmitter", "Radar"}}),
      0);
  Add(m, tool("Animation"), scenario, 0);
  Add(m, Sep("ReportSep"),
      Cat({{"Facility", "Sensor", "Target"},
           kV6,
           {"Receiver", "Transmitter", "CoverageDefinition", "FigureOfMerit"}}),
      0);
  Add(m, tool("Report", 'R', 0, "PYX Report Tool"),
      Cat({{"Chain", "Target"},
           kV6,
           {"Facility", "Planet", "Scenario", "Sensor", "Star", "Receiver", "Transmitter", "Radar",
            "CoverageDefinition", "FigureOfMerit"}}),
      3);
  // Kept in a variable because it is added twice: the label and data must be the same both times,
  // while the class flag is 3 for the reportable classes and 0 for Scenario.
  const Spec dynamic = tool("Dynamic Display", 'D', 0, "PYX Dynamic Display Tool");
  Add(m, dynamic, reportable, 3);
  Add(m, dynamic, scenario, 0);
  const Spec graph = tool("Graph", 'G', 0, "PYX Graph Tool");
  Add(m, graph, Cat({{"Chain"}, reportable}), 3);
  Add(m, graph, scenario, 0);
  Add(m, tool("Strip Chart", 'S', 0, "PYX Strip Chart Tool"), reportable, 3);
  const Classes surveillance = {"Satellite",     "Radar",    "Facility", "Target",       "Missile",
                                "LaunchVehicle", "Aircraft", "Ship",     "GroundVehicle"};
  // Uses the same class list as the tool below it, so that no class gets the line without the
  // item.
  Add(m, Sep("SurveillanceSep"), surveillance, 0);
  Add(m, tool("Surveillance", 'S'), surveillance, 0);
  // Sensor and the six vehicles are together the classes of Swath, Walker and Lighting, the three
  // items this line introduces.
  Add(m, Sep("SwathSep"), Cat({{"Sensor"}, kV6}), 0);
  Add(m, tool("Swath", 'S'), {"Sensor", "Satellite", "Missile", "LaunchVehicle", "Aircraft"}, 0);
  Add(m, tool("Walker", 'W'), {"Satellite"}, 0);
  Add(m, tool("Lighting", 'L'), kV6, 0);
  const Classes closeApproach = {"Satellite", "Missile", "LaunchVehicle"};
  Add(m, Sep("Close Approach Sep"), closeApproach, 0);
  Add(m, tool("Close Approach", 'C'), closeApproach, 0);
  Add(m, Sep("Create Data File Sep"), kV6, 0);
  Add(m, tool("Create Data File", 'E'), kV6, 0);
  Add(m, tool("Lifetime", 'O'), {"Satellite"}, 0);
  Add(m, Sep("Database Sep"), scenario, 0);
  Add(m, tool("Satellite Database", 'D'), scenario, 0);
  Add(m, tool("City Database", 'C'), scenario, 0);
  Add(m, tool("Facility Database", 'F'), scenario, 0);
  Add(m, tool("Star Database", 'S'), scenario, 0);
  Add(m, Sep("Database Sep2"), scenario, 0);
  const Classes shapes = {"Sensor", "AreaTarget", "Scenario"};
  Add(m, tool("Export GIS Shapefile"), shapes, 0);
  Add(m, Sep("Shapefile Sep"), shapes, 0);
  Add(m, tool("Import GIS Shapefile", 'I'), scenario, 0);
  Add(m, Sep("Import Shapefile Sep"), scenario, 0);
  // Here it is enough that the variable exists, even if it is empty, unlike the setting for the
  // central-body tool above.
  if (std::getenv("PYX_IMPORT_TOOL")) {
    Add(m, tool("Import Data"), scenario, 0);
    Add(m, Sep("Import Data Sep"), scenario, 0);
  }
  Add(m, tool("Load TLE", 'T'), scenario, 0);
  Add(m, tool("Update TLE", 'U'), scenario, 0);
  Add(m, Sep("Database Sep3"), scenario, 0);
  const Classes constellation = {"Constellation"};
  Add(m, Sep("ChGfxSep"), constellation, 0);
  Add(m, message("Hide Graphics", 'H'), constellation, 0);
  Add(m, message("Restore Graphics", 'R'), constellation, 0);
  Add(m, message("New Map Window", 'N'), scenario, 0);
  Add(m, tool("Map Toolbar Options"), scenario, 0);
  Add(m, tool("Image Converter"), scenario, 0);
  Add(m, Sep("RemoveAccessesSep"), scenario, 0);
  Add(m, message("Remove Accesses"), scenario, 0);
  Add(m, Sep("Orbit Wizard Sep"), {"Satellite"}, 0);
  // Written out because it runs a routine of its own, orbitWizard, instead of openTool.
  Spec wizard{"Orbit Wizard"};
  wizard.mnemonic = 'O';
  wizard.ctrl = 'O';
  wizard.command = r.orbitWizard;
  wizard.data = Text("Orbit Wizard");
  Add(m, wizard, {"Satellite"}, 0);
  Add(m, Sep("Cov Sep 1"), {"CoverageDefinition", "FigureOfMerit"}, 0);
  Add(m, message("Compute Accesses", 'C'), {"CoverageDefinition"}, 0);
  Add(m, message("Clear Accesses", 'L'), {"CoverageDefinition"}, 0);
  Add(m, tool("Grid Inspector", 'I'), {"CoverageDefinition", "FigureOfMerit"}, 0);
  Add(m, tool("Static Contours Legend"), {"FigureOfMerit"}, 0);
  Add(m, tool("Dynamic Contours Legend"), {"FigureOfMerit"}, 0);
}

void WindowItems(QoTUiMenuItem* m, const QoTPyxMenuRoutines& r) {
  Spec s{"One Win per Instance"};
  s.type = QO_MENU_CHECK;
  s.mnemonic = 'O';
  s.update = r.updateOneWin;
  s.command = r.toggleOneWin;
  Add(m, s, kAll, 0);
  s = Spec{"Cascade"};
  s.command = r.cascade;
  Add(m, s, kAll, 0);
  s = Spec{"ToolBar"};
  s.mnemonic = 'T';
  s.ctrl = 'T';
  s.command = r.toolBar;
  Add(m, s, kAll, 0);
  Add(m, Sep("Sep1"), kAll, 0);
}

void HelpItems(QoTUiMenuItem* m, const QoTPyxMenuRoutines& r) {
  // The data is a plain document number, not the address of a text as in the tool items, so the
  // help routine must not be swapped with openTool.
  auto help = [&](const char* label, char mn, QoWord document) {
    Spec s{label};
    s.mnemonic = mn;
    s.command = r.help;
    s.data = document;
    return s;
  };
  Spec s{"QRV's Web Site"};
  s.mnemonic = 'W';
  s.command = r.webSite;
  Add(m, s, kAll, 4);
  Add(m, Sep("Sep1"), kAll, 4);
  s = Spec{"Quick Start Guide"};
  s.mnemonic = 'Q';
  s.command = r.quickStart;
  Add(m, s, kAll, 4);
  Add(m, help("Ziriv Ezuraz", 'P', 8), kAll, 4);
  Add(m, help("QRV Add-ons", 'G', 9), kAll, 4);
  Add(m, help("Online Manuals...", 'M', 4), kAll, 4);
  Add(m, Sep("Sep2"), kAll, 4);
  Add(m, help("PYX Help Topics", 'H', 0), kAll, 4);
  Add(m, help("Comm Help", 'C', 5), kAll, 4);
  Add(m, help("Coverage Help", 'o', 6), kAll, 4);
  Add(m, help("DIS Help", 'd', 12), kAll, 4);
  Add(m, help("KELM Help", 'D', 10), kAll, 4);
  Add(m, help("Radar Help", 'r', 11), kAll, 4);
  Add(m, help("Remote Help", 'n', 13), kAll, 4);
  Add(m, Sep("Sep2"), kAll, 4);  // a second one: separators for every class are never merged
  Add(m, help("About PYX...", 'A', 2), kAll, 4);
}

}  // namespace

// One shared record, all null until it is filled. The builders copy the routine pointers into the
// items, so the record has to be filled before QoPyxInitMenus runs; a later change does not reach
// items already made.
QoTPyxMenuRoutines& QoPyxMenuRoutines() {
  static QoTPyxMenuRoutines routines{};
  return routines;
}

// Adds to pop-ups that already exist. Either argument may be null, in which case Add records the
// failure. The three classes of the sheet item are those of kKelmSheetRows.
void QoPyxRegisterKelmMenu(QoTUiMenuItem* properties, QoTUiMenuItem* tools) {
  const QoTPyxMenuRoutines& r = QoPyxMenuRoutines();
  Add(properties, SheetItem("KELM", 'P', 0, r), {"Scenario", "Facility", "Satellite"}, 1);
  Spec s{"Determine Orbit"};
  s.mnemonic = 'O';
  s.command = r.openTool;
  s.data = Text("Determine Orbit");
  Add(tools, s, {"Scenario"}, 0);
}

void QoPyxInitMenus() {
  const QoTPyxMenuRoutines& r = QoPyxMenuRoutines();
  QoTPyxBrowserRec& browser = QoPyxBrowser();
  QoErr err = 0;
  // Start-up may run again in one process, so the menus of the earlier run are freed before new
  // ones are made.
  if (browser.menuBar) QoUiMenuItemFree(browser.menuBar, err);
  if (browser.contextMenu) QoUiMenuItemFree(browser.contextMenu, err);
  // Needed because of the early return below: without it the record would keep pointing to freed
  // menus, and the next run or QoPyxInitUiFree would free them again.
  browser.menuBar = browser.contextMenu = nullptr;

  QoTUiMenuItem t;
  QoUiMenuItemInit(&t, QO_MENU_KIND_TOP, err);
  t.label = const_cast<char*>("Browser");
  t.classFlag = 4;
  browser.menuBar = QoUiMenuCreateFromTemplate(&t, err);
  // Without the bar nothing can be attached, so the context menu is not made either.
  if (QoPyxRegCheck(err, "menu bar")) return;
  QoTUiMenuItem* bar = browser.menuBar;

  FileItems(Popup(bar, "File", 'F', 4, 4, 0), r);
  EditItems(Popup(bar, "Edit", 'E', 4, 4, 0), r);
  // This pop-up and Tools are kept in variables because they are used three times: to be filled,
  // to receive the orbit-determination items and to be copied into the context menu.
  QoTUiMenuItem* properties = Popup(bar, "Properties", 'P', 4, 4, 0);
  PropertiesItems(properties, r);
  QoTUiMenuItem* tools = Popup(bar, "Tools", 'T', 5, 0, 0);
  ToolsItems(tools, r);
  QoPyxRegisterKelmMenu(properties, tools);
  WindowItems(Popup(bar, "Window", 'W', 5, 4, 0), r);
  HelpItems(Popup(bar, "Help", 'H', 4, 0, 1), r);

  // The context menu is made last so that it holds the orbit-determination items too.
  browser.contextMenu = QoUiMenuCreateRoot(5, err);
  // The menu bar stays in place when only the context menu fails.
  if (QoPyxRegCheck(err, "context menu")) return;
  if (properties) {
    QoUiMenuCopyItems(browser.contextMenu, properties, err);
    QoPyxRegCheck(err, "context menu: Properties items");
  }
  // Divides the Properties items from the Tools items in the context menu.
  Add(browser.contextMenu, Sep("popUpSep"), kAll, 0);
  if (tools) {
    QoUiMenuCopyItems(browser.contextMenu, tools, err);
    QoPyxRegCheck(err, "context menu: Tools items");
  }
}
