// The outcome of an access search as another process of a close-approach run sends it and
// this one installs in place of its own search: what a record holds, and what is wrong with an
// installed one. Shared by the suite's mutation tests and the fuzz program.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "objects/access/QoIv.h"
#include "objects/access/QoIvOps.h"
#include "time/QoUtInterval.h"

namespace pyxexchange {

// Every interval list the record holds (each stage's result and constraints' intervals, then
// the access intervals) as (start, stop, kind), and its flags.
struct Held {
  std::vector<std::vector<std::tuple<double, double, int32_t>>> lists;
  std::vector<int64_t> flags;
  bool operator==(const Held&) const = default;
};
inline Held HeldBy(const QoTIvAccess* r) {
  Held h;
  auto add = [&h](const QoTList* l) {
    auto& v = h.lists.emplace_back();
    for (int32_t i = 0; l && i < l->count; ++i) {
      const auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
      v.emplace_back(iv->start, iv->stop, iv->kind);
    }
  };
  for (int32_t i = 0; r->stages && i < r->stages->count; ++i) {
    const auto* st = static_cast<const QoTIvStage*>(r->stages->entries[i]);
    add(st->output);
    h.flags.insert(h.flags.end(),
                   {st->input != nullptr, st->tablesIncomplete, st->fromStates, st->toStates});
    for (int32_t k = 0; st->constraints && k < st->constraints->count; ++k) {
      const auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[k]);
      add(c->intervals);
      h.flags.push_back(c->scratch);
    }
  }
  add(r->intervals);
  h.flags.insert(h.flags.end(), {r->dupIsDifferent, r->lastStatus});
  return h;
}

// What is wrong with an installed record's intervals ("" when nothing): each finite, of a
// kind, its stop not before its start, the list in the order of the starts.
inline std::string Disorder(const Held& h) {
  for (const auto& l : h.lists)
    for (size_t i = 0; i < l.size(); ++i) {
      const auto& [start, stop, kind] = l[i];
      if (!std::isfinite(start) || !std::isfinite(stop)) return "a time that is no number";
      if (stop < start) return "an interval that stops before it starts";
      if (kind < QO_INTERVAL_CLOSED || kind > QO_INTERVAL_OPEN_STOP)
        return "an interval of no kind";
      if (i > 0 && start < std::get<0>(l[i - 1])) return "intervals out of order";
    }
  return "";
}

}  // namespace pyxexchange
