// The orbit-determination run of the Determine Orbit tool and of PERFORMOD, and the helpers
// the tracking-data run shares with it.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoScOD.h"

// The message text of a run that another program started: a line end, then each line with
// its line end; a text that does not fit the capacity keeps its whole lines that fit and
// ends with "...".
std::string QoODComposeText(const std::vector<std::string>& lines, size_t capacity);
// Shown in a box when the record asks for it; else the code and the composed text.
void QoODReportLines(QoTODError* result, int32_t code, const std::vector<std::string>& lines);
// The engine's banner, posted as information before each run.
const char* QoODEngineBanner();
void QoODPostBanner();
// The engine's database files (flux, planetary ephemeris, geopotential; the flux file only
// when asked): false with the lines of the first that is not set or not readable.
bool QoODCheckDatabaseFiles(const QoTODScenario* sc, bool fluxOnly,
                            std::vector<std::string>& lines);
// How many passes repeated runs may make: GlobalMaxIter x ArcMax1globalIter, at least one.
int32_t QoODRunLimit(const QoTODScenario* sc);
// Perform OD for the named satellites: the checks (code 2), nothing without names, the
// banner, then one pass (Manual, or the repeat switch off) or passes until a stop flag, a
// failed pass, the run limit or a cancel.
void QoODPerformOD(const char* scenarioPath, QoTODScenario* sc,
                   const std::vector<std::string>& names, QoTODError* result);
// The scenario's satellites that have a tracking-data identifier, in slot order.
std::vector<std::string> QoODParticipatingSatellites(const char* scenarioPath);
