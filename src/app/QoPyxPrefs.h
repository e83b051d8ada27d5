// What the preferences reader keeps for the writer: section texts that the Application
// holds as read (ClassPreferences, and Online or GenericDatabase while their readers are
// not there).
#pragma once
#include <string>

struct QoTPyxKeptSection {
  bool present = false;
  std::string text;  // from the line after "BEGIN <name>" up to and including the END line
};

QoTPyxKeptSection& QoPyxKeptClassPrefs();
QoTPyxKeptSection& QoPyxKeptOnline();
QoTPyxKeptSection& QoPyxKeptGenericDb();
void QoPyxPrefsResetForTest();
