// Central-body files and gravity-field files. Errors are posted under the central bodies'
// source name.
#include "astro/bodies/QoAsCbFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbText.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsTriEllps.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "core/QoDbVersnOps.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "math/QoUtVector.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"
#include "time/QoUtDate.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kSrc = "QoAsCentBody";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}
// Follows a Post with the detail, a path or the offending text, as a second entry under the same
// code.
void PostMore(QoErr code, const char* text) {
  QoErr e;
  QoUtErrorPost(code, text, 0, 0, e);
}

// Names and model names from a file become file names in the body's folder: they may not
// name another folder.
bool PlainName(const std::string& s) {
  return !s.empty() && s.find_first_of("/\\") == std::string::npos;
}

// A value the reader refuses: posted with the keyword and the value, reading goes on.
void Refuse(const char* keyword, const std::string& value, const char* why, int line) {
  Post(QO_AS_ERR_FORMAT, line);
  PostMore(QO_AS_ERR_FORMAT, (std::string(keyword) + " " + value + ": " + why).c_str());
}

// Frees a record the reader made, with all it holds (a record without a name would
// otherwise be freed alone).
void FreeWhole(QoTAsCentBody* cb) {
  QoErr e;
  if (!cb->Name) cb->Name = QoAsCbDup("");
  QoAsCbFree(cb, e);
}

// A number word; a word that is not a number reads as 0.
double Number(FILE* f) {
  std::string w;
  // The word is consumed whatever it holds, so a bad value cannot be taken for the next keyword.
  // Trailing letters are ignored: 12abc reads as 12.
  if (!QoAsCbReadWord(f, w)) return 0;
  char* end = nullptr;
  double v = std::strtod(w.c_str(), &end);
  return end == w.c_str() ? 0.0 : v;
}

// Any other word leaves the value as it was.
bool YesNo(const std::string& word, int32_t* value) {
  std::string u = QoAsCbUpper(word);
  if (u == "YES")
    *value = 1;
  else if (u == "NO")
    *value = 0;
  else
    return false;
  return true;
}

void EnsureShapeParams(QoTAsCentBody* cb) {
  // Zeroes the parameters only the first time, so that axes given on separate lines add up.
  if (cb->HasShapeParams) return;
  cb->HasShapeParams = 1;
  cb->ShapeParams[0] = cb->ShapeParams[1] = cb->ShapeParams[2] = 0;
}

void AddDefaultCoordSystems(QoTAsCentBody* cb) {
  // A single CoordSystem line in the file, or a list the body brought along, keeps the defaults
  // out.
  if (cb->CoordSystems) return;
  QoErr e;
  cb->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, e);
  const struct {
    const char* name;
    int32_t code, inertial;
  } defs[] = {{"Inertial", 1, 1}, {"Fixed", 0, 0}};
  for (const auto& d : defs) {
    auto* cs = QoMMemNew<QoTAsCoordSys>(e);
    if (!cs) continue;
    cs->name = QoAsCbDup(d.name);
    cs->code = d.code;
    cs->inertial = d.inertial;
    QoUtListAddEntry(cs, cb->CoordSystems, e);
  }
}

void ReadCoordSystem(FILE* f, QoTAsCentBody* cb) {
  std::string line = QoUtStrReadLine(f);
  if (line.size() > 1023) line.resize(1023);
  // The name cannot be longer than its line, so a buffer of the line's length plus one is always
  // enough for %s.
  std::vector<char> name(line.size() + 1, 0);
  int code = 0, inertial = 0, settable = 0, hasEpoch = 0;
  double date = 0;
  int n = std::sscanf(line.c_str(), "%s %d %d %d %d %lf", name.data(), &code, &inertial, &settable,
                      &hasEpoch, &date);
  // without a code the line names no system
  if (n < 2) {
    Post(QO_AS_ERR_FORMAT, __LINE__);
    PostMore(QO_AS_ERR_FORMAT, ("CoordSystem " + line).c_str());
    return;
  }
  double epoch = 0;
  // The date counts only when all six fields are there. In J2000 1 1 0 1 2451545.0 it is a Julian
  // date to be turned into epoch seconds; with hasEpoch 0 the number is kept as it stands.
  if (n == 6) {
    QoErr e;
    epoch = hasEpoch ? QoUtDateJEDToEpSec(date, e) : date;
  }
  QoErr e;
  if (!cb->CoordSystems)
    cb->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, e);
  QoTAsCoordSys key{};
  key.code = code;
  // A built-in body already has its systems, so a line with a known code updates that entry and
  // leaves its name alone. The key needs only its code, because the list compares by code.
  auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetEntry(&key, cb->CoordSystems, e));
  if (!cs) {
    cs = QoMMemNew<QoTAsCoordSys>(e);
    if (!cs) return;
    cs->name = QoAsCbDup(name.data());
    cs->code = code;
    QoUtListAddEntry(cs, cb->CoordSystems, e);
  }
  cs->inertial = inertial;
  cs->epochSettable = settable;
  cs->hasEpoch = hasEpoch;
  cs->epoch = epoch;
}

// The entry of a propagator list with this name (its first field is the name).
void* FindPropagator(QoTList* list, const std::string& name) {
  QoErr e;
  int32_t n = list ? QoUtListNumEntries(list, e) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    void* p = QoUtListGetNthEntry(i, list, e);
    const char* pname = p ? *static_cast<const char* const*>(p) : nullptr;
    if (pname && name == pname) return p;
  }
  return nullptr;
}

void AddPathGenerator(QoTAsCentBody* cb, QoTList* props, const std::string& name) {
  void* entry = FindPropagator(props, name);
  // A name the caller's list does not hold is passed over, and a repeated one is added once.
  if (!entry || FindPropagator(cb->PathGenerators, name)) return;
  QoErr e;
  // The body's list refers to the caller's entries and does not free them, so they must outlive
  // it.
  if (!cb->PathGenerators)
    cb->PathGenerators = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
  QoUtListAddEntry(entry, cb->PathGenerators, e);
}

void ReadGravityModel(QoTAsCentBody* cb, const std::string& base) {
  QoErr e;
  if (!PlainName(base)) {
    Refuse("GravityModel", base, "a model is named, not a path", __LINE__);
    return;
  }
  std::string file = base + ".grv";
  // When no such file is found the body keeps the model it has.
  char* dir = QoAsCbFindFile(file.c_str(), e);
  if (!dir) return;
  std::string path = std::string(dir) + "/" + file;
  QoMMemFree(dir, e);
  // Terms above degree or order 1000 are dropped.
  QoAsCbReadGravFile(&cb->GravModel, path.c_str(), 1000, 1000, e);
}

// The slot whose stored name is the keyword, 6 to 35; -1 when none.
int32_t SlotOfKeyword(const std::string& upper) {
  // Slots 0 to 5 are left out because they are the body's own functions, named outside the
  // AstroDefinition block and found by BodyKindOfKeyword.
  for (int32_t s = 6; s < QO_AS_CB_NUM_SLOTS; ++s)
    if (QoAsCbUpper(QoAsCbSlotName(s)) == upper) return s;
  return -1;
}

int32_t BodyKindOfKeyword(const std::string& upper) {
  for (int32_t s = 0; s < 6; ++s)
    if (QoAsCbUpper(QoAsCbSlotName(s)) == upper) return s;
  return -1;
}

// ---- gravity-field file ----

struct GravReader {
  FILE* f;
  QoTAsGravModel* g;
  // The sizes the file states, before the caller's limits. StoreRow needs them to tell a row cut
  // by a limit from one beyond what the file declared.
  int32_t fileDegree = 0, fileOrder = 0;
};

bool Allocate(QoTAsGravModel* g) {
  QoErr e;
  g->zonals = static_cast<double*>(QoMMemAlloc(size_t(g->zonalDegree) + 1, sizeof(double), e));
  // Degree n has n places, starting at n(n - 1) / 2, and the last degree only as many as the
  // order. Degree 3 with order 2 needs 3 * 2 / 2 + 2 = 5.
  size_t nt = size_t(g->tesseralDegree) * (g->tesseralDegree - 1) / 2 + size_t(g->order);
  // At least one place, so that a null pointer means a failed allocation even for a model without
  // tesseral terms.
  if (nt < 1) nt = 1;
  g->C = static_cast<double*>(QoMMemAlloc(nt, sizeof(double), e));
  g->S = static_cast<double*>(QoMMemAlloc(nt, sizeof(double), e));
  // Arrays already made stay with the model, which the caller then frees through its fail step.
  if (!g->zonals || !g->C || !g->S) return false;
  g->zonals[0] = 1.0;
  return true;
}

// Stores a row when the model holds it; 1062 is posted for rows beyond the file's size.
void StoreRow(GravReader& r, int n, int m, double c, double s) {
  QoTAsGravModel* g = r.g;
  // The file gives Cn0 and the model keeps Jn = -Cn0: the row 2 0 -0.00108263 stores 0.00108263 at
  // zonals[2].
  if (m == 0 && n >= 0 && n <= g->zonalDegree) {
    g->zonals[n] = -c;
    return;
  }
  if (m >= 1 && n >= 1 && m <= n && n <= g->tesseralDegree && m <= g->order) {
    // Row 3 2 lands at 3 * 2 / 2 + 2 - 1 = 4, the fifth place. The same formula is used in
    // QoAsCbWriteGravFile, and the two must agree.
    size_t i = size_t(n) * (n - 1) / 2 + size_t(m) - 1;
    g->C[i] = c;
    g->S[i] = s;
    return;
  }
  // A row dropped by the caller's limits falls through in silence, and reading goes on in either
  // case.
  if (n > r.fileDegree || m > r.fileOrder) {
    Post(QO_AS_ERR_GRAV_EXTRA, __LINE__);
  }
}

// Must run before Allocate, which takes its array lengths from these fields.
void SetSizes(GravReader& r, int32_t dmax, int32_t omax) {
  r.g->zonalDegree = r.g->tesseralDegree = std::min(r.fileDegree, dmax);
  r.g->order = std::min(r.fileOrder, omax);
  // the packing holds orders up to the degree only
  if (r.g->order > r.g->tesseralDegree) r.g->order = r.g->tesseralDegree;
}

}  // namespace

// ---------------------------------------------------------------- central-body file

QoTAsCentBody* QoAsCbReadFile(const char* folder, const char* name, QoTList* propagators,
                              QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  std::string path = folder ? folder : "";
  // An empty folder adds no separator, so the name is then looked for in the current directory.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  path += ".cb";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    err = QO_AS_ERR_NOT_REGISTERED;
    Post(err, __LINE__);
    PostMore(err, path.c_str());
    return nullptr;
  }
  QoTAsCentBody* cb = QoAsCbReadStream(folder, f, propagators, err);
  std::fclose(f);
  // A body can come back together with an error, when the file has no closing END; then the path
  // is not posted.
  if (!cb && err) PostMore(err, path.c_str());
  return cb;
}

// Starts on a fresh body and may end on a registered one, so the result is not always new and the
// caller cannot simply free it. A missing END CentralBody sets err but still returns a named body.
QoTAsCentBody* QoAsCbReadStream(const char* folder, FILE* f, QoTList* propagators, QoErr& err) {
  err = 0;
  QoErr e;
  if (!f) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return nullptr;
  }
  auto* cb = QoMMemNew<QoTAsCentBody>(e);
  if (!cb) {
    err = e;
    return nullptr;
  }
  cb->FuncTable = QoAsCbFuncTableCreate(e);
  std::string block;      // the body's own block name, upper case
  bool switched = false;  // the rest of the file goes to a registered body
  bool ended = false;
  std::string w;
  while (!ended && QoAsCbReadWord(f, w)) {
    if (w[0] == '#') {
      QoAsCbSkipLine(f);
      continue;
    }
    std::string u = QoAsCbUpper(w);
    if (u == "BEGIN") {
      std::string b;
      if (!QoAsCbReadWord(f, b)) break;
      std::string ub = QoAsCbUpper(b);
      if (ub == "ASTRODEFINITION") {
        // The nested readers post their own errors; re and le are dropped, and the outer file is
        // read on.
        QoErr re;
        QoAsCbReadGravAndDefs(f, cb, propagators, re);
      } else if (!block.empty() && ub == block && cb->CbLoad) {
        // The body's block is recognised only after its Name line, and is handed to the load hook,
        // which reads up to its own END.
        QoErr le;
        cb->CbLoad(cb, f, folder, le);
      }
    } else if (u == "END") {
      std::string b;
      if (!QoAsCbReadWord(f, b)) break;
      if (QoAsCbUpper(b) == "CENTRALBODY") ended = true;
    } else if (u == "NAME") {
      // The rest of the line is taken, so a name may hold spaces.
      std::string name = QoUtStrReadLine(f);
      if (switched) {
        // a registered body is neither renamed nor left for another by its file
        Refuse("Name", name, "the file has named its body already", __LINE__);
        continue;
      }
      if (!PlainName(name)) {
        Refuse("Name", name, "a body name cannot be empty or hold a path", __LINE__);
        continue;
      }
      QoTAsCentBody* known = QoAsCbFind(name.c_str(), e);
      if (known && known != cb) {
        // what came before the name is dropped; the rest goes to the registered body
        FreeWhole(cb);
        cb = known;
        // From here on cb is shared with the registry: every later line that is accepted changes
        // the live body.
        switched = true;
      } else {
        QoAsCbSetText(cb->Name, name.c_str());
      }
      block = QoAsCbUpper(name);
    } else if (u == "PREFIX" || u == "TYPE") {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      QoAsCbSetText(u == "PREFIX" ? cb->Prefix : cb->Type, v.c_str());
    } else if (u == "SHORTDESCRIPTION" || u == "DESCRIPTION") {
      std::string v = QoUtStrReadLine(f);
      QoAsCbSetText(u == "DESCRIPTION" ? cb->Description : cb->ShortDescription, v.c_str());
    } else if (int32_t kind = BodyKindOfKeyword(u); kind >= 0) {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      QoAsCbBindBodyFunc(cb, kind, v.c_str(), e);
    } else if (u == "READONLY") {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      YesNo(v, &cb->ReadOnly);
    }
  }
  if (!cb->Prefix) cb->Prefix = QoAsCbDup("Planet");
  // Slots the file left empty answer with the default functions instead of a null call.
  if (cb->FuncTable) {
    const QoTAsCbFuncTable& def = QoAsCbDefaultFuncTable();
    for (int32_t s = 0; s < QO_AS_CB_NUM_SLOTS; ++s)
      if (!cb->FuncTable->slot[s]) cb->FuncTable->slot[s] = def.slot[s];
  }
  if (!ended) {
    err = QO_AS_ERR_EOF;
    Post(err, __LINE__);
  }
  if (!cb->Name) {
    // such a body could never be registered or found again
    FreeWhole(cb);
    err = QO_AS_ERR_FORMAT;
    Post(err, __LINE__);
    PostMore(err, "Central body file without a Name");
    return nullptr;
  }
  return cb;
}

// Reads keyword and value pairs up to END AstroDefinition. Each line takes effect at once, so the
// order of the lines matters for the shape.
void QoAsCbReadGravAndDefs(FILE* f, QoTAsCentBody* cb, QoTList* propagators, QoErr& err) {
  err = 0;
  if (!f || !cb) return;
  QoErr e;
  std::string w;
  bool ended = false;
  while (!ended && QoAsCbReadWord(f, w)) {
    if (w[0] == '#') {
      QoAsCbSkipLine(f);
      continue;
    }
    std::string u = QoAsCbUpper(w);
    double* sp = cb->ShapeParams;
    if (u == "GM") {
      cb->Gm = Number(f);
    } else if (u == "REFDISTANCE") {
      cb->RefDistance = Number(f);
    } else if (u == "MINRADIUS") {
      cb->MinRadius = Number(f);
    } else if (u == "MAXALTITUDE") {
      cb->MaxAltitude = Number(f);
    } else if (u == "SHAPE") {
      std::string s;
      if (!QoAsCbReadWord(f, s)) break;
      s = QoAsCbUpper(s);
      if (s == "SPHERE") {
        QoAsSphereBind(cb, e);
      } else if (s == "OBLATESPHEROID") {
        QoAsOblSphBind(cb, e);
        // Taken from the radii read so far, so RefDistance and MinRadius must come before Shape. A
        // body that has shape parameters already keeps them.
        if (!cb->HasShapeParams) {
          cb->HasShapeParams = 1;
          sp[0] = cb->RefDistance;
          sp[1] = cb->MinRadius;
          // Flattening, for example 1 - 6356752.31424 / 6378137 = 0.0033528107.
          sp[2] = cb->RefDistance > 0 ? 1 - cb->MinRadius / cb->RefDistance : 0;
        }
      } else if (s == "TRIAXIALELLIPSOID") {
        QoAsTriEllpsBind(cb, e);
        if (!cb->HasShapeParams) {
          cb->HasShapeParams = 1;
          sp[0] = cb->RefDistance;
          sp[1] = cb->MinRadius;
          // For three axes the third place is the middle axis, not a flattening; it starts as the
          // reference distance.
          sp[2] = cb->RefDistance;
        }
      }
    } else if (u == "MAJORAXIS" || u == "MINORAXIS" || u == "MIDDLEAXIS") {
      // The value is read before the shape is looked at, or a refused axis would leave its number
      // to be taken as a keyword.
      double v = Number(f);
      int32_t shape = cb->ShapeCode;
      // Axis lines have an effect only once the shape is known to have axes.
      if (shape != QO_AS_SHAPE_OBLATE && shape != QO_AS_SHAPE_TRIAXIAL) continue;
      if (shape == QO_AS_SHAPE_OBLATE && u == "MIDDLEAXIS") continue;
      EnsureShapeParams(cb);
      int idx = u == "MAJORAXIS" ? 0 : (u == "MINORAXIS" ? 1 : 2);
      sp[idx] = v;
      // Worked out after either axis, so the two may come in any order.
      if (shape == QO_AS_SHAPE_OBLATE) sp[2] = sp[0] > 0 ? 1 - sp[1] / sp[0] : 0;
    } else if (u == "GRAVITYMODEL") {
      std::string base;
      if (!QoAsCbReadWord(f, base)) break;
      ReadGravityModel(cb, base);
    } else if (u == "PARENTNAME") {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      QoAsCbSetText(cb->ParentName, v.c_str());
    } else if (u == "BASETRANSFORM") {
      QoUtMatRead(f, cb->BaseTransform);
    } else if (u == "PARENTTRANSFORM") {
      QoUtMatRead(f, cb->ParentTransform);
    } else if (int32_t slot = SlotOfKeyword(u); slot >= 0) {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      // The function is found by its registered name, so it must be registered before the file is
      // read.
      QoAsCbBindFunc(cb, slot, v.c_str(), e);
    } else if (u == "PATHGENERATOR") {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      AddPathGenerator(cb, propagators, v);
    } else if (u == "COORDSYSTEM") {
      ReadCoordSystem(f, cb);
    } else if (u == "END") {
      std::string v;
      if (!QoAsCbReadWord(f, v)) break;
      if (QoAsCbUpper(v) == "ASTRODEFINITION") ended = true;
    }
  }
  // Left to the end, so that the file's own CoordSystem lines come first.
  AddDefaultCoordSystems(cb);
  if (!ended) {
    err = QO_AS_ERR_EOF;
    Post(err, __LINE__);
  }
}

void QoAsCbWriteFuncLine(FILE* f, QoTAsCbAnyFn fn, QoErr& err) {
  err = 0;
  if (!f || !fn) return;
  int32_t slot = -1;
  const char* name = QoPyxCbFuncName(fn, &slot);
  // A function without a registered name cannot be read back, so its line is left out. The keyword
  // comes from the slot the lookup gives, not from the caller.
  if (!name) return;
  std::fprintf(f, "      %s", QoAsCbSlotName(slot));
  std::fprintf(f, "      %s\n", name);
}

void QoAsCbWriteStream(const char* folder, FILE* f, QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!f || !cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  // Adds the body at the end of the stream, after what it already holds.
  std::fseek(f, 0, SEEK_END);
  auto text = [](const char* s) { return s ? s : ""; };
  std::fprintf(f, "\nBEGIN CentralBody\n");
  std::fprintf(f, "\n    Name            %s\n", text(cb->Name));
  std::fprintf(f, "\n    Prefix          %s\n", text(cb->Prefix));
  std::fprintf(f, "\n    ShortDescription            %s\n", text(cb->ShortDescription));
  std::fprintf(f, "\n    Description         %s\n", text(cb->Description));
  std::fprintf(f, "\n    Type            %s\n", text(cb->Type));
  std::fprintf(f, "\n");
  // These are the functions of slots 0 to 5, which the reader looks for outside the
  // AstroDefinition block.
  QoAsCbWriteFuncLine(f, QoAsCbAnyFn(cb->CbInit), e);
  QoAsCbWriteFuncLine(f, QoAsCbAnyFn(cb->CbFree), e);
  QoAsCbWriteFuncLine(f, QoAsCbAnyFn(cb->CbLoad), e);
  QoAsCbWriteFuncLine(f, QoAsCbAnyFn(cb->CbSave), e);
  QoAsCbWriteFuncLine(f, QoAsCbAnyFn(cb->CbCopy), e);
  QoAsCbWriteFuncLine(f, QoAsCbAnyFn(cb->CbSet), e);
  QoAsCbWriteAstroDef(folder, f, cb, err);
  // Comes after the AstroDefinition block, so that on reading the load hook finds the radii
  // already set.
  if (cb->CbSave) cb->CbSave(cb, f, err);
  std::fprintf(f,
               cb->ReadOnly ? "\n    ReadOnly            Yes\n" : "\n    ReadOnly            No\n");
  std::fprintf(f, "\nEND CentralBody\n");
}

// Writes the radii, then the shape, then its axes, which is the order QoAsCbReadGravAndDefs needs.
void QoAsCbWriteAstroDef(const char* folder, FILE* f, QoTAsCentBody* cb, QoErr& err) {
  err = 0;
  if (!f || !cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  QoErr e;
  std::fprintf(f, "\nBEGIN          AstroDefinition\n");
  std::fprintf(f, "\n");
  std::fprintf(f, "      Gm                  %.14g\n", cb->Gm);
  std::fprintf(f, "      RefDistance         %.14g\n", cb->RefDistance);
  std::fprintf(f, "      MinRadius           %.14g\n", cb->MinRadius);
  std::fprintf(f, "      MaxAltitude         %.14g\n", cb->MaxAltitude);
  std::fprintf(f, "\n        Shape");
  const double* sp = cb->ShapeParams;
  // The flattening in sp[2] is not written, since the reader works it out from the axes.
  if (cb->ShapeCode == QO_AS_SHAPE_OBLATE) {
    std::fprintf(f, "      OblateSpheroid\n");
    std::fprintf(f, "      MajorAxis");
    std::fprintf(f, "      %.14g\n", sp[0]);
    std::fprintf(f, "      MinorAxis");
    std::fprintf(f, "      %.14g\n", sp[1]);
  } else if (cb->ShapeCode == QO_AS_SHAPE_TRIAXIAL) {
    std::fprintf(f, "      TriAxialEllipsoid\n");
    // The names stand in the order of the places the reader gives them: 0, 1, 2.
    const char* names[3] = {"MajorAxis", "MinorAxis", "MiddleAxis"};
    for (int i = 0; i < 3; ++i) {
      std::fprintf(f, "      %s", names[i]);
      std::fprintf(f, "      %.14g\n", sp[i]);
    }
  } else {
    // Any other shape code is written as a sphere.
    std::fprintf(f, "      Sphere\n");
  }
  std::fprintf(f, "\n");
  if (QoTAsGravModel* g = cb->GravModel) {
    // Only a model without a name is written to a file here, and it keeps the name made for it; a
    // named one is just referred to. A body called My Body gives My_Body.grv.
    if (!g->name) {
      // the model's name is a word of the file and a file name in the folder
      std::string name = cb->Name && *cb->Name ? cb->Name : "Body";
      for (char& c : name)
        if (c == '/' || c == '\\' || std::isspace(static_cast<unsigned char>(c))) c = '_';
      g->name = QoAsCbDup(name.c_str());
      std::string path = folder ? folder : "";
      if (!path.empty() && path.back() != '/') path += '/';
      path += std::string(g->name) + ".grv";
      QoAsCbWriteGravFile(g, path.c_str(), e);
    }
    std::fprintf(f, "      GravityModel        %s\n", g->name);
  }
  std::fprintf(f, "\n");
  std::fprintf(f, "      ParentName          %s\n", cb->ParentName ? cb->ParentName : "");
  std::fprintf(f, "\n        BaseTransform          \n");
  QoUtMatPrint(f, cb->BaseTransform);
  std::fprintf(f, "\n        ParentTransform          \n");
  QoUtMatPrint(f, cb->ParentTransform);
  std::fprintf(f, "\n");
  if (cb->FuncTable)
    for (int32_t s = 0; s < QO_AS_CB_NUM_SLOTS; ++s)
      QoAsCbWriteFuncLine(f, cb->FuncTable->slot[s], e);
  int32_t n = cb->PathGenerators ? QoUtListNumEntries(cb->PathGenerators, e) : 0;
  if (n > 0) {
    for (int32_t i = 1; i <= n; ++i) {
      void* p = QoUtListGetNthEntry(i, cb->PathGenerators, e);
      const char* pname = p ? *static_cast<const char* const*>(p) : nullptr;
      std::fprintf(f, "\n        PathGenerator       %s", pname ? pname : "");
    }
    std::fprintf(f, "\n");
  }
  n = cb->CoordSystems ? QoUtListNumEntries(cb->CoordSystems, e) : 0;
  if (n > 0) {
    for (int32_t i = 1; i <= n; ++i) {
      auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, cb->CoordSystems, e));
      std::fprintf(f, "\n        CoordSystem     %s %d %d %d", cs->name ? cs->name : "", cs->code,
                   cs->inertial, cs->epochSettable);
      // Without an epoch the line ends after four fields, and the reader takes the missing ones as
      // 0.
      if (cs->hasEpoch)
        std::fprintf(f, " %d %lf", cs->hasEpoch, QoUtDateEpSecToJED(cs->epoch, nullptr, e));
    }
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "\nEND          AstroDefinition\n");
}

// ---------------------------------------------------------------- gravity-field file

void QoAsCbReadGravFile(QoTAsGravModel** holder, const char* path, int32_t maxDegree,
                        int32_t maxOrder, QoErr& err) {
  err = 0;
  QoErr e;
  if (!holder || !path) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // Opened before the old model is freed, so a path that cannot be opened leaves the holder as it
  // was.
  FILE* f = std::fopen(path, "r");
  if (!f) {
    err = QO_AS_ERR_GRAV_FILE;
    Post(err, __LINE__);
    PostMore(err, path);
    return;
  }
  QoAsGravModelFree(*holder, e);
  *holder = QoMMemNew<QoTAsGravModel>(e);
  GravReader r{f, *holder};
  if (!r.g) {
    std::fclose(f);
    err = e;
    return;
  }
  // posted with the file and the reason when there is one; the holder is left empty
  auto fail = [&](QoErr code, int line, const std::string& why = {}) {
    // Frees the model r.g points to, so each caller closes the file and returns at once.
    err = code;
    if (why.empty())
      Post(code, line);
    else
      QoUtErrorPost(code, kSrc, line, path, why.c_str());
    QoAsGravModelFree(*holder, e);
    *holder = nullptr;
  };
  int32_t version = 0;
  // Version 0 selects the plain layout, the one QoAsCbWriteGravFile writes; any other selects the
  // keyword layout.
  QoDbVersionRead(f, &version, e);
  if (version == 0) {
    // unkeyed layout: name, degree order, GM, RefDistance, normalization, rows
    std::string name;
    QoAsCbReadWord(f, name);
    // Only the first word of the line is kept as the name.
    QoAsCbSkipLine(f);
    r.g->name = QoAsCbDup(name.c_str());
    long long degree = 0, order = 0;
    // Read as long long, so that a size above INT32_MAX is refused below instead of being cut
    // down.
    const int got = std::fscanf(f, "%lld %lld", &degree, &order);
    if (got != 2 || degree < 0 || order < 0) {
      fail(QO_AS_ERR_GRAV_SIZE, __LINE__);
      std::fclose(f);
      return;
    }
    if (degree > INT32_MAX || order > INT32_MAX) {
      fail(QO_AS_ERR_GRAV_SIZE, __LINE__,
           "degree " + std::to_string(degree) + " and order " + std::to_string(order) +
               " must be sizes from 0 to " + std::to_string(INT32_MAX));
      std::fclose(f);
      return;
    }
    r.fileDegree = int32_t(degree);
    r.fileOrder = int32_t(order);
    SetSizes(r, maxDegree, maxOrder);
    r.g->GM = Number(f);
    r.g->RefDistance = Number(f);
    std::string norm;
    QoAsCbReadWord(f, norm);
    r.g->normalized = QoAsCbUpper(norm) == "NORMALIZED" ? 1 : 0;
    if (!Allocate(r.g)) {
      fail(QO_ERR_NO_MEMORY, __LINE__);
      std::fclose(f);
      return;
    }
    // rows are whole lines, blank ones included
    std::string line;
    while (px::readLine(f, line)) {
      int n = 0, m = 0;
      double c = 0, s = 0;
      int got = std::sscanf(line.c_str(), "%d %d %lf %lf", &n, &m, &c, &s);
      // Three fields are enough for a zonal row, and blank or short lines are skipped.
      if (got < 3) continue;
      StoreRow(r, n, m, c, m == 0 ? 0.0 : s);
    }
  } else {
    bool inRows = false;
    std::string w;
    while (QoAsCbReadWord(f, w)) {
      if (w[0] == '#') {
        QoAsCbSkipLine(f);
        continue;
      }
      std::string u = QoAsCbUpper(w);
      if (inRows) {
        if (u == "END") {
          QoAsCbReadWord(f, w);
          inRows = false;
          continue;
        }
        // The degree is the word already read; order and coefficients are on the rest of its line.
        int n = std::atoi(w.c_str()), m = 0;
        double c = 0, s = 0;
        std::string rest = QoUtStrReadLine(f);
        if (std::sscanf(rest.c_str(), "%d %lf %lf", &m, &c, &s) < 2) continue;
        StoreRow(r, n, m, c, s);
      } else if (u == "MODEL") {
        QoAsCbSetText(r.g->name, QoUtStrReadLine(f).c_str());
      } else if (u == "DEGREE" || u == "ORDER") {
        std::string v;
        QoAsCbReadWord(f, v);
        char* end = nullptr;
        // Read as a double so that the range can be tested before the conversion to int32_t. The
        // negated form of the test refuses NaN as well.
        const double d = std::strtod(v.c_str(), &end);
        // a size the model's integers cannot hold is refused here; a small one at the
        // coefficient block
        if (end != v.c_str() && !(d >= double(INT32_MIN) && d <= double(INT32_MAX))) {
          fail(QO_AS_ERR_GRAV_SIZE, __LINE__, w + " " + v + " is too large for a size");
          std::fclose(f);
          return;
        }
        (u == "DEGREE" ? r.fileDegree : r.fileOrder) = end == v.c_str() ? 0 : int32_t(d);
      } else if (u == "GM") {
        r.g->GM = Number(f);
      } else if (u == "REFDISTANCE") {
        r.g->RefDistance = Number(f);
      } else if (u == "NORMALIZED") {
        std::string v;
        QoAsCbReadWord(f, v);
        YesNo(v, &r.g->normalized);
      } else if (u == "BEGIN") {
        std::string v;
        QoAsCbReadWord(f, v);
        if (QoAsCbUpper(v) != "COEFFICIENTS") continue;
        // Degree and Order must stand before the block, and this layout needs at least 3 and 2.
        if (r.fileDegree < 3 || r.fileOrder < 2) {
          fail(QO_AS_ERR_GRAV_SIZE, __LINE__);
          std::fclose(f);
          return;
        }
        SetSizes(r, maxDegree, maxOrder);
        // A second Coefficients block drops the arrays of the first and starts again.
        QoErr fe;
        QoMMemFree(r.g->zonals, fe);
        QoMMemFree(r.g->C, fe);
        QoMMemFree(r.g->S, fe);
        if (!Allocate(r.g)) {
          fail(QO_ERR_NO_MEMORY, __LINE__);
          std::fclose(f);
          return;
        }
        inRows = true;
      }
    }
  }
  // A keyword file without a Coefficients block ends here with err 0 and no arrays allocated, so
  // users of the model must test the pointers.
  std::fclose(f);
}

void QoAsCbWriteGravFile(const QoTAsGravModel* g, const char* path, QoErr& err) {
  err = 0;
  if (!g) {
    err = QO_AS_ERR_REFUSED;
    return;
  }
  if (!path || !*path) {
    err = QO_AS_ERR_GRAV_FILE;
    Post(err, __LINE__);
    PostMore(err, path ? path : "");
    return;
  }
  // A model with more zonal than tesseral terms is written with the larger degree, so that
  // reading it back keeps its zonal terms.
  int degree = std::max(g->tesseralDegree, g->zonals ? g->zonalDegree : 0);
  std::string text;
  char row[96];  // the longest row, two "%.14g" numbers and two indices, fits
  // snprintf returns the length it wanted, or a negative number on error; the clamp to 0 through
  // 95 keeps the append inside row.
  auto add = [&](int n) { text.append(row, size_t(std::clamp(n, 0, int(sizeof row) - 1))); };
  text += std::string(g->name ? g->name : "") + "\n";
  add(std::snprintf(row, sizeof row, "%d %d\n", degree, g->order));
  add(std::snprintf(row, sizeof row, "%.14g\n", g->GM));
  add(std::snprintf(row, sizeof row, "%.14g\n", g->RefDistance));
  text += g->normalized == 1 ? "Normalized\n" : "UnNormalized\n";
  // Degrees 0 and 1 are not written. The minus undoes the one in StoreRow, so J2 = 0.00108263 goes
  // out as -0.00108263 and comes back unchanged.
  for (int n = 2; n <= g->zonalDegree && g->zonals; ++n) {
    // all digits: six decimals would keep two of J4
    add(std::snprintf(row, sizeof row, "%d %d %.14g\n", n, 0, -g->zonals[n]));
  }
  // The inner loop stops at the smaller of degree and order, since no higher term has a place in C
  // and S.
  for (int n = 1; n <= g->tesseralDegree && g->C && g->S; ++n)
    for (int m = 1; m <= std::min(n, g->order); ++m) {
      size_t i = size_t(n) * (n - 1) / 2 + size_t(m) - 1;
      add(std::snprintf(row, sizeof row, "%d %d %.14g %.14g\n", n, m, g->C[i], g->S[i]));
    }
  // a new file in the folder, renamed over the old one once it is complete
  if (px::saveFileAtomically(px::resolveForWrite(path), text) != 0) {
    err = QO_AS_ERR_GRAV_FILE;
    Post(err, __LINE__);
    PostMore(err, path);
  }
}
