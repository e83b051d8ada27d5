// What the transmitter and receiver files and handlers share: the Specs reader with its
// bounded counts, exact numbers, gain/loss blocks, and the REFNOTIFY and DynStateData
// handlers of both classes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "addons/comm/QoCommValues.h"
#include "addons/comm/QoXmtr.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "core/QoDbSubObj.h"
#include "core/QoTypes.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"

// Reads the words of a Specs block. A keyword matches every word that begins with it. A
// bad count or a value that is no number refuses the block: `why` gets the reason and
// Next answers false from then on.
class QoCommSpecsReader {
 public:
  QoCommSpecsReader(FILE* f, std::string& why) : f_(f), why_(why) {}
  // The next upper-cased keyword word; false at "END Specs" ("ENDING" ends too), the end of
  // the stream or after a refusal.
  bool Next(std::string& upper);
  static bool Is(const std::string& upper, const char* keyword);
  bool Real(double& v);
  // A number that the value's rule allows; a refused one leaves `v` as it was.
  bool Value(const char* keyword, QoTCommValue kind, double& v);
  bool Int(int32_t& v);
  bool Word(std::string& w);
  // A polynomial order of 0 to 20.
  bool Order(int32_t& order);
  // order + 1 numbers into a new array (the old one freed).
  bool Coefficients(const char* keyword, int32_t order, double*& coeff);
  // "n" then n GainLoss blocks into a new list; the total is their sum.
  bool GainLosses(const char* keyword, QoTList*& list, double& total);
  // Keeps the first reason, with the line of the file it was found on.
  void Refuse(const std::string& why);

 private:
  FILE* f_;
  std::string& why_;
};

// The shortest text that reads back as the same double.
std::string QoCommExact(double v);
// The count line (when the list has entries) and each entry's GainLoss block.
void QoCommWriteGainLosses(FILE* f, const char* countFormat, const QoTList* list);
QoWord QoCommSubObjects(FILE* f, QoWord request, QoErr& err);

struct QoTAntenna;
struct QoTAntGfx;
struct QoTDbSaveRequest;
// The object file of a transmitter or receiver ("Transmitter" with ".x", "Receiver" with
// ".r"), written through a new file: version, the class block with its name, the Specs
// that `specs` writes, the graphics and the complex model's antenna when there are, then the
// extensions and the sub-objects. A failed write is posted naming the file.
void QoCommSaveObject(const char* path, const QoTDbSaveRequest* req, const char* className,
                      const char* suffix, const QoTAntGfx* gfx, QoTAntenna* complexAntenna,
                      const std::function<void(FILE*)>& specs, QoErr& err);
// The object file of a transmitter or receiver read: the class block with the Specs that
// `specs` reads (with `specsData`), the antenna and the graphics (into `gfx`, when the object
// has graphics), then the extensions and the sub-objects. A Specs block refused (`why` set
// by the reader) is posted naming the file, in the name of `module`. The antenna read becomes
// the object's for the complex model only; a complex model without one falls back to simple.
// False when the file could not be opened (posted).
bool QoCommLoadObject(const char* path, const std::string& file, const char* className,
                      const char* module, QoTAntGfx* gfx, QoWord (*specs)(FILE*, QoWord, QoErr&),
                      QoWord specsData, const std::string& why, QoTAntenna*& antenna,
                      int32_t& model, QoWord request, QoErr& err);
// With an antenna and graphics both: the pattern on the display grid, then the gain contours
// when they are the active kind. False when the object lacks one of them.
bool QoCommAntennaPattern(const char* path, QoTAntenna* antenna, QoTAntGfx* gfx);

QoWord QoCommRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCommDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err);

// The handlers both classes answer alike from their records (R: QoTXmtr or QoTRcvr): the
// file suffixes, the model (the record's first word), the antenna, the map graphics.
namespace qocomm {
template <const char* Suffix>
QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const char* const s[] = {Suffix, nullptr};
  return reinterpret_cast<QoWord>(s);
}
inline QoWord GetModel(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}
template <class R>
QoWord GetAntennaData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&reinterpret_cast<R*>(data)->antenna);
}
template <class R>
QoWord GetAntGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&reinterpret_cast<R*>(data)->gfx);
}
template <class R>
QoWord ShowAntGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<R*>(data)->model == QO_XM_COMPLEX ? 1 : 0;
}
template <class R>
QoWord SetGfxData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  reinterpret_cast<R*>(data)->gfx = reinterpret_cast<QoTAntGfx*>(arg);
  return 0;
}
// SAVE: the object and the request checked (a refusal posted in the name of F::kSource), then
// the object file written with the Specs block F::Specs writes.
template <class F>
QoWord Save(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<typename F::Record*>(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !r || !req) {
    err = QO_XM_ERR_ARG;
    QoUtErrorPost(err, F::kSource, __LINE__, path, F::kSaveRefused);
    return data;
  }
  QoCommSaveObject(
      path, req, F::kClass, F::kSuffix, r->gfx, r->model == QO_XM_COMPLEX ? r->antenna : nullptr,
      [&](FILE* f) { F::Specs(f, r, path); }, err);
  return data;
}
// The method table of a class: the object's life and files first, the class's own rows, then
// the antenna graphics rows both classes answer alike.
template <class F, size_t N>
constexpr std::array<QoTMethod, N + 14> Methods(QoTHandlerFn made, QoTHandlerFn load,
                                                QoTHandlerFn unload, const QoTMethod (&own)[N]) {
  std::array<QoTMethod, N + 14> m{{
      {"NEW", made, 0},
      {"LOAD", load, 0},
      {"SAVE", Save<F>, 0},
      {"FILELOADSUFFIXES", Suffixes<F::kSuffix>, 1},
      {"FILESAVESUFFIXES", Suffixes<F::kSuffix>, 1},
      {"UNLOAD", unload, 0},
      {"AnimCycle", QoAntGfxAnimCycle, 0},
      {"REFNOTIFY", QoCommRefNotify, 0},
  }};
  for (size_t i = 0; i < N; ++i) m[8 + i] = own[i];
  const QoTMethod tail[] = {
      {"GetAntGfx", GetAntGfx<typename F::Record>, 0},
      {"ShowAntGfx", ShowAntGfx<typename F::Record>, 0},
      {"SetGfxData", SetGfxData<typename F::Record>, 0},
      {"DynStateData", QoCommDynStateData, 0},
      {"GenAntPatData", QoAntGfxGenAntPatData, 0},
      {"GetShapeType", QoAntGfxGetShapeType, 0},
  };
  for (size_t i = 0; i < 6; ++i) m[8 + N + i] = tail[i];
  return m;
}
// A getter's answer: the value kept in the record's k-th slot, answered by address.
template <class R>
QoWord Answer(R* r, int k, double v) {
  r->slot[k] = v;
  return reinterpret_cast<QoWord>(&r->slot[k]);
}
}  // namespace qocomm
