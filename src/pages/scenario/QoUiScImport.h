// What the import tools share: object names made from outside texts, the creation of one
// object under the scenario with its class defaults and the unlink question, and the
// closing messages once the new objects are there.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// An object name from an outside text: blanks become '_'; letters (UTF-8 ones too), digits,
// '_' and '-' are kept and every other byte becomes '_', so that a name never reaches
// outside its folder when the object is saved; "Blank" when the text is empty.
std::string QoUiImportObjectName(std::string_view text);

// The question "Unlink object(s) now?": true for OK. Tests and the shell put in who answers;
// without one nobody is asked and the answer is Cancel (said in the log).
using QoTUiImportAskFn = bool (*)(const std::vector<std::string>& lines);
void QoUiImportSetAsk(QoTUiImportAskFn fn);
bool QoUiImportAsk(const std::vector<std::string>& lines);

// Creates an object of the class path (scenario path + "/Facility" ...) under the first of
// base, base_1, base_2 ... that is free, then InitGfx, LOADDEFAULT and the unlink question.
// Answers the new object's path; empty with err and a posted reason when it cannot be made.
std::string QoUiImportCreate(const std::string& classPath, const std::string& base, QoErr& err);

// After an import: WinInfo, UpdateGfx with its answer and UiBrowsAddInstList with the new
// objects' data records (not owned by the list), all UpLocal from the scenario.
void QoUiImportFinish(const std::string& scenario, QoTList* objects);

// A non-owning list of object data records.
QoTList* QoUiImportObjectList(QoErr& err);
