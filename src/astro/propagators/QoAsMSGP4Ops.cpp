#include "astro/propagators/QoAsMSGP4Ops.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxPath.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"

namespace {
constexpr const char* kFile = "QoAsMSGP4Ops";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// Columns first..last (1-based) of a stored line into buf, NUL-terminated; columns past
// the line's end are left out.
void Cut(const char* line, int first, int last, char* buf) {
  const size_t len = strnlen(line, 79);
  int n = 0;
  for (int c = first; c <= last && static_cast<size_t>(c) <= len; ++c) buf[n++] = line[c - 1];
  buf[n] = '\0';
}

double Num(const char* line, int first, int last) {
  char buf[32];
  Cut(line, first, last, buf);
  return atof(buf);
}

int32_t Int(const char* line, int first, int last) {
  char buf[32];
  Cut(line, first, last, buf);
  return static_cast<int32_t>(strtol(buf, nullptr, 10));
}

// A sign column, an assumed decimal point and five digits ("-12345" is -0.12345).
double Mantissa(const char* line, int signCol) {
  char field[16];
  Cut(line, signCol + 1, signCol + 5, field);
  char buf[24];
  const size_t len = strnlen(line, 79);
  const char sign = static_cast<size_t>(signCol) <= len ? line[signCol - 1] : ' ';
  snprintf(buf, sizeof buf, "%c.%s", sign, field);
  return atof(buf);
}

void Store(char* dst, const std::string& src) {
  const size_t n = src.size() < 79 ? src.size() : 79;
  memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

bool Opens(const std::string& line, char first) {
  return line.size() >= 2 && line[0] == first && line[1] == ' ';
}

void Warn(const char* path, long lineNo, const char* what) {
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__, "%s line %ld: %s", path, lineNo, what);
}

// The warning for a line whose check sum does not match, or an empty text.
std::string CheckSumFault(const char* line) {
  if (strnlen(line, 79) < 69 || !isdigit(static_cast<unsigned char>(line[68]))) return {};
  const int32_t want = line[68] - '0';
  const int32_t got = QoAsMSGP4CheckSum(line);
  if (want == got) return {};
  char text[96];
  snprintf(text, sizeof text,
           "check sum %d does not match the line's %d (column 69); the set is kept", got, want);
  return text;
}
}  // namespace

int32_t QoAsMSGP4CatalogNumber(const char* line) {
  char buf[8];
  Cut(line, 3, 7, buf);
  const char* p = buf;
  while (*p == ' ') ++p;
  const char c = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  if (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && p == buf) {
    // Alpha-5: A is 10, the letters I and O are not used
    int32_t lead = c - 'A' + 10;
    if (c > 'I') --lead;
    if (c > 'O') --lead;
    for (int k = 1; k <= 4; ++k)
      if (!isdigit(static_cast<unsigned char>(p[k]))) return 0;
    return lead * 10000 + static_cast<int32_t>(strtol(p + 1, nullptr, 10));
  }
  return static_cast<int32_t>(strtol(buf, nullptr, 10));
}

int32_t QoAsMSGP4CheckSum(const char* line) {
  int32_t sum = 0;
  for (int c = 0; c < 68 && line[c] != '\0'; ++c) {
    if (isdigit(static_cast<unsigned char>(line[c])))
      sum += line[c] - '0';
    else if (line[c] == '-')
      sum += 1;
  }
  return sum % 10;
}

double QoAsMSGP4FullEpoch(const char* line1) {
  const double e = Num(line1, 19, 32);
  const double yy = static_cast<double>(static_cast<int32_t>((e + 2e-7) * 0.001));
  const double day = e - 1000.0 * yy;
  return QoAsMSGP4CenturyYear(yy) * 1000.0 + day;
}

double QoAsMSGP4CenturyYear(double yy) { return yy < 57.0 ? 2000.0 + yy : 1900.0 + yy; }

double QoAsMSGP4EpochToEpSec(const char* text, QoErr& err) {
  // the date unit reads 50-56 as 1950-1956; those years and 2050-2056 have the same days
  // (each pair is leap or common alike), so the day of the year carries over a century
  const double sec = QoUtDateYYDDDToEpSec(text, err);
  if (err || !text) return sec;
  const double yy = std::trunc(std::atof(text) / 1000.0);
  if (!(yy >= 50.0 && yy < 57.0)) return sec;
  QoTUtDate a{}, b{};
  a.year = static_cast<int32_t>(1900.0 + yy);
  b.year = static_cast<int32_t>(2000.0 + yy);
  const double from = QoUtDateCalToEpSec(&a, err);
  if (err) return sec;
  const double to = QoUtDateCalToEpSec(&b, err);
  return err ? sec : sec + (to - from);
}

bool QoAsMSGP4EpochValid(double epochNum) {
  if (!(epochNum >= 1.0 && epochNum < 100000.0)) return false;
  const double yy = std::floor(epochNum / 1000.0);
  const double day = epochNum - 1000.0 * yy;
  // years 1950 to 2049: every fourth, 2000 among them, has 366 days
  const bool leap = std::fmod(yy, 4.0) == 0.0;
  return day >= 1.0 && day < (leap ? 367.0 : 366.0);
}

namespace {
// A field's text, columns first..last, without its blanks before and after.
std::string FieldText(const char* line, int first, int last) {
  char text[24];
  Cut(line, first, last, text);
  const char* b = text;
  while (*b == ' ') ++b;
  std::string t(b);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool AllDigits(const std::string& t) {
  for (char c : t)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Said(const char* name, const std::string& text, int first, int last, const char* what) {
  char why[200];
  if (first == last)
    snprintf(why, sizeof why, "the %s \"%s\" (column %d) is no %s", name, text.c_str(), first,
             what);
  else
    snprintf(why, sizeof why, "the %s \"%s\" (columns %d to %d) is no %s", name, text.c_str(),
             first, last, what);
  return why;
}

// A mantissa with its sign column and an assumed decimal point, then a signed one-digit
// exponent ("-11606-4"): the sign a blank, + or -, five digits or blanks, the exponent's sign
// a blank, + or - and its digit.
bool PackedExponential(const char* line, int signCol) {
  char f[16];
  const size_t len = strnlen(line, 79);
  for (int c = signCol; c < signCol + 8; ++c)
    f[c - signCol] = static_cast<size_t>(c) <= len ? line[c - 1] : ' ';
  f[8] = '\0';
  const auto sign = [](char c) { return c == ' ' || c == '+' || c == '-'; };
  if (!sign(f[0]) || !sign(f[6])) return false;
  for (int k = 1; k <= 5; ++k)
    if (f[k] != ' ' && !isdigit(static_cast<unsigned char>(f[k]))) return false;
  return isdigit(static_cast<unsigned char>(f[7])) || (f[7] == ' ' && f[6] == ' ');
}

std::string LineOneFault(const char* line) {
  {
    char epoch[32];
    Cut(line, 19, 32, epoch);
    char* end = nullptr;
    const double n = strtod(epoch, &end);
    while (end && *end == ' ') ++end;
    if (end == epoch || (end && *end) || !QoAsMSGP4EpochValid(n)) {
      char text[128];
      snprintf(text, sizeof text, "the epoch \"%s\" is no two-digit year and day of that year",
               epoch);
      return text;
    }
  }
  const std::string nDot = FieldText(line, 34, 43);
  char* end = nullptr;
  const double v = nDot.empty() ? 0.0 : strtod(nDot.c_str(), &end);
  if (nDot.empty() || !end || *end || !std::isfinite(v))
    return Said("first derivative of the mean motion", nDot, 34, 43, "number");
  if (!PackedExponential(line, 45))
    return Said("second derivative of the mean motion", FieldText(line, 45, 52), 45, 52,
                "mantissa and exponent (\" 12345-6\")");
  if (!PackedExponential(line, 54))
    return Said("drag term (BSTAR)", FieldText(line, 54, 61), 54, 61,
                "mantissa and exponent (\"-11606-4\")");
  return {};
}

// Why a field of the second line (columns first..last) is no value the model can take, or
// empty: a number, for the eccentricity its digits (the decimal point is implied), and a
// mean motion above 0.
std::string LineTwoFault(const char* line) {
  struct Field {
    const char* name;
    int first, last;
  } const kFields[] = {{"inclination", 9, 16},   {"right ascension of the node", 18, 25},
                       {"eccentricity", 27, 33}, {"argument of perigee", 35, 42},
                       {"mean anomaly", 44, 51}, {"mean motion", 53, 63}};
  for (const Field& f : kFields) {
    const std::string t = FieldText(line, f.first, f.last);
    bool ok = !t.empty();
    double v = 0;
    if (ok && std::strcmp(f.name, "eccentricity") == 0) {
      ok = AllDigits(t);
    } else if (ok) {
      char* end = nullptr;
      v = strtod(t.c_str(), &end);
      ok = end && !*end && std::isfinite(v);
      if (ok && std::strcmp(f.name, "mean motion") == 0) ok = v > 0;
    }
    if (!ok)
      return Said(f.name, t, f.first, f.last,
                  std::strcmp(f.name, "mean motion") == 0 ? "number of revolutions a day above 0"
                                                          : "number");
  }
  return {};
}

// The counters the model does not propagate with: a text in them is said, the set kept.
std::string CounterFault(const char* line, int which) {
  const int first = which == 1 ? 65 : 64, last = 68;
  const std::string t = FieldText(line, first, last);
  if (AllDigits(t)) return {};
  return Said(which == 1 ? "element set number" : "revolution number", t, first, last, "number");
}
}  // namespace

std::string QoAsMSGP4LineFault(const char* line, int which) {
  if (!line) return {};
  return which == 1 ? LineOneFault(line) : LineTwoFault(line);
}

std::string QoAsMSGP4LineNote(const char* line, int which) {
  if (!line) return {};
  if (std::string why = CounterFault(line, which); !why.empty()) return why;
  if (strnlen(line, 79) < 69 || line[68] == ' ' || isdigit(static_cast<unsigned char>(line[68])))
    return {};
  return Said("check sum", std::string(1, line[68]), 69, 69, "digit");
}

namespace {
// The sort key of a set as read: the order of QoAsMSGP4TleCompare (number, then epoch);
// sets equal in both keep their file order.
struct TleKey {
  int32_t number;
  double epoch;
  size_t index;  // in the order read
};
bool TleKeyBefore(const TleKey& a, const TleKey& b) {
  return a.number != b.number ? a.number < b.number : a.epoch < b.epoch;
}

// The checks of a set's fields once its two lines are paired: false when it is refused. Each
// fault is said through `warn` (its line number, the text), in the order of the lines.
template <class W>
bool CheckSet(const QoTTle& tle, long line1No, long line2No, W warn) {
  if (const std::string why = LineOneFault(tle.line1); !why.empty()) {
    warn(line1No, why + "; the set is skipped");
    return false;
  }
  if (const std::string why = LineTwoFault(tle.line2); !why.empty()) {
    warn(line2No, why + "; the set is skipped");
    return false;
  }
  for (int which : {1, 2}) {
    const char* l = which == 1 ? tle.line1 : tle.line2;
    const long at = which == 1 ? line1No : line2No;
    if (const std::string why = QoAsMSGP4LineNote(l, which); !why.empty())
      warn(at, why + "; the set is kept");
    else if (const std::string sum = CheckSumFault(l); !sum.empty())
      warn(at, sum);
  }
  return true;
}

// Reads every set of the open file whose two lines pair up, handing each to `take` (the set,
// its key, its two line numbers); with `check`, those whose fields CheckSet refuses are left
// out. Each fault is said through `warn` with its line.
template <class Take, class W>
void ReadSets(FILE* f, const char* prefix, bool check, Take take, W warn) {
  std::string line;
  std::string next;
  long lineNo = 0;
  bool pending = false;  // `next` already holds the line after a refused set
  size_t count = 0;
  QoTTle tle{};
  for (;;) {
    if (pending) {
      line.swap(next);
      pending = false;
    } else if (!pyx::platform::readLine(f, line)) {
      break;
    } else {
      ++lineNo;
    }
    if (!Opens(line, '1')) continue;
    const long line1No = lineNo;
    tle = QoTTle{};  // every set starts zeroed, as a new record does
    Store(tle.line1, line);
    for (int c = 21; c <= 23 && static_cast<size_t>(c) <= line.size(); ++c)
      if (tle.line1[c - 1] == ' ') tle.line1[c - 1] = '0';
    if (!pyx::platform::readLine(f, next)) {
      warn(line1No, "the element set has no second line; it is skipped");
      break;
    }
    ++lineNo;
    if (!Opens(next, '2') || next.size() < 7) {
      warn(lineNo, "not the second line of the element set above it; the set is skipped");
      pending = true;
      continue;
    }
    Store(tle.line2, next);
    if (QoAsMSGP4CatalogNumber(tle.line2) != QoAsMSGP4CatalogNumber(tle.line1)) {
      warn(lineNo,
           "the second line names another catalogue number than its first; the set is skipped");
      continue;
    }
    if (check && !CheckSet(tle, line1No, lineNo, warn)) continue;
    char cat[8];
    Cut(tle.line1, 3, 7, cat);
    const char* digits = cat;
    while (*digits == ' ') ++digits;
    if (prefix) tle.name = prefix;
    tle.name += digits;
    take(tle, TleKey{QoAsMSGP4CatalogNumber(tle.line1), QoAsMSGP4FullEpoch(tle.line1), count++},
         line1No, lineNo);
  }
}

// Posts each fault as it is found, naming the file and line.
auto Warner(const char* path) {
  return [path](long lineNo, const std::string& what) { Warn(path, lineNo, what.c_str()); };
}

// The file opened for reading, or null with the error posted.
FILE* OpenTleFile(const char* path, QoErr& err) {
  FILE* f = pyx::platform::openFile(path, "rb");
  if (!f) {
    err = QO_AS_ERR_TLE_FILE;
    Post(err, __LINE__);
    QoUtErrorPost(err, path, 0);
  }
  return f;
}
}  // namespace

void QoAsMSGP4ReadTleFile(const char* path, const char* prefix, QoTList** listOut, QoErr& err) {
  err = 0;
  if (!path || !listOut) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  FILE* f = OpenTleFile(path, err);
  if (!f) return;
  QoTList* list = QoUtListCreate(QoAsMSGP4TleFree, QoAsMSGP4TleCompare, QO_LIST_SORTED, err);
  if (err) {
    fclose(f);
    Post(err, __LINE__);
    return;
  }
  *listOut = list;
  // the sets as read, each with its sort key; sorted once at the end (a catalogue file mostly
  // comes in number order already) instead of one search per set as it is read
  std::vector<std::pair<TleKey, QoTTle*>> read;
  ReadSets(
      f, prefix, true,
      [&read](const QoTTle& t, const TleKey& k, long, long) {
        read.push_back({k, new QoTTle(t)});
      },
      Warner(path));
  fclose(f);
  const auto before = [](const auto& a, const auto& b) { return TleKeyBefore(a.first, b.first); };
  if (!std::is_sorted(read.begin(), read.end(), before))
    std::stable_sort(read.begin(), read.end(), before);
  for (size_t i = 0; i < read.size(); ++i) {
    QoErr e = 0;
    // appended at the end: the list's order is already the sorted one
    QoUtListInsertEntry(read[i].second, 0, list, e);
    if (e) {
      for (size_t k = i; k < read.size(); ++k) delete read[k].second;
      err = e;
      Post(err, __LINE__);
      return;
    }
  }
}

void QoAsMSGP4ReadTleBlock(const char* path, const char* prefix, std::vector<QoTTle>& sets,
                           QoErr& err) {
  err = 0;
  sets.clear();
  if (!path) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  FILE* f = OpenTleFile(path, err);
  if (!f) return;
  // room for every set at once: two lines of 69 characters and their line ends each
  if (fseek(f, 0, SEEK_END) == 0) {
    const long size = ftell(f);
    if (size > 0) sets.reserve(static_cast<size_t>(size) / 140 + 1);
    rewind(f);
  }
  std::vector<TleKey> keys;
  keys.reserve(sets.capacity());
  ReadSets(
      f, prefix, true,
      [&](const QoTTle& t, const TleKey& k, long, long) {
        sets.push_back(t);
        keys.push_back(k);
      },
      Warner(path));
  fclose(f);
  if (std::is_sorted(keys.begin(), keys.end(), TleKeyBefore)) return;
  std::stable_sort(keys.begin(), keys.end(), TleKeyBefore);
  std::vector<QoTTle> sorted;
  sorted.reserve(sets.size());
  for (const TleKey& k : keys) sorted.push_back(std::move(sets[k.index]));
  sets.swap(sorted);
}

void QoAsMSGP4ReadTleShare(const char* path, const char* prefix, size_t size, size_t rank,
                           std::vector<QoTTle*>& sets, std::vector<QoAsTleNote>& notes,
                           QoErr& err) {
  err = 0;
  sets.clear();
  notes.clear();
  if (!path || size == 0) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  FILE* f = OpenTleFile(path, err);
  if (!f) return;
  struct Read {
    TleKey key;
    QoTTle* tle;
    long line1, line2;
  };
  std::vector<Read> read;
  ReadSets(
      f, prefix, false,
      [&read](const QoTTle& t, const TleKey& k, long l1, long l2) {
        read.push_back({k, new QoTTle(t), l1, l2});
      },
      [&notes](long lineNo, const std::string& what) {
        notes.push_back({lineNo, true, what});
      });
  fclose(f);
  // the order of QoAsMSGP4ReadTleFile: its sets are these less the refused ones, and a stable
  // sort keeps the others' order whichever are taken out
  const auto before = [](const Read& a, const Read& b) { return TleKeyBefore(a.key, b.key); };
  if (!std::is_sorted(read.begin(), read.end(), before))
    std::stable_sort(read.begin(), read.end(), before);
  sets.resize(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    sets[i] = read[i].tle;
    if (i % size != rank) continue;
    if (!CheckSet(*read[i].tle, read[i].line1, read[i].line2,
                  [&notes](long lineNo, const std::string& what) {
                    notes.push_back({lineNo, false, what});
                  })) {
      delete read[i].tle;
      sets[i] = nullptr;
    }
  }
}

void QoAsMSGP4PostTleNotes(const char* path, std::vector<QoAsTleNote> notes) {
  // in the order of the lines; on one line the pairing's fault comes before a set's own
  std::stable_sort(notes.begin(), notes.end(), [](const QoAsTleNote& a, const QoAsTleNote& b) {
    return a.line != b.line ? a.line < b.line : a.paired && !b.paired;
  });
  for (const QoAsTleNote& n : notes) Warn(path, n.line, n.text.c_str());
}

void QoAsMSGP4ParseTle(const QoTTle* tle, QoTTleElem* elem, QoErr& err) {
  err = 0;
  if (!tle || !elem) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return;
  }
  const char* l1 = tle->line1;
  const char* l2 = tle->line2;
  char text[32];
  Cut(l1, 19, 32, text);
  elem->epochNum = atof(text);
  elem->epoch = 0.0;
  // an epoch the model cannot count days from is refused here, before any propagation
  if (elem->epochNum != 0.0 && !QoAsMSGP4EpochValid(elem->epochNum)) {
    err = QO_AS_ERR_SGP4;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__,
                "element set %.7s: the epoch \"%s\" is no two-digit year and day of that year",
                l1 + 2, text);
    return;
  }
  if (elem->epochNum != 0.0) {
    QoErr e = 0;
    elem->epoch = QoAsMSGP4EpochToEpSec(text, e);
  }
  elem->nDot = Num(l1, 34, 43);
  elem->nDdotMant = Mantissa(l1, 45);
  elem->nDdotExp = Int(l1, 51, 52);
  elem->bstarMant = Mantissa(l1, 54);
  elem->bstarExp = Int(l1, 60, 61);
  elem->incl = Num(l2, 9, 16);
  elem->node = Num(l2, 18, 25);
  char ecc[16];
  Cut(l2, 27, 33, ecc);
  for (char* p = ecc; *p; ++p)
    if (*p == ' ') *p = '0';
  char eccText[24];
  snprintf(eccText, sizeof eccText, ".%s", ecc);
  elem->ecc = atof(eccText);
  elem->argp = Num(l2, 35, 42);
  elem->manom = Num(l2, 44, 51);
  elem->mmotion = Num(l2, 53, 63);
  elem->revNum = Int(l2, 64, 68);
}

QoTTle* QoAsMSGP4CopyTle(const QoTTle* tle, QoErr& err) {
  err = 0;
  if (!tle) {
    err = QO_AS_ERR_MISSING_INPUT;
    Post(err, __LINE__);
    return nullptr;
  }
  return new QoTTle(*tle);
}

void QoAsMSGP4TleFree(void* tle, QoErr& err) {
  err = 0;
  delete static_cast<QoTTle*>(tle);
}

int QoAsMSGP4TleCompare(const void* a, const void* b) {
  const auto* ta = static_cast<const QoTTle*>(a);
  const auto* tb = static_cast<const QoTTle*>(b);
  const int32_t ca = QoAsMSGP4CatalogNumber(ta->line1);
  const int32_t cb = QoAsMSGP4CatalogNumber(tb->line1);
  if (ca != cb) return ca < cb ? -1 : 1;
  const double ea = QoAsMSGP4FullEpoch(ta->line1);
  const double eb = QoAsMSGP4FullEpoch(tb->line1);
  if (ea == eb) return 0;
  return ea > eb ? 1 : -1;
}

void* QoAsMSGP4ExtFunction(const char* key) {
  QoErr err = 0;
  const char* k = key;
  const QoWord r = ExecFirst("/Application/PYX", QO_UPLOCAL, "ExtModFunction",
                             reinterpret_cast<QoWord>(&k), err);
  if (err) return nullptr;
  return reinterpret_cast<void*>(r);
}
