/*
 * Turns a text file into a printable page description, or into a plain copy, according to the
 * format in the printer record. The page writers take the input line by line, cut long lines into
 * pieces when wrapping is on, and place each piece one line step below the last, opening a new
 * page when the current one is full. The output is collected in one string and saved in a single
 * step at the end, so a failed read writes nothing. Text and font names taken from outside pass
 * through filters for the target language before they are added.
 */
#include "core/QoUtPrintText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoUtFile.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr size_t kLineBuffer = 512;  // lines longer than 511 characters come as several

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 255 characters, and a formatting error gives an empty string. Texts of
// unknown length, such as lines and font names, are therefore appended outside it.
std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return std::string(buf, n < 0 ? 0 : static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

int CharsPerInch(int32_t points) {
  switch (points) {
    case 6:
      return 16;
    case 8:
      return 14;
    case 10:
      return 12;
    case 14:
      return 8;
    case 16:
      return 7;
    case 18:
      return 6;
    default:
      return 10;
  }
}

// Report text inside a PostScript string: parentheses and backslashes are escaped so that
// no line can end the string early or run as code.
std::string PsString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A font name as one PostScript name: delimiters would end it and start code.
std::string PsName(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || std::strchr("()<>[]{}/%", c)) continue;
    out += static_cast<char>(c);
  }
  return out.empty() ? "Courier" : out;
}

// A label is ended by the terminator '~' (and the HP-GL/2 parser leaves the label at ETX
// too): neither may come from the text.
std::string HpglLabel(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '~' || c == '\x03') c = ' ';
  return out;
}

// The name stands bare before the ';' that ends the SD instruction, so that character, the escape
// and the two label terminators are dropped, not replaced by spaces.
std::string HpglFont(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p; ++p)
    if (*p != ';' && *p != '\x1b' && *p != '~' && *p != '\x03') out += *p;
  return out;
}

// Every piece a line is laid out as.
template <class Emit>
void Pieces(const std::string& line, const QoTPrinterInfo& r, long chars, bool keepParens,
            Emit emit) {
  // A width below 1 must not reach the cutting loop: zero would never advance, and a negative one
  // would become huge in the cast.
  if (r.lineWrap != 1 || chars < 1 || static_cast<long>(line.size()) <= chars) {
    emit(line);
    return;
  }
  size_t c = static_cast<size_t>(chars);
  size_t pos = 0;
  while (pos < line.size()) {
    size_t len = line.size() - pos < c ? line.size() - pos : c;
    // Applies only when more text follows. With a piece of 90 characters and a '(' at the 88th,
    // the piece ends after 87 and the next starts with the '('. The scan stops above k = 1, so a
    // piece keeps at least one character and the loop always advances.
    if (keepParens && pos + len < line.size()) {
      // a '(' among the last four characters starts the next piece
      for (size_t k = len; k > 1 && k + 4 > len; --k) {
        if (line[pos + k - 1] == '(') {
          len = k - 1;
          break;
        }
      }
    }
    emit(line.substr(pos, len));
    pos += len;
  }
}

template <class Each>
bool ForEachLine(FILE* in, Each each) {
  char buf[kLineBuffer];
  while (std::fgets(buf, sizeof buf, in)) each(std::string(buf));
  // fgets returns null both at the end of the file and on a read error; only ferror tells them
  // apart.
  return !std::ferror(in);
}

bool WritePostScript(FILE* in, const QoTPrinterInfo& r, bool eps, std::string& out) {
  const double W = r.pageWidth, H = r.pageHeight;
  const double L = r.leftMargin, R = r.rightMargin, T = r.topMargin, B = r.bottomMargin;
  const int32_t N = r.linesPerPage > 0 ? r.linesPerPage : 1;
  bool portrait = r.orientation == QO_PRINT_PORTRAIT;
  // The line step in inches, negative because lines run down from the origin. Portrait with a
  // height of 11, margins of 0.5 and 65 lines gives -10 / 65, about -0.154. In landscape the lines
  // are stacked across the page width and run along its height, so the two dimensions change
  // places.
  double S = portrait ? -(H - (T + B)) / N : -(W - (L + R)) / N;
  double width = portrait ? W - (L + R) : H - (T + B);
  long chars = static_cast<long>(width * CharsPerInch(r.fontSize));
  const char* setup =
      portrait ? "0.0 inch 11.0 inch translate\n" : "90.0 rotate 0.0 inch 0.0 inch translate\n";

  out += eps ? "%!PS-Adobe-2.0 EPSF-2.0\n" : "%!PS-Adobe-2.0\n";
  // The page count is known only after the layout, so the header defers it to the trailer.
  out += "%%BoundingBox: 0 0 612 792\n%%Pages: atend\n%%EndComments\n";
  out += "/" + PsName(r.fontName) + Format(" findfont %d scalefont setfont\n", r.fontSize);
  out += "/inch { 72 mul } def\n%%Page: 1 1\n";
  out += setup;
  int page = 1, count = 0;
  double x = L, y = S - T;
  bool ok = ForEachLine(in, [&](const std::string& line) {
    Pieces(line, r, chars, true, [&](const std::string& piece) {
      // The page is changed when a further piece arrives, not when the page fills, so exactly N
      // pieces leave no blank page behind. The setup is sent again because showpage resets the
      // coordinate system; the font stays in force.
      if (count == N) {
        out += "showpage\n";
        ++page;
        out += Format("%%%%Page: %d %d\n", page, page);
        out += setup;
        y = S - T;
        count = 0;
      }
      out += Format("%f inch %f inch moveto (", x, y) + PsString(piece) + ") show\n";
      y += S;
      ++count;
    });
  });
  // Shows the last, partly or wholly filled page; an empty input has none to show.
  if (count > 0) out += "showpage\n";
  out += "%%Trailer\n" + Format("%%%%Pages: %d\n", page);
  return ok;
}

bool WriteHpgl(FILE* in, const QoTPrinterInfo& r, std::string& out) {
  const double W = r.pageWidth, H = r.pageHeight;
  // Margins shrink by a fixed amount but never go below zero: a left margin of 0.5 becomes 0.25.
  // The top one has a floor of 0.125, which a margin of 0.625 reaches exactly, so the two cases
  // meet without a jump.
  const double L = r.leftMargin > 0.25 ? r.leftMargin - 0.25 : 0.0;
  const double R = r.rightMargin > 0.25 ? r.rightMargin - 0.25 : 0.0;
  const double T = r.topMargin > 0.625 ? r.topMargin - 0.5 : 0.125;
  const double B = r.bottomMargin > 0.5 ? r.bottomMargin - 0.5 : 0.0;
  const int32_t N = r.linesPerPage > 0 ? r.linesPerPage : 1;
  bool portrait = r.orientation == QO_PRINT_PORTRAIT;
  double length = portrait ? H - (B + T) : W - (B + T);
  double width = portrait ? W - (L + R) : H - (L + R);
  long chars = static_cast<long>(width * CharsPerInch(r.fontSize));
  double S = -(length / N) * 72;
  double x = L * 72, y0 = -(T * 72);
  const std::string orient = portrait ? "\x1b&l0O\n" : "\x1b&l1O\n";
  // Sets user units of 1/72 inch with y = 0 at the top and negative values below, which is why the
  // step and the start position are negative and multiplied by 72. Landscape exchanges width and
  // height.
  const std::string scale =
      Format("SC 0, %lf, -%lf, 0;\n", (portrait ? W : H) * 72, (portrait ? H : W) * 72);
  const std::string font = Format("SD2,1, 4,%d, 7,", r.fontSize) + HpglFont(r.fontName) + ";\n";

  // The literal is split before the E because a hex escape takes every hex digit that follows;
  // written together, the E would become part of the escape.
  out +=
      "\x1b"
      "E\n\x1b%1B\nIN;\n";
  out += "CO\"HP-GL/2\";\nCO\"Pages: (atend)\";\nCO\"EndComments\";\n";
  out += "\x1b%1A\n\x1b&l2A\n";
  out += "\x1b%1A\n\x1b&l2A\n" + orient + "\x1b%1B\nSP1, TR0;\n" + scale;
  out += "CO\"Page: 1 1\";\n" + font + "DT~;\n";
  int page = 1, count = 0;
  double y = y0;
  bool ok = ForEachLine(in, [&](const std::string& line) {
    Pieces(line, r, chars, false, [&](const std::string& piece) {
      if (count == N) {
        // The printer reset between pages drops the settings, so orientation, pen, scale, font and
        // label terminator are all sent again for the new page.
        out +=
            "\x1b%1A\n\x1b"
            "E\n";
        ++page;
        out += "\x1b&l2A\n" + orient + "\x1b%1B\nSP1, TR0;\n" + scale;
        out += Format("CO\"Page: %d %d\";\n", page, page) + font + "DT~;\n";
        y = y0;
        count = 0;
      }
      out += Format("PA%lf,%lf;\n", x, y) + "LB" + HpglLabel(piece) + "~;\n";
      y += S;
      ++count;
    });
  });
  out +=
      "CO\"EndTrailer\";\n\x1b%1A\n\x1b"
      "E\n";
  return ok;
}

bool WriteText(FILE* in, std::string& out) {
  // A long line arrives in several chunks, so a form feed counts as the first character of a line
  // only if the previous chunk ended with a newline.
  bool atLineStart = true;
  char buf[kLineBuffer];
  while (std::fgets(buf, sizeof buf, in)) {
    size_t n = std::strlen(buf);
    if (atLineStart && buf[0] == '\f') buf[0] = ' ';
    out.append(buf, n);
    atLineStart = n > 0 && buf[n - 1] == '\n';
  }
  return !std::ferror(in);
}

}  // namespace

const char* QoUtPrintTextFile(const QoTPrinterInfo* rec, const char* input, const char* output,
                              QoErr& err) {
  err = 0;
  if (!rec || !input) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  int32_t format = rec->fileFormat;
  // Plain text without a file to go to is not an error: the result is null while err stays 0, so
  // callers must look at both.
  if (format == QO_PRINT_TEXT && (rec->outputDevice != QO_PRINT_TO_FILE || !output)) return nullptr;
  FILE* in = px::openFile(input, "rb");
  if (!in) {
    err = QO_ERR_OPEN_FILE;
    return nullptr;
  }
  std::string out;
  // Any format number other than text and HP-GL/2 is written as PostScript; EPS differs only in
  // its first line.
  bool ok = format == QO_PRINT_TEXT   ? WriteText(in, out)
            : format == QO_PRINT_HPGL ? WriteHpgl(in, *rec, out)
                                      : WritePostScript(in, *rec, format == QO_PRINT_EPS, out);
  std::fclose(in);
  if (!ok) {
    err = QO_ERR_OPEN_FILE;
    return nullptr;
  }
  const char* path = output;
  if (!path) {
    QoErr e;
    path = QoUtTempFileName(e);
    if (!path) {
      err = QO_ERR_OPEN_FILE;
      return nullptr;
    }
  }
  // The output file is touched only here, after the input was read completely.
  if (px::saveFileAtomically(px::resolveForWrite(path), out) != 0) {
    err = QO_ERR_OPEN_FILE;
    return nullptr;
  }
  // This is the caller's own `output` pointer or the one from QoUtTempFileName, not a copy.
  return path;
}
