// The tables of what start-up registers. The class tree is complete; the other tables hold
// the rows whose handlers are part of the build, and a subsystem that lands adds its rows
// here: its class to kClasses, its extension, graphics and page tables to their tables.
#include <vector>

#include "addons/catalog/QoCaCloseApp.h"
#include "addons/catalog/pages/QoUiClsApp.h"
#include "addons/catalog/pages/QoUiGdCity.h"
#include "addons/catalog/pages/QoUiGdOpen.h"
#include "addons/catalog/pages/QoUiGdPanels.h"
#include "addons/catalog/pages/QoUiGdQuery.h"
#include "addons/catalog/pages/QoUiGdTleLd.h"
#include "addons/catalog/pages/QoUiGdUpdt.h"
#include "addons/catalog/pages/QoUiVeTleUpd.h"
#include "addons/chains/QoChCoverage.h"
#include "addons/chains/QoChRpt.h"
#include "addons/chains/QoChain.h"
#include "addons/chains/pages/QoUiChPages.h"
#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/QoCommRmtMsg.h"
#include "addons/comm/QoXmtr.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "addons/comm/pages/QoUiCommPages.h"
#include "addons/comm/pages/QoUiRfEnv.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFmStats.h"
#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/pages/QoUiCov.h"
#include "addons/coverage/reports/QoCvRpt.h"
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISVehicle.h"
#include "addons/dis/pages/QoUiScDis.h"
#include "addons/dis/pages/QoUiVeDis.h"
#include "addons/od/QoFaOD.h"
#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "addons/od/pages/QoUiODFa.h"
#include "addons/od/pages/QoUiODSc.h"
#include "addons/od/pages/QoUiODScSgm.h"
#include "addons/od/pages/QoUiODTool.h"
#include "addons/od/pages/QoUiODTrk.h"
#include "addons/od/pages/QoUiODVe.h"
#include "addons/od/pages/QoUiODVeAcc.h"
#include "addons/radar/QoRdrCnst.h"
#include "addons/radar/QoRdrDataPrv.h"
#include "addons/radar/QoRdrGfx.h"
#include "addons/radar/QoRdrObj.h"
#include "addons/radar/QoRdrRcs.h"
#include "addons/radar/QoRdrSurv.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "app/QoApAutoSv.h"
#include "app/QoPyx.h"
#include "app/QoPyxExternal.h"
#include "app/QoPyxRegAccess.h"
#include "app/QoPyxRegRemote.h"
#include "app/QoPyxRegSensors.h"
#include "app/QoPyxRegVehicles.h"
#include "app/QoPyxRegister.h"
#include "app/QoUnits.h"
#include "maps/window/QoUiMapWin.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvGfx.h"
#include "objects/antenna/QoAntenna.h"
#include "objects/common/QoDbCommonExt.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPl.h"
#include "objects/places/QoSunSvcs.h"
#include "objects/scenario/QoScen.h"
#include "objects/sensors/QoSnGfx.h"
#include "objects/sensors/QoSnSwath.h"
#include "objects/vehicles/QoMsSystem.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeLifetime.h"
#include "objects/vehicles/paths/QoVeMsgp4Ext.h"
#include "pages/objects/QoUiAccess.h"
#include "pages/objects/QoUiAt.h"
#include "pages/objects/QoUiCnstr.h"
#include "pages/objects/QoUiExt.h"
#include "pages/objects/QoUiFaAzEl.h"
#include "pages/objects/QoUiPlSt.h"
#include "pages/objects/QoUiSn.h"
#include "pages/objects/QoUiSnDefn.h"
#include "pages/objects/QoUiSnPatrn.h"
#include "pages/objects/QoUiSnSwath.h"
#include "pages/objects/QoUiSpCnst.h"
#include "pages/objects/QoUiTgtTimes.h"
#include "pages/objects/QoUiVeOrb.h"
#include "pages/scenario/QoUiApCentBd.h"
#include "pages/scenario/QoUiApPrefs.h"
#include "pages/scenario/QoUiDtedFl.h"
#include "pages/scenario/QoUiDtedSel.h"
#include "pages/scenario/QoUiExShpImp.h"
#include "pages/scenario/QoUiImgConvt.h"
#include "pages/scenario/QoUiMapImg.h"
#include "pages/scenario/QoUiMapPages.h"
#include "pages/scenario/QoUiPrtSetup.h"
#include "pages/scenario/QoUiScAnimT.h"
#include "pages/scenario/QoUiScExShp.h"
#include "pages/scenario/QoUiScGenDb.h"
#include "pages/scenario/QoUiScGfx.h"
#include "pages/scenario/QoUiScImData.h"
#include "pages/scenario/QoUiScTime.h"
#include "pages/scenario/QoUiSelIcon.h"
#include "pages/scenario/QoUiShpExt.h"
#include "pages/scenario/QoUiStrtUp.h"
#include "remote/QoRmtDispTimes.h"
#include "reports/QoRpData.h"
#include "reports/QoRptIpc.h"
#include "time/QoUtAnim.h"

namespace {

// Parents of each class, in the order their groups receive the class's group.
constexpr const char* kScenarioParent[] = {"Application"};
// Shared by the rows of the classes whose one parent is Scenario, from Access to
// CoverageDefinition. A second name added here would give that parent to all of those classes at
// once, so a class that needs a different set gets an array of its own, as Missile and
// FigureOfMerit do.
constexpr const char* kUnderScenario[] = {"Scenario"};
// Missile is the one vehicle class here with two parents, which is why it cannot use
// kUnderScenario. Both parents need their groups first, so in kClassTree the Missile row stands
// after MissileSystem and not among the other vehicles. MissileSystem comes first in the array, so
// its group receives Missile before Scenario's does.
constexpr const char* kMissileParents[] = {"MissileSystem", "Scenario"};
// FigureOfMerit hangs under a CoverageDefinition and not under the Scenario directly, so its row
// has to stay below the CoverageDefinition row in kClassTree.
constexpr const char* kFomParents[] = {"CoverageDefinition"};
// The eight classes that can carry a Sensor. The general Vehicle class of the tree is not among
// them, and neither are Planet, Star and AreaTarget. A class added here must have its row above
// Sensor in kClassTree, since its group has to exist when Sensor joins it.
constexpr const char* kSensorParents[] = {"Aircraft", "Facility",  "GroundVehicle", "LaunchVehicle",
                                          "Missile",  "Satellite", "Ship",          "Target"};
// The eight parents of Sensor plus Sensor itself, so a Radar can sit on an object or on a sensor
// that the object carries. That ninth name is why the Radar row comes after the Sensor row in
// kClassTree: with the two swapped, there would be no Sensor group yet for Radar to join.
constexpr const char* kRadarParents[] = {"Aircraft",      "Facility", "GroundVehicle",
                                         "LaunchVehicle", "Missile",  "Satellite",
                                         "Sensor",        "Ship",     "Target"};
// Shared by Receiver and Transmitter, so a change here reaches both. It holds the nine parents of
// Radar and adds Planet. Ship stands before Sensor here, while kRadarParents has Sensor before
// Ship; as the order of names is the order in which the groups receive the class, sorting the list
// is not a neutral edit.
constexpr const char* kRadioParents[] = {"Aircraft", "Facility", "GroundVehicle", "LaunchVehicle",
                                         "Missile",  "Planet",   "Satellite",     "Ship",
                                         "Sensor",   "Target"};

// Registration order is binding: a parent's group exists before a child's joins it.
const std::vector<QoTPyxClassRow> kClassTree = {
    {"Application", {}},
    {"Scenario", kScenarioParent},
    {"Access", kUnderScenario},
    {"Chain", kUnderScenario},
    {"Constellation", kUnderScenario},
    {"Aircraft", kUnderScenario},
    {"GroundVehicle", kUnderScenario},
    {"LaunchVehicle", kUnderScenario},
    {"Satellite", kUnderScenario},
    {"Ship", kUnderScenario},
    {"Vehicle", kUnderScenario},
    {"AreaTarget", kUnderScenario},
    {"Facility", kUnderScenario},
    {"Target", kUnderScenario},
    {"Planet", kUnderScenario},
    {"Star", kUnderScenario},
    {"MissileSystem", kUnderScenario},
    {"Missile", kMissileParents},
    {"CoverageDefinition", kUnderScenario},
    {"FigureOfMerit", kFomParents},
    {"Sensor", kSensorParents},
    {"Radar", kRadarParents},
    {"Receiver", kRadioParents},
    {"Transmitter", kRadioParents},
};

// ---- the rows of the build, one table per registry
const std::vector<QoTPyxClassImpl> kClasses = [] {
  // Each row ties a class name to the function that answers its method table, with an optional
  // registration function last; in this fixed part only Facility has one. The rows hold functions
  // and not tables: QoPyxAppMethods, for one, returns its table and writes the length through
  // count when it is called. Each name must match a name in kClassTree. The tree's vehicle
  // classes, MissileSystem and Sensor have no row in this part. The list is built in a lambda
  // because further rows are appended at run time before the vector becomes const.
  std::vector<QoTPyxClassImpl> rows = {
      {"Application", QoPyxAppMethods, nullptr},
      {"Scenario", QoScenMethods, nullptr},
      {"Facility", QoFaFacilityMethods, QoFaRegisterFamily},
      {"Target", QoFaTargetMethods, nullptr},
      {"Planet", QoPlMethods, nullptr},
      {"Star", QoStMethods, nullptr},
      {"AreaTarget", QoAtMethods, nullptr},
      {"Access", QoIvAccessMethods, nullptr},
      {"Constellation", QoChConstellationMethods, nullptr},
      {"Receiver", QoRcvrMethods, nullptr},
      {"Transmitter", QoXmtrMethods, nullptr},
      {"CoverageDefinition", QoCvMethods, nullptr},
      {"FigureOfMerit", QoFmMethods, nullptr},
      {"Chain", QoChChainMethods, nullptr},
      {"Radar", QoRdrMethods, nullptr},
  };
  // This call runs while the namespace-scope objects are being initialized, before main in an
  // ordinary program. The language sets no order between such objects of different source files,
  // so QoPyxVehicleClassRows, and the sensor function after it, must not depend on a global
  // elsewhere that needs run-time initialization. Constant data, or a static inside the function,
  // is fine. The loop works whether the function returns a vector or a reference to one, because a
  // range-for keeps a returned temporary alive until it ends.
  for (const QoTPyxClassImpl& r : QoPyxVehicleClassRows()) rows.push_back(r);
  // The sensor rows go last, so the finished order is the fixed rows, then the vehicles, then the
  // sensors. Any further source of class rows has to be appended before the return, because
  // kAsyncIpc is worked out from the finished list and kClasses is const from then on.
  for (const QoTPyxClassImpl& r : QoPyxSensorClassRows()) rows.push_back(r);
  return rows;
}();
// A row is {class, extension name or null, 0 or 1, method table function}. With null the methods
// stand beside the class's own table, and a class may have many such rows; with a name they belong
// to that extension of the class. Radar shows both: five null rows here, and one row each for
// Surveillance, Report and Desc. A named pair occurs only once in this table and has 0 in the
// third field. Rows with 1, found in the graphics, DIS, KELM and page tables, name a pair that a
// row with 0 already lists, so keep one 0 row per pair.
const std::vector<QoTPyxTableRow> kExtensions = {
    // the radar's access answers and state tables, and what its targets answer it
    {"Radar", nullptr, 0, QoRdrAccessMethods},
    {"Radar", nullptr, 0, QoAntennaRadarMethods},
    {"Aircraft", nullptr, 0, QoRdrVehicleTargetMethods},
    {"LaunchVehicle", nullptr, 0, QoRdrVehicleTargetMethods},
    {"Missile", nullptr, 0, QoRdrVehicleTargetMethods},
    {"Satellite", nullptr, 0, QoRdrVehicleTargetMethods},
    {"Facility", nullptr, 0, QoRdrPlaceTargetMethods},
    {"Target", nullptr, 0, QoRdrPlaceTargetMethods},
    {"GroundVehicle", nullptr, 0, QoRdrSurfaceTargetMethods},
    {"Ship", nullptr, 0, QoRdrSurfaceTargetMethods},
    {"Scenario", nullptr, 0, QoRdrScenarioTargetMethods},
    {"AreaTarget", nullptr, 0, QoRdrOtherTargetMethods},
    {"Planet", nullptr, 0, QoRdrOtherTargetMethods},
    {"Star", nullptr, 0, QoRdrOtherTargetMethods},
    // the radar's constraint lists and setters, and what the targets answer its access
    {"Radar", nullptr, 0, QoRdrCnstMethods},
    {"Satellite", nullptr, 0, QoRdrValidVehicleMethods},
    {"Aircraft", nullptr, 0, QoRdrValidVehicleMethods},
    {"Missile", nullptr, 0, QoRdrValidVehicleMethods},
    {"LaunchVehicle", nullptr, 0, QoRdrValidVehicleMethods},
    {"Ship", nullptr, 0, QoRdrValidVehicleMethods},
    {"GroundVehicle", nullptr, 0, QoRdrValidVehicleMethods},
    {"Facility", nullptr, 0, QoRdrValidPlaceMethods},
    {"Target", nullptr, 0, QoRdrValidPlaceMethods},
    {"AreaTarget", nullptr, 0, QoRdrValidOtherMethods},
    {"Planet", nullptr, 0, QoRdrValidOtherMethods},
    {"Star", nullptr, 0, QoRdrValidOtherMethods},
    // the radar's report data: over an access, and of its definition
    {"Access", nullptr, 0, QoRdrAccessProviderMethods},
    {"Radar", nullptr, 0, QoRdrPropsProviderMethods},
    // surveillance: the extension, which objects may be ranked, and its provider
    {"Radar", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Radar", nullptr, 0, QoRdrSurvClassMethods},
    {"Facility", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Facility", nullptr, 0, QoRdrSurvClassMethods},
    {"Target", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Target", nullptr, 0, QoRdrSurvClassMethods},
    {"Satellite", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Satellite", nullptr, 0, QoRdrSurvClassMethods},
    {"Missile", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Missile", nullptr, 0, QoRdrSurvClassMethods},
    {"LaunchVehicle", "Surveillance", 0, QoRdrSurvExtMethods},
    {"LaunchVehicle", nullptr, 0, QoRdrSurvClassMethods},
    {"Aircraft", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Aircraft", nullptr, 0, QoRdrSurvClassMethods},
    {"Ship", "Surveillance", 0, QoRdrSurvExtMethods},
    {"Ship", nullptr, 0, QoRdrSurvClassMethods},
    {"GroundVehicle", "Surveillance", 0, QoRdrSurvExtMethods},
    {"GroundVehicle", nullptr, 0, QoRdrSurvClassMethods},
    // the cross-section of what a radar looks at
    {"Scenario", "RCS", 0, QoRdrRcsMethods},
    {"Facility", "RCS", 0, QoRdrRcsMethods},
    {"Target", "RCS", 0, QoRdrRcsMethods},
    {"Satellite", "RCS", 0, QoRdrRcsMethods},
    {"Missile", "RCS", 0, QoRdrRcsMethods},
    {"LaunchVehicle", "RCS", 0, QoRdrRcsMethods},
    {"Aircraft", "RCS", 0, QoRdrRcsMethods},
    {"Ship", "RCS", 0, QoRdrRcsMethods},
    {"GroundVehicle", "RCS", 0, QoRdrRcsMethods},
    // the module and auto-save messages of the Application, beside its own table
    {"Application", nullptr, 0, QoPyxExtModuleMethods},
    {"Application", nullptr, 0, QoApAutoSvAppMethods},
    {"Scenario", nullptr, 0, QoApAutoSvScenarioMethods},
    {"Facility", "Report", 0, QoRptReportMethods},
    {"Planet", "Report", 0, QoRptReportMethods},
    {"Star", "Report", 0, QoRptReportMethods},
    {"Target", "Report", 0, QoRptReportMethods},
    {"AreaTarget", "Report", 0, QoRptReportMethods},
    {"Satellite", "Report", 0, QoRptReportMethods},
    {"Missile", "Report", 0, QoRptReportMethods},
    {"LaunchVehicle", "Report", 0, QoRptReportMethods},
    {"Aircraft", "Report", 0, QoRptReportMethods},
    {"Ship", "Report", 0, QoRptReportMethods},
    {"GroundVehicle", "Report", 0, QoRptReportMethods},
    {"Scenario", "Report", 0, QoRptReportMethods},
    {"Access", "Report", 0, QoRptReportMethods},
    {"Sensor", "Report", 0, QoRptReportMethods},
    {"Radar", "Report", 0, QoRptReportMethods},
    {"Receiver", "Report", 0, QoRptReportMethods},
    {"Transmitter", "Report", 0, QoRptReportMethods},
    // the dynamic data that keeps dynamic displays and strip charts at the animation time
    {"Facility", "DynData", 0, QoDbDynDataExtMethods},
    {"Planet", "DynData", 0, QoDbDynDataExtMethods},
    {"Star", "DynData", 0, QoDbDynDataExtMethods},
    {"Target", "DynData", 0, QoDbDynDataExtMethods},
    {"AreaTarget", "DynData", 0, QoDbDynDataExtMethods},
    {"Satellite", "DynData", 0, QoDbDynDataExtMethods},
    {"Missile", "DynData", 0, QoDbDynDataExtMethods},
    {"LaunchVehicle", "DynData", 0, QoDbDynDataExtMethods},
    {"Aircraft", "DynData", 0, QoDbDynDataExtMethods},
    {"Ship", "DynData", 0, QoDbDynDataExtMethods},
    {"GroundVehicle", "DynData", 0, QoDbDynDataExtMethods},
    {"Scenario", "DynData", 0, QoDbDynDataExtMethods},
    {"Access", "DynData", 0, QoDbDynDataExtMethods},
    {"Sensor", "DynData", 0, QoDbDynDataExtMethods},
    {"Application", "Registry", 0, QoRpRegistryMethods},
    {"Facility", "Group", 0, QoRpGroupMethods},
    {"Target", "Group", 0, QoRpGroupMethods},
    {"AreaTarget", "Group", 0, QoRpGroupMethods},
    {"Planet", "Group", 0, QoRpGroupMethods},
    {"Star", "Group", 0, QoRpGroupMethods},
    {"Sensor", "Group", 0, QoRpGroupMethods},
    {"Satellite", "Group", 0, QoRpGroupMethods},
    {"Missile", "Group", 0, QoRpGroupMethods},
    {"LaunchVehicle", "Group", 0, QoRpGroupMethods},
    {"Aircraft", "Group", 0, QoRpGroupMethods},
    {"Ship", "Group", 0, QoRpGroupMethods},
    {"GroundVehicle", "Group", 0, QoRpGroupMethods},
    {"Facility", nullptr, 0, QoFaCoverageMethods},
    {"Target", nullptr, 0, QoFaCoverageMethods},
    {"Scenario", "Sun", 0, QoSunSvcsMethods},
    {"Scenario", "Msgp4Ext", 0, QoVeMsgp4ExtMethods},
    {"Satellite", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Facility", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Target", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Sensor", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Missile", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"LaunchVehicle", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Aircraft", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Ship", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"GroundVehicle", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"AreaTarget", "DisplayTimes", 0, QoRmtDispTimesMethods},
    {"Satellite", "Lifetime", 0, QoVeLifetimeMethods},
    {"Sensor", "Swath", 0, QoSnSwathMethods},
    {"MissileSystem", "Desc", 0, QoDbDescExtMethods},
    // the other classes of this build that carry the short and long description
    {"Facility", "Desc", 0, QoDbDescExtMethods},
    {"Target", "Desc", 0, QoDbDescExtMethods},
    {"Scenario", "Desc", 0, QoDbDescExtMethods},
    {"AreaTarget", "Desc", 0, QoDbDescExtMethods},
    {"Planet", "Desc", 0, QoDbDescExtMethods},
    {"Star", "Desc", 0, QoDbDescExtMethods},
    {"Sensor", "Desc", 0, QoDbDescExtMethods},
    {"Satellite", "Desc", 0, QoDbDescExtMethods},
    {"Missile", "Desc", 0, QoDbDescExtMethods},
    {"LaunchVehicle", "Desc", 0, QoDbDescExtMethods},
    {"Aircraft", "Desc", 0, QoDbDescExtMethods},
    {"Ship", "Desc", 0, QoDbDescExtMethods},
    {"GroundVehicle", "Desc", 0, QoDbDescExtMethods},
    {"Chain", "Desc", 0, QoDbDescExtMethods},
    {"Constellation", "Desc", 0, QoDbDescExtMethods},
    {"CoverageDefinition", "Desc", 0, QoDbDescExtMethods},
    {"FigureOfMerit", "Desc", 0, QoDbDescExtMethods},
    {"Radar", "Desc", 0, QoDbDescExtMethods},
    {"Receiver", "Desc", 0, QoDbDescExtMethods},
    {"Transmitter", "Desc", 0, QoDbDescExtMethods},
    {"Scenario", nullptr, 0, QoScSDbaseMethods},
    {"Application", nullptr, 0, QoPyxRemoteAppMethods},
    {"Application", nullptr, 0, QoPyxSensorAppMethods},
    // the catalogue databases: the scenario hands them out and keeps their settings; the
    // objects made from their records carry the records' description in the Desc extension
    // their classes have above (a second one would be saved, and read back, twice)
    {"Scenario", "GenDb", 0, QoGenDbExtMethods},
    // close approach: the settings of the run on each class that takes part in it
    {"Scenario", "ClsApp", 0, QoCaExtScenarioMethods},
    {"Missile", "ClsApp", 0, QoCaExtVehicleMethods},
    {"LaunchVehicle", "ClsApp", 0, QoCaExtVehicleMethods},
    {"Satellite", "ClsApp", 0, QoCaExtVehicleMethods},
    // the icon an object shows in the browser in place of its class's
    {"Scenario", "Ui", 0, QoUiExtMethods},
    {"Chain", "Ui", 0, QoUiExtMethods},
    {"Constellation", "Ui", 0, QoUiExtMethods},
    {"Aircraft", "Ui", 0, QoUiExtMethods},
    {"GroundVehicle", "Ui", 0, QoUiExtMethods},
    {"LaunchVehicle", "Ui", 0, QoUiExtMethods},
    {"Satellite", "Ui", 0, QoUiExtMethods},
    {"Ship", "Ui", 0, QoUiExtMethods},
    {"AreaTarget", "Ui", 0, QoUiExtMethods},
    {"Facility", "Ui", 0, QoUiExtMethods},
    {"Target", "Ui", 0, QoUiExtMethods},
    {"Planet", "Ui", 0, QoUiExtMethods},
    {"Star", "Ui", 0, QoUiExtMethods},
    {"MissileSystem", "Ui", 0, QoUiExtMethods},
    {"Missile", "Ui", 0, QoUiExtMethods},
    {"CoverageDefinition", "Ui", 0, QoUiExtMethods},
    {"FigureOfMerit", "Ui", 0, QoUiExtMethods},
    {"Sensor", "Ui", 0, QoUiExtMethods},
    {"Facility", nullptr, 0, QoCvMovableMethods},
    {"Target", nullptr, 0, QoCvMovableMethods},
    {"Sensor", nullptr, 0, QoCvAssetMethods},
    {"Satellite", nullptr, 0, QoCvVehicleMethods},
    {"Aircraft", nullptr, 0, QoCvVehicleMethods},
    {"Missile", nullptr, 0, QoCvVehicleMethods},
    {"LaunchVehicle", nullptr, 0, QoCvVehicleMethods},
    {"Chain", nullptr, 0, QoChChainCoverageMethods},
    {"Constellation", nullptr, 0, QoChConstellationCoverageMethods},
    {"Application", nullptr, 0, QoCvAppPrefsMethods},
    {"CoverageDefinition", nullptr, 0, QoCvCustGridHooks},
    {"CoverageDefinition", nullptr, 0, QoCvGfxMethods},
    {"CoverageDefinition", nullptr, 0, QoCvReportMethods},
    {"FigureOfMerit", nullptr, 0, QoFmTypeHooks},
    {"FigureOfMerit", nullptr, 0, QoFmTextMethods},
    {"FigureOfMerit", nullptr, 0, QoFmDopHooks},
    {"FigureOfMerit", nullptr, 0, QoFmGfxMethods},
    {"FigureOfMerit", nullptr, 0, QoFmDrawMethods},
    {"FigureOfMerit", nullptr, 0, QoFmReportMethods},
    {"Scenario", "CommEnv", 0, QoRfCommEnvMethods},
    {"Scenario", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"Facility", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"Target", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"Aircraft", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"Ship", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"GroundVehicle", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"LaunchVehicle", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"Missile", "AtmAbsp", 0, QoRfAtmAbspMethods},
    {"Transmitter", nullptr, 0, QoXmtrRmtMethods},
    {"Receiver", nullptr, 0, QoRcvrRmtMethods},
    {"Transmitter", nullptr, 0, QoCoXmtrReportMethods},
    {"Receiver", nullptr, 0, QoCoRcvrReportMethods},
    {"Access", nullptr, 0, QoCoAccessLinkMethods},
    {"Scenario", "ChGfxExt", 0, QoChGfxExtMethods},
    {"Constellation", nullptr, 0, QoChConstellationAccessMethods},
    {"Chain", nullptr, 0, QoChRptMethods},
    {"Chain", nullptr, 0, QoChRptAngleMethods},
    {"Chain", nullptr, 0, QoChRptCostMethods},
    {"Chain", nullptr, 0, QoChRptLinkMethods},
    {"Chain", nullptr, 0, QoChRptEventMethods},
    {"Chain", nullptr, 0, QoCoChainLinkMethods},
    {"Chain", "Report", 0, QoRptReportMethods},
    {"CoverageDefinition", "Report", 0, QoRptReportMethods},
    {"FigureOfMerit", "Report", 0, QoRptReportMethods},
    // the outline of sensors and area targets as a shapefile set, and the scenario's import
    {"Sensor", "Shapefiles", 0, QoUiShpExtMethods},
    {"AreaTarget", "Shapefiles", 0, QoUiShpExtMethods},
    {"Scenario", nullptr, 0, QoUiExShpImpMethods},
    {"Scenario", nullptr, 0, QoUiScImDataMethods},
    {"Scenario", nullptr, 0, QoUiScExShpMethods},
    {"Scenario", nullptr, 0, QoUiImgConvtMethods},
    // the map windows' property pages and the Print Maps tool
    {"Scenario", nullptr, 0, QoUiMapPagesMethods},
    {"Scenario", nullptr, 0, QoUiMapImgMethods},
    // the scenario's Graphics sheet
    {"Scenario", nullptr, 0, QoUiScGfxMethods},
    // the scenario's time pages and animation tool, the Application's preference pages
    {"Scenario", nullptr, 0, QoUiScTimeMethods},
    {"Scenario", nullptr, 0, QoUiScAnimTMethods},
    {"Scenario", nullptr, 0, QoUiScGenDbMethods},
    {"Scenario", nullptr, 0, QoUiGdCityMethods},
    {"Scenario", nullptr, 0, QoUiDtedFlMethods},
    {"Scenario", nullptr, 0, QoUiDtedSelMethods},
    // GenDb: the database search pages, the Query Open tool and its result panels
    {"Scenario", nullptr, 0, QoUiGdQueryMethods},
    {"Scenario", nullptr, 0, QoUiGdOpenMethods},
    {"Scenario", nullptr, 0, QoUiGdPanelMethods},
    {"Application", nullptr, 0, QoUiApPrefsMethods},
    {"Application", nullptr, 0, QoUiApCentBdMethods},
    {"Application", nullptr, 0, QoUiPrtSetupMethods},
    {"Application", nullptr, 0, QoUiStrtUpMethods},
    // the Change Icon page on every class with the icon extension
    {"Scenario", nullptr, 0, QoUiSelIconMethods},
    {"Chain", nullptr, 0, QoUiSelIconMethods},
    {"Constellation", nullptr, 0, QoUiSelIconMethods},
    {"Aircraft", nullptr, 0, QoUiSelIconMethods},
    {"GroundVehicle", nullptr, 0, QoUiSelIconMethods},
    {"LaunchVehicle", nullptr, 0, QoUiSelIconMethods},
    {"Satellite", nullptr, 0, QoUiSelIconMethods},
    {"Ship", nullptr, 0, QoUiSelIconMethods},
    {"AreaTarget", nullptr, 0, QoUiSelIconMethods},
    {"Facility", nullptr, 0, QoUiSelIconMethods},
    {"Target", nullptr, 0, QoUiSelIconMethods},
    {"Planet", nullptr, 0, QoUiSelIconMethods},
    {"Star", nullptr, 0, QoUiSelIconMethods},
    {"MissileSystem", nullptr, 0, QoUiSelIconMethods},
    {"Missile", nullptr, 0, QoUiSelIconMethods},
    {"CoverageDefinition", nullptr, 0, QoUiSelIconMethods},
    {"FigureOfMerit", nullptr, 0, QoUiSelIconMethods},
    {"Sensor", nullptr, 0, QoUiSelIconMethods},
};
// The extensions that go with the units registrar below. That registrar is a function, so these
// three pairs have no rows in kExtensions and would otherwise not be visible in the tables at all.
// Scenario stands here twice because it has two separate extensions, Units and ReportUnits. The
// array has to be defined above kExtensionRegistrars, which refers to it.
constexpr QoTPyxExtCheck kUnitsExts[] = {
    {"Application", "Units"}, {"Scenario", "Units"}, {"Scenario", "ReportUnits"}};
// Extensions and commands that are registered by calling a function instead of by listing rows.
// Each entry has a readable label, the function, and the class and extension pairs that belong to
// it. An empty list means that no pairs are declared for that entry, not that its function does
// nothing. When looking for where an extension comes from, search here as well as in kExtensions:
// the Units extensions appear only here.
const std::vector<QoTPyxRegistrarRow> kExtensionRegistrars = {
    {"units extensions", QoPyxRegisterUnitsExts, kUnitsExts},
    {"access constraints extensions", QoPyxRegisterAccessExts, {}},
    {"remote command setters and access commands", QoPyxRegisterRemote, {}},
};
// Graphics tables, nearly all of them beside the class's own table. Several are shared, so an edit
// to one handler table reaches more than one class: QoVeGfxMethods serves six vehicle classes,
// QoFaGfxMethods serves Facility and Target, and QoAntGfxMethods serves Transmitter and Receiver.
// Scenario draws its graphics from four null rows plus the ChGfxExt row, whose 1 refers to the
// extension that kExtensions lists with 0. The graphics of CoverageDefinition and FigureOfMerit
// are not here; their tables, such as QoCvGfxMethods and QoFmGfxMethods, are rows of kExtensions.
const std::vector<QoTPyxTableRow> kGfx = {
    {"Application", nullptr, 0, QoPyxAppGfxMethods},
    {"Facility", nullptr, 0, QoFaGfxMethods},
    {"Scenario", nullptr, 0, QoScGfxMethods},
    {"Scenario", nullptr, 0, QoUtAnimUiMethods},
    {"Target", nullptr, 0, QoFaGfxMethods},
    {"Scenario", nullptr, 0, QoScMapCtrlMethods},
    {"Scenario", nullptr, 0, QoUiMapWinScenarioMethods},
    {"Planet", nullptr, 0, QoPlGfxMethods},
    {"Sensor", nullptr, 0, QoSnGfxMethods},
    {"Star", nullptr, 0, QoStGfxMethods},
    {"AreaTarget", nullptr, 0, QoAtGfxMethods},
    {"Access", nullptr, 0, QoIvGfxMethods},
    {"Vehicle", nullptr, 0, QoVeGenericGfxMethods},
    {"Satellite", nullptr, 0, QoVeGfxMethods},
    {"Missile", nullptr, 0, QoVeGfxMethods},
    {"LaunchVehicle", nullptr, 0, QoVeGfxMethods},
    {"Aircraft", nullptr, 0, QoVeGfxMethods},
    {"Ship", nullptr, 0, QoVeGfxMethods},
    {"GroundVehicle", nullptr, 0, QoVeGfxMethods},
    {"MissileSystem", nullptr, 0, QoMSGfxMethods},
    {"Chain", nullptr, 0, QoChChainGfxMethods},
    {"Transmitter", nullptr, 0, QoAntGfxMethods},
    {"Receiver", nullptr, 0, QoAntGfxMethods},
    {"Constellation", nullptr, 0, QoChConstellationGfxMethods},
    {"Radar", nullptr, 0, QoRdrGfxMethods},
    {"Scenario", "ChGfxExt", 1, QoChGfxExtGfxMethods},
};
// The DIS extension is listed with 0 once for each class that has it, and the rows with 1 come
// after the 0 row of the same class. Missile, for example, has QoDISVehicleMethods with 0 and then
// QoDISCorrectModelMethods with 1, both under the one name DIS. Satellite has the vehicle methods
// but no correct-model row, and Sensor has a table of its own. The property pages for these
// extensions are in kPages, where Scenario and the six vehicle classes have one and Sensor has
// none.
const std::vector<QoTPyxTableRow> kDis = {
    {"Scenario", "DIS", 0, QoDISScenarioMethods},
    {"Satellite", "DIS", 0, QoDISVehicleMethods},
    {"Missile", "DIS", 0, QoDISVehicleMethods},
    {"LaunchVehicle", "DIS", 0, QoDISVehicleMethods},
    {"Aircraft", "DIS", 0, QoDISVehicleMethods},
    {"Ship", "DIS", 0, QoDISVehicleMethods},
    {"GroundVehicle", "DIS", 0, QoDISVehicleMethods},
    {"Missile", "DIS", 1, QoDISCorrectModelMethods},
    {"LaunchVehicle", "DIS", 1, QoDISCorrectModelMethods},
    {"Aircraft", "DIS", 1, QoDISCorrectModelMethods},
    {"Ship", "DIS", 1, QoDISCorrectModelMethods},
    {"GroundVehicle", "DIS", 1, QoDISCorrectModelMethods},
    {"Sensor", "DIS", 0, QoDISSensorMethods},
};
// The first three rows list the KELM extension of Satellite, Facility and Scenario with 0; every
// later row has 1 and adds to one of those three. Unlike DIS, this subsystem keeps its pages in
// its own table and not in kPages, so its methods, report providers and pages can be found
// together. A new page for one of the three classes takes 1, while a fourth class would first need
// a row with 0.
const std::vector<QoTPyxTableRow> kKelm = {
    {"Satellite", "KELM", 0, QoVeODMethods},
    {"Facility", "KELM", 0, QoFaODMethods},
    {"Scenario", "KELM", 0, QoScODMethods},
    // the report providers join the extensions
    {"Scenario", "KELM", 1, QoScODDataPrvMethods},
    {"Satellite", "KELM", 1, QoVeODDataPrvMethods},
    {"Facility", "KELM", 1, QoFaODDataPrvMethods},
    // the Determine Orbit tool's page
    {"Scenario", "KELM", 1, QoUiODToolMethods},
    {"Scenario", "KELM", 1, QoUiODTrkMethods},
    // the KELM pages of the three classes
    {"Scenario", "KELM", 1, QoUiODScMethods},
    {"Scenario", "KELM", 1, QoUiODScRowsMethods},
    {"Facility", "KELM", 1, QoUiODFaMethods},
    {"Satellite", "KELM", 1, QoUiODVeMethods},
    {"Satellite", "KELM", 1, QoUiODVeAccMethods},
    {"Satellite", "KELM", 1, QoUiODVeDelayMethods},
};
// Worked out from kClasses instead of written by hand. Namespace-scope objects in one source file
// are initialized from top to bottom, so this definition has to stay below kClasses; above it, the
// call would read a vector that has not been constructed yet. The rows are computed once, here,
// and do not follow a list of classes that is changed afterwards.
const std::vector<QoTPyxTableRow> kAsyncIpc = QoPyxRemoteAsyncRows(kClasses);
// Page tables. Null rows add pages to the class itself; rows with 1 add them to an extension that
// is listed with 0 elsewhere: DIS in kDis, and ClsApp, GenDb, CommEnv, AtmAbsp, Surveillance and
// RCS in kExtensions. Satellite's close-approach page, for example, relies on the row
// {"Satellite", "ClsApp", 0, QoCaExtVehicleMethods}. If an extension row is removed, its page rows
// here have to go too. This is not the only place with pages: the Scenario and Application pages
// are largely in kExtensions, and the KELM pages are in kKelm.
const std::vector<QoTPyxTableRow> kPages = {
    {"Application", nullptr, 0, QoPyxAppUiMethods},
    {"Scenario", "DIS", 1, QoUiScDisMethods},
    {"Satellite", "DIS", 1, QoUiVeDisMethods},
    {"Missile", "DIS", 1, QoUiVeDisMethods},
    {"LaunchVehicle", "DIS", 1, QoUiVeDisMethods},
    {"Aircraft", "DIS", 1, QoUiVeDisMethods},
    {"Ship", "DIS", 1, QoUiVeDisMethods},
    {"GroundVehicle", "DIS", 1, QoUiVeDisMethods},
    // the Access tool of every class that computes access
    {"AreaTarget", nullptr, 0, QoUiAccessMethods},
    {"Facility", nullptr, 0, QoUiAccessMethods},
    {"Sensor", nullptr, 0, QoUiAccessMethods},
    {"Target", nullptr, 0, QoUiAccessMethods},
    {"Receiver", nullptr, 0, QoUiAccessMethods},
    {"Transmitter", nullptr, 0, QoUiAccessMethods},
    {"Radar", nullptr, 0, QoUiAccessMethods},
    {"Satellite", nullptr, 0, QoUiAccessMethods},
    {"Missile", nullptr, 0, QoUiAccessMethods},
    {"LaunchVehicle", nullptr, 0, QoUiAccessMethods},
    {"Aircraft", nullptr, 0, QoUiAccessMethods},
    {"Ship", nullptr, 0, QoUiAccessMethods},
    {"GroundVehicle", nullptr, 0, QoUiAccessMethods},
    // the close-approach tool and its Advanced sub-dialog on the vehicles' ClsApp extension
    {"Satellite", "ClsApp", 1, QoUiClsAppMethods},
    {"Missile", "ClsApp", 1, QoUiClsAppMethods},
    {"LaunchVehicle", "ClsApp", 1, QoUiClsAppMethods},
    // the online database update and the element-set tools on the scenario's GenDb extension
    {"Scenario", "GenDb", 1, QoUiGdUpdtMethods},
    {"Scenario", "GenDb", 1, QoUiVeTleUpdMethods},
    {"Scenario", "GenDb", 1, QoUiGdTleLdMethods},
    {"Scenario", nullptr, 0, QoUiGdTleMaskMethods},
    // the constraint pages: the shared Basic page on every access-capable class whose sheet
    // lists it, Sun where the sheets list it, Advanced on the flying vehicles and sensors
    {"Facility", nullptr, 0, QoUiBscCnstMethods},
    {"Target", nullptr, 0, QoUiBscCnstMethods},
    {"AreaTarget", nullptr, 0, QoUiBscCnstMethods},
    {"Planet", nullptr, 0, QoUiBscCnstMethods},
    {"Star", nullptr, 0, QoUiBscCnstMethods},
    {"Sensor", nullptr, 0, QoUiBscCnstMethods},
    {"Transmitter", nullptr, 0, QoUiCommBscCnstMethods},
    {"Receiver", nullptr, 0, QoUiCommBscCnstMethods},
    {"Satellite", nullptr, 0, QoUiBscCnstMethods},
    {"Missile", nullptr, 0, QoUiBscCnstMethods},
    {"LaunchVehicle", nullptr, 0, QoUiBscCnstMethods},
    {"Aircraft", nullptr, 0, QoUiBscCnstMethods},
    {"Ship", nullptr, 0, QoUiBscCnstMethods},
    {"GroundVehicle", nullptr, 0, QoUiBscCnstMethods},
    {"Facility", nullptr, 0, QoUiSunCnstMethods},
    {"Target", nullptr, 0, QoUiSunCnstMethods},
    {"Sensor", nullptr, 0, QoUiSunCnstMethods},
    {"Transmitter", nullptr, 0, QoUiCommSunCnstMethods},
    {"Receiver", nullptr, 0, QoUiCommSunCnstMethods},
    {"Satellite", nullptr, 0, QoUiSunCnstMethods},
    {"Missile", nullptr, 0, QoUiSunCnstMethods},
    {"LaunchVehicle", nullptr, 0, QoUiSunCnstMethods},
    {"Aircraft", nullptr, 0, QoUiSunCnstMethods},
    {"Ship", nullptr, 0, QoUiSunCnstMethods},
    {"GroundVehicle", nullptr, 0, QoUiSunCnstMethods},
    {"Satellite", nullptr, 0, QoUiAdvCnstMethods},
    {"Aircraft", nullptr, 0, QoUiAdvCnstMethods},
    {"LaunchVehicle", nullptr, 0, QoUiAdvCnstMethods},
    {"Missile", nullptr, 0, QoUiAdvCnstMethods},
    {"Sensor", nullptr, 0, QoUiAdvCnstMethods},
    {"Facility", nullptr, 0, QoUiFaSpCnstMethods},
    {"Target", nullptr, 0, QoUiFaSpCnstMethods},
    {"Sensor", nullptr, 0, QoUiSnSpCnstMethods},
    {"Sensor", nullptr, 0, QoUiRslCnstMethods},
    // the az-el mask and graphics pages of the places
    {"Facility", nullptr, 0, QoUiFaAzElMethods},
    {"Target", nullptr, 0, QoUiTgAzElMethods},
    // the centroid and boundary of area targets
    {"AreaTarget", nullptr, 0, QoUiAtPosMethods},
    {"AreaTarget", nullptr, 0, QoUiAtDefnMethods},
    // planets and stars
    {"Planet", nullptr, 0, QoUiPlanetMethods},
    {"Star", nullptr, 0, QoUiStarMethods},
    // the sensor's mask, resolution, projection and attributes pages
    {"Sensor", nullptr, 0, QoUiSnMethods},
    // the sensor's definition and pointing pages with their type sub-panels
    {"Sensor", nullptr, 0, QoUiSnDefnMethods},
    {"Sensor", nullptr, 0, QoUiSnPtgMethods},
    {"Sensor", nullptr, 0, QoUiSnSwathMethods},
    {"Sensor", nullptr, 0, QoUiSnPatrnMethods},
    // the target-schedule tool of targeted sensors and satellites
    {"Sensor", nullptr, 0, QoUiTgtTimesMethods},
    {"Satellite", nullptr, 0, QoUiTgtTimesMethods},
    // the satellite's orbit page with its propagator sub-panels
    {"Satellite", nullptr, 0, QoUiVeOrbMethods},
    // the chain and constellation pages
    {"Chain", nullptr, 0, QoUiChChainPageMethods},
    {"Constellation", nullptr, 0, QoUiChConstellationPageMethods},
    // the coverage definition's and the figure of merit's pages, their sub-panels and tools
    {"CoverageDefinition", nullptr, 0, QoUiCvGridPageMethods},
    {"CoverageDefinition", nullptr, 0, QoUiCvPageMethods},
    {"CoverageDefinition", nullptr, 0, QoUiCvToolMethods},
    {"FigureOfMerit", nullptr, 0, QoUiFmPageMethods},
    {"FigureOfMerit", nullptr, 0, QoUiFmGfxPageMethods},
    {"FigureOfMerit", nullptr, 0, QoUiFmToolMethods},
    // the transmitter's and receiver's pages with their editors and antenna pages, and the
    // RF environment's Environment and Atmosphere pages
    {"Transmitter", nullptr, 0, QoUiXmPageMethods},
    {"Receiver", nullptr, 0, QoUiRcPageMethods},
    {"Scenario", "CommEnv", 1, QoUiRfEnvMethods},
    {"Scenario", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"Facility", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"Target", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"Aircraft", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"Ship", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"GroundVehicle", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"LaunchVehicle", "AtmAbsp", 1, QoUiRfAtmoMethods},
    {"Missile", "AtmAbsp", 1, QoUiRfAtmoMethods},
    // the radar's sheet (its Basic and Sun constraint pages among its entries), its
    // Surveillance page and the RCS page of what it looks at
    {"Radar", nullptr, 0, QoUiRdrPageMethods},
    {"Radar", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Facility", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Target", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Satellite", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Missile", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"LaunchVehicle", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Aircraft", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Ship", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"GroundVehicle", "Surveillance", 1, QoUiRdrSurvPageMethods},
    {"Scenario", "RCS", 1, QoUiRdrRcsPageMethods},
    {"Facility", "RCS", 1, QoUiRdrRcsPageMethods},
    {"Target", "RCS", 1, QoUiRdrRcsPageMethods},
    {"Satellite", "RCS", 1, QoUiRdrRcsPageMethods},
    {"Missile", "RCS", 1, QoUiRdrRcsPageMethods},
    {"LaunchVehicle", "RCS", 1, QoUiRdrRcsPageMethods},
    {"Aircraft", "RCS", 1, QoUiRdrRcsPageMethods},
    {"Ship", "RCS", 1, QoUiRdrRcsPageMethods},
    {"GroundVehicle", "RCS", 1, QoUiRdrRcsPageMethods},
};
// Sorted by name in the Application's list, so the order here carries no meaning.
// The vehicles' rows are added by QoPyxRegisterVehiclePropagators.
const std::vector<QoTPyxPropagatorRow> kPropagators = {};
// Empty, as kPropagators is, so the built-in catalogue brings no rows of this kind. The table
// still has its place in the catalogue, which lets a caller of QoPyxCatalog put rows there without
// a change to the type.
const std::vector<QoTPyxTableRow> kPropagatorEpochs = {};

// Gathers the tables above into one catalogue value. It relies on their being initialized already,
// which holds once the initialization of this source file has finished. A new table reaches
// start-up code that reads the catalogue only when it is assigned here as well; defining it above
// is not enough.
QoTPyxCatalog MakeBuiltIn() {
  // The braces value-initialize the catalogue, so a field that gets no assignment below starts
  // from its default and not from an indeterminate value.
  QoTPyxCatalog c{};
  c.classTree = kClassTree;
  c.classes = kClasses;
  // The extension rows are the base for rows in other fields. A catalogue that leaves some of them
  // out has to leave out the matching rows with 1 as well: dropping ChGfxExt affects gfx, and
  // dropping GenDb or RCS affects pages.
  c.extensions = kExtensions;
  c.extensionRegistrars = kExtensionRegistrars;
  c.gfx = kGfx;
  c.dis = kDis;
  c.kelm = kKelm;
  // These rows were derived from kClasses earlier. Assigning a different list to the classes field
  // of a catalogue does not compute them again, so code that swaps the classes has to set asyncIpc
  // to match.
  c.asyncIpc = kAsyncIpc;
  c.pages = kPages;
  c.propagators = kPropagators;
  c.propagatorEpochs = kPropagatorEpochs;
  return c;
}

}  // namespace

// The catalogue as this build defines it, for reading only. QoPyxCatalog starts from it, and it
// stays the same however the current catalogue is changed, so it can also serve to put the current
// one back: QoPyxCatalog() = QoPyxBuiltInCatalog().
const QoTPyxCatalog& QoPyxBuiltInCatalog() {
  // Built on the first call and kept until the program ends, so the reference stays valid and
  // later calls cost no rebuild. The first call must come after the tables of this source file are
  // initialized. A call made from the initializer of a global elsewhere could come too early, and
  // the static would then keep what it was given for the whole run.
  static const QoTPyxCatalog builtIn = MakeBuiltIn();
  return builtIn;
}

// The catalogue in force, returned by a reference that can be written through, so a caller can
// replace or extend its fields. A change is seen by every later call in the process and lasts
// until it is undone. It has to be made before the registration code reads the catalogue to have
// an effect on it. A caller that stores the result in a plain variable gets a private copy, and
// changes to that copy do not come back here.
QoTPyxCatalog& QoPyxCatalog() {
  // Declared as a value and not as a reference, so this is a separate object copied from the
  // built-in catalogue on the first call. Assigning to one of its fields, for example
  // current.pages, leaves the field of the built-in one as it was. The language guards the first
  // initialization when several threads arrive together; it does not guard later changes, so
  // callers have to put those in order themselves.
  static QoTPyxCatalog current = QoPyxBuiltInCatalog();
  return current;
}
