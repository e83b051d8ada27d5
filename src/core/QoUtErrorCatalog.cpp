#include "core/QoUtErrorCatalog.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

using M = QoErrModule;

const char* const kModuleNames[] = {
    "Core",     "Online",      "Math",       "Units",         "Numbers",   "Dates",
    "DateText", "App",         "AutoSave",   "Bodies",        "Ephemeris", "Orbits",
    "Geometry", "Propagators", "Sgp4",       "Vorl",          "Terrain",   "Graphics",
    "Maps",     "Reports",     "Scenario",   "ObjectsCommon", "Vehicles",  "Access",
    "Places",   "Sensors",     "Antenna",    "Remote",        "Pages",     "Catalog",
    "Chains",   "Comm",        "Modulation", "Transmitters",  "Rf",        "Coverage",
    "Dis",      "Radar",       "RadarRcs",   "RadarSurv",     "Od",
};
static_assert(std::size(kModuleNames) == static_cast<size_t>(M::Od) + 1, "a name for every module");

// Sorted by module, then by code read as unsigned.
const QoTErrorEntry kCatalog[] = {
    // Core
    {M::Core, 3, "QO_ERR_NULL_ARG", "a required argument is missing"},
    {M::Core, 4, "QO_ERR_NULL_OUT", "there is no place for the answer"},
    // a null vector (QoUtil), as the vector library's 6
    {M::Core, 6, "", nullptr},
    {M::Core, 9, "QO_ERR_STACK_MEM", nullptr},
    {M::Core, 11, "QO_ERR_STACK_NULL", nullptr},
    {M::Core, 12, "QO_ERR_STACK_EMPTY", nullptr},
    {M::Core, 13, "QO_ERR_NO_MEMORY", "out of memory"},
    {M::Core, 16, "QO_ERR_OPEN_FILE", "the file cannot be opened"},
    {M::Core, 20, "QO_ERR_BAD_COUNT", "bad count or size"},
    {M::Core, 33, "QO_ERR_NO_GROUP", nullptr},
    {M::Core, 34, "QO_ERR_GROUP_STACK", nullptr},
    {M::Core, 35, "QO_ERR_NOT_GROUP", nullptr},
    {M::Core, 37, "QO_ERR_CLASS_REGISTER", nullptr},
    {M::Core, 38, "QO_ERR_CLASS_MEMORY", nullptr},
    {M::Core, 39, "QO_ERR_NO_CLASS", nullptr},
    {M::Core, 40, "QO_ERR_NO_PATH", "no object has that path"},
    {M::Core, 41, "QO_ERR_NO_NEW", nullptr},
    {M::Core, 42, "QO_ERR_NO_HANDLER", "no handler answers the message"},
    {M::Core, 43, "QO_ERR_NO_TREE", nullptr},
    {M::Core, 44, "QO_ERR_NAME_TAKEN", nullptr},
    {M::Core, 45, "QO_ERR_NO_NAME", nullptr},
    {M::Core, 46, "QO_ERR_NO_EXTS", nullptr},
    {M::Core, 58, "QO_ERR_DB_GENERIC_CLASS", nullptr},
    {M::Core, 71, "QO_ERR_FILE_READ", "the file could not be read completely"},
    {M::Core, 9000, "QO_ERR_DB_ARG", "nothing to read or write: no stream, table or name"},
    {M::Core, 9002, "QO_ERR_DB_VERSION", "not a section file: the first word is no known version"},
    {M::Core, 9003, "QO_ERR_DB_PARSE", "the file ends before the END of its section"},
    {M::Core, 9004, "QO_ERR_FILE_MISSING", "file not found"},
    {M::Core, 10001, "QO_ERR_NOT_LIST QoUiRpStyle.cpp:kBadList", nullptr},
    {M::Core, static_cast<QoErr>(-1), "QO_ERR_FILE_OP", nullptr},
    // Online
    {M::Online, 3, "QO_ONLINE_NO_PATH", "a required argument is missing"},
    {M::Online, 1001, "QO_ONLINE_CANCELLED", nullptr},
    {M::Online, 90000, "QO_ONLINE_CONNECT", nullptr},
    {M::Online, 90001, "QO_ONLINE_SEND", nullptr},
    {M::Online, 90002, "QO_ONLINE_READ", nullptr},
    {M::Online, 90003, "QO_ONLINE_BUILD", nullptr},
    {M::Online, 90004, "QO_ONLINE_NO_HOST", nullptr},
    {M::Online, 90006, "QO_ONLINE_NO_DATA", nullptr},
    {M::Online, 90007, "QO_ONLINE_CLOSED", nullptr},
    // Math
    // a time grid with too many steps
    {M::Math, 1, "", nullptr},
    {M::Math, 5, "QO_ERR_DOMAIN", nullptr},
    {M::Math, 6, "QO_ERR_SHORT_VECTOR", nullptr},
    {M::Math, 8, "QO_ERR_SINGULAR", nullptr},
    {M::Math, 20, "QO_ERR_NO_CONVERGE", nullptr},
    {M::Math, 29, "QO_ERR_COINCIDENT", nullptr},
    {M::Math, 53, "QO_ERR_NEG_DISCRIMINANT", nullptr},
    {M::Math, 55, "QO_ERR_WINDOW", nullptr},
    {M::Math, 59, "QO_ERR_BAD_SHAPE", nullptr},
    {M::Math, 71, "QO_ERR_COMPRESS", "the file cannot be compressed or uncompressed"},
    {M::Math, static_cast<QoErr>(-999), "QO_ERR_SAME_PLACE", nullptr},
    // Units
    {M::Units, 1, "QO_ERR_UNITS_CONV", nullptr},
    {M::Units, 5000, "QO_ERR_UNITS_EXT", nullptr},
    {M::Units, 10000, "QO_ERR_UNITS_DIM_TAKEN", nullptr},
    {M::Units, 10001, "QO_ERR_UNITS_UNIT_TAKEN", nullptr},
    {M::Units, 10002, "QO_ERR_UNITS_BAD_DIM", nullptr},
    {M::Units, 10004, "QO_ERR_UNITS_NO_DIM", nullptr},
    {M::Units, 10005, "QO_ERR_UNITS_NO_ENTRY", nullptr},
    {M::Units, 10006, "QO_ERR_UNITS_NO_TEXTCONV", nullptr},
    {M::Units, 10007, "QO_ERR_UNITS_NO_UNIT", nullptr},
    {M::Units, 10008, "QO_ERR_UNITS_NO_ABBREV", nullptr},
    {M::Units, 10009, "QO_ERR_UNITS_NO_COMPONENTS", nullptr},
    {M::Units, 10010, "QO_ERR_UNITS_DERIVED", nullptr},
    // Numbers
    {M::Numbers, 18, "QO_ERR_VERIFY_DIGITS", nullptr},
    {M::Numbers, 19, "QO_ERR_VERIFY_CHAR", nullptr},
    {M::Numbers, 20, "QO_ERR_VERIFY_RANGE", "the value is outside its range"},
    {M::Numbers, 21, "QO_ERR_VERIFY_BLANKS", nullptr},
    // Dates
    {M::Dates, 20, "QO_ERR_DATE_RANGE", "the date is outside the years a calendar record can hold"},
    {M::Dates, 23, "QO_ERR_DATE_ZONE", nullptr},
    {M::Dates, 27, "QO_ERR_DATE_SYSTIME", nullptr},
    {M::Dates, 28, "QO_ERR_DATE_LEAPFILE", nullptr},
    {M::Dates, static_cast<QoErr>(-1), "QO_ERR_DATE_COMPACT", nullptr},
    // DateText
    {M::DateText, 24, "QO_ERR_DATE_MONTH", nullptr},
    {M::DateText, 25, "QO_ERR_DATE_YEAR", nullptr},
    {M::DateText, 26, "QO_ERR_DATE_MISSING", nullptr},
    {M::DateText, 28, "QO_ERR_DATE_YYDDD", nullptr},
    {M::DateText, 47, "QO_ERR_DATE_DAY", nullptr},
    {M::DateText, 48, "QO_ERR_DATE_HOUR", nullptr},
    {M::DateText, 49, "QO_ERR_DATE_MINUTE", nullptr},
    {M::DateText, 50, "QO_ERR_DATE_SECOND", nullptr},
    // App
    // initialisation data not found; a menu command refused
    {M::App, 1, "", nullptr},
    // a time text without a number (the animation clock), as the date texts' 28
    {M::App, 28, "", nullptr},
    // a null argument, as the vehicles' 4000
    {M::App, 4000, "", nullptr},
    // a null argument, as the sensors' 7000
    {M::App, 7000, "", nullptr},
    {M::App, 13000, "QO_ERR_APP_NO_RECORD", nullptr},
    {M::App, 13001, "QO_ERR_APP_NULL_ARG", nullptr},
    {M::App, 13003, "QO_ERR_APP_NO_HIRES", nullptr},
    {M::App, 13004, "QO_ERR_APP_DUP_PROP", nullptr},
    {M::App, 14000, "QO_ERR_APP_NO_PATH", nullptr},
    {M::App, 14001, "QO_ERR_APP_PATH_ARG", nullptr},
    {M::App, 14003, "QO_ERR_APP_PREFS_FILE", nullptr},
    {M::App, static_cast<QoErr>(-1), "QoUiMenu.cpp:kRefused", nullptr},
    // AutoSave
    {M::AutoSave, 14000, "QO_ERR_AUTOSAVE_OFF", nullptr},
    {M::AutoSave, 14001, "QO_ERR_AUTOSAVE_NO_PATH", nullptr},
    {M::AutoSave, 14003, "QO_ERR_AUTOSAVE_NO_DIR", nullptr},
    {M::AutoSave, 14004, "QO_ERR_AUTOSAVE_DECLINED", nullptr},
    // Bodies
    {M::Bodies, 100, "QO_EOP_BEFORE", nullptr},
    {M::Bodies, 200, "QO_EOP_AFTER", nullptr},
    {M::Bodies, 300, "QO_EOP_TOO_FEW", nullptr},
    {M::Bodies, 1000, "QO_AS_ERR_NULL_ARG", nullptr},
    {M::Bodies, 1001, "QO_AS_ERR_NULL_OUT", nullptr},
    {M::Bodies, 1002, "QO_AS_ERR_NO_TANGENT", nullptr},
    {M::Bodies, 1010, "QO_AS_ERR_BAD_FLATTENING", nullptr},
    {M::Bodies, 1014, "QO_AS_ERR_NOTHING_ASKED", nullptr},
    {M::Bodies, 1015, "QO_AS_ERR_NO_CONVERGE", nullptr},
    {M::Bodies, 1016, "QO_AS_ERR_SHORT_POS", nullptr},
    {M::Bodies, 1017, "QO_AS_ERR_SHORT_VEL", nullptr},
    {M::Bodies, 1018, "QO_AS_ERR_POS_VEL_PARALLEL", nullptr},
    {M::Bodies, 1027, "QO_AS_ERR_INSIDE", nullptr},
    {M::Bodies, 1040, "QO_AS_ERR_OPPOSITE", nullptr},
    {M::Bodies, 1046, "QO_AS_ERR_NOT_REGISTERED", nullptr},
    {M::Bodies, 1047, "QO_AS_ERR_NO_REGISTRY", nullptr},
    {M::Bodies, 1048, "QO_AS_ERR_ALREADY_REGISTERED", nullptr},
    {M::Bodies, 1050, "QO_AS_ERR_FUNC_NOT_REGISTERED", nullptr},
    {M::Bodies, 1051, "QO_AS_ERR_NO_FUNC_REGISTRY", nullptr},
    // no such item, as the ephemeris' 1053
    {M::Bodies, 1053, "", nullptr},
    // an unknown coordinate system, as the ephemeris' 1054
    {M::Bodies, 1054, "", nullptr},
    {M::Bodies, 1056, "QO_AS_ERR_BAD_SEQUENCE", nullptr},
    {M::Bodies, 1059, "QO_AS_ERR_NO_FOLDER", nullptr},
    {M::Bodies, 1060, "QO_AS_ERR_GRAV_SIZE", nullptr},
    {M::Bodies, 1061, "QO_AS_ERR_GRAV_FILE", nullptr},
    {M::Bodies, 1062, "QO_AS_ERR_GRAV_EXTRA", nullptr},
    {M::Bodies, 1066, "QO_AS_ERR_NO_GRAV_COEF", nullptr},
    {M::Bodies, 9003, "QO_AS_ERR_EOF", "the file ends before the END of its section"},
    {M::Bodies, static_cast<QoErr>(-1), "QO_AS_ERR_REFUSED", nullptr},
    // Ephemeris
    {M::Ephemeris, 1002, "QO_AS_ERR_FORMAT", nullptr},
    {M::Ephemeris, 1006, "QO_AS_ERR_OPEN", nullptr},
    {M::Ephemeris, 1007, "QO_AS_ERR_CONST_TYPE", nullptr},
    {M::Ephemeris, 1009, "QO_AS_ERR_EQ_RADIUS", nullptr},
    {M::Ephemeris, 1011, "QO_AS_ERR_GM", nullptr},
    {M::Ephemeris, 1012, "QO_AS_ERR_POLAR_RADIUS", nullptr},
    {M::Ephemeris, 1013, "QO_AS_ERR_NUT_TERMS", nullptr},
    {M::Ephemeris, 1021, "QO_AS_ERR_BEFORE_DATA", nullptr},
    {M::Ephemeris, 1022, "QO_AS_ERR_AFTER_DATA", nullptr},
    {M::Ephemeris, 1053, "QO_AS_ERR_NO_ITEM", nullptr},
    {M::Ephemeris, 1054, "QO_AS_ERR_COORD_SYS", nullptr},
    {M::Ephemeris, 1057, "QO_AS_ERR_NO_HOME", nullptr},
    // Orbits
    {M::Orbits, 1000, "QO_ORB_ERR_NULL_ARG", nullptr},
    {M::Orbits, 1001, "QO_ORB_ERR_NULL_OUT", nullptr},
    {M::Orbits, 1002, "QO_ORB_ERR_NO_CROSSING", nullptr},
    {M::Orbits, 1008, "QO_ORB_ERR_ECC", nullptr},
    {M::Orbits, 1015, "QO_ORB_ERR_NO_CONVERGE", nullptr},
    {M::Orbits, 1030, "QO_ORB_ERR_SMA", nullptr},
    {M::Orbits, 1031, "QO_ORB_ERR_SEMI_MINOR", nullptr},
    {M::Orbits, 1032, "QO_ORB_ERR_PERIOD", nullptr},
    {M::Orbits, 1033, "QO_ORB_ERR_MEAN_MOTION", nullptr},
    {M::Orbits, 1034, "QO_ORB_ERR_HA", nullptr},
    {M::Orbits, 1035, "QO_ORB_ERR_RA", nullptr},
    {M::Orbits, 1036, "QO_ORB_ERR_HP", nullptr},
    {M::Orbits, 1037, "QO_ORB_ERR_RP", nullptr},
    {M::Orbits, 1038, "QO_ORB_ERR_INCL", nullptr},
    {M::Orbits, 1042, "QO_ORB_ERR_REVS", nullptr},
    {M::Orbits, 1055, "QO_ORB_ERR_TYPE_IN_SYSTEM", nullptr},
    {M::Orbits, 1056, "QO_ORB_ERR_NOT_CONVERTED", nullptr},
    {M::Orbits, static_cast<QoErr>(-1), "QO_ORB_ERR_G_ABOVE_L", nullptr},
    // Geometry
    {M::Geometry, 8, "QO_AS_ERR_DOP_SINGULAR", nullptr},
    {M::Geometry, 55, "QO_AS_ERR_NO_TERRAIN", nullptr},
    // a null argument
    {M::Geometry, 1000, "", nullptr},
    {M::Geometry, 1001, "QO_AS_ERR_LAMBERT_NULL_OUT QoAsPosVel.cpp:kNoOutput", nullptr},
    {M::Geometry, 1008, "QO_AS_ERR_ECC_RANGE", nullptr},
    {M::Geometry, 1015,
     "QO_AS_DENSITY_ITERATION_LIMIT QO_AS_ERR_LAMBERT_ITER QO_AS_ERR_DESIGN_ITER", nullptr},
    // a position too short to define an orbit
    {M::Geometry, 1016, "", nullptr},
    {M::Geometry, 1021, "QO_AS_ERR_DR_OUTSIDE QO_AS_ERR_BEFORE_TABLE", nullptr},
    {M::Geometry, 1022, "QO_AS_ERR_AFTER_TABLE", nullptr},
    {M::Geometry, 1023, "QO_AS_ERR_NO_DIRECTION", nullptr},
    {M::Geometry, 1028, "QO_AS_ERR_NO_STATE", nullptr},
    {M::Geometry, 1030, "QO_AS_ERR_SMA_LIMIT", nullptr},
    {M::Geometry, 1032, "QO_AS_ERR_PERIOD", nullptr},
    {M::Geometry, 1033, "QO_AS_ERR_MEAN_MOTION", nullptr},
    {M::Geometry, 1038, "QO_AS_ERR_INCL_RANGE", nullptr},
    {M::Geometry, 1040, "QO_AS_ERR_LAMBERT_PLANE", nullptr},
    {M::Geometry, 1041, "QO_AS_ERR_FEW_REVS", nullptr},
    {M::Geometry, 1042, "QO_AS_ERR_REVS_PER_DAY", nullptr},
    {M::Geometry, 1043, "QO_AS_ERR_NO_SUN_SYNC", nullptr},
    {M::Geometry, 1044, "QO_AS_ERR_FLIGHT_SHORT", nullptr},
    {M::Geometry, 1045, "QO_AS_ERR_SPEED_SMALL", nullptr},
    {M::Geometry, 1056, "QO_AS_ERR_ROUTE_METHOD", nullptr},
    {M::Geometry, 1058, "QoAsRelAER.cpp:QO_AS_ERR_ATT_BRACKET", nullptr},
    {M::Geometry, 1063, "QO_AS_DENSITY_TOO_HIGH", nullptr},
    {M::Geometry, 1064, "QO_AS_DENSITY_TOO_LOW", nullptr},
    {M::Geometry, 1065, "QO_AS_ERR_SPEED_SEARCH", nullptr},
    {M::Geometry, static_cast<QoErr>(-999999), "QO_AS_SWATH_ERR_PAST_LIMB", nullptr},
    {M::Geometry, static_cast<QoErr>(-1), "QO_AS_ERR_DOP_GEOMETRY QO_AS_ERR_ROUTE_STEP", nullptr},
    // Propagators
    {M::Propagators, 5, "QO_LT_FLUX_ERROR", nullptr},
    // a null argument
    {M::Propagators, 1000, "", nullptr},
    {M::Propagators, 1001, "QO_AS_ERR_CANCELLED", nullptr},
    {M::Propagators, 1008, "QoAsJ2Prop.cpp:kBadEcc", nullptr},
    // Sgp4
    {M::Sgp4, 1000, "QO_AS_ERR_MISSING_INPUT", nullptr},
    {M::Sgp4, 1001, "QO_AS_ERR_MISSING_OUTPUT", nullptr},
    {M::Sgp4, 1005, "QO_AS_ERR_SGP4", nullptr},
    {M::Sgp4, 1006, "QO_AS_ERR_TLE_FILE", nullptr},
    // Vorl
    // a null argument, as the vehicles' 4000
    {M::Vorl, 4000, "", nullptr},
    {M::Vorl, 12100, "QO_VORL_ERR_NULL QO_VE_VORL_ERR_NULL", nullptr},
    {M::Vorl, 12200, "QO_VORL_ERR_PARAMS", nullptr},
    {M::Vorl, 12201, "QO_VORL_ERR_BLOCK", nullptr},
    {M::Vorl, 12202, "QO_VORL_ERR_GRAVITY", nullptr},
    {M::Vorl, 12203, "QO_VORL_ERR_BUSY QO_VE_VORL_ERR_BUSY", nullptr},
    // Terrain
    {M::Terrain, 52, "QoDbDtedMras.cpp:kErrMagic", nullptr},
    {M::Terrain, 1000, "QO_DB_ERR_DTED_HEADER", nullptr},
    {M::Terrain, 1001, "QoUiDtedFl.cpp:kDtedFlListed", nullptr},
    {M::Terrain, 9001, "QO_DB_ERR_DTED_FILE", nullptr},
    {M::Terrain, 80000001, "QO_DB_ERR_DTED_MISS", nullptr},
    {M::Terrain, 80000003, "QO_DB_ERR_DTED_OUTSIDE", nullptr},
    {M::Terrain, 80000004, "QO_DB_ERR_DTED_VOID", nullptr},
    // Graphics
    {M::Graphics, 10000, "QO_GX_ERR", nullptr},
    // a bitmap or print image that cannot be made
    {M::Graphics, 10003, "", nullptr},
    // an image file that cannot be written
    {M::Graphics, 10005, "", nullptr},
    // Maps
    {M::Maps, 9000, "QO_RPF_NULL", "nothing to read or write: no stream, table or name"},
    {M::Maps, 9001, "QO_RPF_BAD", nullptr},
    // a map layer that cannot be drawn
    {M::Maps, 10000, "", nullptr},
    // map attributes that cannot be read
    {M::Maps, 10002, "", nullptr},
    // a projection that cannot be set up
    {M::Maps, 10003, "", nullptr},
    // Reports
    // a report output that cannot be written
    {M::Reports, 1, "", nullptr},
    {M::Reports, 1001, "QO_RPT_ERR_CANCELLED", nullptr},
    // a null argument to the data-provider registry
    {M::Reports, 10000, "", nullptr},
    {M::Reports, 11000, "QO_RPT_ERR_MISSING", nullptr},
    {M::Reports, 11001, "QO_RPT_ERR_OPEN", nullptr},
    {M::Reports, 11004, "QO_RPT_ERR_CLASS", nullptr},
    {M::Reports, 11006, "QO_RPT_ERR_NOT_FOUND", nullptr},
    {M::Reports, 11007, "QO_RPT_ERR_DATA_TYPE", nullptr},
    // Scenario
    {M::Scenario, 5000, "QO_SC_ERR_NULL", nullptr},
    {M::Scenario, 5001, "QO_SC_ERR_FILE", nullptr},
    // ObjectsCommon
    {M::ObjectsCommon, 1001, "QO_PCT_CANCELLED", nullptr},
    {M::ObjectsCommon, 5000, "QO_ERR_GENDB", nullptr},
    // Vehicles
    // a satellite database failure
    {M::Vehicles, 1, "", nullptr},
    // a date outside the years a text can hold, as the date texts' 25
    {M::Vehicles, 25, "", nullptr},
    {M::Vehicles, 58, "QO_VE_ERR_GENERIC", nullptr},
    {M::Vehicles, 1001, "QO_VE_ERR_CANCELLED", nullptr},
    {M::Vehicles, 1005, "QO_VE_ERR_SGP4", nullptr},
    {M::Vehicles, 1008, "QO_VE_ERR_BAD_ECC", nullptr},
    {M::Vehicles, 1015, "QO_VE_ERR_ITER_LIMIT", nullptr},
    {M::Vehicles, 1016, "QO_VE_ERR_SHORT_POS", nullptr},
    {M::Vehicles, 1021, "QO_VE_ERR_BEFORE", nullptr},
    {M::Vehicles, 1022, "QO_VE_ERR_AFTER", nullptr},
    {M::Vehicles, 1046, "QO_VE_ERR_NO_BODY", nullptr},
    {M::Vehicles, 4000, "QoMsSystem.cpp:kNull QO_VE_ERR_NULL", nullptr},
    {M::Vehicles, 4001, "QoMsSystem.cpp:kFile QO_VE_ERR_FILE", nullptr},
    {M::Vehicles, 4002, "QO_VE_ERR_PATH_KIND", nullptr},
    {M::Vehicles, 4003, "QO_VE_ERR_NO_PASSES", nullptr},
    {M::Vehicles, 4008, "QO_VE_ERR_NO_POINTS", nullptr},
    {M::Vehicles, 4010, "QO_VE_ERR_ROW_KIND", nullptr},
    {M::Vehicles, 4011, "QO_VE_ERR_WALKER", nullptr},
    {M::Vehicles, 4012, "QO_VE_ERR_PASS_EXTRAP", nullptr},
    {M::Vehicles, 5000, "QO_SC_SDB_ERR_NULL", nullptr},
    {M::Vehicles, 15002, "QO_VE_ERR_ZONE_ARGS", nullptr},
    {M::Vehicles, 15003, "QO_VE_ERR_ZONE_BOX", nullptr},
    {M::Vehicles, 190001, "QO_VE_ONLINE_NO_TEXT", nullptr},
    {M::Vehicles, 190002, "QO_VE_ONLINE_WRITE", nullptr},
    {M::Vehicles, 190003, "QO_VE_ONLINE_FOLDER", nullptr},
    // Access
    {M::Access, 2000, "QO_IV_ERR_NULL_ARG", nullptr},
    {M::Access, 2001, "QO_IV_ERR_NO_OUTPUT", nullptr},
    {M::Access, 2002, "QO_IV_ERR_OUTSIDE_TIMES", nullptr},
    {M::Access, 2011, "QO_IV_ERR_NOT_USABLE", nullptr},
    {M::Access, 2012, "QO_IV_ERR_NO_STATE_DATA", nullptr},
    {M::Access, 2013, "QO_IV_ERR_VALUE", nullptr},
    {M::Access, 2014, "QO_IV_ERR_NOT_ALLOWED", nullptr},
    {M::Access, 2015, "QO_IV_ERR_NO_GRAZING", nullptr},
    {M::Access, 2016, "QO_IV_ERR_TABLE_SHORT", nullptr},
    // Places
    {M::Places, 3000, "QO_FA_ERR_NULL", nullptr},
    {M::Places, 3001, "QO_FA_ERR_FILE", nullptr},
    {M::Places, 3002, "QO_FA_ERR_NO_DATA", nullptr},
    {M::Places, 3004, "QO_FA_ERR_NO_GFX", nullptr},
    {M::Places, 3300, "QO_AT_ERR_NULL", nullptr},
    {M::Places, 3301, "QO_AT_ERR_FILE", nullptr},
    {M::Places, 3302, "QO_AT_ERR_NO_DATA", nullptr},
    {M::Places, 12300, "QO_SUN_ERR", nullptr},
    {M::Places, 12400, "QO_PL_ERR_NULL", nullptr},
    {M::Places, 12401, "QO_PL_ERR_FILE", nullptr},
    {M::Places, 12405, "QO_PL_ERR_NO_POS", nullptr},
    {M::Places, 12500, "QO_ST_ERR_NULL", nullptr},
    {M::Places, 12501, "QO_ST_ERR_FILE", nullptr},
    // Sensors
    // a sensor file that cannot be read, as the astrodynamics' 1000
    {M::Sensors, 1000, "", nullptr},
    {M::Sensors, 7000, "QO_SN_ERR_NULL", nullptr},
    {M::Sensors, 7002, "QO_SN_ERR_FILE", nullptr},
    {M::Sensors, 7003, "QO_SN_ERR_NOT_LOADED", nullptr},
    {M::Sensors, 7005, "QO_SN_ERR_NO_TYPES", nullptr},
    {M::Sensors, 7006, "QO_SN_ERR_UNKNOWN_TYPE", nullptr},
    {M::Sensors, 7007, "QO_SN_ERR_NO_METHODS", nullptr},
    {M::Sensors, 7008, "QO_SN_ERR_UNKNOWN_METHOD", nullptr},
    {M::Sensors, 7009, "QO_SN_ERR_NO_ATTITUDE", nullptr},
    {M::Sensors, 7010, "QO_SN_ERR_NOT_TARGETED", nullptr},
    // Antenna
    // an external antenna file that cannot be read
    {M::Antenna, 1, "", nullptr},
    {M::Antenna, 2, "QO_ANT_ERR_NULL", nullptr},
    {M::Antenna, 3, "QO_ANT_ERR_NONE", "no pattern file is named"},
    {M::Antenna, 4, "QO_ANT_ERR_UNKNOWN", "the antenna type is not registered"},
    {M::Antenna, 5, "QO_ANT_ERR_EMPTY", nullptr},
    {M::Antenna, 6, "QO_ANT_ERR_OUTSIDE", nullptr},
    {M::Antenna, 7, "QO_ANT_ERR_GRID", nullptr},
    {M::Antenna, 8, "QoAntGfx.cpp:kErrGrid", nullptr},
    // Remote
    {M::Remote, 2013, "QO_RMT_ERR_CNSTR_FILE", nullptr},
    {M::Remote, 5000, "QoApRmtPrefs.cpp:kRmtPrefsNoValues", nullptr},
    {M::Remote, 14006, "QO_RMT_ERR_CONTROL", nullptr},
    {M::Remote, 14007, "QO_RMT_ERR_NOT_ALLOWED", nullptr},
    {M::Remote, 14008, "QO_RMT_ERR_BIND", nullptr},
    {M::Remote, 14009, "QO_RMT_ERR_READ", nullptr},
    {M::Remote, 15001, "QO_RMT_ERR_CNSTR_WORD", nullptr},
    {M::Remote, 15002, "QO_RMT_ERR_CNSTR_MISSING", nullptr},
    {M::Remote, 15003, "QO_RMT_ERR_CNSTR_VALUE", nullptr},
    // Pages
    {M::Pages, 1001, "QoUiScTime.cpp:kScTimeCancelled", nullptr},
    {M::Pages, 3000, "QoUiDescPage.cpp:kNoRecord", nullptr},
    {M::Pages, 5000, "QoUiApPrefs.cpp:kApPrefsNull QO_UI_SCGFX_ERR", nullptr},
    {M::Pages, 9001, "QoUiImgConvt.cpp:kAdrgErr QoUiMapImg.cpp:kAdrgErr", nullptr},
    {M::Pages, 10000, "QO_UI_MAP_ERR", nullptr},
    {M::Pages, 11002, "QO_UI_EXT_ERR_NULL", nullptr},
    {M::Pages, 11090, "QO_UI_WND_DECLINED", nullptr},
    // Catalog
    {M::Catalog, 73, "QO_GD_ONLINE_BUNDLE", nullptr},
    // a null argument, as the astrodynamics' 1000
    {M::Catalog, 1000, "", nullptr},
    {M::Catalog, 1001, "QO_CA_ERR_CANCEL", nullptr},
    // an element set the filter cannot propagate, as SGP4's 1005
    {M::Catalog, 1005, "", nullptr},
    // a database file that cannot be opened, as SGP4's 1006
    {M::Catalog, 1006, "", nullptr},
    // a null argument, as the vehicles' 4000
    {M::Catalog, 4000, "", nullptr},
    {M::Catalog, 5000, "QO_GD_ERR", nullptr},
    {M::Catalog, 5002, "QO_GD_ERR_DUP", nullptr},
    {M::Catalog, 5003, "QO_GD_ERR_TEXT", nullptr},
    {M::Catalog, 5004, "QO_UI_GD_ERR_FIELD", nullptr},
    // Chains
    {M::Chains, 1000, "QO_CH_ERR_ANGLE", nullptr},
    {M::Chains, 4000, "QoChAvailType.cpp:kNullArg", nullptr},
    {M::Chains, 8001, "QO_CH_ERR_TAG", nullptr},
    {M::Chains, 8002, "QO_CH_ERR_VERSION", nullptr},
    {M::Chains, 8003, "QO_CH_ERR_OPEN", nullptr},
    {M::Chains, 8005, "QO_CH_ERR_MEMBERS", nullptr},
    {M::Chains, 8006, "QO_CH_ERR_NOT_MEMBER", nullptr},
    {M::Chains, 8010, "QO_CH_ERR_NULL", nullptr},
    // Comm
    // a null argument
    {M::Comm, 2, "", nullptr},
    // Modulation
    {M::Modulation, 2, "QO_CO_ERR_NULL", nullptr},
    {M::Modulation, 4, "QO_CO_ERR_UNKNOWN", "the modulation is not registered"},
    {M::Modulation, 5, "QO_CO_ERR_EMPTY", nullptr},
    {M::Modulation, 20, "QO_CO_ERR_BAD_TABLE", "the modulation file gives no usable table"},
    // Transmitters
    {M::Transmitters, 2, "QO_XM_ERR_ARG", nullptr},
    {M::Transmitters, 3, "QO_XM_ERR_FILE", "the file cannot be read"},
    {M::Transmitters, 4, "QO_XM_ERR_KIND", "a value the transmitter's kind does not have"},
    {M::Transmitters, 5, "QO_XM_ERR_NO_MODULATION", nullptr},
    // Rf
    {M::Rf, 3, "QO_RF_ERR_NULL", "a required argument is missing"},
    {M::Rf, 4, "QO_RF_ERR_NO_OUT", "there is no place for the answer"},
    {M::Rf, 5, "QO_RF_ERR_DOMAIN", nullptr},
    {M::Rf, 16, "QO_RF_ERR_NOT_FOUND", "the file cannot be opened"},
    {M::Rf, 20, "QO_RF_ERR_TABLE", "a value outside its table, or a bad table size"},
    {M::Rf, 9000, "QO_RF_ERR_ARG", "a required argument is missing"},
    {M::Rf, 9001, "QO_RF_ERR_RANGE", nullptr},
    // Coverage
    {M::Coverage, 9001, "QO_CV_ERR_FILE", "the file cannot be opened"},
    {M::Coverage, 15001, "QO_CV_RMT_WORD", nullptr},
    {M::Coverage, 15002, "QO_CV_RMT_MISSING", nullptr},
    {M::Coverage, 15003, "QO_CV_RMT_VALUE", nullptr},
    {M::Coverage, 31001, "QO_CV_ERR_ARG", nullptr},
    {M::Coverage, 31002, "QO_CV_ERR_RESULT", nullptr},
    {M::Coverage, 31003, "QO_CV_ERR_ASSET", nullptr},
    {M::Coverage, 31004, "QO_CV_ERR_SEED", nullptr},
    {M::Coverage, 31005, "QO_CV_ERR_PTDEFN", nullptr},
    {M::Coverage, 31006, "QO_CV_ERR_MOVABLE", nullptr},
    {M::Coverage, 31007, "QO_CV_ERR_COMPUTE", nullptr},
    {M::Coverage, 31008, "QO_CV_ERR_GRID_SIZE", nullptr},
    // Dis
    {M::Dis, static_cast<QoErr>(-1),
     "QoDISIO.cpp:kFail QO_DIS_ERROR QoDISVehicle.cpp:kFail QO_IO_ERROR", nullptr},
    // Radar
    {M::Radar, 4000, "QO_RDR_ERR_NULL", nullptr},
    {M::Radar, 4001, "QO_RDR_ERR_FILE", nullptr},
    {M::Radar, 4003, "QoRdrDataPrv.cpp:kErrRelation", nullptr},
    {M::Radar, 4004, "QO_RDR_ERR_RANGE", nullptr},
    {M::Radar, 4006, "QO_RDR_ERR_NO_ANTENNA", nullptr},
    {M::Radar, 4007, "QO_RDR_ERR_XMT_LOST", nullptr},
    {M::Radar, 4008, "QO_RDR_ERR_NO_TARGET", nullptr},
    {M::Radar, 5001, "QO_RDR_ERR_XMT_ACCESS", nullptr},
    // RadarRcs
    {M::RadarRcs, 5001, "QO_RDR_ERR_RCS_TABLE", nullptr},
    {M::RadarRcs, 5002, "QO_RDR_ERR_RCS_FILE", nullptr},
    {M::RadarRcs, 5003, "QO_RDR_ERR_RCS_GRID", nullptr},
    // RadarSurv
    {M::RadarSurv, 4003, "QoRdrSurv.cpp:kErrValueType", nullptr},
    // Od
    // an engine input or output that cannot be made
    {M::Od, 1, "", nullptr},
    // a page applied without its value block, as the facilities' 3000
    {M::Od, 3000, "", nullptr},
    // a null or missing input, as the vehicles' 4000
    {M::Od, 4000, "", nullptr},
    // a page with no orbit state to show, as the vehicles' 4010
    {M::Od, 4010, "", nullptr},
};

// Where a source's codes come from. A post quotes either its source file with folders or a
// bare name; so the catalogue places a source by, in this order: the file's own name (the
// files whose codes are not their folder's), its folders, and the family prefix of a bare
// name. A module's reason stands for a code only where no other meaning of the value is
// raised: the files that raise a value in two meanings (math/, time/: QoUtScalar raises the
// core's 20 and its own) stay the core's.
struct Place {
  const char* key;
  QoErrModule module;
};

const Place kByFile[] = {
    {"QoUtOnline", M::Online},     {"QoUtUnitsCatalog", M::Numbers},
    {"QoUtVerify", M::Numbers},    {"QoUtUnits", M::Units},
    {"QoUtConvRate", M::Units},    {"QoUnits", M::Units},
    {"QoUtDateText", M::DateText}, {"QoUtDate", M::Dates},
    {"QoUtCompress", M::Math},     {"QoUtTimeGrid", M::Math},
    {"QoUtAnim", M::App},          {"QoApAutoSv", M::AutoSave},
    {"QoAsJpl", M::Ephemeris},     {"QoAsMSGP4", M::Sgp4},
    {"QoAsConvElm", M::Orbits},    {"QoAsOrbitRel", M::Orbits},
    {"QoVeVorl", M::Vorl},         {"QoVorl", M::Vorl},
    {"QoDbDted", M::Terrain},      {"QoUiDtedFl", M::Terrain},
    {"QoCoMod", M::Modulation},    {"QoXmtr", M::Transmitters},
    {"QoRdrRcs", M::RadarRcs},     {"QoRdrSurv", M::RadarSurv},
};

// Folders from the source root; the terrain folder wherever it lies.
const Place kByFolder[] = {
    {"src/core/", M::Core},
    {"src/units/", M::Units},
    {"src/app/", M::App},
    {"src/astro/bodies/", M::Bodies},
    {"src/astro/orbits/", M::Orbits},
    {"src/astro/geometry/", M::Geometry},
    {"src/astro/propagators/", M::Propagators},
    {"src/astro/propagators/vorl/", M::Vorl},
    {"terrain/", M::Terrain},
    {"src/graphics/", M::Graphics},
    {"src/maps/", M::Maps},
    {"src/reports/", M::Reports},
    {"src/objects/scenario/", M::Scenario},
    {"src/objects/common/", M::ObjectsCommon},
    {"src/objects/vehicles/", M::Vehicles},
    {"src/objects/access/", M::Access},
    {"src/objects/places/", M::Places},
    {"src/objects/sensors/", M::Sensors},
    {"src/objects/antenna/", M::Antenna},
    {"src/remote/", M::Remote},
    {"src/pages/", M::Pages},
    {"src/shell/", M::Pages},
    {"src/addons/catalog/", M::Catalog},
    {"src/addons/chains/", M::Chains},
    {"src/addons/comm/", M::Comm},
    {"src/addons/comm/rf/", M::Rf},
    {"src/addons/coverage/", M::Coverage},
    {"src/addons/dis/", M::Dis},
    {"src/addons/radar/", M::Radar},
    {"src/addons/od/", M::Od},
};

// Name prefixes of the classes and libraries, for a post that quotes a bare name.
const Place kByFamily[] = {
    {"QoAsCb", M::Bodies},       {"QoAsCB", M::Bodies},
    {"QoAsCentBody", M::Bodies}, {"QoAs", M::Geometry},
    {"QoVe", M::Vehicles},       {"QoMS", M::Vehicles},
    {"QoIv", M::Access},         {"QoInview", M::Access},
    {"QoGx", M::Graphics},       {"QoRp", M::Reports},
    {"QoSn", M::Sensors},        {"QoFa", M::Places},
    {"QoAt", M::Places},         {"QoPl", M::Places},
    {"QoSt", M::Places},         {"QoSun", M::Places},
    {"QoScen", M::Scenario},     {"QoScGfx", M::Scenario},
    {"QoScAnim", M::Scenario},   {"QoGenDb", M::ObjectsCommon},
    {"QoAnt", M::Antenna},       {"QoUi", M::Pages},
    {"QoCv", M::Coverage},       {"QoCov", M::Coverage},
    {"QoFm", M::Coverage},       {"QoFom", M::Coverage},
    {"QoCh", M::Chains},         {"QoRf", M::Rf},
    {"QoCo", M::Comm},           {"QoRcvr", M::Transmitters},
    {"QoGd", M::Catalog},        {"QoCa", M::Catalog},
    {"QoDIS", M::Dis},           {"QoRdr", M::Radar},
    {"QoRmt", M::Remote},        {"QoPyx", M::App},
    {"QoApp", M::App},
};

// The longest key of the list that the text starts with, or null.
const Place* LongestPrefix(const Place* begin, const Place* end, std::string_view text) {
  const Place* best = nullptr;
  size_t bestLen = 0;
  for (const Place* p = begin; p != end; ++p) {
    size_t n = std::strlen(p->key);
    if (n > bestLen && text.substr(0, n) == p->key) best = p, bestLen = n;
  }
  return best;
}

}  // namespace

const QoTErrorEntry* QoUtErrorCatalog(size_t& count) {
  count = std::size(kCatalog);
  return kCatalog;
}

const char* QoUtErrorModuleName(QoErrModule module) {
  size_t i = static_cast<size_t>(module);
  return i < std::size(kModuleNames) ? kModuleNames[i] : "(unknown module)";
}

const QoTErrorEntry* QoUtErrorFind(QoErrModule module, QoErr code) {
  for (const QoTErrorEntry& e : kCatalog)
    if (e.module == module && e.code == code) return &e;
  return nullptr;
}

const char* QoUtErrorText(QoErrModule module, QoErr code) {
  const QoTErrorEntry* e = QoUtErrorFind(module, code);
  if (!e && module != QoErrModule::Core) e = QoUtErrorFind(QoErrModule::Core, code);
  return e ? e->text : nullptr;
}

QoErrModule QoUtErrorModuleOf(const char* source) {
  if (!source || !*source) return QoErrModule::Core;
  std::string_view path(source);
  size_t slash = path.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const Place* p = LongestPrefix(std::begin(kByFile), std::end(kByFile), base))
    return p->module;
  if (slash != std::string_view::npos) {
    // the folder rule that names the folders nearest the file, as whole folder names
    std::string dirs(path.substr(0, slash + 1));
    for (char& c : dirs)
      if (c == '\\') c = '/';
    const Place* best = nullptr;
    size_t bestEnd = 0, bestLen = 0;
    for (const Place& p : kByFolder) {
      const std::string_view key(p.key);
      for (size_t at = dirs.find(key); at != std::string::npos; at = dirs.find(key, at + 1)) {
        if (at > 0 && dirs[at - 1] != '/') continue;
        const size_t end = at + key.size();
        if (end > bestEnd || (end == bestEnd && key.size() > bestLen))
          best = &p, bestEnd = end, bestLen = key.size();
      }
    }
    if (best) return best->module;
  }
  if (const Place* p = LongestPrefix(std::begin(kByFamily), std::end(kByFamily), base))
    return p->module;
  return QoErrModule::Core;
}

const char* QoUtErrorTextOf(const char* source, QoErr code) {
  return QoUtErrorText(QoUtErrorModuleOf(source), code);
}
