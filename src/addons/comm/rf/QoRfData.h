// The RF data files inside the RF code: a table of rows of K numbers read once, keeping
// the failure of a load so that every computation that needs the table reports it.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/QoTypes.h"

template <int K>
struct QoTRfTable {
  bool loaded = false;
  QoErr error = 0;  // the load's failure, handed to every computation that needs the table
  int32_t rows = 0;
  std::array<std::vector<double>, K> col;
  void Reset() {
    loaded = false;
    error = 0;
    rows = 0;
    for (auto& c : col) c.clear();
  }
};

// Reads "n" then n rows of K numbers, the first column strictly ascending: error 16 for a
// missing file, 20 for a bad count or order, 3 for a short row; each posted with the file.
template <int K>
void QoRfReadTable(const char* path, const char* src, QoTRfTable<K>& t, QoErr& err);

// Forgets every loaded table and map (the data folder changed, or shutdown).
void QoRfForgetData();
void QoRfForgetGas();
void QoRfForgetRain();
// Posts the code, then the file and the reason.
void QoRfPostFile(QoErr code, const char* src, int line, const char* file, const char* why);
