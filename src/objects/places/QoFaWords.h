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
bool ReadDouble(FILE* f, double& v);
bool ReadInt(FILE* f, int32_t& v);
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
