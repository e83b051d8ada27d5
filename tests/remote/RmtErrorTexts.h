// The table of refusals a user meets through commands, in areas: each area sets up what its
// refusals need, lists the commands and the (module, code) each must post with the object or
// value its cause names, and lists the codes of its modules that no command can meet, and why.
// Every code of a module an area owns is in some area's refusals or in its list of codes no
// command meets (the ledger test holds the table to the catalogue).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RmtVehicleWorld.h"
#include "core/QoUtError.h"
#include "core/QoUtErrorCatalog.h"
#include "support/PyxTestPosts.h"

namespace rmt_error_texts {

using rmttest::kScPath;

// What a failed command said: the cause of its failure post, and the posts made while it ran.
struct Said {
  std::string cause = "(no failure post)";
  std::vector<QoUtErrorRecorder::Post> posts;
};

inline std::string Shown(const Said& s) {
  std::string t = "cause: " + s.cause + "\nposts:\n";
  for (const auto& p : s.posts)
    t += "  " + std::to_string(p.line) + " " + QoUtErrorModuleName(p.origin.module) + " " +
         std::to_string(static_cast<int32_t>(p.code)) + (p.origin.begins ? " begins " : " ") +
         p.text + "\n";
  return t;
}

struct Row {
  std::string cmd;
  QoErrModule module;  // the module that raised the code
  QoErr code;
  std::string value;  // the object, file or value the cause names
};

// A code of a module that no command can meet, and why (an internal check, memory ...).
struct Unmet {
  QoErrModule module;
  QoErr code;
  const char* why;
};

// A started program (scenario sc, a day from 1 Jul 2007 12:00 UTC, satellite s, facility f)
// with a folder `dir` for the files a refusal reads.
class ErrorTexts : public rmttest::Vehicles {
 public:
  // A command (or several, a line each) sent as set-up; the replies, "" when all passed.
  std::string Cmd(const std::string& cmds) { return Say(cmds); }
  // Runs a refused command and collects what it said.
  Said Run(const std::string& cmd) {
    Said s;
    pyxtest::Posts().clear();
    {
      QoUtErrorRecorder rec;
      Say(cmd + "\n");
      s.posts = rec.posts();
    }
    const std::string mark = "cmd: '" + cmd + "' failed: ";
    for (const auto& p : pyxtest::Posts()) {
      const size_t at = p.text.find(mark);
      if (at != std::string::npos) s.cause = p.text.substr(at + mark.size());
    }
    return s;
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  std::string dir;

 protected:
  void SetUp() override {
    Vehicles::SetUp();
    ASSERT_EQ(Say("NEW / */Facility f\n"), "ACK");
    Conn()->acknowledge = 0;
    Conn()->error = 1;
    dir = install + "/files";
    std::filesystem::create_directories(dir);
  }
};

// The row's refusal posts the module's code (a first post beginning the error, or a
// continuation carrying a code handed on unposted), and its cause gives that code's
// reason in the module and the value refused.
inline void Expect(const Row& r, const Said& s) {
  bool posted = false;
  for (const auto& p : s.posts)
    if (p.code == r.code && p.origin.module == r.module && (p.line < 1 || p.origin.begins))
      posted = true;
  EXPECT_TRUE(posted) << Shown(s);
  const std::string reason = QoUtErrorReason(r.module, r.code);
  // every code a command can meet has a text of its own, not "error N in Module"
  EXPECT_NE(reason.rfind("error ", 0), 0u) << reason;
  EXPECT_NE(s.cause.find(reason), std::string::npos) << reason << "\n" << Shown(s);
  EXPECT_NE(s.cause.find(r.value), std::string::npos) << r.value << "\n" << Shown(s);
  // never read in the layer it passed up through
  EXPECT_EQ(s.cause.find(" in Units"), std::string::npos) << Shown(s);
}

// An area of the table.
struct Area {
  const char* name;
  // the modules whose every code is in the table's refusals or in some area's unmet list
  std::vector<QoErrModule> owns;
  // makes the objects and files the area's refusals need (dir is t.dir)
  void (*setUp)(ErrorTexts& t);
  std::vector<Row> (*rows)(const std::string& dir);
  std::vector<Unmet> (*unmet)();
};

// Sets the area up and runs each of its refusals.
inline void RunArea(ErrorTexts& t, const Area& a) {
  a.setUp(t);
  for (const Row& r : a.rows(t.dir)) {
    SCOPED_TRACE(r.cmd);
    Expect(r, t.Run(r.cmd));
  }
}

// The areas, each defined in a test file of its own.
Area BaseArea();     // dates, files each class refuses, first computations (QoRmtErrorTextTest)
Area AstroArea();    // bodies, ephemeris, orbits, geometry, propagators, terrain
Area ObjectsArea();  // core, math, units, dates, the object classes, access
Area AddonsArea();   // add-ons, application, graphics, maps, pages, remote, reports

}  // namespace rmt_error_texts
