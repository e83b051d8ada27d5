// The PDU layer: Entity States against the images of an independent encoder and the fields
// of an independent decoder (tests/data/dis/estate_reference.txt, tools/make_dis_reference.py),
// the header's versions and drops, short and foreign datagrams, and the timestamps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DisTestMessages.h"
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISPDU.h"
#include "time/QoUtDate.h"

namespace {

using distest::MsgCapture;
using distest::Msgs;

// Checks the encoding, decoding, dispatch and timestamps of DIS PDUs in memory, without a socket.
// Reference reads cases from a text file, each pairing input values with the octets and the
// decoded fields they should give. Fill turns the values into a record for the encoder, while the
// decoder starts from the octets and is compared with the fields. Settings owns the DIS settings a
// test works with, and FixedClock replaces the clock, because a received timestamp holds only the
// time past the hour and needs a current time to complete it.
struct RefCase {
  std::vector<double> v;  // the values, as the generator lists them
  std::string marking;    // 11 octets, NUL padded
  std::vector<unsigned char> image;
  std::vector<std::string> fields;  // tshark's
};

// Keeps empty pieces: "a||b" gives three and an empty string gives one. The fields are found by
// position, so dropping an empty one would shift all those after it.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// Parses three kinds of line. A "values " line starts a case, and the "image " and "tshark " lines
// add to the latest one, so they must follow it. Other lines are skipped, and a file that cannot
// be opened gives an empty vector.
std::vector<RefCase> Reference() {
  std::ifstream f(std::string(PYX_TEST_DATA_DIR) + "/dis/estate_reference.txt");
  std::vector<RefCase> cases;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("values ", 0) == 0) {
      RefCase c;
      std::istringstream in(line.substr(7));
      std::vector<std::string> w;
      for (std::string t; in >> t;) w.push_back(t);
      // The last word is the marking, not a number, so the loop stops one short of it.
      for (size_t k = 0; k + 1 < w.size(); ++k) c.v.push_back(std::strtod(w[k].c_str(), nullptr));
      c.marking.assign(11, '\0');
      // A lone "-" stands for an empty marking. Otherwise two hex digits make one octet, and the
      // word may hold at most 22 digits, as the string has room for 11 octets.
      if (w.back() != "-")
        for (size_t k = 0; k < w.back().size() / 2; ++k)
          c.marking[k] = static_cast<char>(std::stoi(w.back().substr(2 * k, 2), nullptr, 16));
      cases.push_back(c);
    } else if (line.rfind("image ", 0) == 0) {
      const std::string h = line.substr(6);
      for (size_t k = 0; k + 1 < h.size(); k += 2)
        cases.back().image.push_back(
            static_cast<unsigned char>(std::stoi(h.substr(k, 2), nullptr, 16)));
    } else if (line.rfind("tshark ", 0) == 0) {
      cases.back().fields = Split(line.substr(7), '|');
    }
  }
  return cases;
}

// The values of a case in the order the generator writes them.
void Fill(const RefCase& c, QoTDISPduRec* r) {
  const std::vector<double>& v = c.v;
  size_t k = 0;
  // Hands out the values one after another, so the order of the statements below is the file
  // format: moving one shifts every value after it. The at call throws if the line has too few
  // values.
  auto n = [&] { return v.at(k++); };
  r->version = static_cast<int32_t>(n());
  r->exercise = static_cast<int32_t>(n());
  r->timestamp = static_cast<uint32_t>(n());
  // Type and family are not among the listed values; 1 and 1 make the record an Entity State.
  r->type = 1;
  r->family = 1;
  QoTDISEState& s = r->estate;
  s = QoTDISEState{};
  s.site = static_cast<uint16_t>(n());
  s.application = static_cast<uint16_t>(n());
  s.entity = static_cast<uint16_t>(n());
  s.force = static_cast<uint8_t>(n());
  for (QoTDISEntityType* t : {&s.entityType, &s.altEntityType}) {
    t->kind = static_cast<uint8_t>(n());
    t->domain = static_cast<uint8_t>(n());
    t->country = static_cast<uint16_t>(n());
    t->category = static_cast<uint8_t>(n());
    t->subcategory = static_cast<uint8_t>(n());
    t->specific = static_cast<uint8_t>(n());
    t->extra = static_cast<uint8_t>(n());
  }
  for (float& x : s.linearVelocity) x = static_cast<float>(n());
  for (double& x : s.location) x = n();
  for (float& x : s.orientation) x = static_cast<float>(n());
  s.appearance = static_cast<uint32_t>(n());
  s.drAlgorithm = static_cast<uint8_t>(n());
  for (uint8_t& x : s.drOther) x = static_cast<uint8_t>(n());
  for (float& x : s.linearAcceleration) x = static_cast<float>(n());
  for (float& x : s.angularVelocity) x = static_cast<float>(n());
  s.markingCharSet = static_cast<uint8_t>(n());
  // Copies all 11 octets including the padding, since the marking is a fixed field and need not
  // end in a NUL.
  std::memcpy(s.marking, c.marking.data(), 11);
}

// Owns one settings object for the length of a scope, so a failed ASSERT still frees it. It is not
// to be copied, as both copies would free the same pointer.
struct Settings {
  QoTDISInfo* p;
  Settings() {
    QoErr e = 0;
    p = QoDISInfoNew("/Application/PYX/Scenario/s1", e);
  }
  ~Settings() { QoDISInfoFree(p); }
};

// A fixed clock for the received times.
double g_now = 1781786415.5;  // 2026-06-18 12:40:15.5 UTC
double Now() { return g_now; }
// Sets the clock for the length of a scope. The destructor puts back the default clock, not an
// earlier fixed one, so two of these should not be nested.
struct FixedClock {
  explicit FixedClock(double unix) {
    g_now = unix;
    QoDISSetClock(Now);
  }
  ~FixedClock() { QoDISSetClock(nullptr); }
};

// Unix seconds of a UTC time of 18 Jun 2026.
double Unix(int h, int m, double s) { return 1781740800.0 + h * 3600.0 + m * 60.0 + s; }

TEST(QoDISPdu, OurEncoderWritesEveryOctetOfTheReferenceImages) {
  const std::vector<RefCase> cases = Reference();
  // Catches a missing or shortened file, with which the loop would check little or nothing. The
  // timestamp test relies on the sixth case as well.
  ASSERT_GE(cases.size(), 6u);
  Settings s;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i + 1));
    auto* rec = new QoTDISPduRec{};
    std::memset(rec->octets, 0xAA, sizeof rec->octets);  // every octet must be written
    Fill(cases[i], rec);
    ASSERT_EQ(QoDISPduGenerate(s.p, rec), 0);
    EXPECT_EQ(rec->length, 144);
    // Compares whole images: an octet that the encoder skipped still holds 0xAA and shows up here
    // wherever the reference has another value.
    EXPECT_EQ(std::vector<unsigned char>(rec->octets, rec->octets + 144), cases[i].image);
    delete rec;
  }
}

// tshark prints floats with six significant digits.
void Near(const std::string& field, double ours, const char* what) {
  // The tolerance is relative from 1 upwards and absolute below it. A reference of 7000000 allows
  // 70, while 0.001 allows 1e-5.
  const double ref = std::strtod(field.c_str(), nullptr);
  EXPECT_NEAR(ours, ref, 1e-5 * std::max(1.0, std::fabs(ref))) << what << " tshark " << field;
}

TEST(QoDISPdu, OurDecoderReadsEveryFieldThatTheReferenceDecoderShows) {
  const std::vector<RefCase> cases = Reference();
  Settings s;
  FixedClock clock(Unix(12, 40, 15.5));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i + 1));
    const RefCase& c = cases[i];
    const std::vector<std::string>& f = c.fields;
    // Every column counts, including the empty ones, because the checks below address them by
    // number.
    ASSERT_EQ(f.size(), 43u);
    // The same PDU serves all cases, so the octets, length and state are set anew for each one
    // before the header and then the data are decoded.
    QoTDISPdu* pdu = s.p->rxPdu;
    std::memcpy(pdu->rec.octets, c.image.data(), c.image.size());
    pdu->rec.length = static_cast<int32_t>(c.image.size());
    pdu->state = QO_DIS_HAVE_OCTETS;
    ASSERT_EQ(QoDISPduHeaderDecode(s.p, pdu), 0);
    ASSERT_EQ(QoDISPduDataDecode(s.p, pdu), 0);
    const QoTDISPduRec& r = pdu->rec;
    const QoTDISEState& e = r.estate;
    EXPECT_EQ(r.version, std::stoi(f[0]));
    EXPECT_EQ(r.exercise, std::stoi(f[1]));
    EXPECT_EQ(r.type, std::stoi(f[2]));
    EXPECT_EQ(r.family, std::stoi(f[3]));
    // the seconds past the hour of the word, in the standard's unit
    EXPECT_NEAR((r.timestamp >> 1) * 3600.0 / 2147483648.0, std::stod(f[4]),
                2e-6);  // shown in microseconds
    EXPECT_EQ(r.header.length, std::stoi(f[5]));
    EXPECT_EQ(e.site, std::stoi(f[6]));
    EXPECT_EQ(e.application, std::stoi(f[7]));
    EXPECT_EQ(e.entity, std::stoi(f[8]));
    EXPECT_EQ(e.force, std::stoi(f[9]));
    EXPECT_EQ(std::stoi(f[10]), 0);  // no articulation parameters
    // type then alternative type: kind, domain, country, category (by the dissector's field
    // of kind and domain), subcategory, specific, extra
    std::vector<std::vector<std::string>> occ;
    // A column lists its occurrences separated by commas. An empty column becomes an empty list
    // and not a list with one empty string, which stoi would reject.
    for (int k = 11; k <= 22; ++k)
      occ.push_back(f[k].empty() ? std::vector<std::string>{} : Split(f[k], ','));
    // Counts what has been taken from each column. The two types may have their categories in
    // different columns, so an entry's place in a column does not say which type it belongs to.
    std::vector<size_t> used(occ.size(), 0);
    auto next = [&](int col) { return std::stoi(occ.at(col - 11).at(used.at(col - 11)++)); };
    for (const QoTDISEntityType* t : {&e.entityType, &e.altEntityType}) {
      EXPECT_EQ(t->kind, next(11));
      EXPECT_EQ(t->domain, next(12));
      EXPECT_EQ(t->country, next(13));
      // For kind 1 the category sits in a column of its own for each domain from 1 to 5, and
      // otherwise in column 14. Kind 1 with domain 2, for instance, reads column 16.
      const int col = t->kind == 1 && t->domain >= 1 && t->domain <= 5 ? 14 + t->domain : 14;
      EXPECT_EQ(t->category, next(col));
      EXPECT_EQ(t->subcategory, next(20));
      EXPECT_EQ(t->specific, next(21));
      EXPECT_EQ(t->extra, next(22));
    }
    for (int k = 0; k < 3; ++k) Near(f[23 + k], e.linearVelocity[k], "velocity");
    for (int k = 0; k < 3; ++k) Near(f[26 + k], e.location[k], "location");
    for (int k = 0; k < 3; ++k) Near(f[29 + k], e.orientation[k], "orientation");
    EXPECT_EQ(e.appearance, std::stoul(f[32], nullptr, 16));
    // One column holds two values here, first the dead-reckoning algorithm and then the character
    // set of the marking.
    const std::vector<std::string> algSet = Split(f[33], ',');
    EXPECT_EQ(e.drAlgorithm, std::stoi(algSet.at(0)));
    EXPECT_EQ(e.markingCharSet, std::stoi(algSet.at(1)));
    for (int k = 0; k < 15; ++k)
      EXPECT_EQ(e.drOther[k], std::stoi(f[34].substr(2 * k, 2), nullptr, 16));
    for (int k = 0; k < 3; ++k) Near(f[35 + k], e.linearAcceleration[k], "acceleration");
    for (int k = 0; k < 3; ++k) Near(f[38 + k], e.angularVelocity[k], "angular velocity");
    // the dissector shows the marking of the ASCII set only; the octets are the image's
    if (e.markingCharSet == 1) {
      // strnlen stops at the first NUL or after 11 octets, so a marking that fills its field is
      // compared whole.
      EXPECT_EQ(std::string(e.marking, strnlen(e.marking, 11)), f[41]);
    }
    EXPECT_EQ(std::string(e.marking, 11), c.marking);
    // The cursor at 144 shows that the decoder went through the whole PDU and no further.
    EXPECT_EQ(r.cursor, 144);
  }
}

TEST(QoDISPdu, VersionsDifferInTheirFirstOctetOnly) {
  const RefCase c = Reference().at(0);
  Settings s;
  std::vector<std::vector<unsigned char>> images;
  for (int v : {3, 4, 5}) {
    auto* rec = new QoTDISPduRec{};
    Fill(c, rec);
    rec->version = v;
    ASSERT_EQ(QoDISPduGenerate(s.p, rec), 0);
    images.emplace_back(rec->octets, rec->octets + rec->length);
    delete rec;
  }
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(images[v][0], 3 + v);
    // The version 5 image is the yardstick; the comparison starts at the second octet because the
    // first holds the version.
    EXPECT_TRUE(std::equal(images[v].begin() + 1, images[v].end(), images[2].begin() + 1));
  }
  // other versions are not written
  MsgCapture cap;
  auto* rec = new QoTDISPduRec{};
  Fill(c, rec);
  rec->version = 6;
  EXPECT_EQ(QoDISPduGenerate(s.p, rec), QO_DIS_UNSUPPORTED);
  // Each layer on the way out adds its own line, so one refusal leaves three messages, the
  // innermost first.
  EXPECT_EQ(
      MsgCapture::All(),
      "E DIS PDU protocol 6 not supported for output\nE DIS PDU header could not be generated\n"
      "E Couldn't generate DIS PDU header\n");
  // The version goes back to a supported one, so that the type is the only reason left to refuse
  // the record. The message list is cleared for the same purpose.
  rec->version = 5;
  rec->type = 3;
  Msgs().clear();
  EXPECT_EQ(QoDISPduGenerate(s.p, rec), QO_DIS_UNSUPPORTED);
  EXPECT_EQ(MsgCapture::All(), "E No Generator for DIS PDU type: 3\n");
  delete rec;
}

// What a datagram does on the way in: each row one datagram, the dispatch's answer and the
// messages it leaves (verbose on). Nothing reaches the processor but whole Entity States.
TEST(QoDISPdu, DispatchDecodesDropsAndRefuses) {
  const RefCase c = Reference().at(0);
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> edit;
    int32_t exercise;
    int32_t status;
    std::vector<std::string> msgs;  // beyond the verbose listing
  };
  // Makes an edit that overwrites the version octet. The inner lambda must capture v by value,
  // since it is called after this function has returned.
  auto version = [](int v) {
    return [v](std::vector<unsigned char>& b) { b[0] = static_cast<unsigned char>(v); };
  };
  // A dropped datagram still answers 0, even when error messages were written, as for version 6.
  // Only the last row answers -1: its header is accepted and the Entity State then fails to
  // decode.
  const std::vector<Case> cases = {
      {"version 6",
       version(6),
       -1,
       0,
       {"E DIS PDU protocol 6 not currently supported", "E DIS PDU header could not be translated",
        "I DIS PDU dropped, No header translator"}},
      {"a detonation",
       [](std::vector<unsigned char>& b) { b[2] = 3; },
       -1,
       0,
       {"I No translator for DIS PDU type: 3", "I DIS PDU dropped, No data type translator"}},
      {"another exercise",
       nullptr,
       2,
       0,
       {"I Input DIS PDU Exercise: 1 Expected: 2", "I DIS PDU dropped, Not for us"}},
      {"shorter than its header",
       [](std::vector<unsigned char>& b) { b.resize(11); },
       -1,
       0,
       {"I DIS PDU dropped, 11 octets are shorter than a header"}},
      {"shorter than its header says",
       [](std::vector<unsigned char>& b) { b.resize(143); },
       -1,
       0,
       {"I DIS PDU dropped, 143 octets received, header length 144"}},
      {"an Entity State too short",
       [](std::vector<unsigned char>& b) {
         // The length in the header, two octets with the high one first, is set to 100 as well.
         // Otherwise the datagram would already be dropped for disagreeing with its header and not
         // reach the check of the Entity State's size.
         b.resize(100);
         b[8] = 0;
         b[9] = 100;
       },
       -1,
       0,
       {"I DIS Entity State PDU dropped, 100 octets are shorter than 144",
        "I DIS PDU dropped, No data type translator"}},
      {"a location that is no number",
       [](std::vector<unsigned char>& b) {
         // Octets 48 to 55 are the first coordinate of the location, a big-endian double. With all
         // bits set it is a NaN.
         for (int k = 48; k < 56; ++k) b[k] = 0xFF;
       },
       -1,
       -1,
       {"E DIS Entity State PDU could not be translated", "E Couldn't translate DIS PDU data"}},
  };
  FixedClock clock(Unix(12, 40, 15.5));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // New settings for each row keep the entity list empty at the start, so the count at the end
    // speaks for this row alone.
    Settings s;
    s.p->verbose = 1;
    s.p->inExercise = k.exercise;
    std::vector<unsigned char> b = c.image;
    // The row for another exercise has no edit; its datagram is whole and only the expected
    // exercise differs.
    if (k.edit) k.edit(b);
    QoTDISPdu* pdu = s.p->rxPdu;
    std::memset(pdu->rec.octets, 0, sizeof pdu->rec.octets);
    std::memcpy(pdu->rec.octets, b.data(), b.size());
    pdu->rec.length = static_cast<int32_t>(b.size());
    pdu->state = QO_DIS_HAVE_OCTETS;
    MsgCapture cap;
    EXPECT_EQ(QoDISPduDispatch(s.p, pdu), k.status);
    std::vector<std::string> got;
    // Verbose mode also lists the PDUs themselves. Those lines are filtered out, and the rest must
    // match in number, text and order.
    for (const std::string& m : Msgs())
      if (m.rfind("I DIS PDU Protocol:", 0) != 0) got.push_back(m);
    EXPECT_EQ(got, k.msgs);
    QoErr e = 0;
    EXPECT_EQ(QoUtListNumEntries(s.p->entities, e), 0);  // nothing got as far as an entity
  }
  // the same datagram whole, with any exercise accepted, reaches the processor
  for (int32_t ex : {-1, 0, 1}) {
    // The datagram belongs to exercise 1. Both -1 and 0 accept any exercise, and 1 matches it.
    Settings s;
    s.p->inExercise = ex;
    QoTDISPdu* pdu = s.p->rxPdu;
    std::memcpy(pdu->rec.octets, c.image.data(), c.image.size());
    pdu->rec.length = 144;
    pdu->state = QO_DIS_HAVE_OCTETS;
    EXPECT_EQ(QoDISPduDispatch(s.p, pdu), 0);
    QoErr e = 0;
    // Since drops return 0 too, the status does not show that the datagram got through; the
    // recorded entity does.
    EXPECT_EQ(QoUtListNumEntries(s.p->entities, e), 1)
        << ex;  // recorded (as not for us: no definitions)
  }
  MsgCapture cap;
  Settings s;
  // Dispatch expects a PDU marked as holding octets. State 0 is refused with -1 before anything is
  // decoded.
  s.p->rxPdu->state = 0;
  EXPECT_EQ(QoDISPduDispatch(s.p, s.p->rxPdu), -1);
  EXPECT_EQ(MsgCapture::All(), "E Invalid DIS PDU state\n");
}

double EpSec(double unix) {
  QoErr e = 0;
  return QoUtDateUnixToEpSec(unix, e);
}

TEST(QoDISPdu, TimestampsCountTwoToTheThirtyOneUnitsAnHourInUtc) {
  // sent: 12:30:15.5 is 1815.5 s past the hour, the word a reader of the standard expects
  const std::vector<RefCase> ref = Reference();
  // The third value of a case is its timestamp word, so the encoder's clock arithmetic is held
  // against a word made elsewhere.
  const uint32_t expected = static_cast<uint32_t>(ref.at(5).v.at(2));
  uint32_t word = 0;
  ASSERT_EQ(QoDISTimestampMake(EpSec(Unix(12, 30, 15.5)), &word), 0u);
  EXPECT_EQ(word, expected);
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", (word >> 1) * 3600.0 / 2147483648.0);
  EXPECT_STREQ(text, "1815.500000");
  EXPECT_EQ(word & 1u, 1u);  // absolute
  // the end of the hour stays within 31 bits, and the next hour starts again
  ASSERT_EQ(QoDISTimestampMake(EpSec(Unix(12, 59, 59.9999)), &word), 0u);
  // The count is truncated, not rounded: 3599.9999 s gives 2147483588 units, below 2^31, so the
  // shift loses no bit. The lowest bit then marks the time as absolute.
  EXPECT_EQ(word, (static_cast<uint32_t>(3599.9999 * 2147483648.0 / 3600.0) << 1) | 1u);
  ASSERT_EQ(QoDISTimestampMake(EpSec(Unix(13, 0, 0)), &word), 0u);
  // On the hour the count is 0 and only the absolute bit remains.
  EXPECT_EQ(word, 1u);

  struct Case {
    double now;  // the clock, unix seconds
    uint32_t word;
    double expected;  // unix seconds
  };
  // The lowest bit stays 0 in these words, which marks them as relative. They are still expected
  // to resolve to an hour by the clock.
  const uint32_t w5950 = static_cast<uint32_t>(3590.0 * 2147483648.0 / 3600.0) << 1;
  const uint32_t w0010 = static_cast<uint32_t>(10.0 * 2147483648.0 / 3600.0) << 1;
  // The word gives no hour, so the one that brings the time nearest to the clock is taken. At
  // 10:00:30 the word for 59:50 could mean 10:59:50, over 59 minutes ahead, or 9:59:50, 40 s ago,
  // and the latter wins.
  const Case cases[] = {
      {Unix(10, 0, 30), 1, Unix(10, 0, 0)},       // the word 1 is the hour's start
      {Unix(10, 0, 30), w5950, Unix(9, 59, 50)},  // 59:50 just after the hour: the hour before
      {Unix(10, 59, 50), w0010,
       Unix(11, 0, 10)},  // 00:10 just before the next hour: the hour after
      {Unix(10, 30, 0), w5950, Unix(10, 59, 50)},  // the nearest hour's, half an hour either way
      {Unix(10, 30, 0), w0010, Unix(10, 0, 10)},
      {Unix(10, 30, 0), static_cast<uint32_t>(1200.0 * 2147483648.0 / 3600.0) << 1,
       Unix(10, 20, 0)},
      {Unix(10, 30, 0), static_cast<uint32_t>(expected), Unix(10, 30, 15.5)},
  };
  for (const Case& c : cases) {
    FixedClock clock(c.now);
    double t = 0;
    ASSERT_EQ(QoDISTimestampToTime(c.word, &t), 0u);
    // One unit is 3600 / 2^31 s, about 1.7e-6 s. The tolerance is slightly wider, as truncation
    // can lose up to one unit.
    EXPECT_NEAR(t, EpSec(c.expected), 2e-6) << c.word;
  }
}

}  // namespace
