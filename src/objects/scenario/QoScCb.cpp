// The CentralBody and AstroConstants blocks of the scenario file.
//
// AstroConstants changes process-wide Earth values. The scenario keeps what they were before
// its first block and gives them back when it is unloaded, so that the next scenario starts
// from the Earth that start-up read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtString.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"

// Loads and saves the choice of central body and its terrain sources, and loads overrides of the
// Earth constants that can be undone. Both loaders hand QoScReadBlock a lambda that receives the
// index of the matched keyword, or -1 for another word. The CentralBody block sets the default
// body, and the terrain sources and constants read afterwards go to that body. Before an
// AstroConstants block changes anything, a snapshot is hung on the scenario's earthBefore.
// QoScRestoreEarth writes it back and QoScFreeEarthSnapshot releases it, so the restore has to run
// before the free.
struct QoTScEarthSnapshot {
  // Kept for comparison only: the restore finds the body again by name and writes to it only when
  // it is still this same record.
  QoTAsCentBody* body;
  std::string name;
  double refDistance, minRadius, gm;
  int32_t hasShape;
  double shape[3];
  QoTAsGravModel* grav;  // owned copy, or null
  bool hasConsts;
  QoTAsEarthConst consts;
  QoTAsEarthValues values;
};

namespace {

constexpr const char* kFile = "QoScen";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// The CbInit test tells that BodyData holds a QoTAsEarthConst, so each cast of BodyData in these
// functions must be guarded by this check.
bool HasEarthConsts(const QoTAsCentBody* b) { return b && b->CbInit == EarthInit && b->BodyData; }

void Snapshot(QoTScenario* sc, QoTAsCentBody* b) {
  // Only the first block takes the snapshot; a second one would record values the first has
  // already changed.
  if (sc->earthBefore) return;
  auto* s = new QoTScEarthSnapshot{};
  s->body = b;
  s->name = b->Name ? b->Name : "";
  s->refDistance = b->RefDistance;
  s->minRadius = b->MinRadius;
  s->gm = b->Gm;
  s->hasShape = b->HasShapeParams;
  std::memcpy(s->shape, b->ShapeParams, sizeof s->shape);
  QoErr e;
  s->grav = b->GravModel ? QoAsGravModelCopy(b->GravModel, e) : nullptr;
  s->hasConsts = HasEarthConsts(b);
  if (s->hasConsts) s->consts = *static_cast<QoTAsEarthConst*>(b->BodyData);
  s->values = QoAsEarth;
  sc->earthBefore = s;
}

// The zonal array reaches degree n, grown (with zero terms) when the model has fewer.
double* Zonals(QoTAsGravModel* g, int32_t n) {
  // The array is indexed by degree, so degree n needs n + 1 entries. A model of degree 2 asked for
  // degree 4 gets five: entries 0 to 2 are copied and 3 and 4 stay zero. When the allocation fails
  // the model keeps its old array and the caller gets null.
  if (g->zonals && g->zonalDegree >= n) return g->zonals;
  QoErr e;
  auto* z = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n) + 1, sizeof(double), e));
  if (!z) return nullptr;
  if (g->zonals)
    std::memcpy(z, g->zonals, sizeof(double) * (static_cast<size_t>(g->zonalDegree) + 1));
  else
    z[0] = 1.0;
  QoMMemFree(g->zonals, e);
  g->zonals = z;
  g->zonalDegree = n;
  return z;
}

// The value of an AstroConstants keyword when it is a finite number within [lo, hi]; any
// other is posted with the file, the line and the keyword, and nothing is stored from it.
bool ReadConstant(FILE* f, const std::string& keyword, double lo, double hi, double& v) {
  // Taken before the number is read, because reading moves the stream on from the place the
  // message should name.
  const std::string place = QoDbStreamPlace(f);
  if (!QoDbReadNumber(f, keyword, v)) return false;
  // NaN fails both comparisons and so is refused like a value out of range. The refused number is
  // still left in v, so callers must return on false without using it.
  if (v >= lo && v <= hi) return true;
  char reason[192];
  std::snprintf(reason, sizeof reason,
                "%s: the value %.17g lies outside [%.6g, %.6g]; it is not taken", keyword.c_str(),
                v, lo, hi);
  QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, place.c_str(), reason);
  return false;
}

}  // namespace

QoWord QoScCentralBodyLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  if (!f || !data) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  static const char* const keys[] = {"CENTRALBODY", "PRIMARYBODY", "TERRAINSOURCE"};
  // A failure is noted in err and ends only the lambda call, so the rest of the block is still
  // read and later valid lines take effect.
  QoScReadBlock(f, "CENTRALBODY", keys, 3, [&](int k, const std::string&) {
    QoErr e = 0;
    std::string w;
    if (k == 0 || k == 1) {
      if (!QoDbReadWord(f, w)) return;
      QoTAsCentBody* body = QoAsCbFind(w.c_str(), e);
      if (!body) {
        err = QO_AS_ERR_NOT_REGISTERED;
        Post(QoUtErrorRaise(QoErrModule::Bodies, err), __LINE__);  // the bodies' code
        QoUtErrorPost(err, w.c_str(), 0);
        return;
      }
      if (body == QoAsCbGetDefault(e)) return;
      QoAsCbSetDefault(body->Name, e);
      QoDbDtedRegisterFormats(e);
    } else if (k == 2) {
      if (!QoDbReadWord(f, w)) return;
      // The path is the whole rest of the line, so it may contain spaces.
      std::string file = QoUtStrReadLine(f);
      // The source goes to the body that is the default at this moment, so a PrimaryBody line must
      // stand before the TerrainSource lines meant for it. The save writes them in that order.
      QoTAsCentBody* cb = QoAsCbGetDefault(e);
      int32_t code = QoDbDtedFormatCode(cb, w.c_str(), e);
      if (e || code == QO_DTED_NONE) {
        // the terrain is left out: say so, with the formats there are
        std::string formats;
        QoErr fe = 0;
        QoTList* all = QoDbDtedGetFormats(cb, fe);
        const int32_t n = all ? QoUtListNumEntries(all, fe) : 0;
        for (int32_t i = 1; i <= n; ++i)
          if (const auto* fm = static_cast<const QoTDbDtedFormat*>(QoUtListGetNthEntry(i, all, fe)))
            formats += std::string(formats.empty() ? "" : ", ") + fm->shortName;
        QoUtListDeleteShallow(all, fe);
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                    "TerrainSource %s: no terrain format has that name (the formats are %s); %s "
                    "is not used",
                    w.c_str(), formats.empty() ? "none" : formats.c_str(), file.c_str());
        err = QO_AS_ERR_NULL_OUT;
        return;
      }
      QoDbDtedAddSource(cb, code, file.c_str(), e);
    }
  });
  return 0;
}

void QoScCentralBodySave(FILE* f, const QoTScenario*, int32_t shortSave, QoErr& err) {
  err = 0;
  if (!f) {
    err = QO_SC_ERR_NULL;
    return;
  }
  QoErr e;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  QoTList* sources = QoDbDtedGetSources(cb, e);
  int32_t n = QoUtListNumEntries(sources, e);
  // A full save writes the block even without terrain sources; a short one then leaves it out.
  if (n == 0 && shortSave) {
    QoUtListDeleteShallow(sources, e);
    return;
  }
  std::fprintf(f, "\nBEGIN CentralBody\n\n");
  std::fprintf(f, "    PrimaryBody     %s\n", cb && cb->Name ? cb->Name : "Earth");
  for (int32_t i = 1; i <= n; ++i) {
    auto* s = static_cast<QoTDbDtedSource*>(QoUtListGetNthEntry(i, sources, e));
    // The format is saved by name, which the loader turns back into the code; the returned text
    // belongs to this loop and is freed after each line.
    char* name = QoDbDtedFormatName(s->code, e);
    std::fprintf(f, "    TerrainSource %s %s\n", name ? name : "", s->path);
    QoMMemFree(name, e);
  }
  std::fprintf(f, "\nEND CentralBody\n");
  QoUtListDeleteShallow(sources, e);
}

QoWord QoScAstroConstantsLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTScenario* sc = reinterpret_cast<QoTScenario*>(data);
  QoErr e = 0;
  QoTAsCentBody* b = sc ? QoAsCbGetDefault(e) : nullptr;
  if (!f || !b) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return 0;
  }
  // This must come before a gravity model is made below: the snapshot then holds null for a body
  // that had none, and the restore puts that null back.
  Snapshot(sc, b);
  if (!b->GravModel) {
    auto* g = QoMMemNew<QoTAsGravModel>(e);
    if (!g) {
      err = e;
      return 0;
    }
    g->GM = b->Gm;
    g->RefDistance = b->RefDistance;
    QoAsCbSetGravModel(b, g, e);
  }
  // Read back from the body, so the same line serves a model that was already there and one just
  // made.
  QoTAsGravModel* g = b->GravModel;
  if (!g->zonals) Zonals(g, 4);
  static const char* const keys[] = {"EQUATORIALRADIUS", "POLARRADIUS", "FLATTENINGFACTOR",
                                     "GRAVCOEFF",        "J2HARMONIC",  "J4HARMONIC",
                                     "ROTATIONRATE",     "CONSTANTTYPE"};
  // Every value is checked before anything is stored: a refused one changes nothing.
  constexpr double kBig = 1e300;
  QoScReadBlock(f, "ASTROCONSTANTS", keys, 8, [&](int k, const std::string& key) {
    double v = 0.0;
    switch (k) {
      case 0:
        if (!ReadConstant(f, key, 1e-10, kBig, v)) return;
        b->RefDistance = v;
        if (b->HasShapeParams) b->ShapeParams[0] = v;
        QoAsSetEarthEqRadius(v, e);
        break;
      // The upper limit is the equatorial radius in force now, so in the file EQUATORIALRADIUS has
      // to come before POLARRADIUS. Equal radii are accepted.
      case 1:
        if (!ReadConstant(f, key, 1e-10, b->RefDistance, v)) return;
        b->MinRadius = v;
        if (b->HasShapeParams) b->ShapeParams[1] = v;
        break;
      // The polar radius follows from the current equatorial one: with a radius of 1000 and a
      // flattening of 0.25 it becomes 750. The limit just below 1 keeps it above zero.
      case 2:
        if (!ReadConstant(f, key, 0.0, 0.9999999999, v)) return;
        b->MinRadius = (1.0 - v) * b->RefDistance;
        if (b->HasShapeParams) {
          b->ShapeParams[1] = b->MinRadius;
          b->ShapeParams[2] = v;
        }
        QoAsSetEarthFlattening(v, e);
        break;
      // The body, its gravity model and the process-wide Earth values each hold this number, so
      // all three are set together.
      case 3:
        if (!ReadConstant(f, key, 1e-10, kBig, v)) return;
        b->Gm = v;
        g->GM = v;
        QoAsSetEarthGm(v, e);
        break;
      case 4:
        // Either sign is allowed; the limits serve to refuse infinities, NaN and absurd sizes.
        if (!ReadConstant(f, key, -kBig, kBig, v)) return;
        if (double* z = Zonals(g, 2)) z[2] = v;
        QoAsSetEarthJ2(v, e);
        break;
      case 5:
        if (!ReadConstant(f, key, -kBig, kBig, v)) return;
        // a model read from a file of degree below 4 has no J4 entry yet
        if (double* z = Zonals(g, 4)) z[4] = v;
        QoAsSetEarthJ4(v, e);
        break;
      // The lower limit keeps the rate positive and the division finite: 2 pi over 1e-300 is about
      // 6.3e300, which a double still holds.
      case 6:
        // the sidereal day is 2 pi over the rate
        if (!ReadConstant(f, key, 1e-300, kBig, v)) return;
        if (HasEarthConsts(b)) static_cast<QoTAsEarthConst*>(b->BodyData)->rotRate = v;
        QoAsSetEarthRotRate(v, e);
        break;
      case 7: {
        std::string w;
        if (!QoDbReadWord(f, w)) return;
        for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The position in this table plus one is the type code, so the order must not change:
        // "wgs84" is raised to "WGS84", matches at index 2 and gives code 3. Only the beginning of
        // the word is compared.
        static const char* const types[] = {"USERDEFINED", "WGS72", "WGS84", "IAU64", "IAU76"};
        int t = -1;
        for (int i = 0; i < 5 && t < 0; ++i)
          if (w.compare(0, std::strlen(types[i]), types[i]) == 0) t = i + 1;
        if (t < 0) return;
        // a named set is applied, not only named
        if (t == QO_AS_CONST_USER)
          QoAsSetEarthConstTypeCode(t, e);
        else
          QoAsSetEarthConstType(t, e);
        if (HasEarthConsts(b)) static_cast<QoTAsEarthConst*>(b->BodyData)->constType = t;
        break;
      }
      default: {
        // a word of no keyword is said, with what the block takes; a number is the value of one
        char* end = nullptr;
        // The word counts as a number only when strtod consumes all of it: "12.5" is passed over
        // silently, while "12km" is reported.
        std::strtod(key.c_str(), &end);
        if (end && *end == '\0' && end != key.c_str()) return;
        const std::string why =
            "AstroConstants: " + key +
            " is no keyword of the block (EQUATORIALRADIUS, POLARRADIUS, "
            "FLATTENINGFACTOR, GRAVCOEFF, J2HARMONIC, J4HARMONIC, ROTATIONRATE, CONSTANTTYPE); "
            "it is passed over";
        QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, QoDbStreamPlace(f).c_str(), why.c_str());
        return;
      }
    }
    // Reached only when a value was taken, since each refusal returns earlier; a block with
    // nothing usable leaves the flag alone.
    sc->astroConstants = 1;
  });
  return 0;
}

void QoScRestoreEarth(QoTScenario* sc) {
  QoTScEarthSnapshot* s = sc ? sc->earthBefore : nullptr;
  if (!s) return;
  QoErr e;
  QoTAsCentBody* b = QoAsCbFind(s->name.c_str(), e);
  if (b == s->body) {
    b->RefDistance = s->refDistance;
    b->MinRadius = s->minRadius;
    b->Gm = s->gm;
    b->HasShapeParams = s->hasShape;
    std::memcpy(b->ShapeParams, s->shape, sizeof s->shape);
    // The saved model is handed to the body here, and the pointer is cleared so that
    // QoScFreeEarthSnapshot does not free a model now in use.
    QoAsCbSetGravModel(b, s->grav, e);
    s->grav = nullptr;
    if (s->hasConsts && HasEarthConsts(b)) *static_cast<QoTAsEarthConst*>(b->BodyData) = s->consts;
  }
  // the current Earth values exactly as they were before the block
  QoAsEarth = s->values;
}

void QoScFreeEarthSnapshot(QoTScenario* sc) {
  if (!sc || !sc->earthBefore) return;
  QoErr e;
  // A model is still held here only when the restore did not run or did not find the same body.
  if (sc->earthBefore->grav) QoAsGravModelFree(sc->earthBefore->grav, e);
  delete sc->earthBefore;
  // With the pointer cleared, a second call does nothing and a later AstroConstants block can take
  // a new snapshot.
  sc->earthBefore = nullptr;
}
