// Output-device settings: the printer records of reports and graphics, the known fonts and
// printers, and the PrinterInfo section of the preferences file.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"

enum : int32_t {
  QO_PRINT_LANDSCAPE = 0,
  QO_PRINT_PORTRAIT = 1,
  QO_PRINT_TO_PRINTER = 0,
  QO_PRINT_TO_FILE = 1,
  QO_PRINT_POSTSCRIPT = 0,
  QO_PRINT_HPGL = 1,
  QO_PRINT_EPS = 2,
  QO_PRINT_TEXT = 3,    // reports
  QO_PRINT_DOSEPS = 3,  // graphics
};

struct QoTPrinterInfo {
  char* printerName;  // the name held by the printer table, or null
  int32_t orientation;
  double pageWidth, pageHeight;  // inches
  double leftMargin, rightMargin, topMargin, bottomMargin;
  int32_t outputDevice;
  int32_t linesPerPage;
  char* fontName;  // owned
  int32_t fontSize;
  int32_t lineWrap;
  int32_t colorMode, blackBackground, squareLayout;
  int32_t fileFormat;
  char* fileName;  // owned, or null
};

struct QoTFontEntry {
  char* name;  // owned
  int32_t size;
};

struct QoTPrinterEntry {
  char* name;     // owned
  char* command;  // owned, or null
};

struct QoTPrintSettings {
  QoTPrinterInfo* report;
  QoTPrinterInfo* graphics;
  int32_t numFonts;
  QoTFontEntry* fonts;
  int32_t numPrinters;
  QoTPrinterEntry* printers;
};

// Made with the defaults on the first call (PRINTER names the printer of both records).
QoTPrintSettings* QoUtPrinterInfoGet(QoErr& err);
void QoUtPrinterInfoFree(QoErr& err);
// The stored name of the printer, added when new; a given command replaces the old one.
const char* QoUtPrinterAdd(QoTPrintSettings* settings, const char* name, const char* command,
                           QoErr& err);

// Section handler of PrinterInfo (the stream just after "BEGIN PrinterInfo"); `data` is
// the address of the caller's error location (a QoErr), which receives 3 without settings
// and 0 otherwise.
QoWord QoUtPrinterInfoLoad(FILE* stream, QoWord data, QoErr& err);
void QoUtGfxPrinterInfoLoad(FILE* stream, QoErr& err);
void QoUtRptPrinterInfoLoad(FILE* stream, QoErr& err);
// A font already known takes the new size instead of being listed twice.
void QoUtFontsLoad(FILE* stream, QoErr& err);
void QoUtPrintersLoad(FILE* stream, QoTPrintSettings* settings, QoErr& err);
// Writes the whole section; 3 without settings or stream. A record without a file name
// gets no Filename line.
void QoUtPrinterInfoSave(FILE* stream, QoErr& err);
