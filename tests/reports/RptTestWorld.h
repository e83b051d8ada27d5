// A small world for the report engine: Application / Scenario / TestSat, where TestSat offers
// synthetic providers with closed-form values (time-sampled, interval, named sets, free
// text), and helpers that build styles.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/common/QoUtPctCmplt.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptProgress.h"
#include "reports/QoRptStyle.h"
#include "support/PyxTestScenario.h"
#include "time/QoUtInterval.h"

namespace rpttest {

// Puts the percent-complete display behind the reports' progress, as start-up does; null
// view: none. The tests that cancel install it and take it away again.
inline void UsePctDisplay(const QoTPctView* view) {
  // Static because its address is handed over and must stay valid after this function returns.
  static const QoTRptProgressFns fns{&QoUtPctCmpltBegin, &QoUtPctCmpltUpdate, &QoUtPctCmpltEnd};
  QoUtPctCmpltSetView(view);
  QoRptSetProgress(view ? &fns : nullptr);
  // The display is reset only once the reports' progress no longer points to it.
  if (!view) QoUtPctCmpltResetForTest();
}

// The record behind each TestSat and WinSat object. Samples cuts requests to start and stop and
// falls back on step when a request brings none, so by default an object has the samples 0, 1, ...
// 10.
struct SatRec {
  double start = 0, stop = 10, step = 1;
  int32_t ephemeris = 0;
  bool points = true;  // false: an ephemeris without points (TimePeriod answers none)
};

// What the providers were asked, and what some of them answer.
struct World {
  std::vector<std::string> frames;  // "<path> <service> step=<s|none> second=<kind> names=a,b"
  std::vector<double> values;       // the "Values" provider's "v" (also "k" as ints)
  std::vector<std::string> texts;   // its "t3" and "txt" texts
  // Each lasts 30, so an interval [0, 120] holds 60 of access in all, half its length.
  std::vector<std::pair<double, double>> accesses = {{10, 40}, {60, 90}};
  int32_t evalPieces = 1;  // pieces the "Sine" provider gives for a one-instant request
  // a code "Sine" fails with (posted as the planetary file's, its rows made all the same) for
  // samples from `sineFailsFrom` on; 0: it never fails
  QoErr sineFails = 0;
  double sineFailsFrom = 0;
};
// Shared by the providers and the tests. SetUp assigns a fresh World, so a test changes only what
// it needs and finds the log empty.
inline World& W() {
  static World w;
  return w;
}

// Makes a new text with the library's allocator, as needed for fields and list entries that the
// library's own free functions release later.
inline char* Text(const std::string& s) {
  QoErr e = 0;
  return QoDbNewText(s, e);
}

// Entries keep the order in which they are added, as there is no comparison and the mode is
// append. The free function passed must fit the entries: rows, pieces or sets.
inline QoTList* NewList(QoTListFreeFn f) {
  QoErr e = 0;
  return QoUtListCreate(f, nullptr, QO_LIST_APPEND, e);
}

// For lists of result pieces, whose extra holds a list of rows. The plain intervals of a section
// carry no rows and use QoUtIntervalFree instead.
inline void PieceFree(void* p, QoErr& err) { QoUtIntervalFreeWithList(p, err); }

// The row's count is the vector's size, so an empty vector makes a row that has its name but no
// values.
inline QoTRpDataRow* RealRow(const char* name, const std::vector<double>& v) {
  QoErr e = 0;
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, static_cast<int32_t>(v.size()), e);
  for (size_t i = 0; i < v.size(); ++i) static_cast<double*>(r->values)[i] = v[i];
  return r;
}
inline QoTRpDataRow* IntRow(const char* name, const std::vector<int32_t>& v) {
  QoErr e = 0;
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_INTEGER, static_cast<int32_t>(v.size()), e);
  for (size_t i = 0; i < v.size(); ++i) static_cast<int32_t*>(r->values)[i] = v[i];
  return r;
}
// Each text is passed with its length, so a test's strings need not end at their first zero byte.
inline QoTRpDataRow* TextRow(const char* name, const std::vector<std::string>& v) {
  QoErr e = 0;
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_TEXT, static_cast<int32_t>(v.size()), e);
  for (size_t i = 0; i < v.size(); ++i)
    QoRpDataRowSetText(r, static_cast<int32_t>(i), v[i].data(), v[i].size(), e);
  return r;
}

// The piece takes over the rows list through extra; the caller adds no further owner. Equal bounds
// make a piece of a single instant, or of no particular time, as "Values" does with 0 and 0.
inline QoTUtInterval* Piece(double a, double b, QoTList* rows) {
  QoErr e = 0;
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = a;
  iv->stop = b;
  iv->extra = rows;
  return iv;
}

// The answer to a request with wantData 0. The number beside each name is its data type: 0 for
// reals, 1 for integers, 2 for text, 3 for the "t3" kind. An element called "Time" is marked by
// its name alone, so no provider has to say so itself.
inline QoTRpDataResult* Describe(std::initializer_list<std::pair<const char*, int32_t>> elems) {
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, e);
  for (auto& [name, type] : elems)
    QoUtListAddEntry(QoRpDataElemNew(name, std::strcmp(name, "Time") == 0, nullptr, type, 6, 0, e),
                     a->list, e);
  return a;
}

// Providers call this only for data requests, after the describe branch has returned, so frames
// holds the fetches in the order they were made. The step is written by std::to_string with six
// decimals: a step of 1 reads "step=1.000000".
inline void Log(const char* path, const char* service, const QoTRpDataRequest* r) {
  std::string s = std::string(path) + " " + service +
                  " step=" + (r->step ? std::to_string(*r->step) : std::string("none")) +
                  " second=" + std::to_string(r->second.kind) + " names=";
  for (int32_t i = 0; r->elements && i < r->elements->count; ++i)
    s += std::string(i ? "," : "") + static_cast<const char*>(r->elements->entries[i]);
  W().frames.push_back(s);
}

// Sample times of the request's intervals cut to the object's span.
inline std::vector<std::vector<double>> Samples(const SatRec* sat, const QoTRpDataRequest* r,
                                                double offset) {
  // One vector of times for each interval that meets the span. With the span [0, 10] and step 1,
  // {0, 3} gives 0, 1, 2, 3 and {6, 8} gives 6, 7, 8, while {50, 60} is cut to a = 50, b = 10 and
  // skipped.
  std::vector<std::vector<double>> out;
  const double step = r->step ? *r->step : sat->step;
  for (int32_t i = 0; r->intervals && i < r->intervals->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(r->intervals->entries[i]);
    const double a = std::max(iv->start, sat->start), b = std::min(iv->stop, sat->stop);
    if (a > b) continue;
    std::vector<double> t;
    // An instant gives exactly its own time, without the offset, so a value asked for at one
    // moment is computed at that moment.
    if (a == b) t.push_back(a);
    // The loop ends only when x passes b, so the step must be positive.
    for (int32_t k = 0; a < b; ++k) {
      // Multiplying k by the step, instead of adding the step each time, keeps rounding errors
      // from piling up along a long interval.
      const double x = a + offset + k * step;
      // The tolerance saves the last sample from rounding: 3 * 0.1 comes out slightly above 0.3,
      // and without it [0, 0.3] at step 0.1 would lose its end point.
      if (x > b + 1e-9) break;
      t.push_back(x);
    }
    out.push_back(t);
  }
  return out;
}

// "Sine": Time, s = sin t, c = cos t, n = sample index; unknown names get count zeros.
inline QoWord Sine(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData)
    return reinterpret_cast<QoWord>(Describe({{"Time", 0}, {"s", 0}, {"c", 0}, {"n", 1}}));
  Log(path, "Sine", r);
  auto pieces = Samples(reinterpret_cast<SatRec*>(data), r, 0);
  // No interval meets the span: the answer is 0 with err still 0, which means no data, not a
  // failure.
  if (pieces.empty()) return 0;
  // The building calls report to e, so that err stays free for the outcome the provider means to
  // give.
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = NewList(PieceFree);
  for (auto& t : pieces) {
    // A single sample is answered with evalPieces pieces that hold no rows. With 2 the caller gets
    // two empty pieces at the same instant, with 0 an empty list; either way there is no value to
    // read, which forces the fallback to the sampled extremum.
    if (t.size() == 1 && W().evalPieces != 1) {
      for (int32_t extra = 0; extra < W().evalPieces; ++extra) {
        QoTList* rows = NewList(QoRpDataRowFree);
        QoUtListAddEntry(Piece(t[0], t[0], rows), a->list, e);
      }
      continue;
    }
    QoTList* rows = NewList(QoRpDataRowFree);
    for (int32_t i = 0; i < r->elements->count; ++i) {
      const char* n = static_cast<const char*>(r->elements->entries[i]);
      std::vector<double> v;
      // Values are worked out for every name, with the cosine as the last choice, but v is used
      // only when the name is one of the three reals tested below.
      for (double x : t)
        v.push_back(std::strcmp(n, "Time") == 0 ? x
                    : std::strcmp(n, "s") == 0  ? std::sin(x)
                                                : std::cos(x));
      // The index starts again at 0 in each piece.
      if (std::strcmp(n, "n") == 0) {
        std::vector<int32_t> k;
        for (size_t q = 0; q < t.size(); ++q) k.push_back(static_cast<int32_t>(q));
        QoUtListAddEntry(IntRow(n, k), rows, e);
      } else if (std::strcmp(n, "Time") == 0 || std::strcmp(n, "s") == 0 ||
                 std::strcmp(n, "c") == 0) {
        QoUtListAddEntry(RealRow(n, v), rows, e);
      } else {
        // A name "Sine" does not know still gets its row, with count 0 and no values. The report
        // can then keep the element's column and leave its cells blank.
        QoUtListAddEntry(RealRow(n, std::vector<double>(0)), rows, e);
      }
    }
    QoUtListAddEntry(Piece(t.front(), t.back(), rows), a->list, e);
  }
  if (W().sineFails) {
    // the rows stand as made; the samples it cannot compute are said, with its code
    bool failed = false;
    // One sample at or beyond the limit is enough. With sineFailsFrom = 5, a request over [0, 3]
    // passes and one over [0, 10] fails.
    for (auto& t : pieces)
      for (double x : t) failed = failed || x >= W().sineFailsFrom;
    if (failed) {
      // The error is posted under the ephemeris module first; err then gets the same code, and the
      // finished rows are returned with it. A caller must therefore cope with a result and an
      // error together.
      QoUtErrorPost(QoUtErrorRaise(QoErrModule::Ephemeris, W().sineFails), "TestSat", __LINE__,
                    path, "the samples after the file's last date");
      err = W().sineFails;
    }
  }
  return reinterpret_cast<QoWord>(a);
}

// "Half": Time and h = t, sampled half a step later than "Sine".
inline QoWord Half(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData) return reinterpret_cast<QoWord>(Describe({{"Time", 0}, {"h", 0}}));
  Log(path, "Half", r);
  // With step 1 over [0, 1] this leaves 0.5 alone, since 1.5 lies past the end. Beside the samples
  // 0 and 1 of "Sine", the times never coincide and a report needs three rows.
  auto pieces = Samples(reinterpret_cast<SatRec*>(data), r, 0.5);
  if (pieces.empty()) return 0;
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = NewList(PieceFree);
  for (auto& t : pieces) {
    QoTList* rows = NewList(QoRpDataRowFree);
    // Names are not looked at: "Time", "h" or any other element gets the sample times.
    for (int32_t i = 0; i < r->elements->count; ++i)
      QoUtListAddEntry(RealRow(static_cast<const char*>(r->elements->entries[i]), t), rows, e);
    QoUtListAddEntry(Piece(t.front(), t.back(), rows), a->list, e);
  }
  return reinterpret_cast<QoWord>(a);
}

// "Durations": one piece per request interval with the accesses inside it.
inline QoWord Durations(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData)
    return reinterpret_cast<QoWord>(Describe({{"Start", 0}, {"Stop", 0}, {"Duration", 0}}));
  Log(path, "Durations", r);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = NewList(PieceFree);
  // The satellite's span plays no part here, and an interval without accesses still gets its
  // piece, with rows of count 0.
  for (int32_t i = 0; r->intervals && i < r->intervals->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(r->intervals->entries[i]);
    std::vector<double> s, t, d;
    // An access counts only when it lies wholly inside, bounds included. Over [20, 120] the
    // default accesses leave just {60, 90}, because {10, 40} starts too early; over [5, 5] an
    // access {5, 5} counts with duration 0.
    for (auto& [x, y] : W().accesses)
      if (x >= iv->start && y <= iv->stop) s.push_back(x), t.push_back(y), d.push_back(y - x);
    QoTList* rows = NewList(QoRpDataRowFree);
    for (int32_t k = 0; k < r->elements->count; ++k) {
      const char* n = static_cast<const char*>(r->elements->entries[k]);
      // Anything but "Start" and "Stop" is answered with the durations.
      QoUtListAddEntry(RealRow(n, std::strcmp(n, "Start") == 0  ? s
                                  : std::strcmp(n, "Stop") == 0 ? t
                                                                : d),
                       rows, e);
    }
    QoUtListAddEntry(Piece(iv->start, iv->stop, rows), a->list, e);
  }
  return reinterpret_cast<QoWord>(a);
}

// "Values": v (real), k (int), t3 (type 3), txt (text) from the world's tables; one piece.
inline QoWord Values(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData)
    return reinterpret_cast<QoWord>(Describe({{"v", 0}, {"k", 1}, {"t3", 3}, {"txt", 2}}));
  Log(path, "Values", r);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = NewList(PieceFree);
  QoTList* rows = NewList(QoRpDataRowFree);
  for (int32_t k = 0; k < r->elements->count; ++k) {
    const char* n = static_cast<const char*>(r->elements->entries[k]);
    if (std::strcmp(n, "k") == 0) {
      std::vector<int32_t> iv;
      // The cast drops the fraction, so 1234567.5 in "v" becomes 1234567 in "k".
      for (double x : W().values) iv.push_back(static_cast<int32_t>(x));
      QoUtListAddEntry(IntRow(n, iv), rows, e);
    } else if (std::strcmp(n, "t3") == 0 || std::strcmp(n, "txt") == 0) {
      QoUtListAddEntry(TextRow(n, W().texts), rows, e);
    } else {
      // Names other than "k", "t3" and "txt" end here, so an unknown element reads as "v".
      QoUtListAddEntry(RealRow(n, W().values), rows, e);
    }
  }
  // The values belong to no time, and the request's intervals are not looked at.
  QoUtListAddEntry(Piece(0, 0, rows), a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// "Sets": named sets "A" (two pieces) and "B" (one piece) of Time and x = t.
inline QoWord Sets(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData) return reinterpret_cast<QoWord>(Describe({{"Time", 0}, {"x", 0}}));
  Log(path, "Sets", r);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  // Here the list holds named sets, each with its own list of pieces, and head is 1 to say so.
  // "Free" uses 2 for plain text lines; the providers that answer pieces directly do not set head.
  a->head = 1;
  a->list = NewList(QoRpDataSetFree);
  // Every requested element gets the same numbers, so x equals Time. The pieces are fixed and
  // ignore the request's intervals and step.
  auto set = [&](const char* name, std::vector<std::vector<double>> pieces) {
    auto* s = QoMMemNew<QoTRpDataSet>(e);
    s->name = Text(name);
    s->list = NewList(PieceFree);
    for (auto& t : pieces) {
      QoTList* rows = NewList(QoRpDataRowFree);
      for (int32_t k = 0; k < r->elements->count; ++k)
        QoUtListAddEntry(RealRow(static_cast<const char*>(r->elements->entries[k]), t), rows, e);
      QoUtListAddEntry(Piece(t.front(), t.back(), rows), s->list, e);
    }
    QoUtListAddEntry(s, a->list, e);
  };
  set("A", {{0, 1}, {5, 6}});
  set("B", {{2, 3}});
  return reinterpret_cast<QoWord>(a);
}

// "Free": two lines of free text.
inline QoWord FreeText(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData) return reinterpret_cast<QoWord>(Describe({{"text", 2}}));
  Log(path, "Free", r);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->head = 2;
  // The entries are bare texts, without pieces or rows, and they are the same whichever elements
  // were asked for.
  a->list = NewList(nullptr);
  QoUtListAddEntry(Text("first line"), a->list, e);
  QoUtListAddEntry(Text("second line"), a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// "Labelled": one row of v with a label.
inline QoWord Labelled(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData) return reinterpret_cast<QoWord>(Describe({{"v", 0}}));
  Log(path, "Labelled", r);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = NewList(PieceFree);
  QoTList* rows = NewList(QoRpDataRowFree);
  QoTRpDataRow* row = RealRow("v", {1, 2});
  // The label comes on top of the row's name: the element is still found as "v".
  row->label = Text("Sat1-To-Fac1");
  QoUtListAddEntry(row, rows, e);
  QoUtListAddEntry(Piece(0, 0, rows), a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// "Aligned": rows a = {1, 2} and b = {3, 4} in a list with the default comparison, their
// (borrowed) names on 256-byte boundaries so the names' first address bytes are zero, as
// happens by chance.
struct AlignedName {
  // Alignment to 256 leaves the low eight bits of the address zero, which on a little-endian
  // machine is the first byte stored. As the struct is also 256 bytes long, the second array entry
  // lies on such a boundary too.
  alignas(256) char text[256];
};
inline QoWord Aligned(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!r->wantData) return reinterpret_cast<QoWord>(Describe({{"a", 0}, {"b", 0}}));
  Log(path, "Aligned", r);
  QoErr e = 0;
  auto* a = QoMMemNew<QoTRpDataResult>(e);
  a->list = NewList(PieceFree);
  QoTList* rows = NewList(QoRpDataRowFree);
  // Static because the rows borrow the names and outlive this call.
  static AlignedName names[2] = {{"a"}, {"b"}};
  for (int i = 0; i < 2; ++i) {
    // i = 0 gives {1, 2} and i = 1 gives {3, 4}.
    const double v = 1 + 2 * i;
    QoUtListAddEntry(RealRow(names[i].text, {v, v + 1}), rows, e);
  }
  QoUtListAddEntry(Piece(0, 0, rows), a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// Made with new, so it must go through SatUnload's delete and not through the library's free.
inline QoWord SatNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(new SatRec{});
}
inline QoWord SatUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  delete reinterpret_cast<SatRec*>(data);
  return 0;
}
// Answers a new interval on each call, so the caller may alter or free it without touching the
// record. An object whose points flag is off answers 0 without an error.
inline QoWord TimePeriod(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* s = reinterpret_cast<SatRec*>(data);
  if (!s->points) return 0;
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = s->start;
  iv->stop = s->stop;
  return reinterpret_cast<QoWord>(iv);
}
// Like TimePeriod, a new copy that belongs to the caller.
inline QoWord StepSize(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<double>(err);
  *d = reinterpret_cast<SatRec*>(data)->step;
  return reinterpret_cast<QoWord>(d);
}
// Unlike StepSize, this answers the address of the field inside the record: it follows later
// changes by a test and must not be freed.
inline QoWord HasEphemeris(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&reinterpret_cast<SatRec*>(data)->ephemeris);
}
// Application and Scenario share this one static word as their record, so their classes need no
// UNLOAD for it.
inline QoWord Plain(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static int32_t rec;
  return reinterpret_cast<QoWord>(&rec);
}
// The installation (Home) and the user's folder (PyxDir) of the world, in a temporary folder.
inline std::string& HomeDir() {
  // SetUp sets this before it builds the world, because the folder handlers below derive their
  // answers from it.
  static std::string d;
  return d;
}
inline QoWord WorldHome(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Kept static so that the pointer outlives the call, and filled again each time so that it
  // follows HomeDir of the current test.
  static std::string h;
  h = HomeDir() + "/install";
  return reinterpret_cast<QoWord>(h.c_str());
}
inline QoWord WorldPyxDir(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static std::string h;
  h = HomeDir() + "/user";
  return reinterpret_cast<QoWord>(h.c_str());
}
inline QoWord RootPath(const char*, QoWord, QoWord, QoErr& err) {
  // a new text, as the scenario answers
  return reinterpret_cast<QoWord>(QoDbNewText("/Application/PYX/Scenario/Scn", err));
}

// What the stand-ins of the report windows were asked.
struct WindowCall {
  // A missing style or file name is recorded as an empty string, and objects as -1 when the
  // request has no list, which keeps that apart from an empty list's 0.
  std::string message, path, style, file;
  int32_t mode;
  bool interval, step;
  int32_t objects;
};
inline std::vector<WindowCall>& WindowCalls() {
  static std::vector<WindowCall> calls;
  return calls;
}
inline QoWord WindowStandIn(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTRptIpcRequest*>(arg);
  // One handler stands in for three messages and is not told which one was sent, so message stays
  // empty.
  WindowCalls().push_back({"", path, r->styleName ? r->styleName : "",
                           r->fileName ? r->fileName : "", r->mode, r->interval != nullptr,
                           r->step != nullptr, r->objects ? r->objects->count : -1});
  // The answer is never 0, even for an object without data.
  return data ? data : 1;
}
// The access a GRAPH command asks for: the path of the object it names.
inline QoWord AccessName(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Only the leading part of the command's argument is declared. Its layout must agree with what
  // the caller passes, as the word is cast without any check.
  struct Arg {
    const char* to;
    int32_t flags;
  };
  return reinterpret_cast<QoWord>(Text(reinterpret_cast<const Arg*>(arg)->to));
}
inline QoWord NotBusy(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Logged in the same list as the window requests, so a test can check which came first.
  WindowCalls().push_back({"SetNotBusy", "", "", "", 0, false, false, 0});
  return 0;
}

// These must agree with the objects SetUp adds below Scn. Sat1 matters most: AddElement takes it
// by default and Build makes its report on it.
constexpr const char* kSat1 = "/Application/PYX/Scenario/Scn/TestSat/Sat1";
constexpr const char* kSat2 = "/Application/PYX/Scenario/Scn/TestSat/Sat2";
constexpr const char* kSat3 = "/Application/PYX/Scenario/Scn/TestSat/Sat3";

// The report table of WinSat: the report windows' handlers stand-ins.
inline const QoTMethod* WinSatReportMethods(int32_t* count) {
  static std::vector<QoTMethod> win;
  int32_t n = 0;
  const QoTMethod* m = QoRptReportMethods(&n);
  // The genuine table is copied, then three handlers are exchanged; the rest of WinSat's report
  // methods stay the real ones. The vector is static so that the pointer returned stays valid, but
  // a further call fills it anew.
  win.assign(m, m + n);
  for (QoTMethod& wm : win)
    if (std::strcmp(wm.name, "DisplayRptIPC") == 0 ||
        std::strcmp(wm.name, "DisplayGraphIPC") == 0 || std::strcmp(wm.name, "CreateGraphIPC") == 0)
      wm.handler = WindowStandIn;
  *count = n;
  return win.data();
}

// A test builds a style with NewStyle, AddSection, AddLine and AddElement, then either calls Run
// and inspects the elements with Texts, or calls Build for the finished text. Both ways the engine
// asks the providers above, which read W() for their answers and log there what they were asked.
class RptWorld : public pyxtest::ObjectTest {
 protected:
  void SetUp() override {
    // State kept in statics survives from test to test, so it is cleared before the classes and
    // objects exist.
    W() = World{};
    WindowCalls().clear();
    HomeDir() = tmp_.path();
    // The installation and the user each get a style folder for TestSat; WinSat gets none.
    std::filesystem::create_directories(tmp_.path() + "/install/PyxData/Styles/TestSat");
    std::filesystem::create_directories(tmp_.path() + "/user/Styles/TestSat");
    QoRptLibResetForTest();
    const std::vector<QoTMethod> sat = {{"NEW", SatNew, 0},
                                        {"UNLOAD", SatUnload, 0},
                                        {"TimePeriod", TimePeriod, 0},
                                        {"StepSize", StepSize, 0},
                                        {"HasEphemeris", HasEphemeris, 0},
                                        {"Sine", Sine, 0},
                                        {"Half", Half, 0},
                                        {"Durations", Durations, 0},
                                        {"Values", Values, 0},
                                        {"Sets", Sets, 0},
                                        {"Free", FreeText, 0},
                                        {"Labelled", Labelled, 0},
                                        {"Aligned", Aligned, 0}};
    // the scenario is Scn: made below the Application as its objects are
    constexpr const char* kScn = "/Application/PYX/Scenario/Scn";
    // TestSat and WinSat sit on the same level, both offering the providers in sat. Scn is added
    // before the satellites because they are made below it.
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application",
              {{"NEW", Plain, 0}, {"Home", WorldHome, 0}, {"PyxDir", WorldPyxDir, 0}})
        // the data-provider registry: styles list only when their class offers their services
        .Extension("Application", "Registry", QoRpRegistryMethods)
        .StandIn("Scenario", {{"NEW", Plain, 0}, {"RootPath", RootPath, 0}})
        .StandIn("TestSat", sat)
        .Extension("TestSat", "Report", QoRptReportMethods)
        // WinSat: the same class with stand-ins of the report windows' handlers
        .StandIn("WinSat", sat)
        .Extension("WinSat", "Report", WinSatReportMethods)
        .Methods("WinSat",
                 [](int32_t* count) {
                   // Static, as the builder is given a pointer to it; the count set below must
                   // match its entries.
                   static const QoTMethod access[] = {{"Access", AccessName, 0},
                                                      {"SetNotBusy", NotBusy, 0}};
                   *count = 2;
                   return access;
                 })
        .Levels({{"TestSat", "WinSat"}})
        .WithoutScenario()
        .Object("Scenario", "Scn", pyxtest::ScenarioBuilder::kApp);
    for (const char* s : {"Sat1", "Sat2", "Sat3"}) b.Object("TestSat", s, kScn);
    b.Object("WinSat", "Win", kScn);
    // On failure the builder's own account of what went wrong is shown, and the rest of SetUp is
    // skipped.
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    QoErr err = 0;
    // The service name and the method name are the same text here, so the Service of a style
    // element is simply the provider's name.
    for (const char* cls : {"TestSat", "WinSat"})
      for (const char* svc :
           {"Sine", "Half", "Durations", "Values", "Sets", "Free", "Labelled", "Aligned"})
        QoRpDataRegAddService(cls, svc, svc, 2, err);
    ASSERT_EQ(err, 0u);
    QoRptExportOptionsResetForTest();
    QoRptDefaultFormatResetForTest();
    // Null takes away any injected clock; a test that needs a fixed time sets its own after this.
    // TearDown does the same, so the clock does not leak into the next test.
    QoRptSetClockForTest(nullptr);
  }
  void TearDown() override {
    QoErr err = 0;
    // Styles go before the objects, because their elements hold the objects' record addresses in
    // Object.
    for (QoTRptStyle* s : styles_) QoRptStyleFree(s, err);
    styles_.clear();
    QoUtObjectShutdown(err);
    QoRptSetClockForTest(nullptr);
    QoRptExportOptionsResetForTest();
    QoRptDefaultFormatResetForTest();
    QoRptLibResetForTest();
  }
  // The installation's rptrc.
  void Rptrc(const std::string& text) const { tmp_.write("install/PyxData/Styles/rptrc", text); }

  // The word an element keeps in Object: the address of the instance's record.
  static QoWord Obj(const char* path) {
    QoErr e = 0;
    return QoUtGetInstData(path, e);
  }
  // Valid only for TestSat and WinSat objects, whose records are SatRec. It is the live record, so
  // a changed span or step applies to the next request.
  static SatRec* Sat(const char* path) { return reinterpret_cast<SatRec*>(Obj(path)); }

  QoTRptStyle* NewStyle() {
    QoErr e = 0;
    QoTRptStyle* s = QoRptStyleNew(e);
    s->Name = Text("Test");
    s->Sections = QoRptSectionListNew(e);
    // The fixture owns the style from here on and frees it in TearDown, so a test must not free
    // it.
    styles_.push_back(s);
    return s;
  }
  // The section belongs to the style once added; the pointer returned is for further filling. The
  // class name is TestSat whatever objects the elements name later.
  static QoTRptSection* AddSection(QoTRptStyle* s, const char* name, uint32_t mask,
                                   const std::vector<std::pair<double, double>>& intervals = {},
                                   const double* step = nullptr) {
    QoErr e = 0;
    QoTRptSection* sec = QoRptSectionNew(e);
    sec->Name = Text(name);
    sec->ClassName = Text("TestSat");
    sec->PropMask = mask;
    sec->Lines = QoRptLineListNew(e);
    // Without intervals the section gets no list at all, instead of an empty one.
    if (!intervals.empty()) {
      sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
      for (auto& [a, b] : intervals) {
        auto* iv = QoMMemNew<QoTUtInterval>(e);
        iv->start = a;
        iv->stop = b;
        QoUtListAddEntry(iv, sec->Intervals, e);
      }
    }
    if (step) {
      // The section gets its own copy, so the step passed in may be a local variable of the test.
      sec->Granularity = QoMMemNew<double>(e);
      *sec->Granularity = *step;
    }
    QoUtListAddEntry(sec, s->Sections, e);
    return sec;
  }
  static QoTRptLine* AddLine(QoTRptSection* sec, const char* title = nullptr) {
    QoErr e = 0;
    QoTRptLine* l = QoRptLineNew(e);
    l->Name = Text("Line");
    if (title) l->Title = Text(title);
    l->Elements = QoRptElementListNew(e);
    QoUtListAddEntry(l, sec->Lines, e);
    return l;
  }
  // Tests fill this by position, as in {"Sine", "s", "Sine", 0, "%.4f", stats}, so a new field
  // belongs at the end and the order must not change.
  struct El {
    const char* service;
    const char* element;
    const char* title = nullptr;
    int32_t dataType = 0;
    const char* format = "%.3f";
    uint32_t stats = 0;
    bool indep = false;
    const char* indepName = "Time";
  };
  // Texts are copied from d, while Object keeps the address of the object's record. With a null
  // object the element is left without one.
  static QoTRptElement* AddElement(QoTRptLine* line, const El& d, const char* object = kSat1) {
    QoErr e = 0;
    QoTRptElement* el = QoRptElementNewEmpty(e);
    el->Name = Text(d.element);
    el->Service = Text(d.service);
    el->Element = Text(d.element);
    if (d.title) el->Title = Text(d.title);
    el->DataType = d.dataType;
    el->UnitType = 6;
    el->UseScenUnits = 1;
    if (d.format) el->Format = Text(d.format);
    el->IsIndepVar = d.indep;
    if (d.indepName) el->IndepVarName = Text(d.indepName);
    // The statistics are both allowed and requested. The two masks are stored apart, so a test can
    // afterwards add a flag such as QO_RPT_STAT_NO_REFINE to the allowed ones only. With stats 0
    // neither is set.
    if (d.stats) {
      el->SumAllowedMask = d.stats;
      el->SumRequestMask = QoMMemNew<uint32_t>(e);
      *el->SumRequestMask = d.stats;
    }
    if (object) el->Object = Obj(object);
    QoUtListAddEntry(el, line->Elements, e);
    return el;
  }
  // Passes 1 to 4; answers the requests' count.
  static int32_t Run(QoTRptStyle* s) {
    QoErr err = 0;
    QoTList* req = QoRptProcessElements(s, static_cast<QoWord>(-1), err);
    EXPECT_EQ(err, 0u);
    // Counted before the list is deleted; no list counts as 0.
    const int32_t n = req ? req->count : 0;
    QoRptCallServices(req, err);
    QoRptFillElements(s, req, static_cast<QoWord>(-1), err);
    // The requests must last until QoRptFillElements has read their results. Conversion takes only
    // the style, so they can go before it.
    QoUtListDelete(req, err);
    QoRptConvertElements(s, static_cast<QoWord>(-1), err);
    return n;
  }
  // Pieces are counted from 1. An element without data, or with fewer pieces, gives an empty
  // vector; a value that has no texts yet, for instance before conversion, shows as "?".
  static std::vector<std::string> Texts(const QoTRptElement* el, int32_t piece = 1) {
    std::vector<std::string> out;
    if (!el->Data || el->Data->count < piece) return out;
    auto* d = static_cast<QoTRptElemData*>(el->Data->entries[piece - 1]);
    for (int32_t i = 0; i < d->count; ++i) out.push_back(d->texts ? d->texts[i] : "?");
    return out;
  }
  // Goes through the whole engine at once, in contrast to Run, and expects it to end without an
  // error. The text is copied into a std::string so that the engine's buffer can be freed here.
  static std::string Build(QoTRptStyle* s, int32_t refetch = 1) {
    QoErr err = 0;
    char* t = QoRptBuildReport(kSat1, s, refetch, 0, err);
    EXPECT_EQ(err, 0u);
    std::string out = t ? t : "";
    QoMMemFree(t, err);
    return out;
  }

  std::vector<QoTRptStyle*> styles_;
  pyxtest::TempFolder tmp_;
};

}  // namespace rpttest
