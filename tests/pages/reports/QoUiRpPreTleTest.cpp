// The out-of-date criteria dialog: opened before the provider runs, only with someone at the
// screen; two reports in a row start thirty days before the epoch with the file chosen last;
// a typed file name counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "RptWinWorld.h"
#include "objects/scenario/QoScReport.h"
#include "pages/QoUiPageFramework.h"
#include "pages/reports/QoUiRpPreTle.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

using rptwin::World;
namespace fs = std::filesystem;

// The user at the dialog: looks at what it shows, types a file name, applies.
struct User : rptwin::StubFactory {
  std::vector<std::pair<std::string, double>> shown;  // file field, time, at each opening
  std::vector<std::string> titles;
  std::string type;        // typed into the file field, when not empty
  double* time = nullptr;  // set as the criteria time, when given
  void OpenPageDialog(const std::string& path, const std::string& page, QoWord argument,
                      const std::string& title) override {
    titles.push_back(title);
    rptwin::RunStandalonePage<QoTUiRpPreTle>(path, page, argument, [this](QoTUiRpPreTle* b) {
      shown.emplace_back(b->fileName.text, b->criteriaTime.value);
      if (!type.empty()) b->fileName.text = type;
      b->criteriaTime.value -= 86400;  // the user moves the time a day back
      if (time) b->criteriaTime.value = *time;
      return true;
    });
  }
};

class PreTle : public World {
 protected:
  User user;
  void SetUp() override {
    World::SetUp();
    if (HasFatalFailure()) return;
    QoScOldTleCriteriaResetForTest();
    QoUiSetWindowFactory(&user);
  }
  void TearDown() override {
    QoUiSetWindowFactory(nullptr);
    QoScOldTleCriteriaResetForTest();
    World::TearDown();
  }
  static void Pre(QoTRpSvcRequest& req) {
    QoErr e = 0;
    ExecFirst(cattest::kSc, QO_LOCAL, "PreGetSvcOldTle", reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u);
  }
  static double EpochMinus30Days() {
    QoErr e = 0;
    auto* epoch = reinterpret_cast<const char*>(ExecFirst(cattest::kSc, QO_LOCAL, "Epoch", 0, e));
    EXPECT_NE(epoch, nullptr);
    char out[QO_UT_TEXT_SIZE] = "";
    QoUtUnitsConvertString(epoch, QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
    return std::atof(out) - 2592000.0;
  }
};

TEST_F(PreTle, TwoReportsInARowStartAMonthBeforeTheEpochWithTheFileChosenLast) {
  const double start = EpochMinus30Days();
  QoTRpSvcRequest req{};
  user.type = "old.tce";  // typed, in the folder shown
  Pre(req);
  ASSERT_EQ(user.shown.size(), 1u);
  EXPECT_EQ(user.titles[0], "Out Of Date Criteria");
  EXPECT_EQ(user.shown[0].first, "pyxAllTLE.tce");  // the default satellite database's file
  EXPECT_DOUBLE_EQ(user.shown[0].second, start);
  const QoTRpOldTleCriteria& c = QoScOldTleCriteria();
  EXPECT_EQ(req.data, &c);
  EXPECT_EQ(c.file, dbDir + "/Satellite/old.tce");
  EXPECT_DOUBLE_EQ(c.criteriaTime, start - 86400);
  user.type.clear();
  QoTRpSvcRequest again{};
  Pre(again);
  ASSERT_EQ(user.shown.size(), 2u);
  EXPECT_EQ(user.shown[1].first, "old.tce");
  EXPECT_DOUBLE_EQ(user.shown[1].second, start);  // the month again, not the day moved
  EXPECT_EQ(c.file, dbDir + "/Satellite/old.tce");
  // a typed path stands as typed
  user.type = root + "/elsewhere/sets.tce";
  Pre(again);
  EXPECT_EQ(c.file, root + "/elsewhere/sets.tce");
}

TEST_F(PreTle, NobodyAtTheScreenMeansNoDialog) {
  ui.interactive = false;
  QoTRpSvcRequest req{};
  Pre(req);
  EXPECT_TRUE(user.shown.empty());
  const QoTRpOldTleCriteria& c = QoScOldTleCriteria();
  EXPECT_EQ(req.data, &c);
  EXPECT_EQ(c.file, dbDir + "/Satellite/pyxAllTLE.tce");
  EXPECT_DOUBLE_EQ(c.criteriaTime, EpochMinus30Days());
}

// A report window of the scenario over the shipped element sets: it lists exactly the sets
// whose epoch, as python3-sgp4 reads it (tools/make_old_tle_reference.py), lies before the
// time the user set.
TEST_F(PreTle, TheReportListsTheSetsOlderThanTheCriteriaTime) {
  std::vector<std::pair<std::string, double>> sets;  // number, epoch seconds
  std::ifstream ref(std::string(PYX_TEST_DATA_DIR) + "/reports/old_tle_epochs.txt");
  std::string line;
  QoErr e = 0;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t sp = line.find(' ');
    sets.emplace_back(line.substr(0, sp), QoUtDateJDToEpSec(std::atof(line.c_str() + sp + 1), e));
  }
  ASSERT_GT(sets.size(), 20u);
  std::vector<double> epochs;
  for (const auto& s : sets) epochs.push_back(s.second);
  std::sort(epochs.begin(), epochs.end());
  double cut =
      (epochs[epochs.size() / 2] + epochs[epochs.size() / 2 + 1]) / 2;  // half of them older
  user.time = &cut;
  Write(install + "/PyxData/Styles/Scenario/Old_Sets.rst",
        "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\tOld Sets\n\nBEGIN "
        "ClassId\n\tClass\t\tScenario\nEND ClassId\n\n"
        "BEGIN Header\n\tStyleType\t\t0\n\tTitle\t\tOld Sets\n\tNumSections\t\t1\nEND Header\n\n"
        "BEGIN Section\n\tName\t\tSection "
        "1\n\tClassName\t\tScenario\n\tNameInTitle\t\tNo\n\tExpandMethod\t\t0\n"
        "\tPropMask\t\t1\n\tShowIntervals\t\tNo\n\tNumIntervals\t\t0\n\tNumLines\t\t1\n\n"
        "BEGIN Line\n\tName\t\tLine 1\n\tNumElements\t\t2\n\n"
        "BEGIN Element\n\tName\t\tOut Of Date "
        "TLE-SSC\n\tTitle\t\tSSC\n\tService\t\tOldTle\n\tElement\t\tSSC\n"
        "\tDataType\t\t2\n\tUnitType\t\t6\n\tUseScenUnits\t\tYes\nEND Element\n\n"
        "BEGIN Element\n\tName\t\tOut Of Date TLE-TLE Epoch\n\tTitle\t\tTLE "
        "Epoch\n\tService\t\tOldTle\n"
        "\tElement\t\tTLE Epoch\n\tDataType\t\t0\n\tUnitType\t\t2\n\tUseScenUnits\t\tYes\nEND "
        "Element\n"
        "END Line\nEND Section\nEND ReportStyle\n");
  QoTRptIpcRequest req{"Old Sets", nullptr, QO_RPT_IPC_DISPLAY, nullptr, nullptr, nullptr};
  ASSERT_NE(ExecFirst(cattest::kSc, QO_LOCAL, "DisplayRptIPC", reinterpret_cast<QoWord>(&req), e),
            0u)
      << e;
  ASSERT_EQ(user.shown.size(), 1u);
  ASSERT_EQ(Windows().size(), 1u);
  const std::string text = Rec(Windows()[0])->text.text;
  std::vector<std::string> listed, want;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    const size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos || line.size() < b + 5) continue;
    const std::string w = line.substr(b, 5);
    if (std::all_of(w.begin(), w.end(), ::isdigit) && (line.size() == b + 5 || line[b + 5] == ' '))
      listed.push_back(w);
  }
  for (const auto& s : sets)
    if (s.second < cut) want.push_back(s.first);
  std::sort(listed.begin(), listed.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(listed, want) << text;
  EXPECT_FALSE(want.empty());
}

}  // namespace
