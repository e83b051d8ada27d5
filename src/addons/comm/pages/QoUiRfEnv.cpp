/*
 * Builds two settings pages, the scenario's rain and gas absorption environment and an object's
 * atmosphere, each as a table of page methods. An Init handler allocates a value block, fills its
 * widgets from the live settings and keeps raw pointers to those settings. Change callbacks enable
 * or grey the dependent widgets from the check boxes. The Apply handler copies the widget values
 * back through the stored pointers, so the settings must still exist at that point.
 */
#include "addons/comm/pages/QoUiRfEnv.h"

#include <cstddef>

#include "addons/comm/pages/QoUiCommUtil.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicomm::On;

constexpr int32_t kDistance = 0, kPlain = 6;
constexpr char kHelpEnv[] = "Scenario_Environment_Settings";
constexpr char kHelpAtmo[] = "Atmosphere_Settings";

// Shared by both pages. A null a, possible when the environment page finds no absorption data,
// shows 7.5 and 20.0 instead of stored values; the accepted ranges are the same either way.
void Fields(QoTUiEdit& swvc, QoTUiEdit& temp, const char* swvcName, const char* tempName,
            const QoTRfAtmAbsp* a) {
  QoUiObjField(swvc, swvcName, kPlain, nullptr, a ? a->swvc : 7.5, 0.0, 1e6, 3);
  QoUiObjField(temp, tempName, kPlain, nullptr, a ? a->temperature : 20.0, -100.0, 100.0, 3);
}

// ---- Environment
const QoTUiLayout& EnvLayout() {
  // Built by the lambda on the first call and reused after that. It holds offsets into the block,
  // not addresses, so one layout fits every block of this type.
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    using B = QoTUiRfEnv;
    x.Add(QO_UI_CHECK, offsetof(B, useRain), "Use Rain Model");
    x.Add(QO_UI_CHECK, offsetof(B, useGas), "Use Atmospheric Absorption Model");
    x.Labelled(offsetof(B, rainLabel), offsetof(B, rainModel), QO_UI_CHOICE);
    x.Labelled(offsetof(B, heightLabel), offsetof(B, height));
    x.Labelled(offsetof(B, swvcLabel), offsetof(B, swvc));
    x.Labelled(offsetof(B, tempLabel), offsetof(B, temperature));
    return x.Layout();
  }();
  return l;
}

QoWord EnvInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // A caller that already holds the environment passes it as data; with zero data the object at
  // path is asked for it.
  auto* env =
      reinterpret_cast<QoTRfCommEnv*>(data ? data : ExecFirst(path, QO_LOCAL, "GetRFEnv", 0, e));
  if (!path || !env) return err = 3, 0;
  auto* b = new QoTUiRfEnv;
  b->env = env;
  e = 0;
  // Absorption data is optional, unlike the environment: on an error atm is null, the page still
  // opens with default values, and EnvApply skips the two atmosphere fields.
  b->atm = reinterpret_cast<QoTRfAtmAbsp*>(ExecFirst(path, QO_LOCAL, "GetAtmAbspData", 0, e));
  if (e) b->atm = nullptr;
  b->useRain.label = "Use Rain Model";
  b->useRain.value = env->useRainModel ? 1 : 0;
  b->useRain.change = QoUiRfEnvRainChanged;
  b->useGas.label = "Use Atmospheric Absorption Model";
  b->useGas.value = env->useGasAbsorbModel ? 1 : 0;
  b->useGas.change = QoUiRfEnvGasChanged;
  b->rainLabel.text = "Rain Model:";
  // Only a stored 1 selects the second entry; 0 and 2 both show index 0. EnvApply writes the index
  // back as the model number, so the order of the names matters.
  QoUiChoiceInit(&b->rainModel, {"Crane 1982", "CCIR 1983"}, env->rainModel == 1 ? 1 : 0);
  b->heightLabel.text = "Maximum Altitude:";
  b->swvcLabel.text = "Water Vapor Conc. (g/m^3):";
  b->tempLabel.text = "Temperature (deg C):";
  QoUiObjField(b->height, "Maximum Altitude", kDistance, QoUiObjUnitSet(path), env->gasAbsorbHeight,
               -1000.0, 1e10, 3);
  Fields(b->swvc, b->temperature, "SWVC", "Temp", b->atm);
  // Run by hand once so the greyed state matches the loaded check boxes before the user has
  // changed anything.
  QoUiRfEnvRainChanged(b);
  QoUiRfEnvGasChanged(b);
  return qouipage::Record(b);
}

QoWord EnvApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRfEnv* b = qouipage::Block<QoTUiRfEnv>(arg);
  if (!b || !b->env) return err = 3, 0;
  // greyed fields are written as they stand
  b->env->useGasAbsorbModel = b->useGas.value ? 1 : 0;
  b->env->gasAbsorbHeight = b->height.value;
  b->env->useRainModel = b->useRain.value ? 1 : 0;
  b->env->rainModel = QoUiChoiceGetIndex0(&b->rainModel);
  if (b->atm) {
    b->atm->swvc = b->swvc.value;
    b->atm->temperature = b->temperature.value;
  }
  return 0;
}

// ---- Atmosphere
const QoTUiLayout& AtmoLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    using B = QoTUiRfAtmo;
    x.Add(QO_UI_CHECK, offsetof(B, inherit), "Inherit");
    x.Labelled(offsetof(B, swvcLabel), offsetof(B, swvc));
    x.Labelled(offsetof(B, tempLabel), offsetof(B, temperature));
    return x.Layout();
  }();
  return l;
}

QoWord AtmoInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // No lookup by path here: the atmosphere record must arrive in data, and zero gives error 3.
  auto* atm = reinterpret_cast<QoTRfAtmAbsp*>(data);
  if (!path || !atm) return err = 3, 0;
  auto* b = new QoTUiRfAtmo;
  b->atm = atm;
  b->inherit.label = "Inherit";
  b->inherit.value = atm->inherit ? 1 : 0;
  b->inherit.change = QoUiRfAtmoInheritChanged;
  b->swvcLabel.text = "Water Vapor Conc. (g/m^3):";
  b->tempLabel.text = "Temperature (deg C):";
  Fields(b->swvc, b->temperature, "Water Vapor Conc. (g/m^3):", "Temperature (deg C):", atm);
  QoUiRfAtmoInheritChanged(b);
  return qouipage::Record(b);
}

QoWord AtmoApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRfAtmo* b = qouipage::Block<QoTUiRfAtmo>(arg);
  if (!b || !b->atm) return err = 3, 0;
  // The two values are stored even while inheriting, so they are still there when Inherit is
  // cleared later.
  b->atm->inherit = b->inherit.value ? 1 : 0;
  b->atm->swvc = b->swvc.value;
  b->atm->temperature = b->temperature.value;
  return 0;
}

using BasicEnvironmentRows = qouipage::PageRows<"BasicEnvironment">;
const QoTMethod kEnv[] = {
    BasicEnvironmentRows::Layout<EnvLayout>(), BasicEnvironmentRows::Init(EnvInit),
    BasicEnvironmentRows::Apply(EnvApply),     BasicEnvironmentRows::Free<QoTUiRfEnv>(),
    BasicEnvironmentRows::Help<kHelpEnv>(),
};
using BasicAtmosphereRows = qouipage::PageRows<"BasicAtmosphere">;
const QoTMethod kAtmo[] = {
    BasicAtmosphereRows::Layout<AtmoLayout>(), BasicAtmosphereRows::Init(AtmoInit),
    BasicAtmosphereRows::Apply(AtmoApply),     BasicAtmosphereRows::Free<QoTUiRfAtmo>(),
    BasicAtmosphereRows::Help<kHelpAtmo>(),
};

}  // namespace

// Only widget states change here, so switching the rain model off and on again keeps the selected
// entry.
int32_t QoUiRfEnvRainChanged(void* block) {
  auto* b = static_cast<QoTUiRfEnv*>(block);
  if (!b) return 0;
  On(b->rainLabel.state, b->useRain.value);
  On(b->rainModel.state, b->useRain.value);
  return 0;
}

int32_t QoUiRfEnvGasChanged(void* block) {
  auto* b = static_cast<QoTUiRfEnv*>(block);
  if (!b) return 0;
  const bool on = b->useGas.value != 0;
  for (QoTUiWidgetState* s : {&b->heightLabel.state, &b->height.state, &b->swvcLabel.state,
                              &b->swvc.state, &b->tempLabel.state, &b->temperature.state})
    On(*s, on);
  return 0;
}

int32_t QoUiRfAtmoInheritChanged(void* block) {
  auto* b = static_cast<QoTUiRfAtmo*>(block);
  if (!b) return 0;
  // Reversed against the gas rule: a cleared box (0) enables the fields and a set one (1) greys
  // them.
  const bool on = b->inherit.value == 0;
  for (QoTUiWidgetState* s :
       {&b->swvcLabel.state, &b->swvc.state, &b->tempLabel.state, &b->temperature.state})
    On(*s, on);
  return 0;
}

const QoTMethod* QoUiRfEnvMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kEnv));
  return kEnv;
}
const QoTMethod* QoUiRfAtmoMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAtmo));
  return kAtmo;
}
