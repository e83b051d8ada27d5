#include "remote/QoIvRmtMsg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoPl.h"
#include "platform/PxCpus.h"
#include "platform/PxWorkers.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }
void Upper(char* t) {
  for (; t && *t; ++t) *t = static_cast<char>(std::toupper(static_cast<unsigned char>(*t)));
}
std::vector<std::string> Words(const char* t) { return QoRmtArgWords(t); }
void Send(const char* path, int32_t dir, const char* msg, QoWord arg = 0) {
  QoErr e = 0;
  ExecFirst(path, dir, msg, arg, e);
}
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string s = p ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

using AccessRequest = QoTRmtAccessRequest;
using FormatRequest = QoTRmtFormatRequest;
using ListingRequest = QoTRmtListingRequest;

// The setters take the flag itself as their argument. An access that has no display record
// shows nothing, so "off" already holds there: only an "on" makes the record (the setters
// refuse an "off" without one).
void ShowFlags(const char* accessPath, bool line, bool hilite, bool iv) {
  QoErr e = 0;
  const auto* rec = reinterpret_cast<const QoTIvAccess*>(QoUtGetInstData(accessPath, e));
  auto set = [&](const char* msg, bool on) {
    if (on || (rec && rec->gfx)) Send(accessPath, QO_LOCAL, msg, on ? 1 : 0);
  };
  set("SetLineShowFlag", line);
  set("SetHiliteShowFlag", hilite);
  set("SetIvShowFlag", iv);
}

// The paths of the accesses AllAccess answers (texts or records, as the list holds).
std::string EntryPath(void* entry) {
  if (!entry) return {};
  return static_cast<const char*>(entry);
}

}  // namespace

int32_t QoIvRmtMsgTruth(const char* word) {
  if (!word || !*word) return 0;
  std::string w = word;
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string("YESTRUEON").find(w) != std::string::npos ? 1 : 0;
}

bool QoIvRmtMsgTruthWord(const char* word) {
  if (!word || !*word) return false;
  std::string w = word;
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // 0 has always read as off; 1 would read as off too, and is refused rather than taken so
  return std::string("YESTRUEON").find(w) != std::string::npos ||
         std::string("NOFALSEOFF").find(w) != std::string::npos || w == "0";
}

namespace {

// The three show words of an access's graphics: a word that reads neither as on nor as off is
// refused naming it, before anything is computed.
bool ShowWords(const char* command, const std::vector<std::string>& w, size_t from) {
  static const char* const kWhat[] = {"line", "highlight", "intervals"};
  for (size_t i = 0; i < 3; ++i)
    if (!QoIvRmtMsgTruthWord(w[from + i].c_str())) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "%s refused '%s': the %s word is ON, YES or TRUE, or OFF, NO or FALSE",
                     command, w[from + i].c_str(), kWhat[i]);
      return false;
    }
  return true;
}

}  // namespace

namespace {

constexpr int32_t kEpochSeconds = 300;

// Appends a date of an interval text; in the Gregorian units a day below 10 lines up with the
// two-digit days.
void AppendDate(std::string& t, const char* date, int32_t fmt) {
  t += ' ';
  if ((fmt == 304 || fmt == 305) && date[0] && date[0] != ' ' && (date[1] == ' ' || !date[1]))
    t += ' ';
  t += date;
}

// The interval text of the access, each date written into its buffer by `date`: 1 made, 0 no
// intervals, -1 a date that `date` could not write (nothing is made).
template <class Date>
int32_t IntervalLine(const QoTIvAccess* a, int32_t fmt, const Date& date, std::string& t) {
  if (!a || !a->intervals) return 0;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(a->intervals, e);
  if (n <= 0) return 0;
  t = std::to_string(n) + " ";
  char out[256];
  for (int32_t i = 1; i <= n; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, a->intervals, e));
    if (!iv) continue;
    for (double v : {iv->start, iv->stop}) {
      out[0] = 0;
      if (!date(v, out)) return -1;
      AppendDate(t, out, fmt);
    }
  }
  t += '\n';
  return 1;
}

// The converter's road: a date it cannot write is posted by the converter, and the text is
// not made (-1), `failed` its code and `end` the date.
int32_t ConverterLine(const QoTIvAccess* a, int32_t fmt, std::string& t, QoErr& failed,
                      double* end = nullptr) {
  failed = 0;
  return IntervalLine(
      a, fmt,
      [fmt, &failed, end](double v, char* out) {
        if (end) *end = v;
        QoErr de = 0;
        if (std::isfinite(v)) {
          // the epoch seconds as the reader of their shortest exact text would take them
          QoUtUnitsConvertBase(v, kEpochSeconds, out, fmt, de);
        } else {
          char in[64];
          std::snprintf(in, sizeof in, "%.17g", v);
          QoUtDateConvert(in, kEpochSeconds, out, fmt, de);
        }
        failed = de;
        return de == 0;
      },
      t);
}

// After the converter said why it could not write an interval end: the access and the date.
void PostUnwritten(QoErr code, const QoTIvAccess* a, double end) {
  char date[QO_UT_TEXT_SIZE] = "";
  QoErr ue = 0;
  if (std::isfinite(end)) QoUtUnitsConvertBase(end, kEpochSeconds, date, 305, ue);
  if (!std::isfinite(end) || ue || !*date) std::snprintf(date, sizeof date, "%.17g", end);
  const std::string why = std::string("the interval end ") + date +
                          " (UTC) cannot be written in the connection's date unit";
  // the access named by its two ends, as the reply's lines name it
  const std::string pair = "the access of " + PathOf(a->fromData) + " to " + PathOf(a->toData);
  QoUtErrorPost(code, __FILE__, __LINE__, pair.c_str(), why.c_str());
}

// The date writers that read nothing but the value and the leap seconds, and post nothing
// when they succeed: they may write on the worker threads.
bool PureDateWriter(QoTUtBaseToTextFn w) {
  return w && (w == QoUtDateToTextUTCG || w == QoUtDateToTextUTCJ || w == QoUtDateToTextUTCJ4);
}

// Below this many accesses the texts are written on the main thread alone.
constexpr size_t kFewAccesses = 16;
constexpr int32_t kAccessesPerJob = 8;
constexpr double kJ2000 = 2451545.0;

// The interval texts of the accesses (1 made, 0 no intervals, -1 a date the converter could not
// write, in `made`). With a writer that may run beside the main thread they are written on the
// workers, each date as the converter writes it; any the workers could not write is written
// again on the main thread by the converter, which posts what failed; `failed` is the code of
// its first failure.
void IntervalLines(const std::vector<const QoTIvAccess*>& accesses, int32_t fmt,
                   std::vector<std::string>& texts, std::vector<int32_t>& made, QoErr& failed) {
  failed = 0;
  const size_t n = accesses.size();
  texts.assign(n, std::string());
  made.assign(n, -1);
  QoTRmtFormatCounts& counts = QoIvRmtMsgFormatCounts();
  const QoTUtBaseToTextFn writer = QoUtUnitsBaseWriter(kEpochSeconds, fmt);
  const int32_t threads = n >= kFewAccesses && PureDateWriter(writer) ? PxWorkerCount(256) : 1;
  if (threads > 1) {
    const auto direct = [writer](double v, char* out) {
      QoErr de = 0;
      if (!std::isfinite(v)) return false;
      writer(&v, out, de);
      return de == 0;
    };
    // a leap-second table filled on first use is filled here, on the main thread
    QoErr le = 0;
    QoUtDateGetDeltaAT(kJ2000, le);
    const auto jobs = static_cast<int32_t>((n + kAccessesPerJob - 1) / kAccessesPerJob);
    PxWorkers workers(threads);
    counts.threads = workers.Count();
    workers.Run(jobs, [&](int32_t job, int32_t) {
      const size_t from = static_cast<size_t>(job) * kAccessesPerJob;
      for (size_t i = from; i < n && i < from + kAccessesPerJob; ++i)
        made[i] = IntervalLine(accesses[i], fmt, direct, texts[i]);
    });
  }
  for (size_t i = 0; i < n; ++i) {
    if (made[i] >= 0) {
      ++counts.onWorkers;
      continue;
    }
    ++counts.onMain;
    QoErr de = 0;
    double end = 0;
    made[i] = ConverterLine(accesses[i], fmt, texts[i], de, &end);
    if (de && !failed) {
      failed = de;
      PostUnwritten(de, accesses[i], end);
    }
  }
}

}  // namespace

QoTRmtFormatCounts& QoIvRmtMsgFormatCounts() {
  static QoTRmtFormatCounts c;
  return c;
}

char* QoIvRmtMsgIntervalText(QoWord accessData, const QoTUnitsRec* units, QoErr& err) {
  err = 0;
  std::string t;
  double end = 0;
  const auto* a = reinterpret_cast<const QoTIvAccess*>(accessData);
  if (ConverterLine(a, units ? units->dateUnit : 305, t, err, &end) <= 0) {
    if (err) PostUnwritten(err, a, end);
    return nullptr;
  }
  return QoUtFileNewText(t.c_str());
}

char* QoIvRmtMsgAccessReply(const char* path, char* args, int32_t kind, const QoTUnitsRec* units,
                            QoErr& err) {
  err = 0;
  std::vector<std::string> w = Words(args);
  if (w.empty()) {
    err = -1;
    return nullptr;
  }
  QoErr e = 0;
  char* full = QoUtRmtMsgResolvePath(path, w[0].c_str(), e);
  std::string target = full ? full : (w[0][0] == '/' ? w[0] : "");
  if (full) QoMMemFree(full, e);
  if (target.empty()) {
    err = -1;
    return nullptr;
  }
  const bool flags = w.size() > 1;
  if (flags && w.size() < 4) {
    err = -1;
    return nullptr;
  }
  if (flags && !ShowWords(kind == 100 ? "ACCESS" : "AER", w, 1)) {
    err = -1;
    return nullptr;
  }
  QoErr ge = 0;
  if (!QoUtGetInstData(target.c_str(), ge) || ge) {
    // the one cause worth naming: the rest is the access's own to post
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_ERR_NO_PATH, "no object %s to compute access to",
                   w[0].c_str());
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  ge = 0;
  // in ordered stages, as every other caller computes an access: the constraints that need a
  // fine step are searched only inside the windows the cheap ones leave
  QoTIvAccess* a = QoIvGetAccess(path, target.c_str(), nullptr, 1, 0, 1, ge);
  if (ge && ge != QO_ERR_NAME_TAKEN) {
    err = ge;
    return nullptr;
  }
  std::string reply;
  if (kind == 100) {
    QoErr ie = 0;
    char* iv = QoIvRmtMsgIntervalText(W(a), units, ie);
    // a date the converter could not write (it says why) is no "NoAccesses"
    if (ie) {
      err = ie;
      return nullptr;
    }
    reply = std::string(path) + " " + target + " " + (iv ? iv : "NoAccesses");
    if (iv) QoMMemFree(iv, e);
  } else {
    if (!a) {
      err = -1;
      return nullptr;
    }
    std::string accessPath = PathOf(W(a));
    struct {
      const char* style;
      QoWord a, b, c, d, f;
    } req{"AER", 0, 4, 0, 0, 0};
    QoErr re = 0;
    auto* lines = reinterpret_cast<QoTList*>(
        ExecFirst(accessPath.c_str(), QO_LOCAL, "CreateRptIPC", W(&req), re));
    if (re || !lines) {
      err = re ? re : -1;
      if (lines) QoUtListDelete(lines, e);
      return nullptr;
    }
    reply = std::string(path) + " " + target + " ";
    const int32_t n = QoUtListNumEntries(lines, e);
    if (n > 1) {
      for (int32_t i = 2; i <= n; ++i) {
        auto* l = static_cast<const char*>(QoUtListGetNthEntry(i, lines, e));
        if (!l) {
          err = -1;
          break;
        }
        std::string s = l;
        for (char& c : s)
          if (c == ',') c = ' ';
        reply += s + "\n";
      }
      if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    } else {
      reply += "NoAccesses\n";
    }
    QoUtListDelete(lines, e);
    if (err) return nullptr;
  }
  if (flags && a) {
    std::string accessPath = PathOf(W(a));
    ShowFlags(accessPath.c_str(), QoIvRmtMsgTruth(w[1].c_str()), QoIvRmtMsgTruth(w[2].c_str()),
              QoIvRmtMsgTruth(w[3].c_str()));
    Send(path, QO_UPLOCAL, "UpdateGfx");
  }
  return QoUtFileNewText(reply.c_str());
}

QoTList* QoRmtSortedTextList(QoErr& err) {
  return QoUtListCreate(
      [](void* t, QoErr& e) {
        e = 0;
        if (t) QoMMemFree(t, e);
      },
      [](const void* a, const void* b) {
        return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
      },
      4, err);
}

void QoIvRmtMsgAllAccess(const char* path, QoTRmtMsg* m) {
  QoErr e = 0;
  m->status = QO_RMT_OK;
  Send(path, QO_UPLOCAL, "SetBusy");
  std::vector<std::string> w = Words(m->args);
  std::string word = w.empty() ? "" : w[0];
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!word.empty() && word.rfind("ELIMDUPS", 0) != 0) {
    m->status = QO_RMT_FAIL;
  } else {
    AccessRequest req{nullptr, 1, word.empty() ? 0 : 1, 1};
    QoErr ae = 0;
    ExecFirst(path, QO_LOCAL, "AllAccess", W(&req), ae);
    if (ae) {
      m->status = QO_RMT_FAIL;
    } else {
      FormatRequest f{req.result, m->units};
      QoErr fe = 0;
      auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "FormatAccess", W(&f), fe));
      if (fe || !list) {
        m->status = QO_RMT_FAIL;
        if (list) QoUtListDelete(list, fe);
      } else {
        m->replies = list;
      }
    }
    if (req.result) QoUtListDelete(req.result, e);
  }
  Send(path, QO_UPLOCAL, "SetNotBusy");
}

namespace {

// The accesses already made that reach the object at `path` (from it, to it, or to one of its
// children); of the scenario, every access. ACCESSGFX sets only what exists: computing the
// access of every pair to set a display flag made objects the user never asked for.
std::vector<std::string> ExistingAccesses(const char* path, bool scenario) {
  std::vector<std::string> out;
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
  if (!root) return out;
  const std::string slot = std::string(root) + "/Access";
  QoMMemFree(root, e);
  const std::string self = path, under = self + "/";
  auto reaches = [&](QoWord end) {
    const std::string p = PathOf(end);
    return !p.empty() && (p == self || p.compare(0, under.size(), under) == 0);
  };
  int32_t n = 0;
  QoErr ne = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, ne);
  for (int32_t i = 0; names && i < n; ++i) {
    const std::string access = slot + "/" + names[i];
    QoErr de = 0;
    const auto* rec = reinterpret_cast<const QoTIvAccess*>(QoUtGetInstData(access.c_str(), de));
    if (rec && (scenario || reaches(rec->fromData) || reaches(rec->toData))) out.push_back(access);
  }
  if (names) QoUtFreeNames(names, n);
  return out;
}

}  // namespace

void QoIvRmtMsgAccessGfx(const char* path, QoTRmtMsg* m) {
  QoErr e = 0;
  m->status = QO_RMT_OK;
  Send(path, QO_UPLOCAL, "SetBusy");
  std::vector<std::string> w = Words(m->args);
  if (w.size() < 3 || !ShowWords("ACCESSGFX", w, 0)) {
    m->status = QO_RMT_FAIL;
  } else {
    const bool line = QoIvRmtMsgTruth(w[0].c_str()), hilite = QoIvRmtMsgTruth(w[1].c_str()),
               iv = QoIvRmtMsgTruth(w[2].c_str());
    const char* cls = QoUtGetClassName(path, e);
    const bool scenario = cls && std::strcmp(cls, "Scenario") == 0;
    if (scenario) {
      // the scenario's display defaults, first: a display record an "on" makes below starts
      // from them, and so do the accesses made from now on
      QoErr fe = 0;
      auto* flags = reinterpret_cast<int32_t*>(ExecFirst(path, QO_UPLOCAL, "GetDspFlgs", 0, fe));
      if (flags && !fe) {
        flags[QO_DSP_ACCSHOWLINE] = line;
        flags[QO_DSP_ACCANIMHIGH] = hilite;
        flags[QO_DSP_ACCSTATHIGH] = iv;
      }
    }
    for (const std::string& access : ExistingAccesses(path, scenario))
      ShowFlags(access.c_str(), line, hilite, iv);
    Send(path, QO_UPLOCAL, "UpdateGfx");
  }
  Send(path, QO_UPLOCAL, "SetNotBusy");
}

namespace {

// ACCESS and AER: the intervals, or the az-el-range of them, to the object the words name.
void AccessOrAer(const char* path, QoWord, QoTRmtMsg* m) {
  QoErr e = 0;
  m->status = QO_RMT_OK;
  const bool access = std::strcmp(m->command, "ACCESS") == 0;
  if (access) Send(path, QO_UPLOCAL, "SetBusy");
  QoErr re = 0;
  char* r = QoIvRmtMsgAccessReply(path, m->args, access ? 100 : 101, m->units, re);
  if (re || !r) {
    m->status = QO_RMT_FAIL;
    if (r) QoMMemFree(r, e);
  } else {
    m->reply = r;
  }
  if (access) Send(path, QO_UPLOCAL, "SetNotBusy");
}

// The access commands every object with accesses takes.
const QoTRmtCmdRow<QoRmtCmdFn> kAccessCommands[] = {
    {"ACCESS", AccessOrAer},
    {"AER", AccessOrAer},
    {"ALLACCESS", [](const char* path, QoWord, QoTRmtMsg* m) { QoIvRmtMsgAllAccess(path, m); }},
    {"ACCESSGFX", [](const char* path, QoWord, QoTRmtMsg* m) { QoIvRmtMsgAccessGfx(path, m); }},
};

}  // namespace

QoWord QoIvRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  Upper(m->command);
  if (const auto* r = QoRmtFindCmd(kAccessCommands, m->command)) r->fn(path, data, m);
  return data;
}

QoWord QoIvRmtMsgFormatAccess(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* f = reinterpret_cast<const FormatRequest*>(arg);
  if (!f || !f->paths) {
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, __FILE__, __LINE__, 0, e);
    err = QO_IV_ERR_NULL_ARG;
    return 0;
  }
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  QoErr ce = 0;
  const bool accessClass = cls && QoIvIsAccessClass(cls, ce);
  QoTList* result = QoRmtSortedTextList(e);
  // an access listed again (a pair and its reverse) is the same text the other way round: its
  // intervals are written once
  struct Listed {
    QoWord data;
    size_t access;  // its text's index
  };
  std::vector<Listed> listed;
  std::vector<const QoTIvAccess*> accesses;
  std::unordered_map<std::string, size_t> index;
  const int32_t n = QoUtListNumEntries(f->paths, e);
  listed.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 1; i <= n; ++i) {
    std::string ap = EntryPath(QoUtListGetNthEntry(i, f->paths, e));
    QoErr de = 0;
    QoWord d = ap.empty() ? 0 : QoUtGetInstData(ap.c_str(), de);
    if (de || !d) continue;
    const auto at = index.emplace(std::move(ap), accesses.size()).first;
    if (at->second == accesses.size()) accesses.push_back(reinterpret_cast<const QoTIvAccess*>(d));
    listed.push_back({d, at->second});
  }
  std::vector<std::string> texts;
  std::vector<int32_t> made;
  QoErr failed = 0;
  IntervalLines(accesses, f->units ? f->units->dateUnit : 305, texts, made, failed);
  if (failed) {
    // an interval end the converter could not write (posted, with its cause): the reply would
    // hold an empty date
    err = failed;
    QoUtListDelete(result, e);
    return 0;
  }
  std::vector<bool> written(accesses.size(), false);
  for (const Listed& l : listed) {
    if (made[l.access] <= 0) continue;
    auto* a = reinterpret_cast<const QoTIvAccess*>(l.data);
    const bool again = written[l.access];
    written[l.access] = true;
    std::string first = PathOf(a->fromData), second = PathOf(a->toData);
    if (accessClass && second == path) std::swap(first, second);
    if (again) std::swap(first, second);
    const std::string line = first + " " + second + " " + texts[l.access];
    QoUtListAddEntry(QoUtFileNewText(line.c_str()), result, e);
  }
  return W(result);
}

QoWord QoIvRmtMsgGetAccesses(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<ListingRequest*>(arg);
  auto* a = reinterpret_cast<const QoTIvAccess*>(data);
  QoErr e = 0;
  if (!req || !a || !a->intervals || QoUtListNumEntries(a->intervals, e) <= 0) return 0;
  const std::string to = PathOf(a->toData);
  if (req->text) QoMMemFree(req->text, e);
  req->text = QoUtFileNewText(to.c_str());
  req->word = 0;
  if (!req->units)
    req->units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  char* iv = QoIvRmtMsgIntervalText(data, req->units, e);
  if (!iv) {
    // an end the date unit cannot write was posted with its cause: the listing fails
    if (e && !req->failed) req->failed = e;
    return 0;
  }
  std::string line = PathOf(a->fromData) + "  " + to + "  " + iv;
  QoMMemFree(iv, e);
  return W(QoUtFileNewText(line.c_str()));
}

namespace {

// ON, OFF or TOGGLE, by the word's beginning
void StarLabel(const char* path, QoWord data, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = Words(m->args);
  std::string word = w.empty() ? "" : w[0];
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto* st = reinterpret_cast<QoTStar*>(data);
  int32_t flag = -1;
  if (word.rfind("ON", 0) == 0 && !word.empty())
    flag = 1;
  else if (word.rfind("OFF", 0) == 0 && !word.empty())
    flag = 0;
  else if (word.rfind("TOGGLE", 0) == 0 && !word.empty())
    flag = st && st->gfx ? !st->gfx->showLabel : 1;
  if (flag < 0) {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Unrecognized parameter: %s for LABEL",
                   m->args ? m->args : "");
    return;
  }
  Send(path, QO_LOCAL, "SetLabelFlag", W(&flag));
  if (m->redraw) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
}

void StarSetConstraint(const char* path, QoWord, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTRmtCnstrCmd c{0, m->units, m->args};
  QoErr se = 0;
  ExecFirst(path, QO_LOCAL, "SetBscConstraintIPC", W(&c), se);
  if (se) {
    m->status = QO_RMT_FAIL;
    const char* t = m->args ? m->args : "";
    while (*t == ' ') ++t;
    QoRmtPostArgError(se, t, "SETCONSTRAINT");
  } else if (m->redraw) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
}

// The Star's command set.
const QoTRmtCmdRow<QoRmtCmdFn> kStarCommands[] = {
    {"LABEL", StarLabel, 5},
    {"RENAME", [](const char* path, QoWord, QoTRmtMsg* m) { QoRmtRename(path, m); }},
    {"SETCONSTRAINT", StarSetConstraint, 13},
};

}  // namespace

QoWord QoStRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  Upper(m->command);
  if (const auto* r = QoRmtFindCmd(kStarCommands, m->command)) r->fn(path, data, m);
  return data;
}

namespace {
const QoTMethod kCnstr[] = {{"RemoteMessage", QoIvRmtMsgRemoteMessage, 0},
                            {"FormatAccess", QoIvRmtMsgFormatAccess, 0}};
const QoTMethod kScen[] = {{"FormatAccess", QoIvRmtMsgFormatAccess, 0}};
const QoTMethod kAccess[] = {{"GetAccesses", QoIvRmtMsgGetAccesses, 0}};
const QoTMethod kStar[] = {{"RemoteMessage", QoStRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoIvRmtMsgConstraintMethods(int32_t* c) { return QoRmtMethodTable(kCnstr, c); }
const QoTMethod* QoIvRmtMsgScenarioMethods(int32_t* c) { return QoRmtMethodTable(kScen, c); }
const QoTMethod* QoIvRmtMsgAccessMethods(int32_t* c) { return QoRmtMethodTable(kAccess, c); }
const QoTMethod* QoStRmtMsgMethods(int32_t* c) { return QoRmtMethodTable(kStar, c); }
