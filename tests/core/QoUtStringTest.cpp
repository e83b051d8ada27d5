/*
 * Checks the text helpers with tables of inputs and exact results, including what each leaves
 * behind in a stream, a buffer or its own arguments. Line reading is followed most closely,
 * because callers mix it with word reads on one stream and depend on where it stops. Most cases
 * start the error code at 1, so that the 0 expected afterwards must have been set by the call.
 * Tests that provoke error posts capture them first and reset the error state at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestText.h"

using namespace std::string_literals;

namespace {

// Written by length, so zero bytes inside the text survive. The rewind is needed between writing
// and reading, and the caller closes the stream, which also removes the file.
FILE* Stream(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

using pyxtest::Take;

int32_t Match(const char* pattern, const char* text) {
  // The matcher changes both of its arguments, so it gets writable copies and the literals of the
  // table stay untouched.
  std::string p = pattern, t = text;
  QoErr err = 1;
  int32_t r = QoUtStrWildMatch(p.data(), t.data(), err);
  EXPECT_EQ(err, 0u);
  return r;
}

}  // namespace

// Each case reads a key word (when given), then the rest of the line into a buffer that
// held "old"; then the character the next read meets. An empty rest stores nothing and
// leaves its line end for the next read.
TEST(StrReadLine, RestOfTheLineTable) {
  constexpr int kEnd = EOF;
  const struct Case {
    const char* text;
    bool key;
    const char* stored;  // the buffer afterwards
    int next;
  } cases[] = {
      {"Name  My Name  \r\nNext", true, "My Name", 'N'},
      {"Next\tvalue with\ttab\t\nx", true, "value with\ttab", 'x'},
      {"Key value", true, "value", kEnd},    // last line without its line end
      {"Key x\n", true, "x", kEnd},          // a one-character value stays
      {"Name\nNext", true, "old", '\n'},     // empty rest: nothing stored
      {"Name   \nNext", true, "old", '\n'},  // blanks only: the same
      {"Name \t \nNext", true, "old", '\n'},
      {"Name", true, "old", kEnd},  // end of the stream
      {"Name   ", true, "old", kEnd},
      {"\nNext", false, "old", '\n'},  // at the line end already
      {"", false, "old", kEnd},
      {"Name\r\nNext", true, "", 'N'},  // a lone carriage return is read, no value
      {"Name \t \r\nNext", true, "", 'N'},
      {"Name\f\nNext", true, "", 'N'},  // one white-space character is empty
      {"Name\r\r\nNext", true, "", 'N'},
      {"Name  \xe9t\xe9  \nNext", true, "\xe9t\xe9", 'N'},  // bytes above 127 are text
  };
  for (const Case& c : cases) {
    // Both forms must agree on the value and on where the stream stops, so each gets a fresh
    // stream.
    for (bool textForm : {false, true}) {
      FILE* f = Stream(c.text);
      char key[16];
      if (c.key) {
        ASSERT_EQ(std::fscanf(f, "%15s", key), 1) << c.text;
      }
      if (textForm) {
        // The text form has no earlier content to keep, so the cases that leave "old" in a buffer
        // must give an empty text here.
        EXPECT_EQ(QoUtStrReadLine(f), std::strcmp(c.stored, "old") ? c.stored : "") << c.text;
      } else {
        char buf[64] = "old";
        QoUtStrReadLine(f, buf, sizeof buf);
        EXPECT_STREQ(buf, c.stored) << c.text;
      }
      EXPECT_EQ(std::fgetc(f), c.next) << c.text << (textForm ? " (text form)" : "");
      std::fclose(f);
    }
  }
}

// Readers of "keyword value" lines meet an empty value's line end as the blank before their
// next word.
TEST(StrReadLine, KeywordLinesWithEmptyValues) {
  // B and C must come out empty and not swallow the line that follows. The line end left behind is
  // skipped by the next %15s, and so is the empty line before D.
  FILE* f = Stream("A first\nB\nC   \n\nD last");
  std::vector<std::string> got;
  char key[16];
  while (std::fscanf(f, "%15s", key) == 1) got.push_back(key + ("=" + QoUtStrReadLine(f)));
  EXPECT_EQ(got, (std::vector<std::string>{"A=first", "B=", "C=", "D=last"}));
  std::fclose(f);
}

TEST(StrReadLine, LineWithAControlByteIsRefused) {
  pyxtest::CapturePosts();
  // The s suffix keeps the full length of the literal; as a plain C string the first text would
  // end at its zero byte.
  for (const std::string& text : {"Dir  /good\0/../elsewhere\nnext\n"s, "Dir \x01x\nnext\n"s}) {
    pyxtest::Posts().clear();
    FILE* f = Stream(text);
    char key[8];
    ASSERT_EQ(std::fscanf(f, "%7s", key), 1);
    char buf[64] = "old";
    QoUtStrReadLine(f, buf, sizeof buf);
    // A refused line empties the buffer, unlike an empty rest, which leaves "old" in place.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(std::fgetc(f), EOF);  // the rest of the file is not read
    ASSERT_EQ(pyxtest::Posts().size(), 3u);
    EXPECT_EQ(pyxtest::Posts()[0].code, 9003u);
    EXPECT_NE(pyxtest::Posts()[1].text.find(": line 1"), std::string::npos);
    std::fclose(f);
  }
  // a tab inside the line and a carriage return at its end are no control bytes here
  pyxtest::Posts().clear();
  FILE* f = Stream("Key a\tb\r\n");
  char key[8];
  ASSERT_EQ(std::fscanf(f, "%7s", key), 1);
  EXPECT_EQ(QoUtStrReadLine(f), "a\tb");
  EXPECT_TRUE(pyxtest::Posts().empty());
  std::fclose(f);
  QoUtErrorResetForTest();
}

TEST(StrReadLine, LongLineIsBoundedByTheBuffer) {
  FILE* f = Stream(std::string(5000, 'a') + "\nnext\n");
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  // The size passed is 6 in a buffer of 8: five characters and the terminator are stored, and the
  // byte at index 6 shows any overrun.
  QoUtStrReadLine(f, buf, 6);
  EXPECT_STREQ(buf, "aaaaa");
  EXPECT_EQ(buf[6], 'Z');  // nothing written past the given size
  // Finding "next" proves that the unread part of the 5000 characters was consumed with its line,
  // not left for this call.
  QoUtStrReadLine(f, buf, sizeof buf);
  EXPECT_STREQ(buf, "next");
  std::fclose(f);
}

TEST(StrNextToken, CutsAtBlankCrOrLineEndNotTab) {
  // The start is counted from the text and the end lies one past the token. A leading tab is
  // skipped but an inner one belongs to the token: "a\tb c" gives three characters. A text of
  // three blanks gives an empty token at its terminator.
  struct Case {
    const char* text;
    size_t start, len;
  } cases[] = {
      {"  \tabc def", 3, 3}, {"a\tb c", 0, 3}, {"xyz\r\n", 0, 3},
      {"q\nr", 0, 1},        {"   ", 3, 0},    {"", 0, 0},
  };
  for (const auto& c : cases) {
    const char* s = nullptr;
    const char* e = nullptr;
    QoErr err = 1;
    QoUtStrNextToken(c.text, &s, &e, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(static_cast<size_t>(s - c.text), c.start) << c.text;
    EXPECT_EQ(static_cast<size_t>(e - s), c.len) << c.text;
  }
}

TEST(StrNullTexts, PostedAsNullArgument) {
  pyxtest::CapturePosts();
  QoErr err;
  const char *s, *e;
  QoUtStrNextToken(nullptr, &s, &e, err);
  EXPECT_EQ(err, 3u);
  // The cast picks one overload, since a bare nullptr would fit both the const and the writable
  // form.
  EXPECT_EQ(QoUtStrLastChar(static_cast<const char*>(nullptr), err), nullptr);
  EXPECT_EQ(err, 3u);
  const auto posts = pyxtest::FirstPosts();
  ASSERT_EQ(posts.size(), 2u);
  for (const auto& p : posts) EXPECT_NE(p.text.find("QoUtString"), std::string::npos) << p.text;
  QoUtErrorResetForTest();
}

TEST(StrRemoveBlanks, NewTextWithoutSpaces) {
  QoErr err = 1;
  // Only the space character is removed, wherever it stands; the tab stays.
  EXPECT_EQ(Take(QoUtStrRemoveBlanks(" a b\tc  ", err)), "ab\tc");
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Take(QoUtStrRemoveBlanks("", err)), "");
  EXPECT_EQ(Take(QoUtStrRemoveBlanks("   ", err)), "");
}

TEST(StrAlignNumber, PadsBothSidesOfThePoint) {
  // The two numbers are the widths before and after the point. For "3.5" with 4 and 3, the 3 is
  // padded on the left to four places and the 5 on the right to three. Missing decimals become
  // "0", as in "12" to " 12.0 ", but "100." gets blanks only. Parts wider than asked for are not
  // cut.
  struct Case {
    const char* in;
    int iw, fw;
    const char* out;
  } cases[] = {
      {"3.5", 4, 3, "   3.5  "}, {"12", 3, 2, " 12.0 "}, {"-1.25", 1, 1, "-1.25"},
      {"100.", 2, 2, "100.  "},  {"7", 0, 0, "7.0"},
  };
  for (const auto& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    QoErr err = 1;
    QoUtStrAlignNumber(buf, c.iw, c.fw, sizeof buf, err);
    EXPECT_EQ(err, 0u);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  // The result would need 4 + 1 + 3 characters and a terminator, nine bytes where six are given,
  // so the text is refused and left as it was.
  char small[6] = "3.5";
  QoErr err = 0;
  QoUtStrAlignNumber(small, 4, 3, sizeof small, err);
  EXPECT_EQ(err, 20u);
  EXPECT_STREQ(small, "3.5");
}

TEST(StrCountOccur, NonOverlapping) {
  QoErr err = 1;
  // The search goes on behind each hit, so "AAAA" holds "AA" twice and not three times, and "AAA"
  // holds it once. An empty piece counts as 0.
  EXPECT_EQ(QoUtStrCountOccur("AAAA", "AA", err), 2);
  EXPECT_EQ(QoUtStrCountOccur("AAA", "AA", err), 1);
  EXPECT_EQ(QoUtStrCountOccur("abcabcab", "abc", err), 2);
  EXPECT_EQ(QoUtStrCountOccur("abc", "x", err), 0);
  EXPECT_EQ(QoUtStrCountOccur("abc", "", err), 0);
  EXPECT_EQ(err, 0u);
}

TEST(StrWildMatch, Patterns) {
  // A '*' stands for a run of characters that may be empty, and a '?' for exactly one. Case and
  // trailing blanks do not count. In "*AB" against "AAB" the first A fits but the B after it does
  // not, so the '*' has to cover one A before the rest matches.
  struct Case {
    const char* pattern;
    const char* text;
    int32_t match;
  } cases[] = {
      {"sat*", "SAT1", 1},
      {"*1", "SAT10", 0},
      {"A?C", "AC", 0},
      {"A?C", "abc", 1},
      {"A*", "AXYZ", 1},
      {"A*", "BA", 0},
      {"*D", "XYD", 1},
      {"*D", "XYDE", 0},
      {"A*B*D", "AXBYD", 1},
      {"?B?", "XBY", 1},
      {"?B?", "XBYZ", 0},
      {"A**", "A", 1},
      {"SAT1  ", "sat1", 1},
      {"sat1", "SAT1   ", 1},
      {" ", "", 1},
      {"", "  ", 1},
      {"", "A", 0},
      {"*", "", 1},
      {"X", "x", 1},
      {"x", "y", 0},
      // a '*' gives characters back when what follows needs them
      {"*A*A", "BABA", 1},
      {"*A*A", "BAB", 0},
      {"*AB", "AAB", 1},
      {"*?C", "C", 0},
      {"*?C", "XC", 1},
      {"*?C", "XY", 0},
      {"*A?", "AAA", 1},
      {"A*A", "ABAA", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(StrWildMatch, ChangesBothArgumentsInPlace) {
  // Arrays and not literals, because the call writes to both: it turns them to upper case and cuts
  // the blanks at the end.
  char pattern[] = "sat*  ";
  char text[] = "Sat10 ";
  QoErr err = 1;
  EXPECT_EQ(QoUtStrWildMatch(pattern, text, err), 1);
  EXPECT_STREQ(pattern, "SAT*");
  EXPECT_STREQ(text, "SAT10");
}

TEST(StrLastChar, AddressOfTheLastCharacter) {
  QoErr err = 1;
  char dir[] = "C:\\data\\";
  char* last = QoUtStrLastChar(dir, err);
  EXPECT_EQ(err, 0u);
  // The text has eight characters, so the last is at index 7. The writable form lets the caller
  // cut it off through the returned pointer.
  EXPECT_EQ(last, dir + 7);
  *last = '\0';
  EXPECT_STREQ(dir, "C:\\data");
  const char* empty = "";
  // An empty text has no last character, and the answer is then its own address, which holds the
  // terminator.
  EXPECT_EQ(QoUtStrLastChar(empty, err), empty);
}

TEST(StrPathJoin, JoinsWithOneSlash) {
  // One slash joins the parts whether both, one or neither brings its own, and a slash at the end
  // of the path is dropped. A path that already begins with the prefix gives null, shown as
  // "<null>", and that is not an error: the code is still 0.
  struct Case {
    const char* prefix;
    const char* path;
    const char* out;
  } cases[] = {
      {"/Application/PYX", "Scenario/s1", "/Application/PYX/Scenario/s1"},
      {"/Application/PYX/", "/Scenario/s1/", "/Application/PYX/Scenario/s1"},
      {"/Application/PYX/", "Scenario/s1", "/Application/PYX/Scenario/s1"},
      {"/Application/PYX", "/Scenario/s1", "/Application/PYX/Scenario/s1"},
      {"/Application/PYX", "/Application/PYX/Scenario/s1", "<null>"},
      {"/Application/PYX", "/Application/PYX", "<null>"},
  };
  for (const auto& c : cases) {
    QoErr err = 1;
    EXPECT_EQ(Take(QoUtStrPathJoin(c.prefix, c.path, err)), c.out) << c.prefix << " + " << c.path;
    EXPECT_EQ(err, 0u);
  }
}
