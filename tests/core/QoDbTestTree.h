// A small object tree whose classes read and write their own files, for the tests of the
// object-file blocks:
//   Application / Scenario / {Satellite / Sensor, Facility, Vehicle}
// The Application answers Database, Home and the link messages; every other class has LOAD
// and SAVE over a file "<name>.<suffix>" with a Body block, the Extensions block and the
// SubObjects block, and carries the extension "Note" (one word). The generic Vehicle's LOAD
// answers 58 and its LoadPP re-creates the object as a Satellite.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxPath.h"
#include "support/PyxTestTree.h"

namespace qodbtest {

// Fake message handlers and a gtest fixture that drive the object system through real file loads
// and saves. World is the state they share: handlers append to its log, the link handlers keep its
// link table, and the database and home strings supply answers. A load starts in LoadScenario,
// which creates the instance and sends LOAD; LoadH then parses the file and passes each block to
// its own handler, with SubObjects leading on to the children. SaveH writes the same blocks back.
// SetUp replaces World before each test, so nothing recorded carries over.
struct World {
  std::string database;
  std::string home;
  std::vector<std::string> log;                                      // messages the fakes received
  std::map<std::string, std::pair<std::string, std::string>> links;  // path -> dir, rel
};
// An inline function has one static across all translation units, so every includer sees the same
// World.
inline World& W() {
  static World w;
  return w;
}

struct Obj {
  std::string body;
};
// The cast is unchecked: it fits only data made by NewH, not the std::string records of the Note
// extension.
inline Obj* ObjOf(QoWord d) { return reinterpret_cast<Obj*>(d); }

// Classes not listed here share "f" with Facility, so a class added in Extend would use the same
// file as a Facility of the same name in the same folder.
inline const char* Suffix(const std::string& cls) {
  if (cls == "Scenario") return "sc";
  if (cls == "Satellite") return "sa";
  if (cls == "Sensor") return "sn";
  if (cls == "Vehicle") return "v";
  return "f";
}

inline QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(new Obj);
}
inline QoWord UnloadH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  W().log.push_back(std::string("UNLOAD ") + path);
  delete ObjOf(data);
  return 0;
}
// The entry holds only the path, so the messages routed here, such as DrawGfx and RemoveGfx,
// cannot be told apart in the log.
inline QoWord LogH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  W().log.push_back(std::string("MSG ") + path);
  return 0;
}

// Reads up to END and then takes the block name after it, leaving the stream just past the block.
// "Value red END Body" stores "red" and consumes all four words.
inline QoWord BodyH(FILE* s, QoWord data, QoErr& err) {
  err = 0;
  std::string w;
  while (QoDbReadWord(s, w)) {
    if (w == "END") {
      QoDbReadWord(s, w);
      break;
    }
    if (w == "Value" && QoDbReadWord(s, w)) ObjOf(data)->body = w;
  }
  return 0;
}

// A parser handler gets a single data word, so the path and request travel together behind one
// pointer. LoadH keeps this on its stack; it is valid only while the parse runs.
struct SubCtx {
  const char* path;
  const QoTLoadRequest* req;
};
inline QoWord SubH(FILE* s, QoWord data, QoErr& err) {
  auto* c = reinterpret_cast<SubCtx*>(data);
  QoDbSubObjLoad(s, c->path, c->req, err);
  return 0;
}

// Class Scenario, instance s1 and dir "/d" give "/d/s1.sc". LoadH and SaveH both build names here,
// which keeps a save and a later load on the same file.
inline std::string FileOf(const char* path, const char* dir) {
  QoErr e;
  std::string cls = QoUtGetClassName(path, e);
  return std::string(dir) + "/" + QoUtGetInstName(path, e) + "." + Suffix(cls);
}

inline QoWord LoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTLoadRequest*>(arg);
  // Logged before the open, so an attempt on a missing file is counted too.
  W().log.push_back(std::string("LOAD ") + path + " " + req->dir);
  FILE* f = pyx::platform::openFile(FileOf(path, req->dir), "rb");
  if (!f) {
    err = QO_ERR_OPEN_FILE;
    return 0;
  }
  int32_t version = 0;
  // The version stands ahead of the blocks, so it has to be consumed before the parser starts
  // looking for keywords.
  QoDbVersionRead(f, &version, err);
  if (err) {
    std::fclose(f);
    return 0;
  }
  QoTList* t = QoDbParserCreate(err);
  SubCtx ctx{path, req};
  QoErr e;
  // Each keyword is paired with the data its handler casts to: the Obj for Body, the request for
  // Extensions, the SubCtx for SubObjects. Swapping them would compile and then misread memory.
  QoDbParserAddKeyword(t, "Body", BodyH, data, e);
  QoDbParserAddKeyword(t, "Extensions", QoDbExtLoad, reinterpret_cast<QoWord>(req), e);
  QoDbParserAddKeyword(t, "SubObjects", SubH, reinterpret_cast<QoWord>(&ctx), e);
  QoDbParserParse(f, t, nullptr, e);
  QoDbParserDelete(t, e);
  std::fclose(f);
  return 0;
}

inline QoWord SaveH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<QoTDbSaveRequest*>(arg);
  QoDbSaveFile(
      FileOf(path, req->dir).c_str(),
      [&](FILE* f, QoErr& e) {
        // Must stay first, because LoadH reads the version before it parses any block.
        QoDbVersionWrite(f, e);
        std::fprintf(f, "BEGIN Body\n    Value %s\nEND Body\n", ObjOf(data)->body.c_str());
        QoDbExtSave(req, f, e);
        QoDbSubObjSaveTree(f, path, req, e);
      },
      err);
  return 0;
}

// The generic vehicle: its file says it is a vehicle, and it must become a Satellite.
inline QoWord GenericLoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  LoadH(path, data, arg, err);
  // Set only after a successful read, so a missing file still reports QO_ERR_OPEN_FILE.
  if (!err) err = QO_ERR_DB_GENERIC_CLASS;
  return 0;
}
// Cuts the path twice, first the instance name and then the class.
// "/Application/PYX/Scenario/s1/Vehicle/v1" leaves parent "/Application/PYX/Scenario/s1" and name
// "v1", so the result is ".../s1/Satellite/v1". The returned buffer comes from QoMMemAlloc and
// this handler keeps no reference to it.
inline QoWord GenericLoadPPH(const char* path, QoWord, QoWord, QoErr& err) {
  std::string p = path;
  std::string name = p.substr(p.rfind('/') + 1);
  std::string parent = p.substr(0, p.rfind('/'));
  parent = parent.substr(0, parent.rfind('/'));
  std::string cp = parent + "/Satellite";
  QoUtCreateInst(cp.c_str(), name.c_str(), err);
  std::string np = cp + "/" + name;
  char* out = static_cast<char*>(QoMMemAlloc(np.size() + 1, 1, err));
  std::copy(np.begin(), np.end(), out);
  return reinterpret_cast<QoWord>(out);
}

// Note extension: one word in a std::string.
inline QoWord NoteNewH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(new std::string);
}
inline QoWord NoteUnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  delete reinterpret_cast<std::string*>(data);
  return 0;
}
// Follows the same END convention as BodyH, but takes its stream from the request and reads the
// word straight into the extension's string.
inline QoWord NoteLoadH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  std::string w;
  while (QoDbReadWord(r->stream, w)) {
    if (w == "END") {
      QoDbReadWord(r->stream, w);
      break;
    }
    if (w == "Text") QoDbReadWord(r->stream, *reinterpret_cast<std::string*>(data));
  }
  return 0;
}
inline QoWord NoteSaveH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  auto* s = reinterpret_cast<std::string*>(data);
  // An empty note writes no Text line, so a reload keeps the empty string made by NoteNewH.
  if (!s->empty()) std::fprintf(r->stream, "        Text %s\n", s->c_str());
  return 0;
}

// The pointer refers to the string inside World, so it lasts only until a test changes that
// string. An empty string is answered with 0.
inline QoWord DatabaseH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return W().database.empty() ? 0 : reinterpret_cast<QoWord>(W().database.c_str());
}
inline QoWord HomeH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return W().home.empty() ? 0 : reinterpret_cast<QoWord>(W().home.c_str());
}
inline QoWord MakeLinkH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* l = reinterpret_cast<QoTDbLinkRequest*>(arg);
  W().log.push_back(std::string("MakeLink ") + l->path + " " + l->dir + " " + l->relDir);
  // A second link for the same path replaces the first, while the log keeps both calls.
  W().links[l->path] = {l->dir, l->relDir};
  return 0;
}
// Returns 1 when the path has a link; otherwise 0, with the outputs untouched. The pointers handed
// out refer to the map's strings and last until that entry is replaced or erased.
inline QoWord GetLinkDirH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* q = reinterpret_cast<QoTDbGetLinkRequest*>(arg);
  auto it = W().links.find(q->path);
  if (it == W().links.end()) return 0;
  *q->dir = it->second.first.c_str();
  *q->relDir = it->second.second.c_str();
  return 1;
}
// Here arg is the path itself, not a request record. An unknown path is logged and erases nothing.
inline QoWord UnLinkH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  W().log.push_back(std::string("UnLink ") + reinterpret_cast<const char*>(arg));
  W().links.erase(reinterpret_cast<const char*>(arg));
  return 0;
}
inline QoWord InvalidLinkDirH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = reinterpret_cast<QoTDbInvalidLink*>(arg);
  W().log.push_back(std::string("InvalidLinkDir ") + b->parentPath + " " + b->name + " " + b->dir);
  return 0;
}

// SetUp passes the row counts of these tables as literals (8, 6, 4 and 8), so adding or removing a
// row means changing the count there.
inline const QoTMethod kObjMethods[] = {{"NEW", NewH, 0},       {"UNLOAD", UnloadH, 0},
                                        {"LOAD", LoadH, 0},     {"SAVE", SaveH, 0},
                                        {"DrawGfx", LogH, 0},   {"InitGfx", LogH, 0},
                                        {"RemoveGfx", LogH, 0}, {"UiInitClassInfo", LogH, 0}};
inline const QoTMethod kGenericMethods[] = {
    {"NEW", NewH, 0},   {"UNLOAD", UnloadH, 0},        {"LOAD", GenericLoadH, 0},
    {"SAVE", SaveH, 0}, {"LoadPP", GenericLoadPPH, 0}, {"RemoveGfx", LogH, 0}};
inline const QoTMethod kNoteMethods[] = {{"NEW", NoteNewH, 0},
                                         {"UNLOAD", NoteUnloadH, 0},
                                         {"LoadNoteExt", NoteLoadH, 0},
                                         {"SaveNoteExt", NoteSaveH, 0}};
inline const QoTMethod kAppMethods[] = {
    {"NEW", NewH, 0},           {"UNLOAD", UnloadH, 0},
    {"Database", DatabaseH, 0}, {"Home", HomeH, 0},
    {"MakeLink", MakeLinkH, 0}, {"GetLinkDir", GetLinkDirH, 0},
    {"UnLink", UnLinkH, 0},     {"InvalidLinkDir", InvalidLinkDirH, 0}};

// SetUp does not create this scenario; LoadScenario's default name does.
constexpr const char* kScen = "/Application/PYX/Scenario/s1";

class DbTree : public pyxtest::ObjectTest {
 protected:
  // Extra classes and extensions a test wants, before the tree is built.
  virtual void Extend() {}

  void SetUp() override {
    QoErr err;
    W() = World{};
    QoDbSubObjResetForTest();
    QoUtObjectInit(err);
    ASSERT_EQ(err, 0u);
    QoUtDefineClass("Application", kAppMethods, 8, err);
    for (const char* c : {"Scenario", "Satellite", "Sensor", "Facility"}) {
      QoTHandle h = QoUtDefineClass(c, kObjMethods, 8, err);
      QoUtAddClassExt(h, "Note", kNoteMethods, 4, err);
      ASSERT_EQ(err, 0u);
    }
    // Defined without the Note extension, so the Note helper does not suit a Vehicle path.
    QoUtDefineClass("Vehicle", kGenericMethods, 6, err);
    // Runs once the classes above are defined and before any group exists, so a test can still
    // extend them.
    Extend();
    QoTHandle top = QoUtCreateGroup(1, err);
    pyxtest::AddClass("Application");
    QoUtCreateGroup(1, err);
    pyxtest::AddClass("Scenario");
    QoUtCreateGroup(1, err);
    pyxtest::AddClass("Satellite");
    QoUtCreateGroup(1, err);
    pyxtest::AddClass("Sensor");
    // Closes Sensor's level, so Facility and Vehicle become siblings of Satellite.
    QoUtPopGroup(err);
    pyxtest::AddClass("Facility");
    pyxtest::AddClass("Vehicle");
    // Four groups were created and one popped, which leaves the three passed here.
    pyxtest::FinishClassTree(top, 3);
    Make("/Application", "PYX");
  }
  // Entries logged during shutdown stay in World until the next SetUp replaces it.
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    QoDbSubObjResetForTest();
  }
  static Obj* Data(const std::string& path) {
    QoErr err;
    return ObjOf(QoUtGetInstData(path.c_str(), err));
  }
  // A path that does not parse yields a static string shared by later calls, so that result must
  // not be written to.
  static std::string& Note(const std::string& path) {
    // the Note extension's record is the object's first extension
    QoErr err;
    static std::string none;
    QoTStack* st = QoUtStackCreate(sizeof(QoTHandle), err);
    QoUtParsePath(path.c_str(), st, err);
    std::string* s = &none;
    if (!err) {
      auto* inst =
          static_cast<QoTInst*>(reinterpret_cast<QoTHandle*>(st->elems)[st->count - 1].ptr);
      s = reinterpret_cast<std::string*>(static_cast<QoTExtInst*>(inst->exts->entries[0])->data);
    }
    QoUtStackDelete(st, err);
    return *s;
  }
  // LOAD fills an existing object, so the instance is created first, and a failure there returns
  // before any message is sent. After a failed LOAD this helper leaves the instance in place.
  static QoErr LoadScenario(const std::string& dir, const std::string& name = "s1") {
    QoErr err;
    QoUtCreateInst("/Application/PYX/Scenario", name.c_str(), err);
    if (err) return err;
    std::string path = std::string("/Application/PYX/Scenario/") + name;
    QoTLoadRequest req{path.c_str(), dir.c_str(), 0, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  // Saves s1 whatever name LoadScenario was given.
  static QoErr SaveScenario(const std::string& dir, QoWord childrenOnly = 0,
                            QoWord noChildren = 0) {
    QoErr err;
    QoTDbSaveRequest req{kScen, dir.c_str(), 0, childrenOnly, noChildren, 0};
    ExecFirst(kScen, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  static void Unload(const std::string& path) {
    QoErr err;
    QoUtUnloadInst(path.c_str(), err);
  }
  static size_t Count(const std::string& prefix) {
    size_t n = 0;
    // Matches only at position 0, so "LOAD" does not count "UNLOAD" entries, but a prefix ending
    // in "s1" also counts s10 and the children of s1.
    for (auto& l : W().log) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

}  // namespace qodbtest
