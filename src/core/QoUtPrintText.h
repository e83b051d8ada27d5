// Text page writer: lays a report's text file out on pages as PostScript, EPS, PCL 5 with
// HP-GL/2 labels, or a plain-text copy, as the printer record's file format says.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtPrinterInfo.h"

// The path written: `output`, or for the page formats a new remembered temporary file when
// `output` is null. Null when nothing was written: plain text without a file to write to,
// or an input or output that cannot be opened (err 16 then).
const char* QoUtPrintTextFile(const QoTPrinterInfo* rec, const char* input, const char* output,
                              QoErr& err);
