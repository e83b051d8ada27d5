// The KELM pages as Qt makes them from their bindings: the started program's scenario "sc"
// with a satellite on the KELM propagator and a facility, the widgets a page shows found by
// their captions, and a typed entry finished as the user finishes it.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

#include "../../../shell/QtPageShots.h"
#include "../OdWorld.h"
#include "core/QoMMem.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "shell/QoUiQtSheet.h"

namespace odqt {

class World : public odtest::World {
 protected:
  std::string sat, fac;
  QoTODVehicle* od = nullptr;

  void SetUp() override {
    qtshots::QtApp("test_od_pages");
    odtest::World::SetUp();
    sat = Make("Satellite", "s1");
    fac = Make("Facility", "f1");
    od = Ext<QoTODVehicle>(sat);
    ASSERT_TRUE(od && od->vehicle);
    QoErr e = 0;
    if (!od->vehicle->massProps) od->vehicle->massProps = QoMMemNew<QoTVeMassProps>(e);
    od->vehicle->massProps->mass = 1000;
    // on KELM, its element the record's state
    QoVePathSetProp(&od->vehicle->path, 2, "KELM", QoVeODStateDup(&od->state), 1, e);
    ASSERT_EQ(e, 0u);
  }

  // The named tab of a sheet's tab widget, made current.
  static QWidget* Tab(QDialog* d, const QString& name) { return qtshots::SelectTab(d, name); }
  // The button or check box with the caption.
  template <class T>
  static T* Captioned(QWidget* page, const QString& caption) {
    for (T* b : page->findChildren<T*>())
      if (b->text() == caption) return b;
    return nullptr;
  }
  // The field a box of a form governs: beside it, as its caption, or in the row below it.
  static QLineEdit* Below(QWidget* w) {
    if (!w || !w->parentWidget()) return nullptr;
    for (QFormLayout* f : w->parentWidget()->findChildren<QFormLayout*>()) {
      int row = -1;
      QFormLayout::ItemRole role;
      f->getWidgetPosition(w, &row, &role);
      if (row < 0) continue;
      if (role == QFormLayout::LabelRole)
        if (auto* e =
                qobject_cast<QLineEdit*>(qtshots::RowField(f->itemAt(row, QFormLayout::FieldRole))))
          return e;
      for (QFormLayout::ItemRole r : {QFormLayout::SpanningRole, QFormLayout::FieldRole})
        if (auto* e = qobject_cast<QLineEdit*>(qtshots::RowField(f->itemAt(row + 1, r)))) return e;
    }
    return nullptr;
  }
  // Types the text over the field's contents, key by key, and leaves the field.
  static void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    for (const QChar ch : text) {
      QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(field, &down);
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    QApplication::processEvents();
  }
  static double Shown(const QLineEdit* field) { return field ? field->text().toDouble() : -1; }
  static void Close(QDialog* d) {
    if (!d) return;
    d->close();  // deleted on close, later
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace odqt
