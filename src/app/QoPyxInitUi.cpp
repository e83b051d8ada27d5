// Registration of the property sheets, page tables, browser flags, propagator sub-panels,
// query pages and class icons of every class.
#include "app/QoPyxInitUi.h"

#include <cstdlib>
#include <string>

#include "addons/catalog/pages/QoUiGdOpen.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxRegister.h"
#include "app/QoUiLastLoaded.h"
#include "app/QoUiRegistry.h"
#include "pages/objects/QoUiSnDefn.h"
#include "pages/objects/QoUiVeOrb.h"

namespace {

// One class name with the tabs of one sheet. No lengths are stored: page lists and tab lists alike
// end with an empty entry {}, which must stay last. A class may have several rows, as Scenario and
// Satellite do in kSheetRows.
struct QoTSheetRow {
  const char* className;
  QoTUiSheetTab* tabs;
};

// ---- property sheets, in registration order (static: the first registration writes
// each tab's page count into it)
QoTUiPage kSheet0P0[] = {{"Save Prefs", {}}, {"Remote", {}}, {"Online", {}}, {"Wizards", {}}, {}};
// The name of the tab array follows the row number in kSheetRows: kSheet0 is row 0 and kSheet24 is
// row 24. The suffix P0, P1 and so on of a page list is the position of its tab within the sheet.
QoTUiSheetTab kSheet0[] = {{"Basic", 502, 353, 0, kSheet0P0}, {}};
QoTUiPage kSheet1P0[] = {{"Boundary", {}}, {"Centroid", {}}, {"Description", {}}, {}};
QoTUiPage kSheet1P1[] = {{"Attributes", {}}, {"Display Times", {}}, {}};
QoTUiPage kSheet1P2[] = {{"Basic", {}}, {"Temporal", {}}, {}};
// "Basic", "Graphics" and "Constraints" are also the labels of the Properties menu, which passes
// its label on to the routine that opens a sheet. A tab renamed here needs the same change in
// PropertiesItems.
QoTUiSheetTab kSheet1[] = {{"Basic", 560, 400, 0, kSheet1P0},
                           {"Graphics", 550, 470, 0, kSheet1P1},
                           {"Constraints", 600, 420, 0, kSheet1P2},
                           {}};
QoTUiPage kSheet2P0[] = {{"Definition", {}}, {"Description", {}}, {}};
QoTUiPage kSheet2P1[] = {{"Attributes", {}}, {}};
QoTUiPage kSheet2P2[] = {{"Report", {}}, {}};
// The Chain has "Graphics" and "Constraints" tabs, and PropertiesItems lists it for both. When a
// tab is added to or taken from a sheet, the class lists there have to follow.
QoTUiSheetTab kSheet2[] = {{"Basic", 590, 340, 0, kSheet2P0},
                           {"Graphics", 575, 300, 0, kSheet2P1},
                           {"Constraints", 350, 230, 0, kSheet2P2},
                           {}};
QoTUiPage kSheet3P0[] = {{"Definition", {}}, {"Description", {}}, {}};
QoTUiPage kSheet3P1[] = {{"Basic", {}}, {}};
// There is no "Graphics" tab, and the Properties menu does not offer one for Constellation. This
// sheet is used only while CHAINS30 is unset; otherwise kChains30Sheet0 takes its place.
QoTUiSheetTab kSheet3[] = {
    {"Basic", 590, 340, 0, kSheet3P0}, {"Constraints", 350, 225, 0, kSheet3P1}, {}};
QoTUiPage kSheet4P0[] = {{"Definition", {}}, {"Description", {}}, {}};
QoTUiPage kSheet4P1[] = {{"Attributes", {}}, {}};
QoTUiPage kSheet4P2[] = {{"Basic", {}}, {}};
QoTUiSheetTab kSheet4[] = {{"Basic", 491, 313, 0, kSheet4P0},
                           {"Graphics", 724, 240, 0, kSheet4P1},
                           {"Constraints", 490, 310, 0, kSheet4P2},
                           {}};
QoTUiPage kSheet5P0[] = {{"Content", {}}, {"Layout", {}}, {}};
QoTUiPage kSheet5P1[] = {{"Content", {}}, {"Layout", {}}, {}};
QoTUiPage kSheet5P2[] = {{"Content", {}}, {"Header", {}}, {"Output", {}}, {}};
QoTUiPage kSheet5P3[] = {{"Content", {}}, {"Output", {}}, {}};
// Four tabs for four kinds of output, each with its own page list even where the names agree:
// "Content" and "Layout" occur for both the graph and the strip chart.
QoTUiSheetTab kSheet5[] = {{"Graph Style", 650, 620, 0, kSheet5P0},
                           {"Strip Chart Style", 650, 620, 0, kSheet5P1},
                           {"Report Style", 650, 425, 0, kSheet5P2},
                           {"Dynamic Display", 650, 425, 0, kSheet5P3},
                           {}};
QoTUiPage kSheet6P0[] = {{"Definition", {}}, {"Pointing", {}},    {"Resolution", {}},
                         {"AzElMask", {}},   {"Description", {}}, {}};
QoTUiPage kSheet6P1[] = {{"Attributes", {}}, {"Projection", {}}, {"Display Times", {}}, {}};
// Besides the pages that other classes have too, the sensor has "Resolution" and "Targeting" among
// its constraints. "Resolution" also stands on its "Basic" tab, so a page name identifies a page
// only together with its tab.
QoTUiPage kSheet6P2[] = {
    {"Basic", {}},     {"Sun", {}}, {"Temporal", {}}, {"Advanced", {}}, {"Resolution", {}},
    {"Targeting", {}}, {}};
QoTUiSheetTab kSheet6[] = {{"Basic", 650, 450, 0, kSheet6P0},
                           {"Graphics", 550, 470, 0, kSheet6P1},
                           {"Constraints", 609, 455, 0, kSheet6P2},
                           {}};
QoTUiPage kSheet7P0[] = {{"Definition", {}}, {"Description", {}}, {}};
QoTUiPage kSheet7P1[] = {{"Attributes", {}}, {}};
QoTUiPage kSheet7P2[] = {{"Basic", {}}, {}};
QoTUiSheetTab kSheet7[] = {{"Basic", 562, 313, 0, kSheet7P0},
                           {"Graphics", 524, 228, 0, kSheet7P1},
                           {"Constraints", 490, 310, 0, kSheet7P2},
                           {}};
QoTUiPage kSheet8P0[] = {
    {"Attributes", {}},      {"Details", {}},    {"Projection", {}}, {"Images", {}},
    {"Text Annotation", {}}, {"Resolution", {}}, {"Soft VTR", {}},   {}};
// The first of two Scenario sheets. Its single tab has a name that no item of the Properties menu
// uses, so it is not reached from there; the sheet behind that menu is kSheet10.
QoTUiSheetTab kSheet8[] = {{"MapPropSheets", 690, 395, 0, kSheet8P0}, {}};
QoTUiPage kSheet9P0[] = {{"Position", {}},   {"AzElMask", {}},    {"RCS", {}},
                         {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet9P1[] = {{"Attributes", {}}, {"AzElMask", {}}, {"Display Times", {}}, {}};
QoTUiPage kSheet9P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {"Special", {}}, {}};
QoTUiSheetTab kSheet9[] = {{"Basic", 563, 475, 0, kSheet9P0},
                           {"Graphics", 550, 470, 0, kSheet9P1},
                           {"Constraints", 609, 455, 0, kSheet9P2},
                           {}};
QoTUiPage kSheet10P0[] = {{"Time Period", {}}, {"Animation", {}},   {"Units", {}},
                          {"Database", {}},    {"RCS", {}},         {"Environment", {}},
                          {"Terrain", {}},     {"Description", {}}, {}};
QoTUiPage kSheet10P1[] = {
    {"Global Attributes", {}}, {"Sun Lighting", {}}, {"Night Shading", {}}, {}};
// The Scenario sheet with the tabs the Properties menu names. It has no "Constraints" tab, and
// Scenario is accordingly absent from the class list of that menu item.
QoTUiSheetTab kSheet10[] = {
    {"Basic", 610, 475, 0, kSheet10P0}, {"Graphics", 626, 400, 0, kSheet10P1}, {}};
QoTUiPage kSheet11P0[] = {{"Position", {}},   {"AzElMask", {}},    {"RCS", {}},
                          {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet11P1[] = {{"Attributes", {}}, {"AzElMask", {}}, {"Display Times", {}}, {}};
QoTUiPage kSheet11P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {"Special", {}}, {}};
// Target has the same tabs, sizes and pages as Facility in kSheet9 but separate arrays, because
// registration writes into the tab entries. A change meant for both classes has to be made in both
// places.
QoTUiSheetTab kSheet11[] = {{"Basic", 563, 475, 0, kSheet11P0},
                            {"Graphics", 550, 470, 0, kSheet11P1},
                            {"Constraints", 609, 455, 0, kSheet11P2},
                            {}};
QoTUiPage kSheet12P0[] = {{"Orbit", {}},
                          {"Attitude", {}},
                          {"Pass Break", {}},
                          {"Mass", {}},
                          {"RCS", {}},
                          {"Description", {}},
                          {}};
QoTUiPage kSheet12P1[] = {
    {"Attributes", {}}, {"Pass", {}}, {"Display Times", {}}, {"Contours", {}}, {}};
QoTUiPage kSheet12P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {"Advanced", {}}, {}};
// The first of two Satellite sheets; the second, kSheet24, holds the pages of the orbit wizard.
QoTUiSheetTab kSheet12[] = {{"Basic", 714, 475, 0, kSheet12P0},
                            {"Graphics", 780, 470, 0, kSheet12P1},
                            {"Constraints", 609, 455, 0, kSheet12P2},
                            {}};
QoTUiPage kSheet13P0[] = {{"Trajectory", {}}, {"Attitude", {}},    {"RCS", {}},
                          {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet13P1[] = {
    {"Attributes", {}}, {"Trajectory", {}}, {"Display Times", {}}, {"Contours", {}}, {}};
// "KAZ" appears only here and in the matching list of LaunchVehicle, kSheet14P2. The other vehicle
// classes do not have this page.
QoTUiPage kSheet13P2[] = {{"Basic", {}},    {"Sun", {}}, {"Temporal", {}},
                          {"Advanced", {}}, {"KAZ", {}}, {}};
QoTUiSheetTab kSheet13[] = {{"Basic", 714, 475, 0, kSheet13P0},
                            {"Graphics", 780, 470, 0, kSheet13P1},
                            {"Constraints", 609, 455, 0, kSheet13P2},
                            {}};
QoTUiPage kSheet14P0[] = {{"Trajectory", {}}, {"Attitude", {}},    {"RCS", {}},
                          {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet14P1[] = {
    {"Attributes", {}}, {"Trajectory", {}}, {"Display Times", {}}, {"Contours", {}}, {}};
QoTUiPage kSheet14P2[] = {{"Basic", {}},    {"Sun", {}}, {"Temporal", {}},
                          {"Advanced", {}}, {"KAZ", {}}, {}};
// A copy of the Missile sheet in arrays of its own: names, sizes and order of pages agree with
// kSheet13, so compare the two when one of them is edited.
QoTUiSheetTab kSheet14[] = {{"Basic", 714, 475, 0, kSheet14P0},
                            {"Graphics", 780, 470, 0, kSheet14P1},
                            {"Constraints", 609, 455, 0, kSheet14P2},
                            {}};
QoTUiPage kSheet15P0[] = {{"Route", {}},      {"Attitude", {}},    {"RCS", {}},
                          {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet15P1[] = {
    {"Attributes", {}}, {"Route", {}}, {"Display Times", {}}, {"Contours", {}}, {}};
QoTUiPage kSheet15P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {"Advanced", {}}, {}};
// Built like the Missile sheet, with "Route" in the place of "Trajectory" on two tabs and without
// the "KAZ" page.
QoTUiSheetTab kSheet15[] = {{"Basic", 720, 475, 0, kSheet15P0},
                            {"Graphics", 780, 470, 0, kSheet15P1},
                            {"Constraints", 609, 455, 0, kSheet15P2},
                            {}};
QoTUiPage kSheet16P0[] = {{"Route", {}},      {"Attitude", {}},    {"RCS", {}},
                          {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet16P1[] = {{"Attributes", {}}, {"Route", {}}, {"Display Times", {}}, {}};
QoTUiPage kSheet16P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {}};
// Ship and GroundVehicle share one pattern. Compared with Aircraft they lack "Contours" under
// "Graphics" and "Advanced" under "Constraints".
QoTUiSheetTab kSheet16[] = {{"Basic", 720, 475, 0, kSheet16P0},
                            {"Graphics", 780, 470, 0, kSheet16P1},
                            {"Constraints", 609, 455, 0, kSheet16P2},
                            {}};
QoTUiPage kSheet17P0[] = {{"Route", {}},      {"Attitude", {}},    {"RCS", {}},
                          {"Atmosphere", {}}, {"Description", {}}, {}};
QoTUiPage kSheet17P1[] = {{"Attributes", {}}, {"Route", {}}, {"Display Times", {}}, {}};
QoTUiPage kSheet17P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {}};
QoTUiSheetTab kSheet17[] = {{"Basic", 720, 475, 0, kSheet17P0},
                            {"Graphics", 780, 470, 0, kSheet17P1},
                            {"Constraints", 609, 455, 0, kSheet17P2},
                            {}};
QoTUiPage kSheet18P0[] = {{"Definition", {}}, {"Options", {}}, {"Description", {}}, {}};
QoTUiPage kSheet18P1[] = {{"Contour", {}}, {"Pattern", {}}, {"Boresight", {}}, {}};
// "Comm" stands first here and is missing from the Transmitter's list, although the two classes
// share the other three constraint pages.
QoTUiPage kSheet18P2[] = {{"Comm", {}}, {"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {}};
QoTUiSheetTab kSheet18[] = {{"Basic", 675, 520, 0, kSheet18P0},
                            {"Graphics", 780, 375, 0, kSheet18P1},
                            {"Constraints", 650, 455, 0, kSheet18P2},
                            {}};
QoTUiPage kSheet19P0[] = {{"Definition", {}}, {"Description", {}}, {}};
QoTUiPage kSheet19P1[] = {{"Contour", {}}, {"Pattern", {}}, {"Boresight", {}}, {}};
QoTUiPage kSheet19P2[] = {{"Basic", {}}, {"Sun", {}}, {"Temporal", {}}, {}};
QoTUiSheetTab kSheet19[] = {{"Basic", 710, 575, 0, kSheet19P0},
                            {"Graphics", 780, 375, 0, kSheet19P1},
                            {"Constraints", 650, 455, 0, kSheet19P2},
                            {}};
QoTUiPage kSheet20P0[] = {{"System", {}},  {"Search/Track", {}}, {"SAR", {}},
                          {"Options", {}}, {"Description", {}},  {}};
QoTUiPage kSheet20P1[] = {{"Access", {}}, {}};
// "Search/Track" and "SAR" also occur on the Radar's "Basic" tab. They are separate entries under
// another tab, so a search by page name alone would find the wrong one.
QoTUiPage kSheet20P2[] = {
    {"Search/Track", {}}, {"SAR", {}}, {"Bistatic", {}}, {"Basic", {}}, {"Sun", {}},
    {"Temporal", {}},     {}};
QoTUiSheetTab kSheet20[] = {{"Basic", 800, 600, 0, kSheet20P0},
                            {"Graphics", 800, 600, 0, kSheet20P1},
                            {"Constraints", 800, 600, 0, kSheet20P2},
                            {}};
QoTUiPage kSheet21P0[] = {{"Grid", {}}, {"Assets", {}}, {"Interval", {}}, {"Description", {}}, {}};
QoTUiPage kSheet21P1[] = {{"Attributes", {}}, {}};
// CoverageDefinition and, below, FigureOfMerit have no "Constraints" tab. They are also left out
// of that item's class list in PropertiesItems.
QoTUiSheetTab kSheet21[] = {
    {"Basic", 650, 450, 0, kSheet21P0}, {"Graphics", 660, 380, 0, kSheet21P1}, {}};
QoTUiPage kSheet22P0[] = {{"Define", {}}, {"Description", {}}, {}};
QoTUiPage kSheet22P1[] = {{"Attributes", {}}, {"Contours", {}}, {}};
QoTUiSheetTab kSheet22[] = {
    {"Basic", 620, 450, 0, kSheet22P0}, {"Graphics", 780, 380, 0, kSheet22P1}, {}};
QoTUiPage kSheet23P0[] = {{"Description", {}}, {}};
// The smallest of the class sheets: one tab with one page. MissileSystem is reached through
// "Basic" alone, the item that is offered for all classes.
QoTUiSheetTab kSheet23[] = {{"Basic", 600, 300, 0, kSheet23P0}, {}};
QoTUiPage kSheet24P0[] = {{"Intro", {}},
                          {"Setup", {}},
                          {"SunSynchronous", {}},
                          {"Geosynchronous", {}},
                          {"Molniya", {}},
                          {"GroundTrace", {}},
                          {"CritInclined", {}},
                          {"CritIncSun", {}},
                          {"EphemIntrvl", {}},
                          {"Circular", {}},
                          {}};
// Not a property sheet in the usual sense: its tab bears the text that the "Orbit Wizard" item of
// the Tools menu passes to its routine, so the two must agree.
QoTUiSheetTab kSheet24[] = {{"Orbit Wizard", 680, 360, 0, kSheet24P0}, {}};
// The position of a row matters. QoPyxInitUi replaces the row at kConstellationRow, which is 3, so
// a row inserted above Constellation would make CHAINS30 replace the wrong sheet unless the
// constant is moved too.
const QoTSheetRow kSheetRows[] = {{"Application", kSheet0},    {"AreaTarget", kSheet1},
                                  {"Chain", kSheet2},          {"Constellation", kSheet3},
                                  {"Planet", kSheet4},         {"Report", kSheet5},
                                  {"Sensor", kSheet6},         {"Star", kSheet7},
                                  {"Scenario", kSheet8},       {"Facility", kSheet9},
                                  {"Scenario", kSheet10},      {"Target", kSheet11},
                                  {"Satellite", kSheet12},     {"Missile", kSheet13},
                                  {"LaunchVehicle", kSheet14}, {"Aircraft", kSheet15},
                                  {"Ship", kSheet16},          {"GroundVehicle", kSheet17},
                                  {"Receiver", kSheet18},      {"Transmitter", kSheet19},
                                  {"Radar", kSheet20},         {"CoverageDefinition", kSheet21},
                                  {"FigureOfMerit", kSheet22}, {"MissileSystem", kSheet23},
                                  {"Satellite", kSheet24}};

QoTUiPage kDisSheet0P0[] = {{"Input", {}},
                            {"Network", {}},
                            {"Entity Translation", {}},
                            {"Entity Filter", {}},
                            {"Output", {}},
                            {"Parameters", {}},
                            {}};
// The Scenario has six DIS pages of its own; the six vehicle classes below share another layout
// with two pages.
QoTUiSheetTab kDisSheet0[] = {{"DIS", 830, 390, 0, kDisSheet0P0}, {}};
QoTUiPage kDisSheet1P0[] = {{"Entity Received", {}}, {"Entity Output", {}}, {}};
// The six vehicle sheets have equal content. Each still has its own tab array, so what
// registration writes into one class's tabs does not touch those of another.
QoTUiSheetTab kDisSheet1[] = {{"DIS", 820, 300, 0, kDisSheet1P0}, {}};
QoTUiPage kDisSheet2P0[] = {{"Entity Received", {}}, {"Entity Output", {}}, {}};
QoTUiSheetTab kDisSheet2[] = {{"DIS", 820, 300, 0, kDisSheet2P0}, {}};
QoTUiPage kDisSheet3P0[] = {{"Entity Received", {}}, {"Entity Output", {}}, {}};
QoTUiSheetTab kDisSheet3[] = {{"DIS", 820, 300, 0, kDisSheet3P0}, {}};
QoTUiPage kDisSheet4P0[] = {{"Entity Received", {}}, {"Entity Output", {}}, {}};
QoTUiSheetTab kDisSheet4[] = {{"DIS", 820, 300, 0, kDisSheet4P0}, {}};
QoTUiPage kDisSheet5P0[] = {{"Entity Received", {}}, {"Entity Output", {}}, {}};
QoTUiSheetTab kDisSheet5[] = {{"DIS", 820, 300, 0, kDisSheet5P0}, {}};
QoTUiPage kDisSheet6P0[] = {{"Entity Received", {}}, {"Entity Output", {}}, {}};
QoTUiSheetTab kDisSheet6[] = {{"DIS", 820, 300, 0, kDisSheet6P0}, {}};
// Registered after the page method tables, unlike kSheetRows, which come before them. The classes
// match those of the "DIS" item in the Properties menu.
const QoTSheetRow kDisSheetRows[] = {{"Scenario", kDisSheet0},     {"Satellite", kDisSheet1},
                                     {"Missile", kDisSheet2},      {"LaunchVehicle", kDisSheet3},
                                     {"Aircraft", kDisSheet4},     {"Ship", kDisSheet5},
                                     {"GroundVehicle", kDisSheet6}};

// The close-approach tool and its Advanced sub-dialog: pages of their own (0x8000) whose
// messages carry only the page's name.
QoTUiPage kClsAppSheetP0[] = {{"Close Approach", {0x8002, 0}}, {}};
// The value 0x8002 carries the 0x8000 bit that marks a page of its own, as described above, with a
// further 2 in the low bits.
QoTUiPage kClsAppSheetP1[] = {{"ClsApAdv", {0x8002, 0}}, {}};
// The three classes share the page lists and differ only in the tab array, since it is the tab
// entries that registration writes to. A new page added to a list therefore shows up for all three
// classes.
QoTUiSheetTab kClsAppSheet0[] = {{"Close Approach", 300, 140, 0, kClsAppSheetP0},
                                 {"Close Approach Advanced", 340, 330, 0, kClsAppSheetP1},
                                 {}};
QoTUiSheetTab kClsAppSheet1[] = {{"Close Approach", 300, 140, 0, kClsAppSheetP0},
                                 {"Close Approach Advanced", 340, 330, 0, kClsAppSheetP1},
                                 {}};
QoTUiSheetTab kClsAppSheet2[] = {{"Close Approach", 300, 140, 0, kClsAppSheetP0},
                                 {"Close Approach Advanced", 340, 330, 0, kClsAppSheetP1},
                                 {}};
// The same three classes for which ToolsItems offers "Close Approach". A class added there needs a
// tab array and a row here.
const QoTSheetRow kClsAppSheetRows[] = {
    {"Satellite", kClsAppSheet0}, {"Missile", kClsAppSheet1}, {"LaunchVehicle", kClsAppSheet2}};

QoTUiPage kKelmSheet0P0[] = {{"Position", {}}, {"Bias", {}}, {"Delay", {}}, {}};
QoTUiSheetTab kKelmSheet0[] = {{"KELM", 703, 435, 0, kKelmSheet0P0}, {}};
QoTUiPage kKelmSheet1P0[] = {{"Tracking Data", {}},
                             {"Estimation Control", {}},
                             {"Force Models", {}},
                             {"Integration Control", {}},
                             {"Database", {}},
                             {"Observation Sigmas", {}},
                             {}};
QoTUiSheetTab kKelmSheet1[] = {{"KELM", 700, 465, 0, kKelmSheet1P0}, {}};
QoTUiPage kKelmSheet2P0[] = {{"State", {}}, {"Covariance", {}}, {"Ephemeris", {}},
                             {"Accel", {}}, {"Delay", {}},      {}};
QoTUiSheetTab kKelmSheet2[] = {{"KELM", 704, 406, 0, kKelmSheet2P0}, {}};
// QoPyxInitUi does not register these rows; that is left to QoPyxRegisterKelmSheets. The menu
// items that go with them are added separately by QoPyxRegisterKelmMenu.
const QoTSheetRow kKelmSheetRows[] = {
    {"Facility", kKelmSheet0}, {"Scenario", kKelmSheet1}, {"Satellite", kKelmSheet2}};

QoTUiPage kChains30Sheet0P0[] = {{"Definition", {}}, {"Description", {}}, {}};
QoTUiPage kChains30Sheet0P1[] = {
    {"Basic", {}}, {"Link Availability", {}}, {"Resource Availability", {}}, {}};
// Same "Basic" tab as kSheet3, but "Constraints" has three pages instead of one.
QoTUiSheetTab kChains30Sheet0[] = {
    {"Basic", 590, 340, 0, kChains30Sheet0P0}, {"Constraints", 750, 485, 0, kChains30Sheet0P1}, {}};
// An array with one row, so that the replacement is taken as element 0. The class name is the same
// as in the row it replaces.
const QoTSheetRow kChains30SheetRows[] = {{"Constellation", kChains30Sheet0}};

// "Report" is not a class: its sheet is the style editor of the report windows.
constexpr int kConstellationRow = 3;

// ---- class icons of the browser and the windows
constexpr const char* kIconLibrary = "pyxres.dll";
// Numbers are icon resources inside kIconLibrary. The table is passed without a length, so the row
// of nulls must remain the last one. "Access" has an icon although it has no property sheet.
const QoTUiClassIcon kClassIcons[] = {
    {"Aircraft", 288, kIconLibrary},
    {"Access", 296, kIconLibrary},
    {"Application", 273, kIconLibrary},
    {"AreaTarget", 274, kIconLibrary},
    {"Chain", 275, kIconLibrary},
    {"Constellation", 276, kIconLibrary},
    {"CoverageDefinition", 294, kIconLibrary},
    {"Facility", 277, kIconLibrary},
    {"FigureOfMerit", 287, kIconLibrary},
    {"GroundVehicle", 289, kIconLibrary},
    {"LaunchVehicle", 292, kIconLibrary},
    {"Missile", 293, kIconLibrary},
    {"MissileSystem", 295, kIconLibrary},
    {"Planet", 278, kIconLibrary},
    {"Receiver", 279, kIconLibrary},
    {"Satellite", 290, kIconLibrary},
    {"Scenario", 280, kIconLibrary},
    {"Sensor", 281, kIconLibrary},
    {"Radar", 312, kIconLibrary},
    {"Ship", 291, kIconLibrary},
    {"Star", 282, kIconLibrary},
    {"Target", 283, kIconLibrary},
    {"Transmitter", 284, kIconLibrary},
    {nullptr, 0, nullptr},
};

// ---- propagator sub-panels of the vehicle pages, in order
struct QoTPanelRow {
  // Class and propagator form the key together. "PyxExternal", for example, occurs for Satellite
  // with flags 7 and for LaunchVehicle and Missile with flags 8, so flags cannot be kept per
  // propagator.
  const char* className;
  const char* propagator;
  int32_t kind;
  int32_t flags;
};
// Rows are registered from top to bottom, so within a class their order decides the order of
// registration. Rows of one class stand together to keep that order easy to see.
const QoTPanelRow kPanels[] = {
    {"Satellite", "TwoBody", 1, 7},
    {"Satellite", "J2Perturbation", 1, 1},
    {"Satellite", "J4Perturbation", 1, 1},
    {"Satellite", "Vorl", 1, 7},
    {"Satellite", "MSGP4", 2, 1},
    {"Satellite", "Tolvik", 1, 1},
    {"Satellite", "PyxExternal", 3, 7},
    {"Satellite", "KELM", 1, 7},
    {"Aircraft", "GreatArc", 4, 16},
    {"Aircraft", "ExternalArc", 3, 16},
    {"Ship", "GreatArc", 4, 16},
    {"Ship", "ExternalArc", 3, 16},
    {"GroundVehicle", "GreatArc", 4, 16},
    {"GroundVehicle", "ExternalArc", 3, 16},
    {"LaunchVehicle", "SimpleAscent", 5, 8},
    {"LaunchVehicle", "PyxExternal", 3, 8},
    {"Missile", "Rocket", 5, 8},
    {"Missile", "PyxExternal", 3, 8},
};

// ---- query pages of the catalogue databases
struct QoTQueryRow {
  // Three values that are handed on unchanged to QoUiGdRegisterQuery; QueryPanels later reads them
  // back from the registry and not from this table.
  const char* page;
  const char* database;
  int32_t flag;
};
const QoTQueryRow kQueries[] = {
    {"GdSatDb", "Satellite", 1},
    {"GdFacDb", "Facility", 0},
    {"GdStarDb", "Star", 0},
    {"GdCityDb", "City", 0},
};

// The registered query pages as the Query Open tool takes them.
std::vector<QoTUiGdPanel> QueryPanels() {
  // The list is built anew at each call from the pages registered at that time. The fourth value
  // of a panel has no counterpart in the registry and is set to 0.
  std::vector<QoTUiGdPanel> out;
  for (const QoTUiGdQueryPage& q : QoUiGdQueryPages())
    out.push_back({q.page, q.database, q.flag, 0});
  return out;
}

// Registers the rows one by one and carries on after a failure, so one bad sheet does not cost the
// others. The word in what only serves the failure text, as in "DIS sheet of Ship".
void RegisterSheets(const QoTSheetRow* rows, size_t count, bool optional, const char* what) {
  for (size_t i = 0; i < count; ++i) {
    QoErr err = 0;
    // The main property sheets pass false; the DIS, close-approach and orbit-determination sheets
    // pass true and go through the second registration function.
    if (optional)
      QoUiRegPropSheet2(rows[i].className, rows[i].tabs, err);
    else
      QoUiRegPropSheet(rows[i].className, rows[i].tabs, err);
    QoPyxRegCheck(err, std::string(what) + " sheet of " + rows[i].className);
  }
}

// Takes the row count from the array type, so a row added to a table is registered without a
// number to adjust. It works only for real arrays, not for pointers.
template <size_t N>
void RegisterSheets(const QoTSheetRow (&rows)[N], bool optional, const char* what) {
  RegisterSheets(rows, N, optional, what);
}

// The orbit page's propagators of a class, from the panels registered above.
std::vector<QoTUiVePropEntry> OrbitPagePropagators(const char* className) {
  // A class without registered panels gives an empty list, not an error. The registry is read at
  // each call, so panels registered later are included.
  std::vector<QoTUiVePropEntry> out;
  if (const std::vector<QoTUiPropagatorPanel>* list = QoUiGetPropagators(className))
    for (const QoTUiPropagatorPanel& p : *list) out.push_back({p.name, p.kind, p.flags});
  return out;
}

}  // namespace

// The one record that holds the menu bar, the context menu and the class icons. It starts out with
// null pointers, is filled by QoPyxInitMenus and QoPyxInitUi, and is emptied again by
// QoPyxInitUiFree.
QoTPyxBrowserRec& QoPyxBrowser() {
  static QoTPyxBrowserRec rec{};
  return rec;
}

void QoPyxRegisterKelmSheets() { RegisterSheets(kKelmSheetRows, true, "orbit determination"); }

// Works through the numbered steps without stopping and answers nothing; failures are collected
// through QoPyxRegCheck. The class icons come last and go into the browser record that the menus
// already use.
void QoPyxInitUi() {
  // 1. property sheets; the Constellation's depends on the chain add-on's setting
  QoTSheetRow sheets[std::size(kSheetRows)];
  // Copied because kSheetRows is constant and one row may be exchanged. Only names and pointers
  // are copied: registration still writes into the static tab arrays, not into this local array.
  std::copy(std::begin(kSheetRows), std::end(kSheetRows), sheets);
  // Any value of the variable counts, even an empty one. Just the Constellation row changes; the
  // other 24 rows stay as they are.
  if (std::getenv("CHAINS30")) sheets[kConstellationRow] = kChains30SheetRows[0];
  RegisterSheets(sheets, std::size(sheets), false, "property");

  // 2. to 7. page method tables (the DIS pages among them), then the DIS sheets
  QoPyxRegisterTables(QoPyxCatalog().pages, "page");
  RegisterSheets(kDisSheetRows, true, "DIS");
  RegisterSheets(kClsAppSheetRows, true, "close-approach");

  // 8. object menus
  QoPyxInitMenus();

  // 9. browser flags: Access and Vehicle objects are never offered for insertion
  QoErr err = 0;
  QoUiRegBrowserFlags("Access", 1, err);
  // From here on the steps share one err, so each check has to follow its call directly, before
  // the next call can overwrite the result.
  QoPyxRegCheck(err, "browser flags of Access");
  QoUiRegBrowserFlags("Vehicle", 3, err);
  QoPyxRegCheck(err, "browser flags of Vehicle");

  // 10. propagator sub-panels
  for (const QoTPanelRow& p : kPanels) {
    // The order of the arguments is not that of the row: propagator and kind come first, then the
    // class, then the flags.
    QoUiRegPropagator(p.propagator, p.kind, p.className, p.flags, err);
    QoPyxRegCheck(err, std::string("propagator panel ") + p.propagator + " of " + p.className);
  }
  // Hands over a function, not a list, so the orbit page gets the panels as they are registered
  // when it asks. QoPyxInitUiFree takes it back with nullptr.
  QoUiVeOrbSetPropagatorSource(OrbitPagePropagators);

  // 11. database query pages
  for (const QoTQueryRow& q : kQueries) {
    QoUiGdRegisterQuery(q.page, q.database, q.flag, err);
    QoPyxRegCheck(err, std::string("query page ") + q.page);
  }
  // Also a function, for the same reason: the query pages are read when the tool asks for them.
  QoUiGdOpenSetPanels(QueryPanels);

  // 12. the sensor pattern types and pointing methods the sensor pages offer, in order
  for (const char* t : {"Conical", "Custom", "HalfPower", "Rectangular", "SAR", "SimpleCone"}) {
    QoUiSnRegPatternType(t, err);
    QoPyxRegCheck(err, std::string("sensor pattern type ") + t);
  }
  for (const char* t : {"Fixed", "Targeted", "External", "Spinning"}) {
    QoUiSnRegPointingType(t, err);
    QoPyxRegCheck(err, std::string("sensor pointing type ") + t);
  }

  // 13. class icons, kept in the browser record
  QoTPyxBrowserRec& browser = QoPyxBrowser();
  // On a repeated start-up the record still holds the previous list, which would be lost once the
  // next line overwrites the pointer.
  if (browser.classIcons) QoUiClassIconListFree(browser.classIcons, err);
  browser.classIcons = QoUiClassIconTable(kClassIcons, err);
  QoPyxRegCheck(err, "class icons");
}

// Undoes QoPyxInitUi. The order counts: first the recent-file list lets go of its sub-menu, then
// menus and icons are freed, and after that the tables that refer to them are reset.
void QoPyxInitUiFree() {
  QoTPyxBrowserRec& browser = QoPyxBrowser();
  QoErr err = 0;
  QoUiLastLoadedSetMenu(nullptr);  // its sub-menu goes with the menu bar
  // Each pointer is tested because start-up may have stopped before the menus or icons were made.
  if (browser.menuBar) QoUiMenuItemFree(browser.menuBar, err);
  if (browser.contextMenu) QoUiMenuItemFree(browser.contextMenu, err);
  if (browser.classIcons) QoUiClassIconListFree(browser.classIcons, err);
  // Clears the freed pointers, so that a second call finds nothing to free and a new start-up does
  // not free the old menus again.
  browser = QoTPyxBrowserRec{};
  // the pop-up list and the command map point into the freed menus
  QoUiMenuResetForTest();
  QoUiRegistryFree();
  // The propagator source reads the registry released just above, so the orbit page must not go on
  // calling it.
  QoUiVeOrbSetPropagatorSource(nullptr);
  QoUiSnTypesReset();
}
