// The radar's property pages and the pages the radar add-on puts on other classes: the value
// blocks of the System, Search/Track, SAR, constraint and access graphics pages of the Radar
// sheet, of the Surveillance page and of the RCS page, and the tables that answer their page
// messages. The pages never touch controls: they fill descriptors and the framework shows them.
//
// The sheet also shows pages kept by the communications pages: the antenna section of the
// System page, the gain/loss dialog "RfGL" its Details... button opens, the Options page with
// its refraction model choice, and the antenna types' parameter pages. The System page embeds
// the antenna section itself; the radar's table takes the handlers of the other pages from
// their tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "addons/comm/pages/QoUiAntPanel.h"
#include "addons/radar/QoRdr.h"
#include "addons/radar/QoRdrRcs.h"
#include "addons/radar/QoRdrSurv.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"
#include "pages/objects/QoUiCnstr.h"

constexpr double QO_UI_RDR_BIG = 5.519370365123705e23;

// ---- the object tree of the System and Surveillance pages
struct QoTUiRdrNode {
  std::string path;
  QoWord data = 0;
  int32_t level = 0;
  int32_t ticked = 0, usable = 1, expanded = 0, locked = 0;
};
// The nodes in tree order; the list shows one row per node (row user word = node index),
// and the user's selection ticks the usable nodes while the tree is unlocked.
struct QoTUiRdrTree {
  QoTUiList list;
  std::vector<QoTUiRdrNode> nodes;
};
using QoTUiRdrTreeFilter = bool (*)(const std::string& path, void* ctx);
using QoTUiRdrTreeNodeFn = void (*)(QoTUiRdrNode& node, void* ctx);
// Rebuilds the tree below the root path (the root itself not shown) with the objects the
// filter keeps (a refused object's children are not visited); the node callback may mark a
// node unusable, ticked or expanded.
void QoUiRdrTreeBuild(QoTUiRdrTree& tree, const std::string& root, QoTUiRdrTreeFilter filter,
                      QoTUiRdrTreeNodeFn node, void* ctx);
// Locks (1) or unlocks (0) every node, and shows the lock in the list.
void QoUiRdrTreeLock(QoTUiRdrTree& tree, int32_t lock);
// Takes the list's selection over into the ticks; answers the ticked nodes' indexes.
std::vector<size_t> QoUiRdrTreeTicked(QoTUiRdrTree& tree);
// The rows again from the nodes (after a change of the ticks).
void QoUiRdrTreeShow(QoTUiRdrTree& tree);

// ---- the answer of RadarXmtrTreeValidObj (a new record the asker frees with QoMMemFree)
struct QoTUiRdrXmtrValid {
  QoTRadar* radar;
  int32_t monostatic;
  QoWord xmtRadar;
};

// ---- the refraction panel of the constraint pages: an elevation row and a line-of-sight check
struct QoTUiRdrRefracPanel {
  QoTUiCnstrRow row;
  QoTUiCheck lineOfSight;
  const char* rowName = nullptr;
  const char* checkName = nullptr;
};
// ---- System (tab Basic)
enum : int32_t {
  QO_UI_RDR_WAVE = 0,
  QO_UI_RDR_POWER,
  QO_UI_RDR_NOISE,
  QO_UI_RDR_LINE_LOSS,
  QO_UI_RDR_OHMIC,
  QO_UI_RDR_LINE_TEMP,
  QO_UI_RDR_ANT_TEMP,
  QO_UI_RDR_EDITS
};
struct QoTUiRdrDefn {
  QoTUiRadio mode;  // 0 monostatic, 1 bistatic
  QoTUiRdrTree tree;
  QoTUiChoice freqMode;  // "Wavelength:" 0, "Frequency:" 1
  QoTUiEdit edits[QO_UI_RDR_EDITS];
  QoTUiStatic units[QO_UI_RDR_EDITS];
  // the fields' labels in the generated layout (controls 1000 above their fields)
  QoTUiStatic captions[QO_UI_RDR_EDITS + 1];
  QoTUiEdit total;
  QoTUiButton details;
  QoTUiAntPanel ant;  // the antenna section, on working's antenna
  void* window = nullptr;
  QoTList* gainLoss = nullptr;  // owned copy of the post-transmit gains and losses
  QoTRadar* radar = nullptr;
  std::string objectPath, rootPath, title;
  QoTRdrSystem* working = nullptr;  // owned
  QoTUiMsgLines message;
  QoTUiRdrDefn() = default;
  QoTUiRdrDefn(const QoTUiRdrDefn&) = delete;
  QoTUiRdrDefn& operator=(const QoTUiRdrDefn&) = delete;
  ~QoTUiRdrDefn();  // the antenna section, the list and working go with the block
};
int32_t QoUiRdrDefnMode(void* block);      // a click on either radio
int32_t QoUiRdrDefnFreqMode(void* block);  // the frequency-mode choice
int32_t QoUiRdrDefnEdit(void* block);      // any of the edits
int32_t QoUiRdrDefnTreeSelect(void* block);
int32_t QoUiRdrDefnBeforeDetails(void* block);
int32_t QoUiRdrDefnAfterDetails(void* block);

// ---- Search/Track (tab Basic)
struct QoTUiRdrSTMd {
  QoTUiCheck enabled;
  QoTUiChoice mode, subMode, pulseMode, goalMode;
  QoTUiStatic labels[6];  // derived pulse, derived PRF 1 and 2, three of the dialog
  QoTUiCheck mlc, slc;
  QoTUiCheck integrator[4];
  QoTUiEdit prfIn, prfOut1, prfOut2, pulseIn, pulseOut, mlcWidth, slcWidth, goal, efficiency,
      exponent, gainFile;
  QoTUiFile gainButton;
  QoTUiStatic frame;
  QoTRdrSrchTrk* working = nullptr;      // owned
  const QoTRdrSystem* system = nullptr;  // the System page's working record once found
  CQoPropertyPage* page = nullptr;
  void* window = nullptr;
  QoTRadar* radar = nullptr;
  std::string path;
  int32_t fixedIsPulses = 1;
  QoTUiMsgLines message;
  QoTUiRdrSTMd() = default;
  QoTUiRdrSTMd(const QoTUiRdrSTMd&) = delete;
  QoTUiRdrSTMd& operator=(const QoTUiRdrSTMd&) = delete;
  ~QoTUiRdrSTMd();
};
// The record whose wavelength the page uses: the System page's working copy, else the radar's.
const QoTRdrSystem* QoUiRdrSTMdSystem(const QoTUiRdrSTMd* b);
int32_t QoUiRdrSTMdRefreshAll(void* block);
int32_t QoUiRdrSTMdModeH(void* block);
int32_t QoUiRdrSTMdPrfH(void* block);
int32_t QoUiRdrSTMdPulseH(void* block);
int32_t QoUiRdrSTMdGoalH(void* block);
int32_t QoUiRdrSTMdPrfInput(void* block);
int32_t QoUiRdrSTMdPulseInput(void* block);
int32_t QoUiRdrSTMdIntegrator(void* block, int32_t which);  // a click on integrator radio 0..3
int32_t QoUiRdrSTMdGainFile(void* block);                   // after the file dialog
int32_t QoUiRdrSTMdEnabledH(void* block);

// ---- SAR (tab Basic)
struct QoTUiRdrSaMd {
  QoTUiCheck enabled;
  QoTUiStatic modeLabel, mnrLabel, prfLabel, azLabel, rngLabel, ifLabel, rangeLabel, pcrLabels[3],
      frame;
  QoTUiChoice sarMode, prfMode, rangeMode, pcrMode;
  QoTUiEdit sarIn, mnr, prfIn, prfOut, azBroad, rngBroad, ifBw, rangeIn, rangeOut, pcrIn, pcrOut[3];
  QoTRdrSar* working = nullptr;  // owned
  std::string objectPath;
  void* window = nullptr;
  QoTUiMsgLines message;
  QoTUiRdrSaMd() = default;
  QoTUiRdrSaMd(const QoTUiRdrSaMd&) = delete;
  QoTUiRdrSaMd& operator=(const QoTUiRdrSaMd&) = delete;
  ~QoTUiRdrSaMd();
};
int32_t QoUiRdrSaMdRecompute(void* block);
int32_t QoUiRdrSaMdInput(void* block);  // any input edit or choice
int32_t QoUiRdrSaMdEnabledH(void* block);

// ---- constraint pages (tab Constraints)
enum : int32_t { QO_UI_RDR_ST_ROWS = 5, QO_UI_RDR_ST_CHECKS = 5, QO_UI_RDR_SAR_ROWS = 8 };
struct QoTUiRdrSTCn {
  QoTUiRdrRefracPanel refrac;
  QoTUiCnstrRow rows[QO_UI_RDR_ST_ROWS];  // single-pulse SNR, integrated SNR, pulses, times
  QoTUiCheck checks[QO_UI_RDR_ST_CHECKS];
  QoTRadar* radar = nullptr;
  std::string path;
  void* window = nullptr;
  // the titles of the boxes the rows stand in: the refraction panel, each row, the checks
  QoTUiStatic groups[QO_UI_RDR_ST_ROWS + 2];
};
struct QoTUiRdrSaCn {
  QoTUiCnstrRow rows[QO_UI_RDR_SAR_ROWS];
  void* window = nullptr;
  QoTRadar* radar = nullptr;
  std::string path;
};
struct QoTUiRdrBiCn {
  QoTUiRdrRefracPanel refrac;
  QoTUiCheck xmtAccess;
  QoTUiCnstrRow angle;
  QoTRadar* radar = nullptr;
  std::string path;
  void* window = nullptr;
  QoTUiMsgLines message;
};
int32_t QoUiRdrSTCnRowEnable(void* block);
int32_t QoUiRdrSaCnRowEnable(void* block);
int32_t QoUiRdrBiCnEnable(void* block);

// ---- Access (tab Graphics)
struct QoTUiRdrGfxGroup {
  QoTUiCheck show;
  QoTUiChoice color, style, width;
  QoTUiStatic labels[3];
};
struct QoTUiRdrGfxPage {
  QoTUiChoice lineColor;
  QoTUiRdrGfxGroup xmtTgt, xmtRdr;
  void* window = nullptr;
};
int32_t QoUiRdrGfxXmtTgtH(void* block);
int32_t QoUiRdrGfxXmtRdrH(void* block);

// ---- Surveillance (a page of its own)
struct QoTUiRdrSurvPage {
  QoWord object = 0;
  std::string path, rootPath;
  QoTRdrSurvExt* ext = nullptr;  // not owned
  QoTUiCheck enabled;
  QoTUiStatic criteriaLabel;
  QoTUiChoice criteria;
  QoTUiButton details;
  QoTUiCheck useAll;
  QoTUiRdrTree tree;
  QoTUiList chosen;  // rows: relative path, user word the object's data record
  QoTUiButton add, remove;
  QoTUiButton report;
  void* window = nullptr;
};
int32_t QoUiRdrSurvCriterionH(void* block);
int32_t QoUiRdrSurvTreeSelect(void* block);
int32_t QoUiRdrSurvAdd(void* block);
int32_t QoUiRdrSurvListSelect(void* block);
int32_t QoUiRdrSurvRemove(void* block);
int32_t QoUiRdrSurvUseAllH(void* block);
int32_t QoUiRdrSurvEnableH(void* block);
int32_t QoUiRdrSurvReport(void* block);
// Writes the page into the extension record (Apply, and before a report).
void QoUiRdrSurvWrite(QoTUiRdrSurvPage* b, QoErr& err);
// The report opener of the "Report..." button: the object's path and the style's name; null
// restores the report windows' own.
using QoTUiRdrReportFn = void (*)(const std::string& path, const char* style);
void QoUiRdrSetReportOpener(QoTUiRdrReportFn fn);

// ---- RCS (tab Basic of the scenario, facility, target and vehicle sheets)
struct QoTUiRdrRcsPage {
  QoTUiCheck inherited;
  QoTUiRadio source;  // 0 constant (21410), 1 file (21411)
  QoTUiEdit constant;
  QoTUiEdit fileText;
  QoTUiFile fileButton;
  QoTUiCheck limited;
  QoTUiEdit limitAngle, limitValue;
  QoTUiStatic limitLabel, clutterLabel;
  QoTUiEdit clutter;
  QoTUiStatic frames[3];
  QoTRdrRcsExt* working = nullptr;  // owned
  QoTRdrRcsExt* ext = nullptr;      // not owned
  std::string path;
  int32_t scenario = 0, sarTarget = 0;
  void* window = nullptr;
  QoTUiMsgLines message;
  QoTUiRdrRcsPage() = default;
  QoTUiRdrRcsPage(const QoTUiRdrRcsPage&) = delete;
  QoTUiRdrRcsPage& operator=(const QoTUiRdrRcsPage&) = delete;
  ~QoTUiRdrRcsPage();
};
int32_t QoUiRdrRcsInheritedH(void* block);
int32_t QoUiRdrRcsSourceH(void* block);
int32_t QoUiRdrRcsLimitH(void* block);
int32_t QoUiRdrRcsFileH(void* block);

// ---- the tables
// The radar's page table: the 113 entries in their order, those kept elsewhere with a null
// handler here.
const QoTMethod* QoUiRdrPageRows(int32_t* count);
// The same with the handlers of the entries kept elsewhere taken from their tables (the
// shared Basic and Sun constraint pages, the Options page, the gain/loss dialog and the
// antenna types' parameter pages); entries nobody answers are left out. For the Radar class.
const QoTMethod* QoUiRdrPageMethods(int32_t* count);
// The page entries of the RCS and Surveillance extensions.
const QoTMethod* QoUiRdrRcsPageMethods(int32_t* count);
const QoTMethod* QoUiRdrSurvPageMethods(int32_t* count);
