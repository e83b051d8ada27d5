// Desc extension: a short and a long description, kept in the object's file with their
// byte counts so that they may hold line ends.
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/common/QoDbCommonExt.h"

namespace {

// Keeps two optional texts per object and moves them to and from the object's file as a byte count
// followed by exactly that many bytes, so a text may hold line ends or words that look like
// keywords. The handlers in the method table all work on one record, whose address travels as the
// data word: the NEW handler makes it, load and the setters replace its texts through Set, and the
// UNLOAD handler frees both texts and then the record.
constexpr const char* kFile = "QoDbDesc";

// The new text is made before the old one is freed, so the order matters when text points at the
// field's present value. Null clears the field.
void Set(char*& field, const char* text) {
  QoErr e;
  char* t = text ? QoDbNewText(text, e) : nullptr;
  QoMMemFree(field, e);
  field = t;
}

// Bytes left in the stream after the current position, or -1 when it cannot tell.
long Remaining(FILE* s) {
  // Only a regular file has a size to compare with; for a pipe or a failed ftell the answer is -1
  // and ReadCounted relies on meeting the end of the stream instead.
  struct stat st;
  long pos = std::ftell(s);
  if (pos < 0 || ::fstat(fileno(s), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(st.st_size) - pos;
}

// The counted text after a ShortText or LongText keyword; false when the count is bad.
bool ReadCounted(FILE* s, std::string& text, bool* present) {
  long n = 0;
  *present = false;
  if (std::fscanf(s, "%ld", &n) != 1) return false;
  // The count does not include the line end after it, so exactly one LF or CR LF is skipped here.
  // Any other character already belongs to the text and is put back.
  int c = std::getc(s);
  if (c == '\r') c = std::getc(s);
  if (c != '\n' && c != EOF) std::ungetc(c, s);
  if (n < 0) return false;
  if (n == 0) return true;
  long left = Remaining(s);
  // Refuses a count larger than the file before reading anything: with 20 bytes left, a count of
  // 21 fails here.
  if (left >= 0 && n > left) return false;
  text.clear();
  for (long i = 0; i < n; ++i) {
    c = std::getc(s);
    if (c == EOF) return false;
    text.push_back(static_cast<char>(c));
  }
  *present = true;
  return true;
}

std::string WithCrLf(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // Only a bare LF gains a CR, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and a text that was saved
    // and read again does not grow.
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) out.push_back('\r');
    out.push_back(t[i]);
  }
  return out;
}

QoTDescRec* Rec(QoWord data) { return reinterpret_cast<QoTDescRec*>(data); }

QoWord DescNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<QoTDescRec>(err));
}

QoWord DescUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTDescRec* r = Rec(data)) {
    QoMMemFree(r->shortText, err);
    QoMMemFree(r->longText, err);
    QoMMemFree(r, err);
  }
  return 0;
}

QoWord DescLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  QoTDescRec* r = Rec(data);
  if (!req || !req->stream || !r) return data;
  std::string w;
  while (QoDbReadWord(req->stream, w)) {
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (w == "END") {
      // Takes the word that follows END as well, so the stream is left after the whole closing
      // pair.
      QoDbReadWord(req->stream, w);
      break;
    }
    if (w != "SHORTTEXT" && w != "LONGTEXT") continue;
    std::string text;
    bool present = false;
    if (!ReadCounted(req->stream, text, &present)) {
      // a count that is negative or runs past the file: the description stays as it was
      err = QO_ERR_BAD_COUNT;
      QoErr e;
      QoUtErrorPost(err, kFile, __LINE__, 0, e);
      QoUtErrorPost(err, path ? path : "", 0, 0, e);
      break;
    }
    // A count of 0 is valid but leaves the present text in place; it does not clear it.
    if (!present) continue;
    if (w == "SHORTTEXT")
      Set(r->shortText, text.c_str());
    else
      Set(r->longText, WithCrLf(text).c_str());
  }
  return data;
}

QoWord DescSave(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  QoTDescRec* r = Rec(data);
  if (!req || !req->stream || !r) return data;
  // The count is the length in bytes, and the line end written after the text is not part of it:
  // "hello" gives a count of 5. A null text writes no keyword at all.
  if (r->shortText)
    std::fprintf(req->stream, "        ShortText    %d\n%s\n",
                 static_cast<int>(std::strlen(r->shortText)), r->shortText);
  if (r->longText)
    std::fprintf(req->stream, "        LongText    %d\n%s\n",
                 static_cast<int>(std::strlen(r->longText)), r->longText);
  return data;
}

// Hands out the record's own pointer, which stays valid only until the next SetShort, load or
// unload frees that text.
QoWord RetrieveShort(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->shortText) : 0;
}

QoWord RetrieveLong(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->longText) : 0;
}

QoWord SetShort(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (Rec(data)) Set(Rec(data)->shortText, reinterpret_cast<const char*>(arg));
  return data;
}

QoWord SetLong(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (Rec(data)) Set(Rec(data)->longText, reinterpret_cast<const char*>(arg));
  return data;
}

const QoTMethod kMethods[] = {
    {"NEW", DescNew, 0},
    {"LoadDescExt", DescLoad, 0},
    {"SaveDescExt", DescSave, 0},
    {"UNLOAD", DescUnload, 0},
    {"RetrieveDescShort", RetrieveShort, 0},
    {"RetrieveDescLong", RetrieveLong, 0},
    {"SetShortDesc", SetShort, 0},
    {"SetLongDesc", SetLong, 0},
};

}  // namespace

const QoTMethod* QoDbDescExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
