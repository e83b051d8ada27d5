// The MSGP4 and external-ephemeris blocks of the vehicle file: keywords, the reload request
// of a SharedLibrary line (per file, never a module from UseMode), file names resolved
// against the vehicle file's folder, and the "Load<format>Ephem" requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestText.h"
#include "support/PyxTestTree.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

using File = pyxtest::TextStream;

class Blocks : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoVeMsgp4ReloadReset();
    // the date services the program sets up: the blocks check their times with them
    QoErr err;
    QoPyxInitUnits(err);
    QoUtDateSetLocalZone("Z", 0, err);
    QoTUtDate epoch{};
    QoUtDateParseGregorian("1 Jul 2007 12:00:00.000", &epoch, err);
    QoUtDateSetEpoch(&epoch, err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoVeMsgp4ReloadReset();
    QoUtDateResetForTest();
    QoUtDateTextResetForTest();
    PostsTest::TearDown();
  }
};

TEST_F(Blocks, Msgp4ReadsItsKeywordsAndWritesThemBack) {
  File in(
      "    SSCNumber           25544\n"
      "    StartTime           1 Jul 2007 12:00:00.000\n"
      "    StopTime            2 Jul 2007 12:00:00.000\n"
      "    EpochTime           07182.500000000\n"
      "    MeanMotionDot       0.000123456\n"
      "    bstar               1.234560e-04\n"
      "    IEXP                -5\n"
      "    Inclination         51.64160\n"
      "    Eccentricity        0.000123400000\n"
      "    MeanMotion          15.123456789\n"
      "    TimeStep            60.000000\n"
      "    SwitchMethod        2\n"
      "    TLE\n"
      "1 25544U 98067A   07182.50000000  .00012346  00000-0  12346-3 0  9990   \n"
      "2 25544  51.6416 100.0000 0001234  10.0000 350.0000 15.12345679 12345\n"
      "    END MSGP4\n");
  void* rec = nullptr;
  QoErr err;
  QoVeMsgp4Load(in.f, &rec, err);
  ASSERT_EQ(err, 0u);
  std::unique_ptr<QoTMsgp4Elem> r(static_cast<QoTMsgp4Elem*>(rec));
  EXPECT_EQ(r->sscNumber, "25544");
  EXPECT_EQ(r->startTime, "1 Jul 2007 12:00:00.000");
  EXPECT_EQ(r->epoch, 7182.5);
  EXPECT_EQ(r->bstar, 1.23456e-4);
  EXPECT_EQ(r->iexp, -5);
  EXPECT_EQ(r->switchMethod, 2);
  EXPECT_EQ(r->external, 0);
  EXPECT_EQ(r->line1, "1 25544U 98067A   07182.50000000  .00012346  00000-0  12346-3 0  9990");
  EXPECT_EQ(r->line2.substr(0, 9), "2 25544  ");
  File out;
  QoVeMsgp4Save(out.f, r.get(), err);
  const std::string text = out.Text();
  EXPECT_NE(text.find("    EpochTime           7182.500000000 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("    Inclination         51.64160 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("    TLE\n1 25544U"), std::string::npos);
  EXPECT_EQ(text.find("SharedLibrary"), std::string::npos);
  // and reads back to the same values
  File again(text + "    END MSGP4\n");
  void* rec2 = nullptr;
  QoVeMsgp4Load(again.f, &rec2, err);
  std::unique_ptr<QoTMsgp4Elem> r2(static_cast<QoTMsgp4Elem*>(rec2));
  EXPECT_EQ(r2->line2, r->line2);
  EXPECT_EQ(r2->meanMotion, r->meanMotion);
  EXPECT_EQ(r2->eccentricity, r->eccentricity);
}

// A date decades from the scenario's epoch is a date: the block takes it without a word (the
// propagation says when it is too far).
TEST_F(Blocks, ADateFarFromTheEpochIsNoRefusal) {
  File in(
      "    StartTime           1 Jan 1960 00:00:00.000\n    StopTime            1 Jan 2060 "
      "00:00:00.000\n"
      "    END MSGP4\n");
  void* rec = nullptr;
  QoErr err;
  QoVeMsgp4Load(in.f, &rec, err);
  std::unique_ptr<QoTMsgp4Elem> r(static_cast<QoTMsgp4Elem*>(rec));
  EXPECT_EQ(err, 0u);
  EXPECT_FALSE(pyxtest::Posted("is no date"));
  EXPECT_EQ(r->startTime, "1 Jan 1960 00:00:00.000");
}

TEST_F(Blocks, SharedLibraryRequestsAReloadAndUseModeIsNeverAModule) {
  QoErr err;
  void* rec = nullptr;
  {
    File in("    SharedLibrary libsgp.so\n    END MSGP4\n");
    QoVeMsgp4Load(in.f, &rec, err);
  }
  std::unique_ptr<QoTMsgp4Elem> r(static_cast<QoTMsgp4Elem*>(rec));
  EXPECT_TRUE(QoVeMsgp4ReloadRequested());
  EXPECT_EQ(r->module, 0);  // no module of that name answered
  {
    File in("    UseMode 3\n    END MSGP4\n");
    void* p = r.get();
    QoVeMsgp4Load(in.f, &p, err);
  }
  EXPECT_FALSE(QoVeMsgp4ReloadRequested());
  EXPECT_EQ(r->module, 0);
  // the request belongs to the file it was read from
  {
    File in("    SharedLibrary libsgp.so\n    END ExternalMSGP4\n");
    void* p = r.get();
    QoVeExtMsgp4Load(in.f, &p, err);
  }
  EXPECT_TRUE(QoVeMsgp4ReloadRequested());
  EXPECT_EQ(r->external, 1);
  QoVeMsgp4ReloadReset();
  EXPECT_FALSE(QoVeMsgp4ReloadRequested());
}

TEST_F(Blocks, OverLongFieldsAreCut) {
  File in("    SSCNumber 123456789\n    StartTime " + std::string(40, '7') + "\n    END MSGP4\n");
  void* rec = nullptr;
  QoErr err;
  QoVeMsgp4Load(in.f, &rec, err);
  std::unique_ptr<QoTMsgp4Elem> r(static_cast<QoTMsgp4Elem*>(rec));
  EXPECT_EQ(r->sscNumber, "1234567");
  EXPECT_EQ(r->startTime, std::string(30, '7'));
}

// A vehicle that answers "LoadPyxPLEphem" and records what it was asked.
std::vector<std::pair<std::string, std::string>> g_asked;
int g_failFirst = 0;
QoWord LoadPyxPL(const char*, QoWord, QoWord arg, QoErr& err) {
  auto* a = reinterpret_cast<const QoTVeEphemFileArg*>(arg);
  g_asked.push_back({a->dir, a->name});
  err = g_failFirst-- > 0 ? 4001u : 0u;
  return 0;
}
QoWord NewRec(const char*, QoWord, QoWord, QoErr& err) {
  static int rec;
  err = 0;
  return reinterpret_cast<QoWord>(&rec);
}
QoWord Unload(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

class ExtEphem : public Blocks {
 protected:
  void SetUp() override {
    Blocks::SetUp();
    QoErr err;
    QoUtObjectInit(err);
    static const QoTMethod sat[] = {
        {"NEW", NewRec, 0}, {"UNLOAD", Unload, 0}, {"LoadPyxPLEphem", LoadPyxPL, 0}};
    QoUtDefineClass("Satellite", sat, 3, err);
    pyxtest::BuildClassChain({{"Satellite"}});
    QoUtCreateInst("/Satellite", "sat1", err);
    ASSERT_EQ(err, 0u);
    QoVeSetLoadContext("/Satellite/sat1", tmp_.path().c_str(), 40);
    g_asked.clear();
    g_failFirst = 0;
  }
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    Blocks::TearDown();
  }
  std::unique_ptr<QoTVeExtEphem> Load(const std::string& text, QoErr& err) {
    File in(text);
    void* rec = nullptr;
    QoVeExtEphemLoad(in.f, &rec, err);
    return std::unique_ptr<QoTVeExtEphem>(static_cast<QoTVeExtEphem*>(rec));
  }
  pyxtest::TempFolder tmp_;
};

TEST_F(ExtEphem, NamesResolveAgainstTheVehicleFolder) {
  const std::string dir = tmp_.path();
  QoErr err;
  // a plain name: ".e" appended, looked for beside the vehicle file
  auto r = Load("    Format PyxPL\n    FileName sat1\n    END PyxExternal\n", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r->format, "PyxPL");
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].second, "sat1.e");
  EXPECT_EQ(g_asked[0].first, dir);
  // a relative name with either separator: in the vehicle's folder, not the working folder
  g_asked.clear();
  r = Load("    Format PyxPL\n    FileName eph\\sat2.e\n    END ExternalArc\n", err);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].first, dir + "/eph");
  EXPECT_EQ(g_asked[0].second, "sat2.e");
  EXPECT_EQ(r->fileName, dir + "/eph/sat2.e");
  // an absolute folder that fails is tried once more in the vehicle's folder
  g_asked.clear();
  g_failFirst = 1;
  r = Load("    Format PyxPL\n    FileName /data/sat1\n    END PyxExternal\n", err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(g_asked.size(), 2u);
  EXPECT_EQ(g_asked[0], (std::pair<std::string, std::string>{"/data", "sat1.e"}));
  EXPECT_EQ(g_asked[1], (std::pair<std::string, std::string>{dir, "sat1.e"}));
  // both failing: the error of the last request and a post naming the object and the file
  g_asked.clear();
  g_failFirst = 2;
  r = Load("    Format PyxPL\n    FileName /data/sat1\n    END PyxExternal\n", err);
  EXPECT_EQ(err, 4001u);
  EXPECT_TRUE(pyxtest::Posted("cannot open external ephemeris file: /data/sat1.e"));
  // a format alone asks for nothing
  g_asked.clear();
  r = Load("    Format PyxPL\n    END PyxExternal\n", err);
  EXPECT_TRUE(g_asked.empty());
  // the save writes the two lines
  File out;
  QoVeExtEphemSave(out.f, r.get(), err);
  EXPECT_EQ(out.Text(), "    Format              PyxPL\n");
}

}  // namespace
