// A report saved to a file a slice of rows at a time: the providers are asked for a slice of
// the sample times, the slice is laid out and written, and its data freed before the next.
// The column widths come from the values of every row, so a first walk over the slices takes
// the widths only; a second writes. The file holds the bytes the whole build would.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxConfig.h"
#include "platform/PxTemp.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptProgress.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kSource = "QoRptStream.cpp";
constexpr int64_t kSliceRows = 8192;
constexpr size_t kFlushBytes = 64 * 1024;  // written in pieces of about this size

int64_t gSliceRows = kSliceRows;
bool gSpoolOff = false;
QoTRptStreamCounts gCounts;

int32_t Count(const QoTList* l) { return l ? l->count : 0; }
template <class T>
T* At(const QoTList* l, int32_t i) {
  return static_cast<T*>(l->entries[i]);
}

template <class F>
void EachElement(QoTRptSection* sec, F f) {
  for (int32_t l = 0; l < Count(sec->Lines); ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) f(At<QoTRptElement>(els, k));
  }
}

bool Sampled(const QoTRptSection* sec) { return (sec->PropMask & QO_RP_TIME_SAMPLED) != 0; }

uint32_t StatsOf(const QoTRptElement* el) { return el->SumRequestMask ? *el->SumRequestMask : 0; }
bool Extremum(uint32_t bit) { return bit == QO_RPT_STAT_MIN || bit == QO_RPT_STAT_MAX; }
constexpr uint32_t kStatBits[] = {QO_RPT_STAT_MIN,    QO_RPT_STAT_MAX,    QO_RPT_STAT_MEAN,
                                  QO_RPT_STAT_TOTAL,  QO_RPT_STAT_STDDEV, QO_RPT_STAT_PCT_IN,
                                  QO_RPT_STAT_PCT_OUT};

// Whether the provider refines the element's extrema between the samples.
bool Refined(const QoTRptElement* el) {
  return el->DataType == QO_RP_REAL && !(el->SumAllowedMask & QO_RPT_STAT_NO_REFINE);
}

// A section whose rows may go in slices: sampled over one given interval at a given step.
// Its statistics are of every row, taken on the first walk; extrema the provider refines are
// searched as the slices come, as the whole build searches its array, holding only the samples
// of the local search under way. Not extrema that skip the rows a provider lists.
bool Sliceable(QoTRptSection* sec) {
  if (!Sampled(sec) || Count(sec->Intervals) != 1 || !sec->Granularity) return false;
  bool whole = false;
  EachElement(sec, [&](QoTRptElement* el) {
    const uint32_t m = StatsOf(el);
    if (!(m & (QO_RPT_STAT_MIN | QO_RPT_STAT_MAX))) return;
    whole = whole || (m & QO_RPT_STAT_SKIP_LISTED);
  });
  return !whole;
}

// The statistics of a sliced section, slice by slice in row order as the whole build takes
// them: of each piece of the section, and over them all. An extremum the provider refines is
// searched over each piece as its samples come, holding the samples of the local search under
// way; over them all it is the best of the pieces' refined ones, as the whole build finds it.
class Stats {
 public:
  using Row = std::vector<std::pair<const QoTRptElement*, std::string>>;
  Stats(QoTRptSection* sec, QoTRptStyle* owner) : sec_(sec), owner_(owner) {
    EachElement(sec, [&](QoTRptElement* el) {
      for (uint32_t bit : kStatBits)
        if (StatsOf(el) & bit) accs_.push_back({el, bit, Extremum(bit) && Refined(el), {}, {}});
    });
  }
  bool Any() const { return !accs_.empty(); }
  // The slice's values, its pieces the parts of the section's pieces given; false when the
  // slice's elements differ in their rows (the row of an extremum is then not one row of every
  // element) or a refined element's times.
  bool Take(QoTRptSection* sec, const std::vector<QoTRptSlicePiece>& parts) {
    if (accs_.empty()) return true;
    const auto pieces = static_cast<int32_t>(parts.size());
    bool even = true;
    for (int32_t p = 0; p < pieces; ++p) {
      int32_t rows = -1;
      EachElement(sec, [&](QoTRptElement* el) {
        if (Count(el->Data) <= p) return;
        const int32_t n = At<QoTRptElemData>(el->Data, p)->count;
        if (rows >= 0 && n != rows) even = false;
        rows = n;
      });
      const QoTRptElemData* times = nullptr;
      for (const Acc& a : accs_) {
        if (!a.refined) continue;
        // an element with no values has no extremum; one without some of the slice's pieces
        // of values is searched by the whole build
        if (!Count(a.el->Data)) continue;
        if (Count(a.el->Data) != pieces) return false;
        auto* d = At<QoTRptElemData>(a.el->Data, p);
        if (!d->indepValues || !d->values) return false;
        // the refined elements share the slice's times
        if (!times)
          times = d;
        else if (times->count != d->count ||
                 !std::equal(d->indepValues, d->indepValues + d->count, times->indepValues))
          return false;
      }
    }
    if (!even) return false;
    for (Acc& a : accs_) {
      QoTRptElement* el = a.el;
      const bool real = el->DataType == QO_RP_REAL;
      const bool valued = Extremum(a.bit) ? real || el->DataType == QO_RP_INTEGER : real;
      for (int32_t p = 0; p < pieces; ++p) {
        const QoTRptElemData* d = Count(el->Data) > p ? At<QoTRptElemData>(el->Data, p) : nullptr;
        if (parts[static_cast<size_t>(p)].begins) {
          a.pieces.emplace_back();
          Part& begun = a.pieces.back();
          if (d && d->label) begun.label = d->label;
          begun.labelled = d && d->label;
          if (a.refined)
            begun.search = std::make_unique<QoRptHeldExtremum>(owner_, sec_, el, a.bit);
          if (a.pieces.size() == 1) {
            a.all.labelled = begun.labelled;
            a.all.label = begun.label;
          }
        }
        if (!d || !valued || a.pieces.empty()) continue;
        Part& piece = a.pieces.back();
        if (piece.search)
          piece.search->Add(d->indepValues, static_cast<const double*>(d->values), d->count);
        for (int32_t j = 0; j < d->count; ++j) {
          const double x = d->converted ? d->converted[j]
                           : real       ? static_cast<double*>(d->values)[j]
                                        : static_cast<int32_t*>(d->values)[j];
          if (piece.acc.Add(a.bit, x) && Extremum(a.bit)) Hold(sec, p, j, piece.row);
          if (a.all.acc.Add(a.bit, x) && Extremum(a.bit)) Hold(sec, p, j, a.all.row);
        }
      }
    }
    return true;
  }
  // The statistics after the last slice, of each of the section's pieces and, of more than
  // one, over them all; the extrema the provider refines are refined here, through the style's
  // providers, from the samples held, piece by piece as the whole build writes them.
  void Give(QoTRptGivenStats& given, double span) const {
    for (int32_t k = 1; k <= given.pieces; ++k)
      for (const Acc& a : accs_) {
        // a piece of one row has no statistics of its own
        if (static_cast<size_t>(k) > a.pieces.size() || given.RowsOf(k) < 2) continue;
        const Part& part = a.pieces[static_cast<size_t>(k - 1)];
        QoTRptGivenStat g = Of(part, a.bit, span);
        if (g.has && part.search) {
          Row refined;
          if (part.search->Row(refined)) g.row = std::move(refined);
        }
        given.stats[{a.el, a.bit, k}] = std::move(g);
      }
    if (given.pieces < 2) return;
    for (const Acc& a : accs_) {
      QoTRptGivenStat g = Of(a.all, a.bit, span);
      if (g.has && a.refined) {
        // the best of the pieces' extrema refined again, up to the first that cannot be; none
        // when a fetch failed there
        bool found = false, failed = false;
        double bestX = 0, bestY = 0;
        for (const Part& part : a.pieces) {
          double x = 0, y = 0;
          if (!part.search || !part.search->Found(&x, &y, &failed)) break;
          if (!found || (a.bit == QO_RPT_STAT_MIN ? y < bestY : y > bestY)) {
            found = true;
            bestX = x;
            bestY = y;
          }
        }
        Row refined;
        if (found && !failed && !a.pieces.empty() && a.pieces.front().search->RowAt(bestX, refined))
          g.row = std::move(refined);
      }
      given.stats[{a.el, a.bit, 0}] = std::move(g);
    }
  }
  size_t Bytes() const {
    size_t n = accs_.capacity() * sizeof(Acc);
    for (const Acc& a : accs_) {
      n += PartBytes(a.all) + a.pieces.capacity() * sizeof(Part);
      for (const Part& part : a.pieces) n += PartBytes(part);
    }
    return n;
  }

 private:
  // one statistic over a piece of the section, or over them all
  struct Part {
    QoTRptStatAcc acc;
    Row row;
    std::unique_ptr<QoRptHeldExtremum> search;  // an extremum the provider refines
    bool labelled = false;
    std::string label;
  };
  struct Acc {
    QoTRptElement* el;
    uint32_t bit;
    bool refined;
    Part all;
    std::vector<Part> pieces;
  };
  static QoTRptGivenStat Of(const Part& part, uint32_t bit, double span) {
    QoTRptGivenStat g;
    g.has = part.acc.Result(bit, span, &g.value);
    g.row = part.row;
    g.labelled = part.labelled;
    g.label = part.label;
    return g;
  }
  static size_t PartBytes(const Part& part) {
    size_t n = part.label.capacity() + part.row.capacity() * sizeof(Row::value_type);
    for (const auto& held : part.row) n += held.second.capacity();
    return n + (part.search ? sizeof(QoRptHeldExtremum) + part.search->Bytes() : 0);
  }
  // the texts of every element at row j of piece p of the slice
  static void Hold(QoTRptSection* sec, int32_t p, int32_t j, Row& row) {
    row.clear();
    EachElement(sec, [&](QoTRptElement* o) {
      if (Count(o->Data) <= p) return;
      auto* d = At<QoTRptElemData>(o->Data, p);
      if (j < d->count && d->texts) row.push_back({o, d->texts[j] ? d->texts[j] : ""});
    });
  }
  QoTRptSection* sec_;
  QoTRptStyle* owner_;
  std::vector<Acc> accs_;
};

// The span the percentages of a section are of: its one interval.
double SpanOf(const QoTRptSection* sec) {
  const auto* iv = At<QoTUtInterval>(sec->Intervals, 0);
  return iv->stop - iv->start;
}

struct GivenScope {
  explicit GivenScope(const QoTRptGivenStats* g) { QoRptSetGivenStats(g); }
  ~GivenScope() { QoRptSetGivenStats(nullptr); }
};

void ClearData(QoTRptSection* sec) {
  EachElement(sec, [](QoTRptElement* el) {
    QoErr e = 0;
    QoRptElementDataDelete(el, e);
    el->Data = nullptr;
  });
  if (sec->SetNames) {
    QoErr e = 0;
    QoUtListDelete(sec->SetNames, e);
    sec->SetNames = nullptr;
  }
}

// The style's passes over one section alone.
bool Fetch(QoTRptStyle* style, QoTRptSection* sec, QoErr& err) {
  ClearData(sec);
  QoErr e = 0;
  QoTList* one = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(sec, one, e);
  QoTList* all = style->Sections;
  style->Sections = one;
  const auto quiet = static_cast<QoWord>(-1);
  QoTList* requests = QoRptProcessElements(style, quiet, err);
  if (!err) QoRptCallServices(requests, err);
  if (!err) QoRptRefuseFailedProvider(requests, err);
  if (!err) QoRptFillElements(style, requests, quiet, err);
  if (requests) QoUtListDelete(requests, e);
  if (!err) QoRptConvertElements(style, quiet, err);
  style->Sections = all;
  QoUtListDeleteShallow(one, e);
  return !err;
}

// The bytes the section's data holds: values, converted values, text pointers, independent
// values and the texts.
size_t DataBytes(QoTRptSection* sec) {
  size_t n = 0;
  EachElement(sec, [&](QoTRptElement* el) {
    for (int32_t p = 0; p < Count(el->Data); ++p) {
      auto* d = At<QoTRptElemData>(el->Data, p);
      n += static_cast<size_t>(d->count) * (4 * sizeof(double));
      if (d->texts && d->textBlock && d->count > 0 && d->texts[d->count - 1]) {
        // the texts of one block lie in order, each after the one before
        const char* last = d->texts[d->count - 1];
        n += static_cast<size_t>(last - d->textBlock) + std::strlen(last) + 1;
        continue;
      }
      for (int32_t j = 0; d->texts && j < d->count; ++j)
        n += d->texts[j] ? std::strlen(d->texts[j]) + 1 : 0;
    }
  });
  return n;
}

// What a slice gave: its rows, and whether it is of the shape a slice may have (the rows of
// each piece of an element at its times, each piece within one piece of the window, every
// element with data holding the same pieces, after the times of the slice before).
struct Slice {
  bool ok = true, any = false;
  int64_t rows = 0;
  double first = 0, last = 0;
  std::vector<int32_t> labelWidths;
  std::vector<bool> holding;       // the elements with data
  std::vector<size_t> of;          // the window's piece each piece of the slice is part of
  std::vector<int64_t> pieceRows;  // the rows of each piece of the slice
};

// The first window piece from `from` on whose times hold [a, b] and of whose samples the slice
// holds some, or false. The pieces are in time order, apart or touching (one's stop the next
// one's start, where the sample may be of either: the slice's sample numbers tell).
bool PieceHolding(const QoTUtSampleWindow& w, double a, double b, size_t from, size_t& at) {
  const auto& ps = w.pieces;
  const auto hi =
      static_cast<size_t>(std::upper_bound(ps.begin(), ps.end(), a,
                                           [](double t, const auto& p) { return t < p.start; }) -
                          ps.begin());
  const auto lo =
      static_cast<size_t>(std::lower_bound(ps.begin(), ps.end(), b,
                                           [](const auto& p, double t) { return p.stop < t; }) -
                          ps.begin());
  for (at = std::max(lo, from); at < hi; ++at)
    if (ps[at].base < w.first + w.count && ps[at].base + ps[at].count > w.first) return true;
  return false;
}

Slice Look(QoTRptSection* sec, const QoTUtSampleWindow& w) {
  Slice s;
  if (sec->SetNames || w.grew) s.ok = false;
  for (size_t k = 1; k < w.pieces.size(); ++k)
    if (!(w.pieces[k - 1].stop <= w.pieces[k].start)) s.ok = false;
  bool have = false, shaped = false;
  std::vector<int64_t> rows;
  EachElement(sec, [&](QoTRptElement* el) {
    s.labelWidths.push_back(el->LabelWidth);
    const int32_t pieces = Count(el->Data);
    s.holding.push_back(pieces > 0);
    if (!pieces) return;
    std::vector<size_t> of;
    for (int32_t p = 0; p < pieces && s.ok; ++p) {
      auto* d = At<QoTRptElemData>(el->Data, p);
      if (!d->indepValues || d->count < 1) {
        s.ok = false;
        return;
      }
      for (int32_t j = 1; j < d->count; ++j)
        if (!(d->indepValues[j] > d->indepValues[j - 1])) s.ok = false;
      const double a = d->indepValues[0], b = d->indepValues[d->count - 1];
      size_t at = 0;
      if (!PieceHolding(w, a, b, of.empty() ? 0 : of.back() + 1, at)) s.ok = false;
      of.push_back(at);
      if (static_cast<size_t>(p) >= rows.size()) rows.push_back(0);
      rows[static_cast<size_t>(p)] = std::max<int64_t>(rows[static_cast<size_t>(p)], d->count);
      s.first = have ? std::min(s.first, a) : a;
      s.last = have ? std::max(s.last, b) : b;
      have = true;
    }
    if (shaped && of != s.of) s.ok = false;
    s.of = std::move(of);
    shaped = true;
  });
  s.any = have;
  for (int64_t r : rows) s.rows += r;
  s.pieceRows = std::move(rows);
  return s;
}

// The pieces of the section the slices' pieces are parts of, as the slices come.
class PieceTrack {
 public:
  // The parts of a slice whose pieces are the window's pieces `of` (in order); false when
  // they do not follow on from the slices before.
  bool Follow(const std::vector<size_t>& of, std::vector<QoTRptSlicePiece>& parts) {
    parts.clear();
    for (size_t k : of) {
      if (have_ && k < last_) return false;
      const bool begins = !have_ || k != last_;
      if (begins) ++whole_;
      parts.push_back({whole_, begins});
      last_ = k;
      have_ = true;
    }
    return true;
  }

 private:
  int32_t whole_ = 0;
  size_t last_ = 0;
  bool have_ = false;
};

// The lines of the report as the whole build joins them: each with a line end, the first
// pushed to the widest line's right edge when the date stands there. With the date, the
// lines after the first wait in a temporary file until the width is known.
class Sink {
 public:
  bool Open(const std::string& file, bool dateRight) {
    dateRight_ = dateRight;
    if ((rc_ = out_.open(file)) != 0) return false;
    if (dateRight_) {
      if (pyx::platform::makeTempFile(pyx::platform::tempDir(), spoolPath_) != 0) return false;
      spool_ = std::fopen(spoolPath_.c_str(), "w+b");
      if (!spool_) return false;
    }
    return true;
  }
  ~Sink() {
    if (spool_) std::fclose(spool_);
    if (!spoolPath_.empty()) {
      std::remove(spoolPath_.c_str());
      pyx::platform::forgetTempFile(spoolPath_);  // gone: not one for the clean-up at exit
    }
    if (!done_) out_.abandon();
  }
  // Takes the text's lines out of it and writes them.
  void Drain(QoTRptText* text) {
    const int32_t n = Count(text->lines);
    if (!n) return;
    for (int32_t i = 0; i < n; ++i) Put(At<char>(text->lines, i));
    QoErr e = 0;
    QoUtListDelete(text->lines, e);
    text->lines = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // The text's lines from here on come straight into the buffer as they are added.
  void Take(QoTRptText* text) {
    Drain(text);
    text->sink = [](void* to, std::string_view line) {
      auto* sink = static_cast<Sink*>(to);
      sink->Put(line);
      if (sink->buffer_.size() >= kFlushBytes) sink->Flush();
    };
    text->sinkTo = this;
  }
  size_t Buffered() const { return buffer_.capacity() + first_.capacity(); }
  void Abandon() {
    out_.abandon();
    done_ = true;
  }
  // 0 or an errno.
  int Commit(int32_t width) {
    Flush();
    if (dateRight_ && !rc_) {
      if (haveFirst_) {
        std::string head(
            static_cast<size_t>(std::max<int64_t>(0, width - static_cast<int64_t>(first_.size()))),
            ' ');
        head += first_;
        head += '\n';
        Write(head);
      }
      // the spool's last bytes may reach its file only here: a folder that cannot take them
      // fails the save, not a report saved short
      if (std::fflush(spool_) != 0 && !rc_) rc_ = errno ? errno : EIO;
      std::rewind(spool_);
      std::vector<char> chunk(1u << 20);
      size_t got = 0;
      while ((got = std::fread(chunk.data(), 1, chunk.size(), spool_)) > 0)
        Write(std::string_view(chunk.data(), got));
      if (std::ferror(spool_) && !rc_) rc_ = EIO;
    }
    done_ = true;
    if (rc_) {
      out_.abandon();
      return rc_;
    }
    return out_.commit();
  }

 private:
  void Put(std::string_view line) {
    if (dateRight_ && !haveFirst_) {
      first_ = line;
      haveFirst_ = true;
      return;
    }
    buffer_ += line;
    buffer_ += '\n';
  }
  void Write(std::string_view bytes) {
    if (!rc_) rc_ = out_.write(bytes);
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (dateRight_) {
      if (spool_ && std::fwrite(buffer_.data(), 1, buffer_.size(), spool_) != buffer_.size() &&
          !rc_)
        rc_ = EIO;
    } else {
      Write(buffer_);
    }
    buffer_.clear();
  }
  pyx::platform::AtomicFile out_;
  std::string spoolPath_, first_, buffer_;
  FILE* spool_ = nullptr;
  bool dateRight_ = false, haveFirst_ = false, done_ = false;
  int rc_ = 0;
};

size_t LineBytes(const QoTRptText* text) {
  size_t n = 0;
  for (int32_t i = 0; i < Count(text->lines); ++i)
    n += std::strlen(At<char>(text->lines, i)) + 1 + sizeof(void*);
  return n;
}

// The slices of a section's one interval at its step.
QoTUtSampleWindow SliceWindow(const QoTRptSection* sec) {
  const auto* iv = At<QoTUtInterval>(sec->Intervals, 0);
  QoTUtSampleWindow w;
  w.start = iv->start;
  w.stop = iv->stop;
  w.step = *sec->Granularity;
  w.count = gSliceRows;
  return w;
}

// The section's passes over the samples of slice i alone.
bool FetchSlice(QoTRptStyle* style, QoTRptSection* sec, QoTUtSampleWindow& w, int64_t i,
                QoErr& err) {
  w.first = i * gSliceRows;
  w.used = 0;
  ++gCounts.fetches;
  QoUtIntervalSetSampleWindow(&w);
  const bool fetched = Fetch(style, sec, err);
  QoUtIntervalSetSampleWindow(nullptr);
  return fetched;
}

// One walk over the slices of a section: each slice fetched and looked at, and held to the
// shape of the slices before it.
class SliceWalk {
 public:
  SliceWalk(QoTRptStyle* style, QoTRptSection* sec)
      : style_(style), sec_(sec), w_(SliceWindow(sec)) {}
  // 1: slice i fetched, of a shape slices can take; 0: not of that shape; 2: the first fetch
  // cut no sampling, so the section's whole data is in place; -1: a pass failed (err).
  int32_t Next(int64_t i, QoErr& err) {
    if (!FetchSlice(style_, sec_, w_, i, err)) return -1;
    s_ = Look(sec_, w_);
    parts_.clear();
    if (i == 0 && !w_.used) return 2;
    if (!s_.ok || !w_.used || s_.rows > gSliceRows) return 0;
    if (i == 0) labelWidths_ = s_.labelWidths;
    if (labelWidths_ != s_.labelWidths) return 0;
    // a slice that holds no rows between others (its pieces' rows all passed by)
    if (!s_.any) return i > 0 ? 1 : 0;
    if (holding_.empty()) holding_ = s_.holding;
    if (holding_ != s_.holding || !track_.Follow(s_.of, parts_)) return 0;
    // after the rows of the slice before; at the time it ended only where a piece touching its
    // last begins
    if (begun_ && (s_.first < last_ || (s_.first == last_ && !parts_.front().begins))) return 0;
    last_ = s_.last;
    begun_ = true;
    return 1;
  }
  // Whether slice i was the last: the samples of every piece the providers sampled are in.
  bool End(int64_t i) const { return (i + 1) * gSliceRows >= w_.Total(); }
  const Slice& Got() const { return s_; }
  const std::vector<QoTRptSlicePiece>& Parts() const { return parts_; }
  const QoTUtSampleWindow& Window() const { return w_; }

 private:
  QoTRptStyle* style_;
  QoTRptSection* sec_;
  QoTUtSampleWindow w_;
  Slice s_;
  PieceTrack track_;
  std::vector<QoTRptSlicePiece> parts_;
  std::vector<int32_t> labelWidths_;
  std::vector<bool> holding_;
  double last_ = 0;
  bool begun_ = false;
};

bool Cancelled(QoWord progress, double percent, const char* msg) {
  if (!progress || progress == static_cast<QoWord>(-1)) return false;
  QoErr state = 0;
  QoRptProgressUpdate(percent, msg, progress, state);
  return state == QO_RPT_ERR_CANCELLED;
}

// The data of a section's slices as the first walk fetched and converted them, kept in a
// temporary file for the second: each value is asked of its provider and turned into its text
// once. A slice's record holds, element by element, what the writer reads of its data: the
// label width, type and unit the fetch left on the element, and of each piece its label, unit,
// times (once for the elements of a piece that share them) and texts.
class SliceSpool {
 public:
  SliceSpool() = default;
  SliceSpool(const SliceSpool&) = delete;
  SliceSpool& operator=(const SliceSpool&) = delete;
  ~SliceSpool() {
    if (file_) std::fclose(file_);
    if (!path_.empty()) {
      std::remove(path_.c_str());
      pyx::platform::forgetTempFile(path_);  // gone: not one for the clean-up at exit
    }
  }
  // False when no temporary file could be made: the second walk then fetches again.
  bool Open() {
    if (pyx::platform::makeTempFile(pyx::platform::tempDir(), path_) != 0) return false;
    file_ = std::fopen(path_.c_str(), "w+b");
    return good_ = file_ != nullptr;
  }
  bool Good() const { return good_; }
  // The slice's data after the slices before.
  void Put(QoTRptSection* sec) {
    if (!good_) return;
    record_.clear();
    record_.resize(sizeof(uint64_t));
    shared_.clear();
    EachElement(sec, [&](QoTRptElement* el) {
      const int32_t pieces = el->Data ? el->Data->count : -1;
      Int(el->LabelWidth);
      Int(el->DataType);
      Int(el->UnitType);
      Int(pieces);
      for (int32_t p = 0; p < pieces; ++p) PutPiece(At<QoTRptElemData>(el->Data, p), p);
    });
    const uint64_t size = record_.size() - sizeof(uint64_t);
    std::memcpy(record_.data(), &size, sizeof size);
    if (std::fwrite(record_.data(), 1, record_.size(), file_) != record_.size()) good_ = false;
  }
  // Reading from the first slice on; false when the file cannot be read back.
  bool Rewind() {
    if (good_ && std::fflush(file_) != 0) good_ = false;
    if (good_) std::rewind(file_);
    return good_;
  }
  // The next slice's data in place of the elements' own; false when it cannot be read.
  bool Get(QoTRptSection* sec) {
    uint64_t size = 0;
    if (!good_ || std::fread(&size, sizeof size, 1, file_) != 1) return good_ = false;
    record_.resize(size);
    if (size && std::fread(record_.data(), 1, size, file_) != size) return good_ = false;
    at_ = 0;
    ClearData(sec);
    shared_.clear();
    EachElement(sec, [&](QoTRptElement* el) {
      if (!good_) return;
      el->LabelWidth = Int();
      el->DataType = Int();
      el->UnitType = Int();
      const int32_t pieces = Int();
      if (pieces < 0 || !good_) return;
      QoErr e = 0;
      el->Data = QoUtListCreate(QoRptElemDataFreeText, nullptr, QO_LIST_APPEND, e);
      for (int32_t p = 0; p < pieces && good_ && el->Data; ++p)
        if (QoTRptElemData* d = GetPiece(p)) QoUtListAddEntry(d, el->Data, e);
    });
    return good_ && at_ == record_.size();
  }
  size_t Buffered() const { return record_.capacity() + shared_.capacity() * sizeof(void*); }

 private:
  enum : int32_t { kLabel = 1, kTimes = 2, kSharedTimes = 4, kTexts = 8, kUnit = 16 };
  void Bytes(const void* p, size_t n) { record_.append(static_cast<const char*>(p), n); }
  void Int(int32_t v) { Bytes(&v, sizeof v); }
  int32_t Int() {
    int32_t v = 0;
    Take(&v, sizeof v);
    return v;
  }
  void Take(void* p, size_t n) {
    if (!good_ || n > record_.size() - at_) {
      good_ = false;
      return;
    }
    std::memcpy(p, record_.data() + at_, n);
    at_ += n;
  }
  // the times of piece p of an element before, or null
  const QoTRptElemData* Shared(int32_t p) const {
    return static_cast<size_t>(p) < shared_.size() ? shared_[static_cast<size_t>(p)] : nullptr;
  }
  void Share(int32_t p, const QoTRptElemData* d) {
    if (shared_.size() <= static_cast<size_t>(p)) shared_.resize(static_cast<size_t>(p) + 1);
    shared_[static_cast<size_t>(p)] = d;
  }
  void PutPiece(const QoTRptElemData* d, int32_t p) {
    const QoTRptElemData* same = Shared(p);
    const bool shared = d->indepValues && same && same->count == d->count &&
                        std::equal(d->indepValues, d->indepValues + d->count, same->indepValues);
    const int32_t flags = (d->label ? kLabel : 0) | (d->indepValues ? kTimes : 0) |
                          (shared ? kSharedTimes : 0) | (d->texts ? kTexts : 0) |
                          (d->unitTypeOverride ? kUnit : 0);
    Int(d->count);
    Int(flags);
    if (d->unitTypeOverride) Int(*d->unitTypeOverride);
    if (d->label) {
      const auto n = static_cast<int32_t>(std::strlen(d->label));
      Int(n);
      Bytes(d->label, static_cast<size_t>(n));
    }
    if (d->indepValues && !shared) {
      Bytes(d->indepValues, sizeof(double) * static_cast<size_t>(d->count));
      Share(p, d);
    }
    if (d->texts) {
      const size_t before = record_.size();
      Bytes(&before, sizeof before);  // the block's size, set below
      for (int32_t j = 0; j < d->count; ++j) {
        const char* t = d->texts[j] ? d->texts[j] : "";
        Bytes(t, std::strlen(t) + 1);
      }
      const uint64_t n = record_.size() - before - sizeof before;
      std::memcpy(record_.data() + before, &n, sizeof n);
    }
  }
  QoTRptElemData* GetPiece(int32_t p) {
    QoErr e = 0;
    const int32_t count = Int();
    const int32_t flags = Int();
    if (!good_ || count < 1) return good_ = false, nullptr;
    auto* d = QoMMemNew<QoTRptElemData>(e);
    if (!d) return good_ = false, nullptr;
    d->count = count;
    auto fail = [&]() -> QoTRptElemData* {
      QoErr fe = 0;
      QoRptElemDataFreeText(d, fe);
      good_ = false;
      return nullptr;
    };
    if (flags & kUnit) {
      d->unitTypeOverride = QoMMemNew<int32_t>(e);
      if (!d->unitTypeOverride) return fail();
      *d->unitTypeOverride = Int();
    }
    if (flags & kLabel) {
      const int32_t n = Int();
      if (!good_ || n < 0 || static_cast<size_t>(n) > record_.size() - at_) return fail();
      d->label = QoDbNewText(std::string(record_.data() + at_, static_cast<size_t>(n)), e);
      at_ += static_cast<size_t>(n);
    }
    if (flags & kTimes) {
      const size_t bytes = sizeof(double) * static_cast<size_t>(count);
      d->indepValues =
          static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(count), sizeof(double), e));
      if (!d->indepValues) return fail();
      if (flags & kSharedTimes) {
        const QoTRptElemData* same = Shared(p);
        if (!same || same->count != count) return fail();
        std::memcpy(d->indepValues, same->indepValues, bytes);
      } else {
        Take(d->indepValues, bytes);
        Share(p, d);
      }
    }
    if (flags & kTexts) {
      uint64_t n = 0;
      Take(&n, sizeof n);
      // a NUL after each text, the last byte among them
      if (!good_ || n < static_cast<uint64_t>(count) || n > record_.size() - at_ ||
          record_[at_ + n - 1] != 0)
        return fail();
      d->texts = static_cast<char**>(QoMMemAlloc(static_cast<size_t>(count), sizeof(char*), e));
      d->textBlock = static_cast<char*>(QoMMemAllocNoZero(static_cast<size_t>(n), 1, e));
      if (!d->texts || !d->textBlock) return fail();
      std::memcpy(d->textBlock, record_.data() + at_, static_cast<size_t>(n));
      at_ += static_cast<size_t>(n);
      const char* const end = d->textBlock + n;
      char* t = d->textBlock;
      for (int32_t j = 0; j < count; ++j) {
        if (t >= end) return fail();
        d->texts[j] = t;
        t += std::strlen(t) + 1;
      }
      if (t != end) return fail();
    }
    return good_ ? d : fail();
  }
  std::string path_, record_;
  FILE* file_ = nullptr;
  bool good_ = false;
  size_t at_ = 0;
  std::vector<const QoTRptElemData*> shared_;
};

// What the first walk found of a slice: what the second writes it by.
struct SliceShape {
  bool any = false;
  int64_t rows = 0;
  std::vector<QoTRptSlicePiece> parts;
};

// One sliced section, both walks. 1: written; 0: not of a shape slices can take (nothing of
// it written); 2: its first fetch cut no sampling, so the section's whole data is in place, to
// be written as a whole section without asking its providers again; -1: failed with err.
int32_t SlicedSection(const char* path, QoTRptStyle* style, QoTRptSection* sec, QoTRptText* text,
                      Sink& sink, QoWord progress, int64_t& rowsOut, QoErr& err) {
  // the first walk: the widths, the slices and their shape, the rows of each piece
  std::vector<int64_t> rows;
  QoTRptGivenStats given;
  Stats stats(sec, style);
  SliceSpool spool;
  if (!gSpoolOff) spool.Open();
  std::vector<SliceShape> shapes;
  {
    SliceWalk walk(style, sec);
    for (int64_t i = 0;; ++i) {
      const int32_t r = walk.Next(i, err);
      gCounts.peakBytes =
          std::max(gCounts.peakBytes, DataBytes(sec) + sink.Buffered() + stats.Bytes());
      if (r != 1) return r;
      if (!stats.Take(sec, walk.Parts())) return 0;
      const std::vector<QoTRptSlicePiece>& parts = walk.Parts();
      for (size_t p = 0; p < parts.size(); ++p) {
        const auto k = static_cast<size_t>(parts[p].piece - 1);
        if (given.pieceRows.size() <= k) given.pieceRows.resize(k + 1, 0);
        if (given.pieceEnds.size() <= k) given.pieceEnds.resize(k + 1, 0);
        given.pieceRows[k] += walk.Got().pieceRows[p];
        given.pieceEnds[k] = i;
      }
      rows.push_back(walk.Got().rows);
      spool.Put(sec);
      if (spool.Good()) shapes.push_back({walk.Got().any, walk.Got().rows, parts});
      gCounts.peakBytes = std::max(
          gCounts.peakBytes, DataBytes(sec) + sink.Buffered() + stats.Bytes() + spool.Buffered());
      if (walk.End(i)) break;
      if (Cancelled(progress, 50.0 * static_cast<double>(i + 1) / static_cast<double>(i + 2),
                    "Measuring the rows..."))
        return err = QO_RPT_ERR_CANCELLED, -1;
    }
  }
  // the second: the rows written, the statistics of each piece after its last rows and those
  // over them all after the last slice
  given.pieces = static_cast<int32_t>(given.pieceRows.size());
  if (stats.Any()) stats.Give(given, SpanOf(sec));
  // the slices' data from the spool as the first walk made them, or (without one) fetched again
  const bool spooled = spool.Good() && shapes.size() == rows.size() && spool.Rewind();
  SliceWalk walk(style, sec);
  for (size_t i = 0; i < rows.size(); ++i) {
    SliceShape again;
    if (spooled) {
      if (!spool.Get(sec)) return 0;
      ++gCounts.spooledSlices;
    } else {
      const int32_t r = walk.Next(static_cast<int64_t>(i), err);
      if (r != 1) return r < 0 ? r : 0;
      again = {walk.Got().any, walk.Got().rows, walk.Parts()};
    }
    const SliceShape& s = spooled ? shapes[i] : again;
    if (s.rows != rows[i]) return 0;
    QoErr we = 0;
    if (s.any) {
      given.last = i + 1 == rows.size();
      given.slice = static_cast<int64_t>(i);
      const GivenScope scope(stats.Any() ? &given : nullptr);
      QoRptWriteSectionPart(path, text, sec, 1, style->ServiceRequests, "    ", 0, i == 0 ? 1 : 0,
                            we, &s.parts);
    }
    gCounts.peakBytes =
        std::max(gCounts.peakBytes, DataBytes(sec) + LineBytes(text) + sink.Buffered() +
                                        stats.Bytes() + spool.Buffered());
    sink.Drain(text);
    rowsOut += s.rows;
    ++gCounts.slices;
    char msg[64];
    std::snprintf(msg, sizeof msg, "Writing slice %zu of %zu...", i + 1, rows.size());
    if (Cancelled(progress,
                  50.0 + 50.0 * static_cast<double>(i + 1) / static_cast<double>(rows.size()), msg))
      return err = QO_RPT_ERR_CANCELLED, -1;
  }
  ClearData(sec);
  return 1;
}

// A section whose rows may go to the delimited lines in slices: sampled over one given
// interval at a given step (the lines carry no statistics).
bool SliceableRows(const QoTRptSection* sec) {
  return Sampled(sec) && Count(sec->Intervals) == 1 && sec->Granularity;
}

// Lines kept in a temporary file as they come, each its length (4 bytes) and its bytes, and
// read back in order once all are in.
class SpooledLines final : public QoTRmtReplyLines {
 public:
  bool Open() {
    if (pyx::platform::makeTempFile(pyx::platform::tempDir(), path_) != 0) return false;
    file_ = std::fopen(path_.c_str(), "w+b");
    return file_ != nullptr;
  }
  ~SpooledLines() override {
    if (file_) std::fclose(file_);
    if (!path_.empty()) {
      std::remove(path_.c_str());
      pyx::platform::forgetTempFile(path_);  // gone: not one for the clean-up at exit
    }
  }
  SpooledLines() = default;
  SpooledLines(const SpooledLines&) = delete;
  SpooledLines& operator=(const SpooledLines&) = delete;
  void Add(std::string_view line) {
    const auto n = static_cast<uint32_t>(line.size());
    char len[4];
    std::memcpy(len, &n, sizeof len);
    buffer_.append(len, sizeof len);
    buffer_.append(line);
    ++count_;
    longest_ = std::max(longest_, line.size());
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // Everything written and the file read from its start: false when it could not be.
  bool Finish() {
    Flush();
    if (!good_ || std::fflush(file_) != 0) return false;
    std::rewind(file_);
    return true;
  }
  size_t Buffered() const { return buffer_.capacity(); }
  int32_t Count() const override {
    return static_cast<int32_t>(std::min<int64_t>(count_, INT32_MAX));
  }
  size_t Longest() const override { return longest_; }
  bool Next(std::string& line) override {
    if (read_ >= count_ || !good_) return false;
    char len[4];
    uint32_t n = 0;
    if (std::fread(len, 1, sizeof len, file_) != sizeof len) return good_ = false;
    std::memcpy(&n, len, sizeof n);
    line.resize(n);
    if (n && std::fread(line.data(), 1, n, file_) != n) return good_ = false;
    ++read_;
    return true;
  }
  bool Intact() const override { return good_ && read_ == count_; }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    if (good_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      good_ = false;
    buffer_.clear();
  }
  std::string path_, buffer_;
  FILE* file_ = nullptr;
  int64_t count_ = 0, read_ = 0;
  size_t longest_ = 0;
  bool good_ = true;
};

// The lines of a list, read from it in order.
class ListedLines final : public QoTRmtReplyLines {
 public:
  explicit ListedLines(QoTList* lines) : lines_(lines) {
    for (int32_t i = 0; i < ::Count(lines_); ++i)
      if (const char* t = At<char>(lines_, i)) longest_ = std::max(longest_, std::strlen(t));
  }
  ~ListedLines() override {
    QoErr e = 0;
    if (lines_) QoUtListDelete(lines_, e);
  }
  ListedLines(const ListedLines&) = delete;
  ListedLines& operator=(const ListedLines&) = delete;
  int32_t Count() const override { return ::Count(lines_); }
  size_t Longest() const override { return longest_; }
  bool Next(std::string& line) override {
    if (next_ >= ::Count(lines_)) return false;
    const char* t = At<char>(lines_, next_++);
    line.assign(t ? t : "");
    return true;
  }
  bool Intact() const override { return true; }

 private:
  QoTList* lines_;
  int32_t next_ = 0;
  size_t longest_ = 0;
};

}  // namespace

QoTRmtReplyLines* QoRptListLines(QoTList* lines) { return new ListedLines(lines); }

QoTRmtReplyLines* QoRptLinesStreamed(const char* path, QoTRptStyle* style, QoErr& err) {
  err = 0;
  gCounts = {};
  if (!path || !style || gSliceRows <= 0) return nullptr;
  bool any = false;
  for (int32_t s = 0; s < Count(style->Sections); ++s)
    any = any || SliceableRows(At<QoTRptSection>(style->Sections, s));
  if (!any) return nullptr;
  auto spool = std::make_unique<SpooledLines>();
  if (!spool->Open()) return nullptr;  // the whole build holds them instead
  QoTRptDelimited out(path, style, nullptr, [&](std::string_view l) { spool->Add(l); });
  if (out.OptionsError()) return nullptr;  // the whole build says why
  const QoRptProgressScope shown("Creating Report");
  const QoWord progress = shown.handle;
  out.Begin();
  bool data = false;
  const int32_t n = Count(style->Sections);
  // nothing of a report that cannot go in slices after all is kept: the whole build takes it
  auto whole = [&](bool failed) -> QoTRmtReplyLines* {
    for (int32_t k = 0; k < n; ++k) ClearData(At<QoTRptSection>(style->Sections, k));
    QoErr e = 0;
    QoRptClearElementData(style, e);
    if (failed && !err) err = QO_RPT_ERR_MISSING;
    if (!failed) err = 0;
    return nullptr;
  };
  for (int32_t s = 0; s < n; ++s) {
    auto* sec = At<QoTRptSection>(style->Sections, s);
    if (!SliceableRows(sec)) {
      if (!Fetch(style, sec, err)) return whole(true);
      EachElement(sec, [&](QoTRptElement* el) { data = data || Count(el->Data) > 0; });
      out.Section(sec, true, true);
      gCounts.peakBytes = std::max(gCounts.peakBytes, DataBytes(sec) + spool->Buffered());
      ClearData(sec);
      continue;
    }
    SliceWalk walk(style, sec);
    for (int64_t i = 0;; ++i) {
      const int32_t r = walk.Next(i, err);
      if (r < 0) return whole(true);
      if (r == 2) {
        // the fetch cut no sampling: the section's whole data is in place (sets of a chain's
        // strands, times of their own), written whole and not asked of its providers again
        EachElement(sec, [&](QoTRptElement* el) { data = data || Count(el->Data) > 0; });
        out.Section(sec, true, true);
        gCounts.peakBytes = std::max(gCounts.peakBytes, DataBytes(sec) + spool->Buffered());
        break;
      }
      if (r == 0) return whole(false);
      const Slice& sl = walk.Got();
      const bool end = walk.End(i);
      data = data || sl.any;
      // the first slice holds rows; the last ends the section
      if (sl.any || end) out.Section(sec, i == 0, end);
      gCounts.peakBytes = std::max(gCounts.peakBytes, DataBytes(sec) + spool->Buffered());
      ++gCounts.slices;
      const QoTUtSampleWindow& w = walk.Window();
      if (sl.any && w.stop > w.start &&
          Cancelled(progress, std::min(100.0, 100.0 * (sl.last - w.start) / (w.stop - w.start)),
                    "Writing the lines...")) {
        err = QO_RPT_ERR_CANCELLED;
        return whole(true);
      }
      if (end) break;
    }
    ClearData(sec);
  }
  if (!data || !spool->Finish()) return whole(false);
  return spool.release();
}

void QoRptStreamSetSliceRowsForTest(int64_t rows) { gSliceRows = rows > 0 ? rows : kSliceRows; }
void QoRptStreamDisableForTest(bool off) { gSliceRows = off ? 0 : kSliceRows; }
void QoRptStreamSpoolOffForTest(bool off) { gSpoolOff = off; }
const QoTRptStreamCounts& QoRptStreamCountsOfLast() { return gCounts; }

int32_t QoRptSaveStreamed(const char* path, QoTRptStyle* style, const char* fileName, QoErr& err) {
  err = 0;
  gCounts = {};
  if (!path || !style || !fileName || !*fileName || gSliceRows <= 0) return 0;
  // a post-processor of the built report is handed the whole text
  if (QoTRptPostProc* pp = QoRptStyleGetPostProc(style, QO_RPT_DEST_REPORT);
      pp && pp->Use && pp->ScriptName && *pp->ScriptName)
    return 0;
  bool any = false;
  for (int32_t s = 0; s < Count(style->Sections); ++s)
    any = any || Sliceable(At<QoTRptSection>(style->Sections, s));
  if (!any) return 0;
  Sink sink;
  if (!sink.Open(fileName, style->Date != 0)) return 0;  // the whole build says why
  const QoRptProgressScope shown("Creating Report");
  const QoWord progress = shown.handle;
  QoTRptText* text = QoRptTextNew(0, 0, err);
  if (!text) return 0;
  struct FreeText {
    QoTRptText* t;
    ~FreeText() {
      QoErr e = 0;
      if (t->pages) QoUtListDelete(t->pages, e);
      QoRptTextFree(t, e);
    }
  } freeText{text};
  QoRptWriteHeader(path, style, text, err);
  sink.Take(text);
  bool data = false;
  const int32_t n = Count(style->Sections);
  for (int32_t s = 0; s < n; ++s) {
    auto* sec = At<QoTRptSection>(style->Sections, s);
    QoRptWriteSectionPreamble(sec, text);
    int64_t rows = 0;
    int32_t r = 0;
    if (Sliceable(sec)) {
      r = SlicedSection(path, style, sec, text, sink, progress, rows, err);
      data = data || rows > 0;
    }
    if (!Sliceable(sec) || r == 2) {
      // a section fetched whole already is written from what it holds
      if (r != 2) r = Fetch(style, sec, err) ? 1 : -1;
      if (r > 0) {
        r = 1;
        EachElement(sec, [&](QoTRptElement* el) { data = data || Count(el->Data) > 0; });
        QoErr we = 0;
        QoRptWriteSection(path, text, sec, 1, style->ServiceRequests, "    ", 0, we);
        gCounts.peakBytes =
            std::max(gCounts.peakBytes, DataBytes(sec) + LineBytes(text) + sink.Buffered());
        ClearData(sec);
      }
    }
    if (r <= 0) {
      // nothing is written; a failure (posted by the pass that failed, or the cancel) is the
      // answer, as the whole build's would be; else the whole build takes the report
      sink.Abandon();
      QoErr e = 0;
      for (int32_t k = 0; k < n; ++k) ClearData(At<QoTRptSection>(style->Sections, k));
      QoRptClearElementData(style, e);
      if (r < 0) {
        if (!err) err = QO_RPT_ERR_MISSING;
        return 1;
      }
      err = 0;
      return 0;
    }
    if (s + 1 < n) {
      QoErr e = 0;
      QoRptTextAddLine(text, QoDbNewText("", e), e);
      QoRptTextAddLine(text, QoDbNewText("", e), e);
    }
    sink.Drain(text);
  }
  if (!data) {
    // no element got a value: the whole build answers as it does for that
    sink.Abandon();
    QoErr e = 0;
    QoRptClearElementData(style, e);
    return 0;
  }
  const int rc = sink.Commit(text->width);
  QoErr e = 0;
  QoMMemFree(style->ReportText, e);
  style->ReportText = nullptr;
  if (style->EngineList) QoUtListDelete(style->EngineList, e);
  style->EngineList = text->pages;
  text->pages = nullptr;
  if (rc) {
    err = rc == pyx::platform::kErrNotRegularFile ? QO_RPT_ERR_NOT_FOUND : static_cast<QoErr>(rc);
    const std::string why =
        std::string("the report could not be saved: ") + pyx::platform::saveErrorText(rc);
    QoUtErrorPost(err, kSource, __LINE__, fileName, why.c_str());
    return 1;
  }
  QoErr pe = 0;
  QoRptRunPostProcessor(style, QO_RPT_DEST_SAVE, fileName, 0, pe);
  return 1;
}
