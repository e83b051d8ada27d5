// The coverage definition file (".cv"): its reader with the section handlers, what LOADPP
// resolves once the scenario is loaded, and the writer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "addons/coverage/QoCov.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "time/QoUtDateText.h"

namespace {

// Reads a coverage definition from its text file, turns the object paths in it into objects, and
// writes the definition back. QoCvLoad checks the version line and hands the parser one handler
// per section. The handlers fill one QoTCvDefinition and share the path, the request and the first
// fault through a static LoadState. Assets and the seed are held as path text until QoCvLoadPP
// looks them up, so it has to run after QoCvLoad. QoCvSave writes the sections with the same
// keywords and makes object paths relative to the root again.
constexpr char kLoadSrc[] = "QoCvLoad";
constexpr char kSaveSrc[] = "QoCvSave";
// The file gives resolutions in degrees and the definition holds radians, so reading multiplies by
// this and saving by kRadToDeg.
constexpr double kDeg = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// What the handlers need beyond the one word of data the parser passes them. The path and the
// request are borrowed from the caller of QoCvLoad and are meant for use during that load only.
struct LoadState {
  const char* path = nullptr;
  const QoTLoadRequest* req = nullptr;
  QoTCvDefinition* d = nullptr;
  std::string file;
  QoErr fault = 0;  // the first refused value of the file
};

// One static record serves every load, so a load has to finish before the next one starts; a
// second one begun in between would reset the path and the fault of the first.
LoadState& State() {
  static LoadState s;
  return s;
}

QoTCvDefinition* Def(QoWord data) { return reinterpret_cast<QoTCvDefinition*>(data); }

// Posts the reason with the file's name and keeps only the first fault. Reading goes on
// afterwards, so one bad value does not stop the rest of the file from being read; QoCvLoad
// returns the fault at the end.
void Refuse(const char* why) {
  LoadState& s = State();
  QoUtErrorPost(QO_CV_ERR_ARG, kLoadSrc, __LINE__, s.file.c_str(), why);
  if (!s.fault) s.fault = QO_CV_ERR_ARG;
}

// A date has spaces in it, so it is taken as the whole rest of the line and not as one word. An
// empty rest gives an empty string.
std::string RestOfLine(FILE* f) {
  std::string rest;
  int c;
  while ((c = std::fgetc(f)) == ' ' || c == '\t') {
  }
  while (c != EOF && c != '\n') {
    rest.push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  // The file is opened in binary mode, so a line that ends in CR LF still has its CR here.
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
    rest.pop_back();
  return rest;
}

// Only the first three letters count, in either case, and IsNo looks at two. A word that matches
// neither leaves the caller's field as it was.
bool IsYes(const std::string& w) { return QoDbUpper(w).compare(0, 3, "YES") == 0; }
bool IsNo(const std::string& w) { return QoDbUpper(w).compare(0, 2, "NO") == 0; }

// Next upper-cased word of a section; false at END <section> or the end of the stream.
bool Next(FILE* f, const char* section, std::string& u) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    u = QoDbUpper(w);
    if (u != "END") return true;
    // END closes the section only when the section's own name follows. With another name both
    // words are dropped and reading goes on.
    std::string next;
    if (!QoDbReadWord(f, next)) return false;
    // The word read is upper-cased but the section name is not, so callers have to pass the name
    // in capitals.
    if (QoDbUpper(next) == section) return false;
  }
  return false;
}

// The field changes only when a number above 0 was read: "2.5" stores about 0.0436 radians, while
// "0" or "abc" is refused and the earlier resolution stays.
bool ReadResolution(FILE* f, const char* key, double& field) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  double v = 0;
  // Written as !(v > 0) so that a NaN is refused too; v <= 0 would let it through.
  if (!QoDbNumberWord(w, v) || !(v > 0)) {
    const std::string why = std::string(key) + " " + w +
                            " is refused: a grid resolution must be a number above 0 degrees";
    Refuse(why.c_str());
    return false;
  }
  field = v * kDeg;
  return true;
}

// Collects the grid class, the resolutions and the seed's path, and builds the grid only at the
// end of the section, because the resolutions come after the class block in a saved file.
QoWord GridDefinition(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  LoadState& s = State();
  // The comma sets err and then returns 0; the other handlers and entry points use the same form.
  if (!f || !d) return err = QO_ERR_DB_ARG, 0;
  bool build = false;
  std::string u, w;
  while (Next(f, "GRIDDEFINITION", u)) {
    if (u == "BEGIN") {
      if (!QoDbReadWord(f, w)) break;
      QoErr e = 0;
      QoTCvGridClass* c = QoCvCopyGridClass(w.c_str(), e);
      if (!c) continue;
      // The old record has to go first, since the function that frees it is held in the class copy
      // that is freed next.
      if (d->grid.gridClass && d->grid.gridClass->freeFn && d->gridClassRec)
        d->grid.gridClass->freeFn(d->gridClassRec, e);
      d->gridClassRec = nullptr;
      QoCvFreeGridClassCopy(d->grid.gridClass, e);
      d->grid.gridClass = c;
      if (c->newFn) d->gridClassRec = c->newFn(d, e);
      if (c->loadFn) {
        // The class's own loader goes on reading from the same stream, directly after the class
        // name.
        QoTCvGcFileArg arg{d, s.path, s.req ? s.req->dir : nullptr};
        QoErr le = 0;
        c->loadFn(f, &arg, le);
        if (le && !s.fault) s.fault = le;
      } else {
        // Without a loader the block is read up to END and the class name, so that its words are
        // not taken for keywords of this section.
        std::string v;
        while (Next(f, QoDbUpper(c->name).c_str(), v)) {
        }
      }
      build = true;
    } else if (u == "LATRESOLUTION") {
      ReadResolution(f, "LatResolution", d->grid.latRes);
    } else if (u == "LONRESOLUTION") {
      ReadResolution(f, "LonResolution", d->grid.lonRes);
    } else if (u == "GRIDCLASS") {
      if (!QoDbReadWord(f, w)) break;
      QoErr e = 0;
      // The old text is released before the new one is stored, so when the keyword is repeated the
      // last one counts.
      QoMMemFree(d->ptDefnClass, e);
      d->ptDefnClass = QoDbNewText(w, e);
    } else if (u == "SEEDINSTANCE") {
      if (!QoDbReadWord(f, w)) break;
      QoErr e = 0;
      QoMMemFree(d->seedPath, e);
      d->seedPath = QoDbNewText(w, e);
    }
  }
  // The fault may come from any section read so far, not just this one; after a refused value no
  // grid is built.
  if (build && !s.fault) {
    QoErr be = 0;
    QoCvBuildGrid(s.path, d, be);
    if (be) {
      QoUtErrorPost(be, kLoadSrc, __LINE__, s.file.c_str(), "the grid of the file cannot be built");
      s.fault = be;
    }
  }
  // Refused values do not show in err here. They travel in LoadState, where QoCvLoad picks them
  // up.
  return 0;
}

// Each path makes an asset, and a state word applies to the asset before it. "into" is the list
// being filled and "parent" is set only inside a SubAssets block, so nesting is one level deep.
// For example, X Active Begin SubAssets Y Inactive End SubAssets gives an active X that holds an
// inactive Y.
QoWord AssetList(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!f || !d) return err = QO_ERR_DB_ARG, 0;
  QoErr e = 0;
  if (!d->assets) d->assets = QoCvNewAssetList(e);
  QoTList* into = d->assets;
  QoTCvAsset* last = nullptr;
  QoTCvAsset* parent = nullptr;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      std::string next;
      if (!QoDbReadWord(f, next)) break;
      const std::string n = QoDbUpper(next);
      if (n == "ASSETLIST") break;
      if (n == "SUBASSETS" && parent) {
        // The parent becomes the last asset again, so a state word after the block applies to it
        // and not to a subasset.
        last = parent;
        parent = nullptr;
        into = d->assets;
      }
      continue;
    }
    if (u == "BEGIN") {
      std::string next;
      if (!QoDbReadWord(f, next)) break;
      // The block opens only after an asset and not inside another block; otherwise the words are
      // passed over and paths go on into the current list.
      if (QoDbUpper(next) == "SUBASSETS" && last && !parent) {
        parent = last;
        if (!parent->subAssets) parent->subAssets = QoCvNewAssetList(e);
        into = parent->subAssets;
        // A state word before the first subasset must not change the parent.
        last = nullptr;
      }
      continue;
    }
    if (u == "ACTIVE" || u == "INACTIVE") {
      if (last) {
        // Only the active bit changes; the computable bit set at creation stays.
        if (u == "ACTIVE")
          last->status |= QO_CV_ASSET_ACTIVE;
        else
          last->status &= ~QO_CV_ASSET_ACTIVE;
      }
      continue;
    }
    // The object is 0 for now and only the path text is given, because the object may not be
    // loaded yet. An asset with no state word after it stays active.
    last = QoCvNewAsset(0, w.c_str(), QO_CV_ASSET_ACTIVE | QO_CV_ASSET_COMPUTABLE, e);
    if (last) QoUtListAddEntry(last, into, e);
  }
  return 0;
}

// Reads the start and stop dates and the choice of the scenario's interval, in file order, so a
// later line replaces what an earlier one set.
QoWord Interval(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  LoadState& s = State();
  if (!f || !d) return err = QO_ERR_DB_ARG, 0;
  QoErr e = 0;
  if (!d->interval) d->interval = QoCvNewTimePeriod(0, 0, nullptr, nullptr, e);
  if (!d->interval) return 0;
  std::string u, w;
  // Value and kept text change only once the date is accepted; a refused date leaves both alone.
  // The old text is dropped even for the plain keywords, so it cannot outlive the value it
  // described.
  auto date = [&](const std::string& text, double& field, char** keep) {
    QoErr de = 0;
    const double* v = QoUtDateFromTextUTCG(text.c_str(), de);
    if (!v || de) {
      const std::string why = "the date \"" + text + "\" is not a Gregorian UTC date";
      Refuse(why.c_str());
      return false;
    }
    field = *v;
    QoErr fe = 0;
    QoMMemFree(*keep, fe);
    *keep = nullptr;
    return true;
  };
  while (Next(f, "INTERVAL", u)) {
    if (u == "ACCSTARTSTR" || u == "ACCSTART" || u == "ACCSTOPSTR" || u == "ACCSTOP") {
      const std::string text = RestOfLine(f);
      // ACCSTART has eight letters, so this holds for ACCSTART and ACCSTARTSTR but for neither of
      // the stop keywords.
      const bool start = u.compare(0, 8, "ACCSTART") == 0;
      char** keep = start ? &d->interval->startText : &d->interval->stopText;
      double& field = start ? d->interval->start : d->interval->stop;
      // The original wording is kept only for the keywords that end in STR, and QoCvSave then
      // writes it back word for word.
      if (date(text, field, keep) && u.size() > 8 && u.substr(u.size() - 3) == "STR")
        *keep = QoDbNewText(text, e);
    } else if (u == "USESCENARIOINTERVAL") {
      if (!QoDbReadWord(f, w)) break;
      if (IsYes(w)) {
        // The scenario's times replace the dates read before this line. If they cannot be had,
        // those dates stay and the flag is still set.
        d->useScenarioInterval = 1;
        QoErr ge = 0;
        auto* iv = reinterpret_cast<const QoTUtInterval*>(
            ExecFirst(s.path, QO_UPLOCAL, "GetInterval", 0, ge));
        if (iv && !ge) {
          d->interval->start = iv->start;
          d->interval->stop = iv->stop;
        }
      } else if (IsNo(w)) {
        d->useScenarioInterval = 0;
      }
    }
  }
  // A reversed interval is repaired and not treated as a fault: start 7200 with stop 3600 gives
  // stop 21600. Equal times are left alone.
  if (d->interval->stop < d->interval->start) {
    d->interval->stop = d->interval->start + 14400;
    QoErr ee = 0;
    // The text belongs to the old stop; if it stayed, the next save would write it in place of the
    // repaired value.
    QoMMemFree(d->interval->stopText, ee);
    d->interval->stopText = nullptr;
    QoUtMsgPost(QO_MSG_WARNING, 0, 1, QO_CV_ERR_ARG, kLoadSrc, __LINE__,
                "%s: the coverage interval stops before it starts; the stop is taken as 4 hours "
                "after the start",
                s.file.c_str());
  }
  return 0;
}

// Sets the colours and the marker style from whole decimal numbers; any other text leaves the
// default in place without a message.
QoWord Attributes(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!f || !d) return err = QO_ERR_DB_ARG, 0;
  std::string u, w;
  while (Next(f, "ATTRIBUTES", u)) {
    int32_t* field = u == "GRIDCOLOR"           ? &d->color
                     : u == "GRIDMARKERSTYLE"   ? &d->markerStyle
                     : u == "PROGRESSCOLOR"     ? &d->progressColor
                     : u == "SATISFACTIONCOLOR" ? &d->satisfactionColor
                                                : nullptr;
    // The value of an unknown keyword is not skipped here; it comes back as the next keyword and
    // is passed over when it matches none.
    if (!field || !QoDbReadWord(f, w)) continue;
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    // There must be at least one digit, nothing after the number, and a value that fits 32 bits:
    // "12" is taken, "12x" is not.
    if (end != w.c_str() && !*end && v >= INT32_MIN && v <= INT32_MAX)
      *field = static_cast<int32_t>(v);
  }
  return 0;
}

QoWord Graphics(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!f || !d) return err = QO_ERR_DB_ARG, 0;
  QoErr e = 0;
  QoCvEnsureGfx(d, e);
  std::string u, w;
  while (Next(f, "GRAPHICS", u)) {
    // Without a graphics record the words are still read up to END, so that the stream stays in
    // step for the next section.
    if (!d->gfx) continue;
    int32_t* field = u == "SHOWGRID"           ? &d->gfx->show
                     : u == "SHOWREGIONS"      ? &d->gfx->showRegions
                     : u == "SHOWPOINTS"       ? &d->gfx->showPoints
                     : u == "FILLPOINTS"       ? &d->gfx->fillCells
                     : u == "SHOWPROGRESS"     ? &d->gfx->showProgress
                     : u == "SHOWSATISFACTION" ? &d->gfx->showAnimation
                                               : nullptr;
    if (!field || !QoDbReadWord(f, w)) continue;
    if (IsYes(w))
      *field = 1;
    else if (IsNo(w))
      *field = 0;
  }
  return 0;
}

// Here data is the load request and not the definition, because QoCvLoad registers this handler
// with its arg.
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, State().path, reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

// A null directory means the current one, and a separator is added only where it is missing: "out"
// and the name Cov1 give "out/Cov1.cv".
std::string FileName(const char* dir, const char* path) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  std::string d = dir ? dir : ".";
  if (!d.empty() && d.back() != '/' && d.back() != '\\') d += "/";
  return d + (name ? name : "") + ".cv";
}

// The slash is part of the comparison, so root "/A/B" shortens "/A/B/C" to "C" but leaves "/A/BC"
// whole.
std::string Relative(const std::string& p, const std::string& root) {
  if (!root.empty() && p.compare(0, root.size() + 1, root + "/") == 0)
    return p.substr(root.size() + 1);
  return p;
}

// Copies the path and frees the library's string, so callers have nothing to release. An empty
// result stands for no object or a failed lookup.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string out = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return out;
}

// The object of a path relative to the root, or 0.
QoWord Resolve(const char* rel, const std::string& root) {
  if (!rel) return 0;
  QoErr e = 0;
  char* full = QoUtPathToFull(rel, root.empty() ? nullptr : root.c_str(), e);
  QoErr ge = 0;
  const QoWord data = full ? QoUtGetInstData(full, ge) : 0;
  QoMMemFree(full, e);
  // A lookup that reports an error counts as not found, even if it returned a value.
  return ge ? 0 : data;
}

void PostMissing(const char* what, const char* rel) {
  QoErr e = 0;
  QoUtErrorPost(QO_CV_ERR_ASSET, "QoCvLoadPP", __LINE__, 0, e);
  const std::string text = std::string(what) + " " + (rel ? rel : "") + " not loaded.";
  QoUtErrorPost(QO_CV_ERR_ASSET, text.c_str(), 0, 0, e);
}

}  // namespace

// The outcome is in err; the return value is 0 on every path. The file is closed before the result
// is worked out.
QoWord QoCvLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !d || !req) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, kLoadSrc, __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  LoadState& s = State();
  // Without this reset a fault from an earlier load would fail this one as well.
  s = LoadState{};
  s.path = path;
  s.req = req;
  s.d = d;
  s.file = FileName(req->dir, path);
  FILE* f = std::fopen(s.file.c_str(), "rb");
  if (!f) {
    QoUtErrorPost(QO_CV_ERR_FILE, kLoadSrc, __LINE__, s.file.c_str(),
                  QoUtErrorText(QoErrModule::Coverage, QO_CV_ERR_FILE));
    return err = QO_CV_ERR_FILE, 0;
  }
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  if (ve) {
    std::fclose(f);
    QoUtErrorPost(QO_ERR_DB_VERSION, kLoadSrc, __LINE__, s.file.c_str(),
                  "the file has no valid version line");
    return err = QO_ERR_DB_VERSION, 0;
  }
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  // The fourth argument is what the handler receives as its data: the definition for the sections
  // read here, the request for Extensions and SubObjects.
  QoDbParserAddKeyword(table, "GridDefinition", GridDefinition, data, e);
  QoDbParserAddKeyword(table, "AssetList", AssetList, data, e);
  QoDbParserAddKeyword(table, "Graphics", Graphics, data, e);
  QoDbParserAddKeyword(table, "Attributes", Attributes, data, e);
  QoDbParserAddKeyword(table, "Interval", Interval, data, e);
  QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, arg, e);
  QoDbParserAddKeyword(table, "SubObjects", SubObjects, arg, e);
  QoErr pe = 0;
  QoDbParserParse(f, table, "CoverageDefinition", pe);
  QoDbParserDelete(table, e);
  std::fclose(f);
  // A refused value goes before the parser's own error, since it was posted already and says more.
  err = s.fault ? s.fault : pe;
  if (pe && !s.fault)
    QoUtErrorPost(pe, kLoadSrc, __LINE__, s.file.c_str(),
                  "the file ends before its CoverageDefinition block does");
  s.path = nullptr;
  return 0;
}

// An object that cannot be found is reported and left out, while err stays 0, so the scenario
// still opens.
QoWord QoCvLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  const std::string root = QoCvRootPath(path);
  QoErr e = 0;
  if (d->seedPath) {
    const QoWord seed = Resolve(d->seedPath, root);
    if (seed) {
      d->seed = seed;
      d->seedFlag = 1;
      QoUtAddReferrer(path, PathOf(seed).c_str(), 0, e);
    } else {
      d->seedFlag = 0;
      QoUtErrorPost(QO_CV_ERR_SEED, "QoCvLoadPP", __LINE__, 0, e);
      QoUtErrorPost(QO_CV_ERR_SEED, path, 0, 0, e);
      const std::string text = std::string("Seed ") + d->seedPath + " not loaded.";
      QoUtErrorPost(QO_CV_ERR_SEED, text.c_str(), 0, 0, e);
    }
    // The path is needed once only; with the pointer cleared, another call does not look for the
    // seed again.
    QoMMemFree(d->seedPath, e);
    d->seedPath = nullptr;
  }
  if (d->grid.gridClass && d->grid.gridClass->name) {
    // The grid class can have its own step here: a class named Abc is served by a local method
    // AbcLoadPP, if there is one.
    const std::string hook = std::string(d->grid.gridClass->name) + "LoadPP";
    e = 0;
    if (QoUtHasHandler(path, QO_LOCAL, hook.c_str(), e))
      ExecFirst(path, QO_LOCAL, hook.c_str(), 0, e);
  }
  // The index moves on only past assets that are kept. Deletion counts from 1 and pulls the rest
  // forward: in A, B, C with B missing, entry 2 is deleted at i = 1 and C is looked at next with
  // the same i.
  for (int32_t i = 0; d->assets && i < d->assets->count;) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    if (!a->object) a->object = Resolve(a->pathText, root);
    if (!a->object) {
      PostMissing("Asset", a->pathText);
      QoUtListDeleteNthEntry(i + 1, d->assets, e);
      continue;
    }
    // the same assets as ASSIGNASSET takes: the rest is said and left out
    const std::string why = QoCvAssetRefusal(d, a->object);
    if (!why.empty()) {
      QoErr pe = 0;
      QoUtErrorPost(QO_CV_ERR_ASSET, "QoCvLoadPP", __LINE__, 0, pe);
      QoUtErrorPost(QO_CV_ERR_ASSET, path, 0, 0, pe);
      QoUtErrorPost(QO_CV_ERR_ASSET,
                    ("Asset " + std::string(a->pathText ? a->pathText : "") + ": " + why).c_str(),
                    0, 0, pe);
      QoUtListDeleteNthEntry(i + 1, d->assets, e);
      continue;
    }
    QoUtAddReferrer(path, PathOf(a->object).c_str(), 0, e);
    // The same loop for subassets, except that they only have to exist; QoCvAssetRefusal is not
    // asked about them.
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count;) {
      auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
      if (!s->object) s->object = Resolve(s->pathText, root);
      if (!s->object) {
        PostMissing("Subasset", s->pathText);
        QoUtListDeleteNthEntry(k + 1, a->subAssets, e);
        continue;
      }
      QoUtAddReferrer(path, PathOf(s->object).c_str(), 0, e);
      ++k;
    }
    ++i;
  }
  QoCvRemoveLeftovers(root);
  return 0;
}

// The text is produced by a function that QoDbSaveFile calls with the open stream. Whatever error
// comes back, the caller sees QO_CV_ERR_FILE.
QoWord QoCvSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !d || !req) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, kSaveSrc, __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  const std::string file = FileName(req->dir, path);
  const std::string root = QoCvRootPath(path);
  QoErr e = 0;
  const char* nm = QoUtGetInstName(path, e);
  const std::string name = nm ? nm : "";
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", "CoverageDefinition");
        std::fprintf(f, "\nName        %s\n", name.c_str());
        std::fprintf(f, "\nBEGIN GridDefinition\n\n");
        const QoTCvGridClass* c = d->grid.gridClass;
        // A class whose grid has no regions gets no block.
        if (c && d->grid.regions) {
          std::fprintf(f, "    Begin                %s\n", c->name);
          if (c->saveFn) {
            QoTCvGcFileArg a{d, path, req->dir};
            c->saveFn(f, &a, we);
          }
          std::fprintf(f, "    End                  %s\n", c->name);
        }
        // Six decimals of a degree are written, so finer digits of a resolution are lost on
        // saving.
        std::fprintf(f, "    LatResolution        %lf\n", d->grid.latRes * kRadToDeg);
        std::fprintf(f, "    LonResolution        %lf\n", d->grid.lonRes * kRadToDeg);
        if (d->ptDefnClass) {
          std::fprintf(f, "    GridClass            %s\n", d->ptDefnClass);
          const std::string seed = PathOf(d->seed);
          if ((d->seedFlag || d->seed) && !seed.empty())
            std::fprintf(f, "    SeedInstance         %s\n", Relative(seed, root).c_str());
        }
        std::fprintf(f, "\nEND GridDefinition\n");
        std::fprintf(f, "\nBEGIN AssetList\n\n");
        for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
          auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
          const std::string p = a->object ? PathOf(a->object) : "";
          // An asset without an object or path is left out together with its subassets.
          if (p.empty()) continue;
          std::fprintf(f, "    %s   %s\n", Relative(p, root).c_str(),
                       (a->status & QO_CV_ASSET_ACTIVE) ? "Active" : "Inactive");
          if (!a->subAssets) continue;
          std::fprintf(f, "    Begin SubAssets\n");
          for (int32_t k = 0; k < a->subAssets->count; ++k) {
            auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
            const std::string sp = s->object ? PathOf(s->object) : "";
            if (!sp.empty())
              std::fprintf(f, "        %s   %s\n", Relative(sp, root).c_str(),
                           (s->status & QO_CV_ASSET_ACTIVE) ? "Active" : "Inactive");
          }
          std::fprintf(f, "    End SubAssets\n");
        }
        std::fprintf(f, "\nEND AssetList\n");
        std::fprintf(f, "\nBEGIN Interval\n\n");
        char text[128];
        const QoTCvTimePeriod* iv = d->interval;
        QoErr de = 0;
        // A date kept as text goes out unchanged under the Str keyword; otherwise the number is
        // formatted.
        if (iv && iv->startText) {
          std::fprintf(f, "    AccStartStr          %s\n", iv->startText);
        } else {
          const double v = iv ? iv->start : 0.0;
          QoUtDateToTextUTCG(&v, text, de);
          std::fprintf(f, "    AccStart             %s\n", text);
        }
        if (iv && iv->stopText) {
          std::fprintf(f, "    AccStopStr           %s\n", iv->stopText);
        } else {
          const double v = iv ? iv->stop : 0.0;
          QoUtDateToTextUTCG(&v, text, de);
          std::fprintf(f, "    AccStop              %s\n", text);
        }
        // This comes after the dates, so on loading a Yes can replace them with the scenario's
        // current times.
        std::fprintf(f, "    UseScenarioInterval       %s\n",
                     d->useScenarioInterval ? "Yes" : "No");
        std::fprintf(f, "\nEND Interval\n");
        std::fprintf(f, "\nBEGIN Attributes\n\n");
        std::fprintf(f, "    GridMarkerStyle      %d\n", d->markerStyle);
        // The request can leave out the three colours; the marker style is written either way.
        if (!req->noColors) {
          std::fprintf(f, "    GridColor            %d\n", d->color);
          std::fprintf(f, "    ProgressColor        %d\n", d->progressColor);
          std::fprintf(f, "    SatisfactionColor    %d\n", d->satisfactionColor);
        }
        std::fprintf(f, "\nEND Attributes\n");
        if (const QoTCvGfx* g = d->gfx) {
          auto yn = [](int32_t v) { return v ? "Yes" : "No"; };
          std::fprintf(f, "\nBEGIN Graphics\n\n");
          std::fprintf(f, "    ShowGrid             %s\n", yn(g->show));
          std::fprintf(f, "    ShowRegions          %s\n", yn(g->showRegions));
          std::fprintf(f, "    ShowPoints           %s\n", yn(g->showPoints));
          std::fprintf(f, "    FillPoints           %s\n", yn(g->fillCells));
          std::fprintf(f, "    ShowProgress         %s\n", yn(g->showProgress));
          std::fprintf(f, "    ShowSatisfaction     %s\n", yn(g->showAnimation));
          std::fprintf(f, "\nEND Graphics\n");
        }
        QoDbExtSave(req, f, we);
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", "CoverageDefinition");
        werr = 0;
      },
      err);
  if (err)
    QoUtErrorPost(QO_CV_ERR_FILE, kSaveSrc, __LINE__, file.c_str(), "the file cannot be written");
  if (err) err = QO_CV_ERR_FILE;
  return 0;
}
