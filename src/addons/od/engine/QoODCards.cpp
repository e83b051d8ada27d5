/*
 * Prints KELM input cards as fixed-column text and writes two file lists, filist.ctl and
 * filist.exc, that pair unit numbers with paths. The card functions write to a stream the caller
 * has already opened and keep no state between calls, so the order of calls is the order of cards.
 * Printf widths are minimums: a value too wide for its field pushes every later column to the
 * right. The list writers open their own file in the scratch directory, pass the scratch names
 * they list to QoODNoteScratchFile, and close it; a failed open is reported through QoTODError.
 */
#include "addons/od/engine/QoODCards.h"

#include <cmath>
#include <cstring>

#include "addons/od/engine/QoODEngine.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "platform/PxConfig.h"

namespace {

// Returns a string by value, so a c_str() taken from it inside an fprintf call stays valid until
// that call ends. Don't store the pointer beyond the statement.
std::string D(const QoTODCardDate* d, int32_t form) {
  char b[32];
  QoODCardDateText(d, form, b);
  return b;
}
std::string E(double v, int32_t w, int32_t p) { return QoODFormatExponent(v, w, p); }

// An empty dir gives the bare name. Only a closing '/' counts as a separator already there: "a/"
// and "b" give "a/b", as do "a" and "b".
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}
// Cuts after the last slash of either kind. A null path, or one that ends in a separator, gives an
// empty name.
std::string BaseName(const char* path) {
  std::string p = path ? path : "";
  const size_t s = p.find_last_of("/\\");
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace

void QoODCardPass(FILE* f, double gap) {
  std::fprintf(f, "PASS                          %10.3lf\n", gap);
}
void QoODCardMaxObs(FILE* f, int32_t a, int32_t b, int32_t c, int32_t d) {
  std::fprintf(f, "MAXOBS%8d   %7d%6d          %6d              %6d\n", a, b, c, d, 9960);
}
void QoODCardDataTdf(FILE* f, int32_t unit, int32_t fmt) {
  std::fprintf(f, "DATA        %2d  %1d\n", unit, fmt);
}
// Both dates use the long form in 20 columns. The name is padded on the left to six columns but
// never cut, so a longer one shifts the whole card.
void QoODCardEdit(FILE* f, const char* name, int32_t sta, int32_t code, int32_t sat,
                  const QoTODCardDate* start, const QoTODCardDate* stop) {
  std::fprintf(f, "%6s%8d%1d%2d%7d%6d          %20s%20s\n", name, sta, 1, code, sat, 0,
               D(start, QO_OD_DATE_LONG).c_str(), D(stop, QO_OD_DATE_LONG).c_str());
}
void QoODCardEndDat(FILE* f) { std::fputs("ENDDAT\n", f); }
void QoODCardEndAll(FILE* f) { std::fputs("ENDALL\n", f); }
void QoODCardGlobalTitles(FILE* f) {
  std::fputs("Global title 1\nGlobal title 2\nGlobal title 3\n", f);
}
void QoODCardDelay(FILE* f, int32_t sta, int32_t sat, double delay) {
  std::fprintf(f, "DELAY %8d%3d%7d%20.8lf%15s%13.1lf%8.3lf\n", sta, 0, sat, 0.0,
               E(delay, 15, 9).c_str(), 0.0, 0.0);
}
void QoODCardEarth(FILE* f, int32_t deg, int32_t ord, double gm, double sma, double invf) {
  std::fprintf(f, "EARTH %1d%1d%1d     %3d%3d    %20.3lf%15.3lf%13.6lf\n", 0, 0, 0, deg, ord, gm,
               sma, invf);
}
// The third digit tells this card from the one QoODCardEarth prints: 1 here, 0 there. The sigma
// takes the column that holds gm on that card, and the other two reals are zero.
void QoODCardEarthSigma(FILE* f, int32_t deg, int32_t ord, double s) {
  std::fprintf(f, "EARTH %1d%1d%1d     %3d%3d    %20.3f%15.3f%13.3f\n", 0, 0, 1, deg, ord, s, 0.0,
               0.0);
}
void QoODCardH2Love(FILE* f) {
  std::fprintf(f, "H2LOVE                  %20.8f%15.3f\n", 0.609, 0.0);
}
void QoODCardL2Love(FILE* f) {
  std::fprintf(f, "L2LOVE                  %20.8f%15.3f\n", 0.0852, 0.0);
}
void QoODCardList(FILE* f) { std::fputs("LIST\n", f); }
void QoODCardObsvu(FILE* f, int32_t v) {
  std::fprintf(f, "OBSVU %1d%1d            %4d\n", v, 0, 1);
}
// The code is zero-filled to four digits, so 301 with flag 1 prints as "PLANET   10301".
void QoODCardPlanet(FILE* f, int32_t flag, int32_t code) {
  std::fprintf(f, "PLANET   %1d%04d\n", flag, code);
}
// The first two codes get a card whatever their flag. The other eight get one only when their flag
// is 0; a nonzero flag leaves the card out. With flags[2] = 1 and flags[3] = 0, code 400 is
// skipped and "PLANET   00200" is printed.
void QoODCardPlanets(FILE* f, const int32_t flags[10]) {
  static const int32_t kCodes[10] = {9999, 301, 400, 200, 100, 900, 700, 600, 500, 800};
  for (int i = 0; i < 10; ++i) {
    if (i < 2)
      QoODCardPlanet(f, flags[i], kCodes[i]);
    else if (flags[i] == 0)
      QoODCardPlanet(f, 0, kCodes[i]);
  }
}
void QoODCardPrntvu(FILE* f) {
  std::fprintf(f, "PRNTVU%2d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d\n", 61, 2, 1, 0, 0, 2,
               2, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0);
}
void QoODCardSmatrx(FILE* f) { std::fprintf(f, "SMATRX  %1d               %20.8lf\n", 1, -1.0); }
void QoODCardTermvu(FILE* f) {
  std::fprintf(f, "TERMVU  %1d%1d%1d%1d%1d%1d%1d%1d%1d%1d\n", 1, 2, 2, 1, 2, 1, 1, 2, 2, 1);
}
void QoODCardTides(FILE* f) {
  std::fprintf(f, "TIDES %2d                %20.8f%15.3f\n", 20, 0.3, 0.0);
  std::fprintf(f, "TIDES %2d                %20.8f%15.3f\n", 21, 0.0, 0.0);
  std::fprintf(f, "TIDES %2d                %20.8f%15.3f\n", 30, 0.0, 0.0);
}
void QoODCardVlight(FILE* f) {
  std::fprintf(f, "VLIGHT                  %20.8f%15.3f%13.6f\n", 0.0, 299792458.0, 0.0);
}
void QoODCardVoptim(FILE* f, int32_t a, int32_t b) {
  // six integer fields and the closing real: 0, 9, the two sizes, 440, 80
  std::fprintf(
      f, "VOPTIM%1d %2d%4d%3d%3d%2d                                                  %8.1f \n", 0,
      9, a, b, 440, 80, 20000.0);
}
// mn and mx have one column each, so they must stay within 0 to 9. With conv 2, mn 3 and mx 9 the
// card reads "ENDGLB023913".
void QoODCardEndGlb(FILE* f, int32_t conv, int32_t mn, int32_t mx) {
  std::fprintf(f, "ENDGLB%02d%1d%1d%1d%1d\n", conv, mn, mx, 1, 3);
}
void QoODCardStapos(FILE* f, int32_t maxDr, int32_t maxSd, int32_t minTime) {
  std::fprintf(f, "STAPOS%1d%1d%1d %4d%3d%3d%4d%20.8f%15.3f%13.1f%8.2f\n", 0, 1, 0, 50, maxDr,
               maxSd, minTime, 0.0, 0.0, 0.0, 0.0);
}
void QoODCardElCutoff(FILE* f, double deg) {
  std::fprintf(f, "ELCUTOFF            %15.6lf\n", deg);
}
void QoODCardAdjusted(FILE* f, double lat, double lon, double h) {
  std::fprintf(f, "ADJUSTED%1d           %15.6lf%15.6lf%15.6lf\n", 0, lat * QO_OD_RAD_TO_ARCSEC,
               lon * QO_OD_RAD_TO_ARCSEC, h);
}
// The card carries Cartesian coordinates, converted here from latitude, longitude and height on
// the Earth body. If that body is not found, xyz keeps its zeros and the card is still written, so
// check err before using the deck.
void QoODCardStation(FILE* f, const char* name, int32_t id, double lat, double lon, double h,
                     QoErr& err) {
  err = 0;
  double xyz[3] = {0, 0, 0};
  QoTAsCentBody* earth = QoAsCbFind("Earth", err);
  if (earth) {
    const double lla[3] = {lat, lon, h};
    QoAsCb1PtLLAToCart(earth, lla, nullptr, xyz, nullptr, err);
  }
  std::fprintf(f, "%-8s%1d %2d%8d%15.6lf%15.6lf%15.6lf %4d\n", name ? name : "", 2, 0, id, xyz[0],
               xyz[1], xyz[2], 0);
}
void QoODCardFixed(FILE* f) { std::fputs("FIXED\n", f); }
void QoODCardEndSta(FILE* f) { std::fputs("ENDSTA\n", f); }
void QoODCardArcTitles(FILE* f) { std::fputs("Arc title 1\nArc title 2\nArc title 3\n", f); }
// The print order differs from the argument order: mx1 comes first, then mn, then mx. With mn 3,
// mx1 10 and mx 9 the card starts "REFSYS1039".
void QoODCardRefsys(FILE* f, int32_t mn, int32_t mx1, int32_t mx, const QoTODCardDate* ref) {
  std::fprintf(f, "REFSYS%2d%1d%1d%2d        %20s\n", mx1, mn, mx, 0,
               D(ref, QO_OD_DATE_LONG).c_str());
}
void QoODCardSatpar(FILE* f, int32_t deg, int32_t id, double area, double mass) {
  std::fprintf(f, "SATPAR%1d%1d %1d%4d%3d%7d%20.8lf%15.3lf\n", 0, 0, 0, 0, deg, id, area, mass);
}
void QoODCardEpoch(FILE* f, const QoTODCardDate* e, const QoTODCardDate* s,
                   const QoTODCardDate* t) {
  std::fprintf(f, "EPOCH               %20s%20s%20s\n", D(e, QO_OD_DATE_LONG).c_str(),
               D(s, QO_OD_DATE_LONG).c_str(), D(t, QO_OD_DATE_LONG).c_str());
}
void QoODCardElems1(FILE* f, int32_t a, int32_t b, const double p[3]) {
  std::fprintf(f, "ELEMS1%1d%1d  %04d      %20.8lf%20.8lf%20.8lf\n", a, b, 300, p[0], p[1], p[2]);
}
void QoODCardElems2(FILE* f, const double v[3]) {
  std::fprintf(f, "ELEMS2              %20.8lf%20.8lf%20.8lf\n", v[0], v[1], v[2]);
}
// The sigma is printed as zero when est is 0, whatever the caller passed.
void QoODCardAccel(FILE* f, int32_t num, int32_t comp, int32_t est, int32_t id, double value,
                   const QoTODCardDate* date, double sigma) {
  const std::string v = E(value, 20, 8), s = E(est ? sigma : 0.0, 13, 1);
  // Without a date, 15 blanks stand in for the date field so that the sigma stays in its columns.
  if (date)
    std::fprintf(f, "ACCEL%1d%1d%1d         %7d%20s%15s%13s\n", num, comp, est, id, v.c_str(),
                 D(date, QO_OD_DATE_SHORT).c_str(), s.c_str());
  else
    std::fprintf(f, "ACCEL%1d%1d%1d         %7d%20s               %13s\n", num, comp, est, id,
                 v.c_str(), s.c_str());
}
void QoODCardDrag(FILE* f, int32_t id, double cd, double sigma) {
  std::fprintf(f, "DRAG   %1d         %7d%20.8lf               %13s\n", 0, id, cd,
               E(sigma, 13, 7).c_str());
}
void QoODCardSolrad(FILE* f, int32_t id, double cr, double sigma) {
  std::fprintf(f, "SOLRAD %1d         %7d%20.8lf               %13s\n", 0, id, cr,
               E(sigma, 13, 7).c_str());
}
// The start date uses the long form in 20 columns but the stop date the short form in 15.
// QoODCardOrbtvu splits them the same way.
void QoODCardOrbfil(FILE* f, int32_t first, int32_t unit, int32_t v1, int32_t v2, int32_t id,
                    const QoTODCardDate* start, const QoTODCardDate* stop, double step) {
  std::fprintf(f, "ORBFIL%1d%1d%2d%1d%1d     %7d%20s%15s%13.1lf\n", first, 0, unit, v1, v2, id,
               D(start, QO_OD_DATE_LONG).c_str(), D(stop, QO_OD_DATE_SHORT).c_str(), step);
}
void QoODCardOrbtvu(FILE* f, int32_t first, int32_t id, const QoTODCardDate* start,
                    const QoTODCardDate* stop, double step) {
  std::fprintf(f, "ORBTVU%1d%1d%1d%1d       %7d%20s%15s%13.3lf\n", first, 0, 0, 1, id,
               D(start, QO_OD_DATE_LONG).c_str(), D(stop, QO_OD_DATE_SHORT).c_str(), step);
}
void QoODCardResidu(FILE* f, int32_t a, int32_t b) { std::fprintf(f, "RESIDU%1d%1d\n", a, b); }
// The one step value fills both real fields.
void QoODCardStep(FILE* f, int32_t id, double step) {
  std::fprintf(f, "STEP      %2d%2d   %7d%20.8lf%15.3lf\n", 11, 11, id, step, step);
}

// Takes the upper triangle of a symmetric 6x6 matrix, stored row by row in 21 values, and prints
// it on eight cards. Rows hold 6, 5, 4, 3, 2 and 1 values, and a card holds at most four, so the
// first two rows need two cards each. Row 2, column 4 (from zero) is c[11 + 2] = c[13], the third
// value on card 30.
void QoODCardVarcov(FILE* f, int32_t id, int32_t flag, const double c[21]) {
  static const int kDiag[6] = {0, 6, 11, 15, 18, 20};
  bool small = false;
  // One diagonal term below 0.01 switches all eight cards to exponent form. With four fixed
  // decimals, a variance of 0.00001 would print as 0.0000 and be lost.
  for (int k : kDiag) small = small || c[k] < 0.01;
  // the templates' doubled percent signs become single ones
  const char* tmpl = small ? "VARCOV %%1d%%1d %%2d     %%7d%%20.4e%%15.4e%%13.4e%%8.2e\n"
                           : "VARCOV %%1d%%1d %%2d     %%7d%%20.4lf%%15.4lf%%13.4lf%%8.4lf\n";
  std::string full;
  for (const char* p = tmpl; *p; ++p) {
    full += *p;
    // Skips the second sign of a pair, so "%%7d" becomes "%7d". Left doubled, fprintf would print
    // the fields as plain text and ignore the values.
    if (*p == '%' && p[1] == '%') ++p;
  }
  // the template cut after its n-th value field
  auto cut = [&](int n) {
    std::string s;
    int fields = 0;
    size_t i = 0;
    for (; i < full.size(); ++i) {
      if (full[i] == '%') {
        ++fields;
        // The first four fields are the flag, the constant 1, the card number and the id, so the
        // copy stops at the '%' of field 5 + n. With n = 2 it stops at the seventh '%', keeping
        // two values.
        if (fields > 4 + n) break;
      }
      s += full[i];
    }
    // A shortened template has lost its newline. With n = 4 nothing is cut and the newline is
    // already there.
    if (s.back() != '\n') s += '\n';
    return s;
  };
  // The first and count pairs must cover c[0] to c[20] without gap or overlap, and no card may
  // cross from one matrix row into the next.
  struct Line {
    int number;
    int first, count;
  } lines[8] = {{10, 0, 4},  {11, 4, 2},  {20, 6, 4},  {21, 10, 1},
                {30, 11, 4}, {40, 15, 3}, {50, 18, 2}, {60, 20, 1}};
  for (const Line& l : lines) {
    const std::string fmt = cut(l.count);
    const double* v = c + l.first;
    // The number of values passed must match the fields that cut left in the format, which is why
    // both depend on l.count. The default case serves the cards with one value.
    switch (l.count) {
      case 4:
        std::fprintf(f, fmt.c_str(), flag, 1, l.number, id, v[0], v[1], v[2], v[3]);
        break;
      case 3:
        std::fprintf(f, fmt.c_str(), flag, 1, l.number, id, v[0], v[1], v[2]);
        break;
      case 2:
        std::fprintf(f, fmt.c_str(), flag, 1, l.number, id, v[0], v[1]);
        break;
      default:
        std::fprintf(f, fmt.c_str(), flag, 1, l.number, id, v[0]);
        break;
    }
  }
}

void QoODCardBias(FILE* f, int32_t pbp, int32_t sta, int32_t sat, int32_t kind, int32_t meas,
                  double value, double sigma, const QoTODCardDate* start,
                  const QoTODCardDate* stop) {
  // A nonzero pbp wins over the measurement range. Otherwise types 55 to 60 use the two-card
  // MBIAS1 and MBIAS2 form, and other types a single MBIAS card.
  const char* name = pbp ? "PBIAS " : (meas >= 55 && meas <= 60) ? "MBIAS1" : "MBIAS ";
  // With meas 51, kind 0 gives 51 and kind 100 gives 151. Any other kind is itself the code, and
  // meas is not used in it.
  const int32_t code = kind == 0 ? meas : kind == 100 ? kind + meas : kind;
  const std::string s = D(start, QO_OD_DATE_SHORT), t = D(stop, QO_OD_DATE_BIASSTOP);
  if (std::strcmp(name, "MBIAS1") == 0) {
    // Blanks fill the station and satellite columns of the single-card form, so the code and the
    // fields after it keep their places. The station follows on the MBIAS2 card, which must come
    // straight after this one.
    std::fprintf(f, "%6s        %3d       %20.8lf%15s%13s%8.6lf\n", name, code, value, s.c_str(),
                 t.c_str(), sigma);
    std::fprintf(f, "%6s%8d\n", "MBIAS2", sta);
  } else {
    std::fprintf(f, "%6s%8d%3d%7d%20.8lf%15s%13s%8.6lf\n", name, sta, code, sat, value, s.c_str(),
                 t.c_str(), sigma);
  }
}
// conv is a whole percentage printed as a fraction: 2 gives 0.02. Dividing by 100.0 rather than
// 100 keeps integer division from turning it into 0.
void QoODCardEditCtl(FILE* f, double mult, double irms, int32_t conv) {
  std::fprintf(f, "EDIT  %1d%1d                %20.8lf%15.3lf             %8.2lf\n", 0, 0, mult,
               irms, conv / 100.0);
}
void QoODCardDataCtl(FILE* f) { std::fputs("DATA\n", f); }
void QoODCardSelectCtl(FILE* f) { std::fputs("SELECT\n", f); }
void QoODCardPrepro(FILE* f) { std::fputs("PREPRO\n", f); }
void QoODCardSigma(FILE* f, int32_t sta, int32_t code, int32_t sat, double a, double b) {
  std::fprintf(f, "SIGMA %8d%1d%2d%7d      %10.8lf          %10.8lf\n", sta, 0, code, sat, a, b);
}
void QoODCardEndArc(FILE* f) { std::fputs("ENDARC\n", f); }

// With a null name, dir is taken as the complete path. Nothing separates unit and path: "05",
// "/tmp" and "a.txt" give "05/tmp/a.txt".
void QoODWriteFileListLine(FILE* f, const char* unit, const char* dir, const char* name) {
  const std::string p = name ? Join(dir ? dir : "", name) : std::string(dir ? dir : "");
  std::fprintf(f, "%s%s\n", unit, p.c_str());
}

// The name is noted only once the open has succeeded. The caller owns the returned stream and must
// close it; null means the open failed. Binary mode keeps line ends as a single '\n' on Windows
// too.
FILE* QoODCreateScratchFile(const std::string& dir, const std::string& name) {
  // a scratch name held by a link, FIFO or device is refused, not written through
  int why = 0;
  FILE* f = pyx::platform::openWriteTarget(Join(dir, name), "wb", why);
  if (f) QoODNoteScratchFile(dir, name);
  return f;
}

// err may be null on the success path; otherwise its code is cleared on entry. The flux, ephem and
// geo paths are listed as given and not noted as scratch files.
void QoODWriteCntlFileList(const char* scratchDir, const char* flux, const char* ephem,
                           const char* geo, const char* cardPath, const char* printoutPath,
                           QoTODError* err) {
  const std::string dir = scratchDir ? scratchDir : "";
  if (err) err->code = 0;
  FILE* f = QoODCreateScratchFile(dir, "filist.ctl");
  if (!f) {
    QoODSetError(err, QO_OD_CNTL_LIST,
                 "Error: Cannot create CNTL file list in scratch directory\nFile: "
                 "filist.ctl\nScratch Dir: " +
                     dir +
                     "\nCheck write permission, available disk space, and the\nsetting of KELM "
                     "Scratch Dir on "
                     "the Scenario KELM-Database tab");
    return;
  }
  // Only the file names are kept, and the list places them in the scratch directory:
  // "/home/x/run.crd" with scratch "/tmp" is listed as "/tmp/run.crd". The card and printout must
  // therefore live there.
  const std::string card = BaseName(cardPath), print = BaseName(printoutPath);
  QoODWriteFileListLine(f, "01", ephem, nullptr);
  QoODWriteFileListLine(f, "02", flux, nullptr);
  QoODWriteFileListLine(f, "05", dir.c_str(), card.c_str());
  QoODWriteFileListLine(f, "06", dir.c_str(), print.c_str());
  QoODNoteScratchFile(dir, card);
  QoODNoteScratchFile(dir, print);
  // The null name marks unit 12, which gets the caller's geo path instead of a scratch file.
  struct {
    const char* unit;
    const char* name;
  } rest[] = {{"07", "PC_Punch.txt"}, {"11", "PC_Intf.bin"},  {"12", nullptr},
              {"30", "PC_TmpEp.tmp"}, {"40", "merged.df"},    {"41", "PC_IntfD.bin"},
              {"42", "PC_ObsDr.tmp"}, {"43", "PC_PBias.tmp"}, {"50", "PC_Setup.tmp"},
              {"52", "PC_Pass2.tmp"}, {"53", "PC_Pass3.tmp"}, {"60", "PC_80Col.txt"}};
  for (const auto& r : rest) {
    if (!r.name) {
      QoODWriteFileListLine(f, r.unit, geo, nullptr);
      continue;
    }
    QoODWriteFileListLine(f, r.unit, dir.c_str(), r.name);
    QoODNoteScratchFile(dir, r.name);
  }
  std::fclose(f);
}

void QoODWriteExecFileList(const char* scratchDir, const char* runFile, QoTODError* err) {
  const std::string dir = scratchDir ? scratchDir : "";
  if (err) err->code = 0;
  FILE* f = QoODCreateScratchFile(dir, "filist.exc");
  if (!f) {
    QoODSetError(err, QO_OD_EXEC_LIST, Join(dir, "filist.exc"));
    return;
  }
  // Writes the line and notes the file in one step, so a unit added through it cannot be listed
  // without being noted.
  auto line = [&](const std::string& unit, const std::string& name) {
    QoODWriteFileListLine(f, unit.c_str(), dir.c_str(), name.c_str());
    QoODNoteScratchFile(dir, name);
  };
  // PC_Intf.bin and PC_IntfD.bin also stand in the CNTL list, the second under unit 41 there and
  // 12 here. Given the same scratch directory, both lists then name the same files, so rename them
  // in both places. The null name on unit 06 is replaced by the base name of runFile.
  const struct {
    const char* unit;
    const char* name;
  } head[] = {{"01", "PE_Ephem.tmp"}, {"02", "PE_ArcCm.tmp"}, {"03", "PE_ArcDy.tmp"},
              {"04", "PE_TrkDa.tmp"}, {"06", nullptr},        {"07", "PE_Punch.txt"},
              {"08", "PE_CrtEp.txt"}, {"09", "PE_80Col.txt"}, {"10", "PE_KplEp.txt"},
              {"11", "PC_Intf.bin"},  {"12", "PC_IntfD.bin"}, {"13", "PE_ObsDt.tmp"},
              {"14", "PE_Setup.tmp"}, {"15", "PE_NrmPt.txt"}, {"16", "PE_PrePr.txt"},
              {"19", "PE_ObsRe.bin"}, {"20", "PE_ObsOu.bin"}};
  for (const auto& h : head) line(h.unit, h.name ? h.name : BaseName(runFile));
  char u[12], n[32];
  // The unit number is also part of the file name: unit 21 gets PE_Trj21.bin. The next two loops
  // follow the same pattern.
  for (int i = 21; i <= 39; ++i) {
    std::snprintf(u, sizeof u, "%02d", i);
    std::snprintf(n, sizeof n, "PE_Trj%02d.bin", i);
    line(u, n);
  }
  for (int i = 40; i <= 49; ++i) {
    std::snprintf(u, sizeof u, "%02d", i);
    std::snprintf(n, sizeof n, "PE_POu%02d.bin", i);
    line(u, n);
  }
  // Starts at 51, so unit 50 gets no line in this list.
  for (int i = 51; i <= 59; ++i) {
    std::snprintf(u, sizeof u, "%02d", i);
    std::snprintf(n, sizeof n, "PE_PWk%02d.bin", i);
    line(u, n);
  }
  line("61", "PE_SEMat.bin");
  line("63", "PE_VMat.bin");
  std::fclose(f);
}
