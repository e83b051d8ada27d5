// A text listing of numbers read back, as the engine's fixture scripts write them.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace odtest {

// Each line of the file as the numbers it holds, in order.
inline std::vector<std::vector<double>> NumberRows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::vector<double> r;
    for (double x; s >> x;) r.push_back(x);
    rows.push_back(r);
  }
  return rows;
}

}  // namespace odtest
