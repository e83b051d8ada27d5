// The orientation editor's rows as a person reads them on a real sheet: for each of its four
// forms, chosen in its method box, the fields the form uses stand after their own captions,
// the fields it does not use are gone with their captions, the sequence choice has a caption
// of its own, and a hidden row leaves no gap between the rows around it.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

namespace qtorient {

// The form and the row a widget stands in, as its field or beside it.
inline QFormLayout* RowOf(QWidget* page, QWidget* w, int& row) {
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r) {
      QLayoutItem* item = f->itemAt(r, QFormLayout::FieldRole);
      if (!item) continue;
      bool in = item->widget() == w;
      for (int i = 0; !in && item->layout() && i < item->layout()->count(); ++i)
        in = item->layout()->itemAt(i)->widget() == w;
      if (in) {
        row = r;
        return f;
      }
    }
  return nullptr;
}

// The caption of the widget's row, null without one.
inline QLabel* CaptionOf(QWidget* page, QWidget* w) {
  int r = -1;
  QFormLayout* f = RowOf(page, w, r);
  QLayoutItem* l = f ? f->itemAt(r, QFormLayout::LabelRole) : nullptr;
  return l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
}

// What the row of a widget takes on the page: its caption's and field's rectangles together.
inline QRect RowRect(QWidget* page, QWidget* w) {
  int r = -1;
  QFormLayout* f = RowOf(page, w, r);
  QRect out;
  for (QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole})
    if (QLayoutItem* i = f ? f->itemAt(r, role) : nullptr) out |= i->geometry();
  return out;
}

struct Editor {
  QComboBox* method = nullptr;
  QLineEdit* fields[4] = {};
  QComboBox* sequence = nullptr;
};

// Each form chosen in turn (Quaternion, Euler Angles, YPR Angles, then Az-El again) and read.
inline void CheckEveryForm(QWidget* page, const Editor& e) {
  ASSERT_TRUE(e.method && e.sequence && e.fields[0] && e.fields[1] && e.fields[2] && e.fields[3]);
  struct Form {
    const char* item;
    std::vector<std::string> captions;  // of the four fields, empty where the form hides one
    const char* sequence;               // the choice's caption, null where it is hidden
  } forms[] = {{"Quaternion", {"qx:", "qy:", "qz:", "qs:"}, nullptr},
               {"Euler Angles", {"Euler A:", "Euler B:", "Euler C:", ""}, "Sequence:"},
               {"YPR Angles", {"Yaw:", "Pitch:", "Roll:", ""}, "Sequence:"},
               {"Az-El", {"Azimuth:", "Elevation:", "", ""}, "About Boresight:"}};
  for (const Form& f : forms) {
    const int k = e.method->findText(f.item);
    ASSERT_GE(k, 0) << f.item;
    e.method->setCurrentIndex(k);
    Q_EMIT e.method->activated(k);
    QApplication::processEvents();
    std::vector<QWidget*> shown = {e.method};
    for (int i = 0; i < 4; ++i) {
      QLabel* caption = CaptionOf(page, e.fields[i]);
      ASSERT_NE(caption, nullptr) << f.item << " field " << i + 1 << " has no caption";
      const bool on = !f.captions[i].empty();
      EXPECT_EQ(e.fields[i]->isVisibleTo(page), on) << f.item << " field " << i + 1;
      EXPECT_EQ(caption->isVisibleTo(page), on) << f.item << " field " << i + 1 << "'s caption \""
                                                << caption->text().toStdString() << "\"";
      if (on) {
        EXPECT_EQ(caption->text().toStdString(), f.captions[i]) << f.item << " field " << i + 1;
        shown.push_back(e.fields[i]);
      }
    }
    QLabel* seq = CaptionOf(page, e.sequence);
    ASSERT_NE(seq, nullptr) << f.item << ": the sequence choice has no caption";
    EXPECT_EQ(e.sequence->isVisibleTo(page), f.sequence != nullptr) << f.item;
    EXPECT_EQ(seq->isVisibleTo(page), f.sequence != nullptr)
        << f.item << ": the sequence's caption";
    if (f.sequence) {
      EXPECT_EQ(seq->text().toStdString(), f.sequence) << f.item;
      shown.push_back(e.sequence);
      // the caption is the choice's alone: no field shown beside it reads the same
      for (int i = 0; i < 4; ++i)
        if (e.fields[i]->isVisibleTo(page)) {
          EXPECT_NE(CaptionOf(page, e.fields[i])->text(), seq->text()) << f.item;
        }
    }
    // the rows shown stand one spacing apart, whatever stands hidden between them
    std::vector<QRect> rows;
    for (QWidget* w : shown) rows.push_back(RowRect(page, w));
    std::sort(rows.begin(), rows.end(),
              [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    for (size_t i = 1; i < rows.size(); ++i)
      EXPECT_EQ(rows[i].top() - rows[i - 1].bottom(), rows[1].top() - rows[0].bottom())
          << f.item << ": a gap above row " << i << " of the editor";
  }
}

}  // namespace qtorient
