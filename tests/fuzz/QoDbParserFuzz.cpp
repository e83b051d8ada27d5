// Object files and their blocks: the input is a scenario file, read by a loader built as
// the classes build theirs (the section parser over the Epoch, Units and DisplayIntvls
// blocks, the interval list, the Extensions block with the common extensions, and the
// SubObjects block). The same text is the file of the one satellite a SubObjects block
// can name, so the child's road is read too. The tree is then saved to another folder.
#include <filesystem>
#include <utility>

#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "app/QoUnits.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "objects/common/QoDbCommonExt.h"
#include "objects/common/QoDbLoadOps.h"
#include "platform/PxPath.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace fs = std::filesystem;

namespace {

// The record behind both a Scenario and a Satellite instance. NewH returns its address as a QoWord
// and the later handlers turn that word back with ObjOf. It has no destructor, so what the
// pointers and nested records own is released by UnloadH alone.
struct Obj {
  char* epoch = nullptr;
  QoTUnitsRec units{};
  QoTDisplayIntvls display{};
  QoTList* intervals = nullptr;
};

Obj* ObjOf(QoWord data) { return reinterpret_cast<Obj*>(data); }

// Sets the display types and creates an empty sorted interval list before a file is read, so a
// file without those sections still leaves a record that SaveH can write. The epoch stays null
// until an Epoch section is read.
QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  auto* o = new Obj;
  QoDbUnitsCopy(&o->units, nullptr, err);
  o->display.displayType = o->display.gtDisplayType = QO_DISPLAY_ALWAYS_ON;
  o->intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  return reinterpret_cast<QoWord>(o);
}

// The members go first, each through its own free function, because delete releases just the
// record itself. Setting err last means that an error left by one of the free calls does not make
// the unload fail.
QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  Obj* o = ObjOf(data);
  QoMMemFree(o->epoch, err);
  QoDbUnitsRecFree(&o->units, err);
  QoDbDisplayIntvlsFree(&o->display, err);
  QoUtListDelete(o->intervals, err);
  delete o;
  err = 0;
  return 0;
}

// The new text is loaded before the old one is freed, so a second Epoch section replaces the first
// without a leak. The free reports into its own variable, which keeps the result of the load in
// err.
QoWord EpochH(FILE* s, QoWord data, QoErr& err) {
  char* epoch = QoDbEpochLoad(s, err);
  QoErr e;
  QoMMemFree(ObjOf(data)->epoch, e);
  ObjOf(data)->epoch = epoch;
  return 0;
}
QoWord UnitsH(FILE* s, QoWord data, QoErr& err) {
  QoDbUnitsRecLoad(s, &ObjOf(data)->units, err);
  return 0;
}
QoWord DisplayH(FILE* s, QoWord data, QoErr& err) {
  QoDbDisplayIntvlsLoad(s, &ObjOf(data)->display, err);
  return 0;
}
QoWord IntervalsH(FILE* s, QoWord data, QoErr& err) {
  QoDbIntervalListLoad(s, ObjOf(data)->intervals, err);
  return 0;
}

// A keyword handler is given a single data word, so the object path and the load request travel to
// SubH together in this struct.
struct SubCtx {
  const char* path;
  const QoTLoadRequest* req;
};
QoWord SubH(FILE* s, QoWord data, QoErr& err) {
  auto* c = reinterpret_cast<SubCtx*>(data);
  QoDbSubObjLoad(s, c->path, c->req, err);
  return 0;
}

// Builds the file path from the folder, the instance name and a suffix chosen by class:
// /Application/PYX/Scenario/s1 with folder in gives in/s1.sc, and a satellite sat1 gives
// in/sat1.sa. LoadH and SaveH both use it, so a saved tree has the same file names as the one
// loaded.
std::string FileOf(const char* path, const char* dir) {
  QoErr e;
  std::string cls = QoUtGetClassName(path, e);
  return std::string(dir) + "/" + QoUtGetInstName(path, e) + (cls == "Scenario" ? ".sc" : ".sa");
}

// The object's own sections; the data of each is the object's record.
const std::pair<const char*, QoTKeywordHandler> kSections[] = {{"Epoch", EpochH},
                                                               {"Units", UnitsH},
                                                               {"DisplayIntvls", DisplayH},
                                                               {"IntervalList", IntervalsH}};

// Each step runs only if the one before it succeeded: a file that cannot be opened leaves
// QO_ERR_OPEN_FILE in err, and a failed version read means no parser is made. The object's own
// sections get the record as their data, while Extensions gets the load request.
QoWord LoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<QoTLoadRequest*>(arg);
  FILE* f = pyx::platform::openFile(FileOf(path, req->dir), "rb");
  int32_t version = 0;
  err = f ? QoErr{0} : QoErr{QO_ERR_OPEN_FILE};
  if (f) QoDbVersionRead(f, &version, err);
  QoTList* t = err ? nullptr : QoDbParserCreate(err);
  if (t) {
    // Errors from adding keywords and deleting the parser go here, so the caller sees the result
    // of the parse in err.
    QoErr e;
    for (const auto& [name, handler] : kSections) QoDbParserAddKeyword(t, name, handler, data, e);
    QoDbParserAddKeyword(t, "Extensions", QoDbExtLoad, arg, e);
    // This may live on the stack because the parse that uses it ends, and the parser is deleted,
    // before the block closes.
    SubCtx ctx{path, req};
    QoDbParserAddKeyword(t, "SubObjects", SubH, reinterpret_cast<QoWord>(&ctx), e);
    // a class reads up to the END of its own name
    const std::string cls = QoUtGetClassName(path, e);
    QoDbParserParse(f, t, cls.c_str(), err);
    QoDbParserDelete(t, e);
  }
  if (f) std::fclose(f);
  return 0;
}

// The version is written first because LoadH reads it before it starts parsing. The object's
// sections follow, and the tree of sub-objects comes last.
QoWord SaveH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<QoTDbSaveRequest*>(arg);
  Obj* o = ObjOf(data);
  QoDbSaveFile(
      FileOf(path, req->dir).c_str(),
      [&](FILE* f, QoErr& e) {
        QoDbVersionWrite(f, e);
        QoDbEpochSave(f, o->epoch, e);
        QoDbDisplayIntvlsSave(f, &o->display, e);
        QoDbExtSave(req, f, e);
        QoDbSubObjSaveTree(f, path, req, e);
      },
      err);
  return 0;
}

// The application has no record, so a plain 1 serves as its data word. That is harmless because
// kApp holds no handler that would pass the word to ObjOf.
QoWord AppNewH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}

const QoTMethod kApp[] = {{"NEW", AppNewH, 0}};
const QoTMethod kObj[] = {
    {"NEW", NewH, 0}, {"UNLOAD", UnloadH, 0}, {"LOAD", LoadH, 0}, {"SAVE", SaveH, 0}};

// Scenario and Satellite share one method table, so the same handlers load and save parent and
// child. The counts 1 and 4 are the lengths of kApp and kObj and must change with them.
void DefineClasses() {
  QoErr err;
  QoUtDefineClass("Application", kApp, 1, err);
  using Table = const QoTMethod* (*)(int32_t*);
  const std::pair<const char*, Table> extensions[] = {{"Desc", QoDbDescExtMethods},
                                                      {"LblNotes", QoDbLblNotesExtMethods},
                                                      {"GenDb", QoGenDbExtMethods}};
  for (const char* c : {"Scenario", "Satellite"}) {
    QoTHandle h = QoUtDefineClass(c, kObj, 4, err);
    for (const auto& [name, table] : extensions) {
      int32_t n = 0;
      const QoTMethod* t = table(&n);
      QoUtAddClassExt(h, name, t, n, err);
    }
  }
  QoPyxRegisterUnitsExts(err);
  pyxfuzz::InstallClassTree({{"Application"}, {"Scenario"}, {"Satellite"}});
}

// Runs before and after each input, so that objects and module state left by one input cannot
// change the result of the next.
void Reset() {
  QoErr err;
  QoUtObjectShutdown(err);
  QoDbSubObjResetForTest();
  QoDbCommonExtResetForTest();
  QoUtDateTextResetForTest();
  QoUtDateResetForTest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs once per process, so the units are set up on the first input and
  // kept, while the object tree is rebuilt each time.
  static const bool once = [] {
    QoErr err;
    QoPyxInitUnits(err);
    return true;
  }();
  (void)once;
  pyxfuzz::QuietPosts();
  Reset();
  const std::string in = pyxfuzz::Scratch() + "/in";
  const std::string out = pyxfuzz::Scratch() + "/out";
  std::error_code ec;
  // Clearing both folders keeps a file of an earlier input from being read in place of this one's.
  fs::remove_all(in, ec);
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(in + "/s1.sc", text);
  pyxfuzz::WriteFile(in + "/sat1.sa", text);

  QoErr err;
  QoUtObjectInit(err);
  DefineClasses();
  QoUtCreateInst("/Application", "PYX", err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  const char* scen = "/Application/PYX/Scenario/s1";
  QoTLoadRequest load{scen, in.c_str(), 0, 0};
  ExecFirst(scen, QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  QoTDbSaveRequest save{scen, out.c_str(), 0, 0, 0, 0};
  // The save is sent even when the load failed, so a partly filled record is written too.
  ExecFirst(scen, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  Reset();
  QoUtErrorResetForTest();
  return 0;
}
