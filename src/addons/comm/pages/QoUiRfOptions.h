// The receivers' and radars' Basic "Options" page (noise sources, antenna noise file, rain
// switch and outage) with the refraction choice panel, and that panel for any page of an
// object that answers GetRFRefracData (only radars do).
//
// Radar pages embed either the whole page — register QoUiRfOptionsMethods on the class; it
// answers UiLayout/UiInit/UiVerify/UiApply/UiFree/UiHelp "BasicOptions" — or the panel alone
// in a page block B holding `QoTUiRefraction refr`:
//   init:   QoUiRefractionInit(path, &b->refr, data, err); QoUiRefractionHook<B,
//   &B::refr>(&b->refr); layout: QoUiRefractionBindings(builder, offsetof(B, refr)); apply:  mask
//   |= QoUiRefractionApply(path, data, &b->refr, err); free:   QoUiRefractionFree(path, data,
//   &b->refr, err);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addons/comm/rf/QoRf.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "pages/objects/QoUiCnstrLayout.h"

struct QoTUiRefraction {
  QoTUiStatic label;     // "Refraction Model:"
  QoTUiChoice model;     // the registered models, in registry order
  QoTUiStatic subLabel;  // the chosen model's sub-panel, when the object has one
  QoTUiButton subPanel;  // opens "Refraction<model>"
  std::vector<std::string> names;
  QoTRfRefraction* setting = nullptr;  // the object's (not owned); null: the panel is hidden
  std::string path;
};

void QoUiRefractionInit(const char* path, QoTUiRefraction* panel, QoWord object, QoErr& err);
// The chosen model into the setting when it differs: the old data and model copy freed, a
// copy of the registry entry with new data. Answers REFNOTIFY 2 (0 without a setting).
int32_t QoUiRefractionApply(const char* path, QoWord value, QoTUiRefraction* panel, QoErr& err);
void QoUiRefractionFree(const char* path, QoWord value, QoTUiRefraction* panel, QoErr& err);
// The choice changed: the sub-panel "Refraction%s" when the object answers "UiInitRefraction%s".
int32_t QoUiRefractionChoose(QoTUiRefraction* panel);
void QoUiRefractionBindings(qouicnstr::Builder& builder, size_t panelOffset);
template <class B, QoTUiRefraction B::*M>
int32_t QoUiRefractionChooseCb(void* block) {
  return block ? QoUiRefractionChoose(&(static_cast<B*>(block)->*M)) : 0;
}
template <class B, QoTUiRefraction B::*M>
void QoUiRefractionHook(QoTUiRefraction* panel) {
  panel->model.change = QoUiRefractionChooseCb<B, M>;
}

// The Options page's value block.
struct QoTUiRfNoise {
  QoTUiCheck sunNoise, earthNoise;
  QoTUiRadio antennaNoise;  // 0 calculated, 1 from a file
  QoTUiStatic fileLabel;
  QoTUiEdit file;
  QoTUiFile browse;
  QoTUiCheck rain;
  QoTUiStatic outageLabel;  // "Outage Percent:"
  QoTUiChoice outage;
  QoTUiRefraction refr;
  std::string directory;
  QoTRfNoiseData* noise = nullptr;  // the object's
  QoTRfRainData* rainData = nullptr;
  QoTRfCommEnv* env = nullptr;  // the scenario's
  QoTUiMsgLines msg;
};
// The availability rules (run at the start and on every change).
int32_t QoUiRfNoiseRules(void* block);

// UiLayout-, UiInit-, UiVerify-, UiApply-, UiFree-, UiHelpBasicOptions.
const QoTMethod* QoUiRfOptionsMethods(int32_t* count);
