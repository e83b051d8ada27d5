// The map windows as the scenario's remote map commands reach them.
#pragma once

void QoPyxMapServicesInstall();
