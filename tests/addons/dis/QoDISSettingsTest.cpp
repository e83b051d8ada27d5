// The settings record of the scenario's DIS extension: defaults, the eight blocks written
// byte for byte, what the readers take and refuse, and saving what was read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DisTestMessages.h"
#include "addons/dis/QoDIS.h"
#include "core/QoUtList.h"

namespace {

using distest::MsgCapture;
using distest::Msgs;

std::string FixtureDISSettings(const char* name) {
  std::ifstream f(std::string(PYX_TEST_DATA_DIR) + "/dis/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Owns one settings record for the length of a scope, so it is freed even when an ASSERT leaves
// the test early.
struct Info {
  QoTDISInfo* p;
  Info() {
    QoErr e = 0;
    p = QoDISInfoNew("/Application/PYX/Scenario/s1", e);
  }
  ~Info() { QoDISInfoFree(p); }
  QoTDISInfo* operator->() { return p; }
};

// The settings as text. The stream must be closed before buf and len are read, since only then are
// they final, and the buffer is the caller's to free.
std::string Saved(QoTDISInfo* info) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  QoDISSave(f, info);
  std::fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

// Reads the text as the inside of a DIS block, up to its END DIS.
void Load(QoTDISInfo* info, const std::string& text) {
  // The added END DIS gives the reader the line it stops at, as in an object file. The string must
  // outlive the stream, which reads straight from its memory; the cast is harmless because the
  // mode is read only.
  const std::string all = text + "\nEND DIS\n";
  FILE* f = fmemopen(const_cast<char*>(all.data()), all.size(), "r");
  QoDISLoad(f, info);
  std::fclose(f);
}

TEST(QoDISSettings, NewHoldsTheDefaultsAndSavesAllEightBlocks) {
  Info i;
  ASSERT_NE(i.p, nullptr);
  EXPECT_EQ(i->port, 3000);
  EXPECT_STREQ(i->mcastAddr, "224.0.0.1");
  // No interface is held as a null pointer. The word "default" after NetIF leads back to the same
  // null.
  EXPECT_EQ(i->netIf, nullptr);
  EXPECT_EQ(i->inExercise, -1);
  EXPECT_EQ(i->inForce, -1);
  EXPECT_EQ(i->version, 5);
  EXPECT_EQ(i->outExercise, 1);
  EXPECT_EQ(i->outForce, 1);
  EXPECT_FLOAT_EQ(i->heartbeat, 5.0f);
  EXPECT_EQ(i->outTimeMode, 1);
  EXPECT_EQ(i->maxDrElSets, 1000);
  EXPECT_EQ(i->insertPeriod, 5000);
  EXPECT_STREQ(i->scenPath, "/Application/PYX/Scenario/s1");
  // The expected text is the same fixture that the scenario's save is compared with, so the writer
  // alone and the whole object file must agree.
  EXPECT_EQ(Saved(i.p), FixtureDISSettings("default_block.txt"));
}

TEST(QoDISSettings, WhatIsReadIsSavedAgainByteForByte) {
  Info i;
  // The text differs on purpose from what saving writes: parameters out of order, names in mixed
  // case, stars in the type definitions and other spacing.
  Load(i.p,
       "BEGIN General\n Verbose On\n Processing On\n Statistics On\n ExerciseID 7\n ForceID 2\nEND "
       "General\n"
       "BEGIN Output\n Processing On\n Version 4\n ExerciseID 3\n forceID 2\n HeartbeatTimer 2.5\n"
       " DistanceThresh 0.25\n OrientThresh 1.5\nEND Output\n"
       "BEGIN Time\n Mode Relative\n TimeScale 0.5\nEND Time\n"
       "BEGIN PDUInfo\n BEGIN EStateInfo\n MaxDrElSets 50\n END EStateInfo\nEND PDUInfo\n"
       "BEGIN Parameters\n ParmData zeta last\n ParmData alpha first value\nEND Parameters\n"
       "BEGIN Network\n NetIF 127.0.0.1\n Mode Multicast\n McastIP 239.1.2.3\n Port 3001\n"
       " rBufferSize 1000\n sBufferSize 2000\nEND Network\n"
       "BEGIN EntityTypeDef\n 1:2:225:1:*:*:*  Aircraft  f16.mdl\n 1:3:*:*:*:*:*  Ship\nEND "
       "EntityTypeDef\n"
       "BEGIN EntityFilter\n Filter 4:*:*\n Filter 5:6:*\n Filter 5:7:8\n Filter 5:7:9\nEND "
       "EntityFilter\n");
  // The first save puts the text into its fixed form, so byte equality is asked between the first
  // and second saves, not with the input. The second record starts from the defaults, so a setting
  // missing from the saved text would show as a difference.
  const std::string first = Saved(i.p);
  Info j;
  Load(j.p, first);
  EXPECT_EQ(Saved(j.p), first);
  // and the values are the ones read
  EXPECT_NE(first.find("\t\t\tParmData  ALPHA first value\n\t\t\tParmData  ZETA last\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("\t\t\tNetIF                  127.0.0.1\n"), std::string::npos);
  // A star in a type definition is saved as -1, and a definition without a model ends after its
  // class.
  EXPECT_NE(
      first.find(
          "\t\t\t1:2:225:1:-1:-1:-1\t\tAircraft\tf16.mdl\n\t\t\t1:3:-1:-1:-1:-1:-1\t\tShip\n"),
      std::string::npos);
  // Filters keep their stars when saved, unlike type definitions. Site 5 gives one line for
  // application 6 as a whole and one for each entity below application 7.
  EXPECT_NE(
      first.find("Filter                    4:*:*\n\t\t\tFilter                    5:6:*\n"
                 "\t\t\tFilter                    5:7:8\n\t\t\tFilter                    5:7:9\n"),
      std::string::npos);
  // These are read from the second record, so they have passed through both readings. The words
  // come out as numbers: Relative as 2, Multicast as 1.
  EXPECT_EQ(j->verbose, 1);
  EXPECT_EQ(j->inputState, 1);
  EXPECT_EQ(j->version, 4);
  EXPECT_EQ(j->timeMode, 2);
  EXPECT_DOUBLE_EQ(j->timeScale, 0.5);
  EXPECT_EQ(j->maxDrElSets, 50);
  EXPECT_EQ(j->netMode, 1);
  EXPECT_EQ(j->port, 3001);
}

// One row of the table: a name for the failure trace, the text to read, a check of the resulting
// record, and the error messages expected in their order.
struct ReaderCase {
  const char* what;
  const char* text;
  std::function<void(QoTDISInfo*)> check;
  std::vector<std::string> errors;
};

// Entries are counted from 1. The definition stays the list's own, and the pointer is only for
// looking.
const QoTDISEntityTypeDef* Def(QoTDISInfo* i, int n) {
  QoErr e = 0;
  return static_cast<const QoTDISEntityTypeDef*>(QoUtListGetNthEntry(n, i->typeDefs, e));
}
int32_t Count(QoTList* l) {
  QoErr e = 0;
  return QoUtListNumEntries(l, e);
}
// Works on any level of the filter tree: sites hold applications in their children, and
// applications hold entities in theirs.
const QoTDISFilterNode* Node(QoTList* l, int n) {
  QoErr e = 0;
  return static_cast<const QoTDISFilterNode*>(QoUtListGetNthEntry(n, l, e));
}

TEST(QoDISSettings, ReadersTakeWhatTheyKnowAndReportWhatTheyRefuse) {
  // Each row runs on a fresh record, so a value that a text doesn't set must still be the default.
  // An empty error list means that no error may be reported, even where a value was refused.
  const std::vector<ReaderCase> cases = {
      {"on in lower case",
       "BEGIN General\n Processing on\nEND General\n",
       [](QoTDISInfo* i) { EXPECT_EQ(i->inputState, 1); },
       {}},
      {"yes is no on/off",
       "BEGIN General\n Processing yes\n Verbose off\nEND General\n",
       [](QoTDISInfo* i) { EXPECT_EQ(i->inputState, 0); },
       {}},
      {"a comment hides its line",
       "BEGIN General\n # Processing On\n ForceID 4\nEND General\n",
       [](QoTDISInfo* i) {
         // The commented line leaves the default in place, and the line after it is still read.
         EXPECT_EQ(i->inputState, 0);
         EXPECT_EQ(i->inForce, 4);
       },
       {}},
      {"a number that is none keeps the value",
       "BEGIN Network\n Port x3\n rBufferSize 12\nEND Network\n",
       [](QoTDISInfo* i) {
         // "x3" is refused without a message and the default port stays. The block goes on, so the
         // buffer size after it is taken.
         EXPECT_EQ(i->port, 3000);
         EXPECT_EQ(i->rBufferSize, 12);
       },
       {}},
      {"the first of two parameters stays",
       "BEGIN Parameters\n ParmData speed 10\n ParmData SPEED 20\n ParmData gap\nEND Parameters\n",
       [](QoTDISInfo* i) {
         // Names are compared in capitals, so "speed" and "SPEED" are the same parameter and the
         // second is refused. "gap" has no value and isn't added, which leaves one entry.
         ASSERT_EQ(Count(i->parms), 1);
         QoErr e = 0;
         auto* p = static_cast<QoTDISParm*>(QoUtListGetNthEntry(1, i->parms, e));
         EXPECT_STREQ(p->name, "SPEED");
         EXPECT_STREQ(p->value, "10");
       },
       {"Parameter: SPEED already defined", "No value found"}},
      {"wildcards and a replaced definition",
       "BEGIN EntityTypeDef\n 3:*:225:1:*:*:*  Satellite  sat.mdl\n 3:*:225:1:*:*:*  Aircraft\n"
       " 1:2:3:4:5:6:7 Ship hull.mdl extra\nEND EntityTypeDef\n",
       [](QoTDISInfo* i) {
         // Three lines make two entries, because the second has the same seven numbers as the
         // first and takes its place. The list is sorted by the numbers: kind 1 was read last but
         // comes first.
         ASSERT_EQ(Count(i->typeDefs), 2);
         const QoTDISEntityTypeDef* a = Def(i, 1);
         EXPECT_EQ(a->kind, 1);
         const QoTDISEntityTypeDef* d = Def(i, 2);
         EXPECT_EQ(d->kind, 3);
         EXPECT_EQ(d->domain, -1);
         EXPECT_EQ(d->country, 225);
         EXPECT_EQ(d->category, 1);
         EXPECT_EQ(d->subcategory, -1);
         EXPECT_EQ(d->extra, -1);
         EXPECT_STREQ(d->className, "Aircraft");
         // The replacement is complete. The new line names no model, and sat.mdl from the old one
         // isn't carried over.
         EXPECT_EQ(d->modelName, nullptr);
       },
       {}},
      {"the first definition of its numbers, with its model",
       "BEGIN EntityTypeDef\n 3:*:225:1:*:*:*  Satellite  sat.mdl\nEND EntityTypeDef\n",
       [](QoTDISInfo* i) {
         // The first line of the case before, on its own: this is what the later definition
         // replaced there.
         ASSERT_EQ(Count(i->typeDefs), 1);
         EXPECT_STREQ(Def(i, 1)->className, "Satellite");
         EXPECT_STREQ(Def(i, 1)->modelName, "sat.mdl");
       },
       {}},
      {"missing parts of a definition",
       "BEGIN EntityTypeDef\n 1:2 Aircraft\n 1:2:3:4:5:6:7\n 1:2:3:4:5:6 Ship\n words without "
       "colon\n"
       " 1 : 2 : 3 : 4 : 5 : 6 : 7 Ship\nEND EntityTypeDef\n",
       [](QoTDISInfo* i) { EXPECT_EQ(Count(i->typeDefs), 0); },
       // the spaced line's first token holds no colon: passed over
       {"No country found on Entity Type def", "No value found",
        "No xtra found on Entity Type def"}},
      {"a site with all below and an entity below an application",
       "BEGIN EntityFilter\n Filter 1:*:*\n Filter 1:2:3\n filter 9:8:*\nEND EntityFilter\n",
       [](QoTDISInfo* i) {
         // The star for a whole site belongs to that site's node only; filterAll is for a star in
         // the site's own place.
         EXPECT_EQ(i->filterAll, 0);
         ASSERT_EQ(Count(i->filterSites), 2);
         const QoTDISFilterNode* s = Node(i->filterSites, 1);
         EXPECT_EQ(s->number, 1);
         EXPECT_EQ(s->allBelow, 1);
         // 1:2:3 is still filed below site 1, although the site's star already covers it.
         ASSERT_EQ(Count(s->children), 1);
         const QoTDISFilterNode* a = Node(s->children, 1);
         EXPECT_EQ(a->number, 2);
         EXPECT_EQ(a->allBelow, 0);
         ASSERT_EQ(Count(a->children), 1);
         EXPECT_EQ(Node(a->children, 1)->number, 3);
         // For 9:8:* the mark sits one level lower, on application 8 and not on site 9.
         EXPECT_EQ(Node(Node(i->filterSites, 2)->children, 1)->allBelow, 1);
         const std::string saved = Saved(i);
         EXPECT_NE(saved.find("\t\t\tFilter                    1:*:*\n\t\t\tFilter                 "
                              "   9:8:*\n\n"),
                   std::string::npos)
             << saved;
         EXPECT_EQ(saved.find("1:2:3"), std::string::npos);
       },
       {}},
      {"a site * holds all",
       "BEGIN EntityFilter\n Filter *:5:6\nEND EntityFilter\n",
       [](QoTDISInfo* i) {
         EXPECT_EQ(i->filterAll, 1);
         // The 5 and 6 after the star are dropped, and not even an empty site list is made.
         EXPECT_EQ(i->filterSites, nullptr);
       },
       {}},
      {"filter values that are no numbers and missing ones",
       "BEGIN EntityFilter\n Filter x:1:1\n Filter 1:y:1\n Filter 1:1:z\n Filter 1:2\n Filter\n"
       " Filter 3\nEND EntityFilter\n",
       [](QoTDISInfo* i) { EXPECT_EQ(i->filterAll, 0); },
       {"Invalid Entity filter site value x", "Error Adding Entity filter x:1:1",
        "Invalid Entity filter application value y", "Error Adding Entity filter 1:y:1",
        "Invalid Entity filter entity value z", "Error Adding Entity filter 1:1:z",
        "No entity found on Entity filter", "No site found on Entity filter",
        "No application found on Entity filter"}},
      {"END alone ends a line block",
       "BEGIN EntityFilter\n Filter 2:*:*\n END\n",
       [](QoTDISInfo* i) { EXPECT_EQ(Count(i->filterSites), 1); },
       {"No value found"}},
      {"network and time words",
       "BEGIN Network\n mode multicast\n McastIP 239.9.9.9\n NetIF eth0\n NetIF default\nEND "
       "Network\n"
       "BEGIN Time\n MODE absolute\n TimeScale 2\nEND Time\n",
       [](QoTDISInfo* i) {
         EXPECT_EQ(i->netMode, 1);
         EXPECT_STREQ(i->mcastAddr, "239.9.9.9");
         // The later NetIF line wins: eth0 was set first, and "default" clears it again.
         EXPECT_EQ(i->netIf, nullptr);
         EXPECT_EQ(i->timeMode, 1);
         EXPECT_DOUBLE_EQ(i->timeScale, 2.0);
       },
       {}},
      {"blocks in any order, unknown blocks passed over",
       "BEGIN Unknown\n Port 9\nEND Unknown\nBEGIN Output\n Version 3\nEND Output\nBEGIN General\n "
       "ExerciseID 2\nEND General\n",
       [](QoTDISInfo* i) {
         EXPECT_EQ(i->version, 3);
         EXPECT_EQ(i->inExercise, 2);
         // The Port line stood in a block of unknown name. It must not reach the network settings,
         // and the known blocks after it are still read.
         EXPECT_EQ(i->port, 3000);
       },
       {}},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture starts before the reading, so that the messages of this row are the ones
    // compared.
    MsgCapture cap;
    Info i;
    Load(i.p, c.text);
    c.check(i.p);
    std::vector<std::string> errors;
    // A message starts with its severity letter and a space. Those two characters are cut off for
    // the comparison, and messages of other severities are passed over.
    for (const std::string& m : Msgs())
      if (m[0] == 'E') errors.push_back(m.substr(2));
    // The whole lists are compared, so an extra error, a missing one or another order fails the
    // row.
    EXPECT_EQ(errors, c.errors);
  }
}

}  // namespace
