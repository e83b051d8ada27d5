// The scenario's orbit-determination report providers: the tracking-data edits and the
// summary of the last formatting run, the results of the last orbit-determination run
// (residuals, residual summaries, estimates, convergence), the force-model files with the
// solar flux file's header, the observation sigmas and the engine's run printout.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoScOD.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

using qood::Is;

namespace {

// Turns the records that orbit-determination runs leave on the scenario into report rows, one
// provider function for each kind of report. A call gets the scenario as a plain word, casts it
// with Rec, walks the requested element names and adds one row of values for each; it answers 0
// when the scenario holds nothing to report. Providers with a single section build their rows in a
// qood::Interval, those with titled sections in a qood::Sets, and Release hands the result to the
// caller. They only read the scenario, so what they show is the state after the last pass.
// kMethods binds each provider to its name and element table, and QoScODDataPrvMethods gives that
// table out.
QoTODScenario* Rec(QoWord d) { return reinterpret_cast<QoTODScenario*>(d); }

// Copies a list's entry pointers into a vector so that the providers can index from 0, while the
// list itself counts from 1. The records still belong to the list and must not be freed or outlive
// it. A null list gives an empty vector, which the callers take as nothing to report.
template <class T>
std::vector<T*> Entries(QoTList* l) {
  std::vector<T*> out;
  QoErr e = 0;
  const int32_t n = l ? QoUtListNumEntries(l, e) : 0;
  out.reserve(size_t(n));
  for (int32_t i = 1; i <= n; ++i) out.push_back(static_cast<T*>(QoUtListGetNthEntry(i, l, e)));
  return out;
}

// A code that the table does not know has a negative index and reads "UNKNOWN". With zeroIsUnknown
// the table's first entry reads so too: the tracking summary passes true, while the edits pass
// false and show that entry's own name.
std::string TrkMeasName(int32_t code, bool zeroIsUnknown) {
  const int32_t i = QoODTrkMeasIndex(code);
  if (i < 0 || (zeroIsUnknown && i < 1)) return "UNKNOWN";
  return QoODTrkMeasTable()[i].name;
}

// ---- EditTrkData
constexpr qood::ElemDef kEditTrk[] = {
    {"Satellite", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Facility", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Measurement Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Start Time", 0, QO_RP_REAL, QO_OD_DIM_DATE},
    {"Stop Time", 0, QO_RP_REAL, QO_OD_DIM_DATE},
};

QoWord EditTrkData(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  const auto edits = Entries<QoTODTrkEdit>(sc ? sc->edits : nullptr);
  // Leaving before the Interval is made gives the caller 0, not a report with empty rows.
  if (edits.empty()) return 0;
  qood::Interval out(err);
  const size_t n = edits.size();
  for (const char* name : qood::Names(rq)) {
    std::vector<std::string> t(n);
    std::vector<double> v(n, 0.0);
    if (Is(name, "Satellite") || Is(name, "Facility")) {
      const bool sat = Is(name, "Satellite");
      for (size_t i = 0; i < n; ++i) {
        const char* s = sat ? edits[i]->vehicle : edits[i]->facility;
        // An edit without a vehicle or facility name applies to all of them, so the null pointer
        // is shown as "ALL".
        t[i] = s ? s : "ALL";
      }
      qood::TextRow(out.Rows(), name, t, err);
    } else if (Is(name, "Measurement Type")) {
      for (size_t i = 0; i < n; ++i) t[i] = TrkMeasName(edits[i]->measType, false);
      qood::TextRow(out.Rows(), name, t, err);
    } else {
      const bool start = Is(name, "Start Time"), stop = Is(name, "Stop Time");
      // An element name that is neither of the two times still gets a row of n zeros, so each
      // requested name has a row of the same length.
      for (size_t i = 0; i < n; ++i) v[i] = start ? edits[i]->start : stop ? edits[i]->stop : 0.0;
      qood::RealRow(out.Rows(), name, v, err);
    }
  }
  return out.Release();
}

// ---- TrkSumItems
constexpr qood::ElemDef kTrkItems[] = {
    {"Item", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"ID", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
};

constexpr const char* kTrkSumItemsGroups[] = {"Satellite", "Facility", "Measurement"};
// Lists the identifiers met in the tracking data for one group, which the request must name; a
// null or unknown group gives 0. The variable cls is set for satellites and facilities only, and
// it later decides whether the values are looked up as object identifiers or as measurement codes.
QoWord TrkSumItems(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  if (!sc || !sc->trkSumm || !rq->group) return 0;
  const QoTODIdNode* head = nullptr;
  const char* cls = nullptr;
  if (Is(rq->group, "Satellite"))
    head = sc->trkSumm->satellites, cls = "Satellite";
  else if (Is(rq->group, "Facility"))
    head = sc->trkSumm->stations, cls = "Facility";
  else if (Is(rq->group, "Measurement"))
    head = sc->trkSumm->measurements;
  else
    return 0;
  if (!head) return 0;
  std::vector<std::string> items;
  std::vector<int32_t> ids;
  if (cls) {
    // The lookup is built once, before the walk, and serves all nodes of the chain. An identifier
    // without an object keeps its row with a placeholder text, so the Item and ID rows stay the
    // same length and match by position.
    const qood::IdNames objects(path, cls);
    for (const QoTODIdNode* n = head; n; n = n->next) {
      const std::string* s = objects.Find(n->value);
      items.push_back(s ? *s : "Object not in PYX");
      ids.push_back(n->value);
    }
  } else {
    for (const QoTODIdNode* n = head; n; n = n->next) {
      items.push_back(TrkMeasName(n->value, true));
      ids.push_back(n->value);
    }
  }
  qood::Interval out(err);
  for (const char* name : qood::Names(rq)) {
    if (Is(name, "Item"))
      qood::TextRow(out.Rows(), name, items, err);
    else if (Is(name, "ID"))
      qood::IntRow(out.Rows(), name, ids, err);
    else
      qood::ZeroRow(out.Rows(), name, ids.size(), err);
  }
  return out.Release();
}

// ---- TrkTimeSpan
constexpr qood::ElemDef kTimeSpan[] = {
    {"Start Time", 0, QO_RP_REAL, QO_OD_DIM_DATE},
    {"Stop Time", 0, QO_RP_REAL, QO_OD_DIM_DATE},
};

QoWord TrkTimeSpan(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  // The earliest and latest times count only when the summary has at least one block; without
  // blocks there is no span to report.
  if (!sc || !sc->trkSumm || !sc->trkSumm->elements) return 0;
  qood::Interval out(err);
  for (const char* name : qood::Names(rq)) {
    // The summary keeps its times in another form than the report's date elements, so they go
    // through UtcgToEpSec first. TrkBlockInfo does the same for each block.
    const double v = Is(name, "Start Time")  ? qood::UtcgToEpSec(sc->trkSumm->earliest)
                     : Is(name, "Stop Time") ? qood::UtcgToEpSec(sc->trkSumm->latest)
                                             : 0.0;
    qood::RealRow(out.Rows(), name, &v, 1, err);
  }
  return out.Release();
}

// ---- TrkBlockInfo
constexpr qood::ElemDef kBlocks[] = {
    {"Block", 1, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Start Time", 0, QO_RP_REAL, QO_OD_DIM_DATE},
    {"Stop Time", 0, QO_RP_REAL, QO_OD_DIM_DATE},
    {"Measurement Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Number Obs", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Facility", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Satellite", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
};

// A block's element keeps the summary line's values: observations first, then the station
// and satellite of each of the three legs in turn.
int32_t BlockObs(const QoTODTrkBlock* b) { return b->values[0]; }
// For leg k the station sits at 1 + 2k and the satellite right behind it: leg 0 uses values 1 and
// 2, leg 2 uses values 5 and 6. Valid k is 0 to 2.
int32_t BlockStation(const QoTODTrkBlock* b, int k) { return b->values[1 + 2 * k]; }
int32_t BlockSatellite(const QoTODTrkBlock* b, int k) { return b->values[2 + 2 * k]; }

// Joins the names of a block's three legs. The first leg always yields a text: its name, "none"
// for an identifier of 0 or less, or the placeholder when no object has it. Later legs add to the
// text only when found, so identifiers 12, 0, 7 with the names A and B for 12 and 7 give "A  B".
std::string ObjectsText(const qood::IdNames& objects, const int32_t ids[3]) {
  std::string t;
  for (int k = 0; k < 3; ++k) {
    const std::string* s = objects.Find(ids[k]);
    if (k == 0) {
      t = s ? *s : ids[0] <= 0 ? "none" : "Object not in PYX";
    } else if (s) {
      t += "  " + *s;
    }
  }
  return t;
}

QoWord TrkBlockInfo(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  if (!sc || !sc->trkSumm || !sc->trkSumm->elements) return 0;
  std::vector<const QoTODTrkBlock*> blocks;
  // The blocks are a linked chain; putting them into a vector gives the row length n and lets each
  // element be filled by index.
  for (const QoTODTrkBlock* b = sc->trkSumm->elements; b; b = b->next) blocks.push_back(b);
  const size_t n = blocks.size();
  qood::Interval out(err);
  const std::vector<const char*> names = qood::Names(rq);
  // The names are scanned first so that the object lookups are made only for a class the request
  // asks for. The other lookup gets a null path and is not used below.
  bool wantSat = false, wantFac = false;
  for (const char* name : names)
    wantSat = wantSat || Is(name, "Satellite"), wantFac = wantFac || Is(name, "Facility");
  // every identifier's name is asked for once per call
  const qood::IdNames sats(wantSat ? path : nullptr, "Satellite"),
      facs(wantFac ? path : nullptr, "Facility");
  // The three buffers are shared by all elements. This works because each branch overwrites all n
  // places before its row is added; a new branch must do the same or it would show the values of
  // an earlier element.
  std::vector<int32_t> iv(n);
  std::vector<double> dv(n);
  std::vector<std::string> tv(n);
  for (const char* name : names) {
    if (Is(name, "Block") || Is(name, "Number Obs")) {
      const bool block = Is(name, "Block");
      for (size_t i = 0; i < n; ++i) iv[i] = block ? blocks[i]->number : BlockObs(blocks[i]);
      qood::IntRow(out.Rows(), name, iv, err);
    } else if (Is(name, "Start Time") || Is(name, "Stop Time")) {
      const bool start = Is(name, "Start Time");
      for (size_t i = 0; i < n; ++i)
        dv[i] = qood::UtcgToEpSec(start ? blocks[i]->start : blocks[i]->stop);
      qood::RealRow(out.Rows(), name, dv, err);
    } else if (Is(name, "Measurement Type")) {
      for (size_t i = 0; i < n; ++i) tv[i] = TrkMeasName(blocks[i]->ninth, true);
      qood::TextRow(out.Rows(), name, tv, err);
    } else if (Is(name, "Facility") || Is(name, "Satellite")) {
      const bool fac = Is(name, "Facility");
      for (size_t i = 0; i < n; ++i) {
        int32_t ids[3];
        for (int k = 0; k < 3; ++k)
          ids[k] = fac ? BlockStation(blocks[i], k) : BlockSatellite(blocks[i], k);
        tv[i] = ObjectsText(fac ? facs : sats, ids);
      }
      qood::TextRow(out.Rows(), name, tv, err);
    } else {
      qood::ZeroRow(out.Rows(), name, n, err);
    }
  }
  return out.Release();
}

// ---- ODEstDump
constexpr qood::ElemDef kDump[] = {{"Exec Dump", 0, QO_RP_TEXT, QO_OD_DIM_NONE}};

// Appends the whole file to text. A read count of 0 means either the end of the file or an error,
// so ferror is asked before closing to tell them apart; after a failure text may hold a part of
// the file.
bool ReadFile(const std::string& path, std::string& text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char b[65536];
  for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) text.append(b, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

QoWord ODEstDump(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  // the folder the runs wrote to; the provider makes none
  const char* dir =
      sc ? (sc->scratchDir && *sc->scratchDir ? sc->scratchDir : sc->privateScratch) : nullptr;
  // The scenario's own scratch folder goes before the private one, and an empty string counts as
  // not set. When neither is known no run can have written here, and there is no report.
  if (!dir || !*dir) return 0;
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += "PE_RunFi.txt";
  qood::Interval out(err);
  for (const char* name : qood::Names(rq)) {
    if (!Is(name, "Exec Dump")) continue;
    std::string text;
    if (!ReadFile(path, text)) return 0;
    std::vector<std::string> lines;
    size_t widest = 0;
    // Cuts the text at each newline, leaving the newline out, and keeps the length of the longest
    // line for the padding that follows.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
      lines.push_back(text.substr(at, nl - at));
      widest = std::max(widest, lines.back().size());
    }
    // Lines with text are filled with blanks to the longest length, while empty lines stay empty.
    // Lines of 3, 0 and 5 characters become 5, 0 and 5.
    for (std::string& l : lines)
      if (!l.empty()) l.resize(widest, ' ');
    qood::TextRow(out.Rows(), name, lines, err);
  }
  return out.Release();
}

// ---- SigmaData
constexpr qood::ElemDef kSigmas[] = {
    {"Measurement Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Satellite", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Facility", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Sigma Normal Equations", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Sigma Data Editing", 0, QO_RP_REAL, QO_OD_DIM_NONE},
};

// Reports the observation sigmas, with those of angle measurements changed from the internal angle
// unit to the one chosen for the scenario. Both sigma elements are declared without a dimension in
// kSigmas, so the conversion has to be done here.
QoWord SigmaData(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  const auto sigmas = Entries<QoTODObsSigma>(sc ? sc->sigmas : nullptr);
  if (sigmas.empty()) return 0;
  QoErr ue = 0;
  const auto* units =
      reinterpret_cast<const QoTUnitsRec*>(path ? ExecFirst(path, QO_UPLOCAL, "Units", 0, ue) : 0);
  const int32_t internalAngle = QoUtUnitsGetInternalUnit(QO_OD_DIM_ANGLE, ue);
  // Without a units record, or after an error in asking for it, the internal unit stands in. The
  // two units are then equal and the loop below converts nothing.
  const int32_t angleUnit = units && !ue ? units->angleUnit : internalAngle;
  const size_t n = sigmas.size();
  qood::Interval out(err);
  for (const char* name : qood::Names(rq)) {
    std::vector<std::string> t(n);
    std::vector<double> v(n, 0.0);
    if (Is(name, "Measurement Type")) {
      for (size_t i = 0; i < n; ++i) t[i] = QoODMeasName(sigmas[i]->measType);
      qood::TextRow(out.Rows(), name, t, err);
    } else if (Is(name, "Satellite") || Is(name, "Facility")) {
      const bool sat = Is(name, "Satellite");
      for (size_t i = 0; i < n; ++i) {
        const char* s = sat ? sigmas[i]->vehicle : sigmas[i]->facility;
        t[i] = s ? s : "";
      }
      qood::TextRow(out.Rows(), name, t, err);
    } else if (Is(name, "Sigma Normal Equations") || Is(name, "Sigma Data Editing")) {
      const bool normal = Is(name, "Sigma Normal Equations");
      for (size_t i = 0; i < n; ++i) {
        v[i] = normal ? sigmas[i]->normalEq : sigmas[i]->dataEdit;
        if (QoODMeasDimension(sigmas[i]->measType) == QO_OD_DIM_ANGLE &&
            angleUnit != internalAngle) {
          // The conversion has its own error code, so a failure does not reach err. The value is
          // replaced only on success and otherwise stays in the internal unit.
          QoErr ce = 0;
          double o = v[i];
          QoUtUnitsConvert(&v[i], internalAngle, &o, angleUnit, ce);
          if (!ce) v[i] = o;
        }
      }
      qood::RealRow(out.Rows(), name, v, err);
    } else {
      qood::RealRow(out.Rows(), name, v, err);
    }
  }
  return out.Release();
}

// ---- ConvergenceSumm
constexpr qood::ElemDef kConv[] = {
    {"Global Iterations", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Arc Iterations", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"RMS", 0, QO_RP_REAL, QO_OD_DIM_NONE},
};

using qood::Printf;

// Builds one section whose title is a text of several lines with the outcome and the user's
// inputs, and whose rows hold one value per iteration record.
QoWord ConvergenceSumm(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  if (!sc || !sc->iterations) return 0;
  const auto its = Entries<QoTODConvIter>(sc->iterations);
  // Stands in when the iteration list exists but is empty, so that the title can still be written
  // from default values.
  QoTODConvIter none;
  const QoTODConvIter* r = nullptr;
  // The outcome is taken from the first converged record of the last global iteration. If there is
  // none, the last record of the list speaks for the run, and the title then normally says "not
  // achieved".
  for (const QoTODConvIter* it : its)
    if (it->globalIter == sc->lastGlobalIter && it->converged) {
      r = it;
      break;
    }
  if (!r) r = its.empty() ? &none : its.back();
  // The first global iteration counts as an arc-only run. With globalIter 1, arcIter 4 and
  // converged 1 the title starts "Arc convergence achieved after 4 iteration(s)."; with globalIter
  // 3 and converged 0 it starts "Global convergence not achieved after 3 iteration(s)."
  const bool global = r->globalIter > 1;
  std::string name =
      Printf("%s convergence%sachieved after %d iteration(s).\n\n", global ? "Global" : "Arc",
             r->converged == 1 ? " " : " not ", global ? r->globalIter : r->arcIter);
  name += Printf("Editing Sigma Multiplier: %.3f\n", sc->arcEdSigMult);
  name += Printf("Initial Root Mean Square: %.3f\n\n", sc->arcIRMS);
  if (global) {
    name += "User inputs for global parameters:\n";
    name += Printf("     Number of iterations: minimum %d, maximum %d.\n", sc->globalMinIter,
                   sc->globalMaxIter);
    name += Printf("     Convergence criterion: %d%%.\n", sc->globalConvCrit);
  }
  name += "User inputs for arc parameters:\n";
  name += Printf("     Number of iterations: minimum %d, maximum %d.\n", sc->arcMinIter,
                 sc->arcMax1GlobalIter);
  name += Printf("     Convergence criterion: %d%%.\n", sc->arcConvCrit);
  qood::Sets sets(err);
  QoTList* rows = sets.Add(name);
  const size_t n = its.size();
  // With no iteration records the section keeps its title and has no rows.
  if (rows && n) {
    for (const char* el : qood::Names(rq)) {
      if (Is(el, "Global Iterations") || Is(el, "Arc Iterations")) {
        std::vector<int32_t> v(n);
        const bool g = Is(el, "Global Iterations");
        for (size_t i = 0; i < n; ++i) v[i] = g ? its[i]->globalIter : its[i]->arcIter;
        qood::IntRow(rows, el, v, err);
      } else {
        std::vector<double> v(n, 0.0);
        if (Is(el, "RMS"))
          for (size_t i = 0; i < n; ++i) v[i] = its[i]->wrms;
        qood::RealRow(rows, el, v, err);
      }
    }
  }
  return sets.Release();
}

// ---- Residuals
bool LatestBlock(const QoTODResidBlock& b, int32_t arc, int32_t global, int32_t) {
  // Both counters must match, so a block with the same arc number from another global iteration is
  // left out. The last parameter has no name because this choice does not need it; Residuals
  // passes 0 for it.
  return b.arcIter == arc && b.globalIter == global;
}

QoWord Residuals(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  if (!sc || !sc->residuals) return 0;
  qood::Sets sets(err);
  // A false answer drops the whole report, including sections that may already have been added to
  // sets.
  if (!qood::ResidualSets(sets, sc->residuals, qood::Names(rq), path, QO_LOCAL, LatestBlock,
                          sc->lastArcIter, sc->lastGlobalIter, 0))
    return 0;
  return sets.Release();
}

// ---- ResidSumm
constexpr qood::ElemDef kResidSumm[] = {
    {"Glb Iter", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Arc Iter", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Num Obs", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Resid Mean", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Resid RMS", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Num Wtd", 0, QO_RP_INTEGER, QO_OD_DIM_NONE},
    {"Wtd Mean", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Wtd RMS", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Measurement Type", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
};

// Writes the rows for one level of the residual summary. The record's numbered fields get their
// meaning here: v2 and v5 are the observation counts, v3 and v4 the plain mean and RMS, v6 and v7
// the weighted ones.
void SummRows(QoTList* rows, const std::vector<const QoTODResidSumm*>& rs,
              const std::vector<const char*>& names, bool arcLevel, QoErr& err) {
  const size_t n = rs.size();
  std::vector<int32_t> iv(n);
  std::vector<double> dv(n);
  for (const char* name : names) {
    if (Is(name, "Measurement Type")) {
      std::vector<std::string> t(n);
      for (size_t i = 0; i < n; ++i) t[i] = QoODMeasName(rs[i]->measCode);
      qood::TextRow(rows, name, t, err);
    } else if (Is(name, "Glb Iter") || Is(name, "Arc Iter") || Is(name, "Num Obs") ||
               Is(name, "Num Wtd")) {
      for (size_t i = 0; i < n; ++i) {
        const QoTODResidSumm& s = *rs[i];
        // The arc number has no meaning for a record of the global level, so those rows show 0
        // whatever the record holds.
        iv[i] = Is(name, "Glb Iter")   ? s.globalIter
                : Is(name, "Arc Iter") ? (arcLevel ? s.arcIter : 0)
                : Is(name, "Num Obs")  ? s.v2
                                       : s.v5;
      }
      qood::IntRow(rows, name, iv, err);
    } else {
      for (size_t i = 0; i < n; ++i) {
        const QoTODResidSumm& s = *rs[i];
        dv[i] = Is(name, "Resid Mean")  ? s.v3
                : Is(name, "Resid RMS") ? s.v4
                : Is(name, "Wtd Mean")  ? s.v6
                : Is(name, "Wtd RMS")   ? s.v7
                                        : 0.0;
      }
      qood::RealRow(rows, name, dv, err);
    }
  }
}

QoWord ResidSumm(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  const auto all = Entries<const QoTODResidSumm>(sc ? sc->residualSumms : nullptr);
  if (all.empty()) return 0;
  const std::vector<const char*> names = qood::Names(rq);
  std::vector<const QoTODResidSumm*> global, arc;
  bool globalSet = false;
  for (const QoTODResidSumm* s : all) {
    // A record of kind 0 belongs to the global level, and all other kinds go to the arc section.
    // The order of the list is kept within each section.
    globalSet = globalSet || s->globalIter > 1 || s->kind == 0;
    (s->kind == 0 ? global : arc).push_back(s);
  }
  qood::Sets sets(err);
  // The global section appears only when it has records and at least one element is asked for; an
  // arc-only run shows no empty heading.
  if (globalSet && !global.empty() && !names.empty())
    SummRows(sets.Add("Global Iterations"), global, names, false, err);
  // always there, its rows of no value when no record is of an arc
  if (QoTList* rows = sets.Add("Arc Iterations")) SummRows(rows, arc, names, true, err);
  return sets.Release();
}

// ---- Estimates
constexpr qood::ElemDef kEstimates[] = {
    {"Object", 1, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Label", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Final Solution", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"A Priori Value", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Delta", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"A Priori Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Final Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"RMS x Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
};

// These labels are compared whole and with their case, and a match is what makes an estimate a
// global one for Estimates.
bool GlobalLabel(const std::string& l) {
  return l == "Grav Parameter" || l == "Latitude" || l == "Longitude" || l == "Height";
}

// Makes the label of an arc estimate. Parameter names starting with X, Y, Z or C are used as they
// are; the others are named after their measurement. Codes 55 to 60 show the measurement name
// alone, and the rest add the kind of bias and the pass: with the measurement name "Range",
// biasKind 100 and pass 3 give "Range Scale  Pass:3".
std::string ArcLabel(const QoTODEstimate& e) {
  const std::string& l = e.paramName;
  if (!l.empty() && (l[0] == 'X' || l[0] == 'Y' || l[0] == 'Z' || l[0] == 'C')) return l;
  const char* type = QoODMeasName(e.measCode);
  if (e.measCode >= 55 && e.measCode <= 60) return type;
  if (e.biasKind == 0) return Printf("%s Simple Pass:%d", type, e.pass);
  if (e.biasKind == 100) return Printf("%s Scale  Pass:%d", type, e.pass);
  return Printf("Time Bias  Pass:%d", e.pass);
}

bool GlobalAngle(const QoTODEstimate& e) {
  return e.paramName == "Latitude" || e.paramName == "Longitude";
}
// An estimate that keeps its own parameter name is not tied to a measurement, so its measCode must
// not decide the unit. Only when ArcLabel built another text is the measurement's dimension asked
// for.
bool ArcAngle(const QoTODEstimate& e) {
  return ArcLabel(e) != e.paramName && QoODMeasDimension(e.measCode) == QO_OD_DIM_ANGLE;
}

// Fills the two text elements here and leaves the numeric ones to qood::EstimateRow. That function
// gets the angle test of the level, because global and arc estimates tell their angles by
// different rules.
void EstimateRows(QoTList* rows, const std::vector<const QoTODEstimate*>& es,
                  const std::vector<const char*>& names, bool global, QoErr& err) {
  const size_t n = es.size();
  for (const char* name : names) {
    if (Is(name, "Object") || Is(name, "Label")) {
      std::vector<std::string> t(n);
      // An empty object name becomes a single blank, so the text of the Object element is never
      // empty.
      for (size_t i = 0; i < n; ++i)
        t[i] = Is(name, "Object") ? (es[i]->objectName.empty() ? " " : es[i]->objectName)
               : global           ? es[i]->paramName
                                  : ArcLabel(*es[i]);
      qood::TextRow(rows, name, t, err);
      continue;
    }
    qood::EstimateRow(rows, name, es, global ? GlobalAngle : ArcAngle, err);
  }
}

QoWord Estimates(const char*, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  const auto all = Entries<const QoTODEstimate>(sc ? sc->estimates : nullptr);
  if (all.empty()) return 0;
  const std::vector<const char*> names = qood::Names(rq);
  bool globalSet = false;
  std::vector<const QoTODEstimate*> global, arc;
  for (const QoTODEstimate* e : all) {
    const bool g = GlobalLabel(e->paramName);
    globalSet = globalSet || g;
    // The two tests are independent, and an estimate can enter both sections. With last arc 4 and
    // last global 2, a "Latitude" of global 2 and arc 4 is in both, while one of global 2 and arc
    // 3 is in the global section only.
    if (g && e->globalIter == sc->lastGlobalIter) global.push_back(e);
    if (e->arcIter == sc->lastArcIter && e->globalIter == sc->lastGlobalIter) arc.push_back(e);
  }
  qood::Sets sets(err);
  if (globalSet && !global.empty() && !names.empty())
    EstimateRows(sets.Add("Global Estimates"), global, names, true, err);
  // This section is added even when no estimate matches the last iteration; EstimateRows then
  // works on an empty vector.
  if (QoTList* rows = sets.Add("Arc Estimates")) EstimateRows(rows, arc, names, false, err);
  return sets.Release();
}

// ---- OrbitDet
constexpr qood::ElemDef kOrbitDet[] = {
    {"Third Body Flags", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"JPL Filename", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Geopotential Model Name", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Solar Flux Filename", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Solar Flux Contents", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
};

// The order follows the index of the scenario's thirdBody flags and must change together with it.
// The padding inside the texts lines up the equals signs.
constexpr const char* kBodies[10] = {
    "Sun     = ", "Moon    = ", "Mars    = ", "Venus   = ", "Mercury = ",
    "Pluto   = ", "Uranus  = ", "Saturn  = ", "Jupiter = ", "Neptune = "};
// The index is tied to the header layout that FluxContents reads: 0 to 9 are dates, 10 to 18 plain
// integers and 19 the creation date. Moving a label would put it before another field's value.
constexpr const char* kFluxLabels[20] = {
    "Start Date for A1-UTC data",
    "End Date for A1-UTC data",
    "Start Date for pole data",
    "End Date for pole data",
    "Start Date for solar flux data",
    "End Date for solar flux data",
    "Start Date for magnetic Ap data",
    "End Date for magnetic Ap data",
    "Start Date for magnetic Kp data",
    "End Date for magnetic Kp data",
    "Number of A1-UTC values per record",
    "Number of A1-UT1 values per record",
    "Number of pole values per record",
    "Number of solar flux values per record",
    "Number of magnetic Ap values per record",
    "Number of magnetic Kp values per record",
    "Number of A1-UTC values in file",
    "Number of magnetic Kp values per day",
    "BIH System flag",
    "Creation Date of file",
};

// Puts the value together byte by byte, so the result does not depend on the machine's byte order.
// The shifts are done unsigned because moving a high byte into the sign bit of an int is best
// avoided. The bytes 1, 2, 0, 0 give 1 + 512 = 513.
int32_t LittleEndian(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// A YYMMDD date with a time of day as a text of the date format.
std::string FluxDate(int32_t yymmdd, int32_t hour, int32_t minute, int32_t second, int32_t format) {
  // Two-digit years below 50 fall in the 2000s and the others in the 1900s: 991231 gives 1999 and
  // 51020 gives 2005.
  const int32_t yy = yymmdd / 10000 % 100;
  QoTUtDate d{};
  d.year = yy < 50 ? 2000 + yy : 1900 + yy;
  // Month and day are stored from 0, so 991231 becomes month 11 and day 30.
  d.month = yymmdd / 100 % 100 - 1;
  d.day = yymmdd % 100 - 1;
  d.hour = hour, d.minute = minute, d.second = second;
  char utcg[QO_UT_TEXT_SIZE] = {0}, out[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateFormatGregorian(&d, utcg, e);
  // A date that cannot be formatted shows as "--". If only the change to the wanted format fails,
  // the UTCG text is returned.
  if (e) return "--";
  QoUtDateConvert(utcg, QO_DATE_UTCG, out, format, e);
  return e ? std::string(utcg) : std::string(out);
}

// Reads the 96-byte header of the solar flux file and writes it as 21 lines of text: ten dates,
// nine integers, the creation date and the date format. A failure gives 21 lines as well, so the
// row has the same length either way.
std::vector<std::string> FluxContents(const char* path, const char* file) {
  const std::string name = file ? file : "";
  int32_t kind = 0;
  unsigned char h[96];
  size_t got = 0;
  if (QoUtFileIsReadable(name.c_str(), &kind) && kind == 1) {
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
      got = std::fread(h, 1, sizeof h, f);
      std::fclose(f);
    }
  }
  std::vector<std::string> out;
  if (got < sizeof h) {
    // a file that cannot be opened, or is too short for its header
    out.push_back(
        Printf(kind == 1 && got > 0 ? "Unable to read file: %s" : "Unable to open file: %s",
               name.c_str()));
    // The message is followed by twenty "--" lines to reach the length of a good result.
    out.resize(21, "--");
    return out;
  }
  QoErr e = 0;
  // The unit set decides the format of all dates below. UTCG stays when there is no set, the
  // question fails or the unit is not positive.
  auto* set = reinterpret_cast<QoTList*>(path ? ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e) : 0);
  int32_t format = QO_DATE_UTCG;
  if (set && !e) {
    QoErr ue = 0;
    const int32_t f = QoUtUnitsGetUnitInSet(QO_OD_DIM_DATE, set, ue);
    if (!ue && f > 0) format = f;
  }
  for (int i = 0; i < 10; ++i)
    out.push_back(Printf("%-42s: ", kFluxLabels[i]) +
                  FluxDate(LittleEndian(h + 12 + 4 * i), 0, 0, 0, format));
  // The integers follow the ten dates directly: 12 + 4 x 10 = 52, and the last one starts at 52 +
  // 4 x 8 = 84, just before the creation date at 88.
  for (int i = 0; i < 9; ++i)
    out.push_back(Printf("%-42s: %d", kFluxLabels[10 + i], LittleEndian(h + 52 + 4 * i)));
  // The creation date may carry a four-digit year, but FluxDate takes two digits. 20150304 is cut
  // to 150304 and 19991231 to 991231; a smaller value is used as it is.
  int32_t created = LittleEndian(h + 88);
  if (created > 20000000)
    created -= 20000000;
  else if (created > 19000000)
    created -= 19000000;
  // The time is packed as HHMMSS: 134502 splits into 13, 45 and 2.
  const int32_t hms = LittleEndian(h + 92);
  out.push_back(Printf("%-42s: ", kFluxLabels[19]) +
                FluxDate(created, hms / 10000, hms / 100 % 100, hms % 100, format));
  std::string abbrev = "UTCG";
  if (set) {
    QoErr ae = 0;
    // The abbreviation comes as allocated memory that this function has to free, so it is copied
    // into the string first.
    if (char* a = QoUtUnitsGetSetAbbrev(QO_OD_DIM_DATE, set, ae)) {
      abbrev = a;
      QoMMemFree(a, ae);
    }
  }
  out.push_back("\tDate format: " + abbrev);
  return out;
}

// Needs only the scenario, not a finished run. The rows differ in length: ten lines for the body
// flags, one for each file name and 21 for the flux contents. A name that is not set gives an
// empty text, so its row still has one value.
QoWord OrbitDet(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err) {
  QoTODScenario* sc = Rec(data);
  if (!sc) return 0;
  qood::Interval out(err);
  for (const char* name : qood::Names(rq)) {
    std::vector<std::string> t;
    if (Is(name, "Third Body Flags")) {
      // Only a flag of exactly 1 reads "On"; all other values read "Off".
      for (int i = 0; i < 10; ++i)
        t.push_back(std::string(kBodies[i]) + (sc->thirdBody[i] == 1 ? "On" : "Off"));
    } else if (Is(name, "JPL Filename")) {
      t.push_back(sc->ephemFile ? sc->ephemFile : "");
    } else if (Is(name, "Geopotential Model Name")) {
      t.push_back(sc->geoFile ? sc->geoFile : "");
    } else if (Is(name, "Solar Flux Filename")) {
      t.push_back(sc->fluxFile ? sc->fluxFile : "");
    } else if (Is(name, "Solar Flux Contents")) {
      t = FluxContents(path, sc->fluxFile);
    } else {
      t.push_back("");
    }
    qood::TextRow(out.Rows(), name, t, err);
  }
  return out.Release();
}

// The providers are known to the outside by these strings. Each entry joins a function with the
// element table it answers for, so a new element has to be added to that table as well as handled
// in the function. TrkSumItems is the one entry that also passes group names.
const QoTMethod kMethods[] = {
    {"EditTrkData", qood::Provider<kEditTrk, EditTrkData>, 0},
    {"TrkSumItems", qood::Provider<kTrkItems, TrkSumItems, kTrkSumItemsGroups>, 0},
    {"TrkTimeSpan", qood::Provider<kTimeSpan, TrkTimeSpan>, 0},
    {"TrkBlockInfo", qood::Provider<kBlocks, TrkBlockInfo>, 0},
    {"ODEstDump", qood::Provider<kDump, ODEstDump>, 0},
    {"SigmaData", qood::Provider<kSigmas, SigmaData>, 0},
    {"ConvergenceSumm", qood::Provider<kConv, ConvergenceSumm>, 0},
    {"Residuals", qood::Provider<qood::kResidualElems, Residuals>, 0},
    {"Estimates", qood::Provider<kEstimates, Estimates>, 0},
    {"ResidSumm", qood::Provider<kResidSumm, ResidSumm>, 0},
    {"OrbitDet", qood::Provider<kOrbitDet, OrbitDet>, 0},
};

}  // namespace

// The count comes from the table's size, so a new entry needs no change here. The table is static
// and must not be freed, and count may be null.
const QoTMethod* QoScODDataPrvMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
