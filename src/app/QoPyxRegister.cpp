// Registration of the classes of the class tree and of the tables added to them. Every
// call is checked on its own: a class whose definition fails is logged and left out, and
// so are the placements and tables that would have needed it.
#include "app/QoPyxRegister.h"

#include <cstring>
#include <map>
#include <string>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxRegVehicles.h"
#include "core/QoUtError.h"

namespace {

std::map<std::string, QoTPyxClassHandles>& Handles() {
  static std::map<std::string, QoTPyxClassHandles> handles;
  return handles;
}

const QoTPyxClassImpl* FindImpl(const char* name) {
  for (const QoTPyxClassImpl& c : QoPyxCatalog().classes)
    if (c.name && std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// Adds `member` to `group` and makes the previous group current again.
void AddToGroupOf(QoTHandle group, QoTHandle member, QoErr& err) {
  QoUtPushGroup(group, err);
  if (err) return;
  QoErr addErr = 0;
  QoUtAddToGroup(member, addErr);
  QoErr popErr = 0;
  QoUtPopGroup(popErr);
  // An empty group stack means no group was current before: that is what is restored.
  if (popErr == QO_ERR_STACK_EMPTY) popErr = 0;
  err = addErr ? addErr : popErr;
}

bool RegisterOne(const QoTPyxClassRow& row, const QoTPyxClassImpl& impl) {
  const std::string name = row.name;
  int32_t count = 0;
  const QoTMethod* table = impl.methods ? impl.methods(&count) : nullptr;
  QoErr err = 0;
  QoTHandle def = QoUtDefineClass(row.name, table, count, err);
  if (QoPyxRegCheck(err, "class " + name)) return false;
  QoTHandle group = QoUtCreateGroup(0, err);
  if (QoPyxRegCheck(err, "group of class " + name)) return false;
  QoTHandle cls = QoUtCreateClass(row.name, err);
  if (QoPyxRegCheck(err, "class record of " + name)) return false;
  AddToGroupOf(group, cls, err);
  if (QoPyxRegCheck(err, "class " + name + " in its group")) return false;
  Handles()[name] = {def, group};
  for (const char* parent : row.parents) {
    const QoTPyxClassHandles* p = QoPyxClassHandles(parent);
    if (!p) {
      // A parent of this build that failed is logged already; one not built yet is
      // simply not there, and the class lives under its other parents.
      if (FindImpl(parent)) QoPyxRegCheck(QO_ERR_NO_CLASS, "class " + name + " under " + parent);
      continue;
    }
    AddToGroupOf(p->group, group, err);
    QoPyxRegCheck(err, "class " + name + " under " + parent);
  }
  if (impl.after) {
    impl.after(err);
    QoPyxRegCheck(err, "registries of class " + name);
  }
  return true;
}

}  // namespace

const QoTPyxClassHandles* QoPyxClassHandles(const char* className) {
  if (!className) return nullptr;
  auto it = Handles().find(className);
  return it == Handles().end() ? nullptr : &it->second;
}

QoTHandle QoPyxRootGroup() {
  const QoTPyxClassHandles* app = QoPyxClassHandles("Application");
  return app ? app->group : QoTHandle{0, nullptr};
}

int32_t QoPyxRegisterClasses() {
  int32_t registered = 0;
  for (const QoTPyxClassRow& row : QoPyxCatalog().classTree) {
    const QoTPyxClassImpl* impl = FindImpl(row.name);
    if (impl && RegisterOne(row, *impl)) ++registered;
  }
  // A class of the build that the tree does not know would never be reachable.
  for (const QoTPyxClassImpl& c : QoPyxCatalog().classes) {
    bool inTree = false;
    for (const QoTPyxClassRow& row : QoPyxCatalog().classTree)
      inTree = inTree || std::strcmp(row.name, c.name) == 0;
    if (!inTree)
      QoPyxRegCheck(QO_ERR_NO_CLASS, std::string("class ") + c.name + " (not in the class tree)");
  }
  return registered;
}

int32_t QoPyxRegisterTables(std::span<const QoTPyxTableRow> rows, const char* what) {
  int32_t added = 0;
  for (const QoTPyxTableRow& row : rows) {
    std::string label = std::string(what) + " " + (row.ext ? row.ext : "methods") + " of " +
                        (row.className ? row.className : "(none)");
    int32_t count = 0;
    const QoTMethod* table = row.methods ? row.methods(&count) : nullptr;
    QoErr err = 0;
    if (!table || count < 1) {
      QoPyxRegCheck(QO_ERR_NULL_ARG, label);
      continue;
    }
    if (row.ext) {
      const QoTPyxClassHandles* h = QoPyxClassHandles(row.className);
      if (!h) {
        QoPyxRegCheck(QO_ERR_NO_CLASS, label);
        continue;
      }
      if (row.addExt)
        QoUtAddExtMethods(h->def, row.ext, table, count, err);
      else
        QoUtAddClassExt(h->def, row.ext, table, count, err);
    } else {
      QoUtAddClassMethods(row.className, table, count, err);
    }
    if (!QoPyxRegCheck(err, label)) ++added;
  }
  return added;
}

void QoPyxRunRegistrars(std::span<const QoTPyxRegistrarRow> rows) {
  for (const QoTPyxRegistrarRow& row : rows) {
    QoErr err = 0;
    if (row.fn) row.fn(err);
    // The routine's own code says only that something did not take; a class that is not
    // part of the build yet is not a failure, a class that is there and lacks the table is.
    for (const QoTPyxExtCheck& c : row.leaves) {
      if (!QoPyxClassHandles(c.className)) continue;
      QoErr e = 0;
      if (QoUtClassHasExt(c.className, c.ext, e) != 1)
        QoPyxRegCheck(err ? err : QO_ERR_NO_EXTS,
                      std::string(row.what) + ": extension " + c.ext + " of " + c.className);
    }
  }
}

void QoPyxRegisterExtensions() {
  QoPyxRegisterTables(QoPyxCatalog().extensions, "extension");
  QoPyxRunRegistrars(QoPyxCatalog().extensionRegistrars);
}

void QoPyxRegisterGfxTables() { QoPyxRegisterTables(QoPyxCatalog().gfx, "graphics"); }

void QoPyxRegisterDisExt(QoErr& err) {
  err = 0;
  std::span<const QoTPyxTableRow> rows = QoPyxCatalog().dis;
  if (QoPyxRegisterTables(rows, "DIS") < static_cast<int32_t>(rows.size())) err = QO_ERR_NO_CLASS;
}

void QoPyxRegisterKelmExt() { QoPyxRegisterTables(QoPyxCatalog().kelm, "orbit determination"); }

void QoPyxRegisterAsyncIpc(QoErr& err) {
  err = 0;
  std::span<const QoTPyxTableRow> rows = QoPyxCatalog().asyncIpc;
  if (QoPyxRegisterTables(rows, "asynchronous command") < static_cast<int32_t>(rows.size()))
    err = QO_ERR_NO_CLASS;
}

void QoPyxRegisterPropagators() {
  for (const QoTPyxPropagatorRow& p : QoPyxCatalog().propagators) {
    QoErr err = 0;
    QoPyxAddPropagator(p.name, p.kind, p.fns.load, p.fns.save, p.fns.propagate, p.fns.free,
                       p.fns.compare, p.fns.copy, err);
    QoPyxRegCheck(err, std::string("propagator ") + p.name);
  }
  QoPyxRegisterVehiclePropagators();
  QoPyxRegisterTables(QoPyxCatalog().propagatorEpochs, "propagator epoch");
}

void QoPyxClassHandlesClear() { Handles().clear(); }

void QoPyxRegisterResetForTest() {
  Handles().clear();
  QoPyxCatalog() = QoPyxBuiltInCatalog();
}
