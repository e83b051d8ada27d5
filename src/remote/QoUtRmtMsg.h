// Services of the remote command interface that every command handler uses: posting, file
// names with environment references, and completing a command's object path.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtString.h"  // QoUtExpandEnvVars

struct QoTRmtMsg;
struct QoTUnitsRec;

// Posts "Pyx/ZEP: <text>" as an error post carrying the code (0 for information).
int32_t QoUtRmtMsgPost(const char* source, int line, int severity, QoErr code, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// Posts a command's refusal by a code of the module of `source` (the caller's __FILE__ or the
// source name its posts quote): a first post of that error, so the reply and the log read the
// module's text of it, then "Pyx/ZEP: <text>" (the words refused) as QoUtRmtMsgPost posts it,
// which alone is posted for a code the module does not list.
int32_t QoUtRmtMsgRefuse(const char* source, int line, QoErr code, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Completes a command path: the Application's prefix, '*' for the current scenario, a
// generic "/Vehicle/" mapped to the vehicle's class. New text (QoMMemAlloc) or null, err set.
char* QoUtRmtMsgResolvePath(const char* askerPath, const char* path, QoErr& err);
// Replaces the first "/Vehicle/" by the class that holds the named vehicle; 0 or -1.
int32_t QoApRmtMsgResolveVehiclePath(std::string& path);
int32_t QoApRmtMsgHasInstance(const char* classPath, const char* name);
// The words of a command's argument text; blanks, tabs and line ends separate them unless
// other separators are named.
std::vector<std::string> QoRmtArgWords(const char* text, const char* separators = " \t\r\n");
// A distance of the connection's unit (metres without units) in metres, false when the
// unit does not convert or the result is not finite; and metres back in the connection's unit.
bool QoRmtToMetres(double value, const QoTUnitsRec* units, double& metres);
double QoRmtFromMetres(double metres, const QoTUnitsRec* units);
// A colour word of a command: a number is the index itself (read as atoi reads it), a
// name is looked up with GetColorIndex from the object up. False for an unknown name.
bool QoRmtColorIndex(const char* path, const std::string& word, int32_t& index);
// Posts how the connection's dates are written, for a date given without its quotes or that
// does not read: "<command>: <what> is no date; dates are written "10 Mar 2024 00:00:00.00""
// (that moment in the connection's date format); without a command the text starts at <what>.
void QoRmtPostDateForm(const char* command, const char* given, const QoTUnitsRec* units);
// Replaces the command's reply by a copy of the text (kept as it was when memory runs out).
void QoRmtSetReply(QoTRmtMsg* m, const std::string& text);
// When the command asks for it: the object redraws itself (and its children with down), then
// the windows are updated.
void QoRmtRedraw(const char* path, const QoTRmtMsg* m, bool down = false);
