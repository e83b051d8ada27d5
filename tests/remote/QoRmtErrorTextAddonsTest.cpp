// The refusals of add-ons, application, graphics, maps, pages, remote, reports, an area of the
// table of errors a user meets through commands (RmtErrorTexts.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RmtErrorTexts.h"
#include "remote/QoRmtSettings.h"

namespace rmt_error_texts {

namespace {

using M = QoErrModule;

// Builds the objects and files that the commands in AddonsRows name, so it has to run before them.
// Facility f and satellite s must already be there, since the first command hangs a receiver and a
// radar under them. A failed ASSERT_EQ leaves only this function, with the rest of the set-up not
// done.
void AddonsSetUp(ErrorTexts& t) {
  ASSERT_EQ(t.Cmd("NEW / */Facility/f/Receiver rx\nNEW / */Satellite/s/Radar sr\n"
                  "NEW / */Chain ch\nNEW / */CoverageDefinition cv2\n"),
            "");
  // This has a version line but no interval block, so the INTERVALS INCLUDE row gets as far as
  // reading the file and is refused with 2013 and its path.
  t.Write("noblock.int", "pyx.v.4.0\n# no block here\n");
  // A region file that stops after its version line: it can be opened but gives CUSTOM REGION
  // nothing to use, which the row expects as 15003.
  t.Write("empty.rg", "pyx.v.4.0\n");
  // This file exists but holds no database. It gives code 5000, where none.sd, which is not
  // written here, gives 1006; creating a none.sd would lose that second case.
  t.Write("nogd.sd", "junk\n");
  // Without the version line the other files start with, LOAD of this chain is expected to stop
  // with 8002.
  t.Write("badver.c", "junk\n");
  // a fine grid over a narrow band, that would be too large over the globe
  ASSERT_EQ(t.Cmd("NEW / */CoverageDefinition cv3\nCOVGRID */CoverageDefinition/cv3 DEFINITION "
                  "LATBOUNDS 0 1\nCOVGRID */CoverageDefinition/cv3 RESOLUTION LATLON 0.04\n"),
            "");
  // the report styles of the satellite: one that reads, one that does not
  const std::string styles = t.dir + "/../PyxData/Styles/Satellite";
  // The folder lies beside t.dir, not in it. It must exist before the copy and the two style files
  // written below, and the call does no harm if it is already there.
  std::filesystem::create_directories(styles);
  // The tests work on a copy, so the shipped style is left untouched. Called without options,
  // copy_file throws if the target exists, so this set-up can run only once for a given folder.
  std::filesystem::copy_file(
      std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Satellite/Fixed_Position.rst",
      styles + "/Fixed_Position.rst");
  // Write takes names relative to t.dir, so this path ends in the same folder as styles. Because
  // the file is found but cannot be read as a style, the row expects 11001, not the 11006 of a
  // name with no file.
  t.Write("../PyxData/Styles/Satellite/Broken.rst", "this is no style\n");
  // a style that declares the time a text, where its provider gives a number
  std::ifstream in(styles + "/Fixed_Position.rst", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function named typed. If the copy could not be opened the string is empty, and the
  // replace calls below throw out_of_range, as find returns npos.
  std::string typed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 14 is the length of "Fixed Position"; a different search text needs its own count. Only the
  // first match is changed, and the text becomes 9 characters shorter, so later positions have to
  // be searched for again.
  typed.replace(typed.find("Fixed Position"), 14, "Typed");
  // The 11 characters are the 8 of DataType, two tabs and the digit. Only the first such entry
  // changes from 0 to 2, so the time must stay the first column of that type in the shipped style
  // for this case to hold.
  typed.replace(typed.find("DataType\t\t0"), 11, "DataType\t\t2");
  // The file name and the name put inside the text are both Typed, the name the GETREPORT row asks
  // for.
  t.Write("../PyxData/Styles/Satellite/Typed.rst", typed);
  // Satellite p gets a real path so that its report reaches the type check and meets 11007.
  // Satellite s is given no state here, and its report with a good style is expected to stop
  // earlier, at 11000. The orbit is an ordinary one: 7000000 * (1 - 0.01) = 6930000 m at its
  // lowest, outside the Earth.
  ASSERT_EQ(t.Cmd("NEW / */Satellite p\nSETSTATECLASSICAL */Satellite/p TwoBody \"1 Jul 2007 "
                  "12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 J2000 \"1 Jul 2007 12:00:00.00\" "
                  "7000000 0.01 45 0 0 0\n"),
            "");
  // A child needs its parent, so this must follow the first command, which makes cv2. The
  // SETXMPROPS row uses tx to try a modulation of no known name.
  ASSERT_EQ(
      t.Cmd(
          "NEW / */Satellite/s/Transmitter tx\nNEW / */CoverageDefinition/cv2/FigureOfMerit fm\n"),
      "");
}

// Each row holds a command, the module and code expected, and a piece of text the refusal must
// name. Module and code count together: 15001 appears under both Remote and Coverage. The folder
// is a parameter because file paths are known only when the test runs.
std::vector<Row> AddonsRows(const std::string& dir) {
  const std::string sc = kScPath;
  // Most commands are wrong in one place, so that the intended check answers: MINELEVATION with
  // junk gives 15003, with no value 15002, and an unknown word 15001. The GLOBAL row relies on the
  // 0.04 step set for cv3: latitudes 0 to 1 make 25 steps, the globe's 180 degrees make 4500, so
  // the same step gives 180 times the grid.
  return {
      {"SETCONSTRAINT */Facility/f MINELEVATION junk", M::Remote, 15003, "junk"},
      {"SETCONSTRAINT */Facility/f NOSUCHWORD 1", M::Remote, 15001, "NOSUCHWORD"},
      {"SETCONSTRAINT */Facility/f MINELEVATION", M::Remote, 15002, "MINELEVATION"},
      {"SETCONSTRAINT */Facility/f/Receiver/rx MINEBNO junk", M::Remote, 15003, "junk"},
      {"SETCONSTRAINT */Satellite/s/Radar/sr MINSINGLEPULSE junk", M::Remote, 15003, "junk"},
      {"SETCONSTRAINT */Facility/f INTERVALS INCLUDE " + dir + "/noblock.int", M::Remote, 2013,
       dir + "/noblock.int"},
      {"ZEPCONTROL / FROBNICATE", M::Remote, 14006, "FROBNICATE"},
      {"ZEPCONTROL /x ACKON", M::Remote, 14006, "'/x'"},
      {"ZEPCONTROL / DISCONNECT now", M::Remote, 14006, "'now'"},
      {"REPORT */Satellite/s EXPORT \"No Such Style\" " + dir + "/x.csv", M::Reports, 11006,
       "No Such Style"},
      {"GETREPORT */Satellite/s \"No Such Style\"", M::Reports, 11006, "No Such Style"},
      {"GETREPORT */Satellite/s \"Broken\"", M::Reports, 11001, "Broken"},
      {"GETREPORT */Satellite/s \"Fixed Position\"", M::Reports, 11000, "Fixed Position"},
      {"GETREPORT */Satellite/p \"Typed\"", M::Reports, 11007, sc + "/Satellite/p"},
      {"GETREPORT */Facility/f \"Anything\"", M::Reports, 11004, "Anything"},
      {"LOAD / */Chain " + dir + "/badver.c", M::Chains, 8002, dir + "/badver.c"},
      {"REMOVEOBJECT */Chain/ch */Satellite/s", M::Chains, 8006, "Satellite/s"},
      {"ADDOBJECT */Chain/ch */Satellite/nosuch", M::Chains, 8006, "nosuch"},
      {"COVGRID */CoverageDefinition/cv2 DEFINITION LATBOUNDS x 60", M::Coverage, 15001, "'x'"},
      {"COVGRID */CoverageDefinition/cv2 DEFINITION LATBOUNDS", M::Coverage, 15002, "minimum"},
      {"COVGRID */CoverageDefinition/cv2 DEFINITION CUSTOM REGION " + dir + "/empty.rg",
       M::Coverage, 15003, dir + "/empty.rg"},
      {"COVGRID */CoverageDefinition/cv3 DEFINITION GLOBAL", M::Coverage, 31008, "GLOBAL"},
      {"COVGRID */CoverageDefinition/cv2 POINTDEF Facility Facility/nobody", M::Coverage, 31004,
       "Facility/nobody"},
      {"ASSIGNASSET */CoverageDefinition/cv2 */Satellite/nosuch", M::Coverage, 31003, "nosuch"},
      {"SETXMPROPS */Satellite/s/Transmitter/tx SOURCE SIMPLE 8.2 10 1000 NOSUCHMOD", M::Modulation,
       4, "NOSUCHMOD"},
      {"SETRDRSEARCHTRACK */Satellite/s/Radar/sr FIXEDPRF GAINFILE " + dir + "/none.gain", M::Radar,
       4001, dir + "/none.gain"},
      {"SETRDROPTIONS */Satellite/s/Radar/sr NOISETEMP ON " + dir + "/none.noise", M::Radar, 4001,
       dir + "/none.noise"},
      {"SETRCOPTIONS */Facility/f/Receiver/rx NOISETEMP ON " + dir + "/none.noise", M::Rf, 16,
       dir + "/none.noise"},
      {"SETRDRDEFN */Satellite/s/Radar/sr BISTATIC */Facility/f", M::Radar, 4007,
       sc + "/Facility/f"},
      {"SETSTATECLASSICAL */Satellite/s KELM junk", M::Od, 1, "Invalid or Missing Parameter"},
      {"SETSTATECLASSICAL */Satellite/s KELM \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" "
       "60 "
       "J2000 \"1 Jul 2007 12:00:00.00\" x 0.01 45 0 0 0",
       M::Od, 1, "x"},
      {"SETKAZDATABASE */Satellite/s " + dir + "/none.sd", M::Catalog, 1006, dir + "/none.sd"},
      {"SETKAZDATABASE */Satellite/s " + dir + "/nogd.sd", M::Catalog, 5000, dir + "/nogd.sd"},
      {"CLOSEAPPROACH * */Facility/f RANGE 1000", M::Catalog, 1000, sc + "/Facility/f"},
      {"OLDCLOSEAPPROACH * x x */Facility/f 1000", M::Catalog, 1000, sc + "/Facility/f"},
      {"CLOSEAPPROACH */Satellite/s RANGE 0", M::Catalog, 1000, "'0'"},
      {"CLOSEAPPROACH */Satellite/s RANGE 1000", M::Catalog, 1000, sc + "/Satellite/s"},
  };
}

// The codes of the area's modules that no command can meet, and why.
std::vector<Unmet> AddonsUnmet() {
  const char* kWindowMenus = "window only: the menu bar and the start-up menus";
  // Three AutoSave codes share this reason; 14004 has its own, as it depends on the user's answer
  // in the dialog.
  const char* kAutoSave =
      "window only: the auto-save timer of a run with windows and the recovery it offers at "
      "start-up; no command starts either";
  // Used for the Pages codes that belong to no single window; those of the map page and the like
  // say so themselves.
  const char* kPages = "window only: the object property pages and their dialogs";
  const char* kNull = "internal check: a routine called without its record or argument";
  // An entry is known by module and code together, as 14000 stands under both App and AutoSave. A
  // code that a command comes to meet belongs in AddonsRows instead. Some reasons name a test,
  // such as the one for Remote 14007, and must follow if that test is renamed. The casts are there
  // because a negative constant in braces does not convert to an unsigned type by itself.
  return {
      {M::App, 1, kWindowMenus},
      {M::App, 28, "no site raises it"},
      {M::App, 4000,
       "the latitude-bounds chain availability, registered only when CHAINS30 is set (start-up "
       "skips it otherwise); the chain checks its ends are vehicles first"},
      {M::App, 7000, "internal check: the sensor settings read without a preferences stream"},
      {M::App, 13000, kNull},
      {M::App, 13001,
       "start-up: the command port out of range, which the command line (-p) refuses first"},
      {M::App, 13003,
       "start-up: the high-resolution maps are missing; the start-up step says so and goes on "
       "with the others, no command is refused"},
      {M::App, 13004, "start-up: a propagator registered twice (internal check)"},
      {M::App, 14000, "internal check: the Application's folder asked before start-up sets it"},
      {M::App, 14001, kNull},
      {M::App, 14003,
       "the preferences file is written by the preferences window and at the end of a run; no "
       "command saves it (SAVE of the Application is refused before)"},
      {M::App, static_cast<QoErr>(-1), kWindowMenus},
      {M::AutoSave, 14000, kAutoSave},
      {M::AutoSave, 14001, kAutoSave},
      {M::AutoSave, 14003, kAutoSave},
      {M::AutoSave, 14004, "window only: the user declines the recovery in its dialog"},
      {M::Graphics, 10000,
       "window only: a map window's images and printing (IMAGE and PRINT need a map window)"},
      {M::Graphics, 10005, "window only: a window's picture saved from its menu"},
      {M::Maps, 9000, "window only: the raster product backgrounds a map window reads"},
      {M::Maps, 9001, "window only: the raster product backgrounds a map window reads"},
      {M::Maps, 10000,
       "internal check: a map layer drawn without a value or with too many steps; the layers a "
       "command draws give both"},
      {M::Maps, 10002, "internal check: a map resolution of no known name"},
      {M::Maps, 10003, "internal check: a point the map projection cannot take back"},
      {M::Reports, 1,
       "window only: a report shown in a report window waits for its post-processor; files "
       "saved by a command start it and do not wait"},
      {M::Reports, 1001, "window only: the user cancels the report in its progress window"},
      {M::Reports, 10000, "start-up: a data-provider group registered without a name"},
      {M::Remote, 5000, "window only: the remote-command preferences page"},
      {M::Remote, 14007,
       "met by ErrorTexts.AddonsACommandFileWithEverySlotHeldNamesTheRemoteText, the table's "
       "slots made as many as the connections that hold them"},
      {M::Remote, 14008, "start-up: the listening port cannot be bound (pyx -p)"},
      {M::Remote, 14009, "a socket read fails under a connected peer; no command causes it"},
      {M::Pages, 1001, kPages},
      {M::Pages, 3000, kPages},
      {M::Pages, 5000, kPages},
      {M::Pages, 9001, "window only: the map page's ADRG files"},
      {M::Pages, 10000, "window only: the map page"},
      {M::Pages, 11002, kPages},
      {M::Pages, 11090, "window only: a window the user was told cannot open"},
      {M::Catalog, 73, "window only: the online database update"},
      {M::Catalog, 1001, "window only: the close-approach progress window's Cancel"},
      {M::Catalog, 1005, "no site raises it (the propagation failure is the SGP4 module's)"},
      {M::Catalog, 4000,
       "a database satellite whose state cannot be computed is passed over by the search, "
       "which goes on; nothing is refused"},
      {M::Catalog, 5002, "start-up: a database registered twice (internal check)"},
      {M::Catalog, 5003, "window only: the database browser and its queries"},
      {M::Catalog, 5004, "window only: the database browser's fields"},
      {M::Chains, 1000, "internal check: the angle between links asked without its objects"},
      {M::Chains, 4000, "start-up: a chain availability type registered without its functions"},
      {M::Chains, 8001, "internal check: a chain record without its tag"},
      {M::Chains, 8005,
       "the chain commands answer a chain of fewer than two members with no accesses (a count "
       "of 0), as their replies say"},
      {M::Chains, 8010, "internal check: a chain block read without its stream or record"},
      {M::Comm, 2,
       "internal check: a constellation's link data asked of an object that is no chain"},
      {M::Modulation, 2, kNull},
      {M::Modulation, 5,
       "start-up registers the modulations; a negative ratio is an internal check of the "
       "bit-error computation"},
      {M::Modulation, 20,
       "the modulation files are read at start-up, which reports the step and goes on"},
      {M::Transmitters, 2, kNull},
      {M::Transmitters, 4,
       "internal check: a value asked of a transmitter kind that has none; the commands set "
       "only the values of the kind"},
      {M::Transmitters, 5,
       "SETXMPROPS refuses an unknown modulation before a transmitter can lose it; a transmitter "
       "file naming one loads without it, and a link report over it is refused with this code "
       "(the comm program's ARelayedHopWithoutABandwidthIsNamedNotPrintedAsZeros)"},
      {M::Rf, 3, "the rain and environment tables are read at start-up (internal check)"},
      {M::Rf, 4, "no site raises it"},
      {M::Rf, 5, "no site raises it"},
      {M::Rf, 20, "the rain tables are read at start-up, which reports the step"},
      {M::Rf, 9000, kNull},
      {M::Rf, 9001,
       "internal check: the free-space loss of a non-positive range or frequency; the commands "
       "refuse such frequencies and paths"},
      {M::Coverage, 31002, "internal check: no place for the result"},
      {M::Coverage, 31005,
       "COVGRID POINTDEF refuses an unknown class by the command layer's code first"},
      {M::Coverage, 31006, "internal check: a seed copied without its movable object"},
      {M::Coverage, 31007,
       "an asset whose accesses fail during COMPUTEACCESSES: the assets the commands accept all "
       "compute"},
      {M::Dis, static_cast<QoErr>(-1),
       "only from a peer over DIS: the DIS socket and its environment"},
      {M::Radar, 4000, kNull},
      {M::Radar, 4003, "internal check: a relation of pulse values given both or neither"},
      {M::Radar, 4004,
       "a radar and its target closer than 0.1 m: the report or access leaves the point out"},
      {M::Radar, 4006,
       "posted while a radar file whose antenna block names no known type loads; the load goes "
       "on without an antenna and is acknowledged, so no command is refused"},
      {M::Radar, 4008, "internal check: a target not in the radar's list of its computations"},
      {M::Radar, 5001,
       "a bistatic transmitter's access that gives nothing: the access is computed empty"},
      {M::RadarRcs, 5001,
       "a cross-section file that cannot be read is posted while its object's file loads; the "
       "load goes on with a constant cross-section, so no command is refused"},
      {M::RadarRcs, 5002,
       "read only for a cross-section table named in an object file, whose load goes on (see "
       "5001)"},
      {M::RadarRcs, 5003, "read only for a cross-section table named in an object file (5001)"},
      {M::RadarSurv, 4003,
       "internal check: a surveillance criterion of a value type the registry never gives"},
      {M::Od, 3000, "window only: the orbit-determination pages"},
      {M::Od, 4000,
       "internal check: a KELM routine without its record; PERFORMOD and RUNTDF answer a run "
       "without its inputs in the run's own words"},
      {M::Od, 4010, "window only: the orbit-determination satellite page's state"},
  };
}

}  // namespace

// Stands outside the unnamed namespace, so other files can link to it, while the three functions
// it hands over stay private to this one.
Area AddonsArea() {
  // The functions are passed, not called, so nothing is built until the area is run. Every module
  // used in AddonsRows or AddonsUnmet is in this list; a row for a further module needs that
  // module added here.
  return {"addons",
          {M::App, M::AutoSave, M::Graphics, M::Maps, M::Reports, M::Remote, M::Pages, M::Catalog,
           M::Chains, M::Comm, M::Modulation, M::Transmitters, M::Rf, M::Coverage, M::Dis, M::Radar,
           M::RadarRcs, M::RadarSurv, M::Od},
          AddonsSetUp,
          AddonsRows,
          AddonsUnmet};
}

// Passing the fixture itself lets the set-up and the rows share one folder and one set of objects.
TEST_F(ErrorTexts, AddonsRefusalsNameTheirModulesText) { RunArea(*this, AddonsArea()); }

// IPCFILE while the connections hold every slot of the table (Ipc MaxConnections): refused in
// the remote layer's words, the file named, and the slots left as they were.
TEST_F(ErrorTexts, AddonsACommandFileWithEverySlotHeldNamesTheRemoteText) {
  // The command in the file is a valid one, so its content cannot be the cause of the refusal, and
  // facility h would appear if it were run.
  Write("more.cmd", "NEW / */Facility h\n");
  QoTRmhInfo* r = rmh;  // the settings the program's connections are counted against
  // Stops the test here on a null pointer, before the lines below read and write through it.
  ASSERT_NE(r, nullptr);
  // Kept so that the real limit can be put back after the refused command.
  const int32_t slots = r->maxConnections;
  // Lowers the limit to the count instead of opening connections up to it. With a count of 1 the
  // limit becomes 1, and the slot IPCFILE asks for would be a second.
  r->maxConnections = r->rmhField1;
  const std::string cmd = "IPCFILE / " + dir + "/more.cmd";
  // The command has to run while the limit is lowered. A failed check inside Expect returns to
  // this test, so the limit is still restored on the next line.
  Expect({cmd, QoErrModule::Remote, 14007, dir + "/more.cmd"}, Run(cmd));
  // Restored before the next command, so that the check below runs under the program's normal
  // limit.
  r->maxConnections = slots;
  // A 1 in the reply would mean that h exists; its absence shows that the refused file was not run
  // even in part.
  EXPECT_EQ(Cmd("DOESOBJEXIST */Facility/h\n").find('1'), std::string::npos);
}

}  // namespace rmt_error_texts
