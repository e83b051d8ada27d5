// The property pages of transmitters and receivers: the Definition pages (with the antenna
// section), the receiver's Comm constraints, the help rows of their shared constraint pages
// and the contour types their antenna graphics offer (UiAntGetContours).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "addons/comm/QoXmtr.h"
#include "addons/comm/pages/QoUiAntPanel.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "pages/objects/QoUiCnstr.h"

enum : int32_t { QO_UI_XM_SOURCE = 0, QO_UI_XM_REXMTR = 1 };

// Transmitter, tab Basic, page Definition.
struct QoTUiXmDefn {
  QoTUiRadio kind;  // 0 source, 1 re-transmitter
  QoTUiStatic modelLabel;
  QoTUiChoice model;  // "Simple", "Medium", "Complex"
  QoTUiStatic firstLabel, secondLabel, gainLabel, thirdLabel, rateLabel;
  QoTUiEdit first;   // frequency, or saturated flux density
  QoTUiEdit second;  // EIRP, or saturated EIRP
  QoTUiEdit gain;
  QoTUiEdit third;     // power, or saturated output power
  QoTUiEdit dataRate;  // kbps
  QoTUiStatic freqCoeffLabel, backoffLabel;
  QoTUiButton freqCoeff, backoff;  // the coefficient editor ("PolyEdit")
  QoTUiStatic polLabel, angleLabel;
  QoTUiChoice polarization;
  QoTUiEdit polAngle;
  QoTUiStatic modLabel, fileLabel;
  QoTUiChoice modulation;
  QoTUiEdit file;
  QoTUiFile browse;
  QoTUiStatic totalLabel;
  QoTUiEdit total;
  QoTUiButton details;  // the gains-and-losses editor ("CoGL")
  QoTUiAntPanel ant;
  // what the fields show for the kind that is not shown, and the page's copies
  double source[3] = {0, 0, 0};  // frequency, EIRP, power
  double rexmtr[3] = {0, 0, 0};  // saturated flux density, EIRP, output power
  int32_t shownKind = QO_UI_XM_SOURCE;
  QoTList* post = nullptr;         // QoTRfGainLoss
  QoTList* freqList = nullptr;     // double
  QoTList* backoffList = nullptr;  // double
  std::vector<std::string> modNames;
  std::string directory;  // of the modulation file
  std::string path;
  QoTUiMsgLines msg;
};

// Receiver, tab Basic, page Definition.
struct QoTUiRcDefn {
  QoTUiStatic modelLabel;
  QoTUiChoice model;
  QoTUiStatic gtLabel, gainLabel, nfLabel, bwLabel;
  QoTUiEdit gt, gain, noiseFigure, bandwidth;
  QoTUiCheck autoscale;
  QoTUiStatic polLabel, angleLabel;
  QoTUiChoice polarization;
  QoTUiEdit polAngle;
  QoTUiStatic preRcvLabel, preDemodLabel;
  QoTUiEdit preRcvTotal, preDemodTotal;
  QoTUiButton preRcvDetails, preDemodDetails;
  QoTUiAntPanel ant;
  QoTList* preRcv = nullptr;
  QoTList* preDemod = nullptr;
  std::string path;
  QoTUiMsgLines msg;
};

// Receiver, tab Constraints, page Comm.
enum : int32_t { QO_UI_RC_CNSTR_ROWS = 8 };
struct QoTUiRcCnstr {
  QoTUiStatic bandLabel;
  QoTUiChoice band;                         // "L" ... "V", "Custom"
  QoTUiCnstrRow rows[QO_UI_RC_CNSTR_ROWS];  // Frequency, Doppler, FluxDensity, RcvdIsoPwr, C/No,
                                            // C/N, Eb/No, BitErrorRate
  QoTUiStatic ownNote;  // which constraints a receiver's links and accesses keep
};

// A receiver keeps its own constraints: of its parent it takes the line of sight alone.
extern const char* const kQoUiRcOwnConstraints;

// The change rules of the pages (kind, model, polarization, modulation; model, autoscale).
int32_t QoUiXmDefnRules(void* block);
int32_t QoUiRcDefnRules(void* block);
// The frequency band choice: the Frequency row takes the band's edges.
int32_t QoUiRcCnstrBand(void* block);

// Page tables: Transmitter (Definition, PolyEdit help, UiAntGetContours, Constraints help
// rows), Receiver (Definition, Comm, UiAntGetContours, Constraints help rows).
const QoTMethod* QoUiXmPageMethods(int32_t* count);
const QoTMethod* QoUiRcPageMethods(int32_t* count);
// The shared Basic and Sun constraint pages with the communication help keywords, for
// Transmitter and Receiver.
const QoTMethod* QoUiCommBscCnstMethods(int32_t* count);
const QoTMethod* QoUiCommSunCnstMethods(int32_t* count);

// The Definition (and Comm) handlers alone, which the tables above gather with the editors'.
const QoTMethod* QoUiXmDefnTable(int32_t* count);
const QoTMethod* QoUiRcDefnTable(int32_t* count);
