// REPORT, GRAPH and GETREPORT called with command texts as a client sends them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RptTestWorld.h"
#include "core/QoUtError.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestText.h"

namespace {

using namespace rpttest;

// Binary mode keeps line ends as they were written, so the comparisons cover them too. A file that
// cannot be opened gives an empty string, which then fails against the expected text.
std::string ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stand-in of the access computation: the "access" is the other object itself.
QoWord FindAccess(const char*, const char* to, int32_t*, QoErr& err) {
  // The first path plays no part in the result. Since the returned instance is the named object's
  // own, W().frames shows which object a report asked for its data.
  err = 0;
  return QoUtGetInstData(to, err);
}

class Ipc : public RptWorld {
 protected:
  void SetUp() override {
    RptWorld::SetUp();
    W().values = {1, 2};
    W().texts = {"a", "b"};
    // A style "Two Values" in the user's library for TestSat and WinSat.
    QoTRptStyle* s = NewStyle();
    QoErr e = 0;
    QoMMemFree(s->Name, e);
    s->Name = Text("Two Values");
    QoTRptLine* l = AddLine(AddSection(s, "Section 1", QO_RP_TIME_INDEPENDENT));
    AddElement(l, {"Values", "v", "v", 0, "%.1f"}, nullptr);
    AddElement(l, {"Values", "txt", "txt", 2, nullptr}, nullptr);
    for (const char* cls : {"TestSat", "WinSat"}) {
      QoTRptSection* sec = static_cast<QoTRptSection*>(s->Sections->entries[0]);
      QoMMemFree(sec->ClassName, e);
      sec->ClassName = Text(cls);
      const std::string dir = tmp_.path() + "/user/Styles/" + cls;
      std::filesystem::create_directories(dir);
      QoTRptStyleRef ref{const_cast<char*>(dir.c_str()), const_cast<char*>("Two Values"),
                         const_cast<char*>(".rst")};
      QoRptSaveStyle(kSat1, s, &ref, e);
      ASSERT_EQ(e, 0u);
    }
    QoRptSetAccessFinder(FindAccess);
  }
  void TearDown() override {
    QoRptSetAccessFinder(nullptr);
    RptWorld::TearDown();
  }
  struct Sent {
    int32_t status;
    std::vector<std::string> replies;
  };
  static Sent Send(const char* path, const std::string& command, const std::string& args) {
    std::string c = command, a = args;
    QoTRmtMsg msg{c.data(), a.data(), QO_RMT_FAIL, nullptr, 0, nullptr};
    QoErr err = 0;
    ExecFirst(path, QO_LOCAL, "RemoteMessage", reinterpret_cast<QoWord>(&msg), err);
    EXPECT_EQ(err, 0u);
    Sent s{msg.status, {}};
    for (int32_t i = 0; msg.replies && i < msg.replies->count; ++i)
      s.replies.push_back(static_cast<char*>(msg.replies->entries[i]));
    if (msg.replies) QoUtListDelete(msg.replies, err);
    // or the lines read one at a time
    std::string line;
    EXPECT_FALSE(msg.replies && msg.replyLines);
    while (msg.replyLines && msg.replyLines->Next(line)) s.replies.push_back(line);
    if (msg.replyLines) {
      EXPECT_TRUE(msg.replyLines->Intact());
    }
    delete msg.replyLines;
    return s;
  }
  // A style of the user's library for TestSat: one section over time of the service's
  // elements, the first the independent time.
  static void SaveOverTime(const std::string& dir, QoTRptStyle* s, const char* name,
                           const char* service, std::initializer_list<const char*> elements) {
    QoErr e = 0;
    QoMMemFree(s->Name, e);
    s->Name = Text(name);
    double step = 1;
    QoTRptLine* l = AddLine(AddSection(s, "Section 1", QO_RP_TIME_SAMPLED, {}, &step));
    bool first = true;
    for (const char* el : elements) {
      AddElement(l, {service, el, el, 0, "%.3f", 0, first}, nullptr);
      first = false;
    }
    QoTRptStyleRef ref{const_cast<char*>(dir.c_str()), const_cast<char*>(name),
                       const_cast<char*>(".rst")};
    QoRptSaveStyle(kSat1, s, &ref, e);
    ASSERT_EQ(e, 0u);
  }
};

TEST_F(Ipc, SyntaxErrorsAreRefused) {
  struct Case {
    const char* command;
    const char* args;
  };
  // The forms around these cases: the style stands in quotes, a file follows it where the mode
  // writes one, objects come before the times, and times are two quoted texts plus a number. So
  // "0" "10" lacks its step, and "0" 60 lacks its second time. REPORT may name two objects, GRAPH
  // only one.
  const Case cases[] = {
      {"REPORT", "PRINT \"Two Values\" f.csv"},  // mode word
      {"REPORT", "EXPORT Two Values f.csv"},     // no quote
      {"REPORT", "EXPORT \"Two Values f.csv"},   // unclosed quote
      {"REPORT", "EXPORT \"Two Values\""},       // no file name
      {"REPORT", "SAVEAS \"Two Values\"   "},
      {"REPORT", "EXPORT \"Two Values\" f.csv \"0\" \"10\""},    // times without the step
      {"REPORT", "EXPORT \"Two Values\" f.csv \"0\" \"10\" x"},  // unparsable step
      {"REPORT",
       "EXPORT \"Two Values\" f.csv \"0\" \"10\" 60 */TestSat/Sat2"},  // object after times
      {"REPORT", "EXPORT \"Two Values\" f.csv \"0\" 60"},
      {"GETREPORT", "Two Values"},
      {"GRAPH", "DISPLAY \"Two Values\" */TestSat/Sat2 */TestSat/Sat3"},  // two objects
      {"GRAPH", "EXPORT \"Two Values\" f.csv"},
      {"DRAW", "DISPLAY \"Two Values\""},
  };
  for (const Case& c : cases) {
    QoTRptIpcParsed p;
    // Checked at the parser and again through the message, so that a parse failure is also seen to
    // reach the client as a failed status.
    EXPECT_EQ(QoRptIpcParse(c.command, c.args, p), -1) << c.command << " " << c.args;
    EXPECT_EQ(Send(kSat1, c.command, c.args).status, QO_RMT_FAIL) << c.command << " " << c.args;
  }
}

TEST_F(Ipc, PathsAndFileNamesOfAnyLengthParseWhole) {
  const std::string longName(3000, 'f');
  const std::string longPath = "*/TestSat/" + std::string(2000, 'p');
  // The variable is written into the command as ${PYX_RPT_TEST_DIR}, and the parser must replace
  // it: the file name becomes /tmp/reports/ followed by the 3000 letters.
  setenv("PYX_RPT_TEST_DIR", "/tmp/reports", 1);
  QoTRptIpcParsed p;
  ASSERT_EQ(QoRptIpcParse(
                "report",
                ("exportcomplete \"My Style\" ${PYX_RPT_TEST_DIR}/" + longName + " " + longPath +
                 " */TestSat/Sat2 \"1 Jan 2025 00:00:00.00\" \"2 Jan 2025 00:00:00.00\" 60")
                    .c_str(),
                p),
            0);
  EXPECT_EQ(p.mode, QO_RPT_IPC_EXPORTCOMPLETE);
  EXPECT_EQ(p.style, "My Style");
  EXPECT_EQ(p.file, "/tmp/reports/" + longName);
  EXPECT_EQ(p.paths, (std::vector<std::string>{longPath, "*/TestSat/Sat2"}));
  EXPECT_TRUE(p.hasTimes);
  EXPECT_EQ(p.start, "1 Jan 2025 00:00:00.00");
  EXPECT_EQ(p.step, 60.0);
  // GETREPORT has no mode word and no file, so the parser supplies the mode itself. The same p is
  // used again, which means the mode from the command before must be overwritten.
  ASSERT_EQ(QoRptIpcParse("GETREPORT", "\"Two Values\"", p), 0);
  EXPECT_EQ(p.mode, QO_RPT_IPC_LINES);
  unsetenv("PYX_RPT_TEST_DIR");
}

TEST_F(Ipc, ExportSaveAsAndGetReportOnOneObject) {
  // Export defaults: header labels in quotes, text values in quotes.
  const std::string csv = tmp_.path() + "/one.csv";
  EXPECT_EQ(Send(kSat1, "report", "EXPORT \"Two Values\" " + csv).status, QO_RMT_OK);
  // A plain export ends the section with an empty line. Number values go through the "%.1f" of
  // their element, so 1 is written as 1.0.
  EXPECT_EQ(ReadFile(csv), "\"v\",\"txt\"\n1.0,\"a\"\n2.0,\"b\"\n\n");
  const std::string txt = tmp_.path() + "/one.txt";
  EXPECT_EQ(Send(kSat1, "Report", "saveas \"Two Values\" " + txt).status, QO_RMT_OK);
  EXPECT_EQ(ReadFile(txt), " v     txt\n---    ---\n1.0    a  \n2.0    b  \n");
  const std::string lay = tmp_.path() + "/one-laid.csv";
  EXPECT_EQ(Send(kSat1, "REPORT", "EXPORTCOMPLETE \"Two Values\" " + lay).status, QO_RMT_OK);
  // The complete form differs from the plain export in two ways: each line ends with a comma, and
  // no empty line closes the section.
  EXPECT_EQ(ReadFile(lay), "\"v\",\"txt\",\n1.0,\"a\",\n2.0,\"b\",\n");
  Sent got = Send(kSat1, "GETREPORT", "\"Two Values\"");
  EXPECT_EQ(got.status, QO_RMT_OK);
  // These are the lines of the plain export above; the last, empty entry is the line that closes
  // the section.
  EXPECT_EQ(got.replies, (std::vector<std::string>{"\"v\",\"txt\"", "1.0,\"a\"", "2.0,\"b\"", ""}));
}

TEST_F(Ipc, ReportsOverTwoPathsCoverBothObjects) {
  Sent got = Send(kSat1, "GETREPORT", "\"Two Values\" */TestSat/Sat2 */TestSat/Sat3");
  EXPECT_EQ(got.status, QO_RMT_OK);
  // one section per object, each followed by an empty entry
  EXPECT_EQ(got.replies, (std::vector<std::string>{"\"v\",\"txt\"", "1.0,\"a\"", "2.0,\"b\"", "",
                                                   "\"v\",\"txt\"", "1.0,\"a\"", "2.0,\"b\"", ""}));
  // The GETREPORT above has already asked for data, so its frames are dropped and the count of two
  // below belongs to the export alone.
  W().frames.clear();
  const std::string csv = tmp_.path() + "/two.csv";
  EXPECT_EQ(Send(kSat1, "REPORT", "EXPORT \"Two Values\" " + csv + " */TestSat/Sat2 */TestSat/Sat3")
                .status,
            QO_RMT_OK);
  ASSERT_EQ(W().frames.size(), 2u);
  // A search from the end limited to position 0 is a test for a prefix: the frame must begin with
  // the path. Sat1, which received the command, is not asked for data itself.
  EXPECT_EQ(W().frames[0].rfind(kSat2, 0), 0u);
  EXPECT_EQ(W().frames[1].rfind(kSat3, 0), 0u);
  // A path that names no object fails.
  EXPECT_EQ(Send(kSat1, "GETREPORT", "\"Two Values\" */TestSat/Nobody").status, QO_RMT_FAIL);
  // Without the access computation, object paths cannot be reported on.
  QoRptSetAccessFinder(nullptr);
  EXPECT_EQ(Send(kSat1, "GETREPORT", "\"Two Values\" */TestSat/Sat2").status, QO_RMT_FAIL);
}

// A vehicle whose ephemeris holds no points cannot fill a section over time: the report is
// refused with the reason, not answered with no rows. Without sections over time it runs.
TEST_F(Ipc, AReportOverTimeOfAnObjectWithoutPointsFails) {
  QoErr e = 0;
  SatRec* sat = Sat(kSat1);
  ASSERT_NE(sat, nullptr);
  // The object claims an ephemeris but has no points in it, which is the state the report has to
  // refuse.
  sat->ephemeris = 1;
  sat->points = false;
  EXPECT_EQ(Send(kSat1, "GETREPORT", "\"Two Values\"").status, QO_RMT_OK);  // time-independent
  QoTRptStyle* s = NewStyle();
  QoMMemFree(s->Name, e);
  s->Name = Text("Over Time");
  double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "Section 1", QO_RP_TIME_SAMPLED, {}, &step));
  AddElement(l, {"Values", "v", "v", 0, "%.1f"}, nullptr);
  QoTRptSection* sec = static_cast<QoTRptSection*>(s->Sections->entries[0]);
  QoMMemFree(sec->ClassName, e);
  sec->ClassName = Text("TestSat");
  const std::string dir = tmp_.path() + "/user/Styles/TestSat";
  QoTRptStyleRef ref{const_cast<char*>(dir.c_str()), const_cast<char*>("Over Time"),
                     const_cast<char*>(".rst")};
  QoRptSaveStyle(kSat1, s, &ref, e);
  ASSERT_EQ(e, 0u);
  pyxtest::CapturePosts(false);
  Sent got = Send(kSat1, "GETREPORT", "\"Over Time\"");
  EXPECT_EQ(got.status, QO_RMT_FAIL);
  EXPECT_TRUE(got.replies.empty());
  // The reason is given as a posted message; the answer itself carries only the failed status and
  // no lines.
  EXPECT_TRUE(pyxtest::Posted("no ephemeris points"));
  // With points present the same style runs, which shows that the refusal came from the missing
  // points and not from the style or its file.
  sat->points = true;
  EXPECT_EQ(Send(kSat1, "GETREPORT", "\"Over Time\"").status, QO_RMT_OK);
  sat->ephemeris = 0;
}

// A provider that cannot compute some of its values fails every report of them with its code,
// read in the module that raised it, the object and the service named: nothing is written,
// whether the failure is in the first samples or the last, the rows asked in slices or whole.
TEST_F(Ipc, AReportWhoseProviderFailsIsRefusedWithItsCodeAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(SaveOverTime(tmp_.path() + "/user/Styles/TestSat", NewStyle(), "Sine",
                                       "Sine", {"Time", "s"}));
  const std::string file = tmp_.path() + "/sine.out";
  const std::string times = " \"0\" \"10\" 1";
  struct Case {
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"GETREPORT", "\"Sine\"" + times},
      {"REPORT", "SAVEAS \"Sine\" " + file + times},
      {"REPORT", "EXPORT \"Sine\" " + file + times},
      {"REPORT", "EXPORTCOMPLETE \"Sine\" " + file + times},
  };
  const std::string reason = QoUtErrorReason(QoErrModule::Ephemeris, 1021);
  for (const bool sliced : {true, false}) {
    QoRptStreamSetSliceRowsForTest(sliced ? 4 : 0);
    QoRptStreamDisableForTest(!sliced);
    for (const double from : {0.0, 9.0}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args + (sliced ? " in slices" : " whole") +
                     " failing from " + std::to_string(from));
        W().sineFails = 0;
        ASSERT_EQ(Send(kSat1, c.command, c.args).status, QO_RMT_OK);  // the style itself runs
        std::filesystem::remove(file);
        W().sineFails = 1021;
        W().sineFailsFrom = from;
        QoUtErrorRecorder rec;
        const Sent got = Send(kSat1, c.command, c.args);
        EXPECT_EQ(got.status, QO_RMT_FAIL);
        EXPECT_TRUE(got.replies.empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        // the report's refusal: the provider's code in the planetary file's words, the object
        // and the service
        bool refused = false, named = false;
        for (size_t i = 0; i < rec.posts().size(); ++i) {
          const auto& p = rec.posts()[i];
          if (p.line < 1 || p.code != 1021 || p.text.find("QoReportOps") == std::string::npos)
            continue;
          refused = p.origin.module == QoErrModule::Ephemeris && p.origin.begins;
          named = i + 2 < rec.posts().size() && rec.posts()[i + 1].text == kSat1 &&
                  rec.posts()[i + 2].text.find("data provider Sine") != std::string::npos;
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(named);
        EXPECT_NE(reason.rfind("error ", 0), 0u) << reason;
      }
    }
  }
  W().sineFails = 0;
  QoRptStreamDisableForTest(false);
  QoRptStreamSetSliceRowsForTest(0);
  // the command's own answer is the provider's code
  W().sineFails = 1021;
  double interval[2] = {0, 10}, step = 1;
  QoTRptIpcRequest req{"Sine", nullptr, QO_RPT_IPC_LINES_READ, interval, &step, nullptr};
  QoErr err = 0;
  EXPECT_EQ(ExecFirst(kSat1, QO_LOCAL, "CreateRptIPC", reinterpret_cast<QoWord>(&req), err), 0);
  EXPECT_EQ(err, 1021u);
  W().sineFails = 0;
}

// A section whose provider answers named sets (a chain's strands) cannot go in slices: the
// first fetch already holds it whole, so its provider is asked once per command, and the lines
// and the file are those of the whole build.
TEST_F(Ipc, ASectionOfNamedSetsIsAskedOfItsProviderOnce) {
  ASSERT_NO_FATAL_FAILURE(SaveOverTime(tmp_.path() + "/user/Styles/TestSat", NewStyle(), "Sets",
                                       "Sets", {"Time", "x"}));
  const std::string file = tmp_.path() + "/sets.txt";
  const std::string times = " \"0\" \"10\" 1";
  QoRptSetClockForTest(+[]() -> long long { return 1800000000LL; });
  auto asked = [] {
    int n = 0;
    for (const std::string& f : W().frames) n += f.find(" Sets ") != std::string::npos;
    return n;
  };
  std::vector<std::string> lines[2];
  std::string saved[2];
  for (const bool sliced : {true, false}) {
    SCOPED_TRACE(sliced ? "in slices" : "whole");
    QoRptStreamDisableForTest(!sliced);
    W().frames.clear();
    const Sent got = Send(kSat1, "GETREPORT", "\"Sets\"" + times);
    EXPECT_EQ(got.status, QO_RMT_OK);
    EXPECT_EQ(asked(), 1);
    lines[sliced] = got.replies;
    W().frames.clear();
    EXPECT_EQ(Send(kSat1, "REPORT", "SAVEAS \"Sets\" " + file + times).status, QO_RMT_OK);
    EXPECT_EQ(asked(), 1);
    saved[sliced] = ReadFile(file);
  }
  QoRptStreamDisableForTest(false);
  QoRptSetClockForTest(nullptr);
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_GT(lines[1].size(), 4u);
  EXPECT_EQ(saved[1], saved[0]);
  // the second piece of set "A" holds x = 5 and 6
  EXPECT_NE(saved[1].find("6.000"), std::string::npos) << saved[1];
}

TEST_F(Ipc, FailuresOfTheStyleAndTheFileGive14010) {
  const std::string nowhere = tmp_.path() + "/no/such/dir/out.csv";
  EXPECT_EQ(Send(kSat1, "REPORT", "EXPORT \"Two Values\" " + nowhere).status, QO_RMT_FAIL);
  // The missing folders are not created for the export, and no file is left behind.
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_EQ(Send(kSat1, "REPORT", "EXPORT \"No Such\" " + tmp_.path() + "/x.csv").status,
            QO_RMT_FAIL);
  QoErr err = 0;
  // Send shows only a status, so the request goes straight to CreateRptIPC, where the error code
  // can be told apart for each cause.
  QoTRptIpcRequest req{"No Such", nullptr, QO_RPT_IPC_LINES, nullptr, nullptr, nullptr};
  EXPECT_EQ(ExecFirst(kSat1, QO_LOCAL, "CreateRptIPC", reinterpret_cast<QoWord>(&req), err), 0);
  EXPECT_EQ(err, 11006u);
  // Removing the class folder changes the cause from a style missing in its folder, 11006, to the
  // folder itself missing, 11004. This has to come last, as the earlier cases need the folder.
  std::filesystem::remove_all(tmp_.path() + "/user/Styles/TestSat");
  req.styleName = "Two Values";
  EXPECT_EQ(ExecFirst(kSat1, QO_LOCAL, "CreateRptIPC", reinterpret_cast<QoWord>(&req), err), 0);
  EXPECT_EQ(err, 11004u);
  // Called directly with 0 in place of the instance, the function fails with a code of its own
  // even though the request is well formed.
  EXPECT_EQ(QoRptCreateRptIPC(kSat1, 0, reinterpret_cast<QoWord>(&req), err), 0);
  EXPECT_EQ(err, 11000u);
}

TEST_F(Ipc, TimesSetTheSectionsIntervalAndStep) {
  const char* win = "/Application/PYX/Scenario/Scn/WinSat/Win";
  EXPECT_EQ(Send(win, "REPORT", "DISPLAY \"Two Values\" \"100\" \"200\" 30").status, QO_RMT_OK);
  // DISPLAY of a report makes a single window call, and the interval and the step given in the
  // command must both arrive with it.
  ASSERT_EQ(WindowCalls().size(), 1u);
  EXPECT_EQ(WindowCalls()[0].style, "Two Values");
  EXPECT_TRUE(WindowCalls()[0].interval);
  EXPECT_TRUE(WindowCalls()[0].step);
}

// DISPLAY and GRAPH reach the report windows' handlers; without windows they fail.
TEST_F(Ipc, DisplayAndGraphReachTheWindows) {
  EXPECT_EQ(Send(kSat1, "REPORT", "DISPLAY \"Two Values\"").status, QO_RMT_FAIL);
  EXPECT_EQ(Send(kSat1, "GRAPH", "DISPLAY \"Two Values\"").status, QO_RMT_FAIL);
  EXPECT_EQ(Send(kSat1, "GRAPH", "SAVEAS \"Two Values\" g.png").status, QO_RMT_FAIL);
  // Sat1 is of class TestSat, which has no window handlers; WinSat has them, so the same commands
  // succeed here.
  const char* win = "/Application/PYX/Scenario/Scn/WinSat/Win";
  EXPECT_EQ(Send(win, "REPORT", "display \"Two Values\"").status, QO_RMT_OK);
  EXPECT_EQ(Send(win, "GRAPH", "DISPLAY \"Two Values\"").status, QO_RMT_OK);
  EXPECT_EQ(Send(win, "GRAPH", "SAVEAS \"Two Values\" /tmp/g.png */WinSat/Win").status, QO_RMT_OK);
  std::vector<std::string> seen;
  for (const WindowCall& c : WindowCalls())
    seen.push_back(c.message.empty() ? c.path + " " + c.file : c.message);
  // The report makes one call, and each graph makes two, its own and then SetNotBusy, so 1 + 2 + 2
  // = 5 entries. A DISPLAY has no file, which leaves the path with a trailing space, and index 3
  // is the call of the graph's SAVEAS.
  EXPECT_EQ(seen,
            (std::vector<std::string>{std::string(win) + " ", std::string(win) + " ", "SetNotBusy",
                                      std::string(win) + " /tmp/g.png", "SetNotBusy"}));
  EXPECT_EQ(WindowCalls()[3].mode, QO_RPT_IPC_SAVEAS);
  EXPECT_EQ(WindowCalls()[3].objects, -1);  // graphs get no object list
}

}  // namespace
