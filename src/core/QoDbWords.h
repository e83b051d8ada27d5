// Word-level helpers of the block readers: the keyword blocks compare words in upper case
// and let '#' comment out the rest of a line.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"

std::string QoDbUpper(std::string word);
// The line of the stream's current position, counted from its start (1 for the first); the
// position is kept. For refusals that name the line: it reads the stream up to there.
long QoDbLineAt(FILE* stream);
// Consumes the rest of the current line and its line end.
void QoDbSkipLine(FILE* stream);
// The next word that does not begin with '#'; a '#' word comments out the rest of its line.
bool QoDbNextWord(FILE* stream, std::string& word);
// The yes words of every reader's flags: YES, Y, ON, TRUE or 1, in any case and whole.
bool QoDbYesWord(const std::string& word);
// A whole word that is a finite number ("%lf" syntax, nothing after it); nan, inf and
// values beyond the range of a double are no numbers of a file.
bool QoDbNumberWord(const std::string& word, double& value);
// A new text (QoMMemAlloc, freed by the caller) holding a copy of s; null when memory fails.
char* QoDbNewText(const std::string& s, QoErr& err);
