// The coverage-definition and figure-of-merit preferences: two process-wide records read
// from the ClassPreferences blocks of the preferences file, the defaults of new objects.
#include <cmath>
#include <cstring>
#include <string>

#include "addons/coverage/QoCov.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kCvSource[] = "QoCvPrefs";
constexpr char kFmSource[] = "QoFmPrefs";
// Radians per degree. The preferences file gives angles in degrees, while the records hold
// radians.
constexpr double kDeg = 0.017453292519943295;

// Both records stay null until the matching New function has run. The plain getters return these
// pointers unchanged, so a caller of QoCvPrefs or QoFmPrefs can get null.
QoTCvPrefs* gCv = nullptr;
QoTFmPrefs* gFm = nullptr;

// Given to the contour colour list as its free function. The name goes first because its pointer
// lives inside the record.
void FreeColor(void* p, QoErr& err) {
  auto* c = static_cast<QoTFmContourColor*>(p);
  if (!c) return;
  QoMMemFree(c->name, err);
  QoMMemFree(c, err);
}

// Yes/no by prefix: YES, TRUE give 1, NO, FALSE give 0, anything else -1.
int YesNo(const std::string& word) {
  // The match is by prefix after upper-casing, so "yes" and "Yesterday" both give 1 and "None"
  // gives 0, while "ON" and "OFF" match nothing and give -1.
  const std::string u = QoDbUpper(word);
  if (u.compare(0, 3, "YES") == 0 && u.size() >= 3) return 1;
  if (u.compare(0, 4, "TRUE") == 0 && u.size() >= 4) return 1;
  if (u.compare(0, 2, "NO") == 0 && u.size() >= 2) return 0;
  if (u.compare(0, 5, "FALSE") == 0 && u.size() >= 5) return 0;
  return -1;
}

// A word that is neither yes nor no is still consumed, and the field keeps its former value.
void ReadFlag(FILE* f, int32_t& field) {
  std::string w;
  if (!QoDbReadWord(f, w)) return;
  const int v = YesNo(w);
  if (v >= 0) field = v;
}

// An angle in degrees; a resolution must be a finite number above 0, else the grid's
// level search could not end: such a value is refused with a post and the field kept.
void ReadAngle(FILE* f, const char* keyword, bool resolution, double& field, bool* set = nullptr) {
  std::string w;
  if (!QoDbReadWord(f, w)) return;
  double v = 0;
  if (!QoDbNumberWord(w, v)) return;
  // Written as !(v > 0) rather than v <= 0 so that NaN, which fails every ordered comparison, is
  // refused as well.
  if (resolution && !(v > 0)) {
    const std::string why =
        std::string(keyword) + " " + w + " is refused: a grid resolution must be above 0 degrees";
    QoUtErrorPost(QO_CV_ERR_ARG, kCvSource, __LINE__, "the CoverageDefinition preferences",
                  why.c_str());
    return;
  }
  // A span of 0 or less is dropped without a post, unlike a resolution, and the field keeps its
  // value.
  if (!resolution && !(v > 0)) return;
  field = v * kDeg;
  // Raised only when the value was accepted, so the caller can tell a stored angle from a kept
  // one.
  if (set) *set = true;
}

// Skips to the end of the line after a '#' word.
bool Comment(FILE* f, const std::string& w) {
  if (w.empty() || w[0] != '#') return false;
  QoDbSkipLine(f);
  return true;
}

}  // namespace

// The first call allocates the record and fills in defaults; later calls return the same record
// untouched, so values already loaded survive. Null means the allocation failed.
QoTCvPrefs* QoCvPrefsNew(QoErr& err) {
  err = 0;
  if (gCv) return gCv;
  gCv = QoMMemNew<QoTCvPrefs>(err);
  if (!gCv) return nullptr;
  gCv->ptDefnClass = QoDbNewText("Target", err);
  // Radians: 0.10471975511965978 is 6 degrees, and the region spans below are 20 degrees.
  gCv->latRes = gCv->lonRes = 0.10471975511965978;
  gCv->regionLatSpan = gCv->regionLonSpan = 0.3490658503988659;
  gCv->autoRecompute = 1;
  gCv->fillPoints = 0;
  gCv->showPoints = gCv->showRegions = gCv->showProgress = 1;
  return gCv;
}

QoTCvPrefs* QoCvPrefs() { return gCv; }

QoTFmPrefs* QoFmPrefsNew(QoErr& err) {
  err = 0;
  if (gFm) return gFm;
  gFm = QoMMemNew<QoTFmPrefs>(err);
  if (!gFm) return nullptr;
  // Contour colours are first known by name only. The flag stays 1 until QoFmPrefsResolveColors
  // has been called.
  gFm->colorsUnresolved = 1;
  gFm->contourColors = QoUtListCreate(FreeColor, nullptr, QO_LIST_APPEND, err);
  gFm->defaultType = QoDbNewText("SimpleCoverage", err);
  return gFm;
}

QoTFmPrefs* QoFmPrefs() { return gFm; }

// Pointers obtained earlier from the getters dangle after this. The next New call starts again
// from the defaults.
void QoCvPrefsResetForTest() {
  QoErr e = 0;
  if (gCv) {
    QoMMemFree(gCv->ptDefnClass, e);
    QoMMemFree(gCv, e);
    gCv = nullptr;
  }
  if (gFm) {
    QoUtListDelete(gFm->contourColors, e);
    QoMMemFree(gFm->defaultType, e);
    QoMMemFree(gFm, e);
    gFm = nullptr;
  }
}

// The argument word carries an open FILE pointer and is handed back unchanged on each path.
// Reading starts inside the block and stops at END or when no more words come.
QoWord LoadCoverageDefinitionPrefs(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* f = reinterpret_cast<FILE*>(arg);
  QoTCvPrefs* p = QoCvPrefsNew(err);
  if (!f || !p) return arg;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      // The word after END names the block being closed. It is consumed here so that the next
      // reader starts behind it.
      QoDbReadWord(f, w);
      break;
    }
    if (u == "GRIDCLASS") {
      std::string cls;
      if (!QoDbReadWord(f, cls)) break;
      QoErr e = 0;
      // Called only for its error, which tells whether the class name is known. The check precedes
      // the free, so a bad name leaves the old class in place.
      QoCvPtDefnSeedRequired(cls.c_str(), e);
      if (e) continue;  // not a point-definition class: ignored
      QoMMemFree(p->ptDefnClass, e);
      p->ptDefnClass = QoDbNewText(cls, e);
    } else if (u == "LATRESOLUTION") {
      ReadAngle(f, "LatResolution", true, p->latRes);
    } else if (u == "LONRESOLUTION") {
      ReadAngle(f, "LonResolution", true, p->lonRes);
    } else if (u == "RESOLUTION") {
      // The longitude follows only an accepted value. "Resolution 3" sets both to about 0.05236
      // radians, while "Resolution 0" leaves two differing resolutions as they were.
      bool set = false;
      ReadAngle(f, "Resolution", true, p->latRes, &set);
      if (set) p->lonRes = p->latRes;
    } else if (u == "REGIONLATSPAN") {
      ReadAngle(f, "RegionLatSpan", false, p->regionLatSpan);
    } else if (u == "REGIONLONSPAN") {
      ReadAngle(f, "RegionLonSpan", false, p->regionLonSpan);
    } else if (u == "AUTORECOMPUTE") {
      ReadFlag(f, p->autoRecompute);
    } else if (u == "FILLPOINTS") {
      ReadFlag(f, p->fillPoints);
    } else if (u == "SHOWPOINTS") {
      ReadFlag(f, p->showPoints);
    } else if (u == "SHOWREGIONS") {
      ReadFlag(f, p->showRegions);
    } else if (u == "SHOWPROGRESS") {
      ReadFlag(f, p->showProgress);
    }
  }
  return arg;
}

QoWord LoadFigureOfMeritPrefs(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* f = reinterpret_cast<FILE*>(arg);
  QoTFmPrefs* p = QoFmPrefsNew(err);
  if (!f || !p) return arg;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      QoDbReadWord(f, w);
      break;
    }
    if (u.compare(0, 5, "BEGIN") == 0 && u.size() == 5) {
      std::string name;
      if (!QoDbReadWord(f, name)) break;
      if (QoDbUpper(name).compare(0, 13, "CONTOURCOLORS") != 0) continue;
      // Inside this block a word is taken as a colour name unless it starts a comment or is END.
      while (QoDbReadWord(f, w)) {
        if (Comment(f, w)) continue;
        // Compared whole, unlike the prefix test for the outer END, so a name that merely begins
        // with those letters stays a colour.
        if (QoDbUpper(w) == "END") {
          std::string next;
          if (!QoDbReadWord(f, next)) break;
          if (QoDbUpper(next).compare(0, 13, "CONTOURCOLORS") == 0) break;
          continue;  // an END of something else is passed over
        }
        QoErr e = 0;
        auto* c = QoMMemNew<QoTFmContourColor>(e);
        if (!c) break;
        c->name = QoDbNewText(w, e);
        QoUtListAddEntry(c, p->contourColors, e);
      }
    } else if (u.compare(0, 10, "DEFAULTFOM") == 0 && u.size() == 10) {
      // the rest of the line, without leading blanks and a trailing carriage return
      std::string rest;
      // An int, because EOF must stay distinct from the character values fgetc returns.
      int c;
      // Read by character because the value may contain blanks: "DefaultFOM  My Type \r" yields
      // "My Type". The loop leaves the first other character in c, and the next loop stores it.
      while ((c = std::fgetc(f)) == ' ' || c == '\t') {
      }
      while (c != EOF && c != '\n') {
        rest.push_back(static_cast<char>(c));
        c = std::fgetc(f);
      }
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
        rest.pop_back();
      QoErr e = 0;
      QoMMemFree(p->defaultType, e);
      p->defaultType = QoDbNewText(rest, e);
    } else if (u == "FILLSTATIC") {
      ReadFlag(f, p->fillStatic);
    } else if (u == "FILLANIM") {
      ReadFlag(f, p->fillAnim);
    } else if (u == "SHARECONTOURS") {
      ReadFlag(f, p->shareContours);
    }
  }
  return arg;
}

// Turns the colour names of the list into indices of the application's ColorNames table, a
// null-terminated array. Lookup errors stay in the local e, so err reports only a failure to
// create the record.
void QoFmPrefsResolveColors(const char* path, QoErr& err) {
  err = 0;
  QoTFmPrefs* p = QoFmPrefsNew(err);
  if (!p) return;
  // Cleared before the lookup, so the flag is 0 even when path is null or no table is found.
  p->colorsUnresolved = 0;
  QoErr e = 0;
  auto** names =
      path ? reinterpret_cast<char**>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e)) : nullptr;
  if (!names || e) return;
  QoTList* list = p->contourColors;
  if (list->count == 0) {
    // With no colours configured, the list is filled from index 2 on: a table of five names gives
    // entries 2, 3 and 4. Testing names[0] and names[1] first keeps a shorter table from being
    // read past its terminator.
    for (int32_t i = 2; names[0] && names[1] && names[i]; ++i) {
      auto* c = QoMMemNew<QoTFmContourColor>(e);
      if (!c) return;
      c->index = i;
      c->name = QoDbNewText(names[i], e);
      QoUtListAddEntry(c, list, e);
    }
    return;
  }
  // k advances only when an entry is kept, because a deletion moves the next entry into slot k.
  for (int32_t k = 0; k < list->count;) {
    auto* c = static_cast<QoTFmContourColor*>(list->entries[k]);
    int32_t found = -1;
    // Case matters here, unlike for the keywords, and the first equal name wins.
    for (int32_t i = 0; names[i]; ++i)
      if (std::strcmp(names[i], c->name) == 0) {
        found = i;
        break;
      }
    if (found >= 0) {
      c->index = found;
      ++k;
      continue;
    }
    QoUtErrorPost(QO_CV_ERR_ARG, kFmSource, __LINE__, 0, e);
    // The text is built before the deletion, which gives up the entry and its name.
    const std::string text = std::string("Contour color not found: ") + c->name;
    QoUtErrorPost(QO_CV_ERR_ARG, text.c_str(), 0, 0, e);
    // This list call counts entries from 1, hence k + 1 for entries[k].
    QoUtListDeleteNthEntry(k + 1, list, e);
  }
}

const QoTMethod* QoCvAppPrefsMethods(int32_t* count) {
  static constexpr QoTMethod kTable[] = {
      {"LoadCoverageDefinitionPrefs", LoadCoverageDefinitionPrefs, 1},
      {"LoadFigureOfMeritPrefs", LoadFigureOfMeritPrefs, 1},
  };
  // The count must equal the number of rows in kTable, which is static so that the returned
  // pointer stays valid.
  if (count) *count = 2;
  return kTable;
}
