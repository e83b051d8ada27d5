// The Application's "Print Setup" pages for reports and for maps and graphs. Their layout
// runs the printer set-up dialog at once and the page itself is not shown. The dialog is our
// own "Printer Setup" page over the Application's printer record: the printer (the known
// ones and the print system's queues), orientation, paper, margins, printer or file and the
// file format. OK writes the record; Cancel leaves it as it was.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "core/QoUtPrinterInfo.h"
#include "pages/QoUiWidgets.h"

// Which printer record the dialog edits: its argument.
enum : QoWord { QO_UI_PRINT_REPORTS = 1, QO_UI_PRINT_GRAPHICS = 2 };

struct QoTUiPrintSetupPage {
  QoTUiStatic title;
  QoTUiChoice printer;
  QoTUiChoice orientation;          // "Landscape", "Portrait"
  QoTUiEdit pageWidth, pageHeight;  // inches
  QoTUiEdit leftMargin, rightMargin, topMargin, bottomMargin;
  QoTUiChoice output;  // "Printer", "File"
  QoTUiEdit fileName;
  QoTUiChoice format;
  QoWord which = 0;
  std::string path;  // the Application
};

const QoTMethod* QoUiPrtSetupMethods(int32_t* count);

// The print system's queue names ("lpstat -e", run without a shell); none without it.
std::vector<std::string> QoUiPrintQueues();
int32_t QoUiPrintSetupOutputStep(void* block);
// Writes the dialog's values into the record; 3 without one.
void QoUiPrintSetupApply(QoTUiPrintSetupPage* b, QoTPrintSettings* settings, QoErr& err);
