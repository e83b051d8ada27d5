// What the preferences reader keeps for the writer: section texts that the Application
// holds as read (ClassPreferences, and Online or GenericDatabase while their readers are
// not there).
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"

struct QoTPyxKeptSection {
  bool present = false;
  std::string text;  // from the line after "BEGIN <name>" up to and including the END line
};

QoTPyxKeptSection& QoPyxKeptClassPrefs();
QoTPyxKeptSection& QoPyxKeptOnline();
QoTPyxKeptSection& QoPyxKeptGenericDb();
void QoPyxPrefsResetForTest();
// Why the last LOAD of the preferences file did not read it to its end; empty when it did.
const std::string& QoPyxLoadProblem();

struct QoTPyxApp;
// dir/name for LOAD and SAVE; empty with 14001 (posted under `postName`) when the path, the
// record or the folder is missing.
// The Application's colour names become copies of `names`; the old ones stay when no new
// array can be had.
void QoPyxSetColorNames(QoTPyxApp* a, const std::vector<std::string>& names);
std::string QoPyxPrefsFile(const char* postName, const char* path, const QoTPyxApp* app,
                           const char* dir, const std::string& name, QoErr& err);
