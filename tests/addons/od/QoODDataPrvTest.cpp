// The orbit-determination report providers through the report engine's records, on KELM
// records filled by hand: descriptions, the frame's cases, and each provider's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OdWorld.h"
#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoODRead.h"
#include "core/QoMMem.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

using odtest::kSc;

// For lists that only borrow their entries, here strings owned by a Request and an interval on the
// stack. Deleting such a list must leave the entries alone.
void NoFree(void*, QoErr& e) { e = 0; }

// A copy of one report row that outlives the answer it came from. Depending on the type, only one
// of the three vectors is filled.
struct Row {
  std::string name;
  // Kept as a pointer and not as a string, because a test compares the address with that of the
  // request's entry. It stays usable only as long as the Request lives.
  const char* requested = nullptr;  // the request's own text
  // A dim of -1 means that the row carries no unit of its own. Zero cannot serve for that, since
  // it is the code for distance.
  int32_t type = 0, dim = -1;
  std::vector<double> d;
  std::vector<int32_t> i;
  std::vector<std::string> t;
};
// One titled section of an answer with its time interval. Answers in mode 0 have no titles, so the
// name stays empty there.
struct Set {
  std::string name;
  double start = 0, stop = 0;
  std::vector<Row> rows;
};
// The flag none tells a handler that returned nothing from one that answered with no rows. The
// tests rely on that difference, so it is cleared only after a result has arrived.
struct Answer {
  bool none = true;
  int32_t mode = -1;
  std::vector<Set> sets;  // mode 0: one set without a name
  std::vector<std::string> groups, elements;
};

// Copies the rows of a list, which has to happen before the answer is freed. A missing list gives
// no rows.
std::vector<Row> Rows(QoTList* rows) {
  std::vector<Row> out;
  QoErr e = 0;
  for (int32_t k = 1, n = rows ? QoUtListNumEntries(rows, e) : 0; k <= n; ++k) {
    auto* r = static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(k, rows, e));
    Row x;
    x.name = r->name, x.requested = r->name, x.type = r->valueType;
    // The override is an optional pointer: null becomes -1, otherwise the value behind it is
    // taken.
    x.dim = r->unitTypeOverride ? *r->unitTypeOverride : -1;
    for (int32_t j = 0; j < r->count; ++j) {
      // The value type decides how the untyped array is read. Whatever is neither real nor integer
      // is taken as text, which covers the number-text rows as well.
      if (r->valueType == QO_RP_REAL)
        x.d.push_back(static_cast<double*>(r->values)[j]);
      else if (r->valueType == QO_RP_INTEGER)
        x.i.push_back(static_cast<int32_t*>(r->values)[j]);
      else {
        const char* s = static_cast<char**>(r->values)[j];
        // A null text is made visible as a marker, since a std::string cannot be built from a null
        // pointer.
        x.t.push_back(s ? s : "<null>");
      }
    }
    out.push_back(x);
  }
  return out;
}

// Appends one Set per interval, all under the same name. The rows of an interval hang on its extra
// pointer, so one data set with several intervals gives several Sets.
void Intervals(QoTList* l, const std::string& name, Answer& a) {
  QoErr e = 0;
  for (int32_t k = 1, n = l ? QoUtListNumEntries(l, e) : 0; k <= n; ++k) {
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, l, e));
    a.sets.push_back({name, iv->start, iv->stop, Rows(static_cast<QoTList*>(iv->extra))});
  }
}

// A request for data that can be sent repeatedly and to different objects. Send turns the engine's
// answer into plain values and frees it, so tests need not think about ownership.
class Request {
 public:
  explicit Request(std::vector<std::string> names, const char* group = nullptr)
      : names_(std::move(names)) {
    // The element list stores pointers into the strings of names_. The names must therefore be in
    // place before the list is built and stay unchanged until the destructor has deleted the list.
    QoErr e = 0;
    // Asks for values. Description leaves this field at 0 and so gets the list of elements from
    // the same services.
    req_.wantData = 1;
    req_.group = group;
    req_.elements = QoUtListCreate(NoFree, QoUtListCmpPtr, 1, e);
    for (const std::string& n : names_)
      QoUtListAddEntry(const_cast<char*>(n.c_str()), req_.elements, e);
  }
  ~Request() {
    QoErr e = 0;
    QoUtListDelete(req_.elements, e);
  }
  // Sends the request to one service, copies the answer and releases it. Expects no error even
  // where the service has nothing to report, so no data is an empty answer and not a failure.
  Answer Send(const std::string& path, const char* service) {
    QoErr e = 0;
    auto* r = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&req_), e));
    EXPECT_EQ(e, 0u) << service;
    Answer a;
    // A null result leaves none at true, which is what the tests read as no answer.
    if (!r) return a;
    a.none = false;
    a.mode = int32_t(r->head);
    // In a data answer the head word is the mode. In mode 0 the list holds intervals directly;
    // otherwise it holds data sets, each with a name and an interval list of its own.
    if (a.mode == 0) {
      Intervals(r->list, "", a);
    } else {
      for (int32_t k = 1, n = QoUtListNumEntries(r->list, e); k <= n; ++k) {
        auto* s = static_cast<QoTRpDataSet*>(QoUtListGetNthEntry(k, r->list, e));
        Intervals(s->list, s->name ? s->name : "", a);
      }
    }
    // The second argument is 0 for a data answer and 1 for a description, as the two are built
    // from different entries. By now everything needed has been copied.
    QoRpDataAnswerFree(r, 0, e);
    return a;
  }
  // Gives the same address that the element list holds, so that it can be compared with the
  // pointer in a Row.
  const char* Name(size_t k) const { return names_[k].c_str(); }
  // The section's interval list, as a report of interval data hands it.
  void Section(QoTList* l) { req_.intervals = l; }

 private:
  std::vector<std::string> names_;
  QoTRpDataRequest req_{};
};

// A description as one text: "name[*]:type:dim|...", groups first ("{a,b}").
std::string Description(const std::string& path, const char* service,
                        QoTRpDataResult** keep = nullptr) {
  // An all-zero request asks for no data, so the service answers with its description.
  QoTRpDataRequest rq{};
  QoErr e = 0;
  auto* r = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(path.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
  if (!r) return "<none>";
  std::string s;
  // In a description the head is a pointer to the group list, or null when the provider has no
  // groups. In a data answer the same field is the mode number.
  if (auto* g = reinterpret_cast<QoTList*>(r->head)) {
    s += "{";
    for (int32_t k = 1, n = QoUtListNumEntries(g, e); k <= n; ++k)
      s += std::string(k > 1 ? "," : "") +
           static_cast<QoTRpDataGroup*>(QoUtListGetNthEntry(k, g, e))->name;
    s += "}";
  }
  for (int32_t k = 1, n = QoUtListNumEntries(r->list, e); k <= n; ++k) {
    auto* el = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(k, r->list, e));
    // Name and title have the same text but must be two separate strings, which the address
    // comparison after this one checks.
    EXPECT_STREQ(el->name, el->title);
    EXPECT_NE(el->name, el->title);
    s += std::string(k > 1 ? "|" : "") + el->name + (el->independent ? "*" : "") + ":" +
         std::to_string(el->dataType) + ":" + std::to_string(el->unitType);
  }
  // With keep the caller takes over the answer and has to free it with the description flag 1.
  // Without it the answer is freed here.
  if (keep)
    *keep = r;
  else
    QoRpDataAnswerFree(r, 1, e);
  return s;
}

// Adds an entry and creates the list on first use. The free function matters only at that moment:
// later calls go to the list that exists, whatever function they pass.
template <class T>
void Append(QoTList*& l, QoTListFreeFn fn, T* x) {
  QoErr e = 0;
  if (!l) l = QoUtListCreate(fn, QoUtListCmpPtr, 1, e);
  QoUtListAddEntry(x, l, e);
}

// One scenario with satellite s1, tracking id 7, and facility f1, tracking id 12. The hand-made
// records below refer to these ids, so changing them changes the expected names.
class Providers : public odtest::World {
 protected:
  std::string sat, fac;
  void SetUp() override {
    World::SetUp();
    sat = Make("Satellite", "s1");
    fac = Make("Facility", "f1");
    Ext<QoTODVehicle>(sat)->trackingId = 7;
    Ext<QoTODFacility>(fac)->trackingId = 12;
  }
  // The scenario's units: distance, angle (the rest at their defaults).
  void Units(int32_t dist, int32_t angle, int32_t time = 40) {
    // Starts from the default set so that the other dimensions keep their units. Index 0 is
    // distance, 3 angle and 1 time. The tests use 3 for metres and 4 for kilometres, 60 for
    // degrees and 61 for radians, 40 for seconds and 41 for minutes.
    QoErr e = 0;
    QoTList* set = QoUtUnitsCreateDefaultSet(e);
    QoUtUnitsSetUnitInSet(set, 0, dist, e);
    QoUtUnitsSetUnitInSet(set, 3, angle, e);
    QoUtUnitsSetUnitInSet(set, 1, time, e);
    ExecFirst(kSc, QO_LOCAL, "SetUnits", reinterpret_cast<QoWord>(set), e);
    ASSERT_EQ(e, 0u);
    QoUtListDelete(set, e);
  }
  // Builds one residual block of a given iteration. The points differ in time, observed value and
  // residual, so a mixed-up column or order shows.
  static QoTODResidBlock* Block(int32_t code, int32_t arc, int32_t global,
                                std::vector<int32_t> sats, std::vector<int32_t> stas,
                                size_t points = 2) {
    auto* b = new QoTODResidBlock;
    b->measCode = code, b->arcIter = arc, b->globalIter = global;
    // There are three slots each for satellites and stations. Slots without an id are set to 0,
    // which marks them as unused.
    for (size_t k = 0; k < 3; ++k)
      b->sats[k] = k < sats.size() ? sats[k] : 0, b->stas[k] = k < stas.size() ? stas[k] : 0;
    for (size_t k = 0; k < points; ++k) {
      QoTODResidObs p;
      // Point k is at 60k seconds, with 1000 + k observed and a residual of 2 + k: three points
      // give times 0, 60, 120 and residuals 2, 3, 4.
      p.time = 60.0 * double(k), p.observed = 1000.0 + double(k), p.residual = 2.0 + double(k),
      p.ratio = 0.5;
      // The second point is marked as edited and the third as below the minimum elevation, so
      // three points cover each state the Editing column can show.
      p.elevation = 0.25, p.edited = k == 1, p.belowMin = k == 2;
      b->points.push_back(p);
    }
    return b;
  }
  // Derives the fields from one number so that columns can be told apart: with 100 the final value
  // is 200, the a priori value and the delta 100, the a priori sigma 50 and the final sigma 25.
  static QoTODEstimate* Estimate(const std::string& object, const std::string& label, int32_t arc,
                                 int32_t global, double value = 1.0) {
    auto* x = new QoTODEstimate;
    x->objectName = object, x->paramName = label, x->arcIter = arc, x->globalIter = global;
    x->value1 = value, x->finalValue = 2 * value, x->value5 = value, x->value3 = 0.5 * value,
    x->finalSigma = 0.25 * value;
    return x;
  }
};

// ---- descriptions
TEST_F(Providers, EveryDescriptionHasItsElementsInOrder) {
  struct Case {
    std::string path;
    const char* service;
    const char* description;
  };
  // Unit type 6 means no unit. The times of accelerations and biases have data type 3 where other
  // times have 0, because those columns may also hold the text N/A.
  const std::vector<Case> cases = {
      {kSc, "EditTrkData",
       "Satellite:2:6|Facility:2:6|Measurement Type:2:6|Start Time:0:2|Stop Time:0:2"},
      {kSc, "TrkSumItems", "{Satellite,Facility,Measurement}Item:2:6|ID:1:6"},
      {kSc, "TrkTimeSpan", "Start Time:0:2|Stop Time:0:2"},
      {kSc, "TrkBlockInfo",
       "Block*:1:6|Start Time:0:2|Stop Time:0:2|Measurement Type:2:6|Number "
       "Obs:1:6|Facility:2:6|Satellite:2:6"},
      {kSc, "ODEstDump", "Exec Dump:2:6"},
      {kSc, "SigmaData",
       "Measurement Type:2:6|Satellite:2:6|Facility:2:6|Sigma Normal Equations:0:6|Sigma Data "
       "Editing:0:6"},
      {kSc, "ConvergenceSumm", "Global Iterations:1:6|Arc Iterations:1:6|RMS:0:6"},
      {kSc, "Residuals",
       "Time*:0:2|Obs Value:0:6|Resid Value:0:6|Ratio to Sigma:0:6|Editing:2:6|Elevation:0:3"},
      {kSc, "Estimates",
       "Object*:2:6|Label:2:6|Final Solution:0:6|A Priori Value:0:6|Delta:0:6|A Priori "
       "Sigma:0:6|Final Sigma:0:6|"
       "RMS x Sigma:0:6"},
      {kSc, "ResidSumm",
       "Glb Iter:1:6|Arc Iter:1:6|Num Obs:1:6|Resid Mean:0:6|Resid RMS:0:6|Num Wtd:1:6|Wtd "
       "Mean:0:6|Wtd RMS:0:6|"
       "Measurement Type:2:6"},
      {kSc, "OrbitDet",
       "Third Body Flags:2:6|JPL Filename:2:6|Geopotential Model Name:2:6|Solar Flux "
       "Filename:2:6|Solar Flux "
       "Contents:2:6"},
      {sat, "ODAccelInputs",
       "Accel Entry*:1:6|Radial Accel:0:11|In/Along Accel:0:11|Crosstrack Accel:0:11|To Be "
       "Estimated:2:6|Radial "
       "Sigma:0:11|In/Along Sigma:0:11|Crosstrack Sigma:0:11|Intrack Type:2:6|Start Time:3:2|Stop "
       "Time:3:2"},
      {sat, "Estimates",
       "Label*:2:6|Final Solution:0:6|A Priori Value:0:6|Delta:0:6|A Priori Sigma:0:6|Final "
       "Sigma:0:6|RMS x Sigma:0:6"},
      {sat, "Residuals",
       "Time*:0:2|Obs Value:0:6|Resid Value:0:6|Ratio to Sigma:0:6|Editing:2:6|Elevation:0:3"},
      {sat, "OrbitDet",
       "Solar Radiation Pressure:2:6|Drag:2:6|Area:0:12|Transponder Delay (dist):0:0|Transponder "
       "Delay (time):0:1|"
       "Covariance Matrix:2:6"},
      {fac, "BiasData",
       "Bias*:1:6|Measurement Type:2:6|Bias Type:2:6|Pass By Pass:2:6|A Priori Value:0:6|Initial "
       "Sigma:0:6|Start "
       "Time:3:2|Stop Time:3:2"},
      {fac, "EstimateBias",
       "Meas Type*:2:6|Bias Type:2:6|Pass:1:6|Final Solution:0:6|A Priori Value:0:6|Delta:0:6|A "
       "Priori Sigma:0:6|"
       "Final Sigma:0:6|RMS x Sigma:0:6"},
      {fac, "Residuals",
       "Time*:0:2|Obs Value:0:6|Resid Value:0:6|Ratio to Sigma:0:6|Editing:2:6|Elevation:0:3"},
      {fac, "OrbitDet",
       "Position Sigma (Lat):0:3|Position Sigma (Lon):0:3|Position Sigma "
       "(Alt):0:0|Estimate:2:6|Transponder Delay "
       "(dist):0:0|Transponder Delay (time):0:23|Elevation Cut-off:0:3|Tracking ID:1:6"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Description(c.path, c.service), c.description) << c.path << " " << c.service;
}

TEST_F(Providers, TwoDescriptionsAreIndependent) {
  QoTRpDataResult *a = nullptr, *b = nullptr;
  Description(kSc, "Residuals", &a);
  Description(kSc, "Residuals", &b);
  ASSERT_TRUE(a && b);
  // Each call has to build its own lists. A shared one would be freed twice.
  EXPECT_NE(a->list, b->list);
  QoErr e = 0;
  QoRpDataAnswerFree(a, 1, e);
  // the second is whole after the first was freed
  auto* el = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(1, b->list, e));
  EXPECT_STREQ(el->name, "Time");
  QoRpDataAnswerFree(b, 1, e);
}

// The nineteen providers in the registry of their classes, and the handlers in the order in
// which they join the KELM extensions.
TEST_F(Providers, RegisteredWithTheirFlagsAndJoinedInOrder) {
  // One expected entry of a class registry: the name shown to the user, the service it calls and
  // its flags.
  struct Reg {
    const char* cls;
    const char* display;
    const char* service;
    uint32_t flags;
  };
  // The display name and the service may differ, as with Bias and BiasData. Flag 2 is found on the
  // three Residuals providers, flag 4 only on the tracking data blocks, and 1 on the rest.
  const Reg regs[] = {
      {"Facility", "Bias", "BiasData", 1},
      {"Facility", "EstimateBias", "EstimateBias", 1},
      {"Facility", "Residuals", "Residuals", 2},
      {"Facility", "Orbit Determination", "OrbitDet", 1},
      {"Scenario", "Edit Tracking Data", "EditTrkData", 1},
      {"Scenario", "Tracking Data Items", "TrkSumItems", 1},
      {"Scenario", "Tracking Data Time Span", "TrkTimeSpan", 1},
      {"Scenario", "Tracking Data Blocks", "TrkBlockInfo", 4},
      {"Scenario", "Orbit Determination Dump", "ODEstDump", 1},
      {"Scenario", "Sigma Data", "SigmaData", 1},
      {"Scenario", "Convergence Summary", "ConvergenceSumm", 1},
      {"Scenario", "Residuals", "Residuals", 2},
      {"Scenario", "Estimates", "Estimates", 1},
      {"Scenario", "Residual Summary", "ResidSumm", 1},
      {"Scenario", "Orbit Determination", "OrbitDet", 1},
      {"Satellite", "KELM Accel Inputs", "ODAccelInputs", 1},
      {"Satellite", "Estimates", "Estimates", 1},
      {"Satellite", "Residuals", "Residuals", 2},
      {"Satellite", "Orbit Determination", "OrbitDet", 1},
  };
  for (const Reg& r : regs) {
    QoErr e = 0;
    // The registry is asked by class name at the application and not at an object, since providers
    // are registered per class.
    auto* list = reinterpret_cast<QoTList*>(ExecFirst(
        "/Application/PYX", QO_UPLOCAL, "ClassDataRegistry", reinterpret_cast<QoWord>(r.cls), e));
    // A search key with nothing but the display name filled in, so the entry is found by that name
    // alone. Within a class it therefore has to be unique.
    QoTRpDataProvider key{const_cast<char*>(r.display), nullptr, 0};
    auto* p =
        static_cast<const QoTRpDataProvider*>(list ? QoUtListGetEntry(&key, list, e) : nullptr);
    ASSERT_NE(p, nullptr) << r.cls << " " << r.display;
    EXPECT_STREQ(p->service, r.service) << r.cls << " " << r.display;
    EXPECT_EQ(p->flags, r.flags) << r.cls << " " << r.display;
  }
  // Joins the method names in table order and adds an exclamation mark to a method whose flag is
  // set. None of the expected texts has one, so a flag set by mistake shows as well.
  auto names = [](const QoTMethod* m, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i)
      s += std::string(i ? " " : "") + m[i].name + (m[i].flag ? "!" : "");
    return s;
  };
  int32_t n = 0;
  const QoTMethod* m = QoScODDataPrvMethods(&n);
  EXPECT_EQ(names(m, n),
            "EditTrkData TrkSumItems TrkTimeSpan TrkBlockInfo ODEstDump SigmaData ConvergenceSumm "
            "Residuals Estimates ResidSumm OrbitDet");
  m = QoVeODDataPrvMethods(&n);
  EXPECT_EQ(names(m, n), "ODAccelInputs Estimates Residuals OrbitDet");
  m = QoFaODDataPrvMethods(&n);
  EXPECT_EQ(names(m, n), "BiasData EstimateBias Residuals OrbitDet");
}

// The shipped styles over these providers name elements (and groups) the providers describe.
TEST_F(Providers, ShippedStylesNameDescribedElements) {
  struct Style {
    const char* file;
    std::string path;
  };
  const std::string dir = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/";
  for (const Style& st :
       {Style{"Scenario/ConvSumm.rst", kSc}, Style{"Scenario/Estimates.rst", kSc},
        Style{"Scenario/Residuals.rst", kSc}, Style{"Scenario/Tracking_Data_Summary.rst", kSc},
        Style{"Scenario/Observation_Sigmas.rst", kSc},
        Style{"Scenario/Edit_Tracking_Data.rst", kSc}, Style{"Facility/Bias.rst", fac},
        Style{"Satellite/KELM_Accel_Inputs.rst", sat}}) {
    std::ifstream in(dir + st.file);
    ASSERT_TRUE(in.good()) << st.file;
    // Service holds for all the elements that follow it until the next one. Type is the group of a
    // single element and is cleared once that element has been checked.
    std::string line, service, type;
    int elements = 0;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string key;
      w >> key;
      std::string value;
      // Leading blanks are dropped, but the rest of the line is kept whole, because element names
      // such as Measurement Type contain blanks.
      std::getline(w >> std::ws, value);
      if (key == "Service")
        service = value;
      else if (key == "Type")
        type = value;
      else if (key == "Element") {
        const std::string d = Description(st.path, service.c_str());
        // A bar in front, together with the closing brace turned into a bar, puts one before each
        // element. {Satellite,Facility,Measurement}Item:2:6 becomes
        // |{Satellite,Facility,Measurement|Item:2:6, so the search for |Item: works and part of a
        // longer name cannot match.
        std::string cols = "|" + d;
        for (char& c : cols)
          if (c == '}') c = '|';
        // The second form matches independent elements, which carry a star between name and type.
        const bool described = cols.find("|" + value + ":") != std::string::npos ||
                               cols.find("|" + value + "*:") != std::string::npos;
        EXPECT_TRUE(described) << st.file << ": " << service << " " << value;
        if (!type.empty()) {
          EXPECT_NE(d.find(type), std::string::npos) << st.file << ": group " << type;
        }
        type.clear();
        ++elements;
      }
    }
    // Without this a style whose lines were no longer recognised would pass with nothing checked.
    EXPECT_GT(elements, 0) << st.file;
  }
}

// ---- the measurement-type tables
TEST(MeasurementTables, HoldTheirRowsAndAnswerUnknownForCodesTheyLack) {
  // The tables are flattened into texts so that a missing, added or moved row shows as one
  // readable difference.
  std::string codes, dims;
  for (int32_t i = 0; i < QO_OD_MEAS_ROWS; ++i)
    codes += std::to_string(QoODMeasTable()[i].code) + " ",
        dims += std::to_string(QoODMeasTable()[i].dimension);
  // The codes have gaps, for example at 15, 16, 47 and 48, so a code must be looked up and cannot
  // serve as a row number.
  EXPECT_EQ(codes,
            "1 2 3 4 5 6 7 8 9 10 11 12 13 14 17 18 19 20 21 22 39 40 41 42 43 44 45 46 49 50 51 "
            "52 53 54 55 56 57 58 59 60 ");
  // One digit per row in the same order as the codes. The fourth digit, for instance, belongs to
  // code 4, a velocity, and is 4.
  EXPECT_EQ(dims, "00044406333333333366026026026026026026026026026026");
  std::string trk;
  for (int32_t i = 0; i < QO_OD_TRK_MEAS_ROWS; ++i)
    trk += std::to_string(QoODTrkMeasTable()[i].code) + " ";
  // The tracking table starts with 0 for ALL and has no 14, 18, 20 or 22: it lists such pairs
  // once, under the first code and with a combined name.
  EXPECT_EQ(trk,
            "0 1 2 3 4 5 6 7 8 9 10 11 12 13 17 19 21 39 40 41 42 43 44 45 46 49 50 51 52 53 54 55 "
            "56 57 58 59 60 ");
  struct Name {
    int32_t code;
    const char* meas;
    const char* trk;
  };
  // Codes 13, 17 and 21 have different names in the two tables, single in one and paired in the
  // other, while the rest read the same in both.
  for (const Name& n :
       {Name{1, "Cartesian X-Position", "Cartesian X-Position"},
        Name{13, "Right Ascension", "Rt Ascension/Declination"},
        Name{17, "Azimuth", "Azimuth/Elevation"},
        Name{21, "l Direction Cosine", "l-m Direction Cosine"},
        Name{46, "Two-Way Ground Xponder Doppler", "Two-Way Ground Xponder Doppler"},
        Name{60, "Four-Way Sat-Target Relay Doppler", "Four-Way Sat-Target Relay Doppler"}}) {
    EXPECT_STREQ(QoODMeasName(n.code), n.meas);
    EXPECT_STREQ(QoODTrkMeasTable()[QoODTrkMeasIndex(n.code)].name, n.trk);
  }
  EXPECT_STREQ(QoODTrkMeasTable()[0].name, "ALL");
  // a code of neither table: no row, "UNKNOWN" without unit
  for (int32_t code : {0, 15, 47, 61, -3, 100000}) {
    EXPECT_EQ(QoODMeasIndex(code), -1) << code;
    EXPECT_STREQ(QoODMeasName(code), "UNKNOWN");
    EXPECT_EQ(QoODMeasDimension(code), 6);
  }
  // Code 18 exists in the full table but is part of the 17 row here, so the lookup finds nothing.
  // Code 0 is unknown to the full table but is row 0 of this one.
  EXPECT_EQ(QoODTrkMeasIndex(18), -1);
  EXPECT_EQ(QoODTrkMeasIndex(0), 0);
}

// ---- the frame's cases, on the edit entries
TEST_F(Providers, RowsFollowTheRequestWithDefaultsForNamesNotDescribed) {
  QoTODScenario* sc = Sc();
  QoErr me = 0;
  auto* ed = static_cast<QoTODTrkEdit*>(QoMMemAlloc(1, sizeof(QoTODTrkEdit), me));
  ed->measType = 17, ed->vehicle = QoODNewText("s1"), ed->start = 10, ed->stop = 20;
  // This entry leaves its names and times unset and expects them to read as null and zero, so it
  // depends on cleared memory from the allocator.
  auto* all = static_cast<QoTODTrkEdit*>(QoMMemAlloc(1, sizeof(QoTODTrkEdit), me));
  all->measType = 0;
  auto* odd = static_cast<QoTODTrkEdit*>(QoMMemAlloc(1, sizeof(QoTODTrkEdit), me));
  odd->measType = 18, odd->facility = QoODNewText("f1");
  for (QoTODTrkEdit* x : {ed, all, odd}) Append(sc->edits, QoScODTrkEditFree, x);

  Request rq({"Satellite", "Facility", "Measurement Type", "Start Time", "stop time", "Satellite"});
  const Answer a = rq.Send(kSc, "EditTrkData");
  ASSERT_EQ(a.mode, 0);
  ASSERT_EQ(a.sets.size(), 1u);
  const auto& r = a.sets[0].rows;
  ASSERT_EQ(r.size(), 6u);
  // An edit without a satellite or facility applies to all of them, so a null name is reported as
  // ALL.
  EXPECT_EQ(r[0].t, (std::vector<std::string>{"s1", "ALL", "ALL"}));
  EXPECT_EQ(r[1].t, (std::vector<std::string>{"ALL", "ALL", "f1"}));
  // Type 0 is ALL in the tracking table, while 18 is not in it and becomes UNKNOWN.
  EXPECT_EQ(r[2].t, (std::vector<std::string>{"Azimuth/Elevation", "ALL", "UNKNOWN"}));
  EXPECT_EQ(r[3].d, (std::vector<double>{10, 0, 0}));
  // another case is another name: a zero per entry
  EXPECT_EQ(r[4].type, QO_RP_REAL);
  EXPECT_EQ(r[4].d, (std::vector<double>{0, 0, 0}));
  // one name twice: two rows, each pointing at its own request entry
  EXPECT_EQ(r[5].t, r[0].t);
  // Addresses are compared, not texts: both rows read Satellite, but each must lead back to its
  // own place in the request.
  EXPECT_EQ(r[0].requested, rq.Name(0));
  EXPECT_EQ(r[5].requested, rq.Name(5));

  Request empty({});
  const Answer b = empty.Send(kSc, "EditTrkData");
  // With a list of edits but no requested names, the answer exists and has one set without rows.
  ASSERT_FALSE(b.none);
  ASSERT_EQ(b.sets.size(), 1u);
  EXPECT_TRUE(b.sets[0].rows.empty());
  QoErr e = 0;
  QoUtListDelete(sc->edits, e);
  // The pointer has to be cleared after the deletion, because the next request looks at it. A null
  // list then gives no answer at all.
  sc->edits = nullptr;
  EXPECT_TRUE(rq.Send(kSc, "EditTrkData").none);
}

// ---- tracking data
QoTODIdNode* Ids(std::vector<int32_t> v) {
  QoTODIdNode* head = nullptr;
  QoErr e = 0;
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    auto* n = static_cast<QoTODIdNode*>(QoMMemAlloc(1, sizeof(QoTODIdNode), e));
    n->value = *it, n->next = head, head = n;
  }
  return head;
}

TEST_F(Providers, TrackingSummaryItemsSpanAndBlocks) {
  QoTODScenario* sc = Sc();
  QoErr e = 0;
  auto* s = static_cast<QoTODTrkSumm*>(QoMMemAlloc(1, sizeof(QoTODTrkSumm), e));
  // Satellite 55 belongs to no object in the scenario and has to be reported as such without
  // dropping its row.
  s->satellites = Ids({7, 55});
  s->stations = Ids({12});
  s->measurements = Ids({17, 0, 51});
  std::strcpy(s->earliest, odtest::kEpoch);
  std::strcpy(s->latest, " 2 Jul 2007 12:00:00.00");
  struct B {
    int32_t sta[3], sat[3];
    const char* facility;
    const char* satellite;
  };
  // Expected texts for the three id slots. A zero in the first slot is written as none, a later
  // zero is skipped, and names are joined by two blanks: stations 0, 12, 0 give none and f1,
  // satellites 0, 0, 7 give none and s1.
  const std::vector<B> blocks = {
      {{12, 0, 0}, {7, 0, 0}, "f1", "s1"},
      {{0, 12, 0}, {0, 0, 7}, "none  f1", "none  s1"},
      {{99, 0, 0}, {99, 7, 0}, "Object not in PYX", "Object not in PYX  s1"}};
  // Points at the link to be filled next, so blocks are appended at the end and keep their order
  // without a search through the chain.
  QoTODTrkBlock** tail = &s->elements;
  for (size_t k = 0; k < blocks.size(); ++k) {
    auto* el = static_cast<QoTODTrkBlock*>(QoMMemAlloc(1, sizeof(QoTODTrkBlock), e));
    // The field ninth holds the measurement code of the block: 17, 0 and 51 lead to the three type
    // names checked below.
    el->number = int32_t(k) + 1, el->ninth = k == 0 ? 17 : k == 1 ? 0 : 51;
    std::strcpy(el->start, k == 0 ? odtest::kEpoch : " 1 Jul 2007 13:00:00.00");
    std::strcpy(el->stop, " 1 Jul 2007 14:00:00.00");
    // Index 0 is the number of observations. Station and satellite ids then alternate: stations at
    // 1, 3 and 5, satellites at 2, 4 and 6.
    el->values[0] = 100 + int32_t(k);
    for (int j = 0; j < 3; ++j)
      el->values[1 + 2 * j] = blocks[k].sta[j], el->values[2 + 2 * j] = blocks[k].sat[j];
    *tail = el, tail = &el->next;
  }
  sc->trkSumm = s;

  struct Group {
    const char* group;
    std::vector<std::string> items;
    std::vector<int32_t> ids;
  };
  // The group picks which of the three id lists is reported. Code 0 in the measurement list reads
  // UNKNOWN here, unlike the edit entries, where it means ALL.
  for (const Group& g :
       {Group{"Satellite", {"s1", "Object not in PYX"}, {7, 55}}, Group{"Facility", {"f1"}, {12}},
        Group{"Measurement", {"Azimuth/Elevation", "UNKNOWN", "Two-Way Range"}, {17, 0, 51}}}) {
    Request rq({"Item", "ID"}, g.group);
    const Answer a = rq.Send(kSc, "TrkSumItems");
    ASSERT_EQ(a.sets.size(), 1u) << g.group;
    EXPECT_EQ(a.sets[0].rows[0].t, g.items) << g.group;
    EXPECT_EQ(a.sets[0].rows[1].i, g.ids) << g.group;
  }
  // This provider depends on its group: an unknown one or none at all gives no answer, not an
  // empty set.
  EXPECT_TRUE(Request({"Item"}, "Sensor").Send(kSc, "TrkSumItems").none);
  EXPECT_TRUE(Request({"Item"}).Send(kSc, "TrkSumItems").none);

  const Answer span = Request({"Start Time", "Stop Time"}).Send(kSc, "TrkTimeSpan");
  // The stored dates are texts and the answer is in seconds from the epoch: the epoch itself gives
  // 0 and noon of the next day 86400.
  EXPECT_EQ(span.sets[0].rows[0].d, (std::vector<double>{0.0}));
  EXPECT_EQ(span.sets[0].rows[1].d, (std::vector<double>{86400.0}));

  Request rq({"Block", "Start Time", "Stop Time", "Measurement Type", "Number Obs", "Facility",
              "Satellite"});
  const Answer a = rq.Send(kSc, "TrkBlockInfo");
  ASSERT_EQ(a.sets.size(), 1u);
  const auto& r = a.sets[0].rows;
  EXPECT_EQ(r[0].i, (std::vector<int32_t>{1, 2, 3}));
  // 13:00 is 3600 seconds after the noon epoch and 14:00 is 7200.
  EXPECT_EQ(r[1].d, (std::vector<double>{0, 3600, 3600}));
  EXPECT_EQ(r[2].d, (std::vector<double>{7200, 7200, 7200}));
  EXPECT_EQ(r[3].t, (std::vector<std::string>{"Azimuth/Elevation", "UNKNOWN", "Two-Way Range"}));
  EXPECT_EQ(r[4].i, (std::vector<int32_t>{100, 101, 102}));
  for (size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(r[5].t[k], blocks[k].facility) << k;
    EXPECT_EQ(r[6].t[k], blocks[k].satellite) << k;
  }
  // an interval of the report's section that holds none of the blocks: every block all the same
  QoTUtInterval late{};
  // From day five to day six after the epoch, well after the last block has ended at 7200 seconds.
  late.start = 5 * 86400.0, late.stop = 6 * 86400.0;
  QoTList* section = QoUtListCreate(NoFree, QoUtListCmpPtr, 1, e);
  QoUtListAddEntry(&late, section, e);
  rq.Section(section);
  const Answer within = rq.Send(kSc, "TrkBlockInfo");
  // The section is taken out of the request before its list is deleted, so the request does not
  // keep a pointer to freed memory.
  rq.Section(nullptr);
  QoUtListDelete(section, e);
  ASSERT_EQ(within.sets.size(), 1u);
  EXPECT_EQ(within.sets[0].rows[0].i, (std::vector<int32_t>{1, 2, 3}));
}

// ---- results
TEST_F(Providers, ResidualSetsOfTheLatestIterationWithTheirHeadings) {
  QoTODScenario* sc = Sc();
  sc->lastArcIter = 2, sc->lastGlobalIter = 1;
  Append(sc->residuals, QoScODResidualFree, Block(51, 1, 1, {7}, {12}));  // an earlier iteration
  Append(sc->residuals, QoScODResidualFree, Block(51, 2, 1, {7}, {12}, 3));
  // Two equal satellites, no station and one point: this covers the plural heading, the text none
  // and an interval without length.
  Append(sc->residuals, QoScODResidualFree, Block(17, 2, 1, {7, 7}, {}, 1));
  // A code outside the table, an unused slot between two stations and no points at all.
  Append(sc->residuals, QoScODResidualFree, Block(99, 2, 1, {}, {12, 0, 12}, 0));
  Request rq(
      {"Time", "Obs Value", "Resid Value", "Ratio to Sigma", "Editing", "Elevation", "Other"});
  const Answer a = rq.Send(kSc, "Residuals");
  ASSERT_EQ(a.mode, 1);
  ASSERT_EQ(a.sets.size(), 3u);
  // The heading is aligned by column, so the blanks are part of what is checked. The block of the
  // earlier iteration does not appear among the three sets.
  EXPECT_EQ(a.sets[0].name,
            " Measurement Type     Satellite     Facility\n"
            " ----------------     ---------     --------\n"
            "    Two-Way Range            s1           f1\n");
  // With two satellites both headings turn plural, Facilities even above none. In the third set,
  // with two stations and no satellite, only Facilities is plural.
  EXPECT_EQ(a.sets[1].name,
            " Measurement Type     Satellites     Facilities\n"
            " ----------------     ----------     ----------\n"
            "          Azimuth         s1  s1           none\n");
  EXPECT_EQ(a.sets[2].name,
            " Measurement Type     Satellite     Facilities\n"
            " ----------------     ---------     ----------\n"
            "          UNKNOWN          none         f1  f1\n");
  const Set& two = a.sets[0];
  EXPECT_EQ(two.start, 0.0);
  // A set covers the time from its first to its last point, here 0 to 120 seconds.
  EXPECT_EQ(two.stop, 120.0);
  EXPECT_EQ(two.rows[0].d, (std::vector<double>{0, 60, 120}));
  EXPECT_EQ(two.rows[1].dim, 0);   // observed: distance
  EXPECT_EQ(two.rows[2].dim, 18);  // residual: small distance
  EXPECT_EQ(two.rows[2].d, (std::vector<double>{2, 3, 4}));
  // A blank stands for a point in use, a star for an edited one and E for one below the minimum
  // elevation.
  EXPECT_EQ(two.rows[4].t, (std::vector<std::string>{" ", "*", "E"}));
  // The provider does not describe Other, so its row holds a zero for each point and keeps the
  // length of the rows beside it.
  EXPECT_EQ(two.rows[6].d, (std::vector<double>{0, 0, 0}));
  // For an angle, observation and residual share one unit type. For a range they differ, as the
  // first set shows with 0 and 18.
  EXPECT_EQ(a.sets[1].rows[1].dim, 3);
  EXPECT_EQ(a.sets[1].rows[2].dim, 3);
  EXPECT_EQ(a.sets[1].start, a.sets[1].stop);
  EXPECT_EQ(a.sets[2].rows[1].dim, 6);  // a code the table lacks: no unit
  // Without points there is no first or last time, and the set must still get defined times.
  EXPECT_EQ(a.sets[2].stop, 0.0);

  // the satellite and the facility see the blocks they are part of
  EXPECT_EQ(rq.Send(sat, "Residuals").sets.size(), 2u);
  const Answer f = rq.Send(fac, "Residuals");
  ASSERT_EQ(f.sets.size(), 2u);
  EXPECT_EQ(f.sets[0].name, a.sets[0].name);
  // Zero also marks the unused slots of a block. An object without a tracking id must therefore
  // get no answer, or it would match each empty slot.
  Ext<QoTODFacility>(fac)->trackingId = 0;
  EXPECT_TRUE(rq.Send(fac, "Residuals").none);
  Ext<QoTODVehicle>(sat)->trackingId = 0;
  EXPECT_TRUE(rq.Send(sat, "Residuals").none);

  // With no blocks of the latest iteration the answer is missing altogether; the reader does not
  // fall back on older ones.
  sc->lastArcIter = 3;  // only earlier blocks
  EXPECT_TRUE(rq.Send(kSc, "Residuals").none);
}

TEST_F(Providers, ResidualSummariesAndEstimatesInTheirSets) {
  QoTODScenario* sc = Sc();
  sc->lastArcIter = 1, sc->lastGlobalIter = 1;
  // Kind 1 is an arc record and 0 a global one. Of the numbered fields, v5 is the weighted count
  // and v7 the weighted RMS, as the checks on rows 5 and 7 show.
  auto summ = [&](int32_t kind, int32_t arc) {
    auto* s = new QoTODResidSumm;
    s->kind = kind, s->arcIter = arc, s->globalIter = 1, s->v2 = 10, s->v3 = 0.1, s->v4 = 1.1,
    s->v5 = 9, s->v6 = 2, s->v7 = 3, s->measCode = 52;
    Append(sc->residualSumms, QoScODResidualSummFree, s);
  };
  // The second record lies beyond lastArcIter, yet both are reported: unlike residuals, the
  // summaries are not limited to the latest iteration.
  summ(1, 1), summ(1, 2);
  Request rs({"Glb Iter", "Arc Iter", "Num Obs", "Resid Mean", "Resid RMS", "Num Wtd", "Wtd Mean",
              "Wtd RMS", "Measurement Type"});
  Answer a = rs.Send(kSc, "ResidSumm");
  ASSERT_EQ(a.sets.size(), 1u);
  EXPECT_EQ(a.sets[0].name, "Arc Iterations");
  EXPECT_EQ(a.sets[0].rows[1].i, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(a.sets[0].rows[5].i, (std::vector<int32_t>{9, 9}));
  EXPECT_EQ(a.sets[0].rows[7].d, (std::vector<double>{3, 3}));
  EXPECT_EQ(a.sets[0].rows[8].t[0], "Two-Way Doppler");
  // The global record is added last but its set has to come first.
  summ(0, 0);
  a = rs.Send(kSc, "ResidSumm");
  ASSERT_EQ(a.sets.size(), 2u);
  EXPECT_EQ(a.sets[0].name, "Global Iterations");
  EXPECT_EQ(a.sets[0].rows[1].i, (std::vector<int32_t>{0}));
  EXPECT_EQ(a.sets[1].rows[0].i.size(), 2u);
  // only a global record: the arc set is there all the same, its rows of no value
  {
    QoErr le = 0;
    // Only the entries are removed. The list stays, so the next Append adds to it and does not
    // create another.
    QoUtListClear(sc->residualSumms, le);
    summ(0, 0);
    const Answer g = rs.Send(kSc, "ResidSumm");
    ASSERT_EQ(g.sets.size(), 2u);
    EXPECT_EQ(g.sets[1].name, "Arc Iterations");
    ASSERT_EQ(g.sets[1].rows.size(), 9u);
    EXPECT_TRUE(g.sets[1].rows[0].i.empty());
    EXPECT_TRUE(g.sets[1].rows[8].t.empty());
  }

  Append(sc->estimates, QoScODEstimateFree, Estimate("s1", "X Position", 1, 1, 100));
  Append(sc->estimates, QoScODEstimateFree,
         Estimate("s1", "X Position", 0, 1, 50));  // an earlier arc iteration
  // A scale bias, an angle, a time bias and a relay range without a pass: the four forms that the
  // label and the unit conversion have to handle.
  auto* scale = Estimate("f1", "Meas Bias", 1, 1, 0.5);
  scale->measCode = 51, scale->biasKind = 100, scale->pass = 3;
  Append(sc->estimates, QoScODEstimateFree, scale);
  auto* angle = Estimate("f1", "Meas Bias", 1, 1, 0.001);
  angle->measCode = 17, angle->biasKind = 0, angle->pass = 1;
  Append(sc->estimates, QoScODEstimateFree, angle);
  auto* timeBias = Estimate("f1", "Meas Bias", 1, 1, 0.001);
  timeBias->biasKind = 900, timeBias->pass = 2;
  Append(sc->estimates, QoScODEstimateFree, timeBias);
  auto* relay = Estimate("f1", "Meas Bias", 1, 1, 1);
  relay->measCode = 57;
  Append(sc->estimates, QoScODEstimateFree, relay);
  Request es({"Object", "Label", "Final Solution", "A Priori Value", "Delta", "A Priori Sigma",
              "Final Sigma"});
  a = es.Send(kSc, "Estimates");
  // All records carry global iteration 1, but with no global parameter among them there is only
  // the arc set.
  ASSERT_EQ(a.sets.size(), 1u);
  EXPECT_EQ(a.sets[0].name, "Arc Estimates");
  const auto& r = a.sets[0].rows;
  EXPECT_EQ(r[0].t, (std::vector<std::string>{"s1", "f1", "f1", "f1", "f1"}));
  // The label is put together from measurement name, bias kind and pass. The kind is padded to six
  // characters, hence two blanks after Scale and one after Simple. A time bias drops the
  // measurement name, and the relay bias has no pass text.
  EXPECT_EQ(r[1].t, (std::vector<std::string>{"X Position", "Two-Way Range Scale  Pass:3",
                                              "Azimuth Simple Pass:1", "Time Bias  Pass:2",
                                              "Four-Way Sat-Sat Relay Range"}));
  EXPECT_EQ(r[2].d[0], 200.0);
  EXPECT_EQ(r[3].d[0], 100.0);
  EXPECT_EQ(r[4].d[0], 100.0);
  EXPECT_EQ(r[5].d[0], 50.0);
  EXPECT_EQ(r[6].d[0], 25.0);
  EXPECT_EQ(r[2].d[1], 1.0);                                 // a range bias as stored
  EXPECT_NEAR(r[2].d[2], 0.002 * 57.29577951308232, 1e-15);  // an angle bias in degrees
  // Seconds stay as they are: 0.001 is doubled by Estimate to 0.002 and not converted.
  EXPECT_EQ(r[2].d[3], 0.002);

  // Latitude and the gravity parameter are global parameters and carry arc iteration 0. The X
  // Position record with arc 0 above is not one, so it stays out of the new set.
  Append(sc->estimates, QoScODEstimateFree, Estimate("f1", "Latitude", 0, 1, 0.5));
  Append(sc->estimates, QoScODEstimateFree, Estimate("", "Grav Parameter", 0, 1, 4e14));
  a = es.Send(kSc, "Estimates");
  ASSERT_EQ(a.sets.size(), 2u);
  EXPECT_EQ(a.sets[0].name, "Global Estimates");
  // The gravity parameter belongs to no object, and its empty name is reported as one blank.
  EXPECT_EQ(a.sets[0].rows[0].t, (std::vector<std::string>{"f1", " "}));
  // Estimate doubles 0.5 to a final value of 1 radian, which is reported as 57.2958 degrees.
  EXPECT_NEAR(a.sets[0].rows[2].d[0], 57.29577951308232, 1e-12);
  EXPECT_EQ(a.sets[0].rows[2].d[1], 8e14);

  // the satellite's and the facility's estimates of the latest iteration
  const Answer v = Request({"Label", "Final Solution"}).Send(sat, "Estimates");
  EXPECT_EQ(v.sets[0].rows[0].t, (std::vector<std::string>{"X Position"}));
  const Answer f =
      Request({"Meas Type", "Bias Type", "Pass", "Final Solution"}).Send(fac, "EstimateBias");
  // A time bias has no measurement type, so its column reads N/A, where the scenario's label says
  // Time Bias.
  EXPECT_EQ(f.sets[0].rows[0].t, (std::vector<std::string>{"Two-Way Range", "Azimuth", "N/A",
                                                           "Four-Way Sat-Sat Relay Range"}));
  // The wording here is Scaled Meas, while BiasData says Scale Meas. The two texts belong to
  // different providers and are checked separately.
  EXPECT_EQ(f.sets[0].rows[1].t,
            (std::vector<std::string>{"Scaled Meas", "Simple Meas", "Simple Time", "Simple Meas"}));
  EXPECT_EQ(f.sets[0].rows[2].i, (std::vector<int32_t>{3, 1, 2, 0}));
  EXPECT_EQ(f.sets[0].rows[3].d[0], 1.0);
  EXPECT_NEAR(f.sets[0].rows[3].d[1], 0.002 * 57.29577951308232, 1e-15);
  sc->lastArcIter = 5;  // only earlier estimates: rows of no value
  const Answer none = Request({"Label"}).Send(sat, "Estimates");
  ASSERT_EQ(none.sets.size(), 1u);
  // The set and its row are still there, only without values. Residuals behaves differently and
  // gives no answer in the same situation.
  EXPECT_TRUE(none.sets[0].rows[0].t.empty());
}

// The opening text of the report travels as the name of the data set, so these checks compare
// whole paragraphs, blank lines included.
TEST_F(Providers, ConvergenceSummaryOpenings) {
  QoTODScenario* sc = Sc();
  // The numbers are those a new scenario starts with, since the test changes none of these
  // settings.
  const std::string arcInputs =
      "User inputs for arc parameters:\n     Number of iterations: minimum 4, maximum 19.\n     "
      "Convergence criterion: 2%.\n";
  const std::string settings =
      "Editing Sigma Multiplier: 3.500\nInitial Root Mean Square: 200.000\n\n";
  // the list exists but is empty
  QoErr e = 0;
  // An existing empty list means zero iterations and still gives the opening text. A null list,
  // checked at the end, gives no answer.
  sc->iterations = QoUtListCreate(QoScODIterationFree, QoUtListCmpPtr, 1, e);
  Request rq({"Global Iterations", "Arc Iterations", "RMS"});
  Answer a = rq.Send(kSc, "ConvergenceSumm");
  ASSERT_EQ(a.sets.size(), 1u);
  EXPECT_EQ(a.sets[0].name,
            "Arc convergence not achieved after 0 iteration(s).\n\n" + settings + arcInputs);
  EXPECT_TRUE(a.sets[0].rows.empty());

  auto it = [&](int32_t global, int32_t arc, int32_t converged, double rms) {
    auto* x = new QoTODConvIter;
    x->globalIter = global, x->arcIter = arc, x->converged = converged, x->wrms = rms;
    Append(sc->iterations, QoScODIterationFree, x);
  };
  // Nine arc iterations, none converged, with an RMS of 10/k, so the second one has to read 5.0.
  for (int32_t k = 1; k <= 9; ++k) it(1, k, 0, 10.0 / k);
  sc->lastGlobalIter = 1;
  a = rq.Send(kSc, "ConvergenceSumm");
  EXPECT_EQ(a.sets[0].name,
            "Arc convergence not achieved after 9 iteration(s).\n\n" + settings + arcInputs);
  EXPECT_EQ(a.sets[0].rows[1].i.size(), 9u);
  EXPECT_EQ(a.sets[0].rows[2].d[1], 5.0);

  // Brings in a second and a third global iteration, which switches the opening from arc to global
  // wording and adds the paragraph of global inputs.
  it(2, 1, 0, 1.0), it(3, 1, 1, 0.9), it(3, 2, 0, 0.95);
  sc->lastGlobalIter = 3;
  a = rq.Send(kSc, "ConvergenceSumm");
  EXPECT_EQ(
      a.sets[0].name,
      "Global convergence achieved after 3 iteration(s).\n\n" + settings +
          "User inputs for global parameters:\n     Number of iterations: minimum 1, maximum 9.\n"
          "     Convergence criterion: 2%.\n" +
          arcInputs);
  EXPECT_EQ(a.sets[0].rows[0].i.size(), 12u);

  QoUtListDelete(sc->iterations, e);
  sc->iterations = nullptr;
  EXPECT_TRUE(rq.Send(kSc, "ConvergenceSumm").none);
}

// ---- settings and files
TEST_F(Providers, ThirdBodiesSigmasAndTheRunFile) {
  QoTODScenario* sc = Sc();
  // Kilometres and degrees, so that a value that must stay in metres and an angle that must be
  // converted can be told apart below.
  Units(4, 60);
  // Here 1 switches a body on, and the array follows the order of the printed names: Sun, Moon,
  // Mars and so on.
  for (int k = 0; k < 10; ++k) sc->thirdBody[k] = k < 2 ? 1 : 0;
  QoODSetText(sc->fluxFile, root + "/missing.dat");
  Request rq({"Third Body Flags", "Solar Flux Contents", "JPL Filename", "Other"});
  Answer a = rq.Send(kSc, "OrbitDet");
  const auto& r = a.sets[0].rows;
  ASSERT_EQ(r.size(), 4u);  // the rows after an unreadable file too
  EXPECT_EQ(r[0].t, (std::vector<std::string>{"Sun     = On", "Moon    = On", "Mars    = Off",
                                              "Venus   = Off", "Mercury = Off", "Pluto   = Off",
                                              "Uranus  = Off", "Saturn  = Off", "Jupiter = Off",
                                              "Neptune = Off"}));
  // The contents always fill 21 lines in this test. If the file cannot be opened, the first holds
  // the message and the filler runs to the last.
  ASSERT_EQ(r[1].t.size(), 21u);
  EXPECT_EQ(r[1].t[0], "Unable to open file: " + root + "/missing.dat");
  EXPECT_EQ(r[1].t[20], "--");
  EXPECT_EQ(r[2].t, (std::vector<std::string>{sc->ephemFile}));
  // An undescribed name gives one empty text in this provider, while the scenario's residuals fill
  // such a row with zeros.
  EXPECT_EQ(r[3].t, (std::vector<std::string>{""}));
  // a file shorter than its header
  apptest::WriteFile(root + "/short.dat", std::string(40, '\1'));
  QoODSetText(sc->fluxFile, root + "/short.dat");
  a = rq.Send(kSc, "OrbitDet");
  EXPECT_EQ(a.sets[0].rows[1].t[0], "Unable to read file: " + root + "/short.dat");
  EXPECT_EQ(a.sets[0].rows[1].t[1], "--");
  EXPECT_EQ(a.sets[0].rows.size(), 4u);

  QoErr e = 0;
  // The editing sigma is twice the normal one, so the two columns cannot be confused.
  auto sigma = [&](int32_t code, double v) {
    auto* s = static_cast<QoTODObsSigma*>(QoMMemAlloc(1, sizeof(QoTODObsSigma), e));
    s->measType = code, s->vehicle = QoODNewText("s1"), s->facility = QoODNewText("f1"),
    s->normalEq = v, s->dataEdit = 2 * v;
    Append(sc->sigmas, QoScODObsSigmaFree, s);
  };
  // An angle, a range and a code that is in no table, which has to keep its row under the name
  // UNKNOWN.
  sigma(17, 0.0001), sigma(51, 5.0), sigma(77, 1.0);
  a = Request({"Measurement Type", "Satellite", "Sigma Normal Equations", "Sigma Data Editing"})
          .Send(kSc, "SigmaData");
  const auto& s = a.sets[0].rows;
  // The sigmas use the table of single types, so 17 reads Azimuth here and not Azimuth/Elevation
  // as in the tracking data.
  EXPECT_EQ(s[0].t, (std::vector<std::string>{"Azimuth", "Two-Way Range", "UNKNOWN"}));
  EXPECT_EQ(s[1].t[0], "s1");
  EXPECT_NEAR(s[2].d[0], 0.0001 * 57.29577951308232, 1e-12);  // degrees
  EXPECT_EQ(s[2].d[1], 5.0);                                  // metres, whatever the distance unit
  EXPECT_NEAR(s[3].d[0], 0.0002 * 57.29577951308232, 1e-12);

  // the run file: lines padded to the longest, an empty line kept, the rest after the last line end
  // dropped
  const std::string dir = root + "/scratch";
  std::filesystem::create_directories(dir);
  QoODSetText(sc->scratchDir, dir);
  struct Dump {
    std::string file;
    std::vector<std::string> lines;
  };
  // In the first file d is padded to the three characters of abc. In the second the carriage
  // return counts as a character, and the dropped tail does not set the width: with its four
  // characters the other lines would have been padded.
  for (const Dump& d : {Dump{"abc\nd\n", {"abc", "d  "}},
                        Dump{"ab\r\n\nxyz\ntail", {"ab\r", "", "xyz"}}, Dump{"no line end", {}}}) {
    apptest::WriteFile(dir + "/PE_RunFi.txt", d.file);
    a = Request({"Exec Dump", "Other"}).Send(kSc, "ODEstDump");
    // Other gets no row at all from this provider, so the answer has one row for two names.
    ASSERT_EQ(a.sets[0].rows.size(), 1u);
    EXPECT_EQ(a.sets[0].rows[0].t, d.lines) << d.file;
  }
  // No run file means no answer, unlike the flux file above, whose absence is reported as text.
  std::filesystem::remove(dir + "/PE_RunFi.txt");
  EXPECT_TRUE(Request({"Exec Dump"}).Send(kSc, "ODEstDump").none);
}

// The headers written by tools/od/make_flux_headers.py with Python's struct, and the dates
// Python's datetime gives for them.
TEST_F(Providers, SolarFluxHeaderDates) {
  std::ifstream table(std::string(PYX_TEST_DATA_DIR) + "/od/flux_headers.txt");
  ASSERT_TRUE(table.good());
  // The order is that of the report: ten start and end dates, nine counts and the creation date.
  static const char* kLabels[20] = {"Start Date for A1-UTC data",
                                    "End Date for A1-UTC data",
                                    "Start Date for pole data",
                                    "End Date for pole data",
                                    "Start Date for solar flux data",
                                    "End Date for solar flux data",
                                    "Start Date for magnetic Ap data",
                                    "End Date for magnetic Ap data",
                                    "Start Date for magnetic Kp data",
                                    "End Date for magnetic Kp data",
                                    "Number of A1-UTC values per record",
                                    "Number of A1-UT1 values per record",
                                    "Number of pole values per record",
                                    "Number of solar flux values per record",
                                    "Number of magnetic Ap values per record",
                                    "Number of magnetic Kp values per record",
                                    "Number of A1-UTC values in file",
                                    "Number of magnetic Kp values per day",
                                    "BIH System flag",
                                    "Creation Date of file"};
  int cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    // A line of the table holds a name, the header bytes in hexadecimal, nine counts and then
    // eleven dates separated by bars.
    std::istringstream in(line);
    std::string name, hex;
    in >> name >> hex;
    std::vector<int> counts(9);
    for (int& c : counts) in >> c;
    std::string rest;
    std::getline(in, rest);
    std::vector<std::string> dates;
    // Position 0 is the blank left after the ninth count, so splitting starts at 1. When no
    // further bar is found, the end of the line closes the last date.
    for (size_t at = 1, bar; at <= rest.size(); at = bar + 1) {
      bar = rest.find('|', at);
      if (bar == std::string::npos) bar = rest.size();
      dates.push_back(rest.substr(at, bar - at));
    }
    ASSERT_EQ(dates.size(), 11u) << name;
    std::string bytes;
    // Two hexadecimal digits make one byte: the pair 0a, for instance, becomes the value 10.
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
      bytes += char(std::stoi(hex.substr(k, 2), nullptr, 16));
    const std::string file = root + "/" + name + ".dat";
    // The zero bytes make the file longer than the header alone, as a file with data records would
    // be.
    apptest::WriteFile(file, bytes + std::string(200, '\0'));
    QoODSetText(Sc()->fluxFile, file);
    const Answer a = Request({"Solar Flux Contents"}).Send(kSc, "OrbitDet");
    const std::vector<std::string>& t = a.sets.at(0).rows.at(0).t;
    ASSERT_EQ(t.size(), 21u) << name;
    // Labels are padded to 42 characters before the colon, so the values line up in one column.
    auto label = [&](int k) {
      char b[64];
      std::snprintf(b, sizeof b, "%-42s: ", kLabels[k]);
      return std::string(b);
    };
    for (int k = 0; k < 10; ++k)
      EXPECT_EQ(t[size_t(k)], label(k) + dates[size_t(k)]) << name << " " << k;
    for (int k = 0; k < 9; ++k)
      EXPECT_EQ(t[size_t(10 + k)], label(10 + k) + std::to_string(counts[size_t(k)])) << name;
    EXPECT_EQ(t[19], label(19) + dates[10]) << name;
    EXPECT_EQ(t[20], "\tDate format: UTCG");
    ++cases;
  }
  // Makes sure the table was really read: with no usable line the loop would pass without a check.
  EXPECT_EQ(cases, 2);
}

// ---- satellites and facilities
TEST_F(Providers, SatelliteSettingsAccelerationsAndCovariance) {
  QoTODVehicle* od = Ext<QoTODVehicle>(sat);
  // Radiation pressure is used but not estimated, and drag the other way round, so an exchange of
  // the two flags would show.
  od->state.useSRP = 1, od->estSRP = 0, od->state.cr = 1.25, od->srpSigma = 0.1;
  od->state.useDrag = 0, od->estDrag = 1, od->state.cd = 2.2, od->dragSigma = 0.05;
  od->state.area = 3.5, od->delay = 30.0;
  // Gives each of the 21 packed entries its own value, from 1000 to 21000, so a wrong index shows
  // in the printed matrix.
  for (int k = 0; k < 21; ++k) od->cov[k] = 1000.0 * (k + 1);
  Request rq({"Solar Radiation Pressure", "Drag", "Area", "Transponder Delay (dist)",
              "Transponder Delay (time)", "Covariance Matrix", "Other"});
  Answer a = rq.Send(sat, "OrbitDet");
  const auto& r = a.sets[0].rows;
  EXPECT_EQ(r[0].t, (std::vector<std::string>{"Include SRP: On", "Estimate Cp: Off",
                                              "Cp Value = 1.250000", "Cp Sigma: 0.100000"}));
  EXPECT_EQ(r[1].t, (std::vector<std::string>{"Include Drag: Off", "Estimate Cd: On",
                                              "Cd Value = 2.200000", "Cd Sigma: 0.050000"}));
  EXPECT_EQ(r[2].d[0], 3.5);
  EXPECT_EQ(r[3].d[0], 30.0);
  // The stored delay is a length. The time column divides it by the speed of light: 30 / 299792458
  // is about 1.00069e-07 seconds.
  EXPECT_NEAR(r[4].d[0], 1.00069e-7, 1e-12);  // 30 m at c
  EXPECT_EQ(r[6].d, (std::vector<double>{0.0}));
  // A distance unit and the full matrix text expected with it. Only the upper triangle is printed
  // and the rest is left blank.
  struct Cov {
    int32_t dist;
    std::vector<std::string> lines;
  };
  // NOLINTBEGIN(bugprone-suspicious-missing-comma): each printed line is split over two literals
  const std::vector<Cov> covs = {
      // printed by Python's %-formatting with the unit texts of metres (kilometres) and seconds
      {3,
       {"                X POS               Y POS               Z POS               X VEL         "
        "      Y VEL               Z VEL",
        "X POS         1e+03   m^2         2e+03   m^2         3e+03   m^2       4e+03 m^2/sec     "
        "  5e+03 m^2/sec       6e+03 m^2/sec",
        "Y POS                             7e+03   m^2         8e+03   m^2       9e+03 m^2/sec     "
        "  1e+04 m^2/sec     1.1e+04 m^2/sec",
        "Z POS                                               1.2e+04   m^2     1.3e+04 m^2/sec     "
        "1.4e+04 m^2/sec     1.5e+04 m^2/sec",
        "X VEL                                                                 1.6e+04   m^2/sec^2 "
        " 1.7e+04   m^2/sec^2  1.8e+04   m^2/sec^2",
        "Y VEL                                                                                     "
        " 1.9e+04   m^2/sec^2    2e+04   m^2/sec^2",
        "Z VEL                                                                                     "
        "                      2.1e+04   m^2/sec^2"}},
      {4,
       {"                X POS               Y POS               Z POS               X VEL         "
        "      Y VEL               Z VEL",
        "X POS         0.001  km^2         0.002  km^2         0.003  km^2       0.004 km^2/sec    "
        "   0.005 km^2/sec       0.006 km^2/sec",
        "Y POS                             0.007  km^2         0.008  km^2       0.009 km^2/sec    "
        "    0.01 km^2/sec       0.011 km^2/sec",
        "Z POS                                                 0.012  km^2       0.013 km^2/sec    "
        "   0.014 km^2/sec       0.015 km^2/sec",
        "X VEL                                                                   0.016  km^2/sec^2 "
        "   0.017  km^2/sec^2    0.018  km^2/sec^2",
        "Y VEL                                                                                     "
        "   0.019  km^2/sec^2     0.02  km^2/sec^2",
        "Z VEL                                                                                     "
        "                        0.021  km^2/sec^2"}},
  };
  // NOLINTEND(bugprone-suspicious-missing-comma)
  for (const Cov& c : covs) {
    // Entries are squares of the distance unit, so the kilometre values are a millionth of the
    // metre ones: 1000 square metres print as 0.001. The velocity blocks change the same way,
    // because the time unit stays seconds.
    Units(c.dist, 60);
    a = Request({"Covariance Matrix"}).Send(sat, "OrbitDet");
    EXPECT_EQ(a.sets[0].rows[0].t, c.lines) << c.dist;
  }

  EXPECT_TRUE(Request({"Accel Entry"}).Send(sat, "ODAccelInputs").none);
  QoErr e = 0;
  // The first entry is not estimated and has no times, the second has both, so each text column
  // shows its two forms.
  for (int k = 0; k < 2; ++k) {
    auto* x = static_cast<QoTODAccel*>(QoMMemAlloc(1, sizeof(QoTODAccel), e));
    x->estimate = k, x->values[0] = 1e-6 * (k + 1), x->sigmas[2] = 1e-8,
    x->alongTrackId = k ? 3 : 4;
    x->hasTimes = k, x->start = 3600, x->stop = 7200.5;
    Append(od->accels, QoVeODAccelFree, x);
  }
  a = Request({"Accel Entry", "Radial Accel", "Crosstrack Sigma", "To Be Estimated", "Intrack Type",
               "Start Time", "Stop Time", "Other"})
          .Send(sat, "ODAccelInputs");
  const auto& g = a.sets[0].rows;
  EXPECT_EQ(g[0].i, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(g[1].d, (std::vector<double>{1e-6, 2e-6}));
  EXPECT_EQ(g[2].d, (std::vector<double>{1e-8, 1e-8}));
  EXPECT_EQ(g[3].t, (std::vector<std::string>{"No", "Yes"}));
  EXPECT_EQ(g[4].t, (std::vector<std::string>{"In-plane", "Alongtrack"}));
  // The times are sent as number text because an entry without times has to read N/A, which a
  // column of reals could not hold.
  EXPECT_EQ(g[5].type, QO_RP_NUMBER_TEXT);
  EXPECT_EQ(g[5].t, (std::vector<std::string>{"N/A", "3600.000000"}));
  EXPECT_EQ(g[6].t, (std::vector<std::string>{"N/A", "7200.500000"}));
  EXPECT_EQ(g[7].d, (std::vector<double>{0, 0}));
}

// The two providers treat units differently. OrbitDet gives radians and metres and names the unit
// type in its description; the value columns of BiasData have no unit type, so the provider
// converts them itself.
TEST_F(Providers, FacilityBiasesInTheScenarioUnits) {
  QoTODFacility* od = Ext<QoTODFacility>(fac);
  od->posSigma[0] = 0.001, od->posSigma[2] = 5, od->estimatePos = 1, od->delay = 30.0;
  Answer a = Request({"Position Sigma (Lat)", "Position Sigma (Alt)", "Estimate",
                      "Transponder Delay (time)", "Elevation Cut-off", "Tracking ID"})
                 .Send(fac, "OrbitDet");
  const auto& o = a.sets[0].rows;
  EXPECT_EQ(o[0].d[0], 0.001);
  EXPECT_EQ(o[2].t[0], "On");
  EXPECT_NEAR(o[3].d[0], 1.00069e-7, 1e-12);
  // The default cut-off of 10 degrees, given in radians.
  EXPECT_NEAR(o[4].d[0], 10.0 / 57.29577951308232, 1e-12);
  EXPECT_EQ(o[5].i[0], 12);

  QoErr e = 0;
  // Any list already there is removed first, so that the answer to a missing list can be checked
  // and Append then creates a list with the right free function.
  QoUtListDelete(od->biases, e);
  od->biases = nullptr;
  EXPECT_TRUE(Request({"Bias"}).Send(fac, "BiasData").none);
  // The sigma is a tenth of the value, so the same factors can be checked on both columns. All
  // entries get a start and stop time, but only the window flag decides whether these are shown.
  auto bias = [&](int32_t code, int32_t kind, double v, int32_t window) {
    auto* b = static_cast<QoTODBias*>(QoMMemAlloc(1, sizeof(QoTODBias), e));
    b->measType = code, b->kind = kind, b->value = v, b->sigma = v / 10, b->window = window,
    b->start = 60, b->stop = 120;
    b->passByPass = kind == 0;
    Append(od->biases, QoFaODBiasFree, b);
  };
  // In order: a range, an angle with a window, a scale factor, a time bias, a velocity and a kind
  // that is not known.
  bias(51, 0, 100.0, 0), bias(17, 0, 0.01, 1), bias(51, 100, 1.5, 0), bias(0, 900, 0.002, 0),
      bias(4, 0, 1.0, 0), bias(51, 7, 1.0, 0);
  Request rq({"Bias", "Measurement Type", "Bias Type", "Pass By Pass", "A Priori Value",
              "Initial Sigma", "Start Time", "Stop Time"});
  struct UnitsCase {
    int32_t dist, angle, time;
    std::vector<double> values;
  };
  // In the first case 100 m gives 0.1 km and 1 m/s gives 0.001 km/s. In the second the angle stays
  // in radians, 0.002 s is divided by 60 and 1 m/s becomes 60 m/min. The scale factor 1.5 has no
  // unit and is the same in both.
  for (const UnitsCase& u :
       {UnitsCase{4, 60, 40, {0.1, 0.01 * 57.29577951308232, 1.5, 0.002, 0.001, 0.001}},
        UnitsCase{3, 61, 41, {100.0, 0.01, 1.5, 0.002 / 60, 60.0, 1.0}}}) {
    Units(u.dist, u.angle, u.time);
    a = rq.Send(fac, "BiasData");
    const auto& r = a.sets[0].rows;
    EXPECT_EQ(r[0].i, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r[1].t, (std::vector<std::string>{"Two-Way Range", "Azimuth", "Two-Way Range", "N/A",
                                                "Cartesian X-Velocity", "Two-Way Range"}));
    // The unknown kind 7 keeps its row and its range value is still converted; only its kind reads
    // UNKNOWN.
    EXPECT_EQ(r[2].t, (std::vector<std::string>{"Simple Meas", "Simple Meas", "Scale Meas",
                                                "Simple Time", "Simple Meas", "UNKNOWN"}));
    EXPECT_EQ(r[3].t[0], "Yes");
    EXPECT_EQ(r[3].t[2], "No");
    ASSERT_EQ(r[4].d.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
      // The tolerance is relative, because the expected values run from about 0.00003 to 100.
      EXPECT_NEAR(r[4].d[k], u.values[k], 1e-12 * std::fabs(u.values[k])) << u.dist << " " << k;
      EXPECT_NEAR(r[5].d[k], u.values[k] / 10, 1e-12 * std::fabs(u.values[k])) << k;
    }
    // Only the second bias has its window flag set. The others hold the same times but must read
    // N/A.
    EXPECT_EQ(r[6].t, (std::vector<std::string>{"N/A", "60.000000", "N/A", "N/A", "N/A", "N/A"}));
    EXPECT_EQ(r[7].t[1], "120.000000");
  }
}

}  // namespace
