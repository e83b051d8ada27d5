// A started program with the shipped catalogue databases and scenario sc, whose database
// search pages and Query Open tool the tests open through the page messages as the framework
// sends them. The window host collects the boxes and answers the questions from a queue.
#pragma once
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "../CatalogWorld.h"
#include "addons/catalog/pages/QoUiGdOpen.h"
#include "addons/catalog/pages/QoUiGdPanels.h"
#include "addons/catalog/pages/QoUiGdQuery.h"
#include "addons/catalog/pages/QoUiGdRows.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "pages/QoUiWnd.h"

namespace gdqw {

class GdQwHost : public CQoWndHost {
 public:
  std::vector<std::vector<std::string>> boxes, questions;
  std::deque<bool> answers;  // empty: No
  CQoWndView* MakeView(CQoWnd*) override { return nullptr; }
  bool ChooseFile(QoTUiFileDialog&) override { return false; }
  void OpenSubDialog(const std::string&, QoTUiSubDialog&, void*) override {}
  void Info(const std::vector<std::string>& lines) override { boxes.push_back(lines); }
  bool Print(const std::string&, const std::string&, int32_t&) override { return false; }
  bool AskYesNo(const std::vector<std::string>& lines) override {
    questions.push_back(lines);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

class GdQueryWorld : public cattest::World {
 protected:
  GdQwHost host;

  void SetUp() override {
    World::SetUp();
    ShipDatabases();
    Prepare();
    Boot();
    if (HasFatalFailure()) return;
    QoUiSetWndHost(&host);
  }
  void TearDown() override {
    QoUiSetWndHost(nullptr);
    World::TearDown();
  }
  // What a test writes into the installation before the program starts.
  virtual void Prepare() {}

  // UiInit<page> on the scenario as the framework sends it; the record (null when refused).
  static QoTUiPageRec* Open(const std::string& page, QoWord argument = 0) {
    QoErr e = 0;
    return pagekit::InitPage(cattest::kSc, "UiInit" + page, argument, e);
  }
  static QoWord Send(const std::string& message, QoWord arg) {
    QoErr e = 0;
    return ExecFirst(cattest::kSc, QO_LOCAL, message.c_str(), arg, e);
  }
  static void Close(const std::string& page, QoTUiPageRec* rec) {
    Send("UiFree" + page, reinterpret_cast<QoWord>(rec));
  }
  template <class B>
  static B* Blk(QoTUiPageRec* rec) {
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  static QoTGdSearchRow* Row(QoTUiGdQuPage* b, const std::string& field) {
    for (int32_t i = 0; b && b->rows && i < b->rows->count; ++i) {
      auto* r = static_cast<QoTGdSearchRow*>(b->rows->entries[i]);
      if (r->fieldName == field) return r;
    }
    return nullptr;
  }
  // Ticks the row (its check box's callback runs as the widget list runs it).
  static void Tick(QoTUiGdQuPage* b, const std::string& field, bool on = true) {
    QoTGdSearchRow* r = Row(b, field);
    ASSERT_NE(r, nullptr) << field;
    r->check->value = on ? 1 : 0;
    r->check->change(b);
  }
  bool Boxed(const std::vector<std::string>& lines) const {
    for (const auto& b : host.boxes)
      if (b == lines) return true;
    return false;
  }
  static void SetText(char*& field, const std::string& text) {
    QoErr e = 0;
    QoMMemFree(field, e);
    field = QoDbNewText(text, e);
  }
  // A satellite data file of the shipped layout: each record the shipped one of that number
  // or, for numbers the shipped file lacks, a record of the number and name alone.
  std::string ShippedSatRecord(int32_t number) const {
    const std::string all = apptest::ReadFile(dbDir + "/Satellite/pyxAllTLE.sd");
    for (size_t at = 0; at + 159 <= all.size(); at += 159)
      if (std::atoi(all.substr(at, 5).c_str()) == number) return all.substr(at, 159);
    char head[32];
    std::snprintf(head, sizeof head, "%05dSAT%05d", number, number);
    std::string rec = head;
    rec.resize(159, ' ');
    return rec;
  }
};

}  // namespace gdqw
