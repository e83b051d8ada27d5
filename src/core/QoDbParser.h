// The section parser shared by every loader of the text files: BEGIN/END blocks with a
// keyword table that maps section names to the handlers that read them.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtErrors.h"
#include "core/QoUtList.h"

// Reads one section; called with the stream just after the section name that follows
// BEGIN. Conventionally consumes everything up to and including the section's END line.
// Setting err to 9003 aborts the whole parse; other errors are ignored by the parser.
using QoTKeywordHandler = QoWord (*)(FILE* stream, QoWord data, QoErr& err);

struct QoTKeyword {
  char* keyword;  // owned copy, compared exactly (byte-wise, unsigned)
  QoTKeywordHandler handler;
  QoWord data;  // passed to the handler unchanged
};

// New empty keyword table: a sorted QoTList that owns its QoTKeyword entries.
QoTList* QoDbParserCreate(QoErr& err);
// Adds a section; returns the 1-based position of the new entry. 9000 (posted) for a null
// table, keyword or handler.
int32_t QoDbParserAddKeyword(QoTList* table, const char* keyword, QoTKeywordHandler handler,
                             QoWord data, QoErr& err);
void QoDbParserDelete(QoTList* table, QoErr& err);
// Walks the stream word by word and hands each known section to its handler. With an
// enclosing name, ends at "END <enclosing>"; without one, ends when as many sections were
// handled as the table has keywords, or at the end of the stream. Returns 0, or 1 with
// err 9003 when the stream ended before the enclosing END with sections missing, or when a
// handler reported 9003. 9000 (posted) for a null stream or table.
int32_t QoDbParserParse(FILE* stream, QoTList* table, const char* enclosing, QoErr& err);

// Reads the next white-space delimited word of any length (the "%s" rule: leading white
// space skipped, the delimiter after the word left unread). False at the end of the stream.
// A word holding a NUL or another control byte is refused: 9003 is posted with the file
// and line, the stream is put at its end and the answer is false, so that no reader builds
// a name from it or reads on after it.
bool QoDbReadWord(FILE* stream, std::string& word);

// Reads the value of a keyword as a finite number (QoDbNumberWord). A word that is none is
// consumed and refused: 9003 is posted with the file, the line, the keyword and the word,
// and the answer is false, so that the caller keeps what it had.
bool QoDbReadNumber(FILE* stream, const std::string& keyword, double& value);

// Longest class or extension name that the message names built from it ("Load%sExt",
// "Load%sPrefs") leave room for.
constexpr size_t QO_DB_NAME_MAX = 70;
// Reads a word that becomes part of a message name: 1 with the name, 0 at the end of the
// stream (or a refused word), -1 for a name longer than maxLen, posted (9003) with the
// file and line; the word is then consumed.
int QoDbReadName(FILE* stream, std::string& name, size_t maxLen = QO_DB_NAME_MAX);

// NUL and the other control bytes that are not white space: no text of ours holds them,
// and a name built from a text that does is cut or changed (a NUL ends "Load" + word +
// "Ext" early).
bool QoDbIsControlByte(int c);
// Refuses the control byte just read from the stream: posts 9003 with the file and line
// and puts the stream at its end.
void QoDbRefuseControlByte(FILE* stream, int c);

// "<file>: line <n>" for the stream's current position, the file as the system names it
// ("(stream)" when it has none); for the reasons of the readers' error posts.
std::string QoDbStreamPlace(FILE* stream);
// The same for an earlier position of the stream (one taken with ftell before a value was
// read), the stream left where it stands: a reader counts lines only for a value it refuses.
std::string QoDbStreamPlaceAt(FILE* stream, long position);
