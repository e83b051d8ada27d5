// QoUiUpdateWin on the windows it reaches: a text window shows the text its record holds
// now, a window without a view and no window at all are left alone.
#include <gtest/gtest.h>

#include <string>

#include "QtPageShots.h"
#include "pages/QoUiWnd.h"
#include "shell/QoUiQtReportText.h"
#include "shell/QoUiQtWnd.h"

namespace {

// A text window whose record's text part the test holds.
class UpdWinText : public CQoWnd {
 public:
  UpdWinText() : CQoWnd(nullptr, nullptr, {}) {}
  QoTUiTextPart* TextPart() const override { return const_cast<QoTUiTextPart*>(&part); }
  void ShowIn(CQoWndView* view) { view_.reset(view); }
  QoTUiTextPart part;
};

// A view that counts what reaches it.
struct UpdWinView : CQoWndView {
  int refreshes = 0;
  void ShowMenus(const std::vector<QoTUiShownMenu>&) override {}
  void Refresh() override { ++refreshes; }
};

TEST(QtUpdateWin, ATextWindowShowsItsRecordsTextAgain) {
  qtshots::QtApp("test_shell");
  std::string first = "first line\nsecond line", second = "replaced\ntext\nof three lines";
  UpdWinText w;
  w.part.text = first.data();
  CQoWndView* view = QoUiQtMakeTextView(&w, false);
  ASSERT_NE(view, nullptr);
  w.ShowIn(view);
  QoUiQtReportText* text = QoUiQtViewText(view);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), first);
  // the record takes a new text and marks it: the window shows it once it is updated
  w.part.text = second.data();
  w.part.refresh = 1;
  EXPECT_EQ(text->Text(), first);
  QoUiUpdateWin(&w);
  EXPECT_EQ(text->Text(), second);
  EXPECT_EQ(w.part.refresh, 0);
  // no text at all: the window shows nothing
  w.part.text = nullptr;
  QoUiUpdateWin(&w);
  EXPECT_EQ(text->Text(), "");
  w.part.text = nullptr;
}

TEST(QtUpdateWin, EveryUpdateReachesTheViewAndNothingElseIsTouched) {
  UpdWinText w;
  auto* view = new UpdWinView;
  w.ShowIn(view);
  QoUiUpdateWin(&w);
  QoUiUpdateWin(&w);
  EXPECT_EQ(view->refreshes, 2);
  // a window without a view, and no window
  UpdWinText bare;
  QoUiUpdateWin(&bare);
  EXPECT_EQ(bare.View(), nullptr);
  QoUiUpdateWin(nullptr);
  EXPECT_EQ(view->refreshes, 2);
}

}  // namespace
