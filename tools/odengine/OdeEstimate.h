// The execution program's orbit determination: a weighted batch least-squares estimate.
#pragma once
#include <map>
#include <string>

#include "OdeExec.h"

namespace ode {

int EstimationRun(const Interface& in, const std::map<int, std::string>& units, const RunFiles& rf);

}  // namespace ode
