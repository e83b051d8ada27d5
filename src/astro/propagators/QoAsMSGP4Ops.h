// Two-line element sets: the record that keeps one set as text, its file reader, the
// parse into the element block the SGP4/SDP4 model takes, and the list functions.
#pragma once
#include <string>
#include <vector>

#include "astro/propagators/QoAsSgp4Errors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// One element set as text. Lines hold at most 79 characters, NUL-terminated, without
// their line end.
struct QoTTle {
  std::string name;  // prefix and catalogue text without its leading blanks
  char line1[80];    // blanks of columns 21-23 (day of year) already made zeros
  char line2[80];
  char line3[80];  // reserved for a three-line layout; never filled here
};

// The parsed element block. The first three doubles are the caller's: before a run they
// carry start, stop and step in seconds from the element epoch.
struct QoTTleElem {
  double epoch;     // epoch seconds; exactly 0 when the epoch text reads as 0
  double second;    // run stop (not written by the parser)
  double third;     // run step (not written by the parser)
  double epochNum;  // two-digit year * 1000 + day of year with fraction
  double nDot;      // rev/day^2 (already halved in the file)
  double nDdotMant;
  int32_t nDdotExp;
  double bstarMant;
  int32_t bstarExp;
  double incl;  // deg
  double node;  // deg
  double ecc;
  double argp;     // deg
  double manom;    // deg
  double mmotion;  // rev/day
  int32_t revNum;
};

// Reads every element set of the file into a new sorted list. 1006 when the file cannot
// be opened (the list out is then untouched). A set whose second line is not a "2 " line
// of the same catalogue number is skipped with a warning naming file and line; a check
// sum that does not match is warned about and the set kept.
void QoAsMSGP4ReadTleFile(const char* path, const char* prefix, QoTList** listOut, QoErr& err);
// The same sets in the same order, held in one block (a reader of many sets that keeps them
// together instead of one allocation each); 1006 when the file cannot be opened.
void QoAsMSGP4ReadTleBlock(const char* path, const char* prefix, std::vector<QoTTle>& sets,
                           QoErr& err);
// A fault of a catalogue's line, not yet posted: `paired` when it is the pairing of the two
// lines that failed (every reader of the file finds those), not the set's fields.
struct QoAsTleNote {
  long line;
  bool paired;
  std::string text;
};
// The catalogue read by one of `size` readers that share its checks: `sets` holds every set
// whose two lines pair up, in the order of QoAsMSGP4ReadTleFile, of which only those at
// positions rank, rank + size, ... had their fields checked as it checks them (null where the
// check refused one). The faults found are kept in `notes`, not posted: QoAsMSGP4PostTleNotes
// posts those of every reader as the file's own reading would have. 1006 when the file cannot
// be opened. The caller deletes the sets.
void QoAsMSGP4ReadTleShare(const char* path, const char* prefix, size_t size, size_t rank,
                           std::vector<QoTTle*>& sets, std::vector<QoAsTleNote>& notes, QoErr& err);
void QoAsMSGP4PostTleNotes(const char* path, std::vector<QoAsTleNote> notes);
void QoAsMSGP4ParseTle(const QoTTle* tle, QoTTleElem* elem, QoErr& err);
QoTTle* QoAsMSGP4CopyTle(const QoTTle* tle, QoErr& err);
void QoAsMSGP4TleFree(void* tle, QoErr& err);
// Catalogue number, then the full epoch (two-digit years below 50 are 20yy).
int QoAsMSGP4TleCompare(const void* a, const void* b);
// An external module's propagation function offered under the key, or null.
void* QoAsMSGP4ExtFunction(const char* key);

// Catalogue number of columns 3-7 of a line 1 or 2: digits after any blanks, or a letter
// (not I or O) and four digits for the numbers from 100000; 0 when unreadable.
int32_t QoAsMSGP4CatalogNumber(const char* line);
// Check sum of columns 1-68: the digits and 1 for each minus sign, modulo 10.
int32_t QoAsMSGP4CheckSum(const char* line);
// The four-digit year of an element set's two-digit year: 57-99 are 1957-1999 and 00-56
// 2000-2056 (no satellite flew before 1957, so no set ever written changes its meaning).
double QoAsMSGP4CenturyYear(double yy);
// Epoch seconds of an element-set epoch text YYDDD.ddd read with that window; the errors of
// QoUtDateYYDDDToEpSec.
double QoAsMSGP4EpochToEpSec(const char* text, QoErr& err);
// The epoch of a line 1 as year * 1000 + day of year (four-digit year).
double QoAsMSGP4FullEpoch(const char* line1);
// True for an epoch number YYDDD.ddd whose two-digit year lies in 0-99 and whose day lies
// in that year (1 to 366 exclusive, 367 in a leap year): what the model can count days from.
bool QoAsMSGP4EpochValid(double epochNum);
// Why a field of an element set's first (which 1) or second (2) line is no value the model
// can take, naming the field, its text and its columns ("the mean motion \"x\" (columns 53
// to 63) is no ..."); empty when every field is one. The readers skip such a set.
std::string QoAsMSGP4LineFault(const char* line, int which);
// Likewise for the fields the model does not propagate with (the element set and revolution
// numbers, a check sum that is no digit): a set with one is kept, and told of.
std::string QoAsMSGP4LineNote(const char* line, int which);
