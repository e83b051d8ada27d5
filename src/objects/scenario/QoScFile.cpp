// The scenario file: LOAD, LOADPP, SAVE and QuickSave, and the Epoch, Interval and
// Animation blocks.
#include "objects/scenario/QoScFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "graphics/QoGxMapWinOps.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/scenario/QoScen.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kFile = "QoScen";

const char* g_currentPath = nullptr;  // the path LOAD is reading, only while it runs
int32_t g_intervalText = 0;
QoTScAccessLoader g_accessLoader = nullptr;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}
void PostFile(QoErr code, int line, const std::string& file) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
  QoUtErrorPost(code, file.c_str(), 0, 0, e);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void SkipLine(FILE* f) {
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
  }
}

// The seconds of the date on the rest of the line, and the text itself.
double ReadDate(FILE* f, std::string& text) {
  text = QoUtStrReadLine(f);
  QoErr e;
  return QoScDateSeconds(text.c_str(), e);
}

std::string SecondsToDate(double t) {
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e;
  QoUtDateConvert(QoUtRealToString(t), QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
  return out;
}

// The seconds of a date whose seconds may carry more digits than the millisecond the date
// conversion keeps: the whole second is converted and the digits after the point added.
double ExactDateSeconds(const std::string& text, QoErr& err) {
  err = 0;
  const size_t colon = text.rfind(':');
  const size_t dot = colon == std::string::npos ? colon : text.find('.', colon);
  size_t end = dot == std::string::npos ? dot : dot + 1;
  while (end != std::string::npos && end < text.size() &&
         std::isdigit(static_cast<unsigned char>(text[end])))
    ++end;
  if (end == std::string::npos || end - dot < 2 ||
      text.find_first_not_of(" \t\r\n", end) != std::string::npos)
    return QoScDateSeconds(text.c_str(), err);
  const double whole = QoScDateSeconds(text.substr(0, dot).c_str(), err);
  if (err) return 0.0;
  return whole + std::strtod(("0" + text.substr(dot, end - dot)).c_str(), nullptr);
}

// The date of the seconds as the interval writes it: the Gregorian text, with as many
// digits of the second as it takes to read back to the same seconds.
std::string ExactSecondsToDate(double t) {
  std::string text = SecondsToDate(t);
  QoErr e = 0;
  if (ExactDateSeconds(text, e) == t && !e) return text;
  // the whole second at or before the seconds (the short text may have rounded up)
  for (const double near : {t, t - 0.006}) {
    const std::string at = SecondsToDate(near);
    const size_t dot = at.rfind('.');
    if (dot == std::string::npos || at.rfind(':') > dot) continue;
    const std::string head = at.substr(0, dot);
    const double whole = QoScDateSeconds(head.c_str(), e);
    const double f = t - whole;
    if (e || !(f >= 0.0 && f < 1.0)) continue;
    for (int digits = 3; digits <= 20; ++digits) {
      char frac[40];
      std::snprintf(frac, sizeof frac, "%.*f", digits, f);
      if (frac[0] != '0') break;  // rounded up to the next second
      std::string candidate = head + (frac + 1);
      if (ExactDateSeconds(candidate, e) == t && !e) return candidate;
    }
  }
  return text;
}

// The seconds of the date on the rest of the line, to every digit it gives.
// The date text cut three characters after its last '.', so the seconds keep two decimals.
std::string TwoDecimals(std::string text) {
  size_t dot = text.rfind('.');
  if (dot != std::string::npos && text.size() > dot + 3) text.resize(dot + 3);
  return text;
}

std::string FileName(const char* dir, const char* path, const char* ext, QoErr& err) {
  err = 0;
  const char* name = QoUtGetInstName(path, err);
  if (err || !name) return {};
  std::string f = dir ? dir : "";
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return f + name + ext;
}

QoWord UnitsLoadH(FILE* f, QoWord data, QoErr& err) {
  QoDbUnitsRecLoad(f, reinterpret_cast<QoTUnitsRec*>(data), err);
  return 0;
}

QoWord SubObjLoadH(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, g_currentPath, reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

// The settings record the Application answers to GetSavePrefs and GetAutoSave (its layout
// is checked against the Application's where the two meet).
const QoTScSavePrefs* SavePrefs(const char* path, const char* message) {
  QoErr e = 0;
  auto* p = reinterpret_cast<const QoTScSavePrefs*>(ExecFirst(path, QO_UPLOCAL, message, 0, e));
  return e ? nullptr : p;
}

// Everything of the scenario file but its SubObjects block, which the caller writes.
void WriteHead(FILE* f, const char* path, QoTScenario* sc, const QoTDbSaveRequest* req,
               QoErr& err) {
  err = 0;
  QoErr e;
  QoDbVersionWrite(f, e);
  const char* name = QoUtGetInstName(path, e);
  std::fprintf(f, "BEGIN %s\n", "Scenario");
  std::fprintf(f, "    Name            %s\n", name ? name : "");
  QoDbEpochSave(f, sc->epoch ? sc->epoch : "", e);
  QoScIntervalSave(f, sc, e);
  QoScAnimationSave(f, sc, e);
  QoScCentralBodySave(f, sc, static_cast<int32_t>(req->noChildren), e);
  QoGxMapDataSave(f, path, static_cast<int32_t>(req->noChildren), e, req->dir);
  QoTDbSaveRequest ext = *req;
  ext.path = path;
  QoDbExtSave(&ext, f, e);
  if (e) err = e;
}

}  // namespace

int QoScMatchKeyword(const std::string& up, const char* const* keys, int n) {
  for (int i = 0; i < n; ++i)
    if (up.compare(0, std::strlen(keys[i]), keys[i]) == 0) return i;
  return -1;
}

bool QoScReadBlock(FILE* f, const char* name, const char* const* keys, int n,
                   const std::function<void(int, const std::string&)>& fn) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    std::string up = Upper(w);
    if (up.compare(0, 3, "END") == 0) {
      std::string next;
      if (!QoDbReadWord(f, next)) return false;
      if (Upper(next).compare(0, std::strlen(name), name) == 0) return true;
      continue;
    }
    fn(QoScMatchKeyword(up, keys, n), up);
  }
  return false;
}

int32_t QoScIntervalTextFlag() { return g_intervalText; }
void QoScSetAccessLoader(QoTScAccessLoader loader) { g_accessLoader = loader; }

namespace {

// The place of the first line from `from` on whose first word begins with `word` (upper
// case), or `fallback`; the stream is left where it was.
std::string PlaceOfKeyword(FILE* f, long from, const char* word, const std::string& fallback) {
  const long here = std::ftell(f);
  if (from < 0 || here < 0 || std::fseek(f, from, SEEK_SET) != 0) return fallback;
  std::string place = fallback;
  for (std::string w; std::ftell(f) < here && QoDbReadWord(f, w);) {
    if (Upper(w).rfind(word, 0) == 0) {
      place = QoDbStreamPlace(f);
      break;
    }
    SkipLine(f);
  }
  std::fseek(f, here, SEEK_SET);
  return place;
}

// The epoch seconds the Epoch blocks of the load in progress moved the date services by, so
// that a load that fails can move them back.
double g_loadEpochShift = 0.0;
bool g_loadEpochMoved = false;

}  // namespace

QoWord QoScEpochLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  if (!f || !sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  const std::string block = QoDbStreamPlace(f);
  const long start = std::ftell(f);
  char* text = QoDbEpochLoad(f, err);
  if (!text) return 0;
  QoErr e = 0;
  if (*text) {
    double t = QoScDateSeconds(text, e);
    if (!e && !std::isfinite(t)) e = QO_ERR_DB_PARSE;
    QoTUtDate rec{};
    if (!e) QoUtDateParseGregorian(text, &rec, e);
    QoUtDateFreeZone(&rec);
    if (e) {
      // a date the reader cannot take fails the load, the epoch as it was
      Post(e, __LINE__);
      QoUtErrorPost(e, text, 0);
      const std::string place = PlaceOfKeyword(f, start, "EPOCH", block);
      const std::string why =
          std::string("Epoch: '") + text +
          "' is no date (dates are written \"1 Jul 2007 12:00:00.000\"); the epoch stays " +
          (sc->epoch && *sc->epoch ? sc->epoch : "as it was") + " and the scenario is not loaded";
      QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, place.c_str(), why.c_str());
      err = QO_ERR_DB_PARSE;
    } else {
      QoScSetText(sc->epoch, text);
      rec.zone = QoUtFileNewText("Z");
      QoUtDateSetEpoch(&rec, e);
      QoUtDateFreeZone(&rec);
      QoAsCbShiftEpochs(-t, e);
      g_loadEpochShift += t;
      g_loadEpochMoved = true;
    }
  }
  QoMMemFree(text, e);
  return 0;
}

QoWord QoScIntervalLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* iv = reinterpret_cast<QoTScInterval*>(data);
  g_intervalText = 0;
  if (!f || !iv) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  static const char* const keys[] = {"STARTSTR", "STOPSTR", "START", "STOP"};
  // A date the reader cannot take is said with the file's place and leaves the value as it
  // was; the block is read to its end and then fails the load.
  bool refused = false;
  auto date = [f, &refused](const std::string& key, bool exact, std::string& text, double& out) {
    const std::string place = QoDbStreamPlace(f);
    text = QoUtStrReadLine(f);
    QoErr e = 0;
    const double t = exact ? ExactDateSeconds(text, e) : QoScDateSeconds(text.c_str(), e);
    if (!e && std::isfinite(t)) {
      out = t;
      return true;
    }
    std::string given = text;
    while (!given.empty() && std::isspace(static_cast<unsigned char>(given.back())))
      given.pop_back();
    given.erase(0, given.find_first_not_of(" \t"));
    const std::string why = "Interval " + key + ": '" + given +
                            "' is no date (dates are written \"1 Jul 2007 12:00:00.00\"); " +
                            "it is not taken and the scenario is not loaded";
    QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, place.c_str(), why.c_str());
    refused = true;
    return false;
  };
  QoScReadBlock(f, "INTERVAL", keys, 4, [&](int k, const std::string& key) {
    std::string text;
    switch (k) {
      case 0:
        g_intervalText = 1;
        if (date(key, false, text, iv->start)) QoScSetText(iv->startText, text.c_str());
        break;
      case 1:
        g_intervalText = 1;
        if (!date(key, false, text, iv->stop) && iv->stop >= iv->start) break;
        if (iv->stop >= iv->start)
          QoScSetText(iv->stopText, text.c_str());
        else
          iv->stop = iv->start + 14400.0;
        break;
      case 2:
        date(key, true, text, iv->start);
        break;
      case 3:
        if (!date(key, true, text, iv->stop) && iv->stop >= iv->start) break;
        if (iv->stop < iv->start) {
          g_intervalText = 1;
          iv->stop = iv->start + 14400.0;
        }
        break;
      default:
        break;
    }
  });
  if (refused) err = QO_ERR_DB_PARSE;
  return 0;
}

QoWord QoScAnimationLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  if (!f || !sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoUtAnimSetAttr(nullptr);
  QoTAnimAttr& a = sc->anim;
  a.mode &= ~QO_ANIM_HIGHSPEED;
  a.root = data;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    std::string up = Upper(w), v, text;
    if (up == "END") {
      if (!QoDbReadWord(f, v)) break;
      if (Upper(v) != "ANIMATION") continue;
      QoUtAnimSetAttr(&a);
      a.currentTime = a.startTime;
      return 0;
    }
    if (up == "STARTTIMESTR") {
      a.startTime = ReadDate(f, text);
      QoScSetText(a.startTimeText, text.c_str());
    } else if (up == "STARTTIME") {
      a.startTime = ReadDate(f, text);
    } else if (up == "ENDTIMESTR") {
      a.endTime = ReadDate(f, text);
      if (a.endTime >= a.startTime)
        QoScSetText(a.endTimeText, text.c_str());
      else
        a.endTime = a.startTime + 14400.0;
    } else if (up == "ENDTIME") {
      a.endTime = ReadDate(f, text);
      if (a.endTime < a.startTime) a.endTime = a.startTime + 14400.0;
    } else if (!QoDbReadWord(f, v)) {
      break;
    } else if (up == "REFRESHDELTA") {
      if (Upper(v) == "HIGHSPEED")
        a.mode |= QO_ANIM_HIGHSPEED;
      else
        a.refreshDelta = std::atof(v.c_str());
    } else if (up == "UPDATEDELTA") {
      a.timeStep = std::atof(v.c_str());
    } else if (up == "XREALTIMEMULT") {
      a.xRealTime = std::atof(v.c_str());
    } else if (up == "REALTIMEOFFSET") {
      a.realTimeOffset = std::atof(v.c_str());
    } else if (up == "DIRECTION") {
      a.direction = Upper(v) == "REVERSE" ? 1 : 0;
    } else if (up == "MODE") {
      int32_t m = (a.mode & ~QO_ANIM_REALTIME) | QO_ANIM_NORMAL;
      std::string mv = Upper(v);
      if (mv == "XREALTIME")
        a.mode = m | QO_ANIM_XREALTIME;
      else if (mv == "REALTIME")
        a.mode = QO_ANIM_REALTIME;
      else if (mv == "LOOP")
        a.mode = m | QO_ANIM_LOOP;
      else if (mv == "STOP")
        a.mode = m | QO_ANIM_STOP_AT_END;
      else
        a.mode = QO_ANIM_NORMAL;
    } else {
      // not a keyword: only this word is passed over
      std::fseek(f, -static_cast<long>(v.size()), SEEK_CUR);
    }
  }
  err = QO_ERR_DB_PARSE;
  return 0;
}

void QoScIntervalSave(FILE* f, const QoTScenario* sc, QoErr& err) {
  err = 0;
  if (!f || !sc) {
    err = QO_SC_ERR_NULL;
    return;
  }
  const QoTScInterval& iv = sc->interval;
  std::fprintf(f, "\nBEGIN Interval\n\n");
  if (iv.startText)
    std::fprintf(f, "StartStr            %s\n", iv.startText);
  else
    std::fprintf(f, "Start               %s\n", ExactSecondsToDate(iv.start).c_str());
  if (iv.stopText)
    std::fprintf(f, "StopStr             %s\n", iv.stopText);
  else
    std::fprintf(f, "Stop                %s\n", ExactSecondsToDate(iv.stop).c_str());
  std::fprintf(f, "\nEND Interval\n");
}

void QoScAnimationSave(FILE* f, const QoTScenario*, QoErr& err) {
  err = 0;
  if (!f) {
    err = QO_SC_ERR_NULL;
    return;
  }
  const QoTAnimAttr* a = QoUtAnimGetAttr();
  std::fprintf(f, "\nBEGIN Animation\n\n");
  if (a->startTimeText)
    std::fprintf(f, "    StartTimeStr       %s\n", a->startTimeText);
  else
    std::fprintf(f, "    StartTime          %s\n",
                 TwoDecimals(SecondsToDate(a->startTime)).c_str());
  if (a->endTimeText)
    std::fprintf(f, "    EndTimeStr         %s\n", a->endTimeText);
  else
    std::fprintf(f, "    EndTime            %s\n", TwoDecimals(SecondsToDate(a->endTime)).c_str());
  if (a->mode & QO_ANIM_LOOP) std::fprintf(f, "    Mode               Loop\n");
  if (a->mode & QO_ANIM_STOP_AT_END) std::fprintf(f, "    Mode               Stop\n");
  if (a->mode & QO_ANIM_REALTIME) std::fprintf(f, "    Mode               RealTime\n");
  if (a->mode & QO_ANIM_XREALTIME) std::fprintf(f, "    Mode               XRealtime\n");
  std::fprintf(f, "    Direction          %s\n", a->direction == 1 ? "Reverse" : "Forward");
  std::fprintf(f, "    UpdateDelta        %s\n", QoUtStrExactNumber("%.2f", a->timeStep).c_str());
  if (a->mode & QO_ANIM_HIGHSPEED)
    std::fprintf(f, "    RefreshDelta       HighSpeed\n");
  else
    std::fprintf(f, "    RefreshDelta       %.1f\n", a->refreshDelta);
  std::fprintf(f, "    XRealTimeMult      %.1f\n", a->xRealTime);
  std::fprintf(f, "    RealTimeOffset     %.1f\n", a->realTimeOffset);
  std::fprintf(f, "\nEND Animation\n\n");
}

QoWord QoScLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  if (!req || !sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return data;
  }
  g_currentPath = path;
  // the case-blind look-ups of the objects' files read the scenario's folder once, not
  // once an object
  struct Listings {
    Listings() { px::holdFolderListings(true); }
    ~Listings() { px::holdFolderListings(false); }
  } listings;
  std::string file = FileName(req->dir, path, ".sc", err);
  FILE* f = file.empty() ? nullptr : px::openFile(file, "rb");
  if (!f) {
    err = QO_SC_ERR_FILE;
    PostFile(err, __LINE__, file);
    g_currentPath = nullptr;
    return data;
  }
  QoErr e;
  int32_t version = 0;
  QoDbVersionRead(f, &version, e);
  if (e) {
    err = QO_SC_ERR_FILE;
    PostFile(err, __LINE__, file);
    std::fclose(f);
    g_currentPath = nullptr;
    return data;
  }
  QoScSetText(sc->fileDir, req->dir);
  QoTList* table = QoDbParserCreate(e);
  auto W = [](const void* p) { return reinterpret_cast<QoWord>(p); };
  QoDbParserAddKeyword(table, "Epoch", QoScEpochLoad, data, e);
  QoDbParserAddKeyword(table, "Interval", QoScIntervalLoad, W(&sc->interval), e);
  QoDbParserAddKeyword(table, "Units", UnitsLoadH, W(QoScUnits()), e);
  QoDbParserAddKeyword(table, "AstroConstants", QoScAstroConstantsLoad, data, e);
  QoTGxMapSystem* sys = sc->mapSystem;
  if (sys && sys->count > 0) {
    QoDbParserAddKeyword(table, "Gfx", QoGxDisplayFlagsLoad, W(sys->defaultFlags), e);
    QoDbParserAddKeyword(table, "MapData", QoGxMapDataLoad, data, e);
    // older files keep the first map's settings in sections of their own
    QoDbParserAddKeyword(table, "MapAttributes", QoGxMapSectionLoad, W("MAPATTRIBUTES"), e);
    QoDbParserAddKeyword(table, "Maps", QoGxMapSectionLoad, W("MAPS"), e);
    QoDbParserAddKeyword(table, "MapAnnotations", QoGxMapSectionLoad, W("MAPANNOTATIONS"), e);
  }
  QoDbParserAddKeyword(table, "Animation", QoScAnimationLoad, data, e);
  QoDbParserAddKeyword(table, "SubObjects", SubObjLoadH, arg, e);
  QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, arg, e);
  QoDbParserAddKeyword(table, "CentralBody", QoScCentralBodyLoad, arg, e);
  g_loadEpochShift = 0.0;
  g_loadEpochMoved = false;
  QoTUtDate before{};
  QoErr be = 0;
  QoUtDateGetEpoch(&before, be);
  QoDbParserParse(f, table, "Scenario", err);
  if (err) PostFile(err, __LINE__, file);
  if (err && g_loadEpochMoved && !be) {
    // a load that fails leaves the date services at the epoch they had
    QoErr me = 0;
    QoUtDateSetEpoch(&before, me);
    QoAsCbShiftEpochs(g_loadEpochShift, me);
  }
  QoUtDateFreeZone(&before);
  g_loadEpochMoved = false;
  QoDbParserDelete(table, e);
  ExecFirst(path, QO_LOCAL, "CurrUnitsSet", W(QoScUnits()), e);
  if (sys) QoGxMapRefreshAll(path, e);
  std::fclose(f);
  g_currentPath = nullptr;
  return data;
}

QoWord QoScLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  if (!sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  QoErr e = 0;
  // map windows added later start like the first one
  if (sc->mapSystem && sc->mapSystem->count > 0 && sc->mapSystem->maps[0]->gfx) {
    const QoTGxMapGfx* g = sc->mapSystem->maps[0]->gfx;
    if (g->flags) QoGxMapSetDefaultWindowFlags(g->flags);
    if (g->attr) QoGxMapSetDefaultAttributes(g->attr);
  }
  if (g_intervalText) {
    g_intervalText = 0;
    ExecFirst(path, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&sc->interval), e);
  }
  QoScSayEopSpan(path, sc->interval);
  // The access file lies beside the scenario file, where SAVE writes it.
  std::string dir;
  if (sc->fileDir) {
    dir = sc->fileDir;
  } else {
    e = 0;
    auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
    if (!e && db) {
      std::string buf = db;
      buf.resize(buf.size() + 1);
      QoUtPathStripFile(buf.data());
      dir = buf.c_str();  // NOLINT(readability-redundant-string-cstr): up to the NUL the strip left
    }
  }
  std::string sca = FileName(dir.c_str(), path, ".sca", e);
  int32_t kind = 0;
  if (!sca.empty() && QoUtFileIsReadable(sca.c_str(), &kind) && kind == QO_FILE_KIND_FILE) {
    FILE* f = px::openFile(sca, "rb");
    if (!f) {
      err = QO_SC_ERR_FILE;
      PostFile(err, __LINE__, sca);
      return 0;
    }
    int32_t version = 0;
    QoDbVersionRead(f, &version, e);
    std::string versionWord;
    // the version check only peeks: the accesses start after the version word
    if (!e) QoDbReadWord(f, versionWord);
    if (!e && g_accessLoader) g_accessLoader(f, e);
    if (e) {
      err = e;
      PostFile(err, __LINE__, sca);
    }
    std::fclose(f);
  }
  QoTGxMapSystem* sys = sc->mapSystem;
  if (sys && sys->count > 0 && sys->maps[0]->gfx) {
    QoGxMapSetDefaultDisplay(sys->maps[0]->gfx->flags);
    QoGxMapSetDefaultAttributes(sys->maps[0]->gfx->attr);
  }
  const QoTScSavePrefs* prefs = SavePrefs(path, "GetAutoSave");
  if (prefs && prefs->autoSave == 1) ExecFirst(path, QO_UPLOCAL, "AutoSaveInit", 0, e);
  return 0;
}

QoWord QoScSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbSaveRequest*>(arg);
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  if (!req || !sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  req->word6 |= 1;
  if (req->childrenOnly == 0) sc->needSave = 0;
  std::string file = FileName(req->dir, path, ".sc", err);
  if (err || file.empty()) {
    err = QO_SC_ERR_FILE;
    PostFile(err, __LINE__, file);
    return 0;
  }
  QoErr children = 0;
  // the folder is read once and synced once for the scenario and all its objects
  pyx::platform::SaveBatch batch;
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& e) {
        WriteHead(f, path, sc, req, e);
        if (e) return;
        std::string dir = req->dir ? req->dir : "";
        QoTDbSaveRequest sub{path,      dir.c_str(), req->word3, req->childrenOnly, req->noChildren,
                             req->word6};
        // a child that fails to save does not keep the scenario file from being written
        QoDbSubObjSaveTree(f, path, &sub, children);
        std::fprintf(f, "\nEND %s\n", "Scenario");
      },
      err);
  if (err) {
    err = QO_SC_ERR_FILE;
    PostFile(err, __LINE__, file);
  }
  QoErr accessErr = 0;
  const QoTScSavePrefs* prefs = SavePrefs(path, "GetSavePrefs");
  if (prefs && prefs->saveAccesses && !req->noChildren) {
    std::string sca = FileName(req->dir, path, ".sca", accessErr);
    QoDbSaveFile(
        sca.c_str(),
        [&](FILE* f, QoErr& e) {
          QoDbVersionWrite(f, e);
          QoErr be = 0;
          Exec(path, QO_DOWN, "AccessSave", reinterpret_cast<QoWord>(f), nullptr, be);
          if (be && be != QO_ERR_NO_HANDLER) e = be;
        },
        accessErr);
    if (accessErr) {
      accessErr = QO_SC_ERR_FILE;
      PostFile(accessErr, __LINE__, sca);
    }
  }
  // the answer covers every file the save wrote: the scenario's, the children's, the accesses'
  // (and, when this is the outermost batch, each file that could not take its place at the end)
  if (!err) err = children ? children : accessErr;
  QoDbSaveBatchEnd(batch, err);
  return 0;
}

QoWord QoScQuickSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  if (!req || !sc) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  std::string file = FileName(req->dir, path, ".sc", err);
  if (err || file.empty()) {
    err = QO_SC_ERR_FILE;
    PostFile(err, __LINE__, file);
    return 0;
  }
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& e) {
        WriteHead(f, path, sc, req, e);
        if (e) return;
        QoDbSubObjSave(f, path, 0, e);
        std::fprintf(f, "\nEND %s\n", "Scenario");
      },
      err);
  if (err) {
    err = QO_SC_ERR_FILE;
    PostFile(err, __LINE__, file);
  }
  return 0;
}

void QoScFileResetForTest() {
  g_currentPath = nullptr;
  g_intervalText = 0;
  g_accessLoader = nullptr;
}
