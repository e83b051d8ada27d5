// The engine's input cards, one writer per card, in their fixed columns, and the file
// lists that pair a unit number with a path. Every line ends with a single line feed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "addons/od/engine/QoODError.h"
#include "addons/od/engine/QoODTypes.h"

constexpr double QO_OD_RAD_TO_ARCSEC = 57.29577951308232 * 3600.0;

void QoODCardPass(FILE* f, double passGap);
void QoODCardMaxObs(FILE* f, int32_t maxObs, int32_t maxPB, int32_t maxMB, int32_t maxDR);
void QoODCardDataTdf(FILE* f, int32_t unit, int32_t engineFormat);
// An edit card: "SELECT" or "DELETE"; null dates are blanks.
void QoODCardEdit(FILE* f, const char* name, int32_t stationId, int32_t measCode, int32_t satId,
                  const QoTODCardDate* start, const QoTODCardDate* stop);
void QoODCardEndDat(FILE* f);
void QoODCardEndAll(FILE* f);
void QoODCardGlobalTitles(FILE* f);
void QoODCardDelay(FILE* f, int32_t stationId, int32_t satId, double delaySeconds);
void QoODCardEarth(FILE* f, int32_t degree, int32_t order, double gm, double sma, double invFlat);
void QoODCardEarthSigma(FILE* f, int32_t degree, int32_t order, double gmSigma);
void QoODCardH2Love(FILE* f);
void QoODCardL2Love(FILE* f);
void QoODCardList(FILE* f);
void QoODCardObsvu(FILE* f, int32_t value);
void QoODCardPlanet(FILE* f, int32_t flag, int32_t bodyCode);
// Ten exclusion flags, Sun, Moon, Mars, Venus, Mercury, Pluto, Uranus, Saturn, Jupiter,
// Neptune: the Sun and Moon always get a card, another body only when its flag is 0.
void QoODCardPlanets(FILE* f, const int32_t flags[10]);
void QoODCardPrntvu(FILE* f);
void QoODCardSmatrx(FILE* f);
void QoODCardTermvu(FILE* f);
void QoODCardTides(FILE* f);
void QoODCardVlight(FILE* f);
void QoODCardVoptim(FILE* f, int32_t firstSize, int32_t secondSize);
void QoODCardEndGlb(FILE* f, int32_t convergence, int32_t minIter, int32_t maxIter);
void QoODCardStapos(FILE* f, int32_t bdMaxDR, int32_t bdMaxSD, int32_t minTimeBtPasses);
void QoODCardElCutoff(FILE* f, double degrees);
// Sigmas of latitude and longitude in radians (written in arc seconds), height in metres.
void QoODCardAdjusted(FILE* f, double latSigma, double lonSigma, double heightSigma);
// The geodetic position (radians, metres) is written as Earth-fixed X, Y, Z of "Earth".
void QoODCardStation(FILE* f, const char* name, int32_t trackingId, double lat, double lon,
                     double height, QoErr& err);
void QoODCardFixed(FILE* f);
void QoODCardEndSta(FILE* f);
void QoODCardArcTitles(FILE* f);
void QoODCardRefsys(FILE* f, int32_t minIter, int32_t max1GlobalIter, int32_t maxIter,
                    const QoTODCardDate* ref);
void QoODCardSatpar(FILE* f, int32_t maxDegree, int32_t trackingId, double area, double mass);
void QoODCardEpoch(FILE* f, const QoTODCardDate* epoch, const QoTODCardDate* start,
                   const QoTODCardDate* stop);
void QoODCardElems1(FILE* f, int32_t flag1, int32_t flag2, const double pos[3]);
void QoODCardElems2(FILE* f, const double vel[3]);
// Acceleration card; the estimate flag is carried in its third digit and decides whether
// the sigma is written (else 0); a null date leaves its field blank.
void QoODCardAccel(FILE* f, int32_t cardNumber, int32_t component, int32_t estimate,
                   int32_t trackingId, double value, const QoTODCardDate* date, double sigma);
void QoODCardDrag(FILE* f, int32_t trackingId, double coefficient, double sigma);
void QoODCardSolrad(FILE* f, int32_t trackingId, double coefficient, double sigma);
void QoODCardOrbfil(FILE* f, int32_t first, int32_t unit, int32_t v1, int32_t v2,
                    int32_t trackingId, const QoTODCardDate* start, const QoTODCardDate* stop,
                    double step);
void QoODCardOrbtvu(FILE* f, int32_t first, int32_t trackingId, const QoTODCardDate* start,
                    const QoTODCardDate* stop, double step);
void QoODCardResidu(FILE* f, int32_t a, int32_t b);
void QoODCardStep(FILE* f, int32_t trackingId, double step);
// Eight lines; the exponent forms when a diagonal entry is below 0.01.
void QoODCardVarcov(FILE* f, int32_t trackingId, int32_t flag, const double cov[21]);
void QoODCardBias(FILE* f, int32_t passByPass, int32_t stationId, int32_t satField, int32_t kind,
                  int32_t measCode, double value, double sigma, const QoTODCardDate* start,
                  const QoTODCardDate* stop);
void QoODCardEditCtl(FILE* f, double edSigMult, double irms, int32_t convCrit);
void QoODCardDataCtl(FILE* f);
void QoODCardSelectCtl(FILE* f);
void QoODCardPrepro(FILE* f);
void QoODCardSigma(FILE* f, int32_t stationId, int32_t measCode, int32_t satId, double first,
                   double second);
void QoODCardEndArc(FILE* f);

// One list line: the unit text, then the directory joined with the name (or the directory
// alone when there is none).
void QoODWriteFileListLine(FILE* f, const char* unit, const char* dir, const char* name);
// filist.ctl and filist.exc in the scratch folder; 201 and 301 when they cannot be made.
void QoODWriteCntlFileList(const char* scratchDir, const char* fluxFile, const char* ephemFile,
                           const char* geoFile, const char* cardPath, const char* printoutPath,
                           QoTODError* err);
void QoODWriteExecFileList(const char* scratchDir, const char* runFile, QoTODError* err);

// Creates a file for writing in binary mode (single line feeds) and notes it as ours.
FILE* QoODCreateScratchFile(const std::string& dir, const std::string& name);
