/*
 * Reads and writes the keyword blocks that hold a vehicle's MSGP4, ExternalMSGP4, ephemeris-file
 * and DeadReckon path data. A load takes the record in the holder or makes one, then QoVeReadBlock
 * feeds it upper-cased keywords until the END line, and each keyword reads its own value from the
 * same stream. A refused value is posted with its place and sets err, but reading goes on, so one
 * pass can report several faults. Saves print the same keywords back. File names, modules and the
 * scenario epoch come from messages and searches made with the object path of the load or save
 * context, so that context must be set first.
 */
#include "objects/vehicles/paths/QoVePropBlocks.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "astro/geometry/QoAsDeadReckon.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePathBlock.h"

namespace {

// Shared by both MSGP4 loaders. The last keyword read wins: SHAREDLIBRARY sets it and a later
// USEMODE clears it again.
bool g_msgp4Reload = false;

QoErr NullArg(const char* source, int line, QoErr& err) {
  return QoVeBlockNullArg(source, line, err);
}

// A record already in the holder is reused with its old values, so a keyword absent from the block
// leaves its field as it was unless the loader resets it first.
template <class T>
T* Record(void** record, QoErr& err) {
  return QoVeBlockRecord<T>(record, err);
}

void ReadText(FILE* s, std::string& field, size_t limit, const char* name) {
  field = QoUtStrReadLine(s);
  QoVeCutText(field, limit, name);
}

// A start or stop text: one that is no date is said with its place (and taken as it stands,
// for the propagation to refuse).
bool ReadTimeText(FILE* s, std::string& field, const char* keyword, const char* name) {
  bool isDate = true;
  field = QoVeReadDateLine(s, keyword, isDate);
  QoVeCutText(field, 30, name);
  return isDate;
}

// True for an existing regular file; an empty path or a folder gives false. The file is not
// opened, so permission to read it is not tested.
bool Readable(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The answer points into the text of `path`, so it holds only while that string lives unchanged.
// "a/b.e" gives "b.e", a name without a separator gives itself, and "a/" gives an empty text.
const char* BaseName(const std::string& path) {
  const size_t k = path.find_last_of("\\/");
  return path.c_str() + (k == std::string::npos ? 0 : k + 1);
}

// Whether an element line of the block, read from `at`, holds fields the model takes; one
// that does not is said with its file, line and field.
bool TleLineTakes(FILE* s, long at, const std::string& line, int which);

// The span and step keywords of a propagated block; false for any other word.
template <class Times>
bool SpanKeywords(FILE* s, const std::string& w, Times* r, QoErr& err) {
  // A true answer means the keyword was known and its value consumed, not that the value was good;
  // a bad one shows only in err, which is never cleared here.
  if (w == "STARTTIME") {
    if (!ReadTimeText(s, r->startTime, "STARTTIME", "StartTime")) err = QO_VE_ERR_FILE;
  } else if (w == "STOPTIME") {
    if (!ReadTimeText(s, r->stopTime, "STOPTIME", "StopTime")) err = QO_VE_ERR_FILE;
  } else if (w == "TIMESTEP") {
    if (!QoVeReadNumber(s, "TIMESTEP", r->timeStep)) err = QO_VE_ERR_FILE;
  } else {
    return false;
  }
  return true;
}

// The keywords the MSGP4 and ExternalMSGP4 blocks share; false for any other word.
bool Msgp4Common(FILE* s, const std::string& w, QoTMsgp4Elem* r, QoErr& err) {
  if (SpanKeywords(s, w, r, err)) return true;
  if (w == "SSCNUMBER") {
    r->sscNumber = QoVeReadWord(s);
    QoVeCutText(r->sscNumber, QO_VE_SSC_MAX, "SSCNumber");
  } else if (w == "SHAREDLIBRARY") {
    std::string name = QoVeReadWord(s);
    // The lookup has its own error code: when no module is found, the record keeps the module it
    // had and the load does not fail.
    QoErr e = 0;
    const char* obj = QoVeLoadContext().objectPath.c_str();
    QoWord m =
        ExecFirst(obj, QO_UPLOCAL, "ExtModuleFind", reinterpret_cast<QoWord>(name.c_str()), e);
    if (!e) r->module = m;
    // The reload is asked for even when the module lookup failed.
    g_msgp4Reload = true;
  } else if (w == "USEMODE") {
    // an old mode number, never a module: it only withdraws the reload request
    int32_t ignored = 0;
    // The number has to be read although it is not used, or the block reader would take it for the
    // next keyword.
    if (!QoVeReadWhole(s, "USEMODE", ignored)) err = QO_VE_ERR_FILE;
    g_msgp4Reload = false;
  } else {
    return false;
  }
  return true;
}

// The record holds the module's number while the file holds its name, so the name is asked for
// again at each save. The built-in model (0) writes no line, and neither does a module whose name
// is not answered.
void SaveModule(FILE* s, const QoTMsgp4Elem* r) {
  if (r->module <= 0) return;
  QoErr e = 0;
  const char* obj = QoVeSaveContext().objectPath.c_str();
  QoWord name =
      ExecFirst(obj, QO_UPLOCAL, "GetExtModName", reinterpret_cast<QoWord>(&r->module), e);
  if (!e && name)
    std::fprintf(s, "    SharedLibrary       %s\n", reinterpret_cast<const char*>(name));
}

}  // namespace

QoErr QoVeBlockNullArg(const char* source, int line, QoErr& err) {
  err = QO_VE_ERR_NULL;
  // The post reports into its own code, so err keeps the null-argument code whatever the post
  // does.
  QoErr e;
  QoUtErrorPost(err, source, line, 0, e);
  return err;
}

std::string QoVeReadWord(FILE* s) {
  std::string w;
  int c;
  do c = std::getc(s);
  while (c != EOF && std::isspace(c));
  while (c != EOF && !std::isspace(c)) {
    w.push_back(static_cast<char>(c));
    c = std::getc(s);
  }
  // The space after the word goes back to the stream. If it were a newline and were lost,
  // QoVeSkipLine after a lone '#' would swallow the following line as well.
  if (c != EOF) std::ungetc(c, s);
  return w;
}

std::string QoVeReadUpperWord(FILE* s) {
  std::string w = QoVeReadWord(s);
  // The cast matters for bytes above 127: toupper is undefined for negative values, which a plain
  // char may hold.
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

void QoVeSkipLine(FILE* s) {
  int c;
  do c = std::getc(s);
  while (c != EOF && c != '\n');
}

void QoVeReadInt(FILE* s, int32_t& value) {
  int v;
  if (std::fscanf(s, "%d", &v) == 1) value = v;
}

namespace {
void PostValueFault(const std::string& text) {
  QoErr e = 0;
  QoUtErrorPost(QO_VE_ERR_FILE, text.c_str(), 0, 0, e);
}

// Why a word is no finite number ("" when it is one), the number in `v`.
const char* NumberFault(const std::string& w, double& v) {
  // The answer completes the message "is no ...". "12abc" stops at 'a' and gives "number"; "nan"
  // and the overflowing "1e999" are read to their end but give "finite number". `v` is written in
  // every case, so callers pass a temporary when the old value must survive.
  char* end = nullptr;
  v = w.empty() ? 0.0 : std::strtod(w.c_str(), &end);
  if (w.empty() || !end || *end) return "number";
  return std::isfinite(v) ? "" : "finite number";
}

// `at` must be the stream position from before the line was read, since the place in the message
// is worked out from it. An empty fault text means the line is accepted.
bool TleLineTakes(FILE* s, long at, const std::string& line, int which) {
  const std::string why = QoAsMSGP4LineFault(line.c_str(), which);
  if (why.empty()) return true;
  PostValueFault(QoDbStreamPlaceAt(s, at) + ": TLE line " + std::to_string(which) + ": " + why);
  return false;
}
}  // namespace

bool QoVeReadNumber(FILE* s, const char* keyword, double& value) {
  // The position is taken before the word is read, so that the message can give the place of the
  // value.
  const long at = std::ftell(s);
  const std::string w = QoVeReadWord(s);
  double v = 0;
  const char* fault = NumberFault(w, v);
  if (!*fault) {
    value = v;
    return true;
  }
  char kept[40];
  std::snprintf(kept, sizeof kept, "%.12g", value);
  PostValueFault(QoDbStreamPlaceAt(s, at) + ": " + keyword + " '" + w + "' is no " + fault +
                 "; the value stays " + kept);
  return false;
}

bool QoVeReadNumbers(FILE* s, const char* keyword, double* values, int count) {
  const long at = std::ftell(s);
  // The numbers are collected apart and copied only when all are good, so a vector is never half
  // replaced. With "1 x 3" the second word is refused, the old three values stay, and "3" is left
  // in the stream for the caller's loop.
  std::vector<double> read(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string w = QoVeReadWord(s);
    const char* fault = NumberFault(w, read[static_cast<size_t>(i)]);
    if (!*fault) continue;
    std::string kept;
    for (int k = 0; k < count; ++k) {
      char one[40];
      std::snprintf(one, sizeof one, "%s%.12g", k ? " " : "", values[k]);
      kept += one;
    }
    PostValueFault(QoDbStreamPlaceAt(s, at) + ": " + keyword + " value " + std::to_string(i + 1) +
                   " of " + std::to_string(count) + " '" + w + "' is no " + fault +
                   "; the values stay " + kept);
    return false;
  }
  for (int i = 0; i < count; ++i) values[i] = read[static_cast<size_t>(i)];
  return true;
}

bool QoVeReadWhole(FILE* s, const char* keyword, int32_t& value) {
  const long at = std::ftell(s);
  const std::string w = QoVeReadWord(s);
  char* end = nullptr;
  // strtoll reports overflow only by setting errno, so an older error must be cleared first. The
  // range test then catches what fits a long long but not the field: "2147483648" is refused
  // there, while "3.5" is refused because reading stops at the point.
  errno = 0;
  const long long v = w.empty() ? 0 : std::strtoll(w.c_str(), &end, 10);
  if (!w.empty() && end && !*end && !errno && v >= INT32_MIN && v <= INT32_MAX) {
    value = static_cast<int32_t>(v);
    return true;
  }
  PostValueFault(QoDbStreamPlaceAt(s, at) + ": " + keyword + " '" + w +
                 "' is no whole number; the value stays " + std::to_string(value));
  return false;
}

std::string QoVeReadDateLine(FILE* s, const char* keyword, bool& isDate) {
  const long at = std::ftell(s);
  std::string t = QoUtStrReadLine(s);
  // Only the trimmed copy is tested and quoted in the message; the caller gets the text as it was
  // read.
  std::string given = t;
  while (!given.empty() && std::isspace(static_cast<unsigned char>(given.back()))) given.pop_back();
  // For a text with nothing but blanks the search answers npos, and erasing that many characters
  // empties the string.
  given.erase(0, given.find_first_not_of(" \t"));
  // an empty text gives no date, as a file of the template writes it; a date far from the
  // scenario's epoch is still a date (what uses it says when it is too far)
  QoErr e = 0;
  const double v = given.empty() ? 0.0 : QoVeDateToEpSecWithin(given, 1e300, e);
  isDate = !e && std::isfinite(v);
  if (!isDate) {
    PostValueFault(QoDbStreamPlaceAt(s, at) + ": " + keyword + " '" + given +
                   "' is no date (dates are written \"1 Jul 2007 12:00:00.000\")");
  }
  return t;
}

void QoVeReadReal(FILE* s, double& value) {
  double v;
  if (std::fscanf(s, "%lf", &v) == 1) value = v;
}

bool QoVeBlockEnds(FILE* s, const std::string& word, std::initializer_list<const char*> ends,
                   bool byPrefix) {
  // Once `word` is END, the next word is consumed whether it matches or not. With `ends` holding
  // MSGP4, "END MSGP4" closes the block, while "END TLE" is passed over as a whole and reading
  // goes on.
  if (byPrefix ? word.compare(0, 3, "END") != 0 : word != "END") return false;
  const std::string name = QoVeReadUpperWord(s);
  if (name.empty()) return true;  // the end of the file ends the block too
  for (const char* e : ends)
    if (byPrefix ? name.compare(0, std::strlen(e), e) == 0 : name == e) return true;
  return false;
}

void QoVeMsgp4ReloadReset() { g_msgp4Reload = false; }
// Asking does not withdraw the request; that takes QoVeMsgp4ReloadReset or a USEMODE keyword.
bool QoVeMsgp4ReloadRequested() { return g_msgp4Reload; }

void QoVeMsgp4Free(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTMsgp4Elem*>(record);
}

// Loads an MSGP4 block into the held or a new record. The record stays in the holder when err
// reports a refused value, with the fields read so far.
QoErr QoVeMsgp4Load(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  QoTMsgp4Elem* r = Record<QoTMsgp4Elem>(record, err);
  if (!r) return err;
  // A block for the built-in model has no SharedLibrary line, so a reused record must drop its old
  // module here or it would keep using it.
  r->module = 0;
  r->switchMethod = 0;
  // Pairs each plain number keyword with its field. The keys must be upper case, because the block
  // reader hands the words over that way.
  struct {
    const char* key;
    double* field;
  } const reals[] = {{"EPOCHTIME", &r->epoch},
                     {"MEANMOTIONDOT", &r->meanMotionDot},
                     {"MOTIONDOTDOT", &r->meanMotionDotDot},
                     {"BSTAR", &r->bstar},
                     {"INCLINATION", &r->inclination},
                     {"RIGHTASCENOFNODE", &r->raan},
                     {"ECCENTRICITY", &r->eccentricity},
                     {"ARGOFPERIGEE", &r->argOfPerigee},
                     {"MEANANOMALY", &r->meanAnomaly},
                     {"MEANMOTION", &r->meanMotion}};
  QoVeReadBlock(s, {"MSGP4"}, [&](const std::string& w) {
    if (Msgp4Common(s, w, r, err)) return;
    bool done = false;
    for (const auto& k : reals)
      if (w == k.key) {
        if (!QoVeReadNumber(s, k.key, *k.field)) err = QO_VE_ERR_FILE;
        done = true;
      }
    if (done) return;
    int32_t* whole = w == "IEXP"           ? &r->iexp
                     : w == "IBEXP"        ? &r->ibexp
                     : w == "SWITCHMETHOD" ? &r->switchMethod
                                           : nullptr;
    if (whole) {
      if (!QoVeReadWhole(s, w.c_str(), *whole)) err = QO_VE_ERR_FILE;
    } else if (w == "TLE") {
      QoVeSkipLine(s);
      // a field of the element lines that is none is said with this file's line
      const long first = std::ftell(s);
      ReadText(s, r->line1, QO_VE_TLE_LINE_MAX, "TLE line 1");
      const long second = std::ftell(s);
      ReadText(s, r->line2, QO_VE_TLE_LINE_MAX, "TLE line 2");
      if (!r->line1.empty() && !r->line2.empty() &&
          (!TleLineTakes(s, first, r->line1, 1) || !TleLineTakes(s, second, r->line2, 2)))
        err = QO_VE_ERR_FILE;
    }
  });
  // Set explicitly because a reused record may have been filled as ExternalMSGP4, which sets 1.
  r->external = 0;
  return err;
}

QoErr QoVeMsgp4Save(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  auto* r = static_cast<const QoTMsgp4Elem*>(record);
  std::fprintf(s, "    SSCNumber           %s\n", r->sscNumber.c_str());
  std::fprintf(s, "    StartTime           %s\n", r->startTime.c_str());
  std::fprintf(s, "    StopTime            %s\n", r->stopTime.c_str());
  std::fprintf(s, "    EpochTime           %-15.9lf\n", r->epoch);
  std::fprintf(s, "    MeanMotionDot       %-11.9lf\n", r->meanMotionDot);
  std::fprintf(s, "    MotionDotDot        %-9.6le\n", r->meanMotionDotDot);
  std::fprintf(s, "    IEXP                %-d\n", r->iexp);
  std::fprintf(s, "    BStar               %-9.6le\n", r->bstar);
  std::fprintf(s, "    IBEXP               %-d\n", r->ibexp);
  std::fprintf(s, "    Inclination         %-9.5lf\n", r->inclination);
  std::fprintf(s, "    RightAscenOfNode    %-9.5lf\n", r->raan);
  std::fprintf(s, "    Eccentricity        %-14.12lf\n", r->eccentricity);
  std::fprintf(s, "    ArgOfPerigee        %-9.5lf\n", r->argOfPerigee);
  std::fprintf(s, "    MeanAnomaly         %-8.5lf\n", r->meanAnomaly);
  std::fprintf(s, "    MeanMotion          %-12.9lf\n", r->meanMotion);
  std::fprintf(s, "    TimeStep            %s\n", QoUtStrExactNumber("%lf", r->timeStep).c_str());
  SaveModule(s, r);
  std::fprintf(s, "    SwitchMethod        %d\n", r->switchMethod);
  // Each element line is written from the first column on a line of its own, since TLE fields are
  // found by column and the loader reads whole lines.
  if (!r->line1.empty() && !r->line2.empty())
    std::fprintf(s, "    TLE\n%s\n%s\n", r->line1.c_str(), r->line2.c_str());
  // A stream's error mark stays set once a write fails, so this single test covers all the prints
  // above.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

QoErr QoVeExtMsgp4Load(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  QoTMsgp4Elem* r = Record<QoTMsgp4Elem>(record, err);
  if (!r) return err;
  r->module = 0;
  QoVeReadBlock(s, {"EXTERNALMSGP4"}, [&](const std::string& w) {
    if (Msgp4Common(s, w, r, err)) return;
    if (w == "EXTERNALTLE") {
      std::string name = QoUtStrReadLine(s);
      QoErr e = 0;
      // A file that is not found leaves the old externalFile and does not set err. The text found
      // belongs to this function, so it is copied into the record and then released with
      // QoMMemFree.
      char* full = QoVeFindTleFile(QoVeLoadContext().objectPath.c_str(), name.c_str(), e);
      if (full) {
        r->externalFile = full;
        QoVeCutText(r->externalFile, 1023, "ExternalTLE");
        QoErr fe;
        QoMMemFree(full, fe);
      }
    }
  });
  r->external = 1;
  return err;
}

QoErr QoVeExtMsgp4Save(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  auto* r = static_cast<const QoTMsgp4Elem*>(record);
  if (!r->externalFile.empty()) {
    // the bare name when the element-set folders will find it again
    const char* name = r->externalFile.c_str();
    const char* obj = QoVeSaveContext().objectPath.c_str();
    // Msgp4DB is tried before Database, and the first folder that holds the file decides. With
    // "/db/sat.tle" in the record and "/db" answered, "sat.tle" is written; when neither folder
    // has it, the full path is. Both forms point into the record's own string, so `name` stays
    // valid for the print.
    for (const char* msg : {"Msgp4DB", "Database"}) {
      QoErr e = 0;
      auto dir = reinterpret_cast<const char*>(ExecFirst(obj, QO_UPLOCAL, msg, 0, e));
      if (e || !dir || !*dir) continue;
      std::string candidate = std::string(dir) + "/" + BaseName(r->externalFile);
      if (Readable(candidate)) {
        name = BaseName(r->externalFile);
        break;
      }
    }
    std::fprintf(s, "    ExternalTLE         %s\n", name);
  }
  std::fprintf(s, "    SSCNumber           %s\n", r->sscNumber.c_str());
  std::fprintf(s, "    StartTime           %s\n", r->startTime.c_str());
  std::fprintf(s, "    StopTime            %s\n", r->stopTime.c_str());
  std::fprintf(s, "    TimeStep            %s\n", QoUtStrExactNumber("%lf", r->timeStep).c_str());
  SaveModule(s, r);
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

void QoVeFreeExternalData(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTVeExtEphem*>(record);
}

// The strings are copied in full, so the copy can be freed on its own. The holder is written only
// on success, and whatever it held before is not freed.
void QoVeExtEphemCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) {
    NullArg("QoVeOrbOps", __LINE__, err);
    return;
  }
  auto* c = new (std::nothrow) QoTVeExtEphem(*static_cast<const QoTVeExtEphem*>(record));
  if (!c) {
    err = 13;
    return;
  }
  *copy = c;
}

// Reads the format and file name, settles the full name, then has the object load the points
// through a message. Without both a format and a file name nothing is loaded, and that is no
// error.
QoErr QoVeExtEphemLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  QoTVeExtEphem* r = Record<QoTVeExtEphem>(record, err);
  if (!r) return err;
  const QoTVeLoadContext& ctx = QoVeLoadContext();
  bool gotName = false;
  QoVeReadBlock(s, {"PYXEXTERNAL", "EXTERNALARC"}, [&](const std::string& w) {
    if (w == "FORMAT") {
      // Read without upper-casing, because the word becomes part of the message name further down.
      r->format = QoVeReadWord(s);
    } else if (w == "FILENAME") {
      std::string name = QoUtStrReadLine(s);
      if (name.empty()) return;
      // The extension test looks at the last part of the path only: "arc" becomes "arc.e",
      // "arc.txt" stays, and "v1.2/arc" becomes "v1.2/arc.e" although its folder has a dot. The
      // first test catches a name that ends in a separator.
      if (BaseName(name) == name.c_str() + name.size() || !std::strchr(BaseName(name), '.'))
        name += ".e";
      // the vehicle's folder first, then the database folder; a name found in neither is
      // still taken relative to the vehicle's folder, never to the working folder
      std::string found, asked = name;
      found = QoDbFileFind(ctx.objectPath.c_str(), 0, 0, nullptr, nullptr, asked, ctx.dir.c_str());
      if (found.empty()) {
        // Filled again from `name`, so that the second search starts from the same text as the
        // first.
        asked = name;
        found =
            QoDbFileFind(ctx.objectPath.c_str(), 1, 0, nullptr, nullptr, asked, ctx.dir.c_str());
      }
      r->fileName = found.empty() ? QoVeResolveFileName(name.c_str()) : found;
      gotName = true;
    }
  });
  if (r->format.empty() || !gotName) return err;
  // The format picks the handler: "PyxPL" sends "LoadPyxPLEphem".
  const std::string msg = "Load" + r->format + "Ephem";
  const std::string& full = r->fileName;
  const size_t cut = full.find_last_of("\\/");
  const std::string base = cut == std::string::npos ? full : full.substr(cut + 1);
  QoErr e = 0;
  // The folder of the settled name is tried first: "/a/b/arc.e" is sent as "/a/b" and "arc.e". If
  // that fails, the same base name is tried in the vehicle's folder below, and only a failure
  // there is posted. The argument holds bare pointers, so `dir` and `base` must outlive the call.
  if (cut != std::string::npos) {
    const std::string dir = full.substr(0, cut);
    QoTVeEphemFileArg arg{dir.c_str(), base.c_str()};
    ExecFirst(ctx.objectPath.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&arg), e);
    if (!e) return err;
  }
  QoTVeEphemFileArg arg{ctx.dir.c_str(), base.c_str()};
  e = 0;
  ExecFirst(ctx.objectPath.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&arg), e);
  if (e) {
    std::string text =
        "For object " + ctx.objectPath + ",\ncannot open external ephemeris file: " + r->fileName;
    QoErr pe;
    QoUtErrorPost(QO_VE_ERR_NULL, text.c_str(), 0, 1, pe);
    // The caller gets the handler's own code from the second try, not the code used for the post.
    err = e;
  }
  return err;
}

QoErr QoVeExtEphemSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  auto* r = static_cast<const QoTVeExtEphem*>(record);
  std::fprintf(s, "    Format              %s\n", r->format.c_str());
  if (!r->fileName.empty()) {
    // Writes the relative name when one is answered and the full name otherwise.
    const char* rel = QoDbFileRelName(QoVeSaveContext().objectPath.c_str(), 1, 0, nullptr, nullptr,
                                      r->fileName.c_str());
    std::fprintf(s, "    Filename            %s\n", rel ? rel : r->fileName.c_str());
  }
  if (r->exportFlag && !r->fileName.empty()) {
    // the vehicle being saved writes its points to the file it names
    const std::string& obj = QoVeSaveContext().objectPath;
    QoErr e = 0;
    // The record has no link to its vehicle, so the vehicle is looked up by the path of the object
    // being saved; with an empty path no points are written.
    auto* veh =
        obj.empty() ? nullptr : reinterpret_cast<QoTVehicle*>(QoUtGetInstData(obj.c_str(), e));
    if (veh) QoVeWriteEphemFile(obj.c_str(), veh, r->fileName.c_str(), e);
  }
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

// ---- DeadReckon

void QoVeFreeDeadReckonData(void* record, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTVeDeadReckon*>(record);
  if (!r) return;
  // The list has to go before the record, which holds the only pointer to it used here.
  if (r->segments) QoUtListDestroy(r->segments, err);
  delete r;
}

int QoVeDeadReckonCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  // The start times are put into two temporary element sets so that both kinds of record sort by
  // one rule. A null on either side counts as equal.
  QoTVeOrbitElem x, y;
  x.startTime = static_cast<const QoTVeDeadReckon*>(a)->startTime;
  y.startTime = static_cast<const QoTVeDeadReckon*>(b)->startTime;
  return QoVeOrbitElemCompare(&x, &y);
}

void QoVeDeadReckonCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) {
    NullArg("QoVeOrbOps", __LINE__, err);
    return;
  }
  auto* src = static_cast<const QoTVeDeadReckon*>(record);
  auto* c = new (std::nothrow) QoTVeDeadReckon(*src);
  if (!c) {
    err = 13;
    return;
  }
  // The copy constructor has just copied the list pointer. It must be cleared before anything can
  // fail, or freeing the unfinished copy would destroy the source's list.
  c->segments = nullptr;
  if (src->segments) {
    c->segments =
        QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, err);
    QoErr e = 0;
    const int32_t n = c->segments ? QoUtListNumEntries(src->segments, e) : 0;
    for (int32_t k = 1; k <= n && !err; ++k) {
      auto* seg = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(k, src->segments, e));
      // Made with QoMMemNew like the segments read from a file, because both end up in lists
      // created with the same free function.
      auto* dup = QoMMemNew<QoTDeadReckonSeg>(err);
      if (!dup) break;
      *dup = *seg;
      QoUtListAddEntry(dup, c->segments, err);
    }
  }
  // An unfinished copy is dropped whole and the holder stays untouched. The release reports into
  // its own code so that the first error survives.
  if (err) {
    QoErr fe;
    QoVeFreeDeadReckonData(c, fe);
    return;
  }
  *copy = c;
}

QoTDeadReckonSeg* QoVeDeadReckonSegLoad(FILE* s, double offset, QoErr& err) {
  err = 0;
  auto* seg = QoMMemNew<QoTDeadReckonSeg>(err);
  if (!seg) return nullptr;
  // a value that is no number is said with its place; the segment keeps what it held
  auto three = [&](const char* keyword, double* v) {
    if (!QoVeReadNumbers(s, keyword, v, 3)) err = QO_VE_ERR_FILE;
  };
  // QoVeReadBlock returns alike at END and at the end of the file; this loop keeps them apart,
  // because a segment cut off by the end of the file must be dropped.
  for (;;) {
    std::string w = QoVeReadUpperWord(s);
    if (w.empty()) {
      // cut off by the end of the file: nothing is added
      QoErr fe;
      QoMMemFree(seg, fe);
      return nullptr;
    }
    if (w[0] == '#') {
      QoVeSkipLine(s);
    } else if (w == "END") {
      if (QoVeReadUpperWord(s) == "DEADRECKONING") break;
    } else if (w == "NOTACTIVE") {
      seg->endFlag = 1;
    } else if (w == "EPOCH") {
      // The file counts from its own scenario epoch and the segment from the current one: with an
      // offset of 3600, "Epoch 120" is stored as 3720. The old time is shifted back first, so that
      // a refusal quotes the kept value in the file's terms.
      double t = seg->time - offset;
      if (QoVeReadNumber(s, "EPOCH", t))
        seg->time = t + offset;
      else
        err = QO_VE_ERR_FILE;
    } else if (w == "ALGORITHM") {
      if (!QoVeReadWhole(s, "ALGORITHM", seg->algorithm)) err = QO_VE_ERR_FILE;
    } else if (w == "POSITION") {
      three("POSITION", seg->position);
    } else if (w == "VELOCITY") {
      three("VELOCITY", seg->velocity);
    } else if (w == "ACCELERATION") {
      three("ACCELERATION", seg->acceleration);
    } else if (w == "EULERANGLES") {
      three("EULERANGLES", seg->orientation);
    } else if (w == "ANGVELOCITY") {
      three("ANGVELOCITY", seg->angVelocity);
    }
  }
  // The initialisation writes err too, so a refused value is set aside and put back when it
  // succeeds; its own error takes precedence. The segment is returned in either case, so a caller
  // must test the pointer, not err, to know whether it has one to keep.
  const QoErr refused = err;
  QoAsDeadReckonInit(seg, err);
  if (!err) err = refused;
  return seg;
}

QoErr QoVeDeadReckonLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  QoTVeDeadReckon* r = Record<QoTVeDeadReckon>(record, err);
  if (!r) return err;
  // A reused record gives up its old segments, so loading twice does not add them up. A new list
  // is sorted, so the blocks may come in any order.
  if (r->segments)
    QoUtListClear(r->segments, err);
  else
    r->segments =
        QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, err);
  if (err) return err;
  // Passed to each segment as it is read, so ScenarioEpoch has to stand before the segment blocks,
  // where the save puts it. Without it the times are taken as they stand.
  double offset = 0.0;
  QoVeReadBlock(s, {"DEADRECKON"}, [&](const std::string& w) {
    if (SpanKeywords(s, w, r, err)) return;
    if (w == "TIMECONSTANT") {
      if (!QoVeReadNumber(s, "TIMECONSTANT", r->timeConstant)) err = QO_VE_ERR_FILE;
    } else if (w == "MAXENTRIES") {
      if (!QoVeReadWhole(s, "MAXENTRIES", r->maxEntries)) err = QO_VE_ERR_FILE;
    } else if (w == "SCENARIOEPOCH") {
      bool isDate = true;
      std::string t = QoVeReadDateLine(s, "SCENARIOEPOCH", isDate);
      QoErr e = 0;
      // An empty text passes as a date, so the conversion needs its own error code: the offset
      // changes only when the conversion succeeds.
      const double v = isDate ? QoVeDateToEpSecWithin(t, 1e300, e) : 0.0;
      if (!isDate)
        err = QO_VE_ERR_FILE;
      else if (!e)
        offset = v;
    } else if (w == "BEGIN") {
      // any other sub-block is dropped and its keywords read at this level
      if (QoVeReadUpperWord(s) != "DEADRECKONING") return;
      QoErr e = 0;
      QoTDeadReckonSeg* seg = QoVeDeadReckonSegLoad(s, offset, e);
      // A segment with a refused value marks the load as faulty but is still added, with the old
      // value in that field.
      if (e == QO_VE_ERR_FILE) err = e;
      if (seg) QoUtListAddEntry(seg, r->segments, e);
    }
  });
  return err;
}

QoErr QoVeDeadReckonSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  auto* r = static_cast<const QoTVeDeadReckon*>(record);
  std::fprintf(s, "    StartTime           %s\n", r->startTime.c_str());
  std::fprintf(s, "    StopTime            %s\n", r->stopTime.c_str());
  std::fprintf(s, "    TimeStep            %s\n", QoUtStrExactNumber("%lf", r->timeStep).c_str());
  std::fprintf(s, "    TimeConstant        %s\n",
               QoUtStrExactNumber("%lf", r->timeConstant).c_str());
  std::fprintf(s, "    MaxEntries          %d\n", r->maxEntries);
  QoErr e = 0;
  // The segment times below are written unshifted, so the epoch they count from must go with them;
  // the loader uses it to move them to another scenario's epoch.
  auto epoch = reinterpret_cast<const char*>(
      ExecFirst(QoVeSaveContext().objectPath.c_str(), QO_UPLOCAL, "Epoch", 0, e));
  std::fprintf(s, "    ScenarioEpoch       %s\n\n", !e && epoch ? epoch : "");
  const int32_t n = r->segments ? QoUtListNumEntries(r->segments, e) : 0;
  for (int32_t k = 1; k <= n; ++k) {
    auto* g = static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(k, r->segments, e));
    if (!g) continue;
    auto line = [&](const char* key, const double* v) {
      std::fprintf(s, "        %-16s%16.12le  %16.12le  %16.12le\n", key, v[0], v[1], v[2]);
    };
    std::fprintf(s, "    Begin DeadReckoning\n");
    if (g->endFlag) std::fprintf(s, "        NotActive\n");
    std::fprintf(s, "        Algorithm       %d\n", g->algorithm);
    std::fprintf(s, "        Epoch           %-15.9lf\n", g->time);
    line("Position", g->position);
    // Only the vectors listed for the algorithm are written. Number 1 gives Position and
    // EulerAngles, 2 adds Velocity, and 4 gives all five lines. A vector left out here is not
    // restored by a later load.
    if (g->algorithm != 1) line("Velocity", g->velocity);
    const int a = g->algorithm;
    if (a == 4 || a == 5 || a == 8 || a == 9) line("Acceleration", g->acceleration);
    line("EulerAngles", g->orientation);
    if (a == 3 || a == 4 || a == 7 || a == 8) line("AngVelocity", g->angVelocity);
    // The name must be exactly this word: QoVeDeadReckonSegLoad closes a segment on nothing else
    // and would read on into the next one.
    std::fprintf(s, "    End DeadReckoning\n");
  }
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}
