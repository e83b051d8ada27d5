// A started program with the shell's handlers and a recording shell view, scenario sc and a
// satellite "sat" on one day of SGP4 ephemeris (the shipped catalogue's 28057). The
// installation's styles are a copy of the shipped ones, so that tests add theirs beside.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../addons/catalog/CatalogWorld.h"
#include "../../shell/UiWorld.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoUtFile.h"
#include "core/QoUtObjectState.h"
#include "objects/access/QoIvOps.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "pages/QoUiPageFramework.h"
#include "pages/reports/QoUiRpDynText.h"
#include "pages/reports/QoUiRpReport.h"
#include "pages/reports/QoUiRpUtil.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"
#include "shell/QoUiQtWnd.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"

namespace rptwin {

namespace fs = std::filesystem;

// The wait cursor's depth, as SetBusy and SetNotBusy handlers given to a class count it.
inline int g_busy = 0;
inline QoWord BusyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  ++g_busy;
  return data;
}
inline QoWord NotBusyH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  --g_busy;
  return data;
}

// A window factory that opens no sheets and tools: tests give it what they look at.
struct StubFactory : CUiWindowFactory {
  QoWord OpenSheet(const std::vector<std::string>&, const std::string&, const std::string&,
                   const std::string&, bool, QoWord) override {
    return 0;
  }
  QoWord OpenTool(const std::vector<std::string>&, const std::string&, int32_t, QoWord) override {
    return 0;
  }
  void Raise(QoWord) override {}
  void CloseWindow(QoWord) override {}
};

// A window factory whose windows have their Qt views.
struct QtFactory : StubFactory {
  CQoWndView* MakeWndView(CQoWnd* w) override { return QoUiQtMakeView(w); }
};

// Runs a stand-alone page as its dialog would: laid out and attached for the object, the
// user's edits (on its value block), apply unless the user cancels, free.
template <class B, class Edit>
void RunStandalonePage(const std::string& path, const std::string& page, QoWord argument,
                       Edit edit) {
  QoTUiPageDesc d;
  d.page = page;
  d.flags = QO_UI_PAGE_STANDALONE;
  d.argument = argument;
  CQoPropertyPage p(d, {path}, nullptr);
  ASSERT_TRUE(p.Layout());
  ASSERT_TRUE(p.Attach());
  if (edit(static_cast<B*>(p.ValueBlock()))) p.Apply();
  p.Free();
}

// The page of the description on the objects, laid out and attached as a sheet does.
inline std::unique_ptr<CQoPropertyPage> LaidOutPage(const QoTUiPageDesc& d,
                                                    const std::vector<std::string>& objects,
                                                    CPyxSheetHost* host = nullptr) {
  auto p = std::make_unique<CQoPropertyPage>(d, objects, host);
  EXPECT_TRUE(p->Layout());
  EXPECT_TRUE(p->Attach());
  return p;
}

// The object's Report extension record, the style its pages edit: a save without a file
// answers it.
inline QoTRptStyle* StyleOf(const std::string& path) {
  QoErr e = 0;
  return reinterpret_cast<QoTRptStyle*>(ExecFirst(path.c_str(), QO_LOCAL, "SaveRptStyle", 0, e));
}

class World : public cattest::World {
 protected:
  uitest::FakeUi ui;
  std::string sat;

  // A facility "fac" of the scenario with its access to the satellite; the access's path.
  std::string FacilityAccess(QoTIvAccess*& acc) {
    QoErr e = 0;
    QoUtCreateInst((std::string(cattest::kSc) + "/Facility").c_str(), "fac", e);
    EXPECT_EQ(e, 0u);
    const std::string fac = std::string(cattest::kSc) + "/Facility/fac";
    acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, e);
    char slot[256] = "", name[256] = "";
    e = 0;
    QoIvAccessPath(fac.c_str(), sat.c_str(), slot, sizeof slot, name, sizeof name, e);
    EXPECT_EQ(e, 0u);
    return std::string(slot) + "/" + name;
  }
  std::string sysStyles;   // <install>/PyxData/Styles/Satellite
  std::string userStyles;  // the user's Styles/Satellite
  double t0 = 0, t1 = 0;

  void SetUp() override {
    cattest::World::SetUp();
    fs::copy(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles", install + "/PyxData/Styles",
             fs::copy_options::recursive);
    ShipDatabases({"Satellite"});
    // the style folders, export options and formats are read once a run: this run's
    QoRptLibResetForTest();
    QoRptExportOptionsResetForTest();
    QoRptDefaultFormatResetForTest();
    Boot();
    if (HasFatalFailure()) return;
    QoUiShellCreate();
    QoUiSetShellView(&ui);
    QoErr err = 0;
    QoUiRegisterAppHandlers(err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst((std::string(cattest::kSc) + "/Satellite").c_str(), "sat", err);
    ASSERT_EQ(err, 0u);
    sat = std::string(cattest::kSc) + "/Satellite/sat";
    Propagate(28057);
    sysStyles = install + "/PyxData/Styles/Satellite";
    char* u = QoRptGetClassStyleDir(sat.c_str(), err);
    ASSERT_NE(u, nullptr);
    userStyles = u;
    QoMMemFree(u, err);
  }
  void TearDown() override {
    QoUiShellResetForTest();
    QoUiWindowsResetForTest();
    QoUiSetShellView(nullptr);
    cattest::World::TearDown();
    QoRptLibResetForTest();
    QoRptExportOptionsResetForTest();
    QoRptDefaultFormatResetForTest();
    QoRptSetClockForTest(nullptr);
  }
  void Propagate(int32_t number) {
    ASSERT_NO_FATAL_FAILURE(PropagateOneDay(sat, number));
    auto* v = reinterpret_cast<QoTVehicle*>(Data(sat));
    t0 = v->path.ephem.times[0];
    t1 = v->path.ephem.times[v->path.ephem.count - 1];
  }
  static QoWord Data(const std::string& path) {
    QoErr e = 0;
    return QoUtGetInstData(path.c_str(), e);
  }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The shipped "Fixed Position" with other texts put in.
  static std::string FixedPosition(
      const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string t =
        Read(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Satellite/Fixed_Position.rst");
    for (const auto& [from, to] : edits) {
      const size_t at = t.find(from);
      if (at != std::string::npos) t.replace(at, from.size(), to);
    }
    return t;
  }
  // The remote report display, as the REPORT command sends it.
  QoWord Display(const char* style, double* interval = nullptr, double* step = nullptr,
                 QoErr* errOut = nullptr) {
    QoTRptIpcRequest req{style, nullptr, QO_RPT_IPC_DISPLAY, interval, step, nullptr};
    QoErr e = 0;
    QoWord r = ExecFirst(sat.c_str(), QO_LOCAL, "DisplayRptIPC", reinterpret_cast<QoWord>(&req), e);
    if (errOut) *errOut = e;
    return r;
  }
  // A dynamic display of the style, opened as the panel manager opens windows.
  CQoUiRpDynT* OpenDyn(const char* style = "Fixed Position") {
    auto* req = new QoTUiWinRequest;
    QoErr e = 0;
    EXPECT_EQ(QoUiRpCreateDynDisplay(sat.c_str(), style, req, "sat", e), 1);
    const char* type = "ReportDynText";
    auto* name = static_cast<char*>(QoMMemAlloc(std::strlen(type) + 1, 1, e));
    std::strcpy(name, type);
    QoTUiPanelMgrArg pm{req, name};
    ExecFirst(sat.c_str(), QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&pm), e);
    EXPECT_EQ(e, 0u);
    return Windows().empty() ? nullptr : dynamic_cast<CQoUiRpDynT*>(Windows().back());
  }
  // The windows opened by requests, newest last.
  static std::vector<CQoWnd*> Windows() {
    std::vector<CQoWnd*> w;
    for (const auto& p : QoUiOpenWindows())
      if (p->kind == QO_WIN_CUSTOM && p->link)
        w.push_back(reinterpret_cast<CQoWnd*>(p->link->window));
    return w;
  }
  // The object's referrals to itself.
  int SelfReferrals() {
    QoErr e = 0;
    QoTInst* inst = QoObjResolveInst(sat.c_str(), e);
    int n = 0;
    for (int32_t i = 0; inst && inst->referrers && i < inst->referrers->count; ++i)
      n += static_cast<QoTReferrer*>(inst->referrers->entries[i])->referrerData == Data(sat);
    return n;
  }
  static QoTUiRpReportData* Rec(CQoWnd* w) {
    return w ? static_cast<QoTUiRpReportData*>(w->Record()) : nullptr;
  }
  static std::string Plain(const std::string& label) {
    std::string t;
    for (char c : label.substr(0, label.find('\t')))
      if (c != '&') t += c;
    return t;
  }
  static int32_t IdOf(CQoWnd* w, const std::string& label) {
    for (const QoTUiShownMenu& m : w->Menus())
      for (const QoTUiShownItem& it : m.items)
        if (Plain(it.label) == label) return it.id;
    return -1;
  }
};

// The world with the satellite's report style at hand, the record its pages and tools edit.
class StyleWorld : public World {
 protected:
  QoTRptStyle* style = nullptr;
  void SetUp() override {
    World::SetUp();
    if (HasFatalFailure()) return;
    style = StyleOf(sat);
    ASSERT_NE(style, nullptr);
  }
};

}  // namespace rptwin
