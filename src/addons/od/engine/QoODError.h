// The error record of every engine run, the presentation of its codes as message lines,
// and the exponent form of the input cards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"

// Codes of the engine interface.
enum : int32_t {
  QO_OD_NO_MEMORY = 1,
  QO_OD_CREATE_FILE = 105,    // a capture or shell output file cannot be made
  QO_OD_CNTL_LIST = 201,      // filist.ctl cannot be made
  QO_OD_CNTL_CARDS = 202,     // the control-card file cannot be made
  QO_OD_NO_PRINTOUT = 203,    // the control printout cannot be opened
  QO_OD_NO_NORMAL_END = 204,  // the control printout has no normal end
  QO_OD_NO_OBS = 207,
  QO_OD_EPH_BEFORE = 208,
  QO_OD_EPH_AFTER = 209,
  QO_OD_FLUX_SPAN = 210,
  QO_OD_ALLOC_SIZES = 212,
  QO_OD_EXEC_LIST = 301,      // filist.exc cannot be made
  QO_OD_NO_EXECUTABLE = 507,  // the engine says it cannot find one of its programs
  QO_OD_NOT_FOUND = 508,      // the shell says a program is not there
  QO_OD_OPEN_INPUT = 509,
  QO_OD_RGROW = 510,
  QO_OD_TERMINATED = 511,
  QO_OD_CAT_FILES = 512,
  QO_OD_REMOVE_FILES = 513,
  QO_OD_STOP16 = 516,
  QO_OD_ENV_UNSET = 526,
  QO_OD_ENV_NOT_DIR = 527,
  QO_OD_BAD_FLUX = 528,
  QO_OD_BAD_EPHEM = 529,
  QO_OD_BAD_GEOPOT = 530,
  QO_OD_CANCELLED = 1001,  // the user cancelled while a program ran
  QO_OD_NULL_RECORD = 4000,
};

constexpr int32_t QO_OD_TEXT_SIZE = 4096;  // six lines of 400 characters and more

struct QoTODError {
  int32_t interactive;  // nonzero: shown at once; zero: the lines are joined into text
  int32_t code;
  char text[QO_OD_TEXT_SIZE];
};

// Sets code and text ("%s" texts are cut to the buffer).
void QoODSetError(QoTODError* err, int32_t code, const std::string& text);
// The message lines of the record's code.
std::vector<std::string> QoODErrorLines(const QoTODError& err);
// Interactive: shows the lines (the installed box, else the message window) and leaves the
// text; otherwise the text becomes "\n" + each line + "\n".
void QoODPresentError(QoTODError* err);
// What shows an interactive error; the page framework installs its message box (null: the
// message window).
using QoODMessageBoxFn = void (*)(const std::vector<std::string>& lines);
void QoODSetMessageBox(QoODMessageBoxFn fn);
// Shows lines at once (the installed box, else the message window).
void QoODShowMessage(const std::vector<std::string>& lines);

// The exponent form: mantissa with `precision` digits, 'e', the sign and at least two
// exponent digits (e+03, e-120), right-aligned in `width`. out holds width + 8 or 64 bytes.
void QoODFormatExponent(double value, char* out, int32_t width, int32_t precision);
std::string QoODFormatExponent(double value, int32_t width, int32_t precision);
