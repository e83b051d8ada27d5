// The VehiclePath block: central body, available interval, element-set file selection,
// pass definition, and one block per element set read and written by the path's row.
#include "objects/vehicles/paths/QoVePathBlock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "platform/PxPath.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// The two source names go with the null and file errors posted while reading and while writing a
// block.
constexpr char kLoadSrc[] = "QoVeLoad";
constexpr char kSaveSrc[] = "QoVeSave";
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The post gets its own error variable, so the caller's err ends as QO_VE_ERR_NULL whatever
// posting leaves in e.
void PostNull(const char* src, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, src, line, 0, e);
  err = QO_VE_ERR_NULL;
}

// Reads the word after END; true when it names the block.
bool EndsBlock(FILE* f, const char* block) {
  // End of file counts as the end of the block, so a file cut short stops the reading loops. When
  // another name follows END, that name is consumed and the caller reads on, which is how the END
  // of a nested block is passed over.
  std::string w;
  if (!QoDbReadWord(f, w)) return true;
  return QoDbUpper(w) == block;
}

// UTCG text to epoch seconds; false when it is not a date.
bool DateToEpSec(const std::string& text, double& out) {
  // `out` is written only on success. Callers rely on this: they pass the field itself and it
  // keeps its old value when the text is no date.
  QoErr e = 0;
  double* v = QoUtDateFromTextUTCG(text.c_str(), e);
  if (e || !v) return false;
  out = *v;
  return true;
}

// The date line after a keyword; one that is no date is said with the file, line and keyword
// (an empty one too unless `emptyOk`), and `out` keeps its value.
bool ReadDate(FILE* f, const std::string& keyword, double& out, bool emptyOk, const char* kept) {
  // The position is taken before the rest of the line is consumed, so that the message points at
  // the line of the keyword and not at the one after it.
  const long at = std::ftell(f);
  const std::string text = QoUtStrReadLine(f);
  if (DateToEpSec(text, out)) return true;
  // With emptyOk, a line of blanks, tabs or a carriage return fails quietly: false comes back and
  // nothing is posted.
  if (emptyOk && text.find_first_not_of(" \t\r") == std::string::npos) return false;
  const std::string said =
      QoDbStreamPlaceAt(f, at) + ": " + keyword + " '" + text + "' is no date; " + kept;
  QoErr e = 0;
  QoUtErrorPost(QO_VE_ERR_FILE, said.c_str(), 0, 0, e);
  return false;
}

std::string EpSecToDate(double t) {
  // The buffer starts zeroed, so a conversion that writes nothing gives an empty text.
  char buf[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateToTextUTCG(&t, buf, e);
  return buf;
}

// The scenario epoch in epoch seconds as the object is answered it; 0 when none.
double ScenarioEpochSec(const char* objectPath) {
  // No object, no answer and an unreadable date all give 0, so callers cannot tell them from an
  // epoch at second 0.
  if (!objectPath) return 0.0;
  QoErr e = 0;
  auto* text = reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, "Epoch", 0, e));
  double t = 0.0;
  if (!e && text) DateToEpSec(text, t);
  return t;
}

// Asks the object for a folder by message name. A null path, an error or a null answer gives an
// empty text, which callers take as no such folder.
std::string AskDir(const char* objectPath, const char* message) {
  if (!objectPath) return {};
  QoErr e = 0;
  auto* d = reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, message, 0, e));
  return (!e && d) ? std::string(d) : std::string();
}

QoTList* RowsFor(const QoTVehicle* veh) {
  // An empty path in the load context is passed on as null. When no list is answered, the rows
  // come from the path's central body, so the body has to be set before this is called.
  QoTList* rows = QoVePropagatorList(
      QoVeLoadContext().objectPath.empty() ? nullptr : QoVeLoadContext().objectPath.c_str());
  if (!rows && veh->path.ephem.cb) rows = veh->path.ephem.cb->PathGenerators;
  return rows;
}

// Gives the plain memory release the signature of a row's free function, for rows that bring none
// of their own.
void PlainFree(void* data, QoErr& err) { QoMMemFree(data, err); }

}  // namespace

QoTPassDefn* QoVePassDefnNew(QoErr& err) { return QoMMemNew<QoTPassDefn>(err); }

// ---- Interval

void QoVeLoadInterval(FILE* f, QoTUtInterval* iv, QoErr& err) {
  // Each time is read on its own: a missing or unreadable StartTime leaves iv->start as the caller
  // had it, while StopTime can still be set. Other words are skipped up to END Interval or the end
  // of the file.
  err = 0;
  if (!f || !iv) {
    PostNull(kLoadSrc, __LINE__, err);
    return;
  }
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (EndsBlock(f, "INTERVAL")) return;
    } else if (u == "STARTTIME" || u == "STOPTIME") {
      ReadDate(f, u, u == "STARTTIME" ? iv->start : iv->stop, false, "the interval keeps its time");
    }
  }
}

void QoVeSaveInterval(FILE* f, const QoTUtInterval* iv, QoErr& err) {
  err = 0;
  if (!f || !iv) {
    PostNull(kSaveSrc, __LINE__, err);
    return;
  }
  std::fprintf(f, "\n    BEGIN Interval\n\n");
  std::fprintf(f, "         StartTime            %s\n", EpSecToDate(iv->start).c_str());
  std::fprintf(f, "         StopTime             %s\n", EpSecToDate(iv->stop).c_str());
  std::fprintf(f, "\n    END Interval\n\n");
}

// ---- TLESelection

char* QoVeFindTleFile(const char* objectPath, const char* fileName, QoErr& err) {
  err = 0;
  if (!fileName) {
    PostNull(kLoadSrc, __LINE__, err);
    return nullptr;
  }
  const std::string given = fileName;
  std::string chosen;
  // The order of the folders decides which of several files of the same name is taken: first the
  // Msgp4DB folder, then the folder of the load context, then the Database folder. The search
  // stops at the first hit.
  const std::string dirs[] = {AskDir(objectPath, "Msgp4DB"), QoVeLoadContext().dir,
                              AskDir(objectPath, "Database")};
  for (const std::string& d : dirs) {
    if (d.empty()) continue;
    std::string cand = d + "/" + given;
    int32_t kind = 0;
    // Being readable is not enough; the kind reported has to be 1 as well, here and in the last
    // check below.
    if (QoUtFileIsReadable(cand.c_str(), &kind) && kind == 1) {
      chosen = cand;
      break;
    }
  }
  // Only when no folder has the file is the name resolved by the general file rules. That result
  // is not trusted yet and goes through the same check before it is returned as new text, which
  // the caller owns.
  if (chosen.empty()) chosen = QoVeResolveFileName(fileName);
  int32_t kind = 0;
  if (QoUtFileIsReadable(chosen.c_str(), &kind) && kind == 1) return QoDbNewText(chosen, err);
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_FILE, kLoadSrc, __LINE__, 0, e);
  QoUtErrorPost(QO_VE_ERR_FILE, chosen.c_str(), 0, 0, e);
  QoUtErrorPost(QO_VE_ERR_FILE, "TLE file not found/readable - Must be in MSGP4 directory.", 0, 0,
                e);
  err = QO_VE_ERR_FILE;
  return nullptr;
}

// Fills an existing selection, so a setting whose keyword is absent keeps the value it came with.
// Keywords are compared in upper case, and unknown words are skipped.
void QoVeLoadTleSelection(FILE* f, QoTVeTleSelection* sel, QoErr& err) {
  err = 0;
  if (!f || !sel) {
    PostNull(kLoadSrc, __LINE__, err);
    return;
  }
  std::string w, v;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (EndsBlock(f, "TLESELECTION")) return;
    } else if (u == "FILESEL" || u == "APPLYTOALL") {
      if (QoDbReadWord(f, v)) (u == "FILESEL" ? sel->fileSel : sel->applyToAll) = QoDbYesWord(v);
    } else if (u == "SELTYPE" || u == "MAXTLE" || u == "SWITCHMETHOD" || u == "ONLINEMAXDAYS") {
      // a value that is no whole number is said with its place and the setting kept
      QoVeReadWhole(f, u.c_str(),
                    u == "SELTYPE"        ? sel->selType
                    : u == "MAXTLE"       ? sel->maxTle
                    : u == "SWITCHMETHOD" ? sel->switchMethod
                                          : sel->onlineMaxDays);
    } else if (u == "FILENAME") {
      const std::string name = QoUtStrReadLine(f);
      // The old name is freed before the new one is stored, since the record owns it. A file that
      // is not found leaves fileName null; its error stays in fe, so the rest of the selection is
      // still read and err stays 0.
      QoErr e = 0, fe = 0;
      QoMMemFree(sel->fileName, e);
      sel->fileName = QoVeFindTleFile(QoVeLoadContext().objectPath.c_str(), name.c_str(), fe);
    } else if (u.compare(0, 11, "ONLINESTART") == 0 || u.compare(0, 10, "ONLINESTOP") == 0) {
      const bool start = u.compare(0, 11, "ONLINESTART") == 0;
      ReadDate(f, start ? "ONLINESTART" : "ONLINESTOP", start ? sel->onlineStart : sel->onlineStop,
               true, "the selection keeps its time");
    }
  }
}

void QoVeSaveTleSelection(FILE* f, const char* objectPath, const QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) {
    PostNull(kSaveSrc, __LINE__, err);
    return;
  }
  // A vehicle without a selection writes no block, and err stays 0.
  const QoTVeTleSelection* s = veh->tleSel;
  if (!s) return;
  std::fprintf(f, "\n    BEGIN TLESelection\n\n");
  std::fprintf(f, "         FileSel              %s\n", s->fileSel ? "True" : "False");
  std::fprintf(f, "         SelType              %d\n", s->selType);
  std::fprintf(f, "         MaxTLE               %d\n", s->maxTle);
  if (s->fileName && *s->fileName) {
    // A file of the element-set or database folder is written by its name alone.
    std::string full = s->fileName;
    size_t slash = full.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash);
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    // Compares folders in native form with trailing slashes removed from the asked one, so a
    // Msgp4DB answer of /data/tle/ matches a file /data/tle/a.txt, and just a.txt is written. A
    // file name without a folder never matches and is written as it stands.
    auto same = [&](const std::string& d) {
      if (d.empty() || dir.empty()) return false;
      std::string a = pyx::platform::toNative(d), b = pyx::platform::toNative(dir);
      while (a.size() > 1 && a.back() == '/') a.pop_back();
      return a == b;
    };
    // The bare name can be found again because QoVeFindTleFile looks in both of these folders. A
    // file from anywhere else needs its full text.
    const bool inDb = same(AskDir(objectPath, "Msgp4DB")) || same(AskDir(objectPath, "Database"));
    std::fprintf(f, "         Filename             %s\n", inDb ? name.c_str() : full.c_str());
  }
  std::fprintf(f, "         ApplyToAll              %s\n", s->applyToAll ? "True" : "False");
  std::fprintf(f, "         SwitchMethod               %d\n", s->switchMethod);
  std::fprintf(f, "        OnlineStart               %s\n", EpSecToDate(s->onlineStart).c_str());
  std::fprintf(f, "        OnlineStop                %s\n", EpSecToDate(s->onlineStop).c_str());
  std::fprintf(f, "        OnlineMaxDays             %d\n", s->onlineMaxDays);
  std::fprintf(f, "\n    END TLESelection\n");
}

// ---- PassDefn

namespace {

// Reads the Periods lines up to END; answers a word that ended them early (a non-number),
// to be read as the next keyword, or empty.
std::string ReadPeriods(FILE* f, QoTPassDefn* d, double offset) {
  // A Periods list replaces the earlier one instead of adding to it. The new list is created with
  // QoUtIntervalFree, so the intervals added below belong to it.
  QoErr e = 0;
  if (d->periodList) QoUtListDelete(d->periodList, e);
  d->periodList = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  std::string w, a, b;
  while (QoDbNextWord(f, w)) {
    if (QoDbUpper(w) == "END") {
      // The name has to be consumed here, or the caller would read it as the next keyword.
      QoDbReadWord(f, w);  // the name of the list
      return {};
    }
    double number = 0.0, start = 0.0, stop = 0.0;
    // A line is a number, a start and a stop. The number is only checked and not stored; the list
    // orders the intervals by its compare function, and saving numbers them again from 1.
    if (!QoVeParseNumber(w, number) || !QoDbReadWord(f, a) || !QoVeParseNumber(a, start) ||
        !QoDbReadWord(f, b) || !QoVeParseNumber(b, stop)) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Pass periods end at \"%s\", which is not a number (%s).", w.c_str(),
                  QoDbStreamPlace(f).c_str());
      // Only a first word that is no number goes back to the caller. If the list lacks its END and
      // DisplayScheme follows, that word is returned and still read as a keyword. When the first
      // word was a number and a time failed, nothing is returned.
      return QoVeParseNumber(w, number) ? std::string() : w;
    }
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv) return {};
    iv->start = start + offset;
    iv->stop = stop + offset;
    QoUtListAddEntry(iv, d->periodList, e);
  }
  return {};
}

}  // namespace

// Reads keywords into an existing pass definition. Break, CoordSystem and DisplayScheme go back to
// fixed defaults first; the other fields keep their values unless a keyword sets them.
void QoVeLoadPassDefn(FILE* f, QoTPassDefn* d, QoErr& err) {
  err = 0;
  if (!f || !d) {
    PostNull(kLoadSrc, __LINE__, err);
    return;
  }
  const char* obj =
      QoVeLoadContext().objectPath.empty() ? nullptr : QoVeLoadContext().objectPath.c_str();
  const double scenEpoch = ScenarioEpochSec(obj);
  // Stays 0 until a readable ScenarioEpoch is met, so that keyword has to come before Periods to
  // have an effect. QoVeSavePassDefn writes them in this order.
  double offset = 0.0;
  d->breakNode = 0;
  d->coordSystem = 0;
  d->displayScheme = 2;
  std::string w, v, pending;
  for (;;) {
    // A word handed back by ReadPeriods is used before the next one is read from the file, so the
    // keyword that ended the list is not lost.
    if (!pending.empty()) {
      w = pending;
      pending.clear();
    } else if (!QoDbNextWord(f, w)) {
      return;
    }
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (EndsBlock(f, "PASSDEFN")) return;
      continue;
    }
    // Gives the value in upper case, or an empty text at the end of the file. A value that matches
    // none of the choices leaves the field as it is.
    auto word = [&]() { return QoDbReadWord(f, v) ? QoDbUpper(v) : std::string(); };
    if (u == "BREAK") {
      const std::string x = word();
      if (x == "ASCENDING")
        d->breakNode = 1;
      else if (x == "DESCENDING")
        d->breakNode = 0;
    } else if (u == "COORDSYSTEM") {
      const std::string x = word();
      if (x == "INERTIAL")
        d->coordSystem = 1;
      else if (x == "FIXED")
        d->coordSystem = 0;
    } else if (u == "LATITUDE") {
      // The file holds degrees and the record radians. The current value is converted first so
      // that the reader starts from it, and the field is assigned only when a number was read.
      double deg = d->latitude / kDegToRad;
      if (QoVeReadNumber(f, "LATITUDE", deg)) d->latitude = deg * kDegToRad;
    } else if (u == "DISPLAYFLAG") {
      const std::string x = word();
      if (x == "BOTH")
        d->displayFlag = 0;
      else if (x == "ASCENDING")
        d->displayFlag = 1;
      else if (x == "DESCENDING")
        d->displayFlag = 2;
      else if (x == "NEITHER")
        d->displayFlag = 3;
    } else if (u == "FIRSTPASS" || u == "RANGEFIRSTPASS" || u == "RANGELASTPASS") {
      QoVeReadWhole(f, u.c_str(),
                    u == "FIRSTPASS"        ? d->firstPass
                    : u == "RANGEFIRSTPASS" ? d->rangeFirstPass
                                            : d->rangeLastPass);
    } else if (u == "MAINTAINPASSNUM") {
      const std::string x = word();
      if (x == "YES")
        d->maintainPassNum = 1;
      else if (x == "NO")
        d->maintainPassNum = 0;
    } else if (u == "DISPLAYSCHEME") {
      const std::string x = word();
      if (x == "ALLEPHEMERIS")
        d->displayScheme = 0;
      else if (x == "BYPERIOD")
        d->displayScheme = 1;
      else if (x == "BYPASS")
        d->displayScheme = 2;
    } else if (u == "RANGEFLAG") {
      // Another keyword for the same field as DisplayScheme: ShowAll equals AllEphemeris and
      // ShowRange equals ByPass. If both keywords appear, the later one wins.
      const std::string x = word();
      if (x == "SHOWALL")
        d->displayScheme = 0;
      else if (x == "SHOWRANGE")
        d->displayScheme = 2;
    } else if (u == "SCENARIOEPOCH") {
      double t = 0.0;
      // Periods count from the epoch in the file, so they are shifted to the present one. With the
      // file's epoch at 86400 and the scenario's at 0, the offset is 86400, and a period from 0 to
      // 5400 is stored as 86400 to 91800.
      if (ReadDate(f, u, t, true, "the periods keep the scenario's epoch")) offset = t - scenEpoch;
    } else if (u == "PASSES") {
      QoErr e = 0;
      if (d->passList) QoUtListDelete(d->passList, e);
      // Only an empty list is made here. The END Passes that follows is taken by the END branch
      // above, which reads on because the name is not PassDefn.
      d->passList = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    } else if (u == "PERIODS") {
      pending = ReadPeriods(f, d, offset);
    }
  }
}

void QoVeSavePassDefn(FILE* f, const char* objectPath, const QoTPassDefn* d, QoErr& err) {
  err = 0;
  if (!f || !d) {
    PostNull(kSaveSrc, __LINE__, err);
    return;
  }
  std::fprintf(f, "\nBEGIN PassDefn\n\n");
  // Values outside the known choices are left out here and below, instead of being written as a
  // wrong word. On loading, a missing Break then reads as Descending.
  if (d->breakNode == 1)
    std::fprintf(f, "    Break               Ascending\n");
  else if (d->breakNode == 0)
    std::fprintf(f, "    Break               Descending\n");
  if (d->coordSystem == 0)
    std::fprintf(f, "    CoordSystem         Fixed\n");
  else if (d->coordSystem == 1)
    std::fprintf(f, "    CoordSystem         Inertial\n");
  std::fprintf(f, "    Latitude            %16.12le\n", d->latitude * kRadToDeg);
  static const char* const kFlags[] = {"Both", "Ascending", "Descending", "Neither"};
  // The range check also guards the index into the table, whose order has to match the numbers
  // QoVeLoadPassDefn assigns. The same holds for kSchemes below.
  if (d->displayFlag >= 0 && d->displayFlag <= 3)
    std::fprintf(f, "    DisplayFlag         %s\n", kFlags[d->displayFlag]);
  std::fprintf(f, "    FirstPass           %d\n", d->firstPass);
  if (d->maintainPassNum == 1)
    std::fprintf(f, "    MaintainPassNum     Yes\n");
  else if (d->maintainPassNum == 0)
    std::fprintf(f, "    MaintainPassNum     No\n");
  std::fprintf(f, "    RangeFirstPass      %d\n", d->rangeFirstPass);
  std::fprintf(f, "    RangeLastPass       %d\n", d->rangeLastPass);
  static const char* const kSchemes[] = {"AllEphemeris", "ByPeriod", "ByPass"};
  if (d->displayScheme >= 0 && d->displayScheme <= 2)
    std::fprintf(f, "    DisplayScheme       %s\n", kSchemes[d->displayScheme]);
  QoErr e = 0;
  // The epoch is written as the text the object answers. The periods below are written unshifted,
  // as they count from this epoch; loaded under the same epoch, their offset comes out as 0.
  auto* epoch =
      objectPath ? reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, "Epoch", 0, e))
                 : nullptr;
  std::fprintf(f, "    ScenarioEpoch       %s\n", (!e && epoch) ? epoch : EpSecToDate(0.0).c_str());
  if (d->passList && QoUtListNumEntries(d->passList, e) > 0)
    std::fprintf(f, "    Passes\n    END Passes\n");
  const int32_t n = d->periodList ? QoUtListNumEntries(d->periodList, e) : 0;
  if (n > 0) {
    std::fprintf(f, "    Periods\n");
    // List entries are counted from 1, and the same number is written as the first word of the
    // line that ReadPeriods expects.
    for (int32_t i = 1; i <= n; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, d->periodList, e));
      std::fprintf(f, "        %d %.5f %.5f\n", i, iv->start, iv->stop);
    }
    std::fprintf(f, "    END Periods\n");
  }
  std::fprintf(f, "END PassDefn\n");
}

// ---- VehiclePath

QoWord QoVeLoadVehiclePath(FILE* f, QoWord data, QoErr& err) {
  // Returns the record it was given even when err is set, and 0 only for a null file or record. A
  // failing block does not stop the reading: err keeps the last failure of a propagator block,
  // while errors of the other blocks stay in local variables.
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!f || !veh) {
    PostNull(kLoadSrc, __LINE__, err);
    return 0;
  }
  QoTVePath& p = veh->path;
  QoErr e = 0;
  // Has to come before RowsFor, which falls back on the rows of this body.
  if (!p.ephem.cb) p.ephem.cb = QoAsCbGetDefault(e);
  QoTList* rows = RowsFor(veh);
  bool firstBlock = true;
  // the propagator whose records the element-set list holds: its compare and free functions
  // take only records of its kind
  const QoTPropagator* listRow = nullptr;
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (EndsBlock(f, "VEHICLEPATH")) break;
    } else if (u == "BEGIN") {
      // BEGIN itself is skipped; the word after it comes round as the next keyword and selects the
      // branch.
      continue;
    } else if (u == "CENTRALBODY") {
      std::string name;
      if (!QoDbReadWord(f, name)) break;
      QoErr fe = 0;
      QoTAsCentBody* cb = QoAsCbFind(name.c_str(), fe);
      if (!cb) {
        // Said plainly, so that a misspelt body does not go unnoticed: the reader, the body
        // named, and what the path uses instead.
        QoUtErrorPost(QO_VE_ERR_NO_BODY, kLoadSrc, __LINE__, name.c_str(),
                      "Central body not found; the path uses the default central body.");
        cb = QoAsCbGetDefault(fe);
      }
      p.ephem.cb = cb;
    } else if (u == "INTERVAL") {
      // The old interval is dropped first, so a time missing from the block does not survive from
      // an earlier load.
      QoMMemFree(p.ephem.available, e);
      p.ephem.available = QoMMemNew<QoTUtInterval>(e);
      if (p.ephem.available) QoVeLoadInterval(f, p.ephem.available, e);
    } else if (u == "TLESELECTION") {
      // Unlike the pass definition below, which is reused when there is one, the selection is
      // always made anew, so settings of an earlier block do not carry over.
      QoVeTleSelectionFree(veh->tleSel);
      veh->tleSel = QoMMemNew<QoTVeTleSelection>(e);
      if (veh->tleSel) QoVeLoadTleSelection(f, veh->tleSel, e);
    } else if (u == "PASSDEFN") {
      if (!p.passDefn) p.passDefn = QoVePassDefnNew(e);
      if (p.passDefn) QoVeLoadPassDefn(f, p.passDefn, e);
    } else {
      const QoTPropagator* row = QoVeFindPropagatorByName(rows, QoVeRowNameOfBlock(w.c_str()));
      if (!row) {
        // A word that matches no row names the path UnknownProp only while it has no name. A known
        // block later in the file replaces that name and kind.
        if (!p.propName) {
          p.kind = QO_VE_PATH_ORBIT;
          p.propName = QoDbNewText("UnknownProp", e);
        }
        continue;
      }
      // The path takes kind and name from each known block, so the last one in the file decides
      // both, even when its row has no load function.
      p.kind = row->kind;
      if (!p.propName || std::strcmp(p.propName, row->name) != 0) {
        QoMMemFree(p.propName, e);
        p.propName = QoDbNewText(row->name, e);
      }
      if (!row->load) continue;
      QoTPropFreeFn freeFn = row->free ? row->free : PlainFree;
      // A block whose records are of another kind than the list holds (another compare or
      // free) starts the list anew, as the path is now that propagator's: its records never
      // meet the other kind's compare and free.
      const bool otherKind =
          listRow && (row->compare != listRow->compare || row->free != listRow->free);
      if (firstBlock || otherKind) {
        firstBlock = false;
        listRow = row;
        if (p.elemSets) QoUtListDelete(p.elemSets, e);
        p.elemSets = QoUtListCreate(freeFn, row->compare, QO_LIST_SORTED, e);
        p.elemIndex = 0;
        if (p.propData) {
          if (p.propDataFree)
            p.propDataFree(p.propData, e);
          else
            QoMMemFree(p.propData, e);
          // Cleared after the release so that the row's load starts from null, and a failing load
          // leaves no pointer to freed memory.
          p.propData = nullptr;
        }
        QoErr le = 0;
        row->load(f, &p.propData, le);
        p.propDataFree = p.propData ? freeFn : nullptr;
        if (le) err = le;
        // The first set is held twice: propData is the path's own, and the copy belongs to the
        // list. They have to be separate records because each is freed on its own. A row without a
        // copy function leaves the list empty here.
        if (p.propData && row->copy) {
          void* copy = nullptr;
          QoErr ce = 0;
          row->copy(p.propData, &copy, ce);
          if (copy) p.elemIndex = QoUtListAddEntry(copy, p.elemSets, e);
        }
      } else {
        // Further blocks of the same kind go straight into the list, which then owns the record;
        // propData remains the first set.
        void* rec = nullptr;
        QoErr le = 0;
        row->load(f, &rec, le);
        if (le) err = le;
        if (rec) QoUtListAddEntry(rec, p.elemSets, e);
      }
    }
  }
  return data;
}

void QoVeSaveVehiclePath(FILE* f, const char* objectPath, QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) {
    PostNull(kSaveSrc, __LINE__, err);
    return;
  }
  QoTVePath& p = veh->path;
  // Without a name, or with a name and kind that match no row, nothing at all is written, not even
  // an empty block, and err stays 0.
  if (!p.propName) return;
  QoTList* rows = QoVePropagatorList(objectPath);
  if (!rows && p.ephem.cb) rows = p.ephem.cb->PathGenerators;
  const QoTPropagator* row = QoVeFindPropagator(rows, p.propName, p.kind);
  if (!row) return;
  std::fprintf(f, "\nBEGIN VehiclePath\n");
  // A reduced save leaves out body and interval. Loading then falls back on the default body if
  // the path has none.
  if (!QoVeSaveContext().reducedSave) {
    std::fprintf(f, "\tCentralBody\t\t\t\t%s\n",
                 p.ephem.cb && p.ephem.cb->Name ? p.ephem.cb->Name : "Earth");
    if (p.ephem.available) QoVeSaveInterval(f, p.ephem.available, err);
  }
  if ((std::strcmp(p.propName, "MSGP4") == 0 || std::strcmp(p.propName, "ExternalMSGP4") == 0) &&
      veh->tleSel)
    QoVeSaveTleSelection(f, objectPath, veh, err);
  QoErr e = 0;
  // The END line is written even when the row has no save function or that function fails, so the
  // block is closed and the loader finds its way on.
  auto block = [&](const void* set) {
    std::fprintf(f, "\n    BEGIN %s\n\n", row->name);
    QoErr se = 0;
    if (row->save) row->save(f, set, se);
    if (se) err = se;
    std::fprintf(f, "\n    END %s\n", row->name);
  };
  // Writing the list is enough when it has entries, since loading puts a copy of the first set
  // into it. Writing propData as well would double that set.
  const int32_t n = p.elemSets ? QoUtListNumEntries(p.elemSets, e) : 0;
  for (int32_t i = 1; i <= n; ++i) block(QoUtListGetNthEntry(i, p.elemSets, e));
  // A row without copies keeps its one set only as the path's data.
  if (n == 0 && p.propData) block(p.propData);
  // Pass definitions are written for orbit rows only, though the loader accepts the block for any
  // propagator.
  if (row->kind == QO_VE_PATH_ORBIT && p.passDefn) QoVeSavePassDefn(f, objectPath, p.passDefn, err);
  std::fprintf(f, "\nEND VehiclePath\n");
}
