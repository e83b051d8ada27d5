// Windows from styles: the style lookup, the boxes, the titles and the remote entries.
#include <gtest/gtest.h>

#include "RptWinWorld.h"

namespace {

using rptwin::World;
namespace fs = std::filesystem;

// Writes style files into the style folders, opens reports and graphs from them by name, and
// checks what comes out. The lookup and title tests call the request builders directly: these
// return 1 or 0, fill a window request, and leave their message to the user in ui.boxes. The
// remote tests go through the command handlers instead and look at the windows opened and the
// style in use. A request's object list outlives the call that made it, so the tests delete it and
// clear the pointer themselves.
class RpUtil : public World {
 protected:
  // A style of the shipped one's elements under another name (and other edits).
  void Style(const std::string& dir, const std::string& file, const std::string& name,
             std::vector<std::pair<std::string, std::string>> edits = {}) {
    // The name edit goes in front of the caller's own. The vector is a by-value copy, so the
    // caller's list stays as it was.
    edits.insert(edits.begin(), {"Name\t\tFixed Position", "Name\t\t" + name});
    Write(dir + "/" + file, FixedPosition(edits));
  }
};

TEST_F(RpUtil, FindsTheStyleByItsListedNameThenByItsFile) {
  // not time-varying: left out of the lists of dynamic displays, found by the file probe only
  Style(sysStyles, "Static_Sys.rst", "Static Sys", {{"PropMask\t\t2", "PropMask\t\t1"}});
  Style(userStyles, "Static_Mine.rst", "Static Mine", {{"PropMask\t\t2", "PropMask\t\t1"}});
  // A whole, readable style at the end of the path, so the two path cases fail because such a name
  // is refused and not because no file is there.
  Write(install + "/PyxData/Styles/Facility/Sneaky.rst",
        FixedPosition({{"Name\t\tFixed Position", "Name\t\tSneaky"}}));
  struct Case {
    const char* name;
    int32_t dynamic;
    bool found;
  } cases[] = {
      {"Fixed Position", 0, true},  // listed
      {"Fixed Position", 1, true},  // listed among the time-varying
      {"fixed position", 0, true},  // not the listed bytes: the installation's file, case-blind
      {"Static Sys", 1, true},      // unmarked, the installation's file
      {"Static Mine", 1, true},     // unmarked, the user's file
      {"Nothing Here", 0, false},
      {"../Facility/Sneaky", 0, false},  // a path, not a style name: never probed
      {"..\\Facility\\Sneaky", 0, false},
  };
  for (const Case& c : cases) {
    // Boxes pile up over the cases; emptied here, the count of 1 below belongs to this case alone.
    ui.boxes.clear();
    QoTUiWinRequest r;
    QoErr err = 0;
    const int32_t ok = QoUiRpCreateByStyle(sat.c_str(), c.name, &r, "sat", 0, c.dynamic, err);
    // A style that is not found is no error: err stays 0, and only the return value and the box
    // tell of it.
    EXPECT_EQ(err, 0u) << c.name;
    EXPECT_EQ(ok, c.found ? 1 : 0) << c.name;
    if (c.found) {
      EXPECT_TRUE(ui.boxes.empty()) << c.name;
      EXPECT_EQ(r.type, c.dynamic ? "ReportDynText" : "ReportCreateData") << c.name;
      EXPECT_EQ(r.flag, 1);
      EXPECT_EQ(r.objData, Data(sat));
      ASSERT_NE(r.objects, nullptr);
      EXPECT_EQ(r.objects->count, 1);
      // With no list given, the call makes one whose single entry is the object's data, the same
      // word as objData.
      EXPECT_EQ(reinterpret_cast<QoWord>(r.objects->entries[0]), Data(sat));
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
      EXPECT_EQ(ui.boxes[0], std::string("The style \"") + c.name + "\"|could not be located!");
      EXPECT_TRUE(r.type.empty());
    }
    QoUtListDelete(r.objects, err);
    r.objects = nullptr;
  }
}

TEST_F(RpUtil, EachKindHasItsTypeAndTitleAndEachRequestItsOwnTitle) {
  // the same elements as a graph style
  Write(sysStyles + "/Fixed_Position.rsg", FixedPosition({{"StyleType\t\t0", "StyleType\t\t1"}}));
  struct Case {
    int32_t graph, dynamic;
    const char* type;
    const char* title;
  } cases[] = {
      {0, 0, "ReportCreateData", "Report:  sat - Fixed Position"},
      {0, 1, "ReportDynText", "Dynamic Display:  sat - Fixed Position"},
      {1, 0, "GraphCreateData", "Graph:  sat - Fixed Position"},
      {1, 1, "ReportDynGrph", "Strip Chart:  sat - Fixed Position"},
  };
  // All four requests stay alive together, because titles built in one shared buffer would be
  // right after each call and wrong after the next.
  std::vector<QoTUiWinRequest> kept(4);
  for (size_t i = 0; i < 4; ++i) {
    QoErr err = 0;
    ASSERT_EQ(QoUiRpCreateByStyle(sat.c_str(), "Fixed Position", &kept[i], "sat", cases[i].graph,
                                  cases[i].dynamic, err),
              1)
        << cases[i].title;
    EXPECT_EQ(kept[i].type, cases[i].type);
  }
  // a name far past any fixed buffer
  QoTUiWinRequest longOne;
  // The title comes to 9 + 3000 + 17 = 3026 characters, and the comparison fails if even one is
  // cut off.
  const std::string name(3000, 'n');
  QoErr err = 0;
  ASSERT_EQ(QoUiRpCreateReport(sat.c_str(), "Fixed Position", &longOne, name.c_str(), err), 1);
  EXPECT_EQ(longOne.title, "Report:  " + name + " - Fixed Position");
  // Compared only now, after a fifth and much longer title was made, so a title overwritten by a
  // later call shows.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kept[i].title, cases[i].title);
  // a list given is kept
  QoTUiWinRequest given;
  // The entry is the scenario's data, not the list's, hence the no-free function. It also differs
  // from the satellite's, so a list that was refilled or added to would be noticed.
  given.objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(reinterpret_cast<void*>(Data(cattest::kSc)), given.objects, err);
  ASSERT_EQ(QoUiRpCreateReport(sat.c_str(), "Fixed Position", &given, "sat", err), 1);
  EXPECT_EQ(given.objects->count, 1);
  EXPECT_EQ(reinterpret_cast<QoWord>(given.objects->entries[0]), Data(cattest::kSc));
  for (QoTUiWinRequest* r : {&kept[0], &kept[1], &kept[2], &kept[3], &longOne, &given})
    QoUtListDelete(r->objects, err);
  for (QoTUiWinRequest* r : {&kept[0], &kept[1], &kept[2], &kept[3], &longOne, &given})
    r->objects = nullptr;
}

TEST_F(RpUtil, AStyleWithoutElementsHasNoContents) {
  // A well-formed file with zero sections: it is found and read, so the box must say something
  // other than that it could not be located.
  Write(sysStyles + "/Empty.rst",
        "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\tEmpty\n\nBEGIN ClassId\n\tClass\t\tSatellite\nEND "
        "ClassId\n\n"
        "BEGIN Header\n\tStyleType\t\t0\n\tNumSections\t\t0\nEND Header\n\nEND ReportStyle\n");
  QoTUiWinRequest r;
  QoErr err = 0;
  EXPECT_EQ(QoUiRpCreateReport(sat.c_str(), "Empty", &r, "sat", err), 0);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "The style \"Empty\"|has no contents!");
  // The refusal comes before the title is made, so a failed request carries none.
  EXPECT_TRUE(r.title.empty());
}

TEST_F(RpUtil, RemoteDisplaysShowNoBoxesAndRefuseNullArguments) {
  QoErr err = 0;
  EXPECT_EQ(Display("Nothing Here", nullptr, nullptr, &err), 0u);
  EXPECT_TRUE(ui.boxes.empty());
  // The remote mark must be down again even after a command that found no style.
  EXPECT_EQ(QoUiRpRemoteDisplay(), 0);
  EXPECT_TRUE(Windows().empty());
  QoTRptIpcRequest req{"Fixed Position", nullptr, 0, nullptr, nullptr, nullptr};
  // Each handler is called twice with one argument missing: first a good request with 0 before it,
  // then 1 with no request. Either gap alone gives 11000. The 1 is no real address, so the refusal
  // has to come before anything is read through it.
  for (auto* fn : {DisplayRptIPC, DisplayGraphIPC}) {
    QoErr e = 0;
    EXPECT_EQ(fn(sat.c_str(), 0, reinterpret_cast<QoWord>(&req), e), 0u);
    EXPECT_EQ(e, 11000u);
    e = 0;
    EXPECT_EQ(fn(sat.c_str(), 1, 0, e), 0u);
    EXPECT_EQ(e, 11000u);
  }
  // a graph style found with nothing to graph: the window opens, and no box is shown
  // during the command
  Write(sysStyles + "/Fixed_Position.rsg", FixedPosition({{"StyleType\t\t0", "StyleType\t\t1"}}));
  QoTRptIpcRequest g{"Fixed Position", nullptr, 0, nullptr, nullptr, nullptr};
  QoErr ge = 0;
  EXPECT_NE(ExecFirst(sat.c_str(), QO_LOCAL, "DisplayGraphIPC", reinterpret_cast<QoWord>(&g), ge),
            0u);
  EXPECT_EQ(ge, 0u);
  // Exactly one window also shows that the refused commands above opened none.
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0]->Title(), "Graph:  sat - Fixed Position");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(QoUiRpRemoteDisplay(), 0);
}

// The command's interval goes into sections over time (PropMask 2 or 4), its step only into
// sampled ones (2); the window opens for the object itself.
TEST_F(RpUtil, RemoteTimesReachOnlyTheSectionsThatTakeThem) {
  std::string t = FixedPosition({{"Name\t\tFixed Position", "Name\t\tThree Sections"},
                                 {"NumSections\t\t1", "NumSections\t\t3"}});
  // a is where the section block starts and b the place just past its last line, newline included,
  // so the piece between can be pasted in again as a whole section. NumSections was raised to 3
  // above to match the three blocks.
  const size_t a = t.find("BEGIN Section"),
               b = t.rfind("END Section") + std::string("END Section\n").size();
  const std::string sec = t.substr(a, b - a);
  std::string four = sec, one = sec;
  // 11 is the length of the text replaced: 8 letters, 2 tabs and 1 digit.
  four.replace(four.find("PropMask\t\t2"), 11, "PropMask\t\t4");
  one.replace(one.find("PropMask\t\t2"), 11, "PropMask\t\t1");
  // The copies follow the first section in the order 2, 4, 1, which is the order the entries are
  // read in below.
  t.insert(b, "\n" + four + "\n" + one);
  Write(sysStyles + "/Three_Sections.rst", t);
  double iv[2] = {t0 + 600, t0 + 1200}, step = 120;
  QoErr err = 0;
  // The command's result word is the style the window uses, so its sections can be looked at
  // directly.
  auto* style = reinterpret_cast<QoTRptStyle*>(Display("Three Sections", iv, &step, &err));
  ASSERT_NE(style, nullptr) << err;
  ASSERT_EQ(style->Sections->count, 3);
  auto* s2 = static_cast<QoTRptSection*>(style->Sections->entries[0]);
  auto* s4 = static_cast<QoTRptSection*>(style->Sections->entries[1]);
  auto* s1 = static_cast<QoTRptSection*>(style->Sections->entries[2]);
  for (QoTRptSection* s : {s2, s4}) {
    ASSERT_NE(s->Intervals, nullptr);
    ASSERT_EQ(s->Intervals->count, 1);
    auto* i = static_cast<QoTUtInterval*>(s->Intervals->entries[0]);
    EXPECT_EQ(i->start, iv[0]);
    EXPECT_EQ(i->stop, iv[1]);
  }
  // No list and an empty list both mean that no interval was set.
  EXPECT_TRUE(!s1->Intervals || s1->Intervals->count == 0);
  ASSERT_NE(s2->Granularity, nullptr);
  EXPECT_EQ(*s2->Granularity, 120);
  // Granularity is a pointer, and null means no step: the section with mask 4 took the interval
  // above but not the 120.
  EXPECT_EQ(s4->Granularity, nullptr);
  EXPECT_EQ(s1->Granularity, nullptr);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0]->Title(), "Report:  sat - Three Sections");
  // The request kept with the window, which must name the satellite alone.
  const auto* req = reinterpret_cast<QoTUiWinRequest*>(QoUiOpenWindows().back()->request);
  ASSERT_NE(req, nullptr);
  ASSERT_NE(req->objects, nullptr);
  EXPECT_EQ(req->objects->count, 1);
  EXPECT_EQ(reinterpret_cast<QoWord>(req->objects->entries[0]), Data(sat));
  EXPECT_EQ(QoUiRpRemoteDisplay(), 0);
}

}  // namespace
