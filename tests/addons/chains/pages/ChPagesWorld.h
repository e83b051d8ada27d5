// The chain and constellation pages inside the started program, on the bundled default
// scenario (facilities Canberra, Goldstone, Kourou, Madrid, Svalbard; targets Greenwich and
// MaunaKea; satellites Sat1 and Cbers2): chains and constellations made through their own
// commands, the pages driven through their callbacks, and the objects' files read back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "../../../pages/objects/ObjPagesWorld.h"
#include "addons/chains/QoChAvailType.h"
#include "addons/chains/QoChain.h"
#include "addons/chains/pages/QoUiChPages.h"
#include "app/QoPyxRegAvail.h"
#include "core/QoDbSubObj.h"

namespace chpages {

inline bool& Chains30() {
  static bool on = false;
  return on;
}
inline const char* Env(const char* name) {
  return Chains30() && std::strcmp(name, "CHAINS30") == 0 ? "1" : nullptr;
}

class World : public objpages::World {
 protected:
  void SetUp() override {
    Chains30() = false;
    QoChSetGetEnvForTest(chpages::Env);
    objpages::World::SetUp();
    if (!QoChFindAvailType("Access")) {
      QoErr e = 0;
      QoPyxRegisterAvailTypes(e);
      ASSERT_EQ(e, 0u);
    }
  }
  void TearDown() override {
    QoUiChIntvlResetFolder();
    objpages::World::TearDown();
    QoChSetGetEnvForTest(nullptr);
    QoChFileResetForTest();
    Chains30() = false;
  }
  static std::string Obj(const std::string& cls, const std::string& name) {
    return objpages::P(cls + "/" + name);
  }
  // A chain or constellation with these members (paths below the scenario).
  static std::string MakeSet(const std::string& cls, const std::string& name,
                             const std::vector<std::string>& members) {
    std::string p = Make(Obj(cls, name));
    for (const std::string& m : members) {
      QoTChIpcArg a{0, 0, m.c_str()};
      QoErr e = 0;
      ExecFirst(p.c_str(), QO_LOCAL, "AddObjectToChainIPC", reinterpret_cast<QoWord>(&a), e);
      EXPECT_EQ(e, 0u) << m;
    }
    return p;
  }
  static QoTChain* Rec(const std::string& path) { return QoChRec(Data(path)); }
  static std::vector<std::string> Members(const std::string& path) {
    std::vector<std::string> out;
    const QoTChain* ch = Rec(path);
    for (int32_t i = 1; ch && i <= QoChMemberCount(ch); ++i)
      out.push_back(QoChMemberRelPath(QoChMemberAt(ch, i)));
    return out;
  }
  // The object's file as its SAVE writes it.
  std::string Saved(const std::string& path) {
    QoTDbSaveRequest req{};
    req.path = path.c_str();
    req.dir = root.c_str();
    req.noChildren = 1;
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u) << path;
    const QoTChain* ch = Rec(path);
    std::ifstream in(root + "/" + QoUtGetInstName(path.c_str(), e) +
                     (ch && ch->kind == 1 ? ".cn" : ".c"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The texts of a list's rows (first column).
  static std::vector<std::string> Texts(const QoTUiList& l) {
    std::vector<std::string> out;
    for (const QoTUiListItem& r : l.rows) out.push_back(r.columns.empty() ? "" : r.columns.front());
    return out;
  }
  // The selected rows' texts, or an object tree's selected nodes' names.
  static std::vector<std::string> Selected(const QoTUiList& l) {
    std::vector<std::string> out;
    if (l.objTree)
      for (const QoTUiObjTreeNode* n : QoUiObjTreeGetSelected(const_cast<QoTUiList&>(l).nodes))
        out.push_back(n->name);
    for (const QoTUiListItem& r : l.rows)
      if (r.selected) out.push_back(r.columns.empty() ? "" : r.columns.front());
    return out;
  }
};

}  // namespace chpages
