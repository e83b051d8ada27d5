// The "Ui" extension of the object classes: an icon of the object's own that the browser
// and the icon page show in place of its class's icon, kept in the object file's
// extension blocks as "icon <name>".
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiErrors.h"

// The extension record: the icon name (owned) or null.
struct QoTUiExt {
  char* icon;
};

// NEW, UNLOAD, LoadUiExt, SaveUiExt, SetIcon and GetIcon.
const QoTMethod* QoUiExtMethods(int32_t* count);
// The longest icon name kept; a longer line is cut there.
constexpr size_t QO_UI_EXT_ICON_MAX = 1023;
