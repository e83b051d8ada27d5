// The Print Setup pages and the Printer Setup dialog page.
#include "pages/scenario/QoUiPrtSetup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "platform/PxProcess.h"

namespace {

// Asking for the layout of either Print Setup page opens the Printer Setup dialog, and the page
// that was asked for gets an empty layout in return. The dialog's init handler fills a page block
// from one printer record, and its apply handler writes the block back. Both fetch the record
// anew, from the path and the record choice kept in the block, so no record pointer is held while
// the dialog is open. The "Print To" step sets which fields are enabled, at init and after each
// change of that choice.
constexpr char kPrtReportsHelp[] = "Reports__Graphs_Print_Setup";
constexpr char kPrtMapsHelp[] = "2D_Map_Printing";
constexpr double kPrtMaxInches = 100.0;

// The command answers the settings' address as a plain word. An error becomes null, so callers
// have one case to test.
QoTPrintSettings* PrtSettings(const std::string& path) {
  QoErr e = 0;
  auto* s =
      reinterpret_cast<QoTPrintSettings*>(ExecFirst(path.c_str(), QO_UPLOCAL, "PrintInfo", 0, e));
  return e ? nullptr : s;
}

// Null settings and an unknown choice both give null. A choice of 0, which init stores when it
// gets no argument, therefore ends as "no record".
QoTPrinterInfo* PrtRecord(QoTPrintSettings* s, QoWord which) {
  if (!s) return nullptr;
  return which == QO_UI_PRINT_GRAPHICS  ? s->graphics
         : which == QO_UI_PRINT_REPORTS ? s->report
                                        : nullptr;
}

// Shared set-up of the six inch fields. Paper sides are given the range 1 to 100 and margins 0 to
// 100, so a margin may be zero but a sheet may not.
void PrtInches(QoTUiEdit& f, const char* name, double value, double minimum) {
  f.name = f.label = name;
  f.dimension = 6;
  f.value = value;
  f.minimum = minimum;
  f.maximum = kPrtMaxInches;
  f.precision = 2;
  f.style = QO_UI_FMT_FIXED;
  f.state.refresh = 1;
}

// Runs the dialog for one record; the page that asked for it is done (not shown).
template <QoWord Which>
QoWord PrtLayoutH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Static because its address is the answer and must outlive the call. Each of the two record
  // choices has its own instance.
  static const QoTUiLayout done = [] {
    QoTUiLayout x;
    x.flags = 64;
    return x;
  }();
  QoTUiSubDialog d;
  d.page = "Printer Setup";
  // This word comes back to SetupInitH as the init argument and picks the record there.
  d.argument = Which;
  d.title = Which == QO_UI_PRINT_REPORTS ? "Printer Setup for Reports"
                                         : "Printer Setup for 2D Map & Graphs";
  d.buttons = 1 | 4 | 8;
  // Without a window host only the message is posted. The same empty layout is answered either
  // way.
  if (CQoWndHost* h = QoUiWndHost())
    h->OpenSubDialog(path ? path : "", d, nullptr);
  else
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__,
                "%s: no window can show the printer set-up here", d.title.c_str());
  return reinterpret_cast<QoWord>(&done);
}

// The two Print Setup pages have no init handler in the table below, so there is no block to
// release.
QoWord PrtFreeH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

QoWord SetupInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* b = new QoTUiPrintSetupPage;
  b->path = path ? path : "";
  b->which = a ? a->argument : 0;
  QoTPrinterInfo* r = PrtRecord(PrtSettings(b->path), b->which);
  // The error is reported, but the page is still built with the defaults below: 8.5 by 11 paper
  // and half-inch margins.
  if (!r) err = QO_ERR_NULL_ARG;
  b->title.text = b->which == QO_UI_PRINT_GRAPHICS ? "2D Map & Graphs" : "Reports";
  // the printers the Application knows, then the print system's queues it does not
  std::vector<std::string> names;
  if (QoTPrintSettings* s = PrtSettings(b->path))
    for (int32_t i = 0; i < s->numPrinters; ++i)
      if (s->printers[i].name) names.emplace_back(s->printers[i].name);
  // Known printers keep their places at the front. A queue with the same name as one of them is
  // not listed twice.
  for (const std::string& q : QoUiPrintQueues())
    if (std::find(names.begin(), names.end(), q) == names.end()) names.push_back(q);
  int32_t sel = 0;
  if (r && r->printerName) {
    auto it = std::find(names.begin(), names.end(), std::string(r->printerName));
    // A stored printer found in neither source is added at the end, so that pressing OK does not
    // switch to another one. With two names listed, it becomes row 2. The iterator is taken again
    // because growing the vector may invalidate the old one.
    if (it == names.end()) names.emplace_back(r->printerName), it = names.end() - 1;
    sel = static_cast<int32_t>(it - names.begin());
  }
  QoUiChoiceInit(&b->printer, names, sel);
  QoUiChoiceInit(&b->orientation, {"Landscape", "Portrait"},
                 r && r->orientation == QO_PRINT_PORTRAIT ? 1 : 0);
  PrtInches(b->pageWidth, "Paper Width", r ? r->pageWidth : 8.5, 1);
  PrtInches(b->pageHeight, "Paper Height", r ? r->pageHeight : 11, 1);
  PrtInches(b->leftMargin, "Left Margin", r ? r->leftMargin : 0.5, 0);
  PrtInches(b->rightMargin, "Right Margin", r ? r->rightMargin : 0.5, 0);
  PrtInches(b->topMargin, "Top Margin", r ? r->topMargin : 0.5, 0);
  PrtInches(b->bottomMargin, "Bottom Margin", r ? r->bottomMargin : 0.5, 0);
  QoUiChoiceInit(&b->output, {"Printer", "File"}, r && r->outputDevice == QO_PRINT_TO_FILE ? 1 : 0);
  b->output.change = QoUiPrintSetupOutputStep;
  b->fileName.name = b->fileName.label = "File Name";
  b->fileName.valueKind = QO_UI_EDIT_TEXT;
  b->fileName.text = r && r->fileName ? r->fileName : "";
  // The selected index is itself the record's file format, so the order of the items matters. Only
  // the fourth entry differs between graphics and reports.
  if (b->which == QO_UI_PRINT_GRAPHICS)
    QoUiChoiceInit(&b->format, {"PostScript", "HPGL", "EPS", "DOS EPS"}, r ? r->fileFormat : 0);
  else
    QoUiChoiceInit(&b->format, {"PostScript", "HPGL", "EPS", "Text"}, r ? r->fileFormat : 0);
  // Run by hand once, after the output choice is set, so that the fields open with the right
  // enabling.
  QoUiPrintSetupOutputStep(b);
  return qouipage::Record(b);
}

QoWord SetupApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  // A missing argument or block makes the apply a quiet no-op. A missing record is reported by
  // QoUiPrintSetupApply.
  if (auto* b = a ? static_cast<QoTUiPrintSetupPage*>(a->valueBlock) : nullptr)
    QoUiPrintSetupApply(b, PrtSettings(b->path), err);
  return 0;
}

const QoTUiLayout& SetupLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8001;
    using B = QoTUiPrintSetupPage;
    // Each row ties a numbered control to a widget by its byte offset in the page block, so the
    // kind in a row must suit the member's type. The inch fields leave their text empty because
    // PrtInches names them.
    x.bindings = {
        {QO_UI_STATIC_VALUE, 1, 1, qouipage::At(offsetof(B, title)), "Settings For:"},
        {QO_UI_CHOICE, 2, 1, qouipage::At(offsetof(B, printer)), "Printer:"},
        {QO_UI_CHOICE, 3, 1, qouipage::At(offsetof(B, orientation)), "Orientation:"},
        {QO_UI_EDIT, 4, 1, qouipage::At(offsetof(B, pageWidth)), ""},
        {QO_UI_EDIT, 5, 1, qouipage::At(offsetof(B, pageHeight)), ""},
        {QO_UI_EDIT, 6, 1, qouipage::At(offsetof(B, leftMargin)), ""},
        {QO_UI_EDIT, 7, 1, qouipage::At(offsetof(B, rightMargin)), ""},
        {QO_UI_EDIT, 8, 1, qouipage::At(offsetof(B, topMargin)), ""},
        {QO_UI_EDIT, 9, 1, qouipage::At(offsetof(B, bottomMargin)), ""},
        {QO_UI_CHOICE, 10, 1, qouipage::At(offsetof(B, output)), "Print To:"},
        {QO_UI_TEXT, 11, 1, qouipage::At(offsetof(B, fileName)), "File Name:"},
        {QO_UI_CHOICE, 12, 1, qouipage::At(offsetof(B, format)), "File Format:"},
    };
    return x;
  }();
  return l;
}

using PrintSetup2DMapGraphsRows = qouipage::PageRows<"Print Setup2D Map & Graphs">;
using PrintSetupReportsRows = qouipage::PageRows<"Print SetupReports">;
using PrinterSetupRows = qouipage::PageRows<"Printer Setup">;
// The Print Setup rows have no init or apply, as their layout handler does the work. Only the
// Printer Setup rows read and write a record.
const QoTMethod kPrtSetupMethods[] = {
    PrintSetupReportsRows::Layout(PrtLayoutH<QO_UI_PRINT_REPORTS>),
    PrintSetupReportsRows::Help<kPrtReportsHelp>(),
    PrintSetupReportsRows::Free(PrtFreeH),
    PrintSetup2DMapGraphsRows::Layout(PrtLayoutH<QO_UI_PRINT_GRAPHICS>),
    PrintSetup2DMapGraphsRows::Help<kPrtMapsHelp>(),
    PrintSetup2DMapGraphsRows::Free(PrtFreeH),
    PrinterSetupRows::Layout<SetupLayout>(),
    PrinterSetupRows::Init(SetupInitH),
    PrinterSetupRows::Apply(SetupApplyH),
    PrinterSetupRows::Free<QoTUiPrintSetupPage>(),
};

}  // namespace

const QoTMethod* QoUiPrtSetupMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kPrtSetupMethods));
  return kPrtSetupMethods;
}

// Looks for the tool in three fixed directories rather than through PATH, and the first executable
// match wins. No tool, no temporary file or a failed run each give an empty list.
std::vector<std::string> QoUiPrintQueues() {
  std::vector<std::string> out;
  std::string lpstat;
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/"})
    if (::access((std::string(dir) + "lpstat").c_str(), X_OK) == 0) {
      lpstat = std::string(dir) + "lpstat";
      break;
    }
  if (lpstat.empty()) return out;
  // The run writes into this file through its descriptor. The file has no lasting name and
  // disappears when it is closed.
  FILE* tmp = std::tmpfile();
  if (!tmp) return out;
  const pyx::platform::CapturedRun run =
      pyx::platform::runCaptured({lpstat, "-e"}, "/", fileno(tmp), {});
  if (run.ok()) {
    // The output has moved the file position to its end, so reading must start again from the top.
    std::rewind(tmp);
    char line[512];
    while (std::fgets(line, sizeof line, tmp)) {
      std::string q = line;
      while (!q.empty() && (q.back() == '\n' || q.back() == '\r' || q.back() == ' ')) q.pop_back();
      // Blank lines and lines with a space inside are skipped, and at most 256 names are kept.
      // "lp1 " loses its trailing space above and is kept, while "lp one" is dropped.
      if (!q.empty() && q.find(' ') == std::string::npos && out.size() < 256) out.push_back(q);
    }
  }
  std::fclose(tmp);
  return out;
}

int32_t QoUiPrintSetupOutputStep(void* block) {
  auto* b = static_cast<QoTUiPrintSetupPage*>(block);
  // Item 1 is "File": it opens the file name and format and closes the printer choice. Item 0,
  // "Printer", does the reverse.
  const bool file = b->output.selected == 1;
  b->fileName.state.disabled = !file;
  b->fileName.editable = file;
  b->format.state.disabled = !file;
  b->printer.state.disabled = file;
  b->fileName.state.refresh = b->format.state.refresh = b->printer.state.refresh = 1;
  return 0;
}

void QoUiPrintSetupApply(QoTUiPrintSetupPage* b, QoTPrintSettings* settings, QoErr& err) {
  err = 0;
  QoTPrinterInfo* r = PrtRecord(settings, b->which);
  if (!r) {
    err = QO_ERR_NULL_ARG;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, "QoUiPrtSetup.cpp", __LINE__, "No printer settings for %s",
                b->title.text.c_str());
    return;
  }
  const int32_t p = b->printer.selected;
  // The list can be empty while the selection is 0, so the index is checked. The record then keeps
  // its old printer name.
  if (p >= 0 && p < static_cast<int32_t>(b->printer.items.size())) {
    QoErr e = 0;
    const char* stored =
        QoUtPrinterAdd(settings, b->printer.items[static_cast<size_t>(p)].text.c_str(), nullptr, e);
    // The record takes the text answered by QoUtPrinterAdd, not the page's own string, which goes
    // away with the page. On an error the old name stays.
    if (stored && !e) r->printerName = const_cast<char*>(stored);
  }
  r->orientation = b->orientation.selected == 1 ? QO_PRINT_PORTRAIT : QO_PRINT_LANDSCAPE;
  r->pageWidth = b->pageWidth.value;
  r->pageHeight = b->pageHeight.value;
  r->leftMargin = b->leftMargin.value;
  r->rightMargin = b->rightMargin.value;
  r->topMargin = b->topMargin.value;
  r->bottomMargin = b->bottomMargin.value;
  r->outputDevice = b->output.selected == 1 ? QO_PRINT_TO_FILE : QO_PRINT_TO_PRINTER;
  r->fileFormat = b->format.selected;
  QoErr fe = 0;
  // The record owns its file name, so the old text is freed before the pointer is replaced. An
  // empty field is stored as null, which init shows as an empty field again.
  QoMMemFree(r->fileName, fe);
  r->fileName = b->fileName.text.empty() ? nullptr : QoDbNewText(b->fileName.text, fe);
}
