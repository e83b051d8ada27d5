/*
 * Keeps one shared list of sensor pattern types, each a name with a set of function pointers, and
 * manages the patterns that sensors hold. Lookups hand out copies and each pattern owns its copy,
 * so it can still copy and free its data after the registry is gone. Setting or loading a pattern
 * finds the type by name, then leaves the untyped data to that type's own functions. Types must be
 * registered before the first lookup. The class preferences kept here also steer outline building
 * and the saving of target lists.
 */
#include "objects/sensors/QoSnTypes.h"

#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnRegistry.h"
#include "objects/sensors/QoSnShapes.h"

namespace {

constexpr char kSource[] = "QoSnTypes";

// Returned by reference so that QoSnPatternTypesFree can set the pointer back to null. Null means
// no registry, which QoSnFindPatternType reports differently from an unknown name.
QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

void Post(QoErr code, const char* source, int line) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
}

QoTSnPatternType* Lookup(const char* name) {
  return QoSnLookupEntry<QoTSnPatternType>(Registry(), name);
}

// Only the type knows how its data is built, so its freeData goes first and a plain free serves
// types without one. The data must therefore be freed before its type.
void FreeData(const QoTSnPatternType* type, void* data) {
  if (!data) return;
  QoErr e = 0;
  if (type && type->freeData)
    type->freeData(data, e);
  else
    QoMMemFree(data, e);
}

QoTSnPrefs& Prefs() {
  // By default the schedule is saved, the in-views are not, and circular patterns get 91 points.
  // QoSnResetPrefs repeats these values, so change both together.
  static QoTSnPrefs p{1, 0, 91};
  return p;
}

}  // namespace

void QoSnAddPatternType(const char* name, int32_t flag, QoTSnOutlineFn outline, QoTSnFovFn fov,
                        QoTSnHalfAngleFn halfAngle, QoTSnInterpFn interp, QoTSnBlockIoFn save,
                        QoTSnBlockIoFn load, QoTSnFreeFn freeData, QoTSnNewFn newData,
                        QoTSnCopyFn copyData, QoTSnCompareFn compare, const char* displayName,
                        QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSnPatternType* t =
      QoSnRegisterEntry<QoTSnPatternType>(Registry(), name, QoSnPatternTypeFree, err);
  if (!t) return;
  t->flag = flag;
  t->outline = outline;
  t->fov = fov;
  t->halfAngle = halfAngle;
  t->interp = interp;
  t->save = save;
  t->load = load;
  t->freeData = freeData;
  t->newData = newData;
  t->copyData = copyData;
  t->compare = compare;
  t->displayName = QoDbNewText(displayName ? displayName : name, err);
}

QoTSnPatternType* QoSnFindPatternType(const char* name, QoErr& err) {
  err = 0;
  if (!Registry()) {
    err = QO_SN_ERR_NO_TYPES;
    Post(err, kSource, __LINE__);
    return nullptr;
  }
  const QoTSnPatternType* t = Lookup(name);
  if (!t) {
    // Not posted here; QoSnLoadPattern posts it together with the name it read.
    err = QO_SN_ERR_UNKNOWN_TYPE;
    return nullptr;
  }
  return QoSnPatternTypeCopy(t, err);
}

QoTSnPatternType* QoSnFirstPatternType(QoErr& err) {
  err = 0;
  if (!Registry() || Registry()->count == 0) {
    err = QO_SN_ERR_NO_TYPES;
    return nullptr;
  }
  return QoSnPatternTypeCopy(static_cast<QoTSnPatternType*>(Registry()->entries[0]), err);
}

QoTList* QoSnPatternTypeList(QoErr& err) {
  err = 0;
  // An empty registry gives null with err still 0, so callers must test the pointer.
  if (!Registry() || Registry()->count == 0) return nullptr;
  // The list frees its entries with QoSnPatternTypeFree, so it must hold copies and not the
  // registry's own entries.
  QoTList* l =
      QoUtListCreate(QoSnPatternTypeFree, QoSnCmpEntryName<QoTSnPatternType>, QO_LIST_APPEND, err);
  if (!l) return nullptr;
  for (int32_t i = 0; i < Registry()->count; ++i)
    QoUtListAddEntry(
        QoSnPatternTypeCopy(static_cast<QoTSnPatternType*>(Registry()->entries[i]), err), l, err);
  return l;
}

QoTSnPatternType* QoSnPatternTypeCopy(const QoTSnPatternType* type, QoErr& err) {
  err = 0;
  if (!type) {
    err = QO_SN_ERR_NULL;
    Post(err, kSource, __LINE__);
    return nullptr;
  }
  return QoSnCopyEntry(type, err);
}

void QoSnPatternTypeFree(void* type, QoErr& err) {
  QoSnFreeEntry(static_cast<QoTSnPatternType*>(type), err);
}

void QoSnPatternTypesFree(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  // A later lookup then reports that there are no types instead of using the deleted list.
  Registry() = nullptr;
}

void QoSnPatternFree(QoTSnPattern* pattern, QoErr& err) {
  err = 0;
  if (!pattern) return;
  FreeData(pattern->type, pattern->data);
  QoSnPatternTypeFree(pattern->type, err);
  QoMMemFree(pattern, err);
}

QoTSnPattern* QoSnPatternCopy(const QoTSnPattern* pattern, QoErr& err) {
  err = 0;
  if (!pattern || !pattern->type) {
    err = QO_SN_ERR_NULL;
    Post(err, "QoSnTypes", __LINE__);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTSnPattern>(err);
  if (!c) return nullptr;
  c->type = QoSnPatternTypeCopy(pattern->type, err);
  // A type without copyData gives a copy whose data is null.
  if (pattern->data && pattern->type->copyData)
    c->data = pattern->type->copyData(pattern->data, err);
  return c;
}

int32_t QoSnPatternDiffers(const QoTSnPattern* a, const QoTSnPattern* b, QoErr& err) {
  err = 0;
  if (!a || !b || !a->type || !b->type) {
    err = QO_SN_ERR_NULL;
    Post(err, kSource, __LINE__);
    return 0;
  }
  // Patterns of different types give 0, and so does a type without compare. The answer 1 thus
  // means the same type with differing data, and 0 does not prove that the patterns are equal.
  if (std::strcmp(a->type->name, b->type->name) != 0) return 0;
  if (!a->type->compare) return 0;
  return a->type->compare(a->data, b->data, err) ? 1 : 0;
}

QoWord QoSnBuildPatternOutline(const char* /*path*/, QoWord sensor, QoWord /*arg*/, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(sensor);
  if (!sn || !sn->pattern || !sn->pattern->type || !sn->pattern->type->outline ||
      !sn->pattern->data)
    return 0;
  if (!sn->outlines) {
    sn->outlines = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, err);
    if (!sn->outlines) return 0;
  } else {
    QoUtListClear(sn->outlines, err);
  }
  QoErr e = 0;
  // The point count is a setting shared with other projection code, so it is changed for this one
  // call and put back. The separate code `e` keeps the restore from overwriting the outline's err.
  const int32_t saved = QoAsProjPatGetNumPts(e);
  QoAsProjPatSetNumPts(Prefs().pointsInCircularPattern, e);
  sn->pattern->type->outline(sn->pattern->data, sn->outlines, err);
  QoAsProjPatSetNumPts(saved, e);
  return 0;
}

QoWord QoSnSetPatternType(const char* path, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(sensor);
  auto* want = reinterpret_cast<const QoTSnPattern*>(arg);
  if (!sn || !want || !want->type || !want->type->name) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // This copy is owned here: it either becomes the type of a new pattern or is freed below.
  QoTSnPatternType* found = QoSnFindPatternType(want->type->name, err);
  if (!found) return 0;
  QoErr e = 0;
  if (sn->pattern) {
    // With the same type, only data that compares as different is dropped. Equal data, or a type
    // without compare, keeps what the sensor has. Another type replaces the whole pattern.
    if (std::strcmp(sn->pattern->type->name, want->type->name) == 0) {
      if (sn->pattern->type->compare &&
          sn->pattern->type->compare(sn->pattern->data, want->data, e)) {
        FreeData(sn->pattern->type, sn->pattern->data);
        sn->pattern->data = nullptr;
      }
    } else {
      QoSnPatternFree(sn->pattern, e);
      sn->pattern = nullptr;
    }
  }
  if (!sn->pattern) {
    sn->pattern = QoMMemNew<QoTSnPattern>(err);
    if (!sn->pattern) {
      QoSnPatternTypeFree(found, e);
      return 0;
    }
    sn->pattern->type = found;
  } else {
    QoSnPatternTypeFree(found, e);
  }
  // Null data is the sign of a change. A sensor whose data differed had it cleared above, so it
  // gets a copy of the wanted data or the type's defaults, a new outline and the answer 1; with
  // equal data the answer is 0.
  if (!sn->pattern->data) {
    if (want->data && sn->pattern->type->copyData)
      sn->pattern->data = sn->pattern->type->copyData(want->data, err);
    else if (sn->pattern->type->newData)
      sn->pattern->type->newData(path, sn, &sn->pattern->data, err);
    QoSnBuildPatternOutline(path, sensor, 0, e);
    return 1;
  }
  return 0;
}

void QoSnSavePattern(FILE* stream, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  if (!stream || !c || !c->sensor || !c->sensor->pattern || !c->sensor->pattern->type) {
    err = QO_SN_ERR_NULL;
    Post(err, "QoSnSave", __LINE__);
    return;
  }
  const QoTSnPatternType* t = c->sensor->pattern->type;
  std::fseek(stream, 0, SEEK_END);
  std::fprintf(stream, "\nBEGIN Pattern\n");
  std::fprintf(stream, "\n    BEGIN %s\n\n", t->name);
  // The type's BEGIN and END lines are written even without a save function, so the loader still
  // learns the type.
  if (t->save) t->save(stream, ctx, err);
  std::fprintf(stream, "\n    END %s\n", t->name);
  std::fprintf(stream, "\nEND Pattern\n");
}

void QoSnLoadPattern(FILE* stream, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  if (!stream || !c || !c->sensor) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSensor* sn = c->sensor;
  std::string w;
  while (QoDbNextWord(stream, w)) {
    // A type's own END line, if its load left it unread, is passed over here; only END with a name
    // starting with PATTERN closes the block.
    if (QoDbUpper(w.substr(0, 3)) == "END") {
      if (!QoDbNextWord(stream, w)) break;
      if (QoDbUpper(w).rfind("PATTERN", 0) == 0) break;
      continue;
    }
    if (!QoDbNextWord(stream, w)) break;
    std::string name = w == "Rectangle" ? std::string("Rectangular") : w;
    QoErr e = 0;
    QoTSnPatternType* t = QoSnFindPatternType(name.c_str(), e);
    if (!t) {
      QoErr pe;
      QoUtErrorPost(e, "QoSnLoad", __LINE__, 0, pe);
      const std::string text = "Unknown Sensor Type: " + name;
      QoUtErrorPost(e, text.c_str(), 0, 0, pe);
      err = e;
      continue;
    }
    // Freed only once the new type is known, so an unknown name leaves the sensor's present
    // pattern in place.
    QoSnPatternFree(sn->pattern, e);
    sn->pattern = QoMMemNew<QoTSnPattern>(e);
    if (!sn->pattern) {
      QoSnPatternTypeFree(t, e);
      err = e;
      return;
    }
    sn->pattern->type = t;
    err = 0;
    // The type is already set and newData runs before load, because load gets just the context and
    // must find the data to fill through the sensor.
    if (t->newData) t->newData(c->path, sn, &sn->pattern->data, err);
    if (t->load) t->load(stream, ctx, err);
  }
}

QoTSnPrefs* QoSnGetPrefs() { return &Prefs(); }

void QoSnSetPrefs(int32_t mask, const int32_t* values, QoErr& err) {
  err = 0;
  if (!values) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // The values are found by position, not by bit: mask 257 takes values[0] and values[2]. The
  // array must reach the highest position the mask selects.
  if (mask & 1) Prefs().saveTargetSched = values[0];
  if (mask & 16) Prefs().saveTargetInViews = values[1];
  if (mask & 256) Prefs().pointsInCircularPattern = values[2];
}

void QoSnResetPrefs() { Prefs() = QoTSnPrefs{1, 0, 91}; }

bool QoSnBlockWord(FILE* f, const char* block, std::string& word, std::string& upper) {
  while (QoDbNextWord(f, word)) {
    upper = QoDbUpper(word);
    if (upper != "END") return true;
    // END with another name, such as that of a nested block, is consumed as a pair and the search
    // goes on. End of file also gives false.
    if (!QoDbNextWord(f, word) || QoSnStarts(QoDbUpper(word), block)) return false;
  }
  return false;
}
