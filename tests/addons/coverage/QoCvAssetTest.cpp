// Assets on the started program: a constellation's members as sub-assets, lists applied,
// automatic recomputation, the assets' file lines, and what LOADPP removes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CoverageWorld.h"
#include "addons/chains/QoChain.h"
#include "core/QoDbSubObj.h"

namespace {

using namespace cvtest;

const std::string kCon = std::string(kScen) + "/Constellation/con";

// The constellation holds the same two satellites the scenario starts with, so its sub-assets can
// be compared with Data(kSat1) and Data(kCbers). It is made after the base SetUp, which loads the
// scenario that owns it.
class Assets : public CoverageWorld {
 protected:
  void SetUp() override {
    CoverageWorld::SetUp();
    QoErr err = 0;
    QoUtCreateInst((std::string(kScen) + "/Constellation").c_str(), "con", err);
    ASSERT_EQ(err, 0u);
    // its members, as ADDOBJECT gives them
    for (const char* member : {"Satellite/Sat1", "Satellite/Cbers2"}) {
      QoTChIpcArg add{0, 0, member};
      // A nonzero answer shows that a handler took the command; whether the member was accepted is
      // told by err alone, so both are checked.
      EXPECT_NE(ExecFirst(kCon.c_str(), QO_LOCAL, "AddObjectToChainIPC",
                          reinterpret_cast<QoWord>(&add), err),
                0);
      ASSERT_EQ(err, 0u) << member;
    }
  }
};

// Follows one constellation asset through its whole use: expanded into sub-assets when added,
// computed, one member switched off and on, then saved. The steps share one definition, so each
// relies on the state the last one left.
TEST_F(Assets, AConstellationStandsForItsMembers) {
  QoTCvDefinition* d = MakeBand("cov", -20, 20, 6, 4 * 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kCon), err);
  ASSERT_EQ(err, 0u);
  auto* a = static_cast<QoTCvAsset*>(d->assets->entries[0]);
  ASSERT_NE(a->subAssets, nullptr);
  ASSERT_EQ(a->subAssets->count, 2);
  // The list comes back to the caller, who deletes it; its entries are the members' instance data
  // words, in the order they were added to the constellation.
  auto* got = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "GetAssets", 0, err));
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->count, 2);  // the members, not the constellation
  EXPECT_EQ(reinterpret_cast<QoWord>(got->entries[0]), Data(kSat1));
  EXPECT_EQ(reinterpret_cast<QoWord>(got->entries[1]), Data(kCbers));
  QoUtListDelete(got, err);
  // computed through the constellation, the accesses carry the members (read member by member)
  ASSERT_TRUE(QoCvHoldAssetIntervals(path.c_str(), d, true, err));
  // Holding the intervals has to be asked for before computing: Of() with an owner fails on an
  // interval without one, which is what a point kept as a step function alone gives.
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  size_t sat1 = 0, cbers = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r]))) {
      sat1 += Of(QoCvPointAccesses(p), Data(kSat1)).size();
      cbers += Of(QoCvPointAccesses(p), Data(kCbers)).size();
    }
  EXPECT_GT(sat1, 0u);
  EXPECT_GT(cbers, 0u);
  // a member deactivated and activated again gives its accesses back uncomputed
  const auto before = cbers;
  // Deactivating parks the member's accesses and activating puts them back. The unchanged count
  // and a state still equal to up to date show that no new computation was needed.
  QoCvDeactivateAsset(path.c_str(), d, Data(kCbers), err);
  QoCvActivateAsset(path.c_str(), d, Data(kCbers), err);
  size_t again = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r])))
      again += Of(QoCvPointAccesses(p), Data(kCbers)).size();
  EXPECT_EQ(again, before);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  // the asset lines keep the members' order and flags
  QoCvDeactivateAsset(path.c_str(), d, Data(kSat1), err);
  const std::string dir = root + "/save";
  std::filesystem::create_directories(dir);
  QoTDbSaveRequest req{path.c_str(), dir.c_str(), 0, 0, 1, 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  const std::string text = apptest::ReadFile(dir + "/cov.cv");
  EXPECT_NE(text.find("    Constellation/con   Active\n    Begin SubAssets\n"
                      "        Satellite/Sat1   Inactive\n        Satellite/Cbers2   Active\n    "
                      "End SubAssets\n"),
            std::string::npos)
      << text;
}

TEST_F(Assets, TheSameListAppliedTwiceAnswersZero) {
  QoTCvDefinition* d = MakeBand("cov", -20, 20, 6, 2 * 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  auto* list =
      reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "GetAssetList", 0, err));
  ASSERT_NE(list, nullptr);
  // The list is separate from the definition's own: it can be extended here, applied, edited and
  // applied again, and is still the test's to delete at the end.
  QoUtListAddEntry(QoCvNewAsset(Data(kCbers), nullptr, QO_CV_ASSET_ACTIVE, err), list, err);
  EXPECT_EQ(QoCvApplyAssetList(path.c_str(), d, list, err), 1);
  EXPECT_EQ(d->assets->count, 2);
  // The update is manual, so adding Cbers2 only marks the assets as changed; nothing is computed
  // for it here.
  EXPECT_NE(d->state & QO_CV_ASSETS_CHANGED, 0u);
  EXPECT_EQ(QoCvApplyAssetList(path.c_str(), d, list, err), 0);
  // Sat1 left out: it goes with its accesses
  QoUtListDeleteNthEntry(1, list, err);
  EXPECT_EQ(QoCvApplyAssetList(path.c_str(), d, list, err), 1);
  ASSERT_EQ(d->assets->count, 1);
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    EXPECT_TRUE(
        Of(static_cast<QoTCvRegion*>(d->grid.regions->entries[r])->accesses, Data(kSat1)).empty());
  QoUtListDelete(list, err);
}

TEST_F(Assets, AutomaticUpdateComputesAnAddedAssetAndAChangedOne) {
  QoTCvDefinition* d = MakeBand("cov", -20, 20, 6, 2 * 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  // Switched to automatic only after Sat1 is computed, so that adding Cbers2 is what sets off the
  // next computation.
  d->updateMode = 1;
  QoCvAddAsset(path.c_str(), d, Data(kCbers), err);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));  // computed at once
  size_t cbers = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    cbers +=
        Of(static_cast<QoTCvRegion*>(d->grid.regions->entries[r])->accesses, Data(kCbers)).size();
  EXPECT_GT(cbers, 0u);
  // a changed asset: its accesses dropped and computed again
  pcttest::Install();
  // The recorder was installed anew just before, so the single title expected below belongs to the
  // computation this notice causes, not to the earlier ones.
  QoUtRefNotify(kCbers.c_str(), QO_REF_DATA, err);
  EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE));
  EXPECT_EQ(pcttest::Rec().titles.size(), 1u);
}

TEST_F(Assets, LoadPPRemovesLeftoversAndNeverAUsersObject) {
  QoTCvDefinition* d = MakeBand("cov", -20, 20, 6, 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  // The user's target bears the temporaries' name pattern with number 0. It forces the definition
  // on to number 1 and shows that a matching name is not enough for LOADPP to remove an object.
  const std::string user = std::string(kScen) + "/Target/xxcOvTeMp0";
  QoUtCreateInst((std::string(kScen) + "/Target").c_str(), "xxcOvTeMp0", err);
  ASSERT_EQ(err, 0u);
  QoCvMakeTempObjects(path.c_str(), d, 1, err);
  ASSERT_EQ(err, 0u);
  // Copied as strings because the definition's own paths are freed below, while the checks still
  // need them.
  const std::string point = d->tempPointPath, area = d->tempAreaPath;
  EXPECT_EQ(point, std::string(kScen) + "/Target/xxcOvTeMp1");  // the smallest free number
  // forgotten by the definition, as after a run that ended badly
  QoMMemFree(d->tempPointPath, err);
  QoMMemFree(d->tempAreaPath, err);
  // Cleared after freeing, so that the definition keeps no pointer to released memory and no
  // longer knows its temporaries.
  d->tempPointPath = d->tempAreaPath = nullptr;
  ExecFirst(path.c_str(), QO_LOCAL, "LOADPP", 0, err);
  EXPECT_FALSE(Exists(point));
  EXPECT_FALSE(Exists(area));
  EXPECT_TRUE(Exists(user));
}

TEST_F(Assets, StatusBitsPastTheWordArePosted) {
  QoTCvDefinition* d = MakeBand("cov", -20, 20, 6, 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  // Each call takes one bit of a 32-bit word, so 32 calls use it up and the next must answer 0.
  for (int i = 0; i < 32; ++i)
    EXPECT_NE(ExecFirst(path.c_str(), QO_LOCAL, "GetStatusBit", 0, err), 0);
  pyxtest::Posts().clear();
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "GetStatusBit", 0, err), 0);
  EXPECT_TRUE(pyxtest::Posted("32 status bits"));
  // Bit 8 is given back to a full word: 0xFFFFFFFF without 0x8 leaves 0xFFFFFFF7, the bits still
  // taken.
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "ReturnStatusBit", 8, err),
            static_cast<QoWord>(0xFFFFFFF7u));
  (void)d;
}

}  // namespace
