// Remote commands of coverage definitions, and what the figure-of-merit commands share with
// them: the grid inspector, marker words and the command's reply.
#pragma once
#include <string>
#include <vector>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

enum : QoErr { QO_CV_RMT_WORD = 15001, QO_CV_RMT_MISSING = 15002, QO_CV_RMT_VALUE = 15003 };

// RemoteMessage of the CoverageDefinition class.
QoWord QoCvRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);

// Sets err, posts the text for the connection's failure report and answers false.
bool QoCvRmtFail(QoErr code, QoErr& err, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// GRIDINSPECTOR REGION <name> | POINT <lat> <lon>, with the object the command reached: the
// grid, its central body and the selection texts are asked UpLocal from it. Success: the
// selection's text is the reply. Failure: the reason is the reply, the status 14010.
bool QoCvRmtGridInspector(const char* path, QoTRmtMsg* m, const std::vector<std::string>& words,
                          QoErr& err);

// A marker word at words[at] (POINT 0 ... SQUARE 5, or CUSTOM and a bitmap file name): the
// style, or false with 15001 (no such word, no readable regular file) or 15002 (no file).
bool QoCvRmtMarker(const char* path, const std::vector<std::string>& words, size_t at,
                   int32_t& style, QoErr& err);
// The marker style of a bitmap file (environment references expanded): the marker list's
// style of that name, else a new one appended to it; -1 with 15001 when the file is no
// readable regular file or there is no list.
int32_t QoFmRmtMarkerFile(const char* path, const char* name, QoErr& err);
// A colour word: its index, or false with 15001.
bool QoCvRmtColor(const char* path, const std::string& word, int32_t& index, QoErr& err);
