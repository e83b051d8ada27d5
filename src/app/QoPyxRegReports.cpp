/*
 * Fills the data-provider registry from constant tables and then adds the method tables that
 * answer the provider names. QoPyxRegisterDataProviders first installs the progress and animation
 * clock callbacks, then sends each table through one Counter, which gathers the number of accepted
 * rows and the last error. Vehicle classes are put together from shared parts, and two environment
 * variables switch on extra Access and Chain rows. The handler tables follow as a separate step,
 * so a provider name can be registered for a class that gets no handlers here. Failures do not
 * stop the run; a later error replaces an earlier one in err.
 */
#include "app/QoPyxRegReports.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "app/QoPyxRegAreaTargets.h"
#include "app/QoPyxRegister.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvRpt.h"
#include "objects/common/QoDbCommonExt.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/places/QoFac.h"
#include "objects/sensors/QoSnReport.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "reports/QoRpData.h"
#include "reports/QoRptProgress.h"
#include "time/QoUtAnim.h"

namespace {

struct Provider {
  const char* display;
  // Has meaning only together with the class: PointCov is registered for both CoverageDefinition
  // and FigureOfMerit, with different flags.
  const char* service;
  // Handed to the registry unchanged; nothing in this file reads it.
  uint32_t flags;
};

using Table = std::initializer_list<Provider>;

// Mind the pairing of two similar rows: Constraint Data is served by InviewConstraints, while the
// service called ConstraintData belongs to Active Constraints. The array behind such a list lives
// as long as the list object, so at namespace scope these tables last for the whole program.
const Table kAccess = {
    {"Access Data", "InviewData", 4},
    {"Access Gaps", "InviewGaps", 4},
    {"AER Data", "InviewAER", 2},
    {"Rel Position Velocity", "InviewRelPosVel", 2},
    {"Sat Angles Data", "InviewAlgCrsRng", 2},
    {"Constraint Data", "InviewConstraints", 2},
    {"Active Constraints", "ConstraintData", 17},
    {"Event Times", "InviewEventTimes", 20},
    {"LLA Grazing Point", "LLAGrazingPoint", 2},
    {"LLR Grazing Point", "LLRGrazingPoint", 2},
    {"Access Schedule", "AccessSchedule", 4},
    {"Targeting Data", "InviewTargetingData", 2},
    {"Boundary Point Access", "InviewBoundaryAccess", 516},
    {"All Boundary Access", "InviewBoundIntersect", 516},
    {"Boundary Target Data", "InviewBoundTgtData", 516},
    {"Boundary Minimum Range", "InviewBoundMinRange", 532},
    {"Radar Geometry", "InviewRadarGeometry", 2},
    {"Radar Antenna", "InviewRadarAntenna", 2},
    {"Radar Environment", "InviewRadarEnvironment", 2},
    {"Radar RCS", "InviewRadarRCS", 2},
    {"Radar SearchTrack", "InviewRadarSearchTrack", 2},
    {"Radar SAR", "InviewRadarSAR", 2},
    {"Link Information", "LinkInfo", 2},
};
// Only for a user who asks to see the stages of the access computation.
const Table kAccessStages = {
    {"Considered Times", "ConsideredTimes", 5},
    {"ObjectConstraints", "ObjectConstraints", 17},
    {"Allowed Times", "AllowedTimes", 5},
};
// The Chain rows are split over three tables so that the optional cost rows can go in before the
// last one. That makes 12 + 1 = 13 rows normally and 12 + 3 + 1 = 16 with the cost rows.
const Table kChain = {
    {"Object Access", "ObjectAcc", 516},
    {"Strand Access", "StrandAcc", 516},
    {"Time Ordered Access", "TimeOrdAcc", 516},
    {"Complete Access", "CompleteAcc", 516},
    {"Angle Between", "AngleBetween", 514},
    {"Event Angle Between", "EventAngleBetween", 17},
    {"Event Data", "EventData", 20},
    {"TCA Ephemeris Data", "TCAEphData", 20},
    {"Access Data", "ChainAccessData", 516},
    {"Access AER Data", "ChainAERData", 514},
    {"Range Data", "ChainRangeData", 514},
    {"Base Object Data", "BaseObjectData", 2},
};
const Table kChainCosts = {
    {"Complete Cost Access", "CostAcc", 516},
    {"Strand Cost Access", "CostStrandAcc", 516},
    {"Cost Data", "CostData", 2},
};
// A table of its own, so that Link Information stays the last Chain row whether or not the cost
// rows are registered.
const Table kChainLast = {{"Link Information", "LinkInfo", 2}};
// Holds the eleven rows of kTarget plus four more: Bias, EstimateBias, Residuals and Orbit
// Determination. A change to a common row has to be made in both tables.
const Table kFacility = {
    {"Cartesian Position", "CartPos", 17},
    {"LLR State", "LLRState", 17},
    {"Lighting Times", "LightingData", 4},
    {"Eclipse Times", "EclipseData", 4},
    {"Active Constraints", "ConstraintData", 17},
    {"Azimuth Elevation Mask", "AzElMaskData", 1},
    {"Solar Intensity", "SolarIntensity", 2},
    {"LLA State", "LLAState", 17},
    {"Lighting AER", "SolarAER", 2},
    {"All Position", "AllPosition", 17},
    {"Bias", "BiasData", 1},
    {"EstimateBias", "EstimateBias", 1},
    {"Residuals", "Residuals", 2},
    {"Orbit Determination", "OrbitDet", 1},
    {"Radar Surveillance", "RadarSurveillance", 786},
};
// Repeats the Planet rows of QoPyxRegisterPlanetProviders with the same services and flags; the
// two have to be kept in step.
const Table kPlanet = {
    {"Cartesian Position", "CartPos", 2},
    {"Cartesian Velocity", "CartVel", 2},
    {"LLR State", "LLRState", 2},
    {"LLA State", "LLAState", 2},
    {"Heliocentric Cartesian Position", "HelioCartPos", 2},
    {"Heliocentric Cartesian Velocity", "HelioCartVel", 2},
    {"Heliocentric Classical Elements", "HelioClassicElem", 2},
    {"Apparent Cartesian Position", "AppCartPos", 2},
    {"Apparent Cartesian Velocity", "AppCartVel", 2},
    {"Apparent LLR State", "AppLLRState", 2},
    {"Apparent LLA State", "AppLLAState", 2},
    {"Apparent Heliocentric Cartesian Position", "AppHelioCartPos", 2},
    {"Apparent Heliocentric Cartesian Velocity", "AppHelioCartVel", 2},
    {"Apparent Heliocentric Classical Elements", "AppHelioClassicElem", 2},
};
const Table kScenario = {
    {"Out Of Date TLE", "OldTle", 1},
    {"CB Inertial To Fixed Quaternions", "CbAttitude", 2},
    {"Leap Second Database", "LeapSec", 1},
    {"Transformation Matrices", "PNRMatrices", 2},
    {"J2000 Angles", "J2000Angles", 2},
    {"EOP Table Data", "EOPTable", 2},
    {"Edit Tracking Data", "EditTrkData", 1},
    {"Tracking Data Items", "TrkSumItems", 1},
    {"Tracking Data Time Span", "TrkTimeSpan", 1},
    {"Tracking Data Blocks", "TrkBlockInfo", 4},
    {"Orbit Determination Dump", "ODEstDump", 1},
    {"Sigma Data", "SigmaData", 1},
    {"Convergence Summary", "ConvergenceSumm", 1},
    {"Residuals", "Residuals", 2},
    {"Estimates", "Estimates", 1},
    {"Residual Summary", "ResidSumm", 1},
    {"Orbit Determination", "OrbitDet", 1},
};
const Table kSensor = {
    {"Swath Points", "SwathPts", 17},
    {"Boresight Intersection", "BoreIntersectPts", 2},
    {"Azimuth Elevation Mask", "AzElMaskData", 1},
};
// The display names carry J2000 but the first service is plain CartPos, the same service name that
// facilities, targets, planets and vehicles use. The rows also stand in
// QoPyxRegisterPlanetProviders.
const Table kStar = {
    {"J2000 Cartesian Position", "CartPos", 17},
    {"J2000 Position", "J2000Pos", 17},
};
const Table kTarget = {
    {"Cartesian Position", "CartPos", 17},
    {"LLR State", "LLRState", 17},
    {"Lighting Times", "LightingData", 4},
    {"Eclipse Times", "EclipseData", 4},
    {"Active Constraints", "ConstraintData", 17},
    {"Azimuth Elevation Mask", "AzElMaskData", 1},
    {"Solar Intensity", "SolarIntensity", 2},
    {"LLA State", "LLAState", 17},
    {"Lighting AER", "SolarAER", 2},
    {"All Position", "AllPosition", 17},
    {"Radar Surveillance", "RadarSurveillance", 786},
};
// The vehicle loop: every vehicle gets the head and the tail; the middle parts by kind.
const Table kVehicleHead = {
    {"Cartesian Position", "CartPos", 2},
    {"Cartesian Velocity", "CartVel", 2},
    {"Cartesian Acceleration", "CartAcc", 2},
    {"LLR State", "LLRState", 2},
};
// The service is SwathPoints here but SwathPts for sensors, although both show as Swath Points;
// the two names cannot be swapped.
const Table kVehicleSwath = {{"Swath Points", "SwathPoints", 2}};
// For launch vehicles, missiles and satellites only; the provider loop leaves it out for aircraft,
// ground vehicles and ships.
const Table kVehicleOrbit = {
    {"Beta Angle", "BetaAngle", 2},
    {"Classical Elements", "ModOrbElem", 2},
    {"Spherical Elements", "SphElem", 2},
    {"Mixed Spherical Elements", "DODSElem", 2},
    {"Attitude Quaternions", "Quats", 2},
    {"ECF Attitude Quaternions", "CBFQuats", 2},
    {"Euler Angles", "Euler", 2},
    {"Attitude YPR", "YPR", 2},
    {"Close Approach Definition", "CloseApproachDefn", 17},
    {"CloseApproach", "CloseApproachRpt", 4},
};
const Table kVehicleBlackout = {{"LaunchBlackout", "LaunchBlackout", 4}};
const Table kVehicleTail = {
    {"Lighting Times", "LightingData", 4},
    {"Eclipse Times", "EclipseData", 4},
    {"Active Constraints", "ConstraintData", 17},
    {"Solar Intensity", "SolarIntensity", 2},
    {"Sun Vector", "SunVec", 2},
    {"Shadow LLA", "ShadowVec", 2},
    {"Moon Vector", "MoonVec", 2},
    {"LLA State", "LLAState", 2},
    {"Heading", "Heading", 2},
    {"Lighting AER", "SolarAER", 2},
    {"Radar Surveillance", "RadarSurveillance", 786},
};
// Comes on top of the parts that the vehicle loop gives the Satellite: 4 + 1 + 10 + 11 = 26 rows
// from there and 18 from here make 44. The Lifetime row is registered whether or not the class has
// the Lifetime extension, while its handler is added only if it has.
const Table kSatellite = {
    {"Delaunay Elements", "DelnyElem", 2},
    {"Element Set", "ElSet", 17},
    {"Equinoctial Elements", "EqctlElem", 2},
    {"Tolvik Mean Elements", "TolvikMeanElem", 2},
    {"Mass", "MassData", 17},
    {"Solar Apparent Time", "ApparentSolar", 18},
    {"Lifetime", "LifetimeData", 2},
    {"Passes", "Passes", 4},
    {"RIC Coordinates", "Ric", 2},
    {"True Anomaly Step", "TrueAnomStep", 2},
    {"Precision Passes", "PrecisionPass", 2},
    {"Propagator Inputs", "PropInputs", 17},
    {"KELM Accel Inputs", "ODAccelInputs", 1},
    {"Estimates", "Estimates", 1},
    {"Residuals", "Residuals", 2},
    {"Orbit Determination", "OrbitDet", 1},
    {"Eclipse Solar Intensity", "EclipseSolarInt", 2},
    {"Lunar Eclipse Solar Intensity", "LunEclipseSolarInt", 2},
};
// Registered twice, once for Receiver and once for Transmitter, so a row added here shows up in
// both classes.
const Table kRadio = {
    {"Basic Properties", "BasicProps", 17},
    {"LLA Contour Lines", "LLAContours", 17},
    {"LLR Contour Lines", "LLRContours", 17},
};
const Table kCoverage = {
    {"Percent Coverage", "PercentCov", 2},
    {"Coverage By Asset", "CoverageByAsset", 529},
    {"Coverage Gap Duration", "CoverageGaps", 513},
    {"Access Duration", "Accesses", 513},
    {"Selected Region By Pass", "RegionByPass", 529},
    {"Selected Region Coverage", "RegionCov", 514},
    {"Selected Point Coverage", "PointCov", 529},
    {"Coverage Definition", "GenInfo", 17},
};
// Some services share their names with kCoverage but not always their flags: PointCov has 514 here
// and 529 there. CovGenInfo is a separate service because GenInfo is taken by the FOM Definition.
const Table kFigureOfMerit = {
    {"Coverage by Latitude", "LatitudeCov", 513},
    {"Value by Latitude", "LatitudeValue", 513},
    {"Value by Longitude", "LongitudeValue", 513},
    {"Selected Point FOM", "PointCov", 514},
    {"Selected Region FOM", "RegionCov", 514},
    {"Region Stats", "RegionStats", 529},
    {"Overall Value by Time", "CurrentValue", 2},
    {"Satisfied by Time", "SatisfiedVsTime", 2},
    {"Static Satisfaction", "StaticSatisfaction", 529},
    {"Overall Value", "Value", 529},
    {"Value By Point", "ValByPoint", 529},
    {"Time Value By Point", "TimeValByPoint", 529},
    {"FOM Definition", "GenInfo", 17},
    {"Coverage Definition", "CovGenInfo", 17},
};
const Table kRadar = {
    {"Radar Surveillance", "RadarSurveillance", 786},
    {"Active Constraints", "ConstraintData", 17},
    {"System Properties", "RadarSystemProps", 17},
    {"SearchTrack Properties", "RadarSrchTrkProps", 17},
    {"SAR Properties", "RadarSarProps", 17},
};

struct Counter {
  // Counts the rows for which the registry answered nonzero; it is not a count of table rows, nor
  // of calls that ended without an error.
  int32_t calls = 0;
  QoErr err = 0;
  void Add(const char* cls, const Table& table) {
    for (const Provider& p : table) {
      // Fresh for each row, so an error is noted once and does not hang on to the rows after it.
      QoErr e = 0;
      // The count follows the return value and the error is looked at separately, so one does not
      // stand in for the other.
      if (QoRpDataRegAddService(cls, p.display, p.service, p.flags, e)) ++calls;
      if (e) err = e;
    }
  }
};

// Only the presence of the variable matters, not its value: setting it to 0 still switches the
// rows on.
bool Set(const char* variable) { return std::getenv(variable) != nullptr; }

}  // namespace

std::string QoPyxRegisterDataProviders(QoErr& err) {
  err = 0;
  // Report building shows its progress in the percent-complete display.
  static const QoTRptProgressFns kProgress{&QoUtPctCmpltBegin, &QoUtPctCmpltUpdate,
                                           &QoUtPctCmpltEnd};
  // The table is static because only its address is handed over; a local one would be gone once
  // this function returns. The same holds for the clock table below.
  QoRptSetProgress(&kProgress);
  // The objects' dynamic data follows the animation clock.
  static const QoTAnimClockFns kClock{&QoUtAnimGetTime, &QoUtAnimGetTimeJump};
  QoDbExtSetAnimClock(&kClock);
  Counter c;
  c.Add("Access", kAccess);
  // The variable is read at this call only, so setting it later has no effect on rows already
  // registered.
  if (Set("QRVSHOWSTAGES")) c.Add("Access", kAccessStages);
  c.Add("Chain", kChain);
  if (Set("CHAINS30")) c.Add("Chain", kChainCosts);
  c.Add("Chain", kChainLast);
  c.Add("Facility", kFacility);
  c.Add("Planet", kPlanet);
  c.Add("Scenario", kScenario);
  c.Add("Sensor", kSensor);
  c.Add("Star", kStar);
  c.Add("Target", kTarget);
  for (const char* v :
       {"Aircraft", "GroundVehicle", "LaunchVehicle", "Missile", "Satellite", "Ship"}) {
    // A std::string makes the comparisons below compare text; == between two const char pointers
    // would compare addresses.
    const std::string name = v;
    // Ground classes go without the swath row and orbital ones get the orbit table; Aircraft is
    // neither. So Aircraft gets 4 + 1 + 11 = 16 rows, Ship 4 + 11 = 15, and Missile 4 + 1 + 10 + 1
    // + 11 = 27.
    const bool ground = name == "GroundVehicle" || name == "Ship";
    const bool orbital = name == "LaunchVehicle" || name == "Missile" || name == "Satellite";
    c.Add(v, kVehicleHead);
    if (!ground) c.Add(v, kVehicleSwath);
    if (orbital) c.Add(v, kVehicleOrbit);
    if (name == "LaunchVehicle" || name == "Missile") c.Add(v, kVehicleBlackout);
    c.Add(v, kVehicleTail);
  }
  c.Add("Satellite", kSatellite);
  c.Add("Receiver", kRadio);
  c.Add("Transmitter", kRadio);
  c.Add("CoverageDefinition", kCoverage);
  c.Add("FigureOfMerit", kFigureOfMerit);
  c.Add("Radar", kRadar);
  // Copied only when set. The handler steps below write to the same err, so a failure there takes
  // the place of a provider error.
  if (c.err) err = c.err;

  // The handlers behind the names; the other classes' tables come with their subsystems.
  int32_t n = 0;
  // n is shared by the blocks below: each table function writes its own size into it just before
  // the table is added, so fetching and adding have to stay together.
  const QoTMethod* m = QoFaReportMethods(&n);
  // Both classes get the same handlers, although Facility has four provider rows that Target
  // lacks.
  for (const char* cls : {"Facility", "Target"}) {
    QoErr e = 0;
    QoUtAddClassMethods(cls, m, n, e);
    if (e) err = e;
  }
  // The access providers' handlers.
  {
    QoErr e = 0;
    const QoTMethod* am = QoIvRptMethods(&n);
    QoUtAddClassMethods("Access", am, n, e);
    if (e) err = e;
  }
  // The sensor providers' handlers.
  {
    QoErr e = 0;
    const QoTMethod* sm = QoSnReportMethods(&n);
    QoUtAddClassMethods("Sensor", sm, n, e);
    if (e) err = e;
  }
  // The vehicles' handlers: one table per kind of vehicle class.
  const struct {
    const char* cls;
    // Called in the loop below to fetch the table and its size together, so a class is always
    // added with the length of its own table.
    const QoTMethod* (*table)(int32_t*);
  } vehicles[] = {{"Satellite", QoVeRptSatelliteMethods}, {"LaunchVehicle", QoVeRptLaunchMethods},
                  {"Missile", QoVeRptLaunchMethods},      {"Aircraft", QoVeRptGroundMethods},
                  {"Ship", QoVeRptGroundMethods},         {"GroundVehicle", QoVeRptGroundMethods}};
  // Six classes but three tables: Satellite has its own, LaunchVehicle and Missile share one, and
  // Aircraft goes with Ship and GroundVehicle, although its provider rows also include the swath.
  for (const auto& v : vehicles) {
    QoErr e = 0;
    const QoTMethod* vm = v.table(&n);
    QoUtAddClassMethods(v.cls, vm, n, e);
    if (e) err = e;
  }
  // The Lifetime extension's provider answers with the extension's record.
  {
    QoErr e = 0;
    const QoTPyxClassHandles* h = QoPyxClassHandles("Satellite");
    // The handle is tested first because h->def is read below; without the class or the extension
    // the step is passed over and err stays as it was.
    if (h && QoUtClassHasExt("Satellite", "Lifetime", e) == 1) {
      const QoTMethod* lm = QoVeRptLifetimeMethods(&n);
      QoUtAddExtMethods(h->def, "Lifetime", lm, n, e);
      if (e) err = e;
    }
  }
  // The scenario's handlers; its providers are in the table above already, so registering
  // them again changes nothing.
  QoErr scErr = 0;
  // The call gets an error variable of its own, so that whatever it writes there cannot wipe out
  // an error already held in err; only a nonzero result is taken over.
  const std::string scenarioNote = QoPyxRegisterScenarioProviders(scErr);
  if (scErr) err = scErr;
  // The number covers the tables above, not the scenario's own registration, whose note is put in
  // as text. If the registry accepts every row it is 275, or 281 with both environment variables
  // set, since each of them adds three rows.
  return std::to_string(c.calls) +
         " providers registered; the service handlers of facilities, "
         "targets, vehicles, sensors, accesses and the scenario (" +
         scenarioNote +
         ") are in the build, those "
         "of the other classes are not in this build yet";
}
