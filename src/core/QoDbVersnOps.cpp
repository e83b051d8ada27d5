/*
 * Writes and recognises the version word that heads a text file. The writer has a single fixed
 * word for 4.0, while the reader also maps three older words to numbers, so a new format version
 * needs a change on both sides.
 */
#include "core/QoDbVersnOps.h"

#include <cctype>
#include <string>

#include "core/QoUtError.h"

void QoDbVersionWrite(FILE* stream, QoErr& err) {
  err = 0;
  if (!stream) {
    err = QO_ERR_DB_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return;
  }
  std::fputs("pyx.v.4.0\n", stream);
}

void QoDbVersionRead(FILE* stream, int32_t* version, QoErr& err) {
  err = 0;
  if (!stream) {
    err = QO_ERR_DB_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return;
  }
  if (!version) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return;
  }
  // The loader parses from the start afterwards, so the position is put back.
  const long pos = std::ftell(stream);
  // A stream that cannot tell its position gives -1; both seeks are then skipped and the word is
  // read from wherever the stream stands.
  if (pos >= 0) std::fseek(stream, 0, SEEK_SET);
  std::string word;
  QoDbReadWord(stream, word);
  if (pos >= 0) std::fseek(stream, pos, SEEK_SET);
  // The table below is in upper case, so a new entry must be too or it would never match.
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  static constexpr struct {
    const char* word;
    int32_t number;
  } kKnown[] = {{"PYX.V.2.0", 20}, {"PYX.V.2.1", 21}, {"PYX.V.3.0", 30}, {"PYX.V.4.0", 40}};
  for (const auto& k : kKnown) {
    if (word == k.word) {
      *version = k.number;
      return;
    }
  }
  *version = 0;
  err = QO_ERR_DB_VERSION;
}
