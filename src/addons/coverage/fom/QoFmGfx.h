// The graphics record of a figure of merit: its layers' flags, colours, markers, segments,
// contour levels and legends, with the handlers that make and release it.
#pragma once
#include <string>

#include "addons/coverage/fom/QoFmContour.h"

struct QoTFmGfx {
  int32_t showStatic, showAnim, showStaticContours, showAnimContours;
  int32_t staticFill, animFill;
  int32_t animSeg, staticSeg, topSeg, childSeg;
  int32_t staticColor, animColor;
  int32_t staticMarker, staticContourMarker, animMarker, animContourMarker;
  void* mapAttr;
  int32_t accumulation;  // 1 CurrentOnly, 2 UpToCurrent, 4 NotCurrent, 5 NotUpToCurrent
  int32_t shareContours;
  QoTList* staticContours;  // QoTFmContourLevel
  QoTList* animContours;
  QoTFmLegend* staticLegend;
  QoTFmLegend* dynamicLegend;
};

// InitGfx, ClearGfx, RemoveGfx, Color, ParentSeg, SetShowFlag, ShowGfx and HideGfx of the
// FigureOfMerit class.
const QoTMethod* QoFmGfxMethods(int32_t* count);
QoTFmGfx* QoFmGfxNew(const char* path, QoTFmDefinition* fm, QoErr& err);
void QoFmGfxFree(QoTFmGfx* g, QoErr& err);
// The graphics record; null with 31001, posted under the source name, without one.
QoTFmGfx* QoFmGfxOrPost(QoTFmDefinition* fm, const char* source, QoErr& err);
// A legend with its own segment under the top segment; freed with its annotation set.
QoTFmLegend* QoFmLegendNew(int32_t topSeg, QoErr& err);
void QoFmLegendFree(QoTFmLegend* legend, QoErr& err);
// Draws the laid-out legend into its segment in window pixels when it is drawn on the map and
// has been laid out; otherwise clears the segment. The map attributes are those of the window
// drawn to.
struct QoTGxMapAttributes;
void QoFmLegendDraw(QoTFmLegend* legend, const QoTGxMapAttributes* attr, QoErr& err);
// Legend titles and kinds from the type; reset drops the old titles. Lays both legends out.
void QoFmLegendTitles(const char* path, QoTFmDefinition* fm, int32_t* reset, QoErr& err);
// The sections of the .fm file that belong to the graphics record.
QoWord QoFmLoadAttributes(FILE* f, QoWord data, QoErr& err);
QoWord QoFmLoadGraphics(FILE* f, QoWord data, QoErr& err);
// The file the readers name in their messages.
void QoFmGfxSetLoadFile(const std::string& file);
void QoFmSaveGraphics(FILE* f, const QoTFmDefinition* fm, int32_t noColors, QoErr& err);

// The drawing request a type's display hook answers.
struct QoTFmPointTest;
using QoTFmFilterFn = int32_t (*)(double t, const QoTCvPoint* p, const QoTFmPointTest* test,
                                  QoErr& err);
struct QoTFmDrawRequest {
  int32_t satisfactionType;
  int32_t displayMode;
  double threshold;
  QoTFmValueFn valueFn;
  QoTFmFilterFn filter;                             // set by the hook
  void (*typeDataRelease)(void* data, QoErr& err);  // set by a hook that wants it
  void* typeData;
  QoTCvDrawCtx ctx;
};
struct QoTAnimCycleData;
// The request of the animation layer at the cycle's time, and of the static layer; null
// without graphics record (and 31001, posted, without a cycle record).
QoTFmDrawRequest* QoFmAnimDrawRequest(const char* path, QoTFmDefinition* fm,
                                      const QoTAnimCycleData* cycle, QoErr& err);
QoTFmDrawRequest* QoFmStaticDrawRequest(const char* path, QoTFmDefinition* fm, QoWord arg,
                                        QoErr& err);
void QoFmDrawRequestFree(QoTFmDrawRequest* req, QoErr& err);
struct QoTFmPointTest {
  int32_t displayMode;
  QoTFmFilterFn filter;
  void* typeData;
  uint32_t statusBit;
};
// The point filters of the display modes: the common one, the count types' (their static or
// time-dependent count), and the gap types' (whether the point waits: none in progress).
int32_t QoFmAccessFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err);
int32_t QoFmNumAccFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err);
int32_t QoFmNumGapFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err);
int32_t QoFmGapTimeFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err);
int32_t QoFmAvgGapFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err);
// Draws the request's points (contours when asked and there are levels) into the open segment.
void QoFmDraw(QoTFmDrawRequest* req, double t, uint32_t statusBit, const QoTList* levels,
              int32_t showContours, const QoTCvGrid* grid, QoErr& err);
// How many threads the last QoFmDraw shared the judging of its points over (its own and its
// workers; 0 when it walked none).
int32_t QoFmDrawThreadsUsed();
// The display hooks of every type ("<type>DrawGfx", "<type>AnimGfx") and the FigureOfMerit
// handlers DrawGfx, UpdateProjGfx and AnimCycle.
const QoTMethod* QoFmDrawMethods(int32_t* count);
