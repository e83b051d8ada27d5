// First-order secular J2 rates and periods of an orbit, and their inversions.
#pragma once
#include "core/QoTypes.h"

enum : QoErr {
  QO_AS_ERR_SMA_LIMIT = 1030,
  QO_AS_ERR_ECC_RANGE = 1008,
  QO_AS_ERR_PERIOD = 1032,
  QO_AS_ERR_MEAN_MOTION = 1033,
};

// a, e, i, mu, J2 (positive), reference radius R.
double QoAsMeanMotionJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
double QoAsPerigeeRateJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
double QoAsPeriodJ2(double a, double e, double i, double mu, double j2, double R, QoErr& err);
// The semi-major axis whose nodal period is T.
double QoAsSmaFromPeriodJ2(double T, double e, double i, double mu, double j2, double R, QoErr& err);
