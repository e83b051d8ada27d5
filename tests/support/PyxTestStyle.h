// A report or graph style file read as it ships: the service and element of each of its
// elements, in order.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pyxtest {

struct StyleElements {
  bool read = false;
  std::vector<std::string> services, elements;
};

// Element names may hold spaces ("Rcvr Range"): the value is the rest of its line.
inline StyleElements ReadStyleElements(const std::string& path) {
  StyleElements out;
  std::ifstream in(path);
  out.read = in.good();
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, value;
    words >> key;
    std::getline(words >> std::ws, value);
    if (key == "Service") out.services.push_back(value);
    if (key == "Element") out.elements.push_back(value);
  }
  return out;
}

}  // namespace pyxtest
