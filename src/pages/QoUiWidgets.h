// The descriptors that a page's value block embeds for its controls, and the helpers that
// pages share: choices, edit-field text in the user's units with its range check, update
// masks and number columns.
//
// How a page works: its UiInit callback makes a value block holding these descriptors and
// answers it in a QoTUiPageRec; its UiLayout callback binds each descriptor to a control
// (QoTUiWidget, see QoUiWidgetList.h). The page never touches controls: it sets values and
// flags, sets `refresh` on what changed and asks the widget list to update; after a user's
// action the list reads the control back into the descriptor and calls `change`.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// What every descriptor starts with.
struct QoTUiWidgetState {
  int32_t shown = 1;
  int32_t disabled = 0;
  int32_t refresh = 1;  // 1: load the control at the next update (loading clears it)
};

// A change callback gets the page's value block; its answer is passed on.
using QoTUiChangeFn = int32_t (*)(void* valueBlock);

// The message record that UiVerify answers to keep the sheet on its page.
struct QoTUiMsgLines {
  int32_t kind = 0;                // 120: nothing to show
  std::vector<std::string> lines;  // at most 6, of at most 399 characters
};

// ---- edit fields
enum : int32_t { QO_UI_EDIT_REAL = 0, QO_UI_EDIT_INT = 1, QO_UI_EDIT_TEXT = 2 };
enum : int32_t { QO_UI_FMT_FIXED = 100, QO_UI_FMT_EXP = 101 };
enum : int32_t { QO_UI_TAG_START = 100, QO_UI_TAG_STOP = 101 };
// Multi-selection state: 0 one object or equal values, 1 the objects differ ("Not Equal"),
// 2 committed by the user.
enum : int32_t { QO_UI_MULTI_EQUAL = 0, QO_UI_MULTI_DIFFER = 1, QO_UI_MULTI_COMMITTED = 2 };

struct QoTUiEdit {
  QoTUiWidgetState state;
  int32_t editable = 1;
  int32_t valueKind = QO_UI_EDIT_REAL;
  int32_t dimension = 6;  // 6: a plain number without unit
  std::string name;       // named in the range messages
  std::string label;
  QoTUiChangeFn change = nullptr;
  int32_t tag = 0;               // 100 start, 101 stop of a date pair
  QoTUiEdit* partner = nullptr;  // the start field of a stop field
  QoTList* units = nullptr;      // the unit set shown in (not owned); null: internal units
  int32_t fixedUnit = -1;        // a unit shown whatever the set says
  int32_t width = 0, precision = 6, style = 0, significant = 0;
  double value = 0;  // real and integer kinds, in internal units
  std::string text;  // text kind
  double maximum = 1e300, minimum = -1e300;
  int32_t multi = QO_UI_MULTI_EQUAL;
  int32_t lines = 1;  // a plain-text field of several lines
};

// The value as the field shows it: "Not Equal" while the objects differ, else formatted in
// the field's unit with its number format.
std::string QoUiEditFormat(const QoTUiEdit& edit);
// The abbreviation of the unit the field shows its value in ("deg", "km", "dBW"); empty for
// plain and whole numbers, dates and durations.
std::string QoUiEditUnitText(const QoTUiEdit& edit);
// Reads a typed text into the field. On success the value changes and the answer is empty;
// else the answer holds the lines to show and the field keeps its value.
std::vector<std::string> QoUiEditParse(QoTUiEdit& edit, const std::string& text);
// The number in the format: style 100 fixed-point with the precision (reduced by the value's
// order of magnitude with the significant-digit flag), 101 exponent, 0 "%.3lf"; magnitudes
// of 1e12 and more in exponent form with 12 decimals.
std::string QoUiFormatNumber(double value, int32_t width, int32_t precision, int32_t style,
                             int32_t significant);

// ---- choices
struct QoTUiChoiceItem {
  std::string text;
  int32_t value = 0;
  int32_t extra = 0;  // 1: the text names a bitmap file
};
struct QoTUiChoice {
  QoTUiWidgetState state;
  int32_t flags = 0;
  std::vector<QoTUiChoiceItem> items;
  int32_t selected = 0;  // index
  QoTUiChangeFn change = nullptr;
  // a temporary last item ("Not Equal") while several objects differ, and the items before it
  bool temporary = false;
};
// Fills the choice with the names (at most 256), item values their indexes.
void QoUiChoiceInit(QoTUiChoice* choice, const std::vector<std::string>& names, int32_t selected);
int32_t QoUiChoiceGetIndex(const QoTUiChoice* choice);   // 1 for none
int32_t QoUiChoiceGetIndex0(const QoTUiChoice* choice);  // 0 for none
void QoUiChoiceSetIndex(QoTUiChoice* choice, int32_t index);
// Selects the first item of that value; false when none has it.
bool QoUiChoiceSetByValue(QoTUiChoice* choice, int32_t value);
void QoUiChoiceFree(QoTUiChoice* choice);

// Line styles: 0 solid, 1 dashed, 2 dotted, 3 dot-dash, 4 long dash; the items in name order.
void QoUiLineStyleChoiceInit(QoTUiChoice* choice, int32_t style);
int32_t QoUiLineStyleChoiceGet(const QoTUiChoice* choice);
// Line widths "1" to "5" from 1.0 to 5.0.
void QoUiLineWidthChoiceInit(QoTUiChoice* choice, double width);
double QoUiLineWidthChoiceGet(const QoTUiChoice* choice);
// The eight fill patterns.
void QoUiFillPatternChoiceInit(QoTUiChoice* choice, int32_t pattern);
int32_t QoUiFillPatternChoiceGet(const QoTUiChoice* choice);
// The colours: the names the application answers to "ColorNames" (asked up from the
// object), item values their indexes, the index selected.
void QoUiColorChoiceInit(const char* path, QoTUiChoice* choice, int32_t index);
// The marker styles: the application's "MarkerList" (asked up from the object), item values
// the style ids, the style selected.
void QoUiMarkerChoiceInit(const char* path, QoTUiChoice* choice, int32_t style);

// ---- other descriptors
struct QoTUiCheck {
  QoTUiWidgetState state;
  int32_t value = 0;
  int32_t threeState = 0;  // shown indeterminate until the first click
  std::string label;
  QoTUiChangeFn change = nullptr;
};
struct QoTUiRadio {
  QoTUiWidgetState state;
  int32_t value = 0;  // 0 for the first button
  QoTUiChangeFn change = nullptr;
};
struct QoTUiStatic {
  QoTUiWidgetState state;
  std::string text;
};
struct QoTUiButton {
  QoTUiWidgetState state;
  std::string label;  // or a bitmap file's name
  std::string tip;    // shown when the pointer rests on the button; none when empty
  QoTUiChangeFn change = nullptr;
  // Dialog buttons (kind 16) open the page `page` as a dialog for the page's object, with
  // the argument and title; tool buttons (kind 18) ask the Application for the tool `page`.
  // Either opens only when `before` is absent or answers 1, and `after` runs once it closed.
  std::string page;
  std::string title;
  QoWord argument = 0;
  QoTUiChangeFn before = nullptr, after = nullptr;
};
struct QoTUiListItem {
  std::vector<std::string> columns;
  int32_t changed = 0;
  int32_t selected = 0;
  QoWord user = 0;
};
// A node of an object selection tree: its object (path, data record, name and class), the
// enabled, selected and changed flags, how it is shown (bold, highlighted), one user word
// and its children.
struct QoTUiObjTreeNode {
  int32_t enabled = 1;
  int32_t selected = 0;
  int32_t changed = 0;
  int32_t bold = 0, highlight = 0;
  std::string path;
  QoWord data = 0;
  std::string name, className;
  QoWord user = 0;
  std::vector<QoTUiObjTreeNode> children;
};
// The nodes depth-first, each node before its children: the order in which a tree control
// numbers its items.
std::vector<QoTUiObjTreeNode*> QoUiObjTreeNodes(std::vector<QoTUiObjTreeNode>& roots);
// The selected nodes, depth-first.
std::vector<QoTUiObjTreeNode*> QoUiObjTreeGetSelected(std::vector<QoTUiObjTreeNode>& roots);
// The selected nodes, each after those of its ancestors not yet listed: parents before
// children, every node once, in the tree's order.
std::vector<QoTUiObjTreeNode*> QoUiObjTreeGetSelectedWithParents(
    std::vector<QoTUiObjTreeNode>& roots);
struct QoTUiList;
// Locks (1) or unlocks (0) every node of the tree: a locked node is shown disabled and cannot
// be selected. The tree is marked for reloading.
void QoUiObjTreeSetCallback(QoTUiList* tree, int32_t lock);
// Frees the node with its children and takes it out of the tree; a null node frees the whole
// tree. Answers 0 when the node is not in the tree.
int32_t QoUiObjTreeNodeFree(std::vector<QoTUiObjTreeNode>& roots, const QoTUiObjTreeNode* node);
struct QoTUiListColumn {
  std::string title;
  int32_t align = 0;  // 0 left, 1 centre, 2 right
  int32_t width = 0;  // in characters; 0: the title's width
};
struct QoTUiList {
  QoTUiWidgetState state;
  std::vector<QoTUiListItem> rows;
  std::vector<QoTUiListColumn> columns;  // list views
  int32_t multiple = 0;
  int32_t current = 0;  // 1-based current row of a single-selection list
  int32_t rebuild = 1;  // list views and trees: rows to be inserted again
  // An object selection tree (kind 12) shows `nodes` as a tree whose nodes fold, and keeps
  // each node's selected and changed flags; other trees show `rows`, indented by the page.
  int32_t objTree = 0;
  std::vector<QoTUiObjTreeNode> nodes;
  QoTUiChangeFn change = nullptr;
  QoTUiChangeFn doubleClick = nullptr;
  // a double click opens this tool instead of calling doubleClick (as a tool button does)
  std::string tool;
  QoTUiChangeFn before = nullptr, after = nullptr;
};
struct QoTUiSlider {
  QoTUiWidgetState state;
  double value = 0, minimum = 0, maximum = 100;
  QoTUiChangeFn change = nullptr, step = nullptr, tracking = nullptr;
};
// Positions of a slider: whole numbers from the minimum to the maximum, or, for ranges of
// 2147483647 and more, a percentage 0..100 of the range.
int32_t QoUiSliderPosition(const QoTUiSlider& s, int32_t& low, int32_t& high);
double QoUiSliderValue(const QoTUiSlider& s, int32_t position);
struct QoTUiFile {
  QoTUiWidgetState state;
  std::string label;
  int32_t mode = 1;                     // 0 save, 1 open, 2 directory
  std::vector<std::string> extensions;  // ".sa"; ".*" or an empty first entry: any file
  std::string title, directory, file;
  int32_t several = 0;
  QoTUiChangeFn change = nullptr;
};
// Whether a chosen file's extension is among the list's (letters compared without case).
bool QoUiFileAccepted(const QoTUiFile& f, const std::string& path);
// The chooser's outcome: each accepted file in turn sets directory and file and calls the
// change callback once (with the value block). Answers the number of callbacks.
int32_t QoUiFileChosen(QoTUiFile& f, const std::vector<std::string>& paths, void* valueBlock);

// A drawing (kind 20): a background bitmap, or a white area as large as its elements, with
// texts and polygons on it. Points are pixels from the drawing's top left; colours 0xRRGGBB.
struct QoTUiDrawText {
  int32_t x = 0, y = 0;  // the text's bottom left
  std::string text;
  uint32_t colour = 0;
};
struct QoTUiDrawPolygon {
  std::vector<std::pair<int32_t, int32_t>> points;
  uint32_t colour = 0;
  bool filled = false;  // painted inside in its colour too, as a legend's colour box
};
struct QoTUiDrawing {
  QoTUiWidgetState state;
  std::string background;  // a bitmap file's name, or empty
  std::vector<QoTUiDrawText> texts;
  std::vector<QoTUiDrawPolygon> polygons;
};
// The white area of a drawing without its background: the farthest point of its elements,
// at least 50 by 50, plus 5.
void QoUiDrawingExtent(const QoTUiDrawing& d, int32_t& width, int32_t& height);

// ---- pictures
// Home/PyxData/Pixmaps/file as `out`; false when that is no readable file.
bool QoUiFindPixmap(const char* home, const std::string& file, std::string& out);
// The bitmap file a button label or a choice item names (".bmp" added when missing), found
// under the Application's Home; empty when there is none.
std::string QoUiBitmapPath(const std::string& name);
// The endings of the picture files a pixmap folder offers, null-terminated: our own pictures
// are ".png"; ".bmp" stays so that names stored by older files still resolve.
const char* const* QoUiPixmapExtList();

// ---- update masks: what a page's apply asks the sheet to do afterwards
inline int32_t QoUiUpdRefNotify(int32_t event) { return (event << 16) | 1; }
constexpr int32_t QoUiUpdGfx = 2, QoUiUpdProjGfx = 4, QoUiUpdDrawGfx = 8, QoUiUpdDrawGfxDown = 16,
                  QoUiUpdAnimFrame = 32;
// Carries the mask out for the object: the high word as REFNOTIFY events to the referrers,
// 2 UpdateGfx up, 4 UpdateProjGfx, 8 DrawGfx to the object, 16 DrawGfx to the object and
// down, 32 one animation cycle at the current time.
void QoUiApplyUpdateMask(const char* path, int32_t mask, QoErr& err);

// ---- numbers in columns and date pairs
// The number with the format ("%.2lf" when null), padded with blanks in front to
// `intWidth` characters before the point and behind to `fracWidth` after it.
std::string QoUiDoubleToStr(double value, int32_t intWidth, int32_t fracWidth, const char* format);
// When the new start lies after the stop, the stop moves to new start + |stop - previous
// start| and is marked for loading; the new start becomes the previous start.
void QoUiShiftStopTime(double newStart, double& previousStart, QoTUiEdit& stop);
