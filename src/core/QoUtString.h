// Text helpers shared by the file readers, directory listings, catalogue searches and the
// user interface. "Blank" is the space character.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/QoTypes.h"

// Reads the rest of the current line, leading blanks and tabs skipped and trailing white
// space removed, and consumes the line end (CR LF or LF). When the rest of the line is
// empty (or only blanks and tabs) nothing is stored and the line end stays unread: the
// text form gives an empty text, the buffer keeps what it held. A caller that reads line
// after line must consume that line end itself. A line holding a NUL or another control
// byte is refused as QoDbReadWord refuses a word (an empty text). The buffer form stores at
// most size - 1 characters and discards the rest of a longer line.
// A double as a file value: in the given printf format (one double conversion) when that
// text reads back to the same double, else with all 17 digits, so a value a writer's short
// format cannot hold is never cut.
std::string QoUtStrExactNumber(const char* format, double value);

std::string QoUtStrReadLine(FILE* stream);
void QoUtStrReadLine(FILE* stream, char* buffer, size_t size);

// Next token of the text: blanks and tabs skipped, it ends at the first blank, NUL, CR or
// LF (a tab does not end it). An empty rest gives start == end at the terminator.
// 3 (posted) for a null text, 4 (posted) for null outputs.
void QoUtStrNextToken(const char* text, const char** start, const char** end, QoErr& err);

// New text (QoMMemAlloc, freed by the caller) with every blank removed.
char* QoUtStrRemoveBlanks(const char* text, QoErr& err);

// Pads a number text in place: ".0" appended when it has no '.', blanks put in front up to
// intWidth characters before the '.', and blanks appended up to fracWidth after it. The
// buffer holds size bytes; a result that would not fit leaves the text as it was (err 20).
void QoUtStrAlignNumber(char* number, int intWidth, int fracWidth, size_t size, QoErr& err);

// Non-overlapping occurrences of the piece in the text; 0 for an empty piece.
int32_t QoUtStrCountOccur(const char* text, const char* piece, QoErr& err);

// 1 when the text matches the pattern ('*' any run, '?' one character), else 0. Both are
// changed in place first: trailing blanks removed and converted to upper case.
int32_t QoUtStrWildMatch(char* pattern, char* text, QoErr& err);

// The last character of the text (the terminator itself for an empty text); 3 (posted) for
// a null text.
const char* QoUtStrLastChar(const char* text, QoErr& err);
char* QoUtStrLastChar(char* text, QoErr& err);

// The path behind the prefix with one '/' between them and no trailing '/', as a new text
// (QoMMemAlloc, freed by the caller); null when the path already begins with the prefix.
char* QoUtStrPathJoin(const char* prefix, const char* path, QoErr& err);

// Expands each ${NAME} of the text once, from the environment; a reference to an unset
// variable or without its closing brace is left as written (reported on standard error),
// and so is a '$' that no '{' follows. Values are not searched for references again.
std::string QoUtExpandEnvVars(const char* text);
