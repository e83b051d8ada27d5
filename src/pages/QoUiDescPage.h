// The Description page of the "Desc" extension: the object's short and long texts.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiDescBlock {
  QoTUiStatic shortLabel;
  QoTUiEdit shortText;
  QoTUiStatic longLabel;
  QoTUiEdit longText;
};

// UiInitBasicDescription, UiLayoutBasicDescription, UiApplyBasicDescription,
// UiFreeBasicDescription and UiHelpBasicDescription, for the extension table.
const QoTMethod* QoUiDescPageMethods(int32_t* count);
