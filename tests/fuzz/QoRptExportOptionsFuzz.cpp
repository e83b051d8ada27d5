// The report export-options file: the input is read as the options file, and a line of
// fields is joined with the delimiter and quoting it chose. A read always leaves a delimiter.
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "reports/QoReportOps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  QoRptExportOptionsResetForTest();
  const std::string file = pyxfuzz::InputFile("rptrc", data, size);
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) pyxfuzz::Fault("the input cannot be opened");
  QoRptReadExportOptionsFrom(f);
  std::fclose(f);
  const QoTRptExportOptions& o = QoRptExportOptions();
  if (o.delimiter.empty()) pyxfuzz::Fault("the options leave no delimiter");
  std::string line;
  for (const char* field : {"Time (UTCG)", "1 Jul 2007 12:00:00.000", "a \"quoted\" name", ""}) {
    if (!line.empty()) line += o.delimiter;
    line += o.allQuotes || o.charQuotes ? QoRptQuoteField(field) : field;
  }
  volatile size_t n = line.size();
  (void)n;
  QoRptExportOptionsResetForTest();
  QoUtErrorResetForTest();
  return 0;
}
