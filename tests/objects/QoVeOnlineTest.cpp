// Element sets from the online server, against a loopback server: the two requests byte for
// byte, replies that give sets, the failure codes, the reply file in the user's own folder,
// and the scenario's refresh of satellites that ask for the online source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "PctRecorder.h"
#include "VehicleTestTree.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoUtOnline.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeMsgp4Ext.h"
#include "objects/vehicles/paths/QoVeOnline.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "support/PyxTestHttp.h"

namespace {

using pyxtest::HttpReply;
using pyxtest::LoopbackHttp;
using vetest::VehicleTree;

using vetest::WithSum;
// The epoch fills columns 19 to 32 of a TLE line, so it must be exactly 14 characters, such as
// 06176.50000000; another length would shift the fields after it. The sum goes on last because the
// checksum covers the epoch digits.
std::string Line1(const char* epoch) {
  std::string l = "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  398";
  l.replace(18, 14, epoch);
  return WithSum(l);
}
// Shared by the sets in these tests, so two sets differ by the epoch and checksum of their first
// line alone.
const std::string kLine2 =
    WithSum("2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  677");

class VeOnline : public VehicleTree {
 protected:
  // The online settings, server address and reply folder live outside the fixture, so a test
  // starts by resetting them. Placing the folder under tmp_ keeps the tests away from the real
  // user's files, and the 300 ms limit keeps the silent server case short.
  void SetUp() override {
    VehicleTree::SetUp();
    QoUtOnlineResetForTest();
    QoErr err = 0;
    // The requests carry the version without its first word: "PYX v4.0.5a" is sent as
    // VersionId=v4.0.5a.
    QoUtOnlineInit("PYX v4.0.5a", err);
    QoUtOnlineSetUserId("tester");
    QoUtOnlineSetTimeoutMs(300);
    QoVeOnlineSetFolderForTest(tmp_.path() + "/online");
    pcttest::Install();
  }
  // Later tests must not inherit the loopback address or the folder. The base class goes last
  // because the folder lies inside its tmp_.
  void TearDown() override {
    QoVeOnlineSetFolderForTest("");
    QoVeOnlineSetServerForTest(nullptr, 1000);
    QoUtOnlineResetForTest();
    VehicleTree::TearDown();
  }
  // Runs one fetch between the begin and end of a progress display, whose handle the fetch needs
  // for its updates. The error of the display goes to its own variable, so err holds what the
  // fetch reported. The caller owns the returned list and releases it with Drop.
  QoTList* Fetch(const QoTVeOnlineRequest& req, int port, QoErr& err) {
    QoVeOnlineSetServerForTest("127.0.0.1", port);
    QoErr s = 0;
    const QoWord h = QoUtPctCmpltBegin("Online", 0, s);
    QoTList* l = QoVeOnlineFetch(0, h, &req, err);
    QoUtPctCmpltEnd(h);
    return l;
  }
  // Gives -1 for a null list, so that a failed fetch cannot pass for a reply without sets.
  static int32_t Count(QoTList* l) {
    QoErr e = 0;
    return l ? QoUtListNumEntries(l, e) : -1;
  }
  static void Drop(QoTList* l) {
    QoErr e = 0;
    if (l) QoUtListDelete(l, e);
  }
  // Builds a request for the latest sets of the given numbers. The list holds pointers into the
  // caller's vector and does not free them, so the vector must outlive the list and must not be
  // resized meanwhile. Call TearList before the next Update, which overwrites list_.
  QoTVeOnlineRequest Update(std::vector<int32_t>& numbers) {
    QoErr e = 0;
    list_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (int32_t& n : numbers) QoUtListAddEntry(&n, list_, e);
    return QoTVeOnlineRequest{0, list_, 0, nullptr, nullptr, nullptr, nullptr};
  }
  void TearList() {
    QoErr e = 0;
    if (list_) QoUtListDelete(list_, e);
    list_ = nullptr;
  }
  QoTList* list_ = nullptr;
};

TEST_F(VeOnline, RequestsAreSentByteForByteAndTheirSetsReturned) {
  const std::string sets = Line1("06176.50000000") + "\r\n" + kLine2 + "\r\n" +
                           Line1("06177.50000000") + "\r\n" + kLine2 + "\r\n";
  // The replies are handed out in request order, and their data types must match the load and then
  // the update request.
  LoopbackHttp server({HttpReply(sets, "PyxOnlineTleLoad"), HttpReply(sets, "PyxOnlineTleUpdate")});
  QoTVeOnlineRequest load{1, nullptr, 25544, "1 Jan 2007", "2 Jan 2007", "00:00:00", "12:00:00"};
  QoErr err = 0;
  QoTList* l = Fetch(load, server.port(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Count(l), 2);
  Drop(l);
  // Deliberately unsorted: the request below has to keep the order 5, 25544, 20580.
  std::vector<int32_t> numbers{5, 25544, 20580};
  l = Fetch(Update(numbers), server.port(), err);
  TearList();
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Count(l), 2);
  Drop(l);
  const auto got = server.requests();
  ASSERT_EQ(got.size(), 2u);
  // Spaces and colons in the values are escaped, so "1 Jan 2007" becomes 1%20Jan%202007 and
  // "12:00:00" becomes 12%3A00%3A00. The commas between the numbers of the update request stay as
  // they are.
  EXPECT_EQ(
      got[0],
      "GET "
      "/cgi-bin/"
      "QoOnlineTle403.pl?UserId=tester&VersionId=v4.0.5a&SSC=25544&startDate=1%20Jan%202007"
      "&stopDate=2%20Jan%202007&startTime=00%3A00%3A00&stopTime=12%3A00%3A00 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(got[1],
            "GET /cgi-bin/QoOnlineUpdateTle.pl?UserId=tester&VersionId=v4.0.5a&SSC=5,25544,20580 "
            "HTTP/1.0\r\n\r\n");
  // the progress display was set to 15 percent first
  ASSERT_FALSE(pcttest::Rec().updates.empty());
  EXPECT_EQ(pcttest::Rec().updates[0].percent, 15.0);
}

TEST_F(VeOnline, FailuresGiveTheirCodes) {
  struct Case {
    const char* what;
    std::string reply;
    bool silent;
    QoErr code;
  };
  // The requests here are updates, so a reply marked as a load has the wrong type. A server that
  // stays silent past the time limit gives the same code, 90002, while a reply of the right type
  // without text has a code of its own.
  const Case cases[] = {
      {"wrong data type", HttpReply("x\n", "PyxOnlineTleLoad"), false, 90002},
      {"empty reply", HttpReply("", "PyxOnlineTleUpdate"), false, QO_VE_ONLINE_NO_TEXT},
      {"silent server", "", true, 90002},
  };
  std::vector<int32_t> numbers{25544};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder for each case, so that updates.back() below cannot be left over from the
    // case before.
    pcttest::Install();
    LoopbackHttp server({c.reply}, c.silent);
    QoErr err = 0;
    QoTList* l = Fetch(Update(numbers), server.port(), err);
    TearList();
    EXPECT_EQ(err, c.code);
    EXPECT_EQ(l, nullptr);
    if (c.code == QO_VE_ONLINE_NO_TEXT) {
      ASSERT_FALSE(pcttest::Rec().updates.empty());
      EXPECT_EQ(pcttest::Rec().updates.back().percent, 90.0);
      EXPECT_EQ(pcttest::Rec().updates.back().message, "Unable to process Response, Aborting");
    }
  }
  QoErr err = 0;
  // A refused connection gives 90000, distinct from the 90002 of a server that accepts but does
  // not answer properly.
  EXPECT_EQ(Fetch(Update(numbers), LoopbackHttp::DeadPort(), err), nullptr);
  TearList();
  EXPECT_EQ(err, 90000u);
  EXPECT_EQ(QoVeOnlineFetch(0, 0, nullptr, err), nullptr);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  // a cancel while the data arrive leaves no text to write
  pcttest::Install(3);
  // The body has 64 characters, so the code expected here cannot come from an empty reply as in
  // the table above.
  LoopbackHttp server({HttpReply(std::string(64, 'x'), "PyxOnlineTleUpdate")});
  EXPECT_EQ(Fetch(Update(numbers), server.port(), err), nullptr);
  TearList();
  EXPECT_EQ(err, QO_VE_ONLINE_NO_TEXT);
}

TEST_F(VeOnline, TheReplyFileIsTheUsersOwnAndKeepsOnlyTheLastReply) {
  const std::string first = Line1("06176.50000000") + "\n" + kLine2 + "\n";
  const std::string second = Line1("06177.50000000") + "\n" + kLine2 + "\n";
  LoopbackHttp server(
      {HttpReply(first, "PyxOnlineTleUpdate"), HttpReply(second, "PyxOnlineTleUpdate")});
  std::vector<int32_t> numbers{6251};
  QoErr err = 0;
  for (int k = 0; k < 2; ++k) {
    Drop(Fetch(Update(numbers), server.port(), err));
    TearList();
    EXPECT_EQ(err, 0u);
  }
  const std::string file = tmp_.path() + "/online/Online.tce";
  // Equality with the second reply shows that the file is overwritten and not appended to.
  EXPECT_EQ(vetest::Slurp(file), second);
  struct stat st {};
  ASSERT_EQ(::stat((tmp_.path() + "/online").c_str(), &st), 0);
  // The mask covers the group and other bits: mode 0700 passes, while 0750 would leave 0050.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // a folder others may write to is not used
  ASSERT_EQ(::chmod((tmp_.path() + "/online").c_str(), 0777), 0);
  QoTUtOnlineReply reply{3, const_cast<char*>("abc")};
  EXPECT_EQ(QoVeOnlineReply(&reply, 0, err), nullptr);
  EXPECT_EQ(err, QO_VE_ONLINE_FOLDER);
  // The refused reply "abc" must not have touched the file, so the folder check has to come before
  // the write.
  EXPECT_EQ(vetest::Slurp(file), second);
}

// A satellite that asks for the online source gets the server's latest set at the refresh.
TEST_F(VeOnline, TheScenarioRefreshFetchesTheOnlineSource) {
  QoErr err = 0;
  QoVeRegisterOrbitRows(err);
  QoVeRegisterMsgp4Rows(err);
  // The fixture's scenario is unloaded and s1 created after the class extension, so the instance
  // is made from a class that already has the Msgp4Ext methods.
  QoUtUnloadInst(vetest::kScen, err);
  int32_t n = 0;
  const QoTMethod* m = QoVeMsgp4ExtMethods(&n);
  QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef("Scenario")}, "Msgp4Ext", m, n, err);
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  ASSERT_EQ(err, 0u);
  QoTVehicle* sat = Make("Satellite", "sat1");
  QoTTle t{};
  t.name = "06251";
  // The satellite starts with a set 0.1 day older than the server's, so the line1 check below can
  // tell a refreshed set from the old one.
  std::snprintf(t.line1, sizeof t.line1, "%s", Line1("07182.40000000").c_str());
  std::snprintf(t.line2, sizeof t.line2, "%s", kLine2.c_str());
  ExecFirst(PathOf("Satellite", "sat1").c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(&t),
            err);
  ASSERT_EQ(err, 0u);
  const std::string fresh = Line1("07182.50000000");
  LoopbackHttp server({HttpReply(fresh + "\n" + kLine2 + "\n", "PyxOnlineTleUpdate")});
  QoVeOnlineSetServerForTest("127.0.0.1", server.port());
  QoUtOnlineSettings()->AllowOnline = 1;
  QoTMsgp4ExtInst inst{QO_VE_MSGP4_SRC_ONLINE, nullptr, reinterpret_cast<QoWord>(sat)};
  ExecFirst(vetest::kScen, QO_LOCAL, "AddMsgp4ExtInst", reinterpret_cast<QoWord>(&inst), err);
  ASSERT_EQ(err, 0u);
  ExecFirst(vetest::kScen, QO_LOCAL, "LoadMsgp4List", 0, err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(server.requests().size(), 1u);
  // The number is sent without the leading zero of the name 06251, and the text right after it
  // shows that no second number follows.
  EXPECT_NE(server.requests()[0].find("&SSC=6251 HTTP/1.0"), std::string::npos)
      << server.requests()[0];
  ASSERT_NE(sat->path.propData, nullptr);
  EXPECT_EQ(static_cast<QoTMsgp4Elem*>(sat->path.propData)->line1, fresh);
  // The refresh must also propagate the new set, not merely store it.
  EXPECT_GT(sat->path.ephem.count, 0);
  // with online requests off, nothing is asked and the user is told
  QoUtOnlineSettings()->AllowOnline = 0;
  ExecFirst(vetest::kScen, QO_LOCAL, "AddMsgp4ExtInst", reinterpret_cast<QoWord>(&inst), err);
  ExecFirst(vetest::kScen, QO_LOCAL, "LoadMsgp4List", 0, err);
  // The count includes the request of the first refresh, so 1 means that this refresh sent none.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(vetest::Said("AllowOnline"));
  // a server that is not there: the user is told why in words, not by number
  QoUtOnlineSettings()->AllowOnline = 1;
  QoVeOnlineSetServerForTest("127.0.0.1", LoopbackHttp::DeadPort());
  ExecFirst(vetest::kScen, QO_LOCAL, "AddMsgp4ExtInst", reinterpret_cast<QoWord>(&inst), err);
  ExecFirst(vetest::kScen, QO_LOCAL, "LoadMsgp4List", 0, err);
  QoUtOnlineSettings()->AllowOnline = 0;
  EXPECT_TRUE(
      vetest::Said("not refreshed from the online server: cannot connect to the data "
                   "server."));
  EXPECT_FALSE(vetest::Said("(error "));
}

}  // namespace
