// The tracking-data formatting run: the run's description from the scenario's settings,
// the batches of tdf, the merge, and the readers of tdf's run and summary files.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/engine/QoODCards.h"
#include "addons/od/engine/QoODEngine.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "platform/PxConfig.h"

namespace {

// An empty dir gives the bare name, and a dir that already ends in a slash gets no second one.
std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void Fail(QoTODError* err, int32_t code, const std::string& text) { QoODSetError(err, code, text); }

// The source is cut to N - 1 characters so that the terminator always fits in the field.
template <size_t N>
void CopyText(char (&dst)[N], const char* src) {
  const size_t n = std::min(N - 1, std::strlen(src));
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

std::string ThreeLines(const char* what, const std::string& file, const std::string& dir) {
  return std::string(what) + "\nFile: " + file + "\nPath: " + dir;
}

// An edit's measurement code as the engine's cards carry it: the codes of the measurement
// table and of the page vocabulary stay; another code selects every type.
int32_t EditCode(int32_t code) {
  if (QoODFindMeasurementType(code) >= 0) return code;
  // Codes 15, 16 and 23 to 38 can pass only through the table lookup above; when the table lacks
  // them they become 0.
  if ((code >= 1 && code <= 14) || (code >= 17 && code <= 22) || (code >= 39 && code <= 60))
    return code;
  return 0;
}

// Appends at the tail, so the list keeps the order in which values were first met. Zero and values
// already present are dropped without an error. When the walk ends, at points to the null link to
// fill, which is head itself for an empty list, so both cases share one store.
void AddNode(QoTODIdNode** head, int32_t value, QoTODError* err, const char* list) {
  if (!head || value == 0) return;
  QoTODIdNode** at = head;
  for (; *at; at = &(*at)->next)
    if ((*at)->value == value) return;
  QoErr e = 0;
  auto* n = static_cast<QoTODIdNode*>(QoMMemAlloc(1, sizeof(QoTODIdNode), e));
  if (!n) {
    Fail(err, QO_OD_NO_MEMORY,
         std::string(list) + (*head ? " allocating new element" : " allocating first element"));
    return;
  }
  n->value = value;
  n->next = nullptr;
  *at = n;
}

// The run file: the table after the word "STA" and the normal end "NORMAL EXIT".
bool ReadRunFile(FILE* f, QoTODTrkSumm* summ, QoTODError* err) {
  // Reads the file word by word. A word other than STA or NORMAL drops the rest of its line, so a
  // marker further along such a line is not seen. err->code must be 0 on entry, because a code
  // left there from before ends the table as a failure.
  bool normal = false;
  char w[512];
  auto skipLine = [&] {
    for (int c; (c = std::fgetc(f)) != EOF && c != '\n';) {
    }
  };
  while (std::fscanf(f, "%511s", w) == 1) {
    const std::string word = w;
    if (word == "STA") {
      // The first call drops the rest of the STA line, the second the whole line below it; the
      // number rows follow.
      skipLine();
      skipLine();
      for (int rows = 1;; ++rows) {
        int a[8];
        int got = 0;
        while (got < 8 && std::fscanf(f, "%d", &a[got]) == 1) ++got;
        // Fewer than eight integers means that the table is over. The numbers of the partial row
        // are discarded, and the text that stopped the scan is left for the outer loop to read as
        // words.
        if (got < 8) break;
        // Columns one to three are station ids, four to six satellite ids and seven a measurement
        // code; the eighth is read to stay in step with the rows but is not stored.
        for (int i = 0; i < 3; ++i) AddToIDList(&summ->stations, a[i], err);
        for (int i = 3; i < 6; ++i) AddToIDList(&summ->satellites, a[i], err);
        AddToMeasList(&summ->measurements, a[6], err);
        // This false is not the false of a missing normal end, so the caller has to look at
        // err->code before the return value.
        if (err->code) return false;
        if (rows % 5 == 0) skipLine();
      }
      continue;
    }
    if (word == "NORMAL") {
      if (std::fscanf(f, "%511s", w) == 1 && std::string(w) == "EXIT") normal = true;
      continue;
    }
    skipLine();
  }
  return normal;
}

// Each number packs its fields in pairs of digits: date 850712 gives 12, 7 and 85, and time 134530
// gives 13, 45 and 30.0.
QoTODCardDate DateOf(long date, long time) {
  return QoODMakeCardDate(int32_t(date % 100), int32_t(date / 100 % 100), int32_t(date / 10000),
                          int32_t(time / 10000), int32_t(time / 100 % 100), double(time % 100));
}

// The summary file: after the first word "NO.", a line per pass. base numbers the elements
// on across batches; first and last tell whether any data line was read.
void ReadSummaryFile(FILE* f, QoTODTrkSumm* summ, int32_t& base, bool& any, QoTODError* err) {
  char w[512];
  bool found = false;
  while (!found && std::fscanf(f, "%511s", w) == 1) found = std::string(w) == "NO.";
  // Without the heading word there is nothing to read; base and any keep their values, so the next
  // batch still numbers on correctly.
  if (!found) return;
  auto skipLine = [&] {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
    return c != EOF;
  };
  skipLine();
  // Starts at the end of the list left by earlier batches, so their elements are kept and the new
  // ones follow them.
  QoTODTrkBlock** tail = &summ->elements;
  while (*tail) tail = &(*tail)->next;
  int32_t last = base;
  for (;;) {
    // Column one is taken on its own as a print control character, as in Fortran listings, and is
    // not part of the pass number.
    const int cc = std::fgetc(f);
    if (cc == EOF) break;
    if (cc == '\n') continue;
    if (cc == '1') {
      bool more = true;
      // A 1 in column one begins a new page. Seven skips drop the rest of this line and the six
      // lines after it, which takes the reader past the page heading.
      for (int i = 0; i < 7 && more; ++i) more = skipLine();
      if (!more) break;
      continue;
    }
    long v[15];
    char word[128];
    // The sixth field is text, so it goes to word and v[5] is never set; do not read it. If fewer
    // than fifteen fields convert, the line where the scan stopped is dropped and reading goes on.
    const int n = std::fscanf(f, "%ld%ld%ld%ld%ld%127s%ld%ld%ld%ld%ld%ld%ld%ld%ld", &v[0], &v[1],
                              &v[2], &v[3], &v[4], word, &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                              &v[12], &v[13], &v[14]);
    if (n != 15) {
      if (!skipLine()) break;
      continue;
    }
    skipLine();
    // a pass is numbered from 1 on, and the numbers go on across the batches: a number
    // outside that is no pass line
    if (v[0] < 1 || v[0] > INT32_MAX - static_cast<int64_t>(v[0] == 1 ? last : base)) continue;
    // Numbering that restarts at 1 continues from the last element. With passes 1 to 4 stored and
    // base 0, the next 1 sets base to 4 and becomes element 5, and the 2 after it element 6.
    if (v[0] == 1) base = last;
    QoErr e = 0;
    auto* el = static_cast<QoTODTrkBlock*>(QoMMemAlloc(1, sizeof(QoTODTrkBlock), e));
    if (!el) {
      Fail(err, QO_OD_NO_MEMORY,
           summ->elements ? "KELMXPProduceTrkSumm allocating next tracking data list element"
                          : "KELMXPProduceTrkSumm allocating first tracking data list element");
      return;
    }
    std::memset(el, 0, sizeof *el);
    el->number = int32_t(v[0]) + base;
    last = el->number;
    // v[8] has a field of its own, v[6] becomes values[0] and v[9] to v[14] become values[1] to
    // values[6]. v[7] and word are read but not kept.
    el->ninth = int32_t(v[8]);
    char t[40];
    QoODFormatCardDate(DateOf(v[1], v[2]), t);
    CopyText(el->start, t);
    QoODFormatCardDate(DateOf(v[3], v[4]), t);
    CopyText(el->stop, t);
    el->values[0] = int32_t(v[6]);
    for (int i = 0; i < 6; ++i) el->values[1 + i] = int32_t(v[9 + i]);
    *tail = el;
    tail = &el->next;
    any = true;
  }
  // Hands the last number used to the caller, so that the next batch's file numbers on from there.
  base = last;
}

}  // namespace

bool QoScODReadTdfRunFile(FILE* f, QoTODTrkSumm* summ, QoTODError* err) {
  return ReadRunFile(f, summ, err);
}
void QoScODReadTdfSummary(FILE* f, QoTODTrkSumm* summ, int32_t& base, bool& any, QoTODError* err) {
  ReadSummaryFile(f, summ, base, any, err);
}

void AddToIDList(QoTODIdNode** head, int32_t value, QoTODError* err) {
  AddNode(head, value, err, "AddToIDList");
}
void AddToMeasList(QoTODIdNode** head, int32_t value, QoTODError* err) {
  AddNode(head, value, err, "AddToMeasList");
}

// Overwrites run completely, so nothing survives from earlier use. error may be null; a missing
// scenario or run is reported through it and leaves run untouched.
void KELMXPMakeTDFRun(const char* scenarioPath, QoTODScenario* sc, QoTODTdfRun* run,
                      int32_t* error) {
  if (error) *error = 0;
  if (!sc || !run) {
    if (error) *error = QO_OD_NULL_RECORD;
    return;
  }
  *run = QoTODTdfRun{};
  run->scratchDir = QoScODScratchDir(sc);
  run->kelmDir = sc->kelmDir ? sc->kelmDir : "";
  run->fluxFile = sc->fluxFile ? sc->fluxFile : "";
  QoErr e = 0;
  // Indexed by the scenario's format code: 0 becomes 5, 1 becomes 0, 2 becomes 3 and 3 becomes 7.
  // A code outside 0 to 3 is passed on unchanged.
  static const int32_t kEngineFormat[4] = {5, 0, 3, 7};
  for (int32_t i = 1, n = sc->trkFiles ? QoUtListNumEntries(sc->trkFiles, e) : 0; i <= n; ++i) {
    auto* f = static_cast<QoTODTrkFile*>(QoUtListGetNthEntry(i, sc->trkFiles, e));
    if (!f) continue;
    const int32_t code = f->format >= 0 && f->format <= 3 ? kEngineFormat[f->format] : f->format;
    run->files.emplace_back(f->name ? f->name : "", code);
  }
  run->passGap = sc->minTimeBtPasses;
  for (int32_t i = 1, n = sc->edits ? QoUtListNumEntries(sc->edits, e) : 0; i <= n; ++i) {
    auto* ed = static_cast<QoTODTrkEdit*>(QoUtListGetNthEntry(i, sc->edits, e));
    if (!ed) continue;
    QoTODTdfEdit t{};
    t.del = ed->kind != 0;
    t.station = ed->facility ? QoODGetFacTrackingId(scenarioPath, ed->facility) : 0;
    t.satellite = ed->vehicle ? QoODGetSatTrackingId(scenarioPath, ed->vehicle) : 0;
    t.measurement = EditCode(ed->measType);
    // an edit without a window holds at every time, not at the scenario epoch alone
    t.window = ed->start != 0.0 || ed->stop != 0.0;
    // One nonzero end is enough to make a window, and then both ends are converted, a zero one
    // included.
    if (t.window) {
      QoODCardDateOfEpSec(ed->start, &t.start);
      QoODCardDateOfEpSec(ed->stop, &t.stop);
    }
    run->edits.push_back(t);
  }
  run->sizes[0] = sc->tdMaxObs;
  run->sizes[1] = sc->tdMaxPB;
  run->sizes[2] = sc->tdMaxMB;
  run->sizes[3] = sc->tdMaxDR;
}

void KELMXPFreeTDFRun(QoTODTdfRun* run) {
  if (run) *run = QoTODTdfRun{};
}

// Each round of the loop formats up to six files, and a last round that finds none left does the
// merge. Eight files count as (8 + 5) / 6 = 2 batches: round one takes six, round two takes two,
// round three merges. On a failure the function returns at once, and summ keeps what was read
// before it; the caller still owns and frees it.
void KELMXPProduceTrkSumm(QoTODTdfRun* run, QoTODTrkSumm* summ, QoTODError* err) {
  if (!err) return;
  err->code = 0;
  err->text[0] = 0;
  if (!run || !summ) return Fail(err, QO_OD_NULL_RECORD, "Error: no formatting run to make");
  const std::string S = run->scratchDir;
  const std::string R = run->runFile.empty() ? Join(S, "KELM_TDF_RunFile.txt") : run->runFile;
  const std::string U =
      run->summaryFile.empty() ? Join(S, "KELM_TDF_TrkSumFile.txt") : run->summaryFile;
  const std::string stem = Join(S, "KELM_TDF.b");
  // merge_df takes so many batch files: refuse a run whose files would not all be merged
  const size_t batches = (run->files.size() + 5) / 6;
  if (batches > size_t(QO_OD_MAX_BATCHES))
    return Fail(err, QO_OD_CREATE_FILE,
                "Error: Too many tracking data files: " + std::to_string(run->files.size()) +
                    " make " + std::to_string(batches) + " batches\nof six, and at most " +
                    std::to_string(QO_OD_MAX_BATCHES) + " batches can be merged; nothing was run");
  std::vector<std::string> batchFiles;
  int32_t base = 0;
  bool any = false;
  size_t next = 0;
  for (int32_t b = 0;;) {
    FILE* list = QoODCreateScratchFile(S, "filist.df");
    if (!list)
      return Fail(
          err, 101,
          "Error: Cannot create TDF file list in scratch directory\nFile: filist.df\nScratch "
          "Dir: " +
              S +
              "\nCheck write permission, available disk space, and the\nsetting of KELM Scratch "
              "Dir on the Scenario KELM-Database tab");
    // A list line is a two-digit unit number followed directly by a path. Unit 05 is the card file
    // and 06 the run file; the data files, the batch output and the summary are added further down
    // under 31 to 36, 41 and 90.
    std::fprintf(list, "02%s\n05%s\n06%s\n21%s\n", run->fluxFile.c_str(),
                 Join(S, "KELM_InputCards_TDF.txt").c_str(), R.c_str(),
                 Join(S, "KELM_TDF_ScratFile.tmp").c_str());
    int why = 0;
    // Opening the run file for writing and closing it again empties it, so a NORMAL EXIT from the
    // previous batch cannot be taken for this one's. That batch's file has already been read by
    // now.
    FILE* rf = pyx::platform::openWriteTarget(R, "wb", why);
    if (!rf) {
      std::fclose(list);
      return Fail(err, 103,
                  ThreeLines("Error: Cannot create TDF run file", "KELM_TDF_RunFile.txt", S));
    }
    std::fclose(rf);
    QoODNoteScratchFile(S, "KELM_TDF_RunFile.txt");
    FILE* cards = QoODCreateScratchFile(S, "KELM_InputCards_TDF.txt");
    if (!cards) {
      std::fclose(list);
      return Fail(
          err, 102,
          ThreeLines("Error: Cannot create TDF input card file", "KELM_InputCards_TDF.txt", S));
    }
    QoODCardPass(cards, run->passGap);
    QoODCardMaxObs(cards, run->sizes[0], run->sizes[1], run->sizes[2], run->sizes[3]);
    int32_t inBatch = 0;
    // next is not reset between rounds, so it carries on through the file list, while unit starts
    // again at 31 for each batch.
    for (int32_t unit = 31; unit <= 36 && next < run->files.size(); ++unit, ++next, ++inBatch) {
      std::fprintf(list, "%2d%s\n", unit, run->files[next].first.c_str());
      QoODCardDataTdf(cards, unit, run->files[next].second);
      // The edits are repeated inside every file's group of cards, before its end card. With no
      // edits, one SELECT card with zero ids and no window stands in their place.
      if (run->edits.empty()) QoODCardEdit(cards, "SELECT", 0, 0, 0, nullptr, nullptr);
      for (const QoTODTdfEdit& ed : run->edits)
        QoODCardEdit(cards, ed.del ? "DELETE" : "SELECT", ed.station, ed.measurement, ed.satellite,
                     ed.window ? &ed.start : nullptr, ed.window ? &ed.stop : nullptr);
      QoODCardEndDat(cards);
    }
    QoODCardEndAll(cards);
    std::fclose(cards);
    ++b;
    // b was raised just before, so the batch files are numbered from b1.
    const std::string batch = stem + std::to_string(b);
    std::fprintf(list, "41%s\n90%s\n", batch.c_str(), U.c_str());
    std::fclose(list);
    if (inBatch > 0) {
      batchFiles.push_back(batch);
      QoODNoteScratchFile(S, "KELM_TDF.b" + std::to_string(b));
      QoODNoteScratchFile(S, "KELM_TDF_TrkSumFile.txt");
      QoODRunTdf(S.c_str(), err);
      if (err->code) return QoODPresentError(err);
      FILE* r = std::fopen(R.c_str(), "rb");
      if (!r)
        return Fail(err, 103,
                    ThreeLines("Error: Cannot open TDF run file", "KELM_TDF_RunFile.txt", S));
      // err->code is tested before normal, because a failed allocation also makes the reader
      // return false and its message must not be replaced by the one below.
      const bool normal = ReadRunFile(r, summ, err);
      std::fclose(r);
      if (err->code) return;
      if (!normal)
        return Fail(err, 105,
                    ThreeLines("Error: TDF run failed. Check run file", "KELM_TDF_RunFile.txt", S));
      FILE* u = std::fopen(U.c_str(), "rb");
      if (!u)
        return Fail(
            err, 104,
            ThreeLines("Error: Cannot open TDF summary file", "KELM_TDF_TrkSumFile.txt", S));
      ReadSummaryFile(u, summ, base, any, err);
      std::fclose(u);
      if (err->code) return;
      continue;
    }
    FILE* m = QoODCreateScratchFile(S, "merge_df.in");
    if (!m)
      return Fail(err, 108, ThreeLines("Error: Cannot create Merge file list", "merge_df.in", S));
    // One quoted path per line, in the order in which the batches were made.
    for (const std::string& f : batchFiles) std::fprintf(m, "\"%s\"\n", f.c_str());
    std::fclose(m);
    QoODNoteScratchFile(S, "merged.df");
    QoODRunMerge(S.c_str(), err);
    if (err->code) return QoODPresentError(err);
    break;
  }
  // any is set by the first pass line stored from a batch, so runs that ended normally but
  // selected nothing still end as an error here.
  if (!any) return Fail(err, 105, "Error: TDF run failed.\nNo tracking data selected");
  // The start values lie far outside the data on the opposite side, so the first date that parses
  // replaces them. A pass whose text does not parse leaves the limits alone.
  QoTODCardDate earliest = QoODMakeCardDate(8, 7, 2112, 0, 0, 0.0),
                latest = QoODMakeCardDate(8, 7, 1492, 0, 0, 0.0);
  for (QoTODTrkBlock* el = summ->elements; el; el = el->next) {
    QoTODCardDate s{}, t{};
    if (QoODParseCardDate(el->start, &s) && QoODCardDateLater(earliest, s)) earliest = s;
    if (QoODParseCardDate(el->stop, &t) && QoODCardDateLater(t, latest)) latest = t;
  }
  char text[40];
  QoODFormatCardDate(earliest, text);
  CopyText(summ->earliest, text);
  QoODFormatCardDate(latest, text);
  CopyText(summ->latest, text);
}

// All calls share one static record, which is cleared each time. The pointer stays valid after the
// command returns, but the next call overwrites the answer.
QoTODError* QoScODIpcAnswer(const QoTODScenario* sc, const char* command) {
  static QoTODError answer;
  answer = QoTODError{};
  if (!sc)
    QoODSetError(&answer, QO_OD_NULL_RECORD,
                 std::string(command) + ": the scenario has no orbit-determination settings");
  return &answer;
}

void QoScODIpcTrim(QoTODError* err) {
  // the texts of a run say what failed, from their first line on
  const char* t = err->text;
  while (*t == '\n') ++t;
  // The two ranges overlap, hence memmove; the extra byte carries the terminator along.
  std::memmove(err->text, t, std::strlen(t) + 1);
}
