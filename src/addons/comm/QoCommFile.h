// What the transmitter and receiver files and handlers share: the Specs reader with its
// bounded counts, exact numbers, gain/loss blocks, and the REFNOTIFY and DynStateData
// handlers of both classes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "addons/comm/QoCommValues.h"
#include "core/QoTypes.h"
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
bool QoCommLoadObject(const char* path, const std::string& file, const char* className, const char* module,
                      QoTAntGfx* gfx, QoWord (*specs)(FILE*, QoWord, QoErr&), QoWord specsData,
                      const std::string& why, QoTAntenna*& antenna, int32_t& model, QoWord request, QoErr& err);
// With an antenna and graphics both: the pattern on the display grid, then the gain contours
// when they are the active kind. False when the object lacks one of them.
bool QoCommAntennaPattern(const char* path, QoTAntenna* antenna, QoTAntGfx* gfx);

QoWord QoCommRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoCommDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err);
