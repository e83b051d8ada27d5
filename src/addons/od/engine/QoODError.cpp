/*
 * Carries an engine error from where it is found to the user. A code and a text are stored in a
 * fixed-size record, expanded into readable lines by code, and then either shown or written back
 * into the record, depending on its interactive flag. The exponent formatter at the end is
 * separate from this and gives numbers a fixed look.
 */
#include "addons/od/engine/QoODError.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QoUtError.h"

namespace {
// While this is null, messages go to the general message log.
QoODMessageBoxFn g_box = nullptr;
}

void QoODSetError(QoTODError* err, int32_t code, const std::string& text) {
  if (!err) return;
  err->code = code;
  // Text too long for the record is cut, and the "%s" keeps percent signs in paths from being read
  // as formats.
  std::snprintf(err->text, sizeof err->text, "%s", text.c_str());
}

// There is no case for code 0, which would come out as an unknown error, so callers have to test
// for success first.
std::vector<std::string> QoODErrorLines(const QoTODError& err) {
  const std::string t = err.text;
  switch (err.code) {
    case 1:
      return {"Error: Memory allocation failed", t};
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 108:
    case 201:
    case 207:
    case 208:
    case 209:
    case 210:
    case 302:
    case 303:
    case 304:
    case 306:
    case 508:
    case 510:
    case 512:
    case 513:
      // The text is complete in itself and stays one entry, even when it holds several line feeds.
      return {t};
    case 106:
    case 107:
    case 205:
    case 307:
      return {"Error: Unable to execute TRAKOR - see file", t};
    case 212:
      return {"Error: Increase the Optimization and", "Allocation Parameters from the Scenario",
              "KELM Properties Database tab"};
    case 507: {
      const size_t lf = t.find('\n');
      const std::string exe = t.substr(0, lf);
      // The character after the line feed is skipped and the rest cut at the next quote: a second
      // line of 'abc' in single quotes gives abc. The length test keeps substr from throwing when
      // the text ends too early.
      std::string arch = lf == std::string::npos || lf + 2 > t.size() ? "" : t.substr(lf + 2);
      arch = arch.substr(0, arch.find('\''));
      const char* env = std::getenv("ORKA_POD_BIN");
      return {"Error: Unable to locate TRAKOR executable",
              "Executable: " + exe,
              "Architecture: " + arch,
              std::string("ORKA_POD_BIN: ") + (env ? env : ""),
              "Verify that the ORKA_POD_BIN environment",
              "variable is set correctly"};
    }
    case 509:
      return {"Error: Unable to open KELM input file:", t};
    case 511:
      return {"Error: TRAKOR terminated. Please see file", t};
    case 516:
      return {"Error: STOP 16 statement executed", "Please check .txt files for clues"};
    case 526:
      return {"Error: Environment variable", "ORKA_POD_BIN has not been set"};
    case 527:
      return {"Error: Environment variable", "ORKA_POD_BIN is not a valid directory:", t};
    case QO_OD_CANCELLED:
      return {"Error: The engine run was cancelled",
              "Its program was ended; nothing was read back"};
    default:
      return {"Error: Unknown error has occured", "Error: " + std::to_string(err.code)};
  }
}

void QoODSetMessageBox(QoODMessageBoxFn fn) { g_box = fn; }

void QoODShowMessage(const std::vector<std::string>& lines) {
  if (g_box) {
    g_box(lines);
    return;
  }
  std::string joined;
  for (const std::string& l : lines) joined += (joined.empty() ? "" : "\n") + l;
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__, "%s", joined.c_str());
}

void QoODPresentError(QoTODError* err) {
  if (!err) return;
  std::vector<std::string> lines = QoODErrorLines(*err);
  // The limits count entries, not visible lines, so a text with line feeds inside it is cut at 399
  // characters as a whole.
  if (lines.size() > 6) lines.resize(6);
  for (std::string& l : lines)
    if (l.size() > 399) l.resize(399);
  if (err->interactive) {
    QoODShowMessage(lines);
    return;
  }
  std::string t = "\n";
  for (const std::string& l : lines) t += l + "\n";
  // The expanded lines replace the raw text while the code stays, so a second call would expand
  // text that has already been expanded.
  std::snprintf(err->text, sizeof err->text, "%s", t.c_str());
}

std::string QoODFormatExponent(double value, int32_t width, int32_t precision) {
  if (precision < 0) precision = 0;
  if (precision > 30) precision = 30;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*e", precision, value);
  const char* e = std::strchr(buf, 'e');
  if (!e) return buf;  // inf, nan
  const int exponent = std::atoi(e + 1);
  std::string s(buf, static_cast<size_t>(e - buf));
  char tail[16];
  // The exponent is written again with a sign and at least two digits. For 12345.678 with width 12
  // and precision 3 this gives 1.235e+04, then three spaces in front.
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+',
                exponent < 0 ? -exponent : exponent);
  s += tail;
  if (static_cast<int32_t>(s.size()) < width)
    s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

void QoODFormatExponent(double value, char* out, int32_t width, int32_t precision) {
  const std::string s = QoODFormatExponent(value, width, precision);
  // The buffer must hold the longer of the width and the formatted number, plus the terminator:
  // the width is a minimum and never shortens the text.
  std::memcpy(out, s.c_str(), s.size() + 1);
}
