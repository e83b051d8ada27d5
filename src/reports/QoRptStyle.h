// Report and graph styles: the tree of sections, lines and elements a report is built from,
// the post-processor entries, and the toolkit that makes, copies, frees and walks it.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "reports/QoRpData.h"
#include "reports/QoRptErrors.h"

// Post-processor destinations: the output modes that write a file a script may work on.
enum : int32_t {
  QO_RPT_DEST_REPORT = 0,
  QO_RPT_DEST_PRINT = 1,
  QO_RPT_DEST_SAVE = 2,
  QO_RPT_DEST_EXPORT = 3,
  QO_RPT_DEST_LAYOUT_EXPORT = 5,
};
// The destinations NEW makes, in this order.
inline constexpr int32_t QO_RPT_DESTINATIONS[] = {0, 1, 2, 3, 5};
inline constexpr int32_t QO_RPT_NUM_DESTINATIONS = 5;

struct QoTRptPostProc {
  int32_t Destination;  // the key of the list
  int32_t Use;
  char* ScriptName;  // a plain text; whoever runs it starts it without a shell
};

// One interval piece of an element's fetched data (filled by the report engine).
struct QoTRptElemData {
  int32_t count;
  char* label;
  double* indepValues;  // count doubles
  void* values;         // count doubles, int32s or owned texts, by the element's DataType;
                        // when `row` is set, the provider row's values instead
  double* converted;    // count doubles
  char** texts;         // count formatted texts, each owned unless textBlock is set
  char* textBlock;      // when set, every text lies in this one block, freed whole
  int32_t rowCursor;
  QoTList* exclusions;  // int32 entries, compared as integers
  int32_t* unitTypeOverride;
  char* unitLabel;
  QoTRpDataRow* row;  // the provider row whose values these are, freed whole with them
};

struct QoTRptElement {
  char* Name;
  QoWord Object;       // borrowed object data record
  QoWord OtherObject;  // borrowed
  int32_t IsIndepVar;
  char* IndepVarName;
  int32_t Instance;
  char* Title;
  int32_t NameInTitle;
  char* Service;
  char* Type;
  char* Element;
  char* Format;
  uint32_t SumAllowedMask;
  int32_t SummaryOnly;
  uint32_t* SumRequestMask;
  int32_t DataType;
  int32_t UnitType;
  char* UnitLabel;
  int32_t UseScenUnits;
  int32_t DisplayWidth;
  int32_t LabelWidth;
  int32_t* ColumnWidth;
  QoTList* Units;  // QoTUtUnitSetEntry, or null
  int32_t LineStyle, LineWidth, LineColor;
  int32_t PointStyle, PointSize, PointColor;
  QoTList* Data;  // QoTRptElemData, or null
};

struct QoTRptLine {
  char* Name;
  char* Title;
  QoTList* Elements;  // QoTRptElement
};

struct QoTRptSection {
  char* Name;
  char* ClassName;
  char* Title;
  int32_t NameInTitle;
  int32_t ExpandMethod;
  uint32_t PropMask;
  int32_t LabelWidth;
  int32_t PieceCount;
  double* Granularity;  // s, or null
  int32_t ShowIntervals;
  QoTList* Intervals;  // QoTUtInterval, or null
  QoTList* SetNames;   // texts, or null
  QoTList* Lines;      // QoTRptLine, or null
};

struct QoTRptStyle {
  char* Name;
  int32_t StyleType;
  char* ReportText;
  QoTList* EngineList;
  char* Title;
  int32_t* PointLabelFrequency;
  int32_t Date;
  int32_t ShowName;
  int32_t DescShort;
  int32_t DescLong;
  int32_t YLog10;
  int32_t Y2Log10;
  int32_t Ticks;
  int32_t NumTick;
  int32_t GridLines;
  int32_t NumGridX;
  int32_t NumGridY;
  int32_t NumAnnotations;
  int32_t AnnotationRotation;
  double ViewableDuration;
  double* TextPointSize;
  int32_t* TextForegroundColor;
  int32_t* TextBackgroundColor;
  QoTList* PostProcessors;   // QoTRptPostProc, one per destination
  QoTList* ServiceRequests;  // QoTRpSvcRequest, or null
  QoTList* Sections;         // QoTRptSection, or null
};

// A style in the library: where it lies and under which name.
struct QoTRptStyleRef {
  char* Directory;
  char* Name;    // display form
  char* Suffix;  // ".rst" or ".rsg"
};

// ---- the Report extension's life cycle
QoWord QoRptStyleNEW(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoRptStyleUNLOAD(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- life cycle of records
QoTRptStyle* QoRptStyleNew(QoErr& err);
void QoRptStyleClear(QoTRptStyle* style, QoErr& err);
void QoRptStyleFree(QoTRptStyle* style, QoErr& err);
void QoRptSectionFree(void* entry, QoErr& err);
void QoRptLineFree(void* entry, QoErr& err);
void QoRptElementFree(void* entry, QoErr& err);
void QoRptPostProcFree(void* entry, QoErr& err);
void QoRptPostProcReset(QoTRptPostProc* entry, QoErr& err);
void QoRptElemDataFree(void* entry, QoErr& err);
void QoRptElemDataFreeText(void* entry, QoErr& err);
void QoRptElemDataRelease(void* entry, QoErr& err);
int QoRptElementCompare(const void* a, const void* b);
int QoRptPostProcCompare(const void* a, const void* b);
// The entry of a destination, or null.
QoTRptPostProc* QoRptStyleGetPostProc(QoTRptStyle* style, int32_t destination);

// Records made empty, with the lists their parents hold them in.
QoTRptSection* QoRptSectionNew(QoErr& err);
QoTRptLine* QoRptLineNew(QoErr& err);
QoTRptElement* QoRptElementNewEmpty(QoErr& err);
QoTList* QoRptSectionListNew(QoErr& err);
QoTList* QoRptLineListNew(QoErr& err);
QoTList* QoRptElementListNew(QoErr& err);

// ---- lookup by position (1-based)
QoTRptSection* QoRptStyleGetSection(QoTList* sections, int32_t n, QoErr& err);
QoTRptLine* QoRptStyleGetLine(QoTList* sections, int32_t n, int32_t m, QoErr& err);
QoTRptElement* QoRptStyleGetElement(QoTList* sections, int32_t n, int32_t m, int32_t k, QoErr& err);
void QoRptStyleTreeIndex(QoTList* sections, int32_t* position, int32_t n, int32_t m, int32_t k,
                         QoErr& err);

// ---- naming
void QoRptRenumberSections(QoTList* sections, QoErr& err);
void QoRptRenumberLines(QoTList* lines, QoErr& err);

// ---- making an element from a provider's descriptor
QoTRptElement* QoRptNewElement(const QoTRpDataProvider* provider, const QoTRpDataGroup* group,
                               const QoTRpDataElem* elem, const QoTRpDataElem* indepVar);

// ---- copies
QoTRptStyle* QoRptStyleCopy(const QoTRptStyle* style, QoErr& err);
QoTRptSection* QoRptSectionCopy(const QoTRptSection* section, QoErr& err);
QoTRptLine* QoRptLineCopy(const QoTRptLine* line, QoErr& err);
QoTRptElement* QoRptElementCopy(const QoTRptElement* element, QoErr& err);
QoTRptPostProc* QoRptPostProcCopy(const QoTRptPostProc* entry, QoErr& err);
QoTList* QoRptElementDataCopy(const QoTList* data, int32_t dataType, QoErr& err);
QoTList* QoRptCopyIntervalList(const QoTList* intervals, QoErr& err);
QoTList* QoRptStringListCopy(const QoTList* texts, QoErr& err);
QoTRptSection* QoRptSectionCopyNoData(const QoTRptSection* section, QoErr& err);
QoTList* QoRptSectionCopyList(const QoTRptSection* section);
// The no-data switch (read by tests).
int32_t QoRptNoDataSwitch();

// ---- fetched data
void QoRptStyleClearData(QoTRptStyle* style, int32_t all, QoErr& err);
// Deletes an element's data with the free callback of its data type, and clears it.
void QoRptElementDataDelete(QoTRptElement* element, QoErr& err);

// ---- counting and queries
int32_t QoRptSectionCountElements(const QoTRptSection* section, QoErr& err);
QoTList* QoRptSectionObjectPaths(const QoTRptSection* section);
int32_t QoRptNumberTextKind(const char* text);

// ---- style files
// Both take a QoTRptStyleRef; the style path is Directory + file form of Name + Suffix.
QoTRptStyle* QoRptSaveStyle(const char* path, QoTRptStyle* style, const QoTRptStyleRef* ref,
                            QoErr& err);
QoTRptStyle* QoRptLoadStyle(const char* path, QoTRptStyle* style, const QoTRptStyleRef* ref,
                            QoErr& err);
// The extension handlers (data: the style record, arg: the QoTRptStyleRef).
QoWord SaveRptStyle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord LoadRptStyle(const char* path, QoWord data, QoWord arg, QoErr& err);
