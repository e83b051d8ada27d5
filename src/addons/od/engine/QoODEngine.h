// Running the engine's programs: the program runner, the four step runners, the scan of a
// step's shell output, the check of the control printout, the folder the programs come
// from, and the clean-up of the scratch files our runs made.
#pragma once
#include <cstdint>
#include <string>

#include "addons/od/engine/QoODError.h"

// Step kinds of the shell-output scan.
enum : int32_t {
  QO_OD_STEP_TDF = 0,
  QO_OD_STEP_CNTL = 1,
  QO_OD_STEP_EXEC = 2,
  QO_OD_STEP_MERGE = 4
};

// The engine folder of this installation: the config store's KelmDir (the user's, else the
// installation's), else the "odengine" folder beside the running program. Scenario files
// never choose it: the programs run are always <engine folder>/bin/<name>.
std::string QoODEngineDir();

// Starts one program (no arguments) in the working folder and copies what it writes to its
// standard output and error into outFd until it closes them, then waits for it. While it
// runs the percent-complete display pumps the event loop; a cancel ends the program. *code:
// 0 success, -1 when no pipe could be made, the errno of a failed start, the exit status
// (or 128 + the signal) of a program that failed, 1001 when cancelled. errFd is not used.
void QoODRunProgram(const char* program, const char* workDir, int outFd, int errFd, int32_t* code);

// The step runners: tdf, merge_df, cntl and exec from the engine folder's bin, run in the
// scratch folder; the shell output file stays, the capture files are removed.
void QoODRunTdf(const char* scratchDir, QoTODError* err);
void QoODRunMerge(const char* scratchDir, QoTODError* err);
void QoODRunCntl(const char* scratchDir, QoTODError* err);
void QoODRunExec(const char* scratchDir, QoTODError* err);

// The name of a step's shell output file ("" for another kind).
const char* QoODShellOutputName(int32_t kind);
void QoODScanShellOutput(const char* scratchDir, int32_t kind, QoTODError* err);
void QoODCheckCntlPrintout(const char* printoutPath, QoTODError* err);

// Remembers a file that our runs made in a scratch folder (the card and list writers, the
// step runners, and the engine files that the lists name).
void QoODNoteScratchFile(const std::string& dir, const std::string& name);
// Removes the remembered files of the folder that are still plain files (links and
// folders are left alone) and forgets them.
void QoODCleanScratch(const char* scratchDir);
// Forgets every remembered file (tests).
void QoODScratchResetForTest();
