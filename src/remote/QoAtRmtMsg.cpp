/*
 * Carries out remote commands sent to an area target. The entry method upper-cases the command
 * word, looks it up in a table and calls the row's function. Boundary and position commands parse
 * their words here, change the object through its "SetBoundary", "SetPos" and
 * "BuildAreaDefinition" methods and report a refused argument; the other rows pass the message on
 * to helpers. An ellipse is kept as axes and a bearing, so its points have to be rebuilt when the
 * centre moves.
 */
#include "remote/QoAtRmtMsg.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsEllipse.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtList.h"
#include "objects/places/QoAt.h"
#include "remote/QoFaRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kDeg = 57.29577951308232;
constexpr double kStep = 0.05235987755982989;  // 3°

template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

// Unit 3 is both the target and the fallback, so a message without units passes its value as
// metres. A result that is not finite is refused along with a failed conversion.
bool ToMetres(double v, const QoTRmtMsg* m, double& out) {
  QoErr e = 0;
  QoUtUnitsConvert(&v, m->units ? m->units->distUnit : 3, &out, 3, e);
  return !e && std::isfinite(out);
}

// Matches the new double[3] of the boundary points, which a plain delete would not.
void FreePoint(void* p, QoErr& err) {
  err = 0;
  delete[] static_cast<double*>(p);
}

// The point form: n pairs of latitude and longitude in degrees.
QoErr BoundaryPoints(const char* path, const std::vector<std::string>& w, size_t at, long n) {
  if (n < 1) return QO_RMT_ERR_CNSTR_VALUE;
  // the count is checked against the values given before anything is sized by it
  if (w.size() < at || static_cast<unsigned long>(n) > (w.size() - at) / 2)
    return QO_RMT_ERR_CNSTR_MISSING;
  // The check above divides the remaining words instead of doubling n, so a huge count cannot
  // overflow it: with 7 words and at 1, (7 - 1) / 2 = 3 points are allowed and a count of 4 is
  // refused.
  std::vector<double> v(2 * static_cast<size_t>(n));
  for (size_t i = 0; i < v.size(); ++i)
    if (!QoRmtNumber(w[at + i], v[i])) return QO_RMT_ERR_CNSTR_VALUE;
  QoErr e = 0;
  QoTList* list = QoUtListCreate(FreePoint, nullptr, QO_LIST_APPEND, e);
  for (long k = 0; k < n; ++k) {
    // Only latitude and longitude are filled; the third value stays 0.
    auto* p = new double[3]{0, 0, 0};
    QoErr ce = 0;
    QoUtUnitsConvert(&v[2 * k], 140, &p[0], 141, ce);
    QoUtUnitsConvert(&v[2 * k + 1], 143, &p[1], 144, ce);
    QoUtListAddEntry(p, list, e);
  }
  QoErr se = 0;
  ExecFirst(path, QO_LOCAL, "SetBoundary", W(list), se);
  QoUtListDelete(list, e);
  return se ? -1 : 0;
}

QoErr BoundaryEllipse(QoTAreaTarget* at, const QoTRmtMsg* m, const std::vector<std::string>& w,
                      size_t i) {
  if (w.size() < i + 3) return QO_RMT_ERR_CNSTR_MISSING;
  double a = 0, b = 0, bearing = 0, am = 0, bm = 0;
  if (!QoRmtNumber(w[i], a) || !QoRmtNumber(w[i + 1], b) || !QoRmtNumber(w[i + 2], bearing))
    return QO_RMT_ERR_CNSTR_VALUE;
  if (!ToMetres(a, m, am) || !ToMetres(b, m, bm) || !(am > 0) || !(bm > 0))
    return QO_RMT_ERR_CNSTR_VALUE;
  // The record is changed only after the three values have passed, so a refused value leaves the
  // old shape in place. The bearing is stored in radians: 90 becomes 90 / 57.2958 = 1.5708.
  at->semiMajor = am;
  at->semiMinor = bm;
  at->bearing = bearing / kDeg;
  at->areaType = 1;
  QoErr e = 0;
  QoAtRmtBuildEllipse(at, e);
  return e ? -1 : 0;
}

void SetBoundary(const char* path, QoTAreaTarget* at, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  QoErr err = 0;
  if (w.empty()) {
    err = QO_RMT_ERR_CNSTR_MISSING;
  } else {
    const std::string word = QoRmtUpper(w[0]);
    // Only the first seven letters are compared, so PATTERN and ELLIPSE are also recognised with
    // more letters after them. A first word starting with a digit is itself the point count, which
    // moves the coordinates from word 2 to word 1.
    if (word.compare(0, 7, "PATTERN") == 0) {
      if (w.size() < 2)
        err = QO_RMT_ERR_CNSTR_MISSING;
      else
        err = BoundaryPoints(path, w, 2, std::atol(w[1].c_str()));
    } else if (word.compare(0, 7, "ELLIPSE") == 0) {
      err = BoundaryEllipse(at, m, w, 1);
    } else if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      err = BoundaryPoints(path, w, 1, std::atol(word.c_str()));
    } else {
      err = QO_RMT_ERR_CNSTR_WORD;
    }
  }
  if (!err) {
    // The redraw follows even when this step fails, as the boundary has been changed by then.
    QoErr be = 0;
    ExecFirst(path, QO_LOCAL, "BuildAreaDefinition", 0, be);
    if (be) err = -1;
    QoRmtRedraw(path, m);
  }
  if (err) {
    m->status = QO_RMT_FAIL;
    QoRmtPostArgError(err, m->args, "SetBoundary");
  }
}

void SetPosition(const char* path, QoTAreaTarget* at, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  QoErr err = 0;
  double v[3] = {0, 0, 0}, alt = 0;
  if (w.size() < 3) {
    err = QO_RMT_ERR_CNSTR_MISSING;
  } else if (!QoRmtNumber(w[0], v[0]) || !QoRmtNumber(w[1], v[1]) || !QoRmtNumber(w[2], v[2]) ||
             !ToMetres(v[2], m, alt)) {
    err = QO_RMT_ERR_CNSTR_MISSING;
  } else if (std::fabs(v[0]) > 90.0 || std::fabs(v[1]) > 360.0 || alt < -1000.0 || alt > 1e10) {
    // the ranges a facility's geodetic position has
    err = QO_RMT_ERR_CNSTR_VALUE;
  } else {
    double lla[3] = {v[0] / kDeg, v[1] / kDeg, alt};
    QoErr se = 0;
    ExecFirst(path, QO_LOCAL, "SetPos", W(lla), se);
    // An ellipse's points lie around the centre, so after a move they are rebuilt before the area
    // definition is; an error in either step fails the command.
    if (!se && at->areaType == 1) {
      QoAtRmtBuildEllipse(at, se);
      if (!se) ExecFirst(path, QO_LOCAL, "BuildAreaDefinition", 0, se);
    }
    if (se) err = -1;
  }
  if (!err) QoRmtRedraw(path, m);
  if (err) {
    m->status = QO_RMT_FAIL;
    QoRmtPostArgError(err, m->args, "SetPosition");
  }
}

}  // namespace

void QoAtRmtBuildEllipse(QoTAreaTarget* at, QoErr& err) { QoAtBuildEllipse(at, kStep, err); }

namespace {

using AreaCmdFn = void (*)(const char* path, QoWord data, QoTAreaTarget* at, QoTRmtMsg* m);
// The AreaTarget's command set.
const QoTRmtCmdRow<AreaCmdFn> kAreaCommands[] = {
    {"SETBOUNDARY",
     [](const char* path, QoWord, QoTAreaTarget* at, QoTRmtMsg* m) { SetBoundary(path, at, m); },
     11},
    {"SETPOSITION",
     [](const char* path, QoWord, QoTAreaTarget* at, QoTRmtMsg* m) { SetPosition(path, at, m); },
     11},
    {"SETCONSTRAINT",
     [](const char* path, QoWord, QoTAreaTarget*, QoTRmtMsg* m) {
       QoRmtPlaceSetConstraint(path, m, 1);
     },
     13},
    {"LABEL",
     [](const char* path, QoWord data, QoTAreaTarget*, QoTRmtMsg* m) {
       QoAtRmtLabel(path, data, m);
     },
     5},
    {"RENAME",
     [](const char* path, QoWord, QoTAreaTarget*, QoTRmtMsg* m) { QoRmtRename(path, m); }},
    {"SETCOLOR",
     [](const char* path, QoWord, QoTAreaTarget* at, QoTRmtMsg* m) {
       QoRmtPlaceSetColor(path, m,
                          {&at->attr.markerColor, &at->attr.labelColor, &at->attr.polygonColor});
     }},
    {"MARKER", [](const char* path, QoWord, QoTAreaTarget* at,
                  QoTRmtMsg* m) { QoRmtPlaceMarker(path, m, &at->attr.markerStyle); }},
};

}  // namespace

// Answers data unchanged whatever happens; the outcome is left in the message. The table holds
// upper-case words, so the command is upper-cased in place first. A word that is not in the table
// changes nothing else here, the status included.
QoWord QoAtRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTAreaTarget* at = QoAtRec(data);
  if (!m || !m->command || !at) return data;
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (const auto* r = QoRmtFindCmd(kAreaCommands, m->command)) r->fn(path, data, at, m);
  return data;
}

namespace {
const QoTMethod kArea[] = {{"RemoteMessage", QoAtRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoAtRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kArea, count); }
