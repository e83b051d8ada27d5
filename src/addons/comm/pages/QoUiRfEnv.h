// The scenario's Environment page (CommEnv with the scenario's own surface atmosphere) and
// the Atmosphere page of every class carrying the AtmAbsp extension.
#pragma once
#include <cstdint>

#include "addons/comm/rf/QoRf.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiRfEnv {
  QoTUiCheck useRain, useGas;
  QoTUiStatic rainLabel;
  QoTUiChoice rainModel;  // "Crane 1982" 0, "CCIR 1983" 1
  QoTUiStatic heightLabel, swvcLabel, tempLabel;
  QoTUiEdit height, swvc, temperature;
  QoTRfCommEnv* env = nullptr;
  QoTRfAtmAbsp* atm = nullptr;
};

struct QoTUiRfAtmo {
  QoTUiCheck inherit;
  QoTUiStatic swvcLabel, tempLabel;
  QoTUiEdit swvc, temperature;
  QoTRfAtmAbsp* atm = nullptr;
};

int32_t QoUiRfEnvRainChanged(void* block);
int32_t QoUiRfEnvGasChanged(void* block);
int32_t QoUiRfAtmoInheritChanged(void* block);

// The CommEnv extension's Environment page and the AtmAbsp extension's Atmosphere page.
const QoTMethod* QoUiRfEnvMethods(int32_t* count);
const QoTMethod* QoUiRfAtmoMethods(int32_t* count);
