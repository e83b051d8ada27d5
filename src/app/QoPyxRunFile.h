// The program's use of the remote command interface: starting it after start-up, and
// running one command file to its end for "pyx --run FILE".
#pragma once
#include <string>

// Sends RMHInit to the Application and says on standard error whether remote commands are
// served, and where.
void QoPyxStartRemote();
// Runs the command file as a command-file connection, polling back to back, printing each
// reply line; answers 0 when every command succeeded, 1 when one failed, 2 when the file
// cannot be read.
int QoPyxRunCommandFile(const std::string& file);
