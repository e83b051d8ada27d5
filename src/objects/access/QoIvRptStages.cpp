// How an access was computed: its considered times, what each constraint and stage allowed,
// and the constraints each stage applied with their values. Also the Active Constraints of
// an object's own list.
#include <iterator>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Shared by the considered and the allowed times, whose rows both come from IntervalPieces.
constexpr Def kTimes[] = {
    {"Access Number", "Access", 1, 0, QO_RP_INTEGER, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
};
constexpr Def kConstraints[] = {
    {"Object", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
    {"Constraint", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
    {"Value", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
};
// No Object column, because these constraints all come from the one object that was asked.
constexpr Def kOwnConstraints[] = {
    {"Constraint", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
    {"Value", nullptr, 0, 0, QO_RP_TEXT, kNone, 0},
};

const QoTRpDataRequest* Request(QoWord arg) {
  return reinterpret_cast<const QoTRpDataRequest*>(arg);
}
// Treats a missing list as empty, so callers can test for both cases at once.
int32_t Count(const QoTList* l) { return l ? l->count : 0; }

// A piece [0, 0] with the interval rows of the list.
QoTList* IntervalPieces(const QoTList* list, QoTList* names, QoErr& err) {
  QoTRpDataBuilder d(err);
  QoTList* rows = d.Piece(0, 0);
  if (!rows) return nullptr;
  // With a null list n is 0, so the loops below do not touch its entries.
  const int32_t n = Count(list);
  for (int32_t j = 0; names && j < names->count; ++j) {
    auto* name = static_cast<const char*>(names->entries[j]);
    if (Is(name, "Access Number")) {
      if (int32_t* v = IntRow(rows, name, n, err))
        for (int32_t i = 0; i < n; ++i) v[i] = i + 1;
      continue;
    }
    // A name that matches no column gets a row of 0.0, and a row that could not be made is
    // skipped.
    double* v = RealRow(rows, name, n, err);
    for (int32_t i = 0; v && i < n; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
      v[i] = Is(name, "Start Time")  ? iv->start
             : Is(name, "Stop Time") ? iv->stop
             : Is(name, "Duration")  ? iv->stop - iv->start
                                     : 0.0;
    }
  }
  return TakePieces(d.answer);
}

// "Satellite-sat1-Sensor-s1" of the constraint's owner.
std::string Label(QoWord owner) {
  QoErr e = 0;
  char* p = owner ? QoUtGetInstPath(owner, e) : nullptr;
  std::string out;
  if (p) {
    char label[1024];
    // Cleared so that the label call alone decides whether the buffer is used.
    e = 0;
    QoIvAccessLabel(p, nullptr, nullptr, 0, label, sizeof label, e);
    if (!e) out = label;
  }
  QoMMemFree(p, e);
  return out;
}

// The printer's text of the constraint's value, or "N/A".
std::string ValueText(QoWord owner, const char* name, void* value) {
  QoErr e = 0;
  char* p = owner ? QoUtGetInstPath(owner, e) : nullptr;
  const QoTIvConstraintType* t =
      p ? reinterpret_cast<const QoTIvConstraintType*>(
              ExecFirst(p, QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>(name), e))
        : nullptr;
  // The path is needed for the lookup alone and is freed here; the definition is just read and is
  // not freed.
  QoMMemFree(p, e);
  std::string out = "N/A";
  if (t && t->printer && value) {
    e = 0;
    if (char* text = t->printer(value, nullptr, e)) {
      // Copied before the printer's text is freed on the next line.
      out = text;
      QoMMemFree(text, e);
    }
  }
  return out;
}

// Holds its own copies of the texts, so a row outlives the buffers that Label and ValueText free.
struct ConstraintRow {
  std::string object, constraint, value;
};

// One piece [0, 0] with a row per requested column of the entries; unknown names get empty rows.
void ConstraintRows(QoTList* rows, QoTList* names, const std::vector<ConstraintRow>& list,
                    QoErr& err) {
  QoErr e = 0;
  for (int32_t j = 0; names && j < names->count; ++j) {
    auto* name = static_cast<const char*>(names->entries[j]);
    std::vector<std::string> texts;
    if (Is(name, "Object") || Is(name, "Constraint") || Is(name, "Value")) {
      // Turns the entries sideways: the list has one entry per constraint, while the report wants
      // one row of texts per column.
      for (const ConstraintRow& r : list)
        texts.push_back(Is(name, "Object")       ? r.object
                        : Is(name, "Constraint") ? r.constraint
                                                 : r.value);
      TextRow(rows, name, texts, err);
    } else {
      QoTRpDataRow* row = QoRpDataRowNew(name, QO_RP_TEXT, static_cast<int32_t>(list.size()), err);
      if (row) QoUtListAddEntry(row, rows, e);
    }
  }
}

// Flattens the constraints of a stage into text rows, in stage order. A stage without a constraint
// list gives an empty vector.
std::vector<ConstraintRow> StageRows(const QoTIvStage* st) {
  std::vector<ConstraintRow> out;
  for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j) {
    auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[j]);
    out.push_back(
        {Label(c->ownData), c->name ? c->name : "", ValueText(c->ownData, c->name, c->value)});
  }
  return out;
}

QoTRpDataResult* SetsAnswer(QoErr& err) {
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) return nullptr;
  // Goes with a list of named sets. QoIvConsideredTimes does not set it, because there the list
  // holds the pieces directly.
  a->head = 1;
  a->list = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, err);
  return a;
}

// Takes over the pieces: they go into the new set, or are deleted here if the set cannot be made,
// so the caller must not use them afterwards. Null pieces are allowed and give a set that has a
// name and no rows.
void AddSet(QoTRpDataResult* a, const std::string& name, QoTList* pieces, QoErr& err) {
  auto* s = QoMMemNew<QoTRpDataSet>(err);
  if (!s) {
    DeleteList(pieces);
    return;
  }
  s->name = QoDbNewText(name, err);
  s->list = pieces;
  QoErr e = 0;
  QoUtListAddEntry(s, a->list, e);
}

// Frees an answer that ended up without sets and returns 0 in its place. A null answer also comes
// out as 0.
QoWord Finish(QoTRpDataResult* a) {
  if (a && Count(a->list) == 0) {
    QoErr e = 0;
    QoRpDataAnswerFree(a, 0, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(a);
}

}  // namespace

// Returns the considered intervals as a single piece. With none to show the answer is 0, without a
// message.
QoWord QoIvConsideredTimes(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Request(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kTimes, std::size(kTimes), {}, err);
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  if (!acc || Count(acc->considered) == 0) return 0;
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) return 0;
  a->list = IntervalPieces(acc->considered, rq->elements, err);
  return reinterpret_cast<QoWord>(a);
}

// Gives a set per constraint with the intervals it allowed, followed by a set for the stage's
// output. A first stage with two constraints yields three sets, the last one named "Stage 0".
QoWord QoIvAllowedTimes(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Request(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kTimes, std::size(kTimes), {}, err);
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  if (!acc || Count(acc->stages) == 0) return 0;
  QoTRpDataResult* a = SetsAnswer(err);
  if (!a) return 0;
  for (int32_t s = 0; s < acc->stages->count; ++s) {
    auto* st = static_cast<const QoTIvStage*>(acc->stages->entries[s]);
    for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j) {
      auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[j]);
      // A constraint that allowed nothing still gets its named set, with null pieces. The
      // temporary label string lives until the whole call ends, so its c_str stays valid while
      // Format reads it.
      AddSet(a, Format("%s:  %s", Label(c->ownData).c_str(), c->name ? c->name : ""),
             Count(c->intervals) ? IntervalPieces(c->intervals, rq->elements, err) : nullptr, err);
    }
    AddSet(a, Format("Stage %d", s),
           Count(st->output) ? IntervalPieces(st->output, rq->elements, err) : nullptr, err);
  }
  return Finish(a);
}

// Gives a set per stage with the constraints applied in it, using the same stage names as the
// allowed times.
QoWord QoIvObjectConstraints(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Request(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kConstraints, std::size(kConstraints), {}, err);
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  if (!acc || Count(acc->stages) == 0) return 0;
  QoTRpDataResult* a = SetsAnswer(err);
  if (!a) return 0;
  for (int32_t s = 0; s < acc->stages->count; ++s) {
    auto* st = static_cast<const QoTIvStage*>(acc->stages->entries[s]);
    QoTList* pieces = nullptr;
    // A stage without constraints skips the builder but still gets its set, so the stage numbers
    // have no holes.
    if (Count(st->constraints)) {
      QoTRpDataBuilder d(err);
      if (QoTList* rows = d.Piece(0, 0)) ConstraintRows(rows, rq->elements, StageRows(st), err);
      pieces = TakePieces(d.answer);
    }
    AddSet(a, Format("Stage %d", s), pieces, err);
  }
  return Finish(a);
}

// The access's Active Constraints: every staged constraint of both ends.
QoWord QoIvAccessConstraintData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Request(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kConstraints, std::size(kConstraints), {}, err);
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  std::vector<ConstraintRow> all;
  // A null access or stage list runs no pass and leads to the empty return below.
  for (int32_t s = 0; acc && s < Count(acc->stages); ++s) {
    std::vector<ConstraintRow> r =
        StageRows(static_cast<const QoTIvStage*>(acc->stages->entries[s]));
    all.insert(all.end(), r.begin(), r.end());
  }
  if (all.empty()) return 0;
  QoTRpDataBuilder d(err);
  if (QoTList* rows = d.Piece(0, 0)) ConstraintRows(rows, rq->elements, all, err);
  return d.Done();
}

// Lists the constraints an object itself carries. Their printer is stored on the entry, so no
// definition lookup as in ValueText is needed.
QoWord QoIvObjConstraintData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Request(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kOwnConstraints, std::size(kOwnConstraints), {}, err);
  auto* r = reinterpret_cast<const QoTIvObjConstraints*>(data);
  if (!r || Count(r->constraints) == 0) return 0;
  std::vector<ConstraintRow> all;
  for (int32_t i = 0; i < r->constraints->count; ++i) {
    auto* c = static_cast<QoTIvObjConstraint*>(r->constraints->entries[i]);
    std::string value = "N/A";
    if (c->printer && c->value) {
      QoErr e = 0;
      if (char* text = c->printer(c->value, nullptr, e)) {
        value = text;
        QoMMemFree(text, e);
      }
    }
    // The object text is left empty, so a request for "Object" here gets a row of empty texts.
    all.push_back({std::string(), c->name ? c->name : "", value});
  }
  QoTRpDataBuilder d(err);
  if (QoTList* rows = d.Piece(0, 0)) ConstraintRows(rows, rq->elements, all, err);
  return d.Done();
}
