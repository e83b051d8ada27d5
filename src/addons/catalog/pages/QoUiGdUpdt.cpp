/*
 * Runs the scenario's online request for satellite database sets, either a current update or an
 * archive of a given date. The init handler allocates one block holding the widgets and their
 * data; the layout finds the widgets by their offsets in it, and the callbacks receive the same
 * block as a void pointer. The radio callbacks only switch dependent widgets on or off. Nothing is
 * sent until "Go Online", which reads the widgets afresh, checks the directory again, builds the
 * request, runs it and turns the status into a message. The same handlers are registered under two
 * page names.
 */
#include "addons/catalog/pages/QoUiGdUpdt.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "addons/catalog/QoGdOnline.h"
#include "addons/catalog/pages/QoUiGdToolPage.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtOnline.h"
#include "objects/common/QoUtPctCmplt.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/QoUiWnd.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

using qouipage::At;
using B = QoTUiGdUpdt;
constexpr char kGdUpdtHelp[] = "Online_Update_of_Satellite_Database";
// Bounds the archive date, in epoch seconds, to about 317 years on either side of the epoch.
constexpr double kGdUpdtDateLimit = 9999999999.0;

// A writable path is not enough: the kind must come back as a directory, so the path of a writable
// plain file is refused, as is an empty text.
bool GdUpdtWritableDir(const std::string& dir) {
  int32_t kind = 0;
  return !dir.empty() && QoUtFileIsWritable(dir.c_str(), &kind) == 1 && kind == QO_FILE_KIND_DIR;
}

const QoTUiLayout& GdUpdtLayout() {
  // Each entry finds its widget by byte offset, so the field must be a direct member of B and of
  // the type its QO_UI_ kind stands for; the compiler does not check that match. The numbers run
  // on: a radio at 1 with 2 items is followed by the next widget at 3.
  static const QoTUiLayout l = qouipage::StandaloneLayout(
      {{QO_UI_RADIO, 1, 2, At(offsetof(B, requestKind)), "Update|Archive"},
       {QO_UI_RADIO, 3, 2, At(offsetof(B, setKind)), "All Databases|Selected Database"},
       {QO_UI_STATIC, 5, 1, At(offsetof(B, dirLabel)), ""},
       {QO_UI_STATIC, 6, 1, At(offsetof(B, dateLabel)), ""},
       {QO_UI_EDIT, 7, 1, At(offsetof(B, directory)), ""},
       {QO_UI_EDIT, 8, 1, At(offsetof(B, archiveDate)), ""},
       {QO_UI_BUTTON, 9, 1, At(offsetof(B, goOnline)), ""},
       {QO_UI_CHOICE, 10, 1, At(offsetof(B, dbSet)), ""}});
  return l;
}

// The block made here is handed to the page record, and the Free row registered for B releases it.
// Only a null path stops the page from opening; failed lookups fall back to defaults.
QoWord GdUpdtInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new B;
  b->path = path;
  QoErr e = 0;
  b->db = reinterpret_cast<QoTGdDatabase*>(
      ExecFirst(path, QO_UPLOCAL, "GenDbGet", reinterpret_cast<QoWord>("Satellite"), e));
  // A failed lookup leaves no database, so the directory below starts empty and the user has to
  // type one.
  if (e) b->db = nullptr;
  b->requestKind.change = QoUiGdUpdtKindChanged;
  b->setKind.change = QoUiGdUpdtSetKindChanged;
  b->dirLabel.text = "Database Directory:";
  b->dateLabel.text = "Archive Date:";
  // The date matters to archive requests alone; QoUiGdUpdtKindChanged enables this label and its
  // edit together.
  b->dateLabel.state.disabled = 1;
  b->directory.valueKind = QO_UI_EDIT_TEXT;
  b->directory.name = b->directory.label = "Database Directory";
  b->directory.text = b->db && b->db->defDbDir ? b->db->defDbDir : "";
  b->directory.change = QoUiGdUpdtDirChanged;
  b->archiveDate.name = b->archiveDate.label = "Archive Date";
  b->archiveDate.dimension = 2;  // dates, shown in the scenario's date format
  // Cleared so that an error from the database lookup is not taken for one from the units lookup,
  // which would force the UTCG fallback.
  e = 0;
  auto* units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  b->archiveDate.fixedUnit = units && !e ? units->dateUnit : QO_DATE_UTCG;
  b->archiveDate.value = 0;
  b->archiveDate.minimum = -kGdUpdtDateLimit;
  b->archiveDate.maximum = kGdUpdtDateLimit;
  b->archiveDate.state.disabled = 1;
  b->goOnline.label = "Go Online";
  b->goOnline.change = QoUiGdUpdtGoOnline;
  QoUiChoiceInit(&b->dbSet, QoUiGdUpdtSets(), 0);
  // Stays off until the second radio asks for a selected database.
  b->dbSet.state.disabled = 1;
  return qouipage::Record(b);
}

}  // namespace

const std::vector<std::string>& QoUiGdUpdtSets() {
  // The position in this list is the index the set choice reports, so a reordering changes both
  // the items shown and the order of a request for all sets.
  static const std::vector<std::string> s{"pyxSatDb",   "pyxAllActive", "pyxActiveTLE",
                                          "pyxAllComm", "pyxAllTLE",    "pyxSatDbAll"};
  return s;
}

int32_t QoUiGdUpdtKindChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // Item 1 of the radio is "Archive", after "Update" at 0.
  const bool archive = b->requestKind.value == 1;
  qogdtool::Enable(b->archiveDate.state, archive);
  qogdtool::Enable(b->dateLabel.state, archive);
  return 1;
}

int32_t QoUiGdUpdtSetKindChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  qogdtool::Enable(b->dbSet.state, b->setKind.value == 1);
  return 1;
}

// Only warns: the text stays as typed, and QoUiGdUpdtGoOnline tests the directory again before it
// asks for anything.
int32_t QoUiGdUpdtDirChanged(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  if (!GdUpdtWritableDir(b->directory.text))
    QoUiWndInfo({"Unable to write to specified", " directory. Please update."});
  return 1;
}

// Converts through text: the seconds are printed with 12 decimals, turned into a YYYYMMDD number,
// and floored to drop any part of a day. A converted "20240115.5" becomes "20240115.000000", since
// "%lf" prints six decimals. A failed conversion sets err and gives an empty string.
std::string QoUiGdUpdtArchiveText(double epSec, QoErr& err) {
  err = 0;
  char in[64], out[QO_UT_TEXT_SIZE];
  std::snprintf(in, sizeof in, "%.12f", epSec);
  QoUtDateConvert(in, QO_DATE_EPSEC, out, QO_DATE_YYYYMMDD, err);
  if (err) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%lf", std::floor(std::atof(out)));
  return text;
}

int32_t QoUiGdUpdtGoOnline(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  // Marks that nothing was asked yet; each path that ends before a request has run leaves this
  // value for the caller to see.
  b->lastStatus = static_cast<QoErr>(-1);
  QoErr e = 0;
  auto* online = reinterpret_cast<const QoTUtOnline*>(
      ExecFirst(b->path.c_str(), QO_UPLOCAL, "GetOnlineInfo", 0, e));
  // Leaves before SetBusy, so there is no busy state or progress display to undo on this path.
  if (e || !online || !online->AllowOnline) {
    QoUiWndInfo({"Online Operations are currently disabled.", "",
                 "To enable them, use the Online tab under PYX - Basic Properties",
                 "to modify this setting.  For more information, press the Help",
                 "button on the Online tab."});
    return 1;
  }
  // From here on there must be no early return: SetNotBusy and QoUtPctCmpltEnd at the bottom undo
  // what these lines start, and failures below skip the work and fall through to them.
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  QoErr st = 0;
  const QoWord pct = QoUtPctCmpltBegin("Online Database Update...", 0, st);
  QoUtPctCmpltUpdate(0, "Online Database Update...", pct, st);
  QoUtPctCmpltUpdate(0, "Checking Database Directory...", pct, st);
  const std::string dir = b->directory.text;
  const bool archive = b->requestKind.value == 1;
  QoErr status = 0;
  bool asked = false;
  if (dir.empty()) {
    QoUiWndInfo({"No database folder is given"});
  } else if (!GdUpdtWritableDir(dir)) {
    QoUiWndInfo({"Unable to write to database directory.", dir});
  } else {
    QoUtPctCmpltUpdate(0, "Formulating data request...", pct, st);
    std::vector<std::string> sets = QoUiGdUpdtSets();
    if (b->setKind.value == 1) {
      const int32_t i = QoUiChoiceGetIndex0(&b->dbSet);
      // An index outside the list falls back to the first set, so a choice reporting -1 requests
      // "pyxSatDb" instead of reading out of bounds.
      sets = {QoUiGdUpdtSets()[static_cast<size_t>(
          i >= 0 && i < static_cast<int32_t>(sets.size()) ? i : 0)]};
    }
    std::string date;
    if (archive) date = QoUiGdUpdtArchiveText(b->archiveDate.value, e);
    // The date argument is null for an update and text only for an archive; it points into `date`,
    // which outlives the request.
    QoTGdOnlineRequest* req =
        QoGdOnlineRequestNew(sets, dir.c_str(), archive ? date.c_str() : nullptr, e);
    if (req) {
      QoGdOnlineUpdate(archive ? QO_GD_ONLINE_ARCHIVE : QO_GD_ONLINE_UPDATE, b->db, pct, req,
                       status);
      // Set only when a request was built and run, so `status` is neither stored nor reported when
      // it still holds its initial 0, which would read as success.
      asked = true;
    }
    QoGdOnlineRequestFree(req);
  }
  if (asked) {
    b->lastStatus = status;
    // Shared by the read and connect errors, the two outcomes for which the proxy settings are
    // suggested.
    const std::vector<std::string> proxy{"Please check the Proxy Settings on the Online Tab",
                                         "under PYX - Basic Properties, and try again."};
    std::vector<std::string> box;
    switch (status) {
      case 0:
        box = {archive ? "Archived Database download complete." : "Database(s) now current."};
        break;
      // The same status reads differently by request: no data for an update means the files are
      // already current, while for an archive it means that the date is not available.
      case QO_ONLINE_NO_DATA:
        box = {archive ? "Requested Archive Not Available."
                       : "Database(s) is/are already current."};
        break;
      case QO_ONLINE_CANCELLED:
        box = {archive ? "Archive download cancelled." : "Database update cancelled."};
        break;
      case QO_ONLINE_READ:
        box = {"Error reading from socket.", proxy[0], proxy[1]};
        break;
      case QO_ONLINE_CONNECT:
        box = {"Error connecting to server.", proxy[0], proxy[1]};
        break;
      case QO_ONLINE_CLOSED:
        box = {"Connection closed by remote host."};
        break;
      case QO_GD_ONLINE_BUNDLE:
        box = {"Error uncompressing database.", "Database was not updated."};
        break;
      // Other codes show no box here, but they remain readable in lastStatus.
      default:
        break;
    }
    if (!box.empty()) QoUiWndInfo(box);
  }
  ExecFirst(b->path.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
  QoUtPctCmpltEnd(pct);
  return 1;
}

const QoTMethod* QoUiGdUpdtMethods(int32_t* count) {
  using GdUpdateRows = qouipage::PageRows<"GdUpdate">;
  using OnlineDatabaseUpdateRows = qouipage::PageRows<"Online Database Update">;
  // Both page names need the full set of five rows, so a handler changed for one must be changed
  // for the other. The table is static, which keeps the returned pointer valid after the call.
  static const QoTMethod m[] = {
      OnlineDatabaseUpdateRows::Init(GdUpdtInitH),
      OnlineDatabaseUpdateRows::Layout<GdUpdtLayout>(),
      OnlineDatabaseUpdateRows::Apply(qogdtool::NoApplyH),
      OnlineDatabaseUpdateRows::Free<B>(),
      OnlineDatabaseUpdateRows::Help<kGdUpdtHelp>(),
      GdUpdateRows::Init(GdUpdtInitH),
      GdUpdateRows::Layout<GdUpdtLayout>(),
      GdUpdateRows::Apply(qogdtool::NoApplyH),
      GdUpdateRows::Free<B>(),
      GdUpdateRows::Help<kGdUpdtHelp>(),
  };
  if (count) *count = static_cast<int32_t>(sizeof m / sizeof m[0]);
  return m;
}
