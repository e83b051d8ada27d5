// Printing of report and graphics files with the Application's print commands. The
// command is run from an argument vector: a file or printer name is never read by a shell.
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "core/QoUtError.h"
#include "core/QoUtPrintText.h"
#include "platform/PxProcess.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kFile = "QoPyx";

// The command's words; the printer name is joined to the last one, as in "lpr -P" + name.
void RunPrint(const char* cmd, const char* printer, const char* file, QoErr& err) {
  std::vector<std::string> argv = px::splitCommandLine(cmd);
  if (argv.empty() || !file) return;
  if (printer && *printer) argv.back() += printer;
  px::appendFileOperand(argv, file);
  int rc = px::launcher().start(argv);
  if (rc) {
    err = static_cast<QoErr>(rc);
    QoErr e;
    QoUtErrorPost(err, kFile, __LINE__, 0, e);
    QoUtErrorPost(err, cmd, 0, 0, e);
  }
}

}  // namespace

QoWord QoPyxPrintFile(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* file = reinterpret_cast<const char*>(arg);
  if (!path || !file) return data;
  QoErr e;
  auto* cmd = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "PrintCmd", 0, e));
  auto* info = reinterpret_cast<QoTPrintSettings*>(ExecFirst(path, QO_UPLOCAL, "PrintInfo", 0, e));
  const QoTPrinterInfo* rec = info ? info->report : nullptr;
  const char* printable = nullptr;
  bool toFile = rec && rec->outputDevice == QO_PRINT_TO_FILE;
  if (rec) printable = QoUtPrintTextFile(rec, file, toFile ? rec->fileName : nullptr, e);
  if (toFile || !cmd || !*cmd) return data;
  RunPrint(cmd, rec ? rec->printerName : nullptr, printable ? printable : file, err);
  return data;
}

QoWord QoPyxPrintGraphFile(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* file = reinterpret_cast<const char*>(arg);
  if (!path || !file) return data;
  QoErr e;
  auto* cmd = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "GfxPrintCmd", 0, e));
  auto* info = reinterpret_cast<QoTPrintSettings*>(ExecFirst(path, QO_UPLOCAL, "PrintInfo", 0, e));
  const QoTPrinterInfo* rec = info ? info->graphics : nullptr;
  if (!cmd || !*cmd || !rec) return data;
  RunPrint(cmd, rec->printerName, file, err);
  return data;
}
