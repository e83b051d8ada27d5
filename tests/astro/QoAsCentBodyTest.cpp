/*
 * Checks the registry of central bodies and the records in it: lookup, naming, replacement, the
 * default body, deep copies, parent links and epoch shifts. Bodies are created on their own and
 * belong to the test until they are registered, after which the registry frees them. Links between
 * parents and children are built from names in a separate step, which has to follow the
 * registrations it should cover. The registry and the default body are shared state, so the
 * fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"

namespace {

class CentBody : public ::testing::Test {
 protected:
  void SetUp() override { QoAsCbResetForTest(); }
  void TearDown() override { QoAsCbResetForTest(); }

  // Returns an unregistered sphere with a reference distance of 1e6, which the caller must
  // register or free. The parent is given by name and need not exist yet.
  static QoTAsCentBody* Make(const char* name, const char* parent = nullptr) {
    QoErr err;
    QoTAsCentBody* cb = QoAsSphereCreateBody(name, parent, 1e10, 1e6, err);
    EXPECT_EQ(err, 0u);
    return cb;
  }
  // Registers the new body, so the returned pointer is borrowed from the registry and must not be
  // freed by the test.
  static QoTAsCentBody* Reg(const char* name, const char* parent = nullptr) {
    QoTAsCentBody* cb = Make(name, parent);
    QoErr err;
    QoAsCbRegister(cb, err);
    EXPECT_EQ(err, 0u);
    return cb;
  }
  // Turns a list of bodies into plain strings, so that content and order can be compared in one
  // step.
  static std::vector<std::string> Names(QoTList* list) {
    std::vector<std::string> out;
    QoErr e;
    int32_t n = QoUtListNumEntries(list, e);
    // List entries are numbered from 1, so the loop includes n.
    for (int32_t i = 1; i <= n; ++i)
      out.push_back(static_cast<QoTAsCentBody*>(QoUtListGetNthEntry(i, list, e))->Name);
    return out;
  }
};

TEST_F(CentBody, FindIsCaseBlindAndTellsMissingRegistryFromMissingBody) {
  QoErr err;
  // Nothing has been registered, so the registry itself is missing; once Earth exists, an unknown
  // name gives a different error.
  EXPECT_EQ(QoAsCbFind("Earth", err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_REGISTRY);
  QoTAsCentBody* earth = Reg("Earth");
  EXPECT_EQ(QoAsCbFind("EARTH", err), earth);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbFind("Mars", err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NOT_REGISTERED);
  EXPECT_EQ(QoAsCbFind(nullptr, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// The names come back as a null-terminated array, sorted whatever the order of registration.
TEST_F(CentBody, NamesComeInCaseBlindOrderAndRenameResorts) {
  QoErr err;
  // The count pointer may be null.
  EXPECT_EQ(QoAsCbGetNames(nullptr, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_REGISTRY);
  Reg("moon");
  QoTAsCentBody* earth = Reg("Earth");
  Reg("Mars");
  int32_t n = 0;
  char** names = QoAsCbGetNames(&n, err);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(names[0], "Earth");
  EXPECT_STREQ(names[1], "Mars");
  EXPECT_STREQ(names[2], "moon");
  EXPECT_EQ(names[3], nullptr);
  // Each string is a separate allocation owned by the caller, so the strings go before the array
  // that holds them.
  for (int i = 0; i < n; ++i) QoMMemFree(names[i], err);
  QoMMemFree(names, err);

  // The list is sorted by name, so a rename has to move the entry as well as change the text.
  QoAsCbRename(earth, "Zeta", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbFind("Earth", err), nullptr);
  EXPECT_EQ(QoAsCbFind("zeta", err), earth);
  // This order is what proves that case is ignored: a plain byte comparison would put Zeta before
  // moon.
  EXPECT_EQ(Names(QoAsCbGetRegistry()), (std::vector<std::string>{"Mars", "moon", "Zeta"}));
  QoAsCbRename(nullptr, "x", err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// Registering a second body under a used name replaces the first, and the default and the
// children's parent pointers must move to the new record.
TEST_F(CentBody, RegisteringAgainKeepsEveryReferenceUsable) {
  QoErr err;
  QoTAsCentBody* sun = Reg("Sun");
  QoTAsCentBody* old = Reg("Earth", "Sun");
  QoAsCbRegister(old, err);  // the same record: nothing
  EXPECT_EQ(err, 0u);
  QoAsCbSetDefault("earth", err);
  ASSERT_EQ(err, 0u);
  QoTAsCentBody* moon = Reg("Moon", "Earth");
  QoAsCbLinkBodies(err);
  ASSERT_EQ(moon->Parent, old);

  // The name differs only in case, so it counts as the same body.
  QoTAsCentBody* fresh = Make("EARTH", "Sun");
  QoAsCbRegister(fresh, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbFind("Earth", err), fresh);
  // The replaced record is still a whole body for whoever held it.
  EXPECT_STREQ(old->Name, "Earth");
  // The value comes from Make. Reading it here requires that replacement does not free the old
  // record.
  EXPECT_DOUBLE_EQ(old->RefDistance, 1e6);
  EXPECT_EQ(QoAsCbGetDefault(err), fresh);
  EXPECT_EQ(moon->Parent, fresh);
  // Sun, Earth and Moon: the replacement took Earth's place instead of adding a fourth entry.
  EXPECT_EQ(QoUtListNumEntries(QoAsCbGetRegistry(), err), 3);
  (void)sun;

  // A null body reports "not registered" here, unlike the other calls, which report a null
  // argument.
  QoAsCbRegister(nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NOT_REGISTERED);
}

// With no registry and no default, asking for the default body creates and registers an Earth.
TEST_F(CentBody, DefaultEarthIsMadeOnDemandAndForgottenAtShutdown) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  ASSERT_NE(earth, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(earth->Name, "Earth");
  EXPECT_EQ(earth->ShapeCode, QO_AS_SHAPE_OBLATE);
  // The radius and the flattening below are those of the WGS 84 ellipsoid.
  EXPECT_DOUBLE_EQ(earth->RefDistance, 6378137.0);
  EXPECT_NEAR(QoAsCbGetFlattening(earth, err), 1 / 298.257223563, 1e-15);
  EXPECT_EQ(QoAsCbFind("earth", err), earth);
  EXPECT_EQ(QoAsCbGetDefault(err), earth);

  QoAsCbFreeRegistry(err);
  EXPECT_EQ(QoAsCbGetRegistry(), nullptr);
  EXPECT_EQ(QoAsCbGetXformBody(), nullptr);
  // No dangling default: a new Earth is made.
  QoAsCbSetEarthMaker([](QoErr& e) { return QoAsSphereCreateBody("Earth", nullptr, 1, 7e6, e); });
  // The replaced maker builds a sphere of radius 7e6, so shape and radius show that this is a new
  // body and not the oblate one just freed.
  QoTAsCentBody* again = QoAsCbGetDefault(err);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ShapeCode, QO_AS_SHAPE_SPHERE);
  EXPECT_DOUBLE_EQ(again->RefDistance, 7e6);
}

// Choosing a default calls the body's CbSet and passes on its error, but the choice stands even
// when that callback fails.
TEST_F(CentBody, SetDefaultRunsCbSetAndReportsLookupErrors) {
  static int calls = 0;
  calls = 0;
  QoErr err;
  QoAsCbSetDefault("Mars", err);
  EXPECT_EQ(err, QO_AS_ERR_NO_REGISTRY);
  QoTAsCentBody* mars = Reg("Mars");
  // The code 7 is arbitrary and only has to be recognisable. The counter is static because the
  // lambda may not capture.
  mars->CbSet = [](QoTAsCentBody*, QoErr& e) { ++calls, e = 7; };
  QoAsCbSetDefault("Venus", err);
  EXPECT_EQ(err, QO_AS_ERR_NOT_REGISTERED);
  QoAsCbSetDefault("mars", err);
  EXPECT_EQ(err, 7u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(QoAsCbGetDefault(err), mars);
}

TEST_F(CentBody, CreateCallsInitAndMarksReadOnly) {
  QoErr err;
  QoTAsCentBody* cb = QoAsCbCreate(
      "Vulcan", [](QoTAsCentBody* b, QoErr& e) { b->Gm = 42, e = 9; }, nullptr, nullptr, nullptr,
      nullptr, nullptr, err);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(err, 9u);  // a failing init still hands back the record
  EXPECT_DOUBLE_EQ(cb->Gm, 42);
  // Starts at a value that is neither 0 nor -1, so the check shows that the call wrote to it. New
  // bodies are marked with -1.
  int32_t ro = 5;
  QoAsCbIsReadOnly(cb, &ro, err);
  EXPECT_EQ(ro, -1);
  // Creation alone installs no function table; that takes a separate call or one of the shape
  // constructors.
  EXPECT_EQ(cb->FuncTable, nullptr);
  QoAsCbFree(cb, err);
}

// Builds a model the caller owns until it is attached to a body. Tesseral terms are packed by
// degree, with degree n and order m at n(n-1)/2 + m - 1, so the last degree needs room only up to
// the given order. Degree 3 and order 2 need 3 + 2 = 5 entries.
QoTAsGravModel* MakeModel(int32_t degree, int32_t order) {
  QoErr e;
  auto* g = QoMMemNew<QoTAsGravModel>(e);
  g->name = static_cast<char*>(QoMMemAlloc(8, 1, e));
  strcpy(g->name, "Test");
  g->zonalDegree = g->tesseralDegree = degree;
  g->order = order;
  int32_t nt = degree * (degree - 1) / 2 + order;
  // Zonals are indexed by degree itself, from 0 to degree, hence the extra element.
  g->zonals = static_cast<double*>(QoMMemAlloc(degree + 1, sizeof(double), e));
  g->C = static_cast<double*>(QoMMemAlloc(nt, sizeof(double), e));
  g->S = static_cast<double*>(QoMMemAlloc(nt, sizeof(double), e));
  for (int i = 0; i <= degree; ++i) g->zonals[i] = i == 0 ? 1.0 : -1e-3 * i;
  for (int i = 0; i < nt; ++i) g->C[i] = 1e-6 * (i + 1), g->S[i] = -1e-6 * (i + 1);
  return g;
}

// Fills a body with each kind of owned data, copies it, then changes and frees the copy to show
// that the source is unaffected.
TEST_F(CentBody, CopyOwnsEverythingItHolds) {
  QoErr err;
  Reg("Sun");
  QoTAsCentBody* src = QoAsOblSphCreateBody("Earth", "Sun", 4e14, 6378137, 0.003, err);
  src->Description = static_cast<char*>(QoMMemAlloc(5, 1, err));
  strcpy(src->Description, "home");
  // The list frees its entries through QoAsCoordSysFree, so it must be given heap duplicates and
  // never the local cs, whose name is a string literal.
  src->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, err);
  QoTAsCoordSys cs{};
  cs.name = const_cast<char*>("Inertial");
  cs.code = 1;
  cs.inertial = 1;
  QoUtListAddEntry(QoAsCoordSysDup(&cs, err), src->CoordSystems, err);
  QoAsCbSetGravModel(src, MakeModel(4, 4), err);
  // Attaching a second model makes the body release the first, so the degree of 3 checked below
  // also shows which one was kept.
  QoAsCbSetGravModel(src, MakeModel(3, 2), err);  // the first model is freed (leak check)
  QoAsCbRegister(src, err);

  QoTAsCentBody* copy = QoAsCbCopy(src, err);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->Name, "Copy of Earth");
  EXPECT_EQ(copy->ReadOnly, 0);
  EXPECT_NE(copy->Description, src->Description);
  EXPECT_STREQ(copy->Description, "home");
  EXPECT_NE(copy->FuncTable, src->FuncTable);
  EXPECT_EQ(copy->FuncTable->slot[6], src->FuncTable->slot[6]);
  EXPECT_NE(copy->GravModel, src->GravModel);
  EXPECT_EQ(copy->GravModel->tesseralDegree, 3);
  // Index 3 is degree 3, order 1: 3*2/2 + 1 - 1 = 3.
  EXPECT_DOUBLE_EQ(copy->GravModel->C[3], src->GravModel->C[3]);
  EXPECT_NE(QoUtListGetNthEntry(1, copy->CoordSystems, err),
            QoUtListGetNthEntry(1, src->CoordSystems, err));
  copy->ShapeParams[0] = 1.0;  // the copy's own values
  EXPECT_DOUBLE_EQ(src->ShapeParams[0], 6378137);
  // Copying does not register the result, so the test has to free it.
  EXPECT_EQ(QoAsCbFind("Copy of Earth", err), nullptr);
  QoAsCbFree(copy, err);
  // Reading the source after the copy is gone would expose memory the two had shared.
  EXPECT_STREQ(src->Description, "home");
  EXPECT_STREQ(static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(1, src->CoordSystems, err))->name,
               "Inertial");
  EXPECT_EQ(QoAsCbCopy(nullptr, err), nullptr);
}

// Phobos is registered before its parent Mars, which works because linking waits until all the
// bodies are present.
TEST_F(CentBody, RelatedBodiesFollowTheTree) {
  QoErr err;
  QoTAsCentBody* sun = Reg("Sun");
  QoTAsCentBody* earth = Reg("Earth", "Sun");
  QoTAsCentBody* moon = Reg("Moon", "Earth");
  Reg("Lagrange", "Earth");
  Reg("Phobos", "Mars");
  Reg("Mars", "Sun");
  QoAsCbLinkBodies(err);
  ASSERT_EQ(moon->Parent, earth);
  // Children are sorted by name, although Moon was registered before Lagrange.
  EXPECT_EQ(Names(earth->Children), (std::vector<std::string>{"Lagrange", "Moon"}));

  // With the flag at 1, Moon's list starts with itself, followed by its parent and its sibling.
  QoTList* l = QoAsCbGetRelatedBodies(moon, 1, err);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Moon", "Earth", "Lagrange"}));
  // A shallow delete frees the list but not the bodies, which still belong to the registry.
  QoUtListDeleteShallow(l, err);
  l = QoAsCbGetRelatedBodies(earth, 1, err);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Earth", "Lagrange", "Moon"}));
  QoUtListDeleteShallow(l, err);
  // With the flag at 0, Earth leaves itself out and its parent Sun appears; with 1 it was the
  // other way round.
  l = QoAsCbGetRelatedBodies(earth, 0, err);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Lagrange", "Moon", "Sun"}));
  QoUtListDeleteShallow(l, err);
  // Sun gets an empty list rather than null, even though Earth and Mars are its children.
  l = QoAsCbGetRelatedBodies(sun, 1, err);
  EXPECT_EQ(QoUtListNumEntries(l, err), 0);
  QoUtListDeleteShallow(l, err);
  EXPECT_EQ(Names(moon->RelatedBodiesSelf),
            (std::vector<std::string>{"Moon", "Earth", "Lagrange"}));
  EXPECT_EQ(QoAsCbGetRelatedBodies(nullptr, 1, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// Of two systems with epoch 100, a shift of -30 moves MeanOfEpoch to 70 and leaves Fixed alone.
TEST_F(CentBody, EpochShiftsTouchOnlySystemsWithTheirOwnEpoch) {
  QoErr err;
  QoAsCbShiftEpochs(10, err);
  EXPECT_EQ(err, QO_AS_ERR_NO_REGISTRY);
  QoTAsCentBody* cb = Reg("Earth");
  cb->CoordSystems = QoUtListCreate(QoAsCoordSysFree, QoAsCoordSysCmpCode, QO_LIST_SORTED, err);
  QoTAsCoordSys a{const_cast<char*>("MeanOfEpoch"), 100, 1, 5, 1, 1};
  QoTAsCoordSys b{const_cast<char*>("Fixed"), 100, 0, 0, 0, 0};
  QoUtListAddEntry(QoAsCoordSysDup(&a, err), cb->CoordSystems, err);
  QoUtListAddEntry(QoAsCoordSysDup(&b, err), cb->CoordSystems, err);
  QoAsCbShiftEpochs(-30, err);
  EXPECT_EQ(err, 0u);
  // The list is sorted by code, so Fixed comes first although it was added second.
  auto* first = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(1, cb->CoordSystems, err));
  auto* second = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(2, cb->CoordSystems, err));
  EXPECT_STREQ(first->name, "Fixed");
  EXPECT_DOUBLE_EQ(first->epoch, 100);
  EXPECT_DOUBLE_EQ(second->epoch, 70);

  // The target gets its own copy of the name, as both entries free theirs when the list is
  // destroyed.
  QoAsCoordSysCopy(first, second, err);
  EXPECT_STREQ(second->name, "Fixed");
  EXPECT_NE(second->name, first->name);
  QoAsCoordSysCopy(nullptr, second, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  EXPECT_EQ(QoAsCoordSysDup(nullptr, err), nullptr);
}

// Neither body is registered, so both are freed at the end.
TEST_F(CentBody, AccessorsAndFlatteningCheck) {
  QoErr err;
  QoTAsCentBody* cb = QoAsOblSphCreateBody("Odd", nullptr, 1, 1000, 0.5, err);
  QoAsCbSetGm(cb, 3.5, err);
  QoAsCbSetRefDistance(cb, 2000, err);
  QoAsCbSetMinRadius(cb, 1500, err);
  EXPECT_DOUBLE_EQ(QoAsCbGetGm(cb, err), 3.5);
  EXPECT_DOUBLE_EQ(QoAsCbGetRefDistance(cb, err), 2000);
  EXPECT_DOUBLE_EQ(QoAsCbGetMinRadius(cb, err), 1500);
  EXPECT_EQ(QoAsCbGetShapeCode(cb, err), 1);
  // Element 2 of an oblate body's shape parameters is its flattening. The value 1.2 is out of
  // range, yet it is still returned along with the error, so callers must check err.
  cb->ShapeParams[2] = 1.2;
  EXPECT_DOUBLE_EQ(QoAsCbGetFlattening(cb, err), 1.2);
  EXPECT_EQ(err, QO_AS_ERR_BAD_FLATTENING);
  double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, out[9];
  QoAsCbSetBaseTransform(cb, m, err);
  QoAsCbGetBaseTransform(cb, out, err);
  // A byte comparison is enough because the matrix is stored and returned without any arithmetic.
  EXPECT_EQ(memcmp(m, out, sizeof m), 0);
  QoAsCbGetParentTransform(cb, nullptr, err);
  EXPECT_EQ(err, 4u);
  QoTAsCentBody* sph = QoAsSphereCreateBody("Round", nullptr, 1, 10, err);
  // A sphere reports zero flattening without an error, so the 4 left in err above has been
  // cleared.
  EXPECT_DOUBLE_EQ(QoAsCbGetFlattening(sph, err), 0.0);
  EXPECT_EQ(err, 0u);
  QoAsCbFree(cb, err);
  QoAsCbFree(sph, err);
}

TEST_F(CentBody, GravModelCopyIsDeep) {
  QoErr err;
  QoTAsGravModel* g = MakeModel(5, 3);
  QoTAsGravModel* c = QoAsGravModelCopy(g, err);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->C, g->C);
  // Degree 5, order 3 is index 10 + 3 - 1 = 12, the last of 13 entries, so a copy that stopped
  // short would be caught.
  EXPECT_DOUBLE_EQ(c->C[5 * 4 / 2 + 3 - 1], g->C[5 * 4 / 2 + 3 - 1]);
  EXPECT_DOUBLE_EQ(c->zonals[5], g->zonals[5]);
  EXPECT_STREQ(c->name, "Test");
  // Both models are freed separately, which would release an array twice if the copy had shared
  // it.
  QoAsGravModelFree(g, err);
  QoAsGravModelFree(c, err);
  EXPECT_EQ(QoAsGravModelCopy(nullptr, err), nullptr);
}

}  // namespace
