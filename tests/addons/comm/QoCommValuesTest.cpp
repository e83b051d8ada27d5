// Impossible radio values fed through the commands and the file readers: each is refused
// with a message that names the value, and the objects, saved before and after, are the same
// files byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/TempFolder.h"
#include "addons/comm/QoXmtr.h"
#include "remote/RemoteWorld.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestSave.h"

namespace {

const std::string kTxValues = "/Application/PYX/Scenario/sc1/Facility/f/Transmitter/t";
const std::string kRxValues = "/Application/PYX/Scenario/sc1/Facility/f/Receiver/r";

// Each test starts from one scenario with facility f, transmitter t and receiver r, built through
// the command interface. The helpers read state back as saved text, posted messages and instance
// lookups, so a test can check both the answer and what it left behind.
class RadioValues : public rmttest::Remote {
 protected:
  // Holds the files SAVE writes as well as the hand-made ones that LOAD reads.
  pyxtest::TempFolder dir;
  void SetUp() override {
    Remote::SetUp();
    // Four commands go in one call and their replies come back joined without a separator, so a
    // single NACK breaks the match. A fatal failure here keeps the test body from running.
    ASSERT_EQ(Say("NEW / Scenario sc1\nNEW / */Facility f\nNEW / */Facility/f/Transmitter t\n"
                  "NEW / */Facility/f/Receiver r\n"),
              "ACKACKACKACK");
  }
  // The object's file as SAVE writes it now.
  std::string Saved(const std::string& path, const char* file) {
    QoErr e = 0;
    // A failed save is only recorded here and the text is still returned, so callers that compare
    // two results must first make sure they are not empty.
    std::string text = pyxtest::SavedFile(path, dir.path(), file, e);
    EXPECT_EQ(e, 0u) << path;
    return text;
  }
  // Joins the posts for failure output. It is streamed into the assertions, which evaluate it only
  // when they fail.
  static std::string AllPosts() {
    std::string s;
    for (const auto& p : pyxtest::Posts()) s += p.text + "\n";
    return s;
  }
  bool Exists(const std::string& path) {
    QoErr e = 0;
    // Counts as existing only when the lookup gives a pointer and leaves the error at 0.
    return QoUtGetInstData(path.c_str(), e) && !e;
  }
};

TEST_F(RadioValues, CommandsRefuseEachImpossibleValueAndChangeNothing) {
  // The bar in the command marks where the object path goes, which lets one table serve the
  // transmitter and the receiver.
  struct Bad {
    const char* command;  // after the command word, the object
    const char* said;     // in the posted refusal
  };
  // The spaces at both ends separate the path from the command word and from the arguments when
  // the three are joined.
  const std::string tx = " */Facility/f/Transmitter/t ", rx = " */Facility/f/Receiver/r ";
  // the connection's frequency unit is GHz and its data rates kbits/s
  const Bad kBad[] = {
      {"SETXMPROPS|SOURCE SIMPLE -12.5 35 1000 QPSK",
       "SETXMPROPS frequency -1.25e+10 is refused: it must be above 0"},
      {"SETXMPROPS|SOURCE SIMPLE 0 35 1000 QPSK", "SETXMPROPS frequency 0 is refused"},
      {"SETXMPROPS|SOURCE SIMPLE 100.5 35 1000 QPSK", "at most 1e+11 Hz"},
      {"SETXMPROPS|SOURCE SIMPLE nan 35 1000 QPSK",
       "SETXMPROPS frequency nan is refused: it must be a finite"},
      {"SETXMPROPS|SOURCE SIMPLE 12.5 nan 1000 QPSK", "SETXMPROPS EIRP nan"},
      {"SETXMPROPS|SOURCE SIMPLE 12.5 35 -1000 QPSK", "SETXMPROPS data rate -1000000 is refused"},
      {"SETXMPROPS|SOURCE MEDIUM 12.5 inf 10 1000 QPSK", "SETXMPROPS gain inf"},
      {"SETXMPROPS|SOURCE COMPLEX 12.5 nan 1000 QPSK", "SETXMPROPS power nan"},
      {"SETXMPROPS|RETRANS SIMPLE nan 45", "SETXMPROPS saturated flux density nan"},
      {"SETXMPROPS|RETRANS SIMPLE -2000 45",
       "saturated flux density -2000 is refused: it must be at least -1000"},
      {"SETXMPROPS|RETRANS MEDIUM -90 nan 10", "SETXMPROPS gain nan"},
      {"SETXMCOEFF|BACKOFF 0 nan", "SETXMCOEFF BACKOFF coefficient 1 nan"},
      {"SETXMGAINLOSS|Cable -1 Filter nan", "SETXMGAINLOSS Filter nan"},
      {"SETRCPROPS|SIMPLE nan AUTO LINEAR", "SETRCPROPS G/T nan"},
      {"SETRCPROPS|MEDIUM 10 nan AUTO NONE", "SETRCPROPS noise figure nan"},
      {"SETRCPROPS|SIMPLE 15 0 NONE", "SETRCPROPS bandwidth 0 is refused: it must be above 0"},
      {"SETRCPROPS|SIMPLE 15 1e999 NONE", "SETRCPROPS bandwidth inf"},
      {"SETRCGAINLOSS|PREDEMOD Cable nan", "SETRCGAINLOSS Cable nan"},
      {"SETRCOPTIONS|RAINMODEL ON nan", "SETRCOPTIONS RAINMODEL outage nan"},
      {"SETRCOPTIONS|RAINMODEL ON -1",
       "outage -1 is refused: it must be above 0 and at most 100 percent"},
      {"SETRCOPTIONS|RAINMODEL ON 500", "outage 500 is refused"},
      // the decibel values have physical ranges
      {"SETXMPROPS|SOURCE SIMPLE 12.5 1e300 1000 QPSK",
       "SETXMPROPS EIRP 1e+300 is refused: it must be at least -300 and at most 300 dBW"},
      {"SETXMPROPS|SOURCE MEDIUM 12.5 301 10 1000 QPSK",
       "SETXMPROPS gain 301 is refused: it must be at least -300 and at most 300 dB"},
      {"SETXMPROPS|SOURCE COMPLEX 12.5 1e300 1000 QPSK", "SETXMPROPS power 1e+300 is refused"},
      {"SETXMPROPS|RETRANS SIMPLE -90 -1e300", "SETXMPROPS saturated EIRP -1e+300 is refused"},
      {"SETXMGAINLOSS|Cable 1e300", "SETXMGAINLOSS Cable 1e+300 is refused"},
      {"SETXMGAINLOSS|a 200 b 200", "SETXMGAINLOSS total 400 is refused"},
      {"SETRCPROPS|SIMPLE 1e300 AUTO LINEAR",
       "SETRCPROPS G/T 1e+300 is refused: it must be at least -300 and at most 300 dB/K"},
      {"SETRCPROPS|MEDIUM 1e300 2 AUTO NONE", "SETRCPROPS gain 1e+300 is refused"},
      {"SETRCPROPS|MEDIUM 10 -1 AUTO NONE",
       "SETRCPROPS noise figure -1 is refused: it must be at least 0 and at most 100 dB"},
      {"SETRCGAINLOSS|PREDEMOD Cable -1e300", "SETRCGAINLOSS Cable -1e+300 is refused"},
      {"SETANTENNA|PARABOLIC 5 1",
       "SETANTENNA PARABOLIC efficiency 5 is refused: it must be above 0 and at most 1"},
      {"SETANTENNA|PARABOLIC 0 1", "SETANTENNA PARABOLIC efficiency 0 is refused"},
      {"SETANTENNA|GAUSSIAN 0.6 -1",
       "SETANTENNA GAUSSIAN dimension -1 is refused: it must be above 0 m"},
  };
  // a complex transmitter: the antenna commands reach its antenna
  ASSERT_EQ(Say("SETXMPROPS" + tx + "SOURCE COMPLEX 12 10 1000 BPSK\n"), "ACK");
  // Taken after the switch to COMPLEX, since that command changes t. The snapshots are not renewed
  // in the loop, so a change made by one row would also show in the rows after it.
  const std::string txBefore = Saved(kTxValues, "t.x"), rxBefore = Saved(kRxValues, "r.r");
  // Two empty strings compare equal, so without this check a save that yields nothing would let
  // the comparisons below pass.
  ASSERT_FALSE(txBefore.empty());
  ASSERT_FALSE(rxBefore.empty());
  for (const Bad& b : kBad) {
    std::string c = b.command;
    const size_t bar = c.find('|');
    const std::string word = c.substr(0, bar);
    // Commands starting with SETRC go to the receiver; the rest of the table, SETANTENNA included,
    // goes to the transmitter.
    const bool toTx = word.compare(0, 5, "SETRC") != 0;
    const std::string line = word + (toTx ? tx : rx) + c.substr(bar + 1) + "\n";
    // Without clearing, a message left by an earlier row could satisfy the checks of this one.
    pyxtest::Posts().clear();
    EXPECT_EQ(Say(line), "NACK") << line;
    EXPECT_TRUE(pyxtest::Posted(b.said)) << line << AllPosts();
    EXPECT_TRUE(pyxtest::Posted(toTx ? kTxValues : kRxValues)) << line << AllPosts();
    // Both objects are compared whichever one was addressed, so a value written to the wrong one
    // is caught too.
    EXPECT_EQ(Saved(kTxValues, "t.x"), txBefore) << line;
    EXPECT_EQ(Saved(kRxValues, "r.r"), rxBefore) << line;
  }
  // the bounds themselves are values
  EXPECT_EQ(Say("SETXMPROPS" + tx + "SOURCE SIMPLE 100 35 1000 QPSK\n"), "ACK");
  QoErr e = 0;
  // 100 GHz is stored as 1e11 Hz, so the upper limit is inclusive, while 100.5 in the table is
  // refused.
  EXPECT_DOUBLE_EQ(reinterpret_cast<QoTXmtr*>(QoUtGetInstData(kTxValues.c_str(), e))->frequency,
                   1e11);
  // Likewise 100 percent is accepted where 500 is refused, and below it a flux density of -1000
  // where -2000 is refused.
  EXPECT_EQ(Say("SETRCOPTIONS" + rx + "RAINMODEL ON 100\n"), "ACK");
  EXPECT_EQ(Say("SETXMPROPS" + tx + "RETRANS SIMPLE -1000 45\n"), "ACK");
}

TEST_F(RadioValues, FileReadersRefuseEachImpossibleValueNamingTheLine) {
  struct Bad {
    // Used for the BEGIN and END lines, the class in the LOAD command and the path looked up
    // afterwards. It also decides between the suffixes .x and .r.
    const char* cls;    // class slot and file suffix
    const char* specs;  // the Specs lines, the bad one last
    // Numbers appear as the message prints them, not as the file spells them: -16e6 is expected as
    // -16000000. For nan and inf the message quotes the text instead.
    const char* said;
  };
  const Bad kBad[] = {
      {"Transmitter", "Model 0\nisSource 1\nFrequency -1.0e9\n",
       "Frequency -1000000000 is refused"},
      {"Transmitter", "Model 0\nisSource 1\nFrequency 0\n", "Frequency 0 is refused"},
      {"Transmitter", "Model 0\nisSource 1\nDataRate -16e6\n", "DataRate -16000000 is refused"},
      {"Transmitter", "Model 0\nisSource 0\nSatFluxDensity 5000\n",
       "SatFluxDensity 5000 is refused"},
      {"Transmitter", "Model 0\nisSource 1\nEIRP nan\n", "\"nan\" is no number"},
      {"Receiver", "Model 0\nG/T inf\n", "\"inf\" is no number"},
      {"Receiver", "Model 0\nAutoscale Off\nBandwidth 0\n", "Bandwidth 0 is refused"},
      {"Receiver", "Model 0\nRainModel On\nOutagePercent -3\n", "OutagePercent -3 is refused"},
      {"Transmitter", "Model 0\nisSource 1\nEIRP 1e300\n",
       "EIRP 1e+300 is refused: it must be at least -300"},
      {"Transmitter", "Model 1\nisSource 1\nGain -301\n", "Gain -301 is refused"},
      {"Transmitter", "Model 0\nisSource 0\nSatEIRP 1e300\n", "SatEIRP 1e+300 is refused"},
      // a gain or loss is refused with the line of its block
      {"Transmitter",
       "Model 0\nisSource 1\nNumPostXmtGainLoss 1\nBEGIN GainLoss Value 1e300 END GainLoss\n",
       "NUMPOSTXMTGAINLOSS value 1 1e+300 is refused"},
      {"Receiver", "Model 0\nG/T -1e300\n",
       "G/T -1e+300 is refused: it must be at least -300 and at most 300 dB/K"},
      {"Receiver", "Model 1\nNoiseFigure -2\n", "NoiseFigure -2 is refused"},
  };
  for (const Bad& b : kBad) {
    const std::string cls = b.cls;
    // Names that SetUp did not use, so that finding such an object after the LOAD would mean the
    // refused file had created it.
    const std::string name = cls == "Transmitter" ? "t9" : "r9";
    const std::string file = name + (cls == "Transmitter" ? ".x" : ".r");
    const std::string text = "pyx.v.4.0\n\nBEGIN " + cls + "\n\nName        " + name +
                             "\n\nBEGIN Specs\n\n" + b.specs + "\nEND Specs\n\nEND " + cls + "\n";
    // the bad value is on the last line of the Specs
    int line = 0;
    for (size_t i = 0, n = text.find(b.specs) + std::string(b.specs).size() - 1; i < n; ++i)
      line += text[i] == '\n';
    dir.write(file, text);
    pyxtest::Posts().clear();
    EXPECT_EQ(Say("LOAD / */Facility/f/" + cls + " " + (dir / file) + "\n"), "NACK") << b.specs;
    EXPECT_TRUE(pyxtest::Posted(b.said)) << b.specs << AllPosts();
    EXPECT_TRUE(pyxtest::Posted(file)) << b.specs << AllPosts();
    EXPECT_TRUE(pyxtest::Posted("line " + std::to_string(line + 1) + ":")) << b.specs << AllPosts();
    EXPECT_FALSE(Exists("/Application/PYX/Scenario/sc1/Facility/f/" + cls + "/" + name)) << b.specs;
  }
  // values each in range whose total is not: refused with the line of the count
  dir.write(
      "t9.x",
      "pyx.v.4.0\nBEGIN Transmitter\nName t9\nBEGIN Specs\nModel 0\nisSource 1\n"
      "NumPostXmtGainLoss 2\nBEGIN GainLoss\nValue 200\nEND GainLoss\nBEGIN GainLoss\nValue 200\n"
      "END GainLoss\nEND Specs\nEND Transmitter\n");
  pyxtest::Posts().clear();
  EXPECT_EQ(Say("LOAD / */Facility/f/Transmitter " + (dir / "t9.x") + "\n"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("line 7: NUMPOSTXMTGAINLOSS total 400 is refused")) << AllPosts();
  EXPECT_FALSE(Exists("/Application/PYX/Scenario/sc1/Facility/f/Transmitter/t9"));
}

// Starts from a file SAVE wrote and spoils one antenna value at a time, so the rest of the file
// stays in a form the reader accepts.
TEST_F(RadioValues, TheAntennaBlockRefusesWhatSetAntennaRefuses) {
  const std::string tx = " */Facility/f/Transmitter/t ";
  ASSERT_EQ(Say("SETXMPROPS" + tx + "SOURCE COMPLEX 12 10 1000 BPSK\n"), "ACK");
  // Gives the saved file the Efficiency and Dimension lines that the loop replaces.
  ASSERT_EQ(Say("SETANTENNA" + tx + "PARABOLIC 0.6 1\n"), "ACK");
  std::string good = Saved(kTxValues, "t.x");
  const size_t name = good.find("Name");
  // Replacing at npos would throw, so a missing Name line has to stop the test here.
  ASSERT_NE(name, std::string::npos);
  // The replaced span ends before the newline, so the renamed copy keeps its line count.
  good.replace(name, good.find('\n', name) - name, "Name        t9");
  for (const char* bad : {"Efficiency              5", "Efficiency              -0.5",
                          "Dimension               -1"}) {
    // A fresh copy for each value, so a file carries just one bad line.
    std::string text = good;
    const std::string key = std::string(bad).substr(0, std::string(bad).find(' '));
    const size_t at = text.find("\t\t" + key);
    ASSERT_NE(at, std::string::npos) << key;
    // Keeps the two leading tabs and the newline and swaps only what lies between them.
    text.replace(at + 2, text.find('\n', at) - at - 2, bad);
    // Starts at 1 because the count runs up to the bad line itself, so no 1 is added when the
    // message is checked.
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
    dir.write("t9.x", text);
    pyxtest::Posts().clear();
    EXPECT_EQ(Say("LOAD / */Facility/f/Transmitter " + (dir / "t9.x") + "\n"), "NACK") << bad;
    // Rebuilds the entry with a single space, as in "Efficiency 5" or "Dimension -1", since the
    // padding of the file line is not part of the message.
    EXPECT_TRUE(
        pyxtest::Posted(key + " " + std::string(bad).substr(std::string(bad).rfind(' ') + 1)))
        << AllPosts();
    EXPECT_TRUE(pyxtest::Posted("line " + std::to_string(line) + ":")) << AllPosts();
    EXPECT_FALSE(Exists("/Application/PYX/Scenario/sc1/Facility/f/Transmitter/t9")) << bad;
  }
  // The control case: the same renamed file with its good values loads, so the refusals above come
  // from the changed value and not from the rename.
  dir.write("t9.x", good);
  EXPECT_EQ(Say("LOAD / */Facility/f/Transmitter " + (dir / "t9.x") + "\n"), "ACK") << AllPosts();
}

}  // namespace
