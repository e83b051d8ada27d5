// Reference tables the tests read: lines of words, with blank lines
// and lines that begin with '#' passed over.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pyxtest {

// The lines of a table file, comments and blank lines left out; none when the file cannot be
// read.
inline std::vector<std::string> TableLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// The rows of a table: `read(words, row)` fills a row from the words of a line and says
// whether the row is kept.
template <class Row, class Read>
std::vector<Row> TableRows(const std::string& file, Read read) {
  std::vector<Row> rows;
  for (const std::string& line : TableLines(file)) {
    std::istringstream words(line);
    Row r{};
    if (read(words, r)) rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace pyxtest
