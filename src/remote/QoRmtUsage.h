// The usage line of a command word as the command reference gives it, for refusals.
#pragma once
#include <string>

// The usage of `word` for an object of class `className` (empty when the reference has none).
std::string QoRmtUsage(const char* word, const char* className);
