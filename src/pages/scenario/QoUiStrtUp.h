// The Application's "Start Up" page (demonstration scenarios, scenarios loaded before, a new
// scenario, and whether the page shows at the next start) and the "Wizards" page of its Basic
// tab (when the Start Up page is shown).
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

// The Application's start-up preferences: the argument of GetStartUpPrefs (filled) and of
// SetStartUpPrefs (written).
struct QoTUiStartUpPrefs {
  int32_t showAtStart = 1;
  int32_t showAfterClose = 1;
  int32_t prefSet = 0;
};
// The argument of the Application's StartUpMarker: what to do with the start-up marker
// file of the user's folder. Ask answers 1 while the file exists.
enum : QoWord { QO_UI_MARKER_ASK = 0, QO_UI_MARKER_WRITE = 1, QO_UI_MARKER_DELETE = 2 };

struct QoTUiStartUpEntry {
  std::string name, dir, description;
  bool fromDir = false;  // loaded with its folder made the database folder for the while
};

constexpr size_t QO_UI_STARTUP_ROWS = 25;

struct QoTUiStartUpPage {
  QoTUiButton picture;  // the page's picture (no callback)
  QoTUiCheck show;
  int32_t showAtOpen = 1;
  QoTUiList demos, previous;
  QoTUiStatic message, directory;
  QoTUiButton newScenario;
  std::string dataDir, userDir;
  std::vector<QoTUiStartUpEntry> demoEntries, previousEntries;
  bool createNew = false;
  std::string path;  // the Application
};

struct QoTUiWizardsPage {
  QoTUiCheck atStart, afterClose;
  std::string path;
};

const QoTMethod* QoUiStrtUpMethods(int32_t* count);

// The demonstration file's usable entries: whole lines of "path<TAB>description" whose
// path, in the user's folder with ".sc", is a readable file; at most 25. A path that is not
// there is taken in the installation's data folder `dataDir` (the shipped demos), and such an
// entry loads from its own folder.
std::vector<QoTUiStartUpEntry> QoUiStartUpReadDemos(const std::string& file,
                                                    const std::string& userDir,
                                                    const std::string& dataDir = "");
int32_t QoUiStartUpDemoSelected(void* block);
int32_t QoUiStartUpPreviousSelected(void* block);
int32_t QoUiStartUpNew(void* block);
// Creates or loads the scenario asked for and stores the show preference; a failure is
// posted and left in err.
int32_t QoUiStartUpApply(QoTUiStartUpPage* b, QoErr& err);
