// The receiver's Options page (noise, rain, refraction), the scenario's Environment page and
// the Atmosphere page, read back from the records they edit.
#include <cmath>

#include "CommPagesWorld.h"
#include "addons/comm/pages/QoUiRfEnv.h"
#include "addons/comm/pages/QoUiRfOptions.h"
#include "addons/comm/rf/QoRf.h"

namespace {

using namespace commpages;

// Checks which environment fields are open for editing in a given situation and which of them
// Apply stores. The state that decides this is spread out: the receiver's parent, the scenario's
// rain settings and the object's own inherit flag. Tests therefore set the scenario record first
// and open the page afterwards, because the page takes its state from there when it opens. Within
// an open page, a changed box has an effect on other fields only after its rules handler has run.
class RfPages : public World {
 protected:
  // Hands out the scenario's live record, so tests also write through it to prepare a case. It is
  // asked for again on each use instead of being kept.
  static QoTRfCommEnv* Env() {
    QoErr e = 0;
    return reinterpret_cast<QoTRfCommEnv*>(ExecFirst(objpages::kSc, QO_LOCAL, "GetRFEnv", 0, e));
  }
  static std::vector<std::string> Items(const QoTUiChoice& c) {
    std::vector<std::string> v;
    for (const auto& i : c.items) v.push_back(i.text);
    return v;
  }
};

TEST_F(RfPages, NoiseSourcesFollowWhetherTheParentIsFixed) {
  // The two receivers differ in what carries them. The first offers antenna noise but no Earth
  // noise, the second the reverse.
  struct Case {
    std::string path;
    int earth, antenna;  // 1 available
  } cases[] = {{kRcvr, 0, 1}, {kSatRcvr, 1, 0}};
  for (const Case& c : cases) {
    QoTUiPageRec* rec = Init(c.path, "BasicOptions");
    auto* b = Block<QoTUiRfNoise>(rec);
    ASSERT_NE(b, nullptr);
    // The disabled flag is negated to 0 or 1 so that it compares directly with the table.
    EXPECT_EQ(!b->earthNoise.state.disabled, c.earth) << c.path;
    EXPECT_EQ(!b->antennaNoise.state.disabled, c.antenna) << c.path;
    EXPECT_EQ(b->file.state.disabled, 1) << c.path;
    if (c.antenna) {
      // Ticking the box opens the file fields and also makes the file name mandatory, so Verify
      // now refuses the empty name.
      b->antennaNoise.value = 1;
      QoUiRfNoiseRules(b);
      EXPECT_EQ(b->file.state.disabled, 0);
      EXPECT_EQ(b->browse.state.disabled, 0);
      EXPECT_EQ(Lines(Verify(c.path, "BasicOptions", rec)),
                std::vector<std::string>{"Missing antenna noise data file"});
    }
    Free(c.path, "BasicOptions", rec);
  }
}

TEST_F(RfPages, OutageListDependsOnTheRainModelAndSelectsOnlyAListedPercent) {
  // Model 0 lists ten percentages and model 1 seven, so the same outage can sit at another index:
  // 0.1 is item 6 in the first list, while 0.1000005 still matches item 4 in the second. A value
  // missing from the list, such as 0.15, or 0.002 under model 1, selects nothing and gives -1.
  struct Case {
    int rainModel;
    double outage;
    int selected;
  } cases[] = {{0, 0.1, 6}, {0, 0.15, -1},  {0, 0.002, 1},
               {1, 0.3, 5}, {1, 0.002, -1}, {1, 0.1000005, 4}};
  for (const Case& c : cases) {
    // Both records have to be set before Init, since the list and its selection are built when the
    // page opens.
    Env()->rainModel = c.rainModel;
    Rcvr()->rain.outage = c.outage;
    QoTUiPageRec* rec = Init(kRcvr, "BasicOptions");
    auto* b = Block<QoTUiRfNoise>(rec);
    EXPECT_EQ(b->outage.items.size(), c.rainModel == 0 ? 10u : 7u);
    EXPECT_EQ(b->outage.selected, c.selected) << c.outage;
    Free(kRcvr, "BasicOptions", rec);
  }
}

TEST_F(RfPages, RainSettingsAreWrittenOnlyWhileTheScenarioUsesTheRainModel) {
  // Rain switched on, with an outage of 0.15 percent. Model 0 does not list that value, so it
  // could not survive being written back from a selection.
  Rcvr()->rain = {1, 0.15};
  Env()->useRainModel = 0;
  QoTUiPageRec* rec = Init(kRcvr, "BasicOptions");
  auto* b = Block<QoTUiRfNoise>(rec);
  EXPECT_EQ(b->rain.state.disabled, 1);
  EXPECT_EQ(b->outage.state.disabled, 1);
  // One change to a greyed field and one to an open field in the same Apply: the rain box must be
  // ignored and the sun noise stored.
  b->rain.value = 0;
  b->sunNoise.value = 1;
  EXPECT_EQ(Apply(kRcvr, "BasicOptions", rec), QoUiUpdRefNotify(2));
  Free(kRcvr, "BasicOptions", rec);
  EXPECT_EQ(Rcvr()->rain.rainModel, 1);
  EXPECT_EQ(Rcvr()->rain.outage, 0.15);
  EXPECT_EQ(Rcvr()->noise.sunNoise, 1);

  Env()->useRainModel = 1;
  rec = Init(kRcvr, "BasicOptions");
  b = Block<QoTUiRfNoise>(rec);
  EXPECT_EQ(b->rain.state.disabled, 0);
  EXPECT_EQ(b->outage.state.disabled, 0);
  b->rain.value = 0;
  QoUiRfNoiseRules(b);
  EXPECT_EQ(b->outage.state.disabled, 1);  // only while the box is ticked
  b->rain.value = 1;
  // Index 8 exists only in the ten-item list, where it stands for 0.5 percent.
  QoUiChoiceSetIndex(&b->outage, 8);
  Apply(kRcvr, "BasicOptions", rec);
  Free(kRcvr, "BasicOptions", rec);
  EXPECT_EQ(Rcvr()->rain.outage, 0.5);
}

TEST_F(RfPages, RefractionPanelIsHiddenWithoutASettingAndSwapsTheModel) {
  // a receiver has no refraction setting
  QoTUiPageRec* rec = Init(kRcvr, "BasicOptions");
  auto* b = Block<QoTUiRfNoise>(rec);
  EXPECT_EQ(b->refr.setting, nullptr);
  EXPECT_EQ(b->refr.model.state.shown, 0);
  EXPECT_EQ(b->refr.label.state.shown, 0);
  Free(kRcvr, "BasicOptions", rec);
  // a radar's
  const std::string radar = Make(objpages::kCanberra + "/Radar/Rd1");
  // The panel is used on its own here, without a page around it, so the test has to call its Init,
  // Apply and Free itself.
  QoTUiRefraction panel;
  QoErr e = 0;
  QoUiRefractionInit(radar.c_str(), &panel, Data(radar), e);
  ASSERT_NE(panel.setting, nullptr);
  ASSERT_NE(panel.setting->model, nullptr);
  ASSERT_GE(panel.names.size(), 2u);
  EXPECT_EQ(panel.model.state.shown, 1);
  EXPECT_EQ(panel.names[size_t(panel.model.selected)], panel.setting->model->name);
  // Picks whichever of the first two models is not in use, which is why at least two names are
  // required above.
  const int32_t other = panel.model.selected == 0 ? 1 : 0;
  QoUiChoiceSetIndex(&panel.model, other);
  // Choosing prepares the newly selected model, and Apply then puts it into the object's setting.
  QoUiRefractionChoose(&panel);
  EXPECT_EQ(QoUiRefractionApply(radar.c_str(), Data(radar), &panel, e), QoUiUpdRefNotify(2));
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(panel.setting->model->name, panel.names[size_t(other)]);
  QoUiRefractionFree(radar.c_str(), Data(radar), &panel, e);
}

TEST_F(RfPages, EnvironmentStoresTheRainModelAndWritesGreyedFields) {
  QoTUiPageRec* rec = Init(objpages::kSc, "BasicEnvironment");
  auto* b = Block<QoTUiRfEnv>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Items(b->rainModel), (std::vector<std::string>{"Crane 1982", "CCIR 1983"}));
  // Turning gas absorption off greys the three fields that feed it. They are given new values
  // below all the same.
  b->useGas.value = 0;
  QoUiRfEnvGasChanged(b);
  for (const QoTUiEdit* f : {&b->height, &b->swvc, &b->temperature})
    EXPECT_EQ(f->state.disabled, 1);
  b->useRain.value = 1;
  QoUiRfEnvRainChanged(b);
  EXPECT_EQ(b->rainModel.state.disabled, 0);
  QoUiChoiceSetIndex(&b->rainModel, 1);
  b->height.value = 1234.5;
  b->swvc.value = 9.25;
  b->temperature.value = 31.5;
  // 101 is out of range and is refused without touching the field, so the 31.5 set above is what
  // gets stored.
  EXPECT_NE(QoUiEditParse(b->temperature, "101").back().find("Valid range is"), std::string::npos);
  EXPECT_EQ(Apply(objpages::kSc, "BasicEnvironment", rec), 0);
  Free(objpages::kSc, "BasicEnvironment", rec);
  EXPECT_EQ(Env()->rainModel, 1);
  EXPECT_EQ(Env()->useRainModel, 1);
  EXPECT_EQ(Env()->useGasAbsorbModel, 0);
  // The height was greyed and is stored nevertheless. Unlike the rain settings of the receiver,
  // this page writes its fields whatever their state.
  EXPECT_EQ(Env()->gasAbsorbHeight, 1234.5);
  QoErr e = 0;
  // Water vapour and temperature live in the scenario's absorption record rather than in the
  // environment record, so they are fetched with a message of their own.
  const auto* atm = reinterpret_cast<const QoTRfAtmAbsp*>(
      ExecFirst(objpages::kSc, QO_LOCAL, "GetAtmAbspData", 0, e));
  ASSERT_NE(atm, nullptr);
  EXPECT_EQ(atm->swvc, 9.25);
  EXPECT_EQ(atm->temperature, 31.5);
  EXPECT_EQ(Help(objpages::kSc, "BasicEnvironment"), "Scenario_Environment_Settings");
}

TEST_F(RfPages, AtmosphereWithInheritShowsTheObjectsOwnValuesGreyed) {
  QoTUiPageRec* rec = Init(objpages::kCanberra, "BasicAtmosphere");
  auto* b = Block<QoTUiRfAtmo>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->inherit.value, 1);
  EXPECT_EQ(b->swvc.state.disabled, 1);
  // While inheriting, the field still displays a value, but it cannot be edited until the box is
  // cleared.
  EXPECT_EQ(b->swvc.value, 7.5);
  b->inherit.value = 0;
  QoUiRfAtmoInheritChanged(b);
  EXPECT_EQ(b->swvc.state.disabled, 0);
  b->swvc.value = 12.0;
  Apply(objpages::kCanberra, "BasicAtmosphere", rec);
  Free(objpages::kCanberra, "BasicAtmosphere", rec);
  QoErr e = 0;
  // Read from the facility itself, so this is its own value and not the scenario's.
  const auto* atm = reinterpret_cast<const QoTRfAtmAbsp*>(
      ExecFirst(objpages::kCanberra.c_str(), QO_LOCAL, "GetAtmAbspData", 0, e));
  ASSERT_NE(atm, nullptr);
  EXPECT_EQ(atm->inherit, 0);
  EXPECT_EQ(atm->swvc, 12.0);
  EXPECT_EQ(Help(objpages::kCanberra, "BasicAtmosphere"), "Atmosphere_Settings");
}

}  // namespace
