// An object's constraint list: its block in the object file, the equipment's view of it and
// the lookups that walk up to the carrier.
#include <cstdio>
#include <fstream>

#include "../platform/TempFolder.h"
#include "AccObjTestTree.h"
#include "core/QoDbSubObj.h"

namespace ivtest {
namespace {

double FovEval(double, QoTIvEvalArgs*) { return 1.0; }

class ObjConstr : public AccObjTree {
 protected:
  void SetUp() override {
    AccObjTree::SetUp();
    LineWorld();
  }
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    QoErr e = 0;
    QoTList* all = Classes({"Facility", "Target", "Satellite", "Sensor"});
    QoIvRegisterConstraintType("LineOfSight", "Satellite", Sampled(FovEval), 1, 6, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 2, 0.34, 0, 1, nullptr, 1, all,
                               e);
    QoIvRegisterConstraintType("FieldOfView", "Sensor", Sampled(FovEval), 1, 6, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 4, 0.34, 1, 1, nullptr, 1, all,
                               e);
    QoIvRegisterConstraintType("AtFieldOfView", "Sensor", Sampled(FovEval), 1, 6, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 4, 0.34, 1, 0, nullptr, 1, all,
                               e);
    ASSERT_EQ(e, 0u);
  }
  static QoTList* List(const std::string& path) {
    QoErr e = 0;
    return reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "Constraints", 0, e));
  }
  static std::vector<std::string> Names(const QoTList* l) {
    std::vector<std::string> n;
    for (int32_t i = 0; l && i < l->count; ++i)
      n.push_back(static_cast<const QoTIvObjConstraint*>(l->entries[i])->name);
    return n;
  }
  // The block as the Extensions section holds it, written to text.
  static std::string Save(const std::string& path, const std::string& dir = "") {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    QoTDbExtSaveRequest ctx{path.c_str(), dir.c_str(), f, 0, 0};
    QoErr err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SaveAccessConstraintsExt", reinterpret_cast<QoWord>(&ctx),
              err);
    EXPECT_EQ(err, 0u);
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
  }
  static QoErr Load(const std::string& path, const std::string& block,
                    const std::string& dir = "") {
    std::string text = block + "    END AccessConstraints\n";
    FILE* f = fmemopen(text.data(), text.size(), "r");
    QoTDbExtLoadRequest ctx{path.c_str(), dir.empty() ? nullptr : dir.c_str(), f, 0};
    QoErr err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "LoadAccessConstraintsExt", reinterpret_cast<QoWord>(&ctx),
              err);
    std::fclose(f);
    return err;
  }
};

TEST_F(ObjConstr, TheFileListReplacesTheDefaults) {
  const std::string fac = MakeFacility("f", 10, 20, 0);
  EXPECT_EQ(Names(List(fac)), std::vector<std::string>{"LineOfSight"});
  ASSERT_EQ(Load(fac, "\t\tRange\t\tMax  1.0e6\n"), 0u);
  EXPECT_EQ(Names(List(fac)), std::vector<std::string>{"Range"});
}

// Limits are written with every digit in a file, so load, save, load keeps them exactly;
// the short form the pages show still reads.
TEST_F(ObjConstr, SaveLoadSaveKeepsEveryDigit) {
  const std::string fac = MakeFacility("f", 10, 20, 0);
  SetLimits(fac, "Range", true, 1234.5678901234567, true, 2.0e6 / 3.0);
  SetLimits(fac, "ElevationAngle", true, 0.1234567890123, false, 0);
  const std::string first = Save(fac);
  EXPECT_NE(first.find("\t\tLineOfSight\n"), std::string::npos);
  ASSERT_EQ(Load(fac, first), 0u);
  auto value = [&](const char* name) {
    QoErr err = 0;
    auto* c = reinterpret_cast<QoTIvObjConstraint*>(
        ExecFirst(fac.c_str(), QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>(name), err));
    return c ? static_cast<QoTIvMinMax*>(c->value) : nullptr;
  };
  ASSERT_NE(value("Range"), nullptr);
  EXPECT_EQ(value("Range")->min, 1234.5678901234567);
  EXPECT_EQ(value("Range")->max, 2.0e6 / 3.0);
  ASSERT_NE(value("ElevationAngle"), nullptr);
  EXPECT_DOUBLE_EQ(value("ElevationAngle")->min, 0.1234567890123);
  const std::string second = Save(fac);
  EXPECT_EQ(second.substr(second.find("\t\tRange")), first.substr(first.find("\t\tRange")));
  ASSERT_EQ(Load(fac, second), 0u);
  EXPECT_EQ(Save(fac), second);
  ASSERT_EQ(Load(fac, "\t\tRange\t\tMin  1.2345678901e+03\n"), 0u);
  EXPECT_EQ(Names(List(fac)), std::vector<std::string>{"Range"});
  EXPECT_EQ(value("Range")->min, 1234.5678901);
}

// The value words of a name no type answers go with it: "Range" among them is no constraint.
TEST_F(ObjConstr, AnUnknownNameTakesItsLineWithIt) {
  const std::string fac = MakeFacility("f", 10, 20, 0);
  ASSERT_EQ(Load(fac, "\t\tNoSuchThing\t\tRange Min 5\n\t\t# Range\n\t\tLineOfSight\n"), 0u);
  EXPECT_EQ(Names(List(fac)), std::vector<std::string>{"LineOfSight"});
}

// A value that does not read (its intervals file is missing) keeps its entry and text, is
// written back as it was read, and lets no access through until the file is there.
TEST_F(ObjConstr, AValueThatDoesNotReadFailsClosedUntilItReads) {
  pyxtest::TempFolder tmp;
  const std::string fac = MakeFacility("f", 0, 0, 0);
  const std::string sat = Sat("s");
  const std::string file = tmp.path() + "/later.int";
  pyxtest::Posts().clear();
  ASSERT_EQ(Load(fac, "\t\tIntervals\t\tInclude " + file + "\n"), 0u);
  EXPECT_TRUE(PostedCode(QO_IV_ERR_VALUE));
  // errors of the access code, the object and the constraint's words as continuations: none
  // begins with the object's path (an error of no module)
  for (const auto& p : pyxtest::FirstPosts()) {
    EXPECT_EQ(p.code, QO_IV_ERR_VALUE) << p.text;
    EXPECT_NE(p.text, fac);
  }
  bool object = false, words = false;
  for (const auto& p : pyxtest::Posts()) {
    object |= p.code == QO_IV_ERR_VALUE && p.text == fac;
    words |= p.code == QO_IV_ERR_VALUE && p.text.find("Intervals 'Include " + file) == 0;
  }
  EXPECT_TRUE(object);
  EXPECT_TRUE(words);
  ASSERT_EQ(Names(List(fac)), std::vector<std::string>{"Intervals"});
  EXPECT_EQ(QoIvObjConstraintPending(List(fac)->entries[0]), 1);
  EXPECT_EQ(Save(fac), "\t\tIntervals\t\tInclude " + file + "\n");
  QoErr err = 0;
  QoTIvAccess* r = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(Intervals(r->intervals).empty());
  std::ofstream(file) << "pyx.v.4.0\nBEGIN IntervalList\n"
                         "  BEGIN Intervals\n   10 20\n  END Intervals\nEND IntervalList\n";
  QoUtRefNotify(fac.c_str(), 16, err);
  EXPECT_EQ(QoIvObjConstraintPending(List(fac)->entries[0]), 0);
  EXPECT_EQ(Intervals(r->intervals), (std::vector<std::pair<double, double>>{{10, 20}}));
}

// Intervals of a file that touch are one stretch of access: no zero-length piece where they
// meet, and one interval across the shared point.
TEST_F(ObjConstr, TouchingFileIntervalsGiveOneAccess) {
  pyxtest::TempFolder tmp;
  const std::string fac = MakeFacility("f", 0, 0, 0);
  const std::string sat = Sat("s");
  const std::string file = tmp.path() + "/touching.int";
  std::ofstream(file)
      << "pyx.v.4.0\nBEGIN IntervalList\n"
         "  BEGIN Intervals\n   10 20\n   20 30\n   30 30\n  END Intervals\nEND IntervalList\n";
  ASSERT_EQ(Load(fac, "\t\tIntervals\t\tInclude " + file + "\n"), 0u);
  QoErr err = 0;
  QoTIvAccess* r = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Intervals(r->intervals), (std::vector<std::pair<double, double>>{{10, 30}}));
}

// "nan" and "inf" read as numbers; as limits they would let every time through. They are
// refused with the text named, kept as written, and the access fails closed.
TEST_F(ObjConstr, NonFiniteLimitsAreRefusedAndKeptAsWritten) {
  const std::string sat = Sat("s");
  int n = 0;
  for (const char* line : {"\t\tElevationAngle\t\tMin nan\n", "\t\tRange\t\tMin 0 Max inf\n",
                           "\t\tElevationAngle\t\tMax -INF\n"}) {
    const std::string name = "f" + std::to_string(n++);
    const std::string fac = MakeFacility(name.c_str(), 0, 0, 0);
    pyxtest::Posts().clear();
    ASSERT_EQ(Load(fac, line), 0u) << line;
    EXPECT_TRUE(PostedCode(QO_IV_ERR_VALUE)) << line;
    bool named = false;
    for (const auto& p : pyxtest::Posts())
      named |= p.text.find("not a finite number") != std::string::npos;
    EXPECT_TRUE(named) << line;
    ASSERT_EQ(List(fac)->count, 1) << line;
    EXPECT_EQ(QoIvObjConstraintPending(List(fac)->entries[0]), 1) << line;
    EXPECT_EQ(Save(fac), line);
    QoErr err = 0;
    QoTIvAccess* r = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
    ASSERT_NE(r, nullptr) << line;
    EXPECT_TRUE(Intervals(r->intervals).empty()) << line;
  }
}

// A limit whose value is no number (a word, a number run into a unit, nothing) would be taken
// for no limit and widen the constraint: it is refused as a non-finite limit is, the keyword
// and the value named, kept as written, and the access fails closed.
TEST_F(ObjConstr, LimitsThatAreNoNumbersAreRefusedAndKeptAsWritten) {
  const std::string sat = Sat("s");
  int n = 0;
  for (const char* line : {"\t\tElevationAngle\t\tMin abc\n", "\t\tRange\t\tMin 0 Max 12km\n",
                           "\t\tRange\t\tMax\n", "\t\tElevationAngle\t\tMin 1 Max x\n"}) {
    const std::string name = "n" + std::to_string(n++);
    const std::string fac = MakeFacility(name.c_str(), 0, 0, 0);
    pyxtest::Posts().clear();
    ASSERT_EQ(Load(fac, line), 0u) << line;
    EXPECT_TRUE(PostedCode(QO_IV_ERR_VALUE)) << line;
    std::string value = line;
    value = value.substr(value.rfind('\t') + 1);
    value.pop_back();
    const std::string keyword = std::string(line).substr(2, std::string(line).find('\t', 2) - 2);
    bool said = false, named = false;
    for (const auto& p : pyxtest::Posts()) {
      said |= p.text.find("is not a number: " + value) != std::string::npos;
      named |= p.text.find(keyword + " '" + value + "'") == 0;
    }
    EXPECT_TRUE(said) << line;
    EXPECT_TRUE(named) << line;
    ASSERT_EQ(List(fac)->count, 1) << line;
    EXPECT_EQ(QoIvObjConstraintPending(List(fac)->entries[0]), 1) << line;
    EXPECT_EQ(Save(fac), line);
    QoErr err = 0;
    QoTIvAccess* r = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
    ASSERT_NE(r, nullptr) << line;
    EXPECT_TRUE(Intervals(r->intervals).empty()) << line;
  }
}

// Two scheduling sensors at the ends of one access: each keeps its own filtered list.
TEST_F(ObjConstr, EachSchedulingSensorKeepsItsOwnList) {
  const std::string s1 = Sat("s1"), s2 = Sat("s2");
  const std::string n1 = Make((s1 + "/Sensor").c_str(), "a");
  const std::string n2 = Make((s2 + "/Sensor").c_str(), "b");
  // equipment inherits its carrier's line of sight
  EXPECT_EQ(Names(List(n1)), (std::vector<std::string>{"FieldOfView", "LineOfSight"}));
  SetLimits(n1, "Range", false, 0, true, 1e6);
  QoErr err = 0;
  QoTIvConstraintEdit at{"AtFieldOfView", nullptr, 0};
  ExecFirst(n2.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&at), err);
  E().scheduling = 1;
  QoTList* l1 = List(n1);
  QoTList* l2 = List(n2);
  EXPECT_EQ(Names(l1), (std::vector<std::string>{"LineOfSight", "Range"}));
  EXPECT_EQ(Names(l2), std::vector<std::string>{"LineOfSight"});
  E().scheduling = 0;
  EXPECT_EQ(Names(List(n2)),
            (std::vector<std::string>{"AtFieldOfView", "FieldOfView", "LineOfSight"}));
}

TEST_F(ObjConstr, LookupsWalkUpToTheCarrier) {
  const std::string s = Sat("s");
  const std::string n = Make((s + "/Sensor").c_str(), "a");
  QoErr err = 0;
  auto* t = reinterpret_cast<const QoTIvConstraintType*>(
      ExecFirst(n.c_str(), QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>("Range"), err));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, QoIvFindConstraintType("Satellite", "Range"));
  auto* avail =
      reinterpret_cast<QoTList*>(ExecFirst(n.c_str(), QO_LOCAL, "GetAvailConstraints", 0, err));
  std::vector<std::string> names;
  for (int32_t i = 0; avail && i < avail->count; ++i)
    names.push_back(static_cast<QoTIvConstraintType*>(avail->entries[i])->name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"AtFieldOfView", "FieldOfView", "LineOfSight", "Range"}));
  QoUtListDeleteShallow(avail, err);
  // ConstraintSet answers each time for the name asked
  auto set = [&](const char* name) {
    return *reinterpret_cast<int32_t*>(
        ExecFirst(n.c_str(), QO_LOCAL, "ConstraintSet", reinterpret_cast<QoWord>(name), err));
  };
  EXPECT_EQ(set("FieldOfView"), 1);
  EXPECT_EQ(set("Range"), 0);
  QoTIvConstraintEdit bad{"NoSuchThing", nullptr, 0};
  ExecFirst(n.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&bad), err);
  EXPECT_EQ(err, QO_IV_ERR_NOT_USABLE);
}

TEST_F(ObjConstr, TablesHoldTheirMethodsInOrder) {
  for (auto fn : {QoIvObjConstrMethods, QoIvObjConstrEquipmentMethods}) {
    int32_t n = 0;
    const QoTMethod* m = fn(&n);
    ASSERT_EQ(n, 20);
    EXPECT_STREQ(m[0].name, "NEW");
    EXPECT_STREQ(m[4].name, "1PtAccess");
    EXPECT_STREQ(m[18].name, "SetConstraints");
    EXPECT_STREQ(m[19].name, "ConstraintData");
    for (int32_t i = 0; i < n; ++i) EXPECT_NE(m[i].handler, nullptr) << m[i].name;
  }
}

}  // namespace
}  // namespace ivtest
