/*
 * Drives the section parser, the word and name readers and the version line through small streams.
 * The fixture builds a keyword table, each registered section carries a pointer to its own record,
 * and the shared handler reads the section's content and appends to one log. A test therefore
 * checks three things: which sections reached the log, what the parse returned, and which words
 * are left in the stream. Errors show up both in the error argument and in the captured posts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoUtError.h"
#include "support/PyxTestPosts.h"

using namespace std::string_literals;

namespace {

// Every handler call leaves "Name=value" in the log; the section reads key/value pairs
// up to its END line like the real loaders do.
struct Section {
  std::string name;
  std::vector<std::string>* log;
  // Handed back through err by the handler, so a test can choose how a section fails.
  QoErr errToSet = 0;
};

// Starts after BEGIN and the section name, which the parser has already consumed. For "Value 1 END
// Epoch" it reads the pair Value and 1, meets END, swallows Epoch and logs "Epoch=1". With several
// pairs the last value wins.
QoWord ReadSection(FILE* stream, QoWord data, QoErr& err) {
  auto* s = reinterpret_cast<Section*>(data);
  std::string word, value;
  while (QoDbReadWord(stream, word)) {
    if (word == "END") {
      // The name after END has to be consumed too, or the parser would go on reading from it.
      QoDbReadWord(stream, word);
      break;
    }
    QoDbReadWord(stream, value);
  }
  s->log->push_back(s->name + "=" + value);
  err = s->errToSet;
  // The parses below are expected to return 0 or 1, so a 5 that leaked through from the handler
  // would be noticed.
  return 5;
}

class Parser : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    table_ = QoDbParserCreate(err_);
  }
  void TearDown() override {
    QoDbParserDelete(table_, err_);
    // Closes the last stream alone. A test that opens several must close each earlier one itself,
    // because Open overwrites file_.
    if (file_) std::fclose(file_);
    PostsTest::TearDown();
  }
  // Registers a section whose handler logs into log_.
  void Add(const char* name, QoErr errToSet = 0) {
    // The table holds the bare address of this record, so it has to outlive the table: TearDown
    // deletes the table, and the destructor frees the records afterwards.
    sections_.push_back(new Section{name, &log_, errToSet});
    QoErr e;
    QoDbParserAddKeyword(table_, name, ReadSection, reinterpret_cast<QoWord>(sections_.back()), e);
    ASSERT_EQ(e, 0u);
  }
  // Writes by length, not up to a terminator, so that text with NUL bytes reaches the parser
  // whole.
  FILE* Open(const std::string& text) {
    file_ = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file_);
    std::rewind(file_);
    return file_;
  }
  // Joins the unread words with single blanks, so expected texts need not repeat the line breaks
  // of the input. It reads to the end, so it comes last in a test.
  std::string Rest() {
    std::string w, all;
    while (QoDbReadWord(file_, w)) all += (all.empty() ? "" : " ") + w;
    return all;
  }
  ~Parser() override {
    for (auto* s : sections_) delete s;
  }

  QoTList* table_ = nullptr;
  QoErr err_ = 0;
  FILE* file_ = nullptr;
  std::vector<Section*> sections_;
  std::vector<std::string> log_;
};

}  // namespace

TEST_F(Parser, KeywordTableIsSortedAndTakesDuplicates) {
  QoErr e = 1;
  auto h = ReadSection;
  // The result is the position of the new entry, counted from 1. Units goes in at 1, Epoch pushes
  // it to 2, Zed lands at 3 and epoch at 4. The second Epoch gets 2, behind its equal.
  EXPECT_EQ(QoDbParserAddKeyword(table_, "Units", h, 1, e), 1);
  EXPECT_EQ(QoDbParserAddKeyword(table_, "Epoch", h, 2, e), 1);
  EXPECT_EQ(QoDbParserAddKeyword(table_, "Zed", h, 3, e), 3);
  // byte-wise order: upper case before lower case
  EXPECT_EQ(QoDbParserAddKeyword(table_, "epoch", h, 4, e), 4);
  EXPECT_EQ(QoDbParserAddKeyword(table_, "Epoch", h, 5, e), 2);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(QoUtListNumEntries(table_, e), 5);
  auto* first = static_cast<QoTKeyword*>(QoUtListGetNthEntry(1, table_, e));
  EXPECT_STREQ(first->keyword, "Epoch");
}

TEST_F(Parser, NullArgumentsPostWithTheParserName) {
  QoErr e = 0;
  FILE* f = Open("BEGIN Epoch END Epoch");
  EXPECT_EQ(QoDbParserAddKeyword(nullptr, "Epoch", ReadSection, 0, e), 0);
  EXPECT_EQ(e, 9000u);
  QoDbParserAddKeyword(table_, nullptr, ReadSection, 0, e);
  EXPECT_EQ(e, 9000u);
  EXPECT_EQ(QoDbParserParse(nullptr, table_, "Scenario", e), 1);
  EXPECT_EQ(e, 9000u);
  // The enclosing name may be null, as later tests show, so the error here comes from the missing
  // table.
  EXPECT_EQ(QoDbParserParse(f, nullptr, nullptr, e), 1);
  EXPECT_EQ(e, 9000u);
  const auto posts = pyxtest::FirstPosts();
  // Four refused calls, one first post each.
  ASSERT_EQ(posts.size(), 4u);
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].code, 9000u);
    EXPECT_NE(posts[i].text.find("QoDbParser"), std::string::npos) << posts[i].text;
  }
  EXPECT_EQ(std::ftell(f), 0);  // nothing read
}

TEST_F(Parser, BeginAndEndInAnyCaseSectionNamesExactly) {
  Add("Epoch");
  Add("Units");
  Open(
      "pyx.v.4.0\nbegin Epoch\n Value 1\nEND Epoch\n"
      "BEGIN epoch\n Value 2\n BeGiN Units\n  Value km\n END Units\nend epoch\n"
      "Begin Epoch Value 3 END Epoch\nEnD Scenario\nBEGIN Units Value after END Units\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 0);
  EXPECT_EQ(err_, 0u);
  // "epoch" is not "Epoch": its content is scanned and the Units inside it is found
  EXPECT_EQ(log_, (std::vector<std::string>{"Epoch=1", "Units=km", "Epoch=3"}));
  // EnD Scenario closes the parse, so the registered Units behind it stays unread and out of the
  // log.
  EXPECT_EQ(Rest(), "BEGIN Units Value after END Units");
}

// Neither Scenario nor Other is registered, so the parser goes on scanning inside them instead of
// skipping to their END. END Other does not match the enclosing name and changes nothing.
TEST_F(Parser, UnknownTopSectionHandsOnItsInnerSections) {
  Add("Epoch");
  Open("BEGIN Scenario\n BEGIN Other\n  BEGIN Epoch Value 7 END Epoch\n END Other\nEND Scenario\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"Epoch=7"}));
}

TEST_F(Parser, RepeatedSectionDoesNotHideLaterOnes) {
  Add("Epoch");
  Add("Units");
  std::string path = PYX_TEST_DATA_DIR "/core/RepeatedSectionCrLf.sc";
  // Binary mode keeps the CR LF line ends as they are in the file.
  file_ = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file_, nullptr) << path;
  int32_t version = 0;
  // Reading the version leaves the position where it was, so the parse below meets the version
  // word again and passes over it as an unknown word.
  QoDbVersionRead(file_, &version, err_);
  EXPECT_EQ(version, 30);
  EXPECT_EQ(err_, 0u);
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 0);
  EXPECT_EQ(err_, 0u);
  // the commented-out Units is skipped; the real one after the repeated Epoch is read
  EXPECT_EQ(log_, (std::vector<std::string>{"Epoch=1", "Epoch=2", "Units=km"}));
  // the parse ends at END Scenario and leaves what follows it
  EXPECT_EQ(Rest(), "BEGIN Units Value after END Units");
}

TEST_F(Parser, WithoutEnclosingNameACountedRunOfSectionsIsRead) {
  Add("ContourType");
  Open(
      "BEGIN ContourType Value a END ContourType\n"
      "BEGIN ContourType Value b END ContourType\nNext 1\n");
  for (int i = 0; i < 2; ++i) {
    // With one keyword in the table and no enclosing name, a call returns after one section. A
    // caller that knows the count can therefore loop, and the words after the last section stay
    // for it to read.
    EXPECT_EQ(QoDbParserParse(file_, table_, nullptr, err_), 0);
    EXPECT_EQ(err_, 0u);
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"ContourType=a", "ContourType=b"}));
  EXPECT_EQ(Rest(), "Next 1");
}

TEST_F(Parser, StreamEndingBeforeTheEnclosingEnd) {
  Add("Epoch");
  Add("Units");
  const std::string cut = "BEGIN Scenario\n BEGIN Epoch Value 1 END Epoch\n";
  Open(cut);
  // Units was never seen and END Scenario is missing, so the cut counts as an error. Without an
  // enclosing name, below, the same text is accepted.
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 1);
  EXPECT_EQ(err_, 9003u);
  std::fclose(file_);

  Open(cut);
  EXPECT_EQ(QoDbParserParse(file_, table_, nullptr, err_), 0);
  EXPECT_EQ(err_, 0u);
  std::fclose(file_);

  // every section read: the missing END is forgiven
  Open(cut + " BEGIN Units Value m END Units\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 0);
  EXPECT_EQ(err_, 0u);
  std::fclose(file_);

  // an END with another name does not end the parse
  Open(cut + "END Scenari\nEND\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 1);
  EXPECT_EQ(err_, 9003u);
  // One section from each of the first two parses, two from the third and one from the fourth: the
  // failed parses still ran the handlers for what they had read.
  EXPECT_EQ(log_.size(), 5u);
}

// A word starting with # drops the rest of its line when the parser is looking for a keyword.
// Right after BEGIN the next word is taken as the section name, so #Epoch can be registered and
// found.
TEST_F(Parser, CommentsAtWordPositionsOnly) {
  Add("Epoch");
  Add("#Epoch");
  Open(
      "# BEGIN Epoch Value 1 END Epoch\n"
      "#x BEGIN Epoch\r\n"
      "BEGIN #Epoch Value 2 END #Epoch\n"
      "END Scenario\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"#Epoch=2"}));
}

TEST_F(Parser, EmptyTableReadsNothing) {
  Open("BEGIN Epoch END Epoch END Scenario\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, nullptr, err_), 0);
  EXPECT_EQ(err_, 0u);
  // Nothing is registered, yet an enclosing END is asked for: this fails without looking for it,
  // as the position of 0 below proves.
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 1);
  EXPECT_EQ(err_, 9003u);
  EXPECT_EQ(std::ftell(file_), 0);
}

TEST_F(Parser, HandlerAbortStopsOtherHandlerErrorsDoNot) {
  Add("Bad", 55);
  Add("Abort", 9003);
  Add("Epoch");
  Open(
      "BEGIN Bad Value 1 END Bad\nBEGIN Epoch Value 2 END Epoch\n"
      "BEGIN Abort Value 3 END Abort\nBEGIN Epoch Value 4 END Epoch\nEND Scenario\n");
  // Error 55 from the first handler is dropped and Epoch=2 is still read. Error 9003 ends the
  // parse at once, just behind END Abort, so the fourth section is left in the stream.
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 1);
  EXPECT_EQ(err_, 9003u);
  EXPECT_EQ(log_, (std::vector<std::string>{"Bad=1", "Epoch=2", "Abort=3"}));
  EXPECT_EQ(Rest(), "BEGIN Epoch Value 4 END Epoch END Scenario");
  EXPECT_TRUE(pyxtest::FirstPosts().empty());  // 9003 is not posted
}

TEST_F(Parser, LongWordsAreNeitherCutNorOverrun) {
  Add("Epoch");
  // cut at 199 characters, this word would turn into an opening BEGIN
  std::string longWord(199, 'x');
  // The 199 letters and BEGIN form one word of 204 characters, which opens nothing. The
  // 5000-letter name matches no keyword, so its content is scanned and logs nothing.
  Open(longWord + "BEGIN Epoch Value 1 END Epoch\nBEGIN " + std::string(5000, 'E') +
       " Value 2 END Epoch\nEND Scenario\n");
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 0);
  EXPECT_TRUE(log_.empty());
}

TEST(Version, WordsAndTheirNumbers) {
  struct Case {
    const char* text;
    int32_t version;
    QoErr err;
  } cases[] = {
      {"pyx.v.2.0\n", 20, 0},
      {"PYX.V.2.1\n", 21, 0},
      {"Pyx.V.3.0\r\nBEGIN", 30, 0},
      {"pyx.v.4.0", 40, 0},
      {"\r\n  pyx.v.4.0 x", 40, 0},
      {"pyx.v.5.0\n", 0, 9002},
      {"", 0, 9002},
      {"pyx.v.4.0.1\n", 0, 9002},
      {"pyx.v.4.0xxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", 0, 9002},
      {"BEGIN Scenario\n", 0, 9002},
  };
  for (const auto& c : cases) {
    FILE* f = std::tmpfile();
    std::fputs(c.text, f);
    // The reader has to look at the start of the file whatever the position, and then return to
    // it. Offset 3 also works for the empty text, since seeking past the end is allowed.
    std::fseek(f, 3, SEEK_SET);
    int32_t version = -1;
    // Neither -1 nor 77 is an expected result, so a value left unset would be caught. A refused
    // version word sets the number to 0.
    QoErr err = 77;
    QoDbVersionRead(f, &version, err);
    EXPECT_EQ(version, c.version) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_EQ(std::ftell(f), 3) << c.text;
    std::fclose(f);
  }
}

TEST(Version, WriteThenReadBack) {
  FILE* f = std::tmpfile();
  QoErr err = 1;
  QoDbVersionWrite(f, err);
  EXPECT_EQ(err, 0u);
  std::fputs("BEGIN Scenario\n", f);
  std::rewind(f);
  char buf[64] = {};
  // 10 bytes of version line and 15 of BEGIN Scenario. Reading one byte less than the zeroed
  // buffer holds leaves a terminator for the comparison below.
  ASSERT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 25u);
  EXPECT_STREQ(buf, "pyx.v.4.0\nBEGIN Scenario\n");
  int32_t version = 0;
  QoDbVersionRead(f, &version, err);
  EXPECT_EQ(version, 40);
  EXPECT_EQ(err, 0u);
  std::fclose(f);
}

TEST_F(Parser, VersionNullStreamPostsWithItsName) {
  QoErr err = 0;
  int32_t version = 5;
  QoDbVersionRead(nullptr, &version, err);
  EXPECT_EQ(err, 9000u);
  // A null stream leaves the number untouched, whereas an unreadable version word sets it to 0.
  EXPECT_EQ(version, 5);
  QoDbVersionWrite(nullptr, err);
  EXPECT_EQ(err, 9000u);
  const auto posts = pyxtest::FirstPosts();
  ASSERT_EQ(posts.size(), 2u);
  for (const auto& p : posts) EXPECT_NE(p.text.find("QoDbVersnOps"), std::string::npos) << p.text;
}

// Words that would cut or change a name built from them stop the reading of the file, with
// the file and the line in the post.
TEST_F(Parser, WordsWithControlBytesAreRefusedWithFileAndLine) {
  pyxtest::TempFolder t;
  struct Case {
    // A std::string, because a NUL would end a plain C string. In the table below "a\x01" stands
    // apart from "b" since a hex escape takes in all hex digits that follow, and b is one.
    std::string text;
    const char* line;
    const char* byte;
  } cases[] = {
      {"BEGIN Epoch\n  Value ab\0cd\nEND Epoch\n"s, ": line 2", "0x00"},
      {"first\nsecond\n\0Sensor\n"s, ": line 3", "0x00"},
      {"a\x01"
       "b",
       ": line 1", "0x01"},
      {"word\n\n\nx\x1b[31m", ": line 4", "0x1b"},
      {"del\x7f", ": line 1", "0x7f"},
  };
  for (const auto& c : cases) {
    pyxtest::Posts().clear();
    std::string path = t.write("bad.sc", c.text);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string w, all;
    while (QoDbReadWord(f, w)) all += w + " ";
    // nothing after the refused word is read, and no part of it comes back
    EXPECT_TRUE(std::feof(f) || std::fgetc(f) == EOF) << c.line;
    EXPECT_EQ(all.find('\0'), std::string::npos);
    std::fclose(f);
    const auto& posts = pyxtest::Posts();
    // One refusal makes three posts: the code with the parser's name, then the file and line, then
    // the offending byte.
    ASSERT_EQ(posts.size(), 3u) << c.line;
    EXPECT_EQ(posts[0].code, 9003u);
    EXPECT_NE(posts[0].text.find("QoDbParser"), std::string::npos);
    EXPECT_EQ(posts[1].text, path + c.line);
    EXPECT_NE(posts[2].text.find(c.byte), std::string::npos) << posts[2].text;
  }
  // blanks of every kind still only separate words, and bytes above 127 belong to them
  pyxtest::Posts().clear();
  std::string path = t.write("good.sc", "Name\tS\xc3\xa4t\v\f\r\nX");
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string w, all;
  while (QoDbReadWord(f, w)) all += w + "|";
  std::fclose(f);
  EXPECT_EQ(all, "Name|S\xc3\xa4t|X|");
  EXPECT_TRUE(pyxtest::Posts().empty());
}

TEST_F(Parser, ParseOfAFileWithARefusedWordFails) {
  Add("Epoch");
  Add("Units");
  Open("BEGIN Epoch Value 1 END Epoch\nBEGIN \0Units Value 2 END Units\nEND Scenario\n"s);
  // The refused word ends the reading, so END Scenario is never reached and Units never gets to
  // its handler.
  EXPECT_EQ(QoDbParserParse(file_, table_, "Scenario", err_), 1);
  EXPECT_EQ(err_, 9003u);
  EXPECT_EQ(log_, (std::vector<std::string>{"Epoch=1"}));
}

TEST_F(Parser, NamesLongerThanMessageNamesAllowAreRefused) {
  pyxtest::TempFolder t;
  std::string ok(QO_DB_NAME_MAX, 'N'), tooLong(QO_DB_NAME_MAX + 1, 'L');
  std::string path = t.write("x.sa", "BEGIN\n" + ok + "\n" + tooLong + " next");
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string name;
  ASSERT_TRUE(QoDbReadWord(f, name));
  // The three results are 1 for a name, -1 for a refused one and 0 at the end of the stream. A
  // name of exactly QO_DB_NAME_MAX characters still passes.
  EXPECT_EQ(QoDbReadName(f, name), 1);
  EXPECT_EQ(name, ok);
  EXPECT_TRUE(pyxtest::Posts().empty());
  EXPECT_EQ(QoDbReadName(f, name), -1);
  const auto& posts = pyxtest::Posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].code, 9003u);
  EXPECT_EQ(posts[1].text, path + ": line 3");
  EXPECT_NE(posts[2].text.find("longer than 70 characters"), std::string::npos);
  // the refused name is consumed and reading goes on after it
  EXPECT_EQ(QoDbReadName(f, name), 1);
  EXPECT_EQ(name, "next");
  EXPECT_EQ(QoDbReadName(f, name), 0);
  std::fclose(f);
}

TEST(StreamPlace, FileAndLineOfThePosition) {
  pyxtest::TempFolder t;
  std::string path = t.write("p.sc", "a\nb\r\nc d");
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(QoDbStreamPlace(f), path + ": line 1");
  std::string w;
  for (int i = 0; i < 3; ++i) QoDbReadWord(f, w);
  long pos = std::ftell(f);
  EXPECT_EQ(QoDbStreamPlace(f), path + ": line 3");
  EXPECT_EQ(std::ftell(f), pos);  // the place is found without moving the reader
  // the place of an earlier position, after reading on: the reader stays where it is
  EXPECT_EQ(QoDbStreamPlaceAt(f, 2), path + ": line 2");
  EXPECT_EQ(std::ftell(f), pos);
  EXPECT_EQ(QoDbStreamPlaceAt(f, -1), path + ": line 3");  // no position: the current one
  std::fclose(f);
  char buf[8] = "x y";
  FILE* m = fmemopen(buf, 3, "rb");
  // A memory stream has no file behind it, so a fixed word takes the place of the path.
  EXPECT_EQ(QoDbStreamPlace(m), "(stream): line 1");
  std::fclose(m);
  EXPECT_EQ(QoDbStreamPlace(nullptr), "");
}
