// The word readers the place files' section readers share.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/QoTypes.h"

namespace qofa {

std::string Upper(std::string w);
// The word starts with the key.
bool Begins(const std::string& word, const char* key);
void SkipLine(FILE* f);
std::string RestOfLine(FILE* f);
// The value of the keyword as a finite number; a refused one is posted with the file, the
// line and the keyword, and v keeps what it had.
bool ReadDouble(FILE* f, double& v, const std::string& keyword);
bool ReadInt(FILE* f, int32_t& v);

// Bounds of the position of a place as its file gives it: degrees, and metres above the
// reference shape (never through the body's centre, never past the planets).
constexpr double kMaxLatitudeDeg = 90.0;
constexpr double kMaxLongitudeDeg = 360.0;
constexpr double kMaxAltitude = 1e12;
// The value of a position keyword, finite and within [lo, hi], times scale into field. A
// value that is none is refused: posted with the file, the line and the keyword, the field
// keeps what it had and the fault is set, for the load to fail with it.
void ReadPosition(FILE* f, const std::string& keyword, double lo, double hi, double scale,
                  double& field, std::string& fault);
// The section ends at END followed by its own name.
bool EndOf(FILE* f, const std::string& word, const char* section);
// The next keyword of a section, upper-cased; false at the section's END or the stream's.
bool NextKey(FILE* f, const char* section, std::string& key);

// The display attributes that facility, target and area target files share; a null field is
// one the object does not have. MarkerColor sets the label and polygon colours as well.
struct AttributeFields {
  int32_t* markerColor;
  int32_t* labelColor;
  int32_t* polygonColor;
  int32_t* lineStyle;
  int32_t* markerStyle;
  int32_t* fontStyle;
  double* lineWidth;
};
// Reads the Attributes block up to its END.
void ReadAttributes(FILE* f, const AttributeFields& a);
// The section reader of a DisplayIntvls block (data: the object's display-interval record).
QoWord LoadDisplayIntvls(FILE* f, QoWord data, QoErr& err);

}  // namespace qofa
