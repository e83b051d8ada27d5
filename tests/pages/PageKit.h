// What the page tests of every folder do alike: the default scenario's files put in a started
// program's install folder, a page's UiInit sent to its object as the framework sends it, and
// the help keyword of a page.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/AppTestSupport.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"

namespace pagekit {

// The shipped default scenario, its places and satellites, and the leap seconds, copied from
// the source data folder into the install folder's data.
inline void CopyDefaultScenario(const std::string& install) {
  const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
  for (const char* f :
       {"Astro/LeapSecond.dat", "Scenarios/Default/Default.sc", "Scenarios/Default/Canberra.f",
        "Scenarios/Default/Goldstone.f", "Scenarios/Default/Kourou.f", "Scenarios/Default/Madrid.f",
        "Scenarios/Default/Svalbard.f", "Scenarios/Default/Sat1.sa", "Scenarios/Default/Cbers2.sa",
        "Scenarios/Default/Cbers2.tce", "Scenarios/Default/Greenwich.t",
        "Scenarios/Default/MaunaKea.t"})
    apptest::WriteFile(install + "/PyxData/" + f, apptest::ReadFile(src + f));
}

// The message (UiInit<page>) sent to the object with the argument the framework's record
// carries and the object as the record's one selected object; the page's record, null when
// the page is refused, and the error in e.
inline QoTUiPageRec* InitPage(const std::string& path, const std::string& message, QoWord argument,
                              QoErr& e) {
  std::vector<std::string> objs{path};
  QoTUiInitArg arg{0, argument, 0, &objs, nullptr, 0};
  e = 0;
  return reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(path.c_str(), QO_LOCAL, message.c_str(), reinterpret_cast<QoWord>(&arg), e));
}

// InitPage of a page that must open: no error and a record.
inline QoTUiPageRec* OpenPage(const std::string& path, const std::string& message,
                              QoWord argument = 0) {
  QoErr e = 0;
  QoTUiPageRec* rec = InitPage(path, message, argument, e);
  EXPECT_EQ(e, 0u) << message;
  EXPECT_NE(rec, nullptr) << message;
  return rec;
}

// The help keyword the object answers to a page's help message (UiHelp<page>), "" for none.
inline std::string Help(const std::string& path, const std::string& message) {
  QoErr e = 0;
  const auto* keyword =
      reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_LOCAL, message.c_str(), 0, e));
  return keyword ? keyword : "";
}

}  // namespace pagekit
