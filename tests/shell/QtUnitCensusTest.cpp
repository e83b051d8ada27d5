// The census of the fields with a dimension: for one object of every class, every page of its
// sheets is made as the shell makes it, and every number field whose value has a dimension
// shows and reads it in a unit set (the object's), not in the internal units.
#include <cstdio>
#include <set>
#include <tuple>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "app/QoUiRegistry.h"
#include "pages/QoUiPageFramework.h"
#include "shell/QoUiQt.h"
#include "shell/QtEventLoop.h"
#include "units/QoUtUnits.h"

namespace unitcensus {

// (class, tab, page, field): fields that show internal units on purpose, each with its reason.
using FieldKey = std::tuple<std::string, std::string, std::string, std::string>;
const std::set<FieldKey> kInternalOnPurpose = {};

class QtUnitCensus : public qtshell::World {};

TEST_F(QtUnitCensus, EveryFieldWithADimensionShowsItInAUnitSet) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  censuswalk::MakeObjects(root);
  int fields = 0;
  std::set<FieldKey> bare;
  for (const std::string& obj : censuswalk::Objects()) {
    QoErr err = 0;
    const char* cls = QoUtGetClassName(obj.c_str(), err);
    if (!cls) continue;
    const QoTUiSheetTab* tabs = QoUiGetPropSheet(cls);
    for (const QoTUiSheetTab* t = tabs; t && t->name; ++t)
      for (const QoTUiPage* p = t->pages; p && p->name; ++p) {
        CQoPropertyPage page({t->name, p->name, 0, 0}, {obj}, nullptr);
        if (!page.Layout() || !page.Attach()) continue;
        for (const QoTUiWidget& w : page.Bindings()) {
          if (w.Kind() != QO_UI_EDIT || !w.desc) continue;
          const auto* e = static_cast<const QoTUiEdit*>(w.desc);
          if (e->valueKind != QO_UI_EDIT_REAL || e->dimension == QO_DIM_RESERVED) continue;
          if (!e->state.shown && e->state.disabled) continue;  // a row this object never shows
          QoErr de = 0;
          const int32_t kind = QoUtUnitsGetDimensionKind(e->dimension, de);
          if (de || kind == QO_DIM_NONE) continue;
          ++fields;
          if (!e->units && e->fixedUnit < 0) {
            const FieldKey key{cls, t->name, p->name, e->name.empty() ? e->label : e->name};
            if (!kInternalOnPurpose.count(key)) bare.insert(key);
          }
        }
        page.Free();
      }
  }
  for (const auto& [c, t, p, f] : bare)
    ADD_FAILURE() << c << " " << t << " " << p << ": \"" << f
                  << "\" shows its value in internal units";
  std::printf("unit census: %d fields with a dimension\n", fields);
  EXPECT_GE(fields, 50);
  shell.MainWindow()->close();
}

}  // namespace unitcensus
