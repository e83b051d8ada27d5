/*
 * Small stateless helpers the communication pages use for row selection, number texts, sums and
 * paths.
 */
#include "addons/comm/pages/QoUiCommUtil.h"

#include <cstdio>

#include "addons/comm/rf/QoRf.h"

namespace qouicomm {

int32_t FirstSelected(const QoTUiList& list) {
  for (size_t i = 0; i < list.rows.size(); ++i)
    if (list.rows[i].selected) return static_cast<int32_t>(i);
  return -1;
}

std::string Num(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

double GainLossTotal(const QoTList* list) {
  double sum = 0;
  // A null list sums to 0, and null entries are skipped.
  for (int32_t i = 0; list && i < list->count; ++i)
    if (const auto* g = static_cast<const QoTRfGainLoss*>(list->entries[i])) sum += g->value;
  return sum;
}

std::string Join(const std::string& dir, const std::string& name) {
  // "data" and "a.txt" give "data/a.txt", as does "data/"; "/x/a.txt" stays as it is.
  if (name.empty() || dir.empty() || name.front() == '/') return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string ObjectName(const char* path) {
  const std::string p = path ? path : "";
  // Without a slash the whole path is the name; a trailing slash gives an empty one.
  const size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace qouicomm
