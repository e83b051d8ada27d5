// The property pages of chains and constellations: the member definition with its object
// tree, the set condition and angle limits, the availability rules of a constellation with
// their detail sub-panels, and a chain's graphics switches.
//
// Every page keeps its edits in its value block until applied; the change callbacks below
// are what the widget list calls after a user's action (tests call them the same way).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

// Control identifiers of the pages.
enum : int32_t {
  QO_UI_CH_TREE = 7300,
  QO_UI_CH_CAPTION = 7313,
  QO_UI_CH_MEMBERS = 7297,
  QO_UI_CH_ADD = 7303,
  QO_UI_CH_REMOVE = 7305,
  QO_UI_CH_UP = 7306,
  QO_UI_CH_DOWN = 7307,
};

// The pictures of the four definition buttons (PyxData/Pixmaps).
extern const char* const kQoUiChIconAdd;     // 303
extern const char* const kQoUiChIconRemove;  // 304
extern const char* const kQoUiChIconUp;      // 302
extern const char* const kQoUiChIconDown;    // 301

// A matrix copy a page edits: its cells and size (the member count it was made for).
struct QoTUiChMatrix {
  QoTChAvailCell** cells = nullptr;
  int32_t size = 0;
  QoTUiChMatrix() = default;
  QoTUiChMatrix(const QoTUiChMatrix&) = delete;
  QoTUiChMatrix& operator=(const QoTUiChMatrix&) = delete;
  ~QoTUiChMatrix() { Reset(nullptr, 0); }
  // Frees the cells held and keeps these.
  void Reset(QoTChAvailCell** m, int32_t n);
};

// ---- Basic Definition
struct QoTUiChNode {
  std::string path;  // full path when the tree was built
  std::string rel;   // below the scenario
  QoWord data = 0;
  int32_t level = 0;
  int32_t expanded = 0;
};

struct QoTUiChDefn {
  int32_t ordered = 0;                // 1 chain, 0 constellation
  QoTUiChMatrix matrix;               // constellations: the page's copy of the availability matrix
  QoTUiList tree;                     // 7300: an object tree (node.user the index in `nodes`)
  QoTUiStatic caption;                // 7313
  QoTUiList members;                  // 7297: one row per member, its relative path
  QoTUiButton add, remove, up, down;  // 7303 7305 7306 7307
  std::vector<QoTUiChNode> nodes;
  std::string path, root;
  int32_t addOnDoubleClick = 0;     // the tree's double click adds
  int32_t removeOnDoubleClick = 0;  // the list's double click removes
};

int32_t QoUiChDefnTreeChanged(void* block);
int32_t QoUiChDefnTreeDoubleClick(void* block);
int32_t QoUiChDefnListChanged(void* block);
int32_t QoUiChDefnListDoubleClick(void* block);
int32_t QoUiChDefnAdd(void* block);
int32_t QoUiChDefnRemove(void* block);
int32_t QoUiChDefnUp(void* block);
int32_t QoUiChDefnDown(void* block);

// ---- Constraints Report (chains) and Constraints Basic (constellations)
struct QoTUiChCnst {
  int32_t ordered = 0;
  QoTUiStatic conditionCaption;  // 7315
  QoTUiChoice condition;         // 7296: values 1000 Any Of ... 1004 None Of
  QoTUiEdit n;                   // 7299
  QoTUiStatic angleCaption;      // 7314
  QoTUiCheck maxAngleOn;         // 7298
  QoTUiEdit maxAngle;            // 7302
  QoTUiCheck minAngleOn;         // 7301
  QoTUiEdit minAngle;            // 7304
  // distance and time limits: bound, never shown
  QoTUiStatic maxDistCaption;  // 7336
  QoTUiCheck maxDistOn;        // 7334
  QoTUiEdit maxDist;           // 7335
  QoTUiCheck minDistOn;        // 7337
  QoTUiEdit minDist;           // 7338
  QoTUiStatic maxTimeCaption;  // 7341
  QoTUiCheck maxTimeOn;        // 7339
  QoTUiEdit maxTime;           // 7340
  QoTUiCheck minTimeOn;        // 7342
  QoTUiEdit minTime;           // 7343
};
enum : int32_t {
  QO_UI_CH_ANY_OF = 1000,
  QO_UI_CH_ALL_OF = 1001,
  QO_UI_CH_AT_LEAST = 1002,
  QO_UI_CH_EXACTLY = 1003,
  QO_UI_CH_NONE_OF = 1004,
};
int32_t QoUiChCnstConditionChanged(void* block);
int32_t QoUiChCnstAngleChanged(void* block);

// ---- Constraints Link Availability and Resource Availability (constellations)
enum : int32_t { QO_UI_CH_AVAIL_RESOURCES = 1, QO_UI_CH_AVAIL_LINKS = 2 };

struct QoTUiChAvail {
  int32_t page = QO_UI_CH_AVAIL_LINKS;
  // the matrix copy; the two pages of one sheet share it, so that applying both keeps
  // the edits of each
  std::shared_ptr<QoTUiChMatrix> matrix;
  std::vector<QoWord> snapshot;  // the members' objects when the page was made
  std::vector<std::string> rels;
  QoTUiCheck useRules;      // 7352, links
  QoTUiCheck reciprocal;    // 7344, links
  QoTUiList from;           // 7361, links: "From Resource"
  QoTUiList cells;          // 7347: row.user the other node (links) or the node (resources)
  QoTUiStatic typeCaption;  // 7351 links, 7366 resources
  QoTUiChoice type;         // 7350: item value = index in the registry
  QoTUiButton details;      // 7349 "Details..."
  QoTUiStatic inCaption, outCaption;         // 7367, 7368
  QoTUiChoice defaultIn, defaultOut;         // 7352, 7353 (resources)
  std::vector<const QoTChAvailType*> types;  // the registry, in order
  std::string path, className;
  QoTUiMsgLines message;
};

int32_t QoUiChAvailUseRules(void* block);
int32_t QoUiChAvailFromChanged(void* block);
int32_t QoUiChAvailCellsChanged(void* block);
int32_t QoUiChAvailTypeChanged(void* block);
// Each default link choice sets its own default of the picked nodes.
int32_t QoUiChAvailDefaultInChanged(void* block);
int32_t QoUiChAvailDefaultOutChanged(void* block);
// The selected cells (row, column) of the page's matrix.
std::vector<std::pair<int32_t, int32_t>> QoUiChAvailSelected(const QoTUiChAvail* b);
// Makes the reverse link (j, i) a copy of the cell (i, j), its two ends' settings changing
// places where the rule has ends (Lat Bounds).
void QoUiChAvailReciprocate(QoTChAvailCell** m, int32_t i, int32_t j, QoErr& err);

// ---- the detail sub-panels "IntervalsDetails" and "Lat BoundsDetails" (stand-alone pages
// whose argument is the availability page's value block)
struct QoTUiChIntvl {
  QoTUiChAvail* owner = nullptr;
  QoTUiList list;  // 7297: "Start Time", "Stop Time"
  QoTUiStatic startLabel, stopLabel;
  QoTUiEdit start;                   // 7356
  QoTUiEdit stop;                    // 7357
  QoTUiButton remove, add, replace;  // 7305 7303 7307
  QoTUiFile file;                    // 7304
  std::vector<std::pair<double, double>> intervals;
  std::string path;
};
int32_t QoUiChIntvlSelect(void* block);
int32_t QoUiChIntvlAdd(void* block);
int32_t QoUiChIntvlRemove(void* block);
int32_t QoUiChIntvlReplace(void* block);
int32_t QoUiChIntvlFileChosen(void* block);
// Reads start-stop pairs from the file into the panel; false (and nothing changed) when it
// cannot be opened.
bool QoUiChIntvlReadFile(QoTUiChIntvl* b, const std::string& file);
// The folder the file button starts in (remembered between uses); tests reset it.
void QoUiChIntvlResetFolder();

struct QoTUiChLatHalf {
  QoTUiStatic caption;
  QoTUiStatic directionLabel, ascMinLabel, ascMaxLabel, descMinLabel, descMaxLabel;
  QoTUiChoice direction;  // "Ascending", "Descending", "Both", "None"
  QoTUiEdit ascMin, ascMax, descMin, descMax;
  QoTUiCheck sameBounds;
};
struct QoTUiChLatBnds {
  QoTUiChAvail* owner = nullptr;
  QoTUiChLatHalf from;      // 7360; 7361 7362; 7364 7365; 7363
  QoTUiChLatHalf to;        // 7353; 7354 7355; 7357 7358; 7356
  QoTUiCheck toSameAsFrom;  // 7352
  QoTUiMsgLines message;
};
int32_t QoUiChLatBndsChanged(void* block);

// ---- Graphics Attributes (chains)
struct QoTUiChAttr {
  QoTUiCheck showStatic;     // 7308
  QoTUiCheck showLine;       // 7310
  QoTUiCheck showDirection;  // 7313
  QoTUiCheck showHighlight;  // 7312
  QoTUiStatic staticColorLabel, animationColorLabel;
  QoTUiChoice staticColor;     // 7309
  QoTUiChoice animationColor;  // 7311
  QoTUiStatic staticWidthLabel, animationWidthLabel;
  QoTUiEdit staticWidth;     // 7332
  QoTUiEdit animationWidth;  // 7333
};
int32_t QoUiChAttrLineChanged(void* block);

// ---- the tables of the two classes
const QoTMethod* QoUiChChainPageMethods(int32_t* count);
const QoTMethod* QoUiChConstellationPageMethods(int32_t* count);

// ---- shared by the page modules
namespace qouich {
// The chain record of a page callback's object, or null.
QoTChain* Rec(QoWord data);
// The path below the scenario; empty when the path is not under it.
std::string Relative(const std::string& full, const std::string& root);
// Recomputes, redraws and tells the referrers after the record's members or condition
// changed.
void Changed(const char* path, QoTChain* ch);
// The sheet apply that carries the pages' mask out while the object is busy.
QoWord ApplySheet(const char* path, QoWord data, QoWord arg, QoErr& err);
}  // namespace qouich

// The page rows of each module, gathered into the two tables.
const std::vector<QoTMethod>& QoUiChDefnRows(bool chain);
const std::vector<QoTMethod>& QoUiChCnstRows(bool chain);
const std::vector<QoTMethod>& QoUiChAvailRows();
const std::vector<QoTMethod>& QoUiChDetailRows();
const std::vector<QoTMethod>& QoUiChAttrRows();
