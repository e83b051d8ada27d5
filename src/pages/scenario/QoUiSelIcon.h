// The "Change Icon" page of an object: picks the picture the browser shows for the object
// among the pictures of the installation's pixmap folder. The icon itself is kept by the
// object's icon extension (GetIcon, SetIcon).
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiSelIconPage {
  QoTUiChoice icons;  // one item per picture: {full path, position, 1}
  bool changed = false;
  int32_t previous = -1;  // the position selected before
  std::string folder;     // Home/PyxData/Pixmaps
  std::string current;    // the object's icon as a full path (its class picture without one)
  QoWord object = 0;      // the object's record
  std::string applied;    // the icon last sent, as stored
  std::string path;       // the object
};

const QoTMethod* QoUiSelIconMethods(int32_t* count);

int32_t QoUiSelIconChosen(void* block);
// The name an icon is stored under: relative to the pixmap folder when it lies there (a
// stored file then follows the installation), else the full path.
std::string QoUiSelIconStoredName(const std::string& folder, const std::string& file);
// Sends SetIcon and UiUpdtBrwsrIcon when another picture was chosen; answers 1 then.
int32_t QoUiSelIconApply(QoTUiSelIconPage* b, QoErr& err);
