// The program's use of the remote command interface: starting it after start-up, and
// running one command file to its end for "pyx --run FILE".
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"

// Sends RMHInit to the Application and says on standard error whether remote commands are
// served, and where. With `port` (the command line's "-p") a listener on it is required:
// answers non-zero, having said why and what to set, when there is none.
QoErr QoPyxStartRemote(int32_t port = 0);
// "" when `file` can be run as a command file, else why not (checked before the start-up).
std::string QoPyxCommandFileProblem(const std::string& file);
// Runs the command file as a command-file connection, polling back to back, printing each
// reply line; answers 0 when every command succeeded, 1 when one failed, 2 when the file
// cannot be read.
int QoPyxRunCommandFile(const std::string& file);
