// Process-level services shared by the core and the Application object: the program's word
// list, running a command, the home folder, the system's version, a seconds clock, the
// blank/at-sign converters and the elevation-weighted range.
#pragma once
#include "core/QoTypes.h"

// Copies of the words after the program's name; -1 with fewer than two arguments.
int32_t QoUtArgListFromArgv(int32_t argc, const char* const* argv);
// Splits the text in place at blanks and line ends and keeps copies of the words; -1 for
// an empty text (the list stays as it was).
int32_t QoUtArgListFromCmdLine(char* cmdLine);
// The words, ended by a null entry; null before the list is filled.
char** QoUtArgListGet();
int32_t QoUtArgListCount();
void QoUtArgListFree();

// Starts the command without waiting for it. The line is split into words (quotes keep
// blanks inside a word) and run directly, never through a shell. A start failure is
// posted with the launcher's code and text and then the command line, and comes back in
// err: 2 not found, 3 path not found, 11 not a program, 13 out of resources.
void QoUtRunCommand(const char* cmdLine, QoErr& err);

// The installation's home folder as a new text (QoMMemFree): the answer to Home sent
// UpLocal from the object (the Application without one), else the PYXHOME registry value,
// else the platform's home folder. err is the error of the send.
char* QoUtGetHomeDir(const char* objectPath, QoErr& err);

int32_t QoUtOsMajorVersion();
int32_t QoUtOsMinorVersion();
// Seconds since an arbitrary start; does not wrap.
double QoUtTickSeconds();

void QoUtStrBlanksToAt(const char* src, char* dst, QoErr& err);
void QoUtStrAtToBlanks(const char* src, char* dst, QoErr& err);

// |p1 - p2| * scale / sqrt(sin(e)), e the elevation of p1 - p2 above the plane normal to
// u; 1.0e10 when e is not positive or an argument is null (err 3).
double QoUtElevWeightedRange(const double* u, const double* p1, const double* p2, double scale,
                             QoErr& err);

// Forgets the word list and the cached version (tests).
void QoUtilResetForTest();
