// Propagator blocks of the vehicle file other than the analytic element set (QoVeOrbitElem.h):
// the MSGP4 and ExternalMSGP4 element sets, the PyxExternal and ExternalArc ephemeris-file
// references, and the reading rules every propagator block shares.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// ---- reading rules shared by the blocks
// The next white-space separated word, upper-cased; empty at the end of the file.
std::string QoVeReadUpperWord(FILE* stream);
// The next word as it stands; empty at the end of the file.
std::string QoVeReadWord(FILE* stream);
// Skips the rest of the line (after a '#' word).
void QoVeSkipLine(FILE* stream);
// The number after a keyword, which must be a finite number: otherwise one post names the
// file and line, the keyword and the word, the value is kept and the answer is false.
bool QoVeReadNumber(FILE* stream, const char* keyword, double& value);
// `count` numbers after a keyword (a position, a velocity): all are taken or, when one is no
// finite number, none, said likewise with which of them it was.
bool QoVeReadNumbers(FILE* stream, const char* keyword, double* values, int count);
// The whole number after a keyword, said and kept likewise when it is none.
bool QoVeReadWhole(FILE* stream, const char* keyword, int32_t& value);
// The rest of a keyword's line as a date text: one that is no date is posted likewise
// (false); the text is answered either way, for the reader's own rules.
std::string QoVeReadDateLine(FILE* stream, const char* keyword, bool& isDate);
// "%d" into value; the value is kept when no number follows.
void QoVeReadInt(FILE* stream, int32_t& value);
void QoVeReadReal(FILE* stream, double& value);
// True when `word` (upper case) is END and the word after it names one of `ends`; END
// followed by any other word reads on. With byPrefix, a word that begins with END followed
// by a word that begins with one of `ends` ends the block.
bool QoVeBlockEnds(FILE* stream, const std::string& word, std::initializer_list<const char*> ends,
                   bool byPrefix = false);
// Reads a block's keywords up to its END line or the end of the file, skipping the rest of a
// line after a word that begins with '#'; every other word goes, upper-cased, to keyword.
template <class F>
void QoVeReadBlock(FILE* stream, std::initializer_list<const char*> ends, F&& keyword,
                   bool byPrefix = false) {
  for (;;) {
    std::string w = QoVeReadUpperWord(stream);
    if (w.empty()) return;
    if (w[0] == '#') {
      QoVeSkipLine(stream);
      continue;
    }
    if (byPrefix ? w.compare(0, 3, "END") == 0 : w == "END") {
      if (QoVeBlockEnds(stream, w, ends, byPrefix)) return;
      continue;
    }
    keyword(w);
  }
}

// A null stream or record holder: 4000, posted with the source name and line.
QoErr QoVeBlockNullArg(const char* source, int line, QoErr& err);
// The record a load fills: the one held, or a new one stored through the holder (13 when
// none can be made).
template <class T>
T* QoVeBlockRecord(void** record, QoErr& err) {
  auto* r = static_cast<T*>(*record);
  if (!r) {
    r = new (std::nothrow) T();
    if (!r) {
      err = 13;
      return nullptr;
    }
    *record = r;
  }
  return r;
}

// ---- MSGP4 and ExternalMSGP4
inline constexpr size_t QO_VE_TLE_LINE_MAX = 79;
inline constexpr size_t QO_VE_SSC_MAX = 7;

struct QoTMsgp4Elem {
  std::string line1, line2;  // element lines
  std::string startTime, stopTime;
  double timeStep = 0;
  double epoch = 0;  // YYDDD.ddd as in the element set
  double meanMotionDot = 0, meanMotionDotDot = 0;
  int32_t iexp = 0;
  double bstar = 0;
  int32_t ibexp = 0;
  double inclination = 0, raan = 0, eccentricity = 0, argOfPerigee = 0, meanAnomaly = 0,
         meanMotion = 0;     // element-set units (degrees, revolutions per day)
  std::string externalFile;  // full path of the element-set file
  std::string sscNumber;
  int32_t external = 0;  // 0 MSGP4, 1 ExternalMSGP4
  int32_t switchMethod = 0;
  QoWord module = 0;    // external module, 0 for the built-in model
  std::string line3;    // kept, not interpreted
  double epochSec = 0;  // the epoch as epoch seconds, 0 when the epoch field is 0
  int32_t revNum = 0;   // revolution number of the second line
};

void QoVeMsgp4Free(void* record, QoErr& err);
QoErr QoVeMsgp4Load(FILE* stream, void** record, QoErr& err);
QoErr QoVeMsgp4Save(FILE* stream, const void* record, QoErr& err);
QoErr QoVeExtMsgp4Load(FILE* stream, void** record, QoErr& err);
QoErr QoVeExtMsgp4Save(FILE* stream, const void* record, QoErr& err);

// A SharedLibrary line asks for one more propagation of an MSGP4 path once its file is read.
// The request belongs to the file being read: the vehicle reader clears it before each file.
void QoVeMsgp4ReloadReset();
bool QoVeMsgp4ReloadRequested();

// ---- PyxExternal and ExternalArc
struct QoTVeExtEphem {
  std::string format;    // as read, e.g. "PyxPL"
  std::string fileName;  // resolved full name
  int32_t exportFlag = 0;
};

// The argument of "Load%sEphem".
struct QoTVeEphemFileArg {
  const char* dir;
  const char* name;
};

void QoVeFreeExternalData(void* record, QoErr& err);
void QoVeExtEphemCopy(const void* record, void** copy, QoErr& err);
QoErr QoVeExtEphemLoad(FILE* stream, void** record, QoErr& err);
QoErr QoVeExtEphemSave(FILE* stream, const void* record, QoErr& err);

// ---- DeadReckon
struct QoTVeDeadReckon {
  std::string startTime, stopTime;
  double timeStep = 0;
  double timeConstant = 0;
  int32_t maxEntries = 0;
  QoTList* segments = nullptr;  // owned QoTDeadReckonSeg, sorted by time
  int32_t cursor = 0;           // the segment the last state came from (1-based, 0 none)
};

void QoVeFreeDeadReckonData(void* record, QoErr& err);
// By start time, as the analytic element sets.
int QoVeDeadReckonCompare(const void* a, const void* b);
void QoVeDeadReckonCopy(const void* record, void** copy, QoErr& err);
QoErr QoVeDeadReckonLoad(FILE* stream, void** record, QoErr& err);
// One "Begin DeadReckoning" segment block, up to its END line; null when the file ends first.
struct QoTDeadReckonSeg* QoVeDeadReckonSegLoad(FILE* stream, double epochOffset, QoErr& err);
QoErr QoVeDeadReckonSave(FILE* stream, const void* record, QoErr& err);
