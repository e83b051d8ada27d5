/*
 * Reads the text of two remote commands, checks it and reports the outcome in m->status. One
 * command creates or clears the events in the vehicle's record and then redraws. The other takes
 * numbers that must all pass their ranges before anything is created, has a list of instances made
 * from them, announces that list to the browser and can gather its entries under a named
 * constellation. The list must outlive both uses, so it is deleted last.
 */
#include "remote/QoVeRmtEvent.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeWalker.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"

namespace {

constexpr auto Number = QoRmtNumber;

constexpr double kDeg = 0.017453292519943295;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The whole word must be a base-10 number, so "12x" is refused, and the range is checked before
// the cast so that no digits are lost. On failure v keeps its old value.
bool Integer(const std::string& w, int32_t& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long x = std::strtol(w.c_str(), &end, 10);
  if (!end || *end || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int32_t>(x);
  return true;
}

// A failing draw does not change the command's status: each call starts with a cleared e and its
// result is dropped.
void Redraw(const char* path, const QoTRmtMsg* m) {
  if (!m->redraw) return;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

}  // namespace

void QoVeRmtEvent(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  auto* veh = reinterpret_cast<QoTVehicle*>(vehicle);
  const char* args = m->args ? m->args : "";
  char word[64] = "";
  // The width 63 leaves one place in word for the terminator. Blank arguments yield no word and
  // keep the FAIL set above, as does a word that neither branch below matches.
  if (!veh || std::sscanf(args, "%63s", word) != 1) return;
  const std::string sub = Upper(word);
  QoErr e = 0;
  if (sub == "CREATE") {
    if (!veh->events) QoVeEventListNew(veh, e);
    // the vehicle draws it below, and only when the connection asks for graphics
    if (veh->events && QoVeEventCreate(nullptr, veh, args, e) && !e) m->status = QO_RMT_OK;
  } else if (sub == "DESTROYALL") {
    QoVeEventDestroyAll(veh);
    m->status = QO_RMT_OK;
  }
  if (m->status == QO_RMT_OK) Redraw(path, m);
}

void QoVeRmtWalker(const char* path, QoWord, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args, " ");
  // the name ends at a blank or a line end
  if (w.size() >= 6) {
    const size_t cut = w[5].find_first_of("\r\n");
    if (cut != std::string::npos) w[5].resize(cut);
  }
  // With a line end still attached, "YES\r\n" would match neither YES nor NO further down.
  if (w.size() >= 5) {
    const size_t cut = w[4].find_first_of("\r\n");
    if (cut != std::string::npos) w[4].resize(cut);
  }
  int32_t planes = 0, sats = 0, spacing = 0;
  double spreadDeg = 0;
  bool ok = w.size() >= 5 && Integer(w[0], planes) && Integer(w[1], sats) &&
            Integer(w[2], spacing) && Number(w[3], spreadDeg);
  const double spread = spreadDeg * kDeg;
  ok = ok && planes >= 0 && planes <= 999 && sats >= 0 && sats <= 999 && spacing >= 0 &&
       spacing <= 998 && spread >= 0.0 && spread <= 2.0 * M_PI;
  // w[4] is read only after the checks have passed, because a shorter command has no such word.
  const std::string option = ok ? Upper(w[4]) : "";
  ok = ok && (option == "YES" || option == "NO");
  if (!ok) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr err = 0;
  QoTList* made =
      QoVeWalkerCreate(path, planes, sats, 0, spacing, 0.0, spread, option == "YES" ? 1 : 0, err);
  QoErr e = 0;
  const int32_t count = made ? QoUtListNumEntries(made, e) : 0;
  if (count >= 1) {
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(made), e);
    if (w.size() >= 6 && !w[5].empty()) {
      e = 0;
      char* rootText = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
      const std::string root = rootText ? rootText : "";
      if (rootText) QoMMemFree(rootText, e);
      std::string name = w[5];
      while (!name.empty() && name.back() == ' ') name.pop_back();
      // QoUtFixObjectName edits characters in place, so it gets a writable, terminated copy.
      std::vector<char> fixed(name.begin(), name.end());
      fixed.push_back('\0');
      QoUtFixObjectName(fixed.data());
      name = fixed.data();
      if (root.empty() || name.empty()) {
        if (!err) err = QO_VE_ERR_NULL;
      } else {
        const std::string cls = root + "/Constellation";
        const std::string cn = cls + "/" + name;
        QoErr fe = 0;
        // A name already in use is no error: the new entries join the existing constellation.
        if (QoUtIsInstNameFree(cls.c_str(), name.c_str(), fe)) {
          QoErr ce = 0;
          QoUtCreateInst(cls.c_str(), name.c_str(), ce);
          if (ce) {
            if (!err) err = ce;
          } else {
            e = 0;
            ExecFirst(cn.c_str(), QO_LOCAL, "InitGfx", 0, e);
            e = 0;
            ExecFirst(cn.c_str(), QO_UPLOCAL, "UiBrowsAddInst", QoUtGetInstData(cn.c_str(), e), e);
          }
        }
        QoErr ae = 0;
        // err holds the first failure, and a failure so far keeps the entries out of the
        // constellation.
        if (!err)
          ExecFirst(cn.c_str(), QO_UPLOCAL, "AddInstsToConst", reinterpret_cast<QoWord>(made), ae);
        if (ae && !err) err = ae;
      }
    }
  }
  if (made) QoUtListDeleteShallow(made, e);
  if (err || count < 1) m->status = QO_RMT_FAIL;
}
