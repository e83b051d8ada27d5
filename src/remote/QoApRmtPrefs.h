// The Application's remote-interface settings as its Remote page reads and writes them: the
// answers of "GetRMHPageValues" and "RMHPageApply" (arg: a QoTUiRemoteValues).
#pragma once
#include "core/QoTypes.h"

// Fills the values from the Application's settings; answers 1, or 0 when it has none.
QoWord QoApRmtPrefsGet(const char* path, QoWord data, QoWord arg, QoErr& err);
// Drops every connection, stops the interface, writes the values into the settings and starts
// it again when connections are allowed. A failure of any step is left in err.
QoWord QoApRmtPrefsApply(const char* path, QoWord data, QoWord arg, QoErr& err);
