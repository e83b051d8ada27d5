// The half-power beam of a parabolic antenna: a circular cone whose half angle follows from
// the frequency and the dish diameter.
#pragma once
#include "objects/sensors/QoSn.h"

struct QoTSnHalfPower {
  double halfAngle;  // radians
  double frequency;  // gigahertz
  double diameter;   // metres
  double reserved;
};

// Half angle = 10.5 degrees / (frequency * diameter), at most 90 degrees; 0 unless both are
// above 0. 7000 (posted) for a null block.
void QoSnHalfPwrHalfAngle(QoTSnHalfPower* data, QoErr& err);

double QoSnHalfPowerFov(const void* data, const double* v, QoErr& err);
void QoSnHalfPowerOutline(void* data, QoTList* outlines, QoErr& err);

void QoSnRegisterHalfPower(QoErr& err);
