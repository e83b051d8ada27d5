#include <gtest/gtest.h>

#include "core/QoDbWords.h"

// Every reader's flags take the same words: only a whole yes word is true, so that a short
// "N" or a piece such as "E" of a longer word reads as no.
TEST(DbWords, YesWordsAreWholeWordsInAnyCase) {
  struct Case {
    const char* word;
    bool yes;
  };
  const Case cases[] = {{"YES", true},    {"yes", true},  {"Y", true},    {"y", true},
                        {"ON", true},     {"On", true},   {"TRUE", true}, {"true", true},
                        {"1", true},      {"N", false},   {"NO", false},  {"E", false},
                        {"ES", false},    {"OFF", false}, {"0", false},   {"", false},
                        {"YESNO", false}, {"ONE", false}, {"10", false},  {"T", false}};
  for (const Case& c : cases) EXPECT_EQ(QoDbYesWord(c.word), c.yes) << '"' << c.word << '"';
}
