/*
 * Keeps the tracking-data file rows of a scenario and runs the formatting on them, for the sheet
 * and for the RUNTDF command. Rows are copied out of the scenario, edited apart from it and
 * written back by QoODTrkApply or by the run itself. Since a run replaces the scenario's file list
 * and summary before it knows whether it will succeed, callers take a snapshot with QoODTrkTake
 * first and call QoODTrkRestore afterwards. Taking a new snapshot after a success is what makes
 * the change permanent.
 */
#include "addons/od/QoScODTrkRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addons/od/QoODRead.h"
#include "addons/od/QoScODRun.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"

namespace {

// Row n must hold code n, because QoODTrkFormatName uses the code as an index while the other
// lookups search the rows.
constexpr QoTODTrkFormat kFormats[4] = {
    {0, "PCE Data             ", "PCE Data", "PCE"},
    {1, "GEODYN Binary        ", "GEODYN Binary", "GEODYN"},
    {2, "GEOS-C Card Image    ", "GEOS-C Card Image", "GEOSC"},
    {3, "TARNEX Bin. Met. Trk.", "TARNEX Bin. Met. Trk.", "BINMET"},
};
// The format last set or last looked up by code; QoODTrkFormatCode falls back on it when a text
// matches no row.
int32_t g_current = 0;

void Busy(const char* path, const char* message) {
  QoErr e = 0;
  if (path) ExecFirst(path, QO_UPLOCAL, message, 0, e);
}

bool Readable(const std::string& path) {
  int32_t kind = 0;
  return !path.empty() && QoUtFileIsReadable(path.c_str(), &kind) == 1;
}

// No files give a null pointer, not an empty list; QoODTrkRestore has to make up for that
// difference.
QoTList* FileList(const std::vector<std::pair<std::string, int32_t>>& files) {
  if (files.empty()) return nullptr;
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoODTrkFileFree, QoUtListCmpPtr, 1, e);
  for (const auto& [name, format] : files) {
    auto* f = static_cast<QoTODTrkFile*>(QoMMemAlloc(1, sizeof(QoTODTrkFile), e));
    if (!f) break;
    f->name = QoODNewText(name);
    f->format = format;
    QoUtListAddEntry(f, l, e);
  }
  return l;
}

// The pointer is cleared after the delete, so dropping twice does no harm.
void DropFiles(QoTODScenario* sc) {
  QoErr e = 0;
  if (sc->trkFiles) QoUtListDelete(sc->trkFiles, e);
  sc->trkFiles = nullptr;
}

QoTODIdNode* CopyIds(const QoTODIdNode* n) {
  QoTODIdNode* head = nullptr;
  QoTODIdNode** tail = &head;
  QoErr e = 0;
  for (; n; n = n->next) {
    auto* c = static_cast<QoTODIdNode*>(QoMMemAlloc(1, sizeof(QoTODIdNode), e));
    if (!c) break;
    c->value = n->value;
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  return head;
}

}  // namespace

const QoTODTrkFormat* QoODTrkFormats() { return kFormats; }
int32_t QoODTrkFormatCode(const std::string& column) {
  for (const QoTODTrkFormat& f : kFormats)
    if (column == f.column) return f.code;
  return g_current;
}
// Looking up a name also changes the current format, and a code outside 0 to 3 counts as 0.
const char* QoODTrkFormatName(int32_t code) {
  if (code < 0 || code > 3) code = 0;
  g_current = code;
  return kFormats[code].column;
}
int32_t QoODTrkCurrentFormat() { return g_current; }
void QoODTrkSetCurrentFormat(int32_t code) { g_current = code >= 0 && code <= 3 ? code : 0; }
// The word may be in either case: geodyn gives 1. An unknown word gives -1 and not the current
// format, so the caller can reject it.
int32_t QoODTrkFormatByKeyword(const std::string& word) {
  for (const QoTODTrkFormat& f : kFormats)
    if (QoODUpper(word) == f.keyword) return f.code;
  return -1;
}

// The names are copied into strings, so the rows stay usable after the scenario's list has been
// deleted, which QoODRunTDF and QoODTrkApply rely on.
QoTODTrkRows QoODTrkRowsOf(const QoTODScenario* sc) {
  QoTODTrkRows r;
  if (!sc) return r;
  QoErr e = 0;
  for (int32_t i = 1, n = sc->trkFiles ? QoUtListNumEntries(sc->trkFiles, e) : 0; i <= n; ++i) {
    auto* f = static_cast<QoTODTrkFile*>(QoUtListGetNthEntry(i, sc->trkFiles, e));
    if (f) r.files.emplace_back(f->name ? f->name : "", f->format);
  }
  r.minTime = sc->minTimeBtPasses;
  return r;
}

void QoODTrkApply(QoTODScenario* sc, const QoTODTrkRows& rows) {
  if (!sc) return;
  DropFiles(sc);
  sc->trkFiles = FileList(rows.files);
  // Truncation drops the fraction: 90.7 is stored as 90.
  sc->minTimeBtPasses = int32_t(std::trunc(rows.minTime));
}

QoTODTrkSumm* QoODTrkSummCopy(const QoTODTrkSumm* s) {
  if (!s) return nullptr;
  QoErr e = 0;
  auto* c = static_cast<QoTODTrkSumm*>(QoMMemAlloc(1, sizeof(QoTODTrkSumm), e));
  if (!c) return nullptr;
  // This copies the list heads too, so all four are replaced below; otherwise both summaries would
  // own and free the same nodes.
  std::memcpy(c, s, sizeof *c);
  c->satellites = CopyIds(s->satellites);
  c->stations = CopyIds(s->stations);
  c->measurements = CopyIds(s->measurements);
  c->elements = nullptr;
  QoTODTrkBlock** tail = &c->elements;
  for (const QoTODTrkBlock* el = s->elements; el; el = el->next) {
    auto* x = static_cast<QoTODTrkBlock*>(QoMMemAlloc(1, sizeof(QoTODTrkBlock), e));
    if (!x) break;
    std::memcpy(x, el, sizeof *x);
    x->next = nullptr;
    *tail = x;
    tail = &x->next;
  }
  return c;
}

QoTODTrkSnapshot::~QoTODTrkSnapshot() { QoODTrkSummFree(summ); }

void QoODTrkTake(const QoTODScenario* sc, QoTODTrkSnapshot& s) {
  QoODTrkSummFree(s.summ);
  s.summ = nullptr;
  const QoTODTrkRows rows = QoODTrkRowsOf(sc);
  s.files = rows.files;
  // Tells a scenario without a list from one with an empty list, since files is empty for both.
  s.hadFiles = sc && sc->trkFiles;
  s.summ = sc ? QoODTrkSummCopy(sc->trkSumm) : nullptr;
  s.minTime = sc ? sc->minTimeBtPasses : 0;
  s.restore = false;
}

// The scenario is changed only if a run set restore. Its summary then moves from the snapshot to
// the scenario, and s.summ is cleared so that the free at the end does not hit it. In either case
// the snapshot is used up afterwards.
void QoODTrkRestore(QoTODScenario* sc, QoTODTrkSnapshot& s) {
  if (sc && s.restore) {
    DropFiles(sc);
    sc->trkFiles = s.hadFiles ? FileList(s.files) : nullptr;
    if (s.hadFiles && !sc->trkFiles) {
      QoErr e = 0;
      sc->trkFiles = QoUtListCreate(QoODTrkFileFree, QoUtListCmpPtr, 1, e);
    }
    QoODTrkSummFree(sc->trkSumm);
    sc->trkSumm = s.summ;
    s.summ = nullptr;
    sc->minTimeBtPasses = s.minTime;
  }
  QoODTrkSummFree(s.summ);
  s.summ = nullptr;
  s.files.clear();
  s.restore = false;
}

void QoODRunTDF(const char* scenarioPath, QoTODScenario* sc, const QoTODTrkRows& rows,
                QoTODTrkSnapshot& snap, QoTODError* result) {
  if (!result) return;
  if (!sc) return QoODSetError(result, QO_OD_NULL_RECORD, "Error: no orbit-determination settings");
  std::vector<std::string> lines;
  // Each exit that has lines to show goes through here, so the busy state is ended as well.
  // Outside interactive use, lines with no code set are reported as -1.
  auto finish = [&] {
    Busy(scenarioPath, "SetNotBusy");
    if (lines.empty()) return;
    if (result->interactive) return QoODShowMessage(lines);
    QoODReportLines(result, result->code ? result->code : -1, lines);
  };
  Busy(scenarioPath, "SetBusy");
  if (!QoODCheckDatabaseFiles(sc, true, lines)) return finish();
  if (QoScODScratchDir(sc)[0] == 0) {
    lines = {"KELM Scratch Directory is not set.", "Please check the Pyx Run Control File."};
    return finish();
  }
  if (!sc->kelmDir || !*sc->kelmDir) {
    lines = {"KELM Directory is not set.", "Please check the Pyx Run Control File."};
    return finish();
  }
  // from here on the record changes: closing the sheet without Apply puts it back
  snap.restore = true;
  DropFiles(sc);
  QoODTrkSummFree(sc->trkSumm);
  sc->trkSumm = nullptr;
  // The old list is already gone at this point, so after an unreadable file the scenario has no
  // files until the snapshot is restored.
  for (const auto& f : rows.files)
    if (!Readable(f.first)) {
      lines = {"The Tracking Data File is not valid:", f.first};
      return finish();
    }
  sc->trkFiles = FileList(rows.files);
  sc->minTimeBtPasses = int32_t(std::trunc(rows.minTime));
  QoTODTdfRun run;
  int32_t e = 0;
  KELMXPMakeTDFRun(scenarioPath, sc, &run, &e);
  if (e) {
    KELMXPFreeTDFRun(&run);
    lines = {"Unknown error occurred when", "initializing the TDF run"};
    return finish();
  }
  QoODPostBanner();
  QoErr ae = 0;
  sc->trkSumm = static_cast<QoTODTrkSumm*>(QoMMemAlloc(1, sizeof(QoTODTrkSumm), ae));
  if (!sc->trkSumm) {
    KELMXPFreeTDFRun(&run);
    lines = {"Error: Memory allocation failed"};
    return finish();
  }
  KELMXPProduceTrkSumm(&run, sc->trkSumm, result);
  KELMXPFreeTDFRun(&run);
  // The error text is already in result, so this path presents it and does not go through finish,
  // which would report lines.
  if (result->code) {
    Busy(scenarioPath, "SetNotBusy");
    QoODPresentError(result);
    return;
  }
  if (sc->messages) lines = {"TDF completed successfully!", "Press report button to view results"};
  finish();
}

QoWord QoScODRunTDFIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTODScenario*>(data);
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTODError& result = *QoScODIpcAnswer(sc, "RUNTDF");
  result.interactive = 0;
  if (!sc) {
    err = QoErr(result.code);
    return reinterpret_cast<QoWord>(&result);
  }
  const int32_t messages = sc->messages;
  // The rows start with the scenario's present files, so a command adds to them unless it says
  // REPLACE.
  QoTODTrkRows rows = QoODTrkRowsOf(sc);
  QoTODTrkSnapshot snap;
  QoODTrkTake(sc, snap);
  std::vector<std::string> words;
  {
    const std::string text = m && m->args ? m->args : "";
    for (size_t at = 0; at < text.size();) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      size_t end = at;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
      if (end > at) words.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  std::string invalid;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string w = QoODUpper(words[i]);
    if (w == "RUNTDF" || w == "ADD") continue;
    if (w == "PASSBREAK") {
      if (i + 1 >= words.size()) break;
      char* end = nullptr;
      const double v = std::strtod(words[++i].c_str(), &end);
      // The whole word must be a number between 0 and 99999, both excluded: 90 is taken, 90x is
      // not and the old value stays. The word is used up either way.
      if (end != words[i].c_str() && !*end && v > 0 && v < 99999) rows.minTime = v;
    } else if (w == "REPLACE") {
      // Position counts: this also drops files named earlier in the same command.
      rows.files.clear();
    } else if (Readable(words[i])) {
      if (i + 1 >= words.size()) break;
      const std::string& file = words[i];
      const std::string& kw = words[++i];
      const int32_t code = QoODTrkFormatByKeyword(kw);
      if (code < 0) {
        // The loop goes on after a bad format, so the answer lists all of them; the code set here
        // keeps the run from starting.
        result.code = -1;
        invalid += "Invalid file format: " + kw + "\n";
        continue;
      }
      bool found = false;
      // A file that is already in the rows only gets the new format, so it is not formatted twice.
      for (auto& f : rows.files)
        if (f.first == file) f.second = code, found = true;
      if (!found) rows.files.emplace_back(file, code);
    }
  }
  // The success message would pass through finish as lines and turn a good run into code -1, so
  // messages are off until the end.
  sc->messages = 0;
  if (!invalid.empty()) {
    std::snprintf(result.text, sizeof result.text, "%s", invalid.c_str());
  } else if (rows.files.empty()) {
    result.code = -1;
    std::snprintf(result.text, sizeof result.text, "\nNo tracking data files selected\n");
  }
  if (result.code == 0) {
    QoODRunTDF(path, sc, rows, snap, &result);
    if (result.code == 0) {
      QoODTrkApply(sc, rows);
      // The new snapshot has restore off, so the restore below leaves the finished run in place
      // and just frees the copy.
      QoODTrkTake(sc, snap);
    }
  }
  QoODTrkRestore(sc, snap);
  sc->messages = messages;
  err = QoErr(result.code);
  return reinterpret_cast<QoWord>(&result);
}
