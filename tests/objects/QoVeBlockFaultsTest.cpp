// Values of the propagator blocks of a vehicle file that are none, read by the vehicle's LOAD:
// each is said in one post naming the file, its line, the keyword and the value, the field
// keeps its value, and the same file with a good value loads without a word.
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeRocket.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "objects/vehicles/paths/QoVeVorl.h"

using namespace vetest;

namespace {

// The tests here write a vehicle file, load it through the class's LOAD and then look at what was
// posted. The fixture adds what that needs on top of the tree: the propagator rows in the
// Application, and helpers that pick the refusals out of everything else that was said.
class BlockFaults : public VehicleTree {
 protected:
  // The base SetUp has to run first. The row list is rebuilt after it, from what
  // QoVePropagatorRows() holds once the tree stands, so that a propagator named in a file can be
  // found.
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    // the Application answers the rows as they stand now
    QoUtListDeleteShallow(TheApp().rows, err);
    // The list gets QoUtListNoFree because it holds pointers to rows that QoVePropagatorRows()
    // owns. Freeing its entries would free memory that belongs to the registry. The const_cast
    // below only satisfies the untyped list.
    TheApp().rows = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const QoTPropagator& r : QoVePropagatorRows())
      QoUtListAddEntry(const_cast<QoTPropagator*>(&r), TheApp().rows, err);
  }
  BlockFaults()
      : VehicleTree({QoVeRegisterMsgp4Rows, QoVeRegisterDeadReckonRow, QoVeRegisterLaunchRows,
                     QoVeRegisterTolvikRow, QoVeRegisterGtArcRow, QoVeRegisterVorlRow}) {}
  // Posts and messages that say a value of a file is none.
  static std::vector<std::string> Refusals() {
    // The result is gathered from two channels, first the posts and then the messages. A fault
    // reported through both would therefore count twice and break the test's demand for a single
    // one.
    std::vector<std::string> out;
    for (const auto& p : pyxtest::Posts())
      if (p.text.find(" is no ") != std::string::npos) out.push_back(p.text);
    // Messages are matched on a second wording as well. The switch keywords answer with the
    // choices they accept, as in "UseDrag takes On, Off, Yes, No, True or False", which does not
    // contain " is no ".
    for (const auto& m : Messages())
      if (m.find(" is no ") != std::string::npos || m.find(" takes ") != std::string::npos)
        out.push_back(m);
    return out;
  }
  // Used for failure output, one refusal to a line, so that a wrong count shows which texts were
  // found.
  static std::string Joined(const std::vector<std::string>& v) {
    std::string t;
    for (const auto& s : v) t += s + "\n";
    return t;
  }
};

// A good propagator block as data. The strings in `lines` are written to the file one per line, so
// an index into `lines` is also an offset from the block's first file line.
struct Block {
  const char* cls;
  const char* prop;
  std::vector<std::string> lines;
  // When set, `lines` hold sub-blocks such as Interval or PassDefn, and the propagator block of
  // `inner` follows them in the file. Its own lines are then written unchanged.
  const struct Block* inner = nullptr;  // set: `lines` are sub-blocks of the path before it
};

// The cases address these strings by 0-based index: 7 is BStar, 14 is MeanMotion, and 18 and 19
// are the two element lines after the TLE keyword. Inserting a string in the middle shifts the
// indices used in kCases.
const Block kMsgp4{"Satellite",
                   "MSGP4",
                   {"    SSCNumber           25544",
                    "    StartTime           1 Jul 2007 12:00:00.000",
                    "    StopTime            1 Jul 2007 13:00:00.000",
                    "    EpochTime           07182.500000000",
                    "    MeanMotionDot       0.000123456",
                    "    MotionDotDot        0.000000e+00",
                    "    IEXP                0",
                    "    BStar               1.234560e-04",
                    "    IBEXP               -3",
                    "    Inclination         51.64160",
                    "    RightAscenOfNode    100.00000",
                    "    Eccentricity        0.000123400000",
                    "    ArgOfPerigee        10.00000",
                    "    MeanAnomaly         350.00000",
                    "    MeanMotion          15.123456789",
                    "    TimeStep            60.000000",
                    "    SwitchMethod        0",
                    "    TLE",
                    "1 25544U 98067A   07182.50000000  .00012346  00000-0  12346-3 0  9990",
                    "2 25544  51.6416 100.0000 0001234  10.0000 350.0000 15.12345679 12345"}};
// Some source rows here hold two strings, so count strings and not rows: index 4 is MaxEntries, 8
// is the Epoch inside the DeadReckoning sub-block and 9 is its Position.
const Block kDeadReckon{
    "Ship",
    "DeadReckon",
    {"    StartTime           1 Jul 2007 12:00:00.000",
     "    StopTime            1 Jul 2007 12:01:00.000", "    TimeStep            10",
     "    TimeConstant        2.5", "    MaxEntries          7",
     "    ScenarioEpoch       1 Jul 2007 12:00:00.000", "    Begin DeadReckoning",
     "        Algorithm 2", "        Epoch 0.5", "        Position 6378137.25 1.5 -2.125",
     "        Velocity 100 0.1 0.01", "        EulerAngles 0.1 0.2 0.3", "    End DeadReckoning"}};
const Block kRocket{
    "Missile",
    "Rocket",
    {"    LaunchTime          1 Jul 2007 12:00:00.000", "    LaunchLatitude      28.5",
     "    LaunchLongitude     -80.6", "    LaunchAltitude      0", "    ImpactLatitude      30",
     "    ImpactLongitude     -70", "    ImpactAltitude      0", "    Granularity         60",
     "    LaunchType          0"}};
const Block kAscent{
    "LaunchVehicle",
    "SimpleAscent",
    {"    LaunchTime          1 Jul 2007 12:00:00.000",
     "    BurnoutTime         1 Jul 2007 12:10:00.000", "    LaunchLatitude      28.5",
     "    LaunchLongitude     -80.6", "    LaunchAltitude      0", "    BurnoutLatitude     29",
     "    BurnoutLongitude    -75", "    BurnoutAltitude     300000",
     "    BurnoutVelocity     7500", "    Granularity         60"}};
// UseDrag at index 7 is a switch and MaxDegree at index 8 a whole number, so this block covers
// both kinds of refusal besides the plain numbers and dates.
const Block kTolvik{
    "Satellite",
    "TOLVIK",
    {"    EphemEpoch          1 Jul 2007 12:00:00.000",
     "    StartTime           1 Jul 2007 12:00:00.000",
     "    StopTime            1 Jul 2007 18:00:00.000",
     "    SemiMajorAxis       7.078137000000e+06", "    Eccentricity        1.000000000000e-03",
     "    Inclination         9.870000000000e+01", "    TimeStep            3600.000000",
     "    UseDrag             Yes", "    MaxDegree           4", "    MaxOrder            0",
     "    SizeShapeType       SMAEcc"}};
// The waypoint rows carry no keyword. In the row at index 6 the second number is the latitude,
// which is why the case that puts nan there expects a text naming the latitude.
const Block kGreatArc{
    "Aircraft",
    "GreatArc",
    {"        Method              DetTimeFromVelAcc",
     "        TimeOfFirstWaypoint 1 Jul 2007 12:00:00.000",
     "        ArcGranularity      5.000000000000e-01", "        NumberOfWaypoints   2",
     "        BEGIN Waypoints", "        0 10.125 20.0625 100 50 0",
     "        600 11.5 21.25 200 60 0", "        END Waypoints"}};

// F10.7 at index 10 is read as a whole number, so 150.5 is refused although it is a sound decimal.
// Y at index 4 is an ordinary real, and its case uses 1e999, which overflows a double.
const Block kVorl{
    "Satellite",
    "VORL",
    {"    EphemEpoch          1 Jul 2007 12:00:00.000",
     "    StartTime           1 Jul 2007 12:00:00.000",
     "    StopTime            1 Jul 2007 12:10:00.000", "    X                   7.0e6",
     "    Y                   0", "    Z                   0", "    VX                  0",
     "    VY                  7.5e3", "    VZ                  0", "    MaxDegree           2",
     "    F10.7               150", "    Kp                  3", "    UseDrag             No",
     "    TimeStep            60"}};

// The path's sub-blocks before the MSGP4 block of a satellite.
const Block kPathBlocks{
    "Satellite",
    "MSGP4",
    {"    BEGIN Interval", "         StartTime            1 Jul 2007 12:00:00.000",
     "         StopTime             1 Jul 2007 13:00:00.000", "    END Interval",
     "    BEGIN TLESelection", "         MaxTLE               5",
     "        OnlineStart               1 Jul 2007 12:00:00.000", "    END TLESelection",
     "    BEGIN PassDefn", "        Latitude 0", "        FirstPass 1", "    END PassDefn"},
    &kMsgp4};

// The vehicle file of a block, its lines numbered from the file's first line.
std::string FileText(const Block& b, const std::vector<std::string>& lines, int* firstLine) {
  // The head is built apart from the rest because its newlines are counted to find where the
  // block's lines begin.
  std::string head = std::string("pyx.v.4.0\n\nBEGIN ") + b.cls +
                     "\n\nName\t\tv\n\nBEGIN VehiclePath\n" + "\tCentralBody\t\t\t\tEarth\n\n";
  // For sub-blocks the propagator's BEGIN comes after `lines`, so it must stay out of the counted
  // head. The head has 11 newlines with this line and 9 without, which makes firstLine 12 for a
  // plain block and 10 for kPathBlocks.
  if (!b.inner) head += "    BEGIN " + std::string(b.prop) + "\n\n";
  *firstLine = 1 + static_cast<int>(std::count(head.begin(), head.end(), '\n'));
  std::string text = head;
  for (const auto& l : lines) text += l + "\n";
  // The sub-blocks are followed by the complete good propagator block, so a refusal in such a case
  // can come from nothing but the replaced sub-block line.
  if (b.inner) {
    text += "\n    BEGIN " + std::string(b.prop) + "\n\n";
    for (const auto& l : b.inner->lines) text += l + "\n";
  }
  return text + "\n    END " + b.prop + "\n\nEND VehiclePath\n\nEND " + b.cls + "\n";
}

// Runs one bad value per case through a real load. Besides numbers, whole numbers, dates and
// switches, the table has values that parse but are not finite (inf, nan, 1e999) and values with
// trailing rubbish (28.5deg, 1st), which a lenient parser would accept in part.
TEST_F(BlockFaults, EveryBlockSaysAValueThatIsNoneWithItsFileLineAndKeyword) {
  // `said` is a fragment looked for within the refusal, so some entries stop before the part that
  // tells what the field keeps. The file name and line are checked separately.
  const struct {
    const Block* block;
    int line;  // the line of the block replaced, 0-based
    const char* bad;
    const char* said;
  } kCases[] = {
      {&kMsgp4, 7, "    BStar               1.2x-4",
       "BSTAR '1.2x-4' is no number; the value stays 0"},
      {&kMsgp4, 14, "    MeanMotion          inf", "MEANMOTION 'inf' is no finite number"},
      {&kMsgp4, 8, "    IBEXP               -3.5",
       "IBEXP '-3.5' is no whole number; the value stays 0"},
      {&kMsgp4, 1, "    StartTime           32 Jul 2007 12:00:00.000",
       "STARTTIME '32 Jul 2007 12:00:00.000' is no date"},
      {&kMsgp4, 15, "    TimeStep            sixty", "TIMESTEP 'sixty' is no number"},
      {&kMsgp4, 18, "1 25544U 98067A   07182.50000000  .00012346  00000-0  1x346-3 0  9990",
       "TLE line 1: the drag term (BSTAR) \"1x346-3\" (columns 54 to 61) is no mantissa and "
       "exponent"},
      {&kMsgp4, 19, "2 25544  51.6416 100.0000 0001234  10.0000 350.0000 15.1234567x 12345",
       "TLE line 2: the mean motion \"15.1234567x\" (columns 53 to 63) is no number"},
      {&kDeadReckon, 9, "        Position 6378137.25 x -2.125",
       "POSITION value 2 of 3 'x' is no number; the values stay 0 0 0"},
      {&kDeadReckon, 8, "        Epoch nan", "EPOCH 'nan' is no finite number"},
      {&kDeadReckon, 4, "    MaxEntries          7.5", "MAXENTRIES '7.5' is no whole number"},
      {&kDeadReckon, 2, "    TimeStep            1O", "TIMESTEP '1O' is no number"},
      {&kRocket, 1, "    LaunchLatitude      28.5deg", "LAUNCHLATITUDE '28.5deg' is no number"},
      {&kRocket, 8, "    LaunchType          ballistic",
       "LAUNCHTYPE 'ballistic' is no whole number"},
      {&kRocket, 0, "    LaunchTime          noon", "LAUNCHTIME 'noon' is no date"},
      {&kAscent, 8, "    BurnoutVelocity     fast", "BURNOUTVELOCITY 'fast' is no number"},
      {&kAscent, 1, "    BurnoutTime         later", "BURNOUTTIME 'later' is no date"},
      {&kTolvik, 3, "    SemiMajorAxis       7e6x",
       "SEMIMAJORAXIS '7e6x' is no number; the value stays"},
      {&kTolvik, 8, "    MaxDegree           4.5", "MAXDEGREE '4.5' is no whole number"},
      {&kTolvik, 7, "    UseDrag             Maybe",
       "TOLVIK block: UseDrag takes On, Off, Yes, No, True or False"},
      {&kTolvik, 2, "    StopTime            1 Jux 2007", "STOPTIME '1 Jux 2007' is no date"},
      {&kVorl, 4, "    Y                   1e999",
       "Y '1e999' is no finite number; the value stays 0"},
      {&kVorl, 10, "    F10.7               150.5",
       "F10.7 '150.5' is no whole number; the value stays 150"},
      {&kVorl, 12, "    UseDrag             Sometimes",
       "VORL block: UseDrag takes Yes, No, On, Off, True or False"},
      {&kVorl, 0, "    EphemEpoch          1 Jul 2007 25:00:00.000",
       "EPHEMEPOCH '1 Jul 2007 25:00:00.000' is no date"},
      {&kPathBlocks, 2, "         StopTime             32 Jul 2007 13:00:00.000",
       "STOPTIME '32 Jul 2007 13:00:00.000' is no date; the interval keeps its time"},
      {&kPathBlocks, 5, "         MaxTLE               5.5",
       "MAXTLE '5.5' is no whole number; the value stays"},
      {&kPathBlocks, 6, "        OnlineStart               soon",
       "ONLINESTART 'soon' is no date; the selection keeps its time"},
      {&kPathBlocks, 9, "        Latitude north",
       "LATITUDE 'north' is no number; the value stays 0"},
      {&kPathBlocks, 10, "        FirstPass 1st", "FIRSTPASS '1st' is no whole number"},
      {&kGreatArc, 3, "        NumberOfWaypoints   two",
       "NUMBEROFWAYPOINTS 'two' is no whole number"},
      {&kGreatArc, 2, "        ArcGranularity      half", "ARCGRANULARITY 'half' is no number"},
      {&kGreatArc, 6, "        600 nan 21.25 200 60 0",
       "GreatArc waypoint: the latitude is no finite number"},
      {&kGreatArc, 1, "        TimeOfFirstWaypoint 12:00 someday",
       "TIMEOFFIRSTWAYPOINT '12:00 someday' is no date"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bad);
    // A fresh name per case gives every case its own file and its own vehicle path, so no case can
    // see what another one loaded.
    const std::string name = "v" + std::to_string(++n);
    int first = 0;
    // A copy, since one line of it is overwritten below. The block constants are shared by several
    // cases and must stay good.
    std::vector<std::string> lines = c.block->lines;
    // the good file first: it loads and says nothing of its values
    const std::string suffix = QoVeClassSuffix(c.block->cls);
    Write(File(name + suffix), FileText(*c.block, lines, &first));
    // Cleared right before the vehicle is made, so that Refusals() sees this load alone. The same
    // is done again before the second load.
    pyxtest::Posts().clear();
    Messages().clear();
    QoTVehicle* veh = Make(c.block->cls, name);
    // The good file is the control: it shows that the refusal found later comes from the replaced
    // line and not from something else in the block.
    EXPECT_EQ(Load(c.block->cls, name), 0u);
    EXPECT_TRUE(Refusals().empty()) << Joined(Refusals());
    // Asserted, because the string comparison after it needs a name to compare.
    ASSERT_NE(veh->path.propName, nullptr);
    EXPECT_STREQ(veh->path.propName, c.block->prop);
    QoErr e = 0;
    // The second load has to start from a new vehicle. The BStar case expects "the value stays 0",
    // while the good file has just loaded 1.234560e-04 into the first one.
    QoUtUnloadInst(PathOf(c.block->cls, name).c_str(), e);
    // then the same file with the one bad line
    lines[static_cast<size_t>(c.line)] = c.bad;
    Write(File(name + suffix), FileText(*c.block, lines, &first));
    pyxtest::Posts().clear();
    Messages().clear();
    // Neither the vehicle nor the load's result is checked here. What counts for a bad value is
    // the text that was said.
    Make(c.block->cls, name);
    Load(c.block->cls, name);
    const std::vector<std::string> said = Refusals();
    // Exactly one refusal: none would mean the value was dropped silently, and two would mean it
    // was reported twice or upset the lines after it.
    EXPECT_EQ(said.size(), 1u) << Joined(said);
    const std::string where =
        File(name + suffix) + ": line " + std::to_string(first + c.line) + ": ";
    // Guards the said[0] below, since the count check above does not stop the test.
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find(where), std::string::npos) << said[0] << "\nwanted " << where;
    EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    QoUtUnloadInst(PathOf(c.block->cls, name).c_str(), e);
  }
}

}  // namespace
