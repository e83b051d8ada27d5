// Referrer lists and REFNOTIFY.
#include <gtest/gtest.h>

#include <algorithm>

#include "QoObjTestTree.h"

using namespace qotest;

namespace {

class Refs : public ObjectTree {
 protected:
  void SetUp() override {
    ObjectTree::SetUp();
    for (const char* n : {"sat1", "sat2", "sat3"}) Make(In("Satellite"), n);
    Log().clear();
  }
  static std::string S(int i) { return In("Satellite/sat" + std::to_string(i)); }
  static void Add(int from, int to, QoWord refData) {
    QoErr err;
    QoUtAddReferrer(S(from).c_str(), S(to).c_str(), refData, err);
    ASSERT_EQ(err, 0u);
  }
  static std::vector<std::string> Notices() {
    std::vector<std::string> out;
    for (auto& l : Log())
      if (l.rfind("REF", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(Refs, EveryEventReachesEachReferrerOnce) {
  QoErr err;
  Add(2, 1, 20);
  Add(2, 1, 99);  // a second registration keeps the first reference data
  Add(3, 1, 30);
  static QoWord seenObj = 0;
  RefHook() = [](const char*, QoWord, QoWord arg, QoErr&) -> QoWord {
    seenObj = reinterpret_cast<QoTRefNotify*>(arg)->objData;
    return 0;
  };
  for (int32_t ev : {QO_REF_GFX, QO_REF_DATA, QO_REF_PAGE, QO_REF_CONSTRAINTS, QO_REF_RENAME}) {
    Log().clear();
    QoUtRefNotify(S(1).c_str(), ev, err);
    EXPECT_EQ(err, 0u);
    std::string e = " " + std::to_string(ev) + " ";
    auto refs = Notices();
    ASSERT_EQ(refs.size(), 2u) << ev;
    std::sort(refs.begin(), refs.end());
    EXPECT_EQ(refs[0], "REF " + S(2) + e + "20");
    EXPECT_EQ(refs[1], "REF " + S(3) + e + "30");
  }
  EXPECT_EQ(seenObj, QoUtGetInstData(S(1).c_str(), err));
  Log().clear();
  QoUtUnloadInst(S(1).c_str(), err);
  EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(Refs, NothingToTellAndBadPaths) {
  QoErr err;
  QoUtRefNotify(S(1).c_str(), QO_REF_DATA, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Log().empty());
  QoUtRefNotify(In("Satellite/none").c_str(), QO_REF_DATA, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  QoUtAddReferrer(S(1).c_str(), In("Satellite").c_str(), 1, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  QoUtRemoveReferrer(S(1).c_str(), S(2).c_str(), err);  // no list yet
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  Add(3, 2, 1);
  QoUtRemoveReferrer(S(1).c_str(), S(2).c_str(), err);  // never added: no change
  EXPECT_EQ(err, 0u);
  QoUtRefNotify(S(2).c_str(), QO_REF_DATA, err);
  EXPECT_EQ(Notices().size(), 1u);
  QoUtRemoveReferrer(S(3).c_str(), S(2).c_str(), err);
  EXPECT_EQ(err, 0u);
  Log().clear();
  QoUtRefNotify(S(2).c_str(), QO_REF_DATA, err);
  EXPECT_TRUE(Notices().empty());
}

// Referrers that unload themselves or drop their record while being told.
TEST_F(Refs, ReferrersMayLeaveDuringTheNotification) {
  QoErr err;
  Make(In("Satellite"), "sat4");
  Add(2, 1, 2);
  Add(3, 1, 3);
  Add(4, 1, 4);
  RefHook() = [](const char* path, QoWord, QoWord arg, QoErr& e) -> QoWord {
    auto* n = reinterpret_cast<QoTRefNotify*>(arg);
    if (n->event == QO_REF_UNLOAD) QoUtUnloadInst(path, e);
    if (n->event == QO_REF_DATA) QoUtRemoveReferrer(path, S(1).c_str(), e);
    return 0;
  };
  QoUtRefNotify(S(1).c_str(), QO_REF_DATA, err);
  EXPECT_EQ(Notices().size(), 3u);
  Add(2, 1, 2);
  Add(3, 1, 3);
  Add(4, 1, 4);
  Log().clear();
  QoUtUnloadInst(S(1).c_str(), err);
  EXPECT_EQ(Notices().size(), 3u);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(Exists(S(i))) << i;
}

TEST_F(Refs, UnloadAskedAgainWhileUnloadingIsIgnored) {
  QoErr err;
  Add(2, 1, 1);
  RefHook() = [](const char*, QoWord, QoWord arg, QoErr& e) -> QoWord {
    auto* n = reinterpret_cast<QoTRefNotify*>(arg);
    char* changed = QoUtGetInstPath(n->objData, e);
    QoUtUnloadInst(changed, e);
    QoMMemFree(changed, e);
    return 0;
  };
  QoUtUnloadInst(S(1).c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_FALSE(Exists(S(1)));
  EXPECT_EQ(Count("UNLOAD " + S(1)), 1u);
  EXPECT_TRUE(Exists(S(2)));
}

// An unloaded referrer's registrations go with it, so a later object that happens to
// get the same data address does not inherit them.
TEST_F(Refs, UnloadPurgesTheObjectsOwnRegistrations) {
  QoErr err;
  Add(2, 1, 7);
  Add(2, 3, 8);
  QoUtUnloadInst(S(2).c_str(), err);
  Log().clear();
  QoUtRefNotify(S(1).c_str(), QO_REF_DATA, err);
  QoUtRefNotify(S(3).c_str(), QO_REF_DATA, err);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(QoUtListNumEntries(InstOf(S(1))->referrers, err), 0);
}

// An object's count of the lists that hold it follows every change, so that its unload
// stops walking the objects at the last list and still leaves no record behind.
TEST_F(Refs, AnUnloadRemovesEveryRecordItHadAndCountsStayTrue) {
  QoErr err;
  Make(In("Satellite"), "sat4");
  Add(4, 1, 1);
  Add(4, 2, 2);
  Add(4, 3, 3);
  Add(1, 2, 9);
  EXPECT_EQ(InstOf(S(4))->refersTo, 3);
  QoUtUnloadInst(S(3).c_str(), err);  // a target going takes its list, and the count with it
  EXPECT_EQ(InstOf(S(4))->refersTo, 2);
  QoUtRemoveReferrer(S(4).c_str(), S(1).c_str(), err);
  EXPECT_EQ(InstOf(S(4))->refersTo, 1);
  Log().clear();
  QoUtUnloadInst(S(4).c_str(), err);
  ASSERT_EQ(err, 0u);
  for (int t : {1, 2}) {
    Log().clear();
    QoUtRefNotify(S(t).c_str(), QO_REF_DATA, err);
    for (const std::string& n : Notices()) EXPECT_EQ(n.find(S(4)), std::string::npos) << n;
  }
  EXPECT_EQ(QoUtListNumEntries(InstOf(S(2))->referrers, err), 1);  // sat1's record stays
  EXPECT_EQ(InstOf(S(1))->refersTo, 1);
}

}  // namespace
