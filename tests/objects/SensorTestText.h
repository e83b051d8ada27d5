// The whole text of a stream the sensor tests wrote, read from its start.
#pragma once
#include <cstdio>
#include <string>

inline std::string SensorStreamText(FILE* f) {
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  return s;
}
