// The constraint setters on the objects of a started program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RemoteWorld.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "remote/QoRmtConstraint.h"

namespace {

using rmttest::Remote;

constexpr const char* kFac = "/Application/PYX/Scenario/sc1/Facility/f1";

// A null list counts as 0, so a failed lookup reads the same as an object without constraints; the
// error code is dropped.
int32_t ConstraintCount(const char* path) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  return list ? list->count : 0;
}

// The Intervals constraint the facility holds, or null.
const QoTIvIntervalsValue* IntervalsOf(const char* path) {
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  // The null test sits in the loop condition, so a lookup that gives no list falls through to the
  // null return.
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* c = static_cast<QoTIvObjConstraint*>(list->entries[i]);
    // strcmp must not be given null, so an entry without a name is passed over first.
    if (c->name && std::strcmp(c->name, "Intervals") == 0)
      return static_cast<const QoTIvIntervalsValue*>(c->value);
  }
  return nullptr;
}

// The cases run in order on one facility, each starting from what the one before left: the first
// sets good.int, the refused ones must still find it, the lower-case exclude turns the flag to 1,
// and OFF takes the constraint away.
TEST_F(Remote, IntervalsTakesOnlyAFileTheConstraintCanRead) {
  // the type as the catalogue has it, where start-up does not register it yet
  if (!QoIvFindConstraintType("Facility", "Intervals")) {
    QoTIvEvaluator eval{};
    eval.interval = QoIvIntervalsEval;
    QoErr re = 0;
    QoIvRegisterConstraintType("Intervals", "Facility", eval, QO_IV_KIND_INTERVAL, 0, nullptr,
                               nullptr, QoIvReadIntervals, QoIvPrintIntervals, QoIvCopyIntervals,
                               QoIvFreeIntervals, 0, 0.1, 0, 0, nullptr, 0, nullptr, re);
    ASSERT_EQ(re, 0u);
  }
  ASSERT_EQ(Say("NEW / Scenario sc1\nNEW / */Facility f1\n"), "ACKACK");
  const std::string good = install + "/good.int", empty = install + "/empty.int",
                    noVersion = install + "/no_version.int";
  // Only this file has both the version line and the interval list; each of the next two lacks one
  // of them.
  apptest::WriteFile(good,
                     "pyx.v.4.0\nBEGIN IntervalList\n  BEGIN Intervals\n  10 20\n  30 40\n"
                     "  END Intervals\nEND IntervalList\n");
  apptest::WriteFile(empty, "pyx.v.4.0\n# opens, but holds no interval list\n");
  apptest::WriteFile(noVersion,
                     "BEGIN IntervalList\n  BEGIN Intervals\n  10 20\n  END Intervals\n"
                     "END IntervalList\n");
  struct Case {
    std::string text;
    QoErr err;
    const char* file;  // what the constraint holds afterwards, or null for none
    int32_t exclude;
  } cases[] = {
      {"INTERVALS INCLUDE " + good, 0, good.c_str(), 0},
      // files the constraint cannot use leave the one before in place
      {"INTERVALS EXCLUDE " + empty, QO_RMT_ERR_CNSTR_FILE, good.c_str(), 0},
      {"INTERVALS EXCLUDE " + noVersion, QO_RMT_ERR_CNSTR_FILE, good.c_str(), 0},
      {"INTERVALS EXCLUDE " + install + "/no/such.int", QO_RMT_ERR_CNSTR_FILE, good.c_str(), 0},
      {"INTERVALS INCLUDE", static_cast<QoErr>(-1), good.c_str(), 0},
      {"INTERVALS MAYBE " + good, QO_RMT_ERR_CNSTR_VALUE, good.c_str(), 0},
      {"INTERVALS exclude " + good, 0, good.c_str(), 1},
      {"INTERVALS OFF", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    const int32_t before = ConstraintCount(kFac);
    // The command record takes a writable pointer, so it gets a copy and the table's text stays
    // whole for the failure messages.
    std::string text = c.text;
    QoTRmtCnstrCmd cmd{0, nullptr, text.data()};
    QoErr err = 0;
    ExecFirst(kFac, QO_LOCAL, "SetTmpConstraintIPC", reinterpret_cast<QoWord>(&cmd), err);
    EXPECT_EQ(err, c.err) << c.text;
    const QoTIvIntervalsValue* v = IntervalsOf(kFac);
    if (!c.file) {
      // the one constraint goes, the facility's others stay
      EXPECT_EQ(v, nullptr) << c.text;
      EXPECT_EQ(ConstraintCount(kFac), before - 1) << c.text;
      // With fewer than two constraints beforehand, the count check would say nothing about the
      // others being kept.
      ASSERT_GE(before, 2);
      continue;
    }
    ASSERT_NE(v, nullptr) << c.text;
    ASSERT_NE(v->file, nullptr) << c.text;
    EXPECT_EQ(std::string(v->file), c.file) << c.text;
    EXPECT_EQ(v->exclude, c.exclude) << c.text;
  }
}

}  // namespace
