// The plain forms of the scenario's KELM tab: Estimation Control, Integration Control, Force
// Models, Database and its Optimization/Allocation sub-page. Each copies record fields into a
// value block at opening and back at Apply (update mask 0); their handlers join the scenario's
// KELM extension.
#pragma once
#include <string>

#include "addons/od/QoScOD.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

struct QoTUiODScEdt {
  QoTUiEdit globalConv, globalMin, globalMax, arcSigMult, arcRms, arcConv, arcMin, arcMax, arcMax1;
  int32_t iterationCntl = 1;  // carried: the page has no control for it
  QoTUiMsgLines message;
};
QoTUiODScEdt* QoUiODScEdtNew(const QoTODScenario* sc);
// The two iteration messages, or none.
const QoTUiMsgLines* QoUiODScEdtVerify(QoTUiODScEdt* b);
void QoUiODScEdtApply(const QoTUiODScEdt* b, QoTODScenario* sc);

struct QoTUiODScInt {
  QoTUiEdit refDate;   // epoch seconds
  QoTUiEdit stepSize;  // carried, no control
  QoTList* units = nullptr;
};
QoTUiODScInt* QoUiODScIntNew(const char* path, const QoTODScenario* sc);
void QoUiODScIntApply(const char* path, const QoTUiODScInt* b, QoTODScenario* sc);

struct QoTUiODScFrc {
  QoTUiCheck estimateGM;
  QoTUiEdit gm, gmSigma, maxDegree, maxOrder;
  QoTUiCheck
      bodies[10];  // Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto
  QoTList* units = nullptr;
};
QoTUiODScFrc* QoUiODScFrcNew(const char* path, const QoTODScenario* sc);
int32_t QoUiODScFrcEstimateGM(void* block);
void QoUiODScFrcApply(const QoTUiODScFrc* b, QoTODScenario* sc);

struct QoTUiODScDb {
  QoTUiEdit flux, jpl, geo;  // the shown file names
  QoTUiFile fluxPick, jplPick, geoPick;
  QoTUiEdit kelmDir, scratchDir;  // the shown directories
  QoTUiFile kelmPick, scratchPick;
  QoTUiCheck cleanup, messages;
  QoTUiButton alloc;  // the Optimization/Allocation sub-page
  int32_t kelmChanged = 0, scratchChanged = 0;
  QoTUiMsgLines message;
};
QoTUiODScDb* QoUiODScDbNew(const QoTODScenario* sc);
const QoTUiMsgLines* QoUiODScDbVerify(QoTUiODScDb* b);
void QoUiODScDbApply(const QoTUiODScDb* b, QoTODScenario* sc);
// The pickers' callbacks: a chosen file shows its name; a chosen directory is shown and
// marked changed.
int32_t QoUiODScDbFileChosen(void* block);
int32_t QoUiODScDbDirChosen(void* block);

struct QoTUiODScOpt {
  QoTUiStatic groups[3];
  QoTUiStatic labels[8];
  QoTUiEdit
      fields[8];  // TDMaxObs, TDMaxPB, TDMaxMB, TDMaxDR, VOMaxObs, VOIntSteps, BDMaxSD, BDMaxDR
};
QoTUiODScOpt* QoUiODScOptNew(const QoTODScenario* sc);
void QoUiODScOptApply(const QoTUiODScOpt* b, QoTODScenario* sc, QoErr& err);

// The handlers of the five pages.
const QoTMethod* QoUiODScMethods(int32_t* count);
