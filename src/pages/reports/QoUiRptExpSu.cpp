/*
 * Moves a set of export options between their file and a dialog's controls. Opening the dialog
 * allocates one page block, reads the file over the default options and spreads the result across
 * the controls; apply gathers the controls back into an options struct and writes it. The struct
 * read at the start stays in the block, so what has no control goes back to the file as it came.
 * The delimiter callback runs on a change and once at the end of the start-up, so the user's text
 * field matches the choice from the beginning.
 */
#include "pages/reports/QoUiRptExpSu.h"

#include <cstddef>
#include <cstdio>

#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "reports/QoRptLib.h"

namespace {

constexpr const char kHelp[] = "Report_Style_Export";

// Built on the first call and shared by later pages: the bindings hold field offsets, not
// pointers, so one layout serves any block of this type.
const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | 1;
    using qouipage::At;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, At(offsetof(QoTUiRptExpSu, showStartStop)),
         "Show Start and Stop Times"},
        {QO_UI_GROUP, 20, 1, nullptr, "Quotes"},
        {QO_UI_RADIO, 2, 3, At(offsetof(QoTUiRptExpSu, quotes)), "Text Fields|All Fields|None"},
        {QO_UI_CHECK, 5, 1, At(offsetof(QoTUiRptExpSu, headerInQuotes)), "Headers in Quotes"},
        {QO_UI_CHECK, 6, 1, At(offsetof(QoTUiRptExpSu, keepReportLines)), "Keep Report Lines"},
        {QO_UI_GROUP, 21, 1, nullptr, "Headers"},
        {QO_UI_RADIO, 7, 3, At(offsetof(QoTUiRptExpSu, headers)), "All|One|None"},
        {QO_UI_STATIC, 9, 1, At(offsetof(QoTUiRptExpSu, delimiterLabel)), ""},
        {QO_UI_CHOICE, 10, 1, At(offsetof(QoTUiRptExpSu, delimiter)), ""},
        {QO_UI_EDIT, 11, 1, At(offsetof(QoTUiRptExpSu, userDelimiter)), ""},
        {QO_UI_STATIC, 12, 1, At(offsetof(QoTUiRptExpSu, hidden)), ""},
    };
    return x;
  }();
  return l;
}

QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !data) {
    err = 11002;
    QoErr e = 0;
    QoUtErrorPost(err, "QoUiRptExpSuI", 120, 0, e);
    return 0;
  }
  auto* b = new QoTUiRptExpSu;
  // the defaults, then what the file says
  QoTRptExportOptions& o = b->read;
  // No file name, or a file that cannot be opened, is no error here: the options keep their
  // defaults and the page still opens.
  const std::string file = QoRptExportOptionsFile(path);
  if (!file.empty())
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
      QoRptReadExportOptionsInto(f, o);
      std::fclose(f);
    }
  b->showStartStop.value = o.showStartStop;
  // Two flags become one radio value, with allQuotes tested first: both flags set show 1,
  // charQuotes alone shows 0, neither shows 2. QoUiRptExpSuOptions turns the value back into flags
  // and must stay the inverse of this.
  b->quotes.value = o.allQuotes ? 1 : o.charQuotes ? 0 : 2;
  b->headerInQuotes.value = o.headerQuotes;
  b->keepReportLines.value = o.keepReportLines;
  b->headers.value = o.headers;
  QoUiChoiceInit(&b->delimiter, {"Comma", "SemiColon", "Tab", "Space", "TwoSpace", "User Defined"},
                 o.delimiterChoice);
  b->delimiter.change = QoUiRptExpSuDelimiter;
  b->userDelimiter.valueKind = QO_UI_EDIT_TEXT;
  b->userDelimiter.name = "User Defined Delimiter";
  b->userDelimiter.text = o.userDelimiter;
  b->hidden.state.shown = 0;
  b->delimiterLabel.text = "Field Delimiter:";
  if (auto* a = reinterpret_cast<const QoTUiInitArg*>(arg)) b->page = a->page;
  // Called by hand because no change event has come yet; it reads the delimiter's index, so it has
  // to follow QoUiChoiceInit.
  QoUiRptExpSuDelimiter(b);
  return qouipage::Record(b);
}

// A failed write is told to the user in a box only; err stays 0 and the answer is 0 either way.
QoWord ApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiRptExpSu*>(a->valueBlock) : nullptr;
  if (!path || !b) return 0;
  QoErr we = 0;
  QoRptWriteExportOptions(path, QoUiRptExpSuOptions(*b), we);
  if (we) {
    QoErr e = 0;
    const char* dir = QoRptGetUserStyleDir(path, e);
    QoUiWndInfo(
        {"The export options could not be saved to", std::string(dir ? dir : "") + "/rptrc"});
  }
  return 0;
}

using ReportStyleExportSetupRows = qouipage::PageRows<"ReportStyleExportSetup">;
const QoTMethod kMethods[] = {
    ReportStyleExportSetupRows::Layout<Layout>(), ReportStyleExportSetupRows::Init(InitH),
    ReportStyleExportSetupRows::Apply(ApplyH),    ReportStyleExportSetupRows::Free<QoTUiRptExpSu>(),
    ReportStyleExportSetupRows::Help<kHelp>(),
};

}  // namespace

// Only the field's state changes, not its text, so going from "User Defined" to "Comma" and back
// keeps what was typed.
int32_t QoUiRptExpSuDelimiter(void* block) {
  auto* b = static_cast<QoTUiRptExpSu*>(block);
  if (!b) return 0;
  const bool user = QoUiChoiceGetIndex0(&b->delimiter) == QO_RPT_DELIM_USER;
  b->userDelimiter.state.disabled = user ? 0 : 1;
  b->userDelimiter.editable = user ? 1 : 0;
  b->userDelimiter.state.refresh = 1;
  return 0;
}

QoTRptExportOptions QoUiRptExpSuOptions(const QoTUiRptExpSu& b) {
  QoTRptExportOptions o = b.read;  // the number formats as read
  o.showStartStop = b.showStartStop.value ? 1 : 0;
  o.allQuotes = b.quotes.value == 1 ? 1 : 0;
  o.charQuotes = b.quotes.value == 0 ? 1 : 0;
  o.headerQuotes = b.headerInQuotes.value ? 1 : 0;
  o.keepReportLines = b.keepReportLines.value ? 1 : 0;
  // A value outside 0 to 2, such as -1, is written as QO_RPT_HEADERS_ALL and never reaches the
  // file as it is.
  o.headers = b.headers.value >= 0 && b.headers.value <= 2 ? b.headers.value : QO_RPT_HEADERS_ALL;
  o.delimiterChoice = QoUiChoiceGetIndex0(&b.delimiter);
  o.userDelimiter = b.userDelimiter.text;
  return o;
}

const QoTMethod* QoUiRptExpSuMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
