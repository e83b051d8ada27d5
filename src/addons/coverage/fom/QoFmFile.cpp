// The figure-of-merit file (".fm"): the definition section with the type's block and the
// satisfaction rule, the graphics record's attribute and graphics sections (read over when
// the object has no graphics record), the extensions and the sub-objects.
#include <cstdio>
#include <cstring>
#include <string>

#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Loads and saves a figure of merit as a text file of nested BEGIN and END blocks. QoFmLoad checks
// the version line, then runs a keyword parser whose callbacks read one section each; QoFmSave
// writes its sections in a fixed order from inside a file-writing callback. The type's own block
// is left to function pointers of the type record, which get the definition paired with the
// request. The object's path reaches the sub-object callback through static state, so it has to be
// set before parsing starts.
constexpr char kLoadSrc[] = "QoFmLoad";
constexpr char kSaveSrc[] = "QoFmSave";

struct LoadState {
  std::string path;
};
// Holds one path for the whole process: each QoFmLoad overwrites what the one before it left.
LoadState& State() {
  static LoadState s;
  return s;
}

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// A null dir means the current directory. A slash is added only where dir does not end in one of
// either kind, so "out" and "out/" with an instance named F both give "out/F.fm". An empty dir
// stays empty and gives a relative name.
std::string FileName(const char* dir, const char* path) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  std::string d = dir ? dir : ".";
  if (!d.empty() && d.back() != '/' && d.back() != '\\') d += "/";
  return d + (name ? name : "") + ".fm";
}

// Drops the rest of the line along with the word, so that an END or BEGIN inside a comment is not
// taken for a keyword.
bool Comment(FILE* f, const std::string& w) {
  if (w.empty() || w[0] != '#') return false;
  QoDbSkipLine(f);
  return true;
}

// Reads words up to END FomDefinition or the end of the file. Keywords are compared in upper case,
// and an unknown word is passed over, so the settings may come in any order and a missing one
// leaves its field as it was.
QoWord FomDefinition(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* pair = reinterpret_cast<QoTFmFilePair*>(data);
  if (!f || !pair || !pair->fm) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, kLoadSrc, __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  QoTFmDefinition* fm = pair->fm;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      std::string next;
      // An END of some other block, such as that of an unknown type, does not close the section;
      // reading goes on after its name.
      if (!QoDbReadWord(f, next) || QoDbUpper(next).compare(0, 13, "FOMDEFINITION") == 0) break;
      continue;
    }
    if (u.compare(0, 5, "BEGIN") == 0) {
      std::string name;
      if (!QoDbReadWord(f, name)) break;
      QoErr e = 0;
      QoTFmType* t = QoFmTypeLookup(name.c_str(), e);
      // An unknown type name keeps the present type and definition. The words of its block then
      // run through this same loop.
      if (!t) continue;
      if (fm->type) {
        // The old type is counted out while it is still in fm. Its definition goes before the type
        // does, because freeFn is reached through the type.
        QoFmCountAssetReader(fm, -1);
        if (fm->type->freeFn && fm->defn) fm->type->freeFn(fm->defn, e);
        fm->defn = nullptr;
        QoFmTypeFree(fm->type, e);
      }
      fm->type = t;
      QoFmCountAssetReader(fm, +1);
      // The definition has to exist before loadFn runs, since loadFn gets it only through the
      // pair. A type without newFn leaves it null.
      fm->defn = t->newFn ? t->newFn(fm, e) : nullptr;
      if (t->loadFn) t->loadFn(f, pair, e);
      continue;
    }
    std::string v;
    if (u == "APPLYSATISFACTION") {
      if (!QoDbReadWord(f, v)) break;
      const std::string uv = QoDbUpper(v);
      // Only the start of the word is compared; anything but yes or no leaves the flag alone.
      if (uv.compare(0, 3, "YES") == 0)
        fm->applySatisfaction = 1;
      else if (uv.compare(0, 2, "NO") == 0)
        fm->applySatisfaction = 0;
    } else if (u == "SATISFACTIONTYPE") {
      if (!QoDbReadWord(f, v)) break;
      const std::string uv = QoDbUpper(v);
      static const char* const kWords[] = {"ABOVE", "ATLEAST", "EXACTLY", "ATMOST", "BELOW"};
      // The stored value is the word's place counted from one: "AtMost" matches at k = 3 and gives
      // 4, which QoFmSave turns back into the word at index 3. The order of this table must match
      // the one there.
      for (int k = 0; k < 5; ++k)
        if (uv.compare(0, std::strlen(kWords[k]), kWords[k]) == 0) fm->satisfactionType = k + 1;
    } else if (u == "SATISFACTIONTHRESHOLD") {
      QoDbReadNumber(f, u, fm->threshold);
    }
  }
  return 0;
}

// The graphics record's sections: read over to their END.
QoWord Skip(FILE* f, const char* section, QoErr& err) {
  // The section name must come in upper case, as the file's word is raised before the comparison.
  // ENDs of blocks nested in the section carry other names and are read past.
  err = 0;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (Comment(f, w)) continue;
    if (QoDbUpper(w).compare(0, 3, "END") != 0) continue;
    std::string next;
    if (!QoDbReadWord(f, next) || QoDbUpper(next).compare(0, std::strlen(section), section) == 0)
      break;
  }
  return 0;
}
QoWord Attributes(FILE* f, QoWord data, QoErr& err) {
  // The section must be consumed even without a graphics record, or the parser would go on in the
  // middle of it.
  if (!Fm(data) || !Fm(data)->gfx) return Skip(f, "ATTRIBUTES", err);
  return QoFmLoadAttributes(f, data, err);
}
QoWord Graphics(FILE* f, QoWord data, QoErr& err) {
  if (!Fm(data) || !Fm(data)->gfx) return Skip(f, "GRAPHICS", err);
  return QoFmLoadGraphics(f, data, err);
}
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, State().path.c_str(), reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

// Cuts the last two components, so "/A/a/B/b" becomes "/A/a" and "/A/a" becomes empty. A path
// without a slash comes back unchanged.
std::string ParentPath(const char* path) {
  std::string p = path ? path : "";
  for (int k = 0; k < 2 && !p.empty(); ++k) p = p.substr(0, p.rfind('/'));
  return p;
}

}  // namespace

QoWord QoFmLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !fm || !req) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, kLoadSrc, __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  State().path = path;
  const std::string file = FileName(req->dir, path);
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    QoUtErrorPost(QO_CV_ERR_FILE, kLoadSrc, __LINE__, file.c_str(),
                  QoUtErrorText(QoErrModule::Coverage, QO_CV_ERR_FILE));
    return err = QO_CV_ERR_FILE, 0;
  }
  int32_t version = 0;
  QoErr ve = 0;
  // The version line is read ahead of the parser, which then starts at the text after it.
  QoDbVersionRead(f, &version, ve);
  if (ve) {
    std::fclose(f);
    QoUtErrorPost(QO_ERR_DB_VERSION, kLoadSrc, __LINE__, file.c_str(),
                  "the file has no valid version line");
    return err = QO_ERR_DB_VERSION, 0;
  }
  // The pair lives on this stack frame, and the parser table keeps its address; the table is used
  // and deleted before the function returns.
  QoTFmFilePair pair{fm, arg};
  QoFmGfxSetLoadFile(file);
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  QoDbParserAddKeyword(table, "FomDefinition", FomDefinition, reinterpret_cast<QoWord>(&pair), e);
  QoDbParserAddKeyword(table, "Graphics", Graphics, data, e);
  QoDbParserAddKeyword(table, "Attributes", Attributes, data, e);
  QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, arg, e);
  QoDbParserAddKeyword(table, "SubObjects", SubObjects, arg, e);
  QoDbParserParse(f, table, "FigureOfMerit", err);
  QoDbParserDelete(table, e);
  std::fclose(f);
  // A parse error does not undo the load: what was read stays in the object, the referrer is still
  // added, and the caller finds the error in err.
  if (err)
    QoUtErrorPost(err, kLoadSrc, __LINE__, file.c_str(),
                  "the file ends before its FigureOfMerit block does");
  e = 0;
  QoUtAddReferrer(path, ParentPath(path).c_str(), 0, e);
  return 0;
}

QoWord QoFmSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !fm || !req) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, kSaveSrc, __LINE__, 0, e);
    return err = QO_ERR_DB_ARG, 0;
  }
  const std::string file = FileName(req->dir, path);
  QoErr e = 0;
  const char* nm = QoUtGetInstName(path, e);
  const std::string name = nm ? nm : "";
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", "FigureOfMerit");
        std::fprintf(f, "\nName        %s\n", name.c_str());
        std::fprintf(f, "\nBEGIN FomDefinition\n\n");
        // Without a named type no type block is written, and a later load then leaves the object's
        // type as it finds it.
        if (fm->type && fm->type->name) {
          std::fprintf(f, "\n    BEGIN %s\n", fm->type->name);
          QoTFmFilePair pair{fm, arg};
          if (fm->type->saveFn) fm->type->saveFn(f, &pair, we);
          std::fprintf(f, "\n    END %s\n", fm->type->name);
        }
        std::fprintf(f, "    ApplySatisfaction    %s\n", fm->applySatisfaction ? "Yes" : "No");
        static const char* const kWords[] = {"Above", "AtLeast", "Exactly", "AtMost", "Below"};
        // A value outside 1 to 5 has no word, so the line is left out rather than read past the
        // table.
        if (fm->satisfactionType >= 1 && fm->satisfactionType <= 5)
          std::fprintf(f, "    SatisfactionType     %s\n", kWords[fm->satisfactionType - 1]);
        // every digit, so that a small threshold reads back as it was
        std::fprintf(f, "    SatisfactionThreshold    %.17g\n", fm->threshold);
        std::fprintf(f, "\nEND FomDefinition\n");
        QoFmSaveGraphics(f, fm, static_cast<int32_t>(req->noColors), we);
        QoDbExtSave(req, f, we);
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", "FigureOfMerit");
        werr = 0;
      },
      err);
  // Whatever error the writing gave, the caller gets the one file error code.
  if (err) {
    QoUtErrorPost(QO_CV_ERR_FILE, kSaveSrc, __LINE__, file.c_str(), "the file cannot be written");
    err = QO_CV_ERR_FILE;
  }
  return 0;
}
