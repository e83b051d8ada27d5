/*
 * Checks that public body calls reach the right entry of a body's function table, and that
 * registering, binding and resetting those entries follow their rules. Functions are registered
 * under a slot number and a name, then bound to a body by name, after which a public call runs
 * whatever the slot holds. Probe functions record their call in shared globals and set a telltale
 * error code, which the tests read straight after the call. Registry and transform state outlive a
 * single body, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

// Gives each test a fresh body with the default functions installed. The body is not in the body
// registry, so the fixture frees it unless a test hands it over.
class FuncTable : public ::testing::Test {
 protected:
  // The reset comes first because some tests depend on there being no function registry yet;
  // installing the defaults does not create one.
  void SetUp() override {
    QoAsCbResetForTest();
    QoErr err;
    cb = QoAsCbCreate("Probe", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
    QoAsCbInstallDefaultFuncs(cb, err);
  }
  // The body goes before the reset. A test that has already lost its body to the registry sets cb
  // to null, so the free may be given null here.
  void TearDown() override {
    QoErr err;
    QoAsCbFree(cb, err);
    QoAsCbResetForTest();
  }
  QoTAsCentBody* cb = nullptr;
};

// Which slot function ran last, and with which first numeric argument.
int gSlot = -1;
// Holds the leading number the probe was given, or the first element when that argument is an
// array.
double gArg = 0;
QoTAsCentBody* gBody = nullptr;

// Leaves a non-zero code such as 106 for slot 6, so a test can also see that the public call
// passes the slot function's error on unchanged.
void Hit(QoTAsCentBody* cb, int slot, double arg, QoErr& err) {
  gBody = cb, gSlot = slot, gArg = arg, err = 100 + slot;
}

// Pairs a slot with a function whose signature has been cast away. The compiler can no longer
// compare the two, so a probe must match by hand the signature its slot is called with.
struct Probe {
  int slot;
  QoTAsCbAnyFn fn;
};

// Covers slots 6 to 35 except 32; slots 0 to 5 are body functions, bound by another route. The
// unary plus turns each lambda into a plain function pointer, which works only while it captures
// nothing. Probes with a result return a recognisable value, so a lost or altered return shows up.
const Probe kProbes[] = {
    {6, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* p, const double*, double*, double*,
                        QoErr& e) { Hit(c, 6, p[0], e); })},
    {7, QoAsCbAnyFn(
            +[](QoTAsCentBody* c, const double* p, double*, QoErr& e) { Hit(c, 7, p[0], e); })},
    {8, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double*, const double*, double r, const double*,
                        QoErr& e) -> int32_t { return Hit(c, 8, r, e), 2; })},
    {9, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* i, const double*, double*, double*,
                        QoErr& e) { Hit(c, 9, i[0], e); })},
    {10, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* i, const double*, double*, double*,
                         QoErr& e) { Hit(c, 10, i[0], e); })},
    {11, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* i, const double*, double*, double*,
                         QoErr& e) { Hit(c, 11, i[0], e); })},
    {12, QoAsCbAnyFn(+[](QoTAsCentBody* c, double t, double*, QoErr& e) { Hit(c, 12, t, e); })},
    {13, QoAsCbAnyFn(+[](QoTAsCentBody* c, double t, double*, QoErr& e) { Hit(c, 13, t, e); })},
    {14, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* p, const double*, int32_t, int32_t,
                         double**, double**, QoErr& e) { Hit(c, 14, p[0], e); })},
    {15, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* p, int32_t, double**, QoErr& e) {
       Hit(c, 15, p[0], e);
     })},
    {16, QoAsCbAnyFn(
             +[](QoTAsCentBody* c, double t, double*, double*, QoErr& e) { Hit(c, 16, t, e); })},
    {17, QoAsCbAnyFn(+[](QoTAsCentBody* c, int32_t, double t, int32_t, double, double*, double*,
                         int32_t*, QoErr& e) -> int32_t { return Hit(c, 17, t, e), 17; })},
    {18, QoAsCbAnyFn(+[](QoTAsCentBody* c, double a, double, double, double, QoErr& e) {
       // The comma runs Hit first and then yields 18.5, which also makes the deduced return type
       // double. A whole number here would change the signature to int.
       return Hit(c, 18, a, e), 18.5;
     })},
    {19, QoAsCbAnyFn(+[](QoTAsCentBody* c, double a, double, double, double, QoErr& e) {
       return Hit(c, 19, a, e), 19.5;
     })},
    {20, QoAsCbAnyFn(+[](QoTAsCentBody* c, double t, double*, QoErr& e) { Hit(c, 20, t, e); })},
    {21, QoAsCbAnyFn(+[](QoTAsCentBody* c, int32_t k, int32_t, int32_t, int32_t, QoErr& e) {
       // The integer k is widened to double to fit gArg, so an index of 1 is checked as 1.0.
       return Hit(c, 21, k, e), 21.5;
     })},
    {22, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* a, const double*, double*, int32_t*,
                         QoErr& e) { return Hit(c, 22, a[0], e), 22.5; })},
    {23, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* a, const double*, QoErr& e) {
       return Hit(c, 23, a[0], e), 23.5;
     })},
    {24, QoAsCbAnyFn(+[](QoTAsCentBody* c, double t, double*, QoErr& e) { Hit(c, 24, t, e); })},
    {25,
     QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* p, const double*, double*, double*, double*,
                     double*, QoErr& e) -> int32_t { return Hit(c, 25, p[0], e), 1; })},
    {26, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* l, const double*, int32_t, int32_t,
                         double**, double**, QoErr& e) { Hit(c, 26, l[0], e); })},
    {27, QoAsCbAnyFn(
             +[](QoTAsCentBody* c, double a, double, QoErr& e) { return Hit(c, 27, a, e), 27.5; })},
    {28, QoAsCbAnyFn(
             +[](QoTAsCentBody* c, double a, double, QoErr& e) { return Hit(c, 28, a, e), 28.5; })},
    {29, QoAsCbAnyFn(+[](QoTAsCentBody* c, double d, QoErr& e) { Hit(c, 29, d, e); })},
    {30, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* a, const double*, int32_t, int32_t,
                         QoErr& e) -> int32_t { return Hit(c, 30, a[0], e), 1; })},
    {31, QoAsCbAnyFn(
             +[](QoTAsCentBody* c, double t, double*, double*, QoErr& e) { Hit(c, 31, t, e); })},
    {33,
     QoAsCbAnyFn(+[](QoTAsCentBody* c, double a, double, double*, QoErr& e) { Hit(c, 33, a, e); })},
    {34,
     QoAsCbAnyFn(+[](QoTAsCentBody* c, double a, double, double*, QoErr& e) { Hit(c, 34, a, e); })},
    {35, QoAsCbAnyFn(+[](QoTAsCentBody* c, const double* p, const double*, double*, double*,
                         QoErr& e) -> int32_t { return Hit(c, 35, p[0], e), 35; })},
};

// Binds all the probes first and calls them afterwards, so a public call that goes to a
// neighbouring slot runs a probe with the wrong number instead of a default function.
TEST_F(FuncTable, EverySlotIsBoundByNameAndDispatched) {
  QoErr err;
  for (const Probe& p : kProbes) {
    std::string name = "Probe" + std::to_string(p.slot);
    QoAsCbRegisterFunc(p.slot, name.c_str(), p.fn, err);
    ASSERT_EQ(err, 0u);
    // The loop stops at the first failed bind, since a later call through that slot would run a
    // default function on dummy arguments.
    QoAsCbBindFunc(cb, p.slot, name.c_str(), err);
    ASSERT_EQ(err, 0u) << p.slot;
    EXPECT_EQ(cb->FuncTable->slot[p.slot], p.fn);
  }
  // The first element is 3.25, which a double holds exactly, and is what the array-taking probes
  // report. The probes leave out and arr alone.
  double v[3] = {3.25, 0, 0}, out[9], *arr = nullptr;
  int32_t flag = 0;
  // Captures err by reference, so it sees the code left by the call just made. Where the call is
  // itself an argument of check, it has finished before this body starts, so the globals are
  // already set.
  auto check = [&](int slot, double arg, double result, double got) {
    EXPECT_EQ(gSlot, slot);
    EXPECT_EQ(gBody, cb) << slot;
    EXPECT_DOUBLE_EQ(gArg, arg) << slot;
    EXPECT_EQ(err, 100u + slot);
    // NaN marks a function without a result. It needs isnan because NaN compares unequal even to
    // itself.
    if (!std::isnan(result)) {
      EXPECT_DOUBLE_EQ(got, result) << slot;
    }
  };
  const double none = std::nan("");
  QoAsCb1PtCartToLLA(cb, v, v, out, out, err), check(6, 3.25, none, 0);
  QoAsCb1PtCartToLLASurface(cb, v, out, err), check(7, 3.25, none, 0);
  // Slot 8 reports its fourth parameter, so 9.5 is expected here and not the 3.25 of the arrays.
  check(8, 9.5, 2, QoAsCb1PtEclipse(cb, v, v, 9.5, v, err));
  QoAsCb1PtLLAToCart(cb, v, v, out, out, err), check(9, 3.25, none, 0);
  QoAsCb1PtLLAToLLR(cb, v, v, out, out, err), check(10, 3.25, none, 0);
  QoAsCb1PtLLRToLLA(cb, v, v, out, out, err), check(11, 3.25, none, 0);
  QoAsCbAngularAccel(cb, 12.5, out, err), check(12, 12.5, none, 0);
  QoAsCbAngularVel(cb, 13.5, out, err), check(13, 13.5, none, 0);
  QoAsCbCartToLLA(cb, v, v, 1, 3, &arr, &arr, err), check(14, 3.25, none, 0);
  QoAsCbCartToLLASurface(cb, v, 1, &arr, err), check(15, 3.25, none, 0);
  QoAsCbEphemeris(cb, 16.5, out, out, err), check(16, 16.5, none, 0);
  // The probe reports the time, 4.5, and not the leading integer 0.
  check(17, 4.5, 17, QoAsCbCoordXForm(cb, 0, 4.5, 1, 0, out, out, &flag, err));
  // A coordinate transform also records the body it was asked for, which can be read back
  // afterwards.
  EXPECT_EQ(QoAsCbGetXformBody(), cb);
  check(18, 1.5, 18.5, QoAsCbDistanceCentric(cb, 1.5, 0, 0, 0, err));
  check(19, 1.5, 19.5, QoAsCbDistanceDetic(cb, 1.5, 0, 0, 0, err));
  QoAsCbFixedToInertial(cb, 20.5, out, err), check(20, 20.5, none, 0);
  check(21, 1, 21.5, QoAsCbGravCoef(cb, 1, 2, 2, 0, err));
  check(22, 3.25, 22.5, QoAsCbGrazeAlt(cb, v, v, out, &flag, err));
  check(23, 3.25, 23.5, QoAsCbGrazeAng(cb, v, v, err));
  QoAsCbInertialToFixed(cb, 24.5, out, err), check(24, 24.5, none, 0);
  check(25, 3.25, 1, QoAsCbIntersect(cb, v, v, out, out, out, out, err));
  QoAsCbLLAToCart(cb, v, v, 1, 3, &arr, &arr, err), check(26, 3.25, none, 0);
  check(27, 0.5, 27.5, QoAsCbRadiusCentric(cb, 0.5, 0, err));
  check(28, 0.5, 28.5, QoAsCbRadiusDetic(cb, 0.5, 0, err));
  QoAsCbChangeRad(cb, 29.5, err), check(29, 29.5, none, 0);
  check(30, 3.25, 1, QoAsCbObstruct(cb, v, v, 0, 0, err));
  QoAsCbRelEphemeris(cb, 31.5, out, out, err), check(31, 31.5, none, 0);
  QoAsCbSurfNormCentric(cb, 0.25, 0, out, err), check(33, 0.25, none, 0);
  QoAsCbSurfNormDetic(cb, 0.25, 0, out, err), check(34, 0.25, none, 0);
  check(35, 3.25, 35, QoAsCbTangent(cb, v, v, out, out, err));
  // Three of the calls were given the address of arr. It is still null, so the public functions
  // allocate nothing themselves and leave that to the slot function.
  EXPECT_EQ(arr, nullptr);
}

// The key of a registration is slot plus name: the first function under a key stays, and lookups
// ignore case.
TEST_F(FuncTable, FirstRegistrationWinsAndBindingIsCaseBlind) {
  QoErr err;
  QoAsCbRegisterShapeFuncs(err);
  EXPECT_EQ(err, 0u);
  // The pair of slot 6 and this name is already taken by the shape functions, so offering another
  // function is refused and the lookup below still finds the first one.
  QoAsCbRegisterFunc(6, "Def1PtCartToLLA", QoAsCbAnyFn(Sph1PtCartToLLA), err);
  EXPECT_EQ(err, QO_AS_ERR_ALREADY_REGISTERED);
  EXPECT_EQ(QoAsCbFindFunc(6, "def1ptcarttolla"), QoAsCbAnyFn(Def1PtCartToLLA));
  QoAsCbRegisterFunc(6, nullptr, QoAsCbAnyFn(Sph1PtCartToLLA), err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);

  QoAsCbBindFunc(cb, 27, "SphRadius", err);
  EXPECT_EQ(err, 0u);
  QoTAsCbAnyFn before = cb->FuncTable->slot[29];
  // SphRadius has just been bound to slot 27, but it is not registered for slot 29, so the same
  // name fails here. A failed bind must leave the old function in place.
  QoAsCbBindFunc(cb, 29, "SphRadius", err);
  EXPECT_EQ(err, QO_AS_ERR_FUNC_NOT_REGISTERED);
  EXPECT_EQ(cb->FuncTable->slot[29], before);
  QoAsCbBindFunc(cb, 6, "sph1ptcarttolla", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(cb->FuncTable->slot[6], QoAsCbAnyFn(Sph1PtCartToLLA));
  QoAsCbBindFunc(nullptr, 6, "Sph1PtCartToLLA", err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);

  // A kind outside 0-5 binds nothing, once the name is found.
  QoTAsCbAnyFn slot6 = cb->FuncTable->slot[6];
  QoAsCbBindBodyFunc(cb, 6, "Def1PtCartToLLA", err);
  EXPECT_EQ(err, 0u);
  // Slot 6 holds the Sph function at this point while the name given belongs to the Def one, so a
  // stray write would be noticed.
  EXPECT_EQ(cb->FuncTable->slot[6], slot6);
  // The fixture created the body with six null callbacks, so a non-null one could only have come
  // from the bind.
  EXPECT_TRUE(!cb->CbInit && !cb->CbFree && !cb->CbLoad && !cb->CbSave && !cb->CbCopy &&
              !cb->CbSet);
  QoAsCbRegisterFunc(5, "ProbeSet",
                     QoAsCbAnyFn(+[](QoTAsCentBody* b, QoErr& e) { b->Gm = 5, e = 0; }), err);
  QoAsCbBindBodyFunc(cb, 5, "PROBESET", err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(cb->CbSet, nullptr);
  // Running the callback through the body proves it was stored with a usable type; Gm becomes 5.
  cb->CbSet(cb, err);
  EXPECT_DOUBLE_EQ(cb->Gm, 5);
}

// With no function registered at all, both ways of binding report a missing registry, a different
// error from an unknown name.
TEST_F(FuncTable, BindingBeforeAnyRegistrationReportsNoRegistry) {
  QoErr err;
  QoAsCbBindFunc(cb, 6, "Sph1PtCartToLLA", err);
  EXPECT_EQ(err, QO_AS_ERR_NO_FUNC_REGISTRY);
  QoAsCbBindBodyFunc(cb, 0, "EarthInit", err);
  EXPECT_EQ(err, QO_AS_ERR_NO_FUNC_REGISTRY);
}

// Resetting the shape functions must not discard the ephemeris in slot 16 or the gravity function
// in slot 21, which do not depend on the body's shape.
TEST_F(FuncTable, ShapeResetKeepsMotionAndGravitySlots) {
  QoErr err;
  // These two functions are markers compared by address and not called by the test, so eph can
  // also stand in slot 6 despite its different signature.
  QoTAsCbAnyFn eph =
      QoAsCbAnyFn(+[](QoTAsCentBody*, double, double*, double*, QoErr& e) { e = 0; });
  QoTAsCbAnyFn grav = QoAsCbAnyFn(
      +[](QoTAsCentBody*, int32_t, int32_t, int32_t, int32_t, QoErr& e) { return e = 0, 2.0; });
  cb->FuncTable->slot[16] = eph;
  cb->FuncTable->slot[21] = grav;
  cb->FuncTable->slot[6] = eph;
  QoAsCbResetShapeFuncs(cb, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(cb->FuncTable->slot[16], eph);
  EXPECT_EQ(cb->FuncTable->slot[21], grav);
  EXPECT_EQ(cb->FuncTable->slot[6], QoAsCbDefaultFuncTable().slot[6]);
  // Value initialisation leaves FuncTable null, and a body without a table is refused like a null
  // argument.
  QoTAsCentBody bare{};
  QoAsCbResetShapeFuncs(&bare, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  QoAsCbInstallDefaultFuncs(nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// The public call must test the body before reaching for its table. It returns 0, and no transform
// body is on record afterwards.
TEST_F(FuncTable, CoordXFormRefusesANullBody) {
  QoErr err;
  double m[9];
  EXPECT_EQ(QoAsCbCoordXForm(nullptr, 0, 0, 1, 0, m, nullptr, nullptr, err), 0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  EXPECT_EQ(QoAsCbGetXformBody(), nullptr);
}

// The comparison is exact, including the uneven capitals of FuncCbInit and FuncCBChangeRad. Valid
// slots end at 35, and 36 gives null rather than reading past the names.
TEST_F(FuncTable, SlotNamesAreTheFileKeywords) {
  EXPECT_STREQ(QoAsCbSlotName(0), "FuncCbInit");
  EXPECT_STREQ(QoAsCbSlotName(17), "FuncCoordXForm");
  EXPECT_STREQ(QoAsCbSlotName(29), "FuncCBChangeRad");
  EXPECT_STREQ(QoAsCbSlotName(35), "FuncTangent");
  EXPECT_EQ(QoAsCbSlotName(36), nullptr);
}

// Posts seen through the error callback, as "code text line".
std::vector<std::string>* gPosts = nullptr;
// Reduces the line number to 1 or 0, so the expected strings do not change when source lines move.
// Posts that arrive while no test is collecting are dropped.
int32_t Collect(QoErr code, const char* text, int line, QoWord) {
  if (gPosts) gPosts->push_back(std::to_string(code) + " " + text + " " + std::to_string(line > 0));
  return 0;
}

// Each failure makes two posts with the same code: one naming the module with a source line, then
// one with the detail text and no line.
TEST_F(FuncTable, FailedBindingsAndRegistrationsArePosted) {
  std::vector<std::string> posts;
  gPosts = &posts;
  QoTErrorOutput out{nullptr, Collect, 0};
  QoErr err;
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
  // Creates the function registry, so that the bind below fails on the name and not on a missing
  // registry.
  QoAsCbRegisterShapeFuncs(err);
  QoAsCbBindFunc(cb, 29, "NoSuchFunc", err);
  EXPECT_EQ(err, QO_AS_ERR_FUNC_NOT_REGISTERED);
  QoAsCbRegister(nullptr, err);
  // Output is reset and gPosts cleared before the assertions, because a failed ASSERT leaves the
  // test at once and would leave gPosts pointing at a dead local vector.
  QoUtErrorResetForTest();
  gPosts = nullptr;
  ASSERT_EQ(posts.size(), 4u);
  EXPECT_EQ(posts[0], "1050 QoAsCentBody 1");
  EXPECT_EQ(posts[1], "1050 NoSuchFunc 0");
  EXPECT_EQ(posts[2], "1046 QoAsCentBody 1");
  EXPECT_EQ(posts[3], "1046 Nothing to Register 0");
}

// Takes a body through its whole life and counts the callbacks, expecting one call of each kind
// before the registry is freed.
TEST_F(FuncTable, BodyFunctionsOfEveryKindAreBoundByName) {
  // Static, because the lambdas must capture nothing to become function pointers. The loop below
  // clears the counts in case the test runs more than once in a process.
  static int calls[6];
  for (int& c : calls) c = 0;
  QoErr err;
  QoAsCbRegisterFunc(0, "TInit", QoAsCbAnyFn(+[](QoTAsCentBody*, QoErr& e) { ++calls[0], e = 0; }),
                     err);
  QoAsCbRegisterFunc(1, "TFree", QoAsCbAnyFn(+[](QoTAsCentBody* b, QoErr& e) {
                       ++calls[1], e = 0;
                       QoMMemFree(b->BodyData, e);
                       b->BodyData = nullptr;
                     }),
                     err);
  QoAsCbRegisterFunc(
      2, "TLoad",
      QoAsCbAnyFn(+[](QoTAsCentBody*, FILE*, const char*, QoErr& e) { ++calls[2], e = 0; }), err);
  QoAsCbRegisterFunc(3, "TSave",
                     QoAsCbAnyFn(+[](QoTAsCentBody*, FILE*, QoErr& e) { ++calls[3], e = 0; }), err);
  // Gives the copy a block of its own. If it shared the source's BodyData, TFree would release the
  // same memory twice.
  QoAsCbRegisterFunc(4, "TCopy", QoAsCbAnyFn(+[](const QoTAsCentBody*, QoTAsCentBody* c, QoErr& e) {
                       ++calls[4], e = 0;
                       c->BodyData = QoMMemAlloc(1, 8, e);
                     }),
                     err);
  QoAsCbRegisterFunc(5, "TSet", QoAsCbAnyFn(+[](QoTAsCentBody*, QoErr& e) { ++calls[5], e = 0; }),
                     err);
  const char* names[6] = {"tinit", "TFREE", "TLoad", "TSave", "TCopy", "TSet"};
  for (int k = 0; k < 6; ++k) {
    QoAsCbBindBodyFunc(cb, k, names[k], err);
    ASSERT_EQ(err, 0u) << k;
  }
  QoAsCbBindBodyFunc(cb, 1, "TInit", err);  // registered under another kind only
  EXPECT_EQ(err, QO_AS_ERR_FUNC_NOT_REGISTERED);
  // Init, load and save are called directly; the null file pointers are harmless because these
  // probes ignore them.
  cb->CbInit(cb, err);
  cb->CbLoad(cb, nullptr, "folder", err);
  cb->CbSave(cb, nullptr, err);
  cb->BodyData = QoMMemAlloc(1, 8, err);
  // From here the registry owns the body. Making it the default then runs TSet, and copying it
  // runs TCopy.
  QoAsCbRegister(cb, err);
  QoAsCbSetDefault("PROBE", err);
  QoTAsCentBody* copy = QoAsCbCopy(cb, err);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->BodyData, nullptr);
  // The copy is not registered, so it is freed by hand, which accounts for the first TFree call.
  QoAsCbFree(copy, err);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(calls[k], 1) << k;
  QoAsCbFreeRegistry(err);  // frees the body and its data through TFree
  EXPECT_EQ(calls[1], 2);
  // The registry has already freed this body; without the null, TearDown would free it again.
  cb = nullptr;
}

}  // namespace
