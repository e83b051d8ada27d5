// The scenario's DIS form pages through their page messages: what each Apply writes into the
// scenario's DIS settings, when it asks for a restart, and what the sheet apply then stops
// and starts on 127.0.0.1.
#include <functional>

#include "DisPageWorld.h"

namespace distest {
namespace {

// Drives the scenario's Input, Output and Network pages against one settings record. A test opens
// a page, edits the value block behind it, applies the page and reads the record back. A page
// apply stores the values and raises the changed flag where a restart is needed; the sheet apply
// then acts on that flag, stops and starts the processing and clears it. The fixture adds nothing
// to DisPages and only gives these tests their suite name.
class ScDisPages : public DisPages {};

// Each case runs on its own settings and stops after the page apply, so the changed flag can be
// read before a sheet apply consumes it.
TEST_F(ScDisPages, AppliesWriteTheSettingsAndFlagOnlyWhatNeedsARestart) {
  struct Case {
    const char* what;
    // Runs before the page is opened, so the page loads these values rather than finding them
    // changed under it.
    std::function<void(QoTDISInfo*)> before;  // the settings as the page opens
    const char* page;
    std::function<void(void*)> edit;  // what the user does on the page
    // The restart flag expected after the apply: 1 for a new port or address, or a processing box
    // that differs from the running state, and 0 for identifiers, mode and version.
    int32_t changed;
    std::function<void(QoTDISInfo*)> check;
  };
  const Case cases[] = {
      {"identifiers and boxes of Input", nullptr, "Input",
       [](void* b) {
         auto* in = static_cast<QoTUiScDisIn*>(b);
         in->exercise.value = 7, in->force.value = 3, in->verbose.value = 1,
         in->statistics.value = 1;
       },
       0,
       [](QoTDISInfo* i) {
         EXPECT_EQ(i->inExercise, 7);
         EXPECT_EQ(i->inForce, 3);
         EXPECT_EQ(i->verbose, 1);
         EXPECT_EQ(i->statistics, 1);
       }},
      {"identifiers, mode and version of Output", nullptr, "Output",
       [](void* b) {
         auto* o = static_cast<QoTUiScDisOut*>(b);
         // The version choice holds an item index, not the version: item 0 is stored as 3 and item
         // 1 as 4.
         o->exercise.value = 9, o->force.value = 2, o->mode.selected = 1, o->version.selected = 0;
       },
       0,
       [](QoTDISInfo* i) {
         EXPECT_EQ(i->outExercise, 9);
         EXPECT_EQ(i->outForce, 2);
         EXPECT_EQ(i->outputMode, 1);
         EXPECT_EQ(i->version, 3);
       }},
      {"an unchanged Network", nullptr, "Network", [](void*) {}, 0, nullptr},
      {"the port alone", nullptr, "Network",
       [](void* b) { static_cast<QoTUiScDisNet*>(b)->port.value = 3111; }, 1,
       [](QoTDISInfo* i) { EXPECT_EQ(i->port, 3111); }},
      {"a new multicast address", [](QoTDISInfo* i) { i->netMode = 1; }, "Network",
       [](void* b) { static_cast<QoTUiScDisNet*>(b)->mcast.text = "239.1.2.3"; }, 1,
       [](QoTDISInfo* i) { EXPECT_STREQ(i->mcastAddr, "239.1.2.3"); }},
      {"input ticked while it runs", [](QoTDISInfo* i) { i->inputState = 1; }, "Input",
       [](void*) {}, 0, [](QoTDISInfo* i) { EXPECT_EQ(i->inputRequest, 1); }},
      {"input cleared while it runs", [](QoTDISInfo* i) { i->inputState = 1; }, "Input",
       [](void* b) { static_cast<QoTUiScDisIn*>(b)->processing.value = 0; }, 1,
       [](QoTDISInfo* i) { EXPECT_EQ(i->inputRequest, 0); }},
      {"output ticked while off", nullptr, "Output",
       [](void* b) { static_cast<QoTUiScDisOut*>(b)->processing.value = 1; }, 1,
       [](QoTDISInfo* i) { EXPECT_EQ(i->outputRequest, 1); }},
      {"a version outside 3-5, choice untouched",
       [](QoTDISInfo* i) {
         // No item of the choice stands for 7, so an untouched choice must leave the number alone
         // instead of writing the nearest item. The time mode and scale get values of their own to
         // show that the same apply keeps them too.
         i->version = 7;
         i->outTimeMode = 2;
         i->outTimeScale = 0.25;
       },
       "Output", [](void*) {}, 0,
       [](QoTDISInfo* i) {
         EXPECT_EQ(i->version, 7);
         EXPECT_EQ(i->outTimeMode, 2);
         EXPECT_DOUBLE_EQ(i->outTimeScale, 0.25);
       }},
      {"a version outside 3-5, another item chosen", [](QoTDISInfo* i) { i->version = 7; },
       "Output", [](void* b) { static_cast<QoTUiScDisOut*>(b)->version.selected = 1; }, 0,
       [](QoTDISInfo* i) { EXPECT_EQ(i->version, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    QoTDISInfo* i = Info();
    ASSERT_NE(i, nullptr);
    if (c.before) c.before(i);
    // The pointer is kept, not the text: an unchanged Network page must not even replace the
    // string by an equal copy.
    char* mcastBefore = i->mcastAddr;
    QoTUiPageRec* rec = Open(c.page);
    ASSERT_NE(rec, nullptr);
    c.edit(rec->valueBlock);
    // Starts nonzero so that the 0 checked below must have been written by the apply.
    QoErr err = 1;
    EXPECT_EQ(Apply(c.page, rec, &err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(i->changed, c.changed);
    if (std::string(c.what) == "an unchanged Network") {
      EXPECT_EQ(i->mcastAddr, mcastBefore);
    }
    if (c.check) c.check(i);
    // a second Apply from the open page sees nothing new on the Network page
    if (std::string(c.page) == "Network") {
      // Cleared by hand because no sheet apply runs here. The second apply has to compare with
      // what the first one stored, not with the values the page was opened with.
      i->changed = 0;
      EXPECT_EQ(Apply(c.page, rec), 1);
      EXPECT_EQ(i->changed, 0);
    }
    Close(c.page, rec);
    // A case may have set the input state by hand with nothing running behind it, so both states
    // go back to 0 before the next case or the teardown meets them.
    i->inputState = i->outputState = 0;  // nothing ran
  }
}

// Parses typed text against the limits each page gave its fields, without any apply. Input's
// exercise and force accept -1, while Output's start at 1 and 0.
TEST_F(ScDisPages, FieldsRefuseWhatTheirOctetsAndPortCannotCarry) {
  QoTUiPageRec* in = Open("Input");
  QoTUiPageRec* net = Open("Network");
  QoTUiPageRec* out = Open("Output");
  struct Case {
    QoTUiEdit* edit;
    const char* typed;
    const char* refusal;  // "" when taken
  };
  auto* b1 = Blk<QoTUiScDisIn>(in);
  auto* b2 = Blk<QoTUiScDisNet>(net);
  auto* b3 = Blk<QoTUiScDisOut>(out);
  const Case cases[] = {
      {&b1->exercise, "-1", ""},
      {&b1->exercise, "255", ""},
      {&b1->exercise, "256", "Valid range is -1 to 255"},
      {&b1->force, "11", "Valid range is -1 to 10"},
      {&b3->exercise, "0", "Valid range is 1 to 255"},
      {&b3->exercise, "256", "Valid range is 1 to 255"},
      {&b3->force, "-1", "Valid range is 0 to 10"},
      {&b2->port, "0", "Valid range is 1 to 65535"},
      {&b2->port, "65535", ""},
      {&b2->send, "100001", "Valid range is 0 to 100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit->name) + " " + c.typed);
    // Cases on one field build on each other: after 255 is taken, the refused 256 must leave 255
    // in place.
    const double before = c.edit->value;
    const std::vector<std::string> lines = QoUiEditParse(*c.edit, c.typed);
    if (!*c.refusal) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(c.edit->value, std::stod(c.typed));
    } else {
      std::string all;
      // Joined with newlines, so the range text must stand whole within one line to be found.
      for (const std::string& l : lines) all += l + "\n";
      EXPECT_NE(all.find(c.refusal), std::string::npos) << all;
      EXPECT_EQ(c.edit->value, before);
    }
  }
  Close("Input", in);
  Close("Network", net);
  Close("Output", out);
}

TEST_F(ScDisPages, BroadcastGreysTheMulticastAddressAndKeepsItsText) {
  QoTDISInfo* i = Info();
  ScSetText(i->mcastAddr, "239.9.9.9");
  // Mode 0 is broadcast and 1 is multicast, both here and as the index of the choice.
  i->netMode = 0;
  QoTUiPageRec* rec = Open("Network");
  auto* b = Blk<QoTUiScDisNet>(rec);
  EXPECT_EQ(b->mcast.text, "239.9.9.9");
  EXPECT_EQ(b->mcast.state.disabled, 1);
  EXPECT_EQ(b->mcast.editable, 0);
  EXPECT_EQ(b->netIf.editable, 0);
  b->mode.selected = 1;
  // Setting the index in the block runs nothing by itself, so the handler of the mode choice is
  // called directly.
  QoUiScDisNetMode(b);
  EXPECT_EQ(b->mcast.state.disabled, 0);
  EXPECT_EQ(b->mcast.editable, 1);
  b->mode.selected = 0;
  QoUiScDisNetMode(b);
  EXPECT_EQ(b->mcast.state.disabled, 1);
  // A real change gives the apply something to write while the address field is disabled, and the
  // stored address must survive it.
  b->port.value = 4000;
  Apply("Network", rec);
  EXPECT_STREQ(i->mcastAddr, "239.9.9.9");
  EXPECT_EQ(i->netMode, 0);
  Close("Network", rec);
  // no address: "Default" is shown and, untouched, never written
  ScSetText(i->mcastAddr, "");
  QoErr e = 0;
  QoMMemFree(i->mcastAddr, e);
  // A null pointer, not an empty string, makes this the case without an address. It also keeps the
  // record from pointing at the freed text.
  i->mcastAddr = nullptr;
  rec = Open("Network");
  EXPECT_EQ(Blk<QoTUiScDisNet>(rec)->mcast.text, "Default");
  EXPECT_EQ(Blk<QoTUiScDisNet>(rec)->netIf.text, i->netIf ? i->netIf : "Default");
  Apply("Network", rec);
  EXPECT_EQ(i->mcastAddr, nullptr);
  Close("Network", rec);
}

// Follows one scenario through successive sheet applies, so each step depends on the states the
// step before it left.
TEST_F(ScDisPages, TheSheetApplyRestartsWhatRunsOrIsAskedForAndRetriesAFailedStart) {
  MsgCapture msgs;
  QoTDISInfo* i = Info();
  i->verbose = 1;
  StartInput();
  // The request decides what a restart starts again, so it is set beside the running state. With
  // the request at 0, the sheet apply would stop the input and leave it off, as a later step
  // shows.
  i->inputRequest = 1;
  QoErr e = 0;
  i->outputState = 1;
  i->outputRequest = 1;
  ExecFirst(kScen, QO_LOCAL, "InitDISOutputProcessing", 0, e);
  ASSERT_EQ(e, 0u);

  // nothing flagged: nothing stops
  Msgs().clear();
  EXPECT_EQ(ApplySheet(), 0u);
  EXPECT_EQ(MsgCapture::Count("I DIS Environment change underway..."), 0);

  // the port alone restarts both directions
  QoTUiPageRec* net = Open("Network");
  const int newPort = FreePort();
  Blk<QoTUiScDisNet>(net)->port.value = newPort;
  Apply("Network", net);
  Close("Network", net);
  Msgs().clear();
  EXPECT_EQ(ApplySheet(), 0u);
  EXPECT_EQ(MsgCapture::Count("I DIS Environment change underway..."), 1) << MsgCapture::All();
  EXPECT_EQ(MsgCapture::Count("I DIS input Processing is Enabled"), 1);
  EXPECT_EQ(MsgCapture::Count("I DIS output Processing is Enabled"), 1);
  EXPECT_EQ(i->inputState, 1);
  EXPECT_EQ(i->outputState, 1);
  EXPECT_EQ(i->changed, 0);
  EXPECT_EQ(i->port, newPort);
  ASSERT_NE(i->inChannel, nullptr);
  // the input listens on the new port: an Entity State sent there arrives
  port = newPort;
  // The sent type 1:2:225:1:3:0:0 matches this definition in its first four codes, and the -1
  // codes accept the remaining 3, 0 and 0, so an aircraft can be made from it.
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  Send(EState(1, 1, 1, {1, 2, 225, 1, 3, 0, 0}, "A"), ClockNow());
  EXPECT_EQ(Entities(), 1);

  // input cleared: input stops at the sheet apply, output restarts
  QoTUiPageRec* in = Open("Input");
  Blk<QoTUiScDisIn>(in)->processing.value = 0;
  Apply("Input", in);
  Close("Input", in);
  Msgs().clear();
  ApplySheet();
  EXPECT_EQ(i->inputState, 0);
  EXPECT_EQ(i->inChannel, nullptr);
  EXPECT_EQ(MsgCapture::Count("I DIS input Processing is Enabled"), 0);
  EXPECT_EQ(i->outputState, 1);

  // a start that fails stays off and is tried again by the next apply
  ScSetText(i->netIf, "192.0.2.77");  // no interface of this host
  in = Open("Input");
  Blk<QoTUiScDisIn>(in)->processing.value = 1;
  Apply("Input", in);
  Msgs().clear();
  ApplySheet();  // answers the code of its last message: the output's start, which works
  EXPECT_TRUE(MsgCapture::Has("E Couldn't initiate DIS input processing")) << MsgCapture::All();
  EXPECT_EQ(i->inputState, 0);
  EXPECT_EQ(i->inChannel, nullptr);
  ScSetText(i->netIf, "127.0.0.1");
  // Nothing was edited since the last apply, yet the flag rises again: the box is compared with
  // the input state, which the failed start left at 0, and not with the earlier request.
  Apply("Input", in);  // the box is still ticked
  EXPECT_EQ(i->changed, 1);
  EXPECT_EQ(ApplySheet(), 0u);
  EXPECT_EQ(i->inputState, 1);
  EXPECT_NE(i->inChannel, nullptr);
  Close("Input", in);
  // the page opened afterwards shows what runs
  QoTUiPageRec* again = Open("Input");
  EXPECT_EQ(Blk<QoTUiScDisIn>(again)->processing.value, 1);
  Close("Input", again);
}

}  // namespace
}  // namespace distest
