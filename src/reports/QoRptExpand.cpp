// Fitting a working copy of a style to the chosen objects: elements repeated per service
// instance, sections spread over the objects of their class, the independent variable
// pointed at its section's service.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "reports/QoReportOps.h"
#include "time/QoUtInterval.h"

namespace {

// Rewrites a style in place so that its sections and elements fit the objects a report is about.
// QoRptLinkServiceData repeats elements for the instances a service request reports.
// QoRptExpandSections groups the objects by class and either copies a section per object or
// gathers the objects as repeated elements of one section. Both passes use the element's Instance
// field as their counter and append to the list they are still walking. Labels and access ends
// come from messages sent to the objects.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// Same answers false when either text is null, even when both are; here two missing texts match,
// so elements without a service or type can be compared.
bool SameOrBothMissing(const char* a, const char* b) { return (!a && !b) || Same(a, b); }
// A null list counts as 0, so loops bounded by Count skip it and At, which checks neither list nor
// index, is not reached.
int32_t Count(const QoTList* l) { return l ? l->count : 0; }
template <class T>
T* At(const QoTList* l, int32_t i) {
  return static_cast<T*>(l->entries[i]);
}
void Free(void* p) {
  QoErr e = 0;
  QoMMemFree(p, e);
}
char* NewText(const std::string& s) {
  QoErr e = 0;
  return QoDbNewText(s, e);
}

// A new path answered by a Local message, or empty.
std::string PathAnswer(const char* path, const char* message) {
  QoErr e = 0;
  auto* p = reinterpret_cast<char*>(ExecFirst(path, QO_LOCAL, message, 0, e));
  if (e || !p) return {};
  std::string s = p;
  Free(p);
  return s;
}

bool Reversed(const char* path) {
  QoErr e = 0;
  QoWord r = ExecFirst(path, QO_LOCAL, "OrderReversed", 0, e);
  return !e && r;
}

QoTRptAccessLabeler gLabeler = nullptr;

struct Obj {
  QoWord data;
  std::string path;
  std::string label;
  QoWord other = 0;  // for an access: the object at the shown from end
  bool access = false;
};

// The label of an access joins the instance names of its ends, as in F1-To-S1; another object is
// labelled with its own name. When the path cannot be found, path stays empty and
// QoRptExpandSections drops the object.
Obj Describe(QoWord data) {
  Obj o{data, {}, {}};
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  if (!p) return o;
  o.path = p;
  Free(p);
  std::string first, second;
  if (QoRptAccessEnds(o.path.c_str(), first, second)) {
    o.access = true;
    QoErr ne = 0;
    std::string a = QoUtGetInstName(first.c_str(), ne) ? QoUtGetInstName(first.c_str(), ne) : "";
    std::string b = QoUtGetInstName(second.c_str(), ne) ? QoUtGetInstName(second.c_str(), ne) : "";
    o.label = a + "-To-" + b;
    o.other = QoUtGetInstData(first.c_str(), ne);
  } else {
    const char* n = QoUtGetInstName(o.path.c_str(), e);
    o.label = n ? n : "";
  }
  return o;
}

// Label Sat1 and title Position give "Sat1 - Position"; a missing title becomes the label alone.
// The new text is built before the old title is freed, because it reads it.
void Prefix(char** title, const std::string& label) {
  std::string t = *title ? label + " - " + *title : label;
  Free(*title);
  *title = NewText(t);
}

// objectCount is the number of objects chosen for the whole report, not those of one class. The
// label is added when it is above 1, except that an access stays unlabelled when it is exactly 3.
void Place(QoTRptElement* el, const Obj& o, size_t objectCount) {
  el->Object = o.data;
  if (o.access && o.other) el->OtherObject = o.other;
  if (objectCount > 1 && el->NameInTitle && !(o.access && objectCount == 3))
    Prefix(&el->Title, o.label);
}

}  // namespace

// A path that does not answer both FromPath and ToPath is taken as no access. On false one of the
// outputs may still be filled, so go by the result.
bool QoRptAccessEnds(const char* path, std::string& from, std::string& to) {
  from = PathAnswer(path, "FromPath");
  to = PathAnswer(path, "ToPath");
  if (from.empty() || to.empty()) return false;
  if (Reversed(path)) std::swap(from, to);
  return true;
}

void QoRptSetAccessLabeler(QoTRptAccessLabeler labeler) { gLabeler = labeler; }

std::string QoRptAccessLabel(const char* fromPath, const char* toPath) {
  if (gLabeler) return gLabeler(fromPath, toPath);
  auto named = [](const char* p) {
    QoErr e = 0;
    const char* c = QoUtGetClassName(p, e);
    const char* n = QoUtGetInstName(p, e);
    return std::string(c ? c : "") + "-" + (n ? n : "");
  };
  return named(fromPath) + "-To-" + named(toPath);
}

// Names the from end once, then the far ends: F1 to S1 and F1 to S2 give
// "Facility-F1-To-Satellite-S1, Satellite-S2" in the built-in form. An object that is no access
// stands for itself, duplicates are dropped, and an empty list falls back to the access's own to
// end.
std::string QoRptAccessNameLine(const char* accessPath, const std::vector<std::string>& objects) {
  std::string from, to;
  if (!accessPath || !QoRptAccessEnds(accessPath, from, to)) return {};
  std::vector<std::string> others;
  for (const std::string& p : objects) {
    std::string a, b;
    const std::string other = QoRptAccessEnds(p.c_str(), a, b) ? b : p;
    if (std::find(others.begin(), others.end(), other) == others.end()) others.push_back(other);
  }
  if (others.empty()) others.push_back(to);
  std::string line = QoRptAccessLabel(from.c_str(), others[0].c_str());
  for (size_t i = 1; i < others.size(); ++i) {
    QoErr e = 0;
    const char* c = QoUtGetClassName(others[i].c_str(), e);
    line += ", " + std::string(c ? c : "") + "-";
    e = 0;
    const char* n = QoUtGetInstName(others[i].c_str(), e);
    line += n ? n : "";
  }
  return line;
}

// The answer is read as two doubles, start then stop, and is freed even when no interval can be
// made from it. The caller owns the result.
QoTUtInterval* QoRptTimePeriod(const char* path) {
  QoErr e = 0;
  auto* d = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "TimePeriod", 0, e));
  if (!d) return nullptr;
  QoTUtInterval* iv = e ? nullptr : QoMMemNew<QoTUtInterval>(e);
  if (iv) {
    iv->start = d[0];
    iv->stop = d[1];
  }
  QoErr fe = 0;
  QoMMemFree(d, fe);
  return iv;
}

std::string QoRptObjectLabel(const char* path) {
  QoErr e = 0;
  QoWord data = path ? QoUtGetInstData(path, e) : 0;
  return data ? Describe(data).label : std::string();
}

void QoRptLinkServiceData(QoTRptStyle* style, QoErr& err) {
  err = 0;
  if (!style || !style->Sections || !style->ServiceRequests) return;
  for (int32_t s = 0; s < Count(style->Sections); ++s) {
    auto* sec = At<QoTRptSection>(style->Sections, s);
    for (int32_t l = 0; l < Count(sec->Lines); ++l) {
      QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
      for (int32_t k = 0; k < Count(els); ++k) {  // reaches the copies appended below
        auto* el = At<QoTRptElement>(els, k);
        if (el->IsIndepVar) continue;
        for (int32_t r = 0; r < Count(style->ServiceRequests); ++r) {
          auto* req = At<QoTRpSvcRequest>(style->ServiceRequests, r);
          if (!Same(req->service, el->Service)) continue;
          // With instances 2, an element at Instance 0 gets a copy at 1, which this loop later
          // reaches and copies to 2; 2 < 2 is false, so three elements result.
          bool repeat = el->Instance < req->instances;
          if (!repeat && req->instances == 0) {
            for (int32_t q = 0; q < Count(req->elements) && !repeat; ++q) {
              auto* rec = At<QoTRpSvcElem>(req->elements, q);
              if (Same(rec->group, el->Type) && Same(rec->element, el->Element))
                repeat = el->Instance < rec->count;
            }
          }
          if (!repeat) continue;
          QoTRptElement* copy = QoRptElementCopy(el, err);
          if (!copy) return;
          copy->Instance = el->Instance + 1;
          QoUtListAddEntry(copy, els, err);
          // One copy per visit: a second matching request would add the same Instance again.
          break;
        }
      }
      // QoRptExpandSections reads Instance as an index into the objects, so a count left here
      // would bind a copy to another object or get it skipped.
      for (int32_t k = 0; k < Count(els); ++k)
        if (!At<QoTRptElement>(els, k)->IsIndepVar) At<QoTRptElement>(els, k)->Instance = 0;
    }
  }
}

void QoRptExpandSections(QoTRptStyle* style, QoTList* objects, QoErr& err) {
  err = 0;
  if (!style || !objects) return;
  // Classes in byte order, each with its objects in list order.
  std::map<std::string, std::vector<Obj>> classes;
  for (int32_t i = 0; i < Count(objects); ++i) {
    Obj o = Describe(reinterpret_cast<QoWord>(objects->entries[i]));
    if (o.path.empty()) continue;
    QoErr e = 0;
    const char* cls = QoUtGetClassName(o.path.c_str(), e);
    if (cls) classes[cls].push_back(o);
  }
  const size_t total = static_cast<size_t>(Count(objects));
  for (auto& [cls, objs] : classes) {
    for (int32_t s = 0; s < Count(style->Sections); ++s) {
      auto* sec = At<QoTRptSection>(style->Sections, s);
      if (!Same(sec->ClassName, cls.c_str())) continue;
      if (sec->ExpandMethod != 1) {
        for (size_t i = 0; i < objs.size(); ++i) {
          if (i + 1 < objs.size()) {
            // Copied before the title and elements are changed, so the next object starts from an
            // unlabelled section.
            QoTRptSection* copy = QoRptSectionCopy(sec, err);
            if (!copy) return;
            // The position counts from 1, so s + 2 is right behind section s, where the ++s below
            // finds the copy. Three objects starting at section 0 fill sections 0, 1 and 2, and
            // the outer loop goes on at 3; without that step the copies would be expanded again.
            QoUtListInsertEntry(copy, s + 2, style->Sections, err);
          }
          if (total > 1 && sec->NameInTitle) Prefix(&sec->Title, objs[i].label);
          for (int32_t l = 0; l < Count(sec->Lines); ++l) {
            QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
            for (int32_t k = 0; k < Count(els); ++k)
              Place(At<QoTRptElement>(els, k), objs[i], total);
          }
          if (i + 1 < objs.size()) sec = At<QoTRptSection>(style->Sections, ++s);
        }
        continue;
      }
      if (objs.size() > 1) {
        double* smallest = nullptr;
        for (const Obj& o : objs) {
          QoErr e = 0;
          auto* iv = QoRptTimePeriod(o.path.c_str());
          if (iv) {
            // The section keeps the time its objects share: periods 0 to 100 and 50 to 200 leave
            // 50 to 100. The first period is added as a copy, because one owns iv and frees it
            // below.
            QoTList* one = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
            QoUtListAddEntry(iv, one, e);
            QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
            if (!sec->Intervals)
              QoUtListAddEntry(QoUtIntervalCopy(iv, e), out, e);
            else
              QoUtIntervalListIntersectEach(sec->Intervals, one, out, e);
            if (sec->Intervals) QoUtListDelete(sec->Intervals, e);
            sec->Intervals = out;
            QoUtListDelete(one, e);
          }
          if (!sec->Granularity) {
            auto* st =
                reinterpret_cast<double*>(ExecFirst(o.path.c_str(), QO_UPLOCAL, "StepSize", 0, e));
            // Keeps the finest step: 60, 30 and 45 leave 30. The answers that lose are freed at
            // once.
            if (st && (!smallest || *st < *smallest)) {
              Free(smallest);
              smallest = st;
            } else {
              Free(st);
            }
          }
        }
        if (!sec->Granularity && smallest)
          sec->Granularity = smallest;
        else
          Free(smallest);
      }
      for (int32_t l = 0; l < Count(sec->Lines); ++l) {
        QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
        for (int32_t k = 0; k < Count(els); ++k) {
          auto* el = At<QoTRptElement>(els, k);
          if (el->Instance < 0 || static_cast<size_t>(el->Instance) >= objs.size()) continue;
          const Obj& o = objs[static_cast<size_t>(el->Instance)];
          // The copy joins the list this loop is walking, so elements A and B over three objects
          // become A0 B0 A1 B1 A2 B2. The independent variable is not repeated, since the objects
          // share it. Copying comes before Place, while the title has no label yet.
          if (!el->IsIndepVar && static_cast<size_t>(el->Instance) + 1 < objs.size()) {
            QoTRptElement* copy = QoRptElementCopy(el, err);
            if (!copy) return;
            copy->Instance = el->Instance + 1;
            QoUtListAddEntry(copy, els, err);
          }
          Place(el, o, total);
        }
      }
    }
  }
}

void QoRptAlignIndepVarService(QoTRptSection* sec, QoErr& err) {
  err = 0;
  if (!sec || !(sec->PropMask & QO_RP_TIME_SAMPLED)) return;
  QoTRptElement* indep = nullptr;
  std::vector<QoTRptElement*> all;
  for (int32_t l = 0; l < Count(sec->Lines); ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* el = At<QoTRptElement>(els, k);
      all.push_back(el);
      if (el->IsIndepVar && el->IndepVarName && el->Element && Same(el->IndepVarName, el->Element))
        indep = el;
    }
  }
  if (!indep || all.size() < 2) return;
  QoTRptElement *serviceMatch = nullptr, *typeMatch = nullptr, *firstWithService = nullptr;
  for (QoTRptElement* el : all) {
    if (el == indep) continue;
    // Service and type may be matched by two different elements; that also leaves the variable
    // unchanged below.
    if (SameOrBothMissing(el->Service, indep->Service)) serviceMatch = el;
    if (SameOrBothMissing(el->Type, indep->Type)) typeMatch = el;
    if (!firstWithService && el->Service) firstWithService = el;
  }
  // The old text is freed before the new one is copied. This works because the loop above skipped
  // indep, so value belongs to another element.
  auto setText = [](char** field, const char* value) {
    Free(*field);
    *field = value ? NewText(value) : nullptr;
  };
  if (serviceMatch && typeMatch) return;
  if (serviceMatch) {
    setText(&indep->Type, serviceMatch->Type);
  } else if (typeMatch) {
    setText(&indep->Service, typeMatch->Service);
  } else if (firstWithService) {
    setText(&indep->Service, firstWithService->Service);
    setText(&indep->Type, firstWithService->Type);
  }
}

int32_t QoRptCountElements(const QoTRptStyle* style, QoErr& err) {
  err = 0;
  if (!style) return 0;
  int32_t n = 0;
  for (int32_t s = 0; s < Count(style->Sections); ++s)
    n += QoRptSectionCountElements(At<QoTRptSection>(style->Sections, s), err);
  return n;
}
