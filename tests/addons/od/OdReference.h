// The reference table of tools/od/make_od_reference.py.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace odtest {

// Picks the rows of one kind out of the reference text file, each with its numbers in file order.
struct RefRow {
  std::string kind;
  std::vector<double> v;
};

inline std::vector<RefRow> Reference(const std::string& kind) {
  // A file that can't be opened gives no rows rather than an error.
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/od/od_reference.txt");
  std::vector<RefRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    RefRow r;
    s >> r.kind;
    for (double x; s >> x;) r.v.push_back(x);
    if (r.kind == kind) rows.push_back(r);
  }
  return rows;
}

}  // namespace odtest
