/*
 * Fetches database sets from the update server and turns each answer into files of the database
 * directory. QoGdOnlineUpdate takes the sets one at a time: it builds the request pairs, sends
 * them, writes the reply as a .gz file, has it uncompressed and passes the result to
 * QoGdOnlineSplitBundle, which cuts it into files at its '#' lines. A failure in one set's files
 * is remembered while the next set runs, but a cancel or an error from the client ends the loop.
 * One process-wide size limit holds for both the compressed and the uncompressed bundle.
 */
#include "addons/catalog/QoGdOnline.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addons/catalog/QoGdUtils.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtOnline.h"
#include "math/QoUtCompress.h"
#include "objects/common/QoUtPctCmplt.h"
#include "platform/PxConfig.h"

namespace {

constexpr char kSource[] = "QoGdOnline";
// The ull suffix makes the shift 64 bits wide; the result is 536870912 bytes.
constexpr uint64_t kBundleLimit = 512ull << 20;
uint64_t g_bundleLimit = kBundleLimit;

// Posts the code with its source line, then the text, if there is one, as a second post under the
// same code. Errors of the posting itself land in a local and are dropped, so the caller's code
// stays as it was.
void PostCode(QoErr code, int line, const std::string& more = {}) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

// The format must hold exactly one %s. Text beyond 511 characters is cut off by snprintf, not
// overrun.
std::string Fmt(const char* format, const std::string& name) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, name.c_str());
  return buf;
}

// The run's percent-complete display: the stage messages keep the percentage.
struct GdProgress {
  // Zero means no display; Say then returns false, so such a run is not cancelled through it.
  QoWord handle = 0;
  double percent = 0;
  // Sends the text with the percentage kept so far. True means that the user cancelled; other
  // errors of the display are ignored, so callers test the result purely as a request to stop.
  bool Say(const std::string& text) {
    if (!handle) return false;
    QoErr st = 0;
    QoUtPctCmpltUpdate(percent, text.c_str(), handle, st);
    return st == QO_PCT_CANCELLED;
  }
  bool Set(double pct, const std::string& text) {
    percent = pct;
    return Say(text);
  }
};

// The online client shows its own stages on the same display while a request runs.
double g_clientPercent = 0;
// Reuses the percentage of the last ClientUpdate, because the client's message callback carries
// none of its own.
void ClientMessage(const char* text, QoWord handle, QoErr& status) {
  status = 0;
  if (handle) QoUtPctCmpltUpdate(g_clientPercent, text, handle, status);
}
void ClientUpdate(double pct, const char* text, QoWord handle, QoErr& status) {
  g_clientPercent = pct;
  ClientMessage(text, handle, status);
}
const QoTUtOnlineProgress kClientProgress{ClientMessage, ClientUpdate};

// Compares without regard to case, so a bundle may write ".GD" where the list has ".gd".
bool SameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The extensions a bundle may write: the database's files, its combo and element-set files,
// and the update status file.
std::vector<std::string> BundleExtensions(const QoTGdDatabase* db) {
  // This one is accepted without a database record too.
  std::vector<std::string> exts{".gd"};
  if (!db) return exts;
  for (const QoTGdFile& f : db->files) exts.push_back(f.ext);
  if (!db->mainFileExt.empty()) exts.push_back(db->mainFileExt);
  if (!db->comboFileExt.empty()) exts.push_back(db->comboFileExt);
  if (db->loaded && db->loaded->fileExt) exts.emplace_back(db->loaded->fileExt);
  return exts;
}

// The extension a '#' line names, or empty when the line is refused.
std::string BundleExtension(const char* line, const std::vector<std::string>& allowed) {
  // Skips the '#', which the caller has already checked. The trimming below runs in the order
  // newline, carriage return, blank, so "#set.gd \r\n" comes down to "set.gd".
  std::string name = line + 1;
  while (!name.empty() && name.back() == '\n') name.pop_back();
  while (!name.empty() && name.back() == '\r') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
    return {};
  // The extension starts at the first dot, not the last: "set.a.gd" gives ".a.gd", and that whole
  // text must be in the list. The part before the dot is not used.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  for (const std::string& a : allowed)
    if (SameText(a, ext)) return ext;
  return {};
}

// Needs a reply with data and a positive byte count; QoGdOnlineUpdate has sorted out the others
// before it calls this.
bool WriteReply(const std::string& path, const QoTUtOnlineReply* reply) {
  // a link, FIFO or device of a downloaded file's name is refused, not written through; the
  // old file stays whole unless the new one is
  const size_t n = static_cast<size_t>(reply->bytes);
  // The view carries its length, so zero bytes inside the compressed data are written like any
  // others.
  return pyx::platform::saveFileAtomically(path, std::string_view(reply->data, n)) == 0;
}

}  // namespace

void QoGdOnlineSetBundleLimitForTest(uint64_t bytes) {
  g_bundleLimit = bytes ? bytes : kBundleLimit;
}

// Stops at the first error and then returns null with err set. A null directory is accepted here,
// but QoGdOnlineUpdate refuses a request without one.
QoTGdOnlineRequest* QoGdOnlineRequestNew(const std::vector<std::string>& sets,
                                         const char* directory, const char* archiveDate,
                                         QoErr& err) {
  err = 0;
  auto* r = new QoTGdOnlineRequest();
  r->sets = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (const std::string& s : sets) {
    if (err) break;
    char* t = QoDbNewText(s, err);
    if (t) QoUtListAddEntry(t, r->sets, err);
  }
  if (!err && directory) r->directory = QoDbNewText(directory, err);
  if (!err && archiveDate) r->archiveDate = QoDbNewText(archiveDate, err);
  // A half-built request goes through the same release as a whole one; fields not reached yet are
  // still null from their defaults.
  if (err) {
    QoGdOnlineRequestFree(r);
    return nullptr;
  }
  return r;
}

void QoGdOnlineRequestFree(QoTGdOnlineRequest* r) {
  if (!r) return;
  QoErr e = 0;
  QoUtListDelete(r->sets, e);
  QoMMemFree(r->directory, e);
  QoMMemFree(r->archiveDate, e);
  delete r;
}

// The bundle path is also the stem of the results: "/db/abc" with a line "#x.gd" writes
// "/db/abc.gd". The directory is just checked for null. A bad argument or a bundle that does not
// open returns before any file is touched.
void QoGdOnlineSplitBundle(const char* bundlePath, const char* directory, const QoTGdDatabase* db,
                           QoErr& err) {
  err = 0;
  if (!bundlePath || !directory) {
    err = QO_GD_ERR;
    PostCode(err, __LINE__);
    return;
  }
  FILE* in = std::fopen(bundlePath, "rb");
  if (!in) {
    err = QO_GD_ONLINE_BUNDLE;
    PostCode(err, __LINE__, std::string("Cannot open the database bundle ") + bundlePath);
    return;
  }
  const std::vector<std::string> allowed = BundleExtensions(db);
  // every file of the set under a temporary name until the whole bundle has split
  std::vector<std::unique_ptr<pyx::platform::AtomicFile>> files;
  // Runs parallel to files by index. An entry of files may become null, but it is not erased, so
  // the indexes stay in step.
  std::vector<std::string> targets;
  // Borrowed from files. The object lives on the heap, so the pointer stays good when the vector
  // grows.
  pyx::platform::AtomicFile* out = nullptr;
  // A longer line arrives in pieces of up to 1023 characters, which are written one after another
  // and so join up again in the output.
  char line[1024];
  bool lineStart = true;  // a piece of a long line is never a file's name line
  while (std::fgets(line, sizeof line, in)) {
    const size_t len = std::strlen(line);
    // Must be worked out before lineStart is updated for the next piece. With a line of 1500
    // characters, the second piece is data even if it begins with '#'.
    const bool header = lineStart && line[0] == '#';
    // A piece that starts with a zero byte has length 0; the first test keeps the index from
    // falling below the buffer.
    lineStart = len > 0 && line[len - 1] == '\n';
    if (header) {
      const std::string ext = BundleExtension(line, allowed);
      if (ext.empty()) {
        err = QO_GD_ONLINE_BUNDLE;
        std::string shown = line;
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
        PostCode(err, __LINE__,
                 "The database bundle " + std::string(bundlePath) +
                     " names a file it may not write: " + shown);
        break;
      }
      const std::string target = std::string(bundlePath) + ext;
      // a file named again starts afresh, as a new file would
      for (size_t k = 0; k < targets.size(); ++k)
        if (targets[k] == target && files[k]) {
          // The temporary file is dropped and its slot left null, which the commit loop passes
          // over.
          files[k]->abandon();
          files[k].reset();
        }
      auto f = std::make_unique<pyx::platform::AtomicFile>();
      if (f->open(target) != 0) {
        err = QO_GD_ONLINE_BUNDLE;
        PostCode(err, __LINE__, "Cannot write " + target);
        break;
      }
      // The raw pointer is taken before the move, which leaves f empty.
      out = f.get();
      files.push_back(std::move(f));
      targets.push_back(target);
      continue;
    }
    // Data ahead of the first name line has no file to go to, so the bundle counts as malformed.
    if (!out) {
      err = QO_GD_ONLINE_BUNDLE;
      PostCode(err, __LINE__,
               "The database bundle " + std::string(bundlePath) +
                   " does not begin with a file's name line");
      break;
    }
    if (out->write(std::string_view(line, len)) != 0) {
      err = QO_GD_ONLINE_BUNDLE;
      PostCode(err, __LINE__, "Cannot write " + targets.back());
      break;
    }
  }
  // fgets returns null at the end of the file and on a read error alike. Without this test a
  // bundle cut short by an error would be committed as whole, and it has to come before the stream
  // is closed.
  if (!err && std::ferror(in)) {
    err = QO_GD_ONLINE_BUNDLE;
    PostCode(err, __LINE__, std::string("Cannot read the database bundle ") + bundlePath);
  }
  std::fclose(in);
  // Commits everything or abandons everything, depending on err. If a commit fails, err is set and
  // the files after it are abandoned.
  for (size_t k = 0; k < files.size(); ++k) {
    if (!files[k]) continue;
    if (err) {
      files[k]->abandon();
    } else if (files[k]->commit() != 0) {
      err = QO_GD_ONLINE_BUNDLE;
      PostCode(err, __LINE__, "Cannot write " + targets[k]);
    }
  }
  // Reached after success and after a failed split, so the uncompressed bundle does not stay
  // behind.
  std::remove(bundlePath);
}

void QoGdOnlineUpdate(int32_t mode, const QoTGdDatabase* db, QoWord progress,
                      const QoTGdOnlineRequest* request, QoErr& err) {
  err = 0;
  if (!db || !request || db->version.empty() || !request->directory ||
      (mode != QO_GD_ONLINE_UPDATE && mode != QO_GD_ONLINE_ARCHIVE)) {
    err = QO_GD_ERR;
    PostCode(err, __LINE__);
    return;
  }
  const bool update = mode == QO_GD_ONLINE_UPDATE;
  const char* script = update ? "cgi-bin/QoOnlineSatDb403.pl" : "cgi-bin/QoOnlineSatDbArch403.pl";
  const char* dataType = update ? "PyxOnlineDbUpdate" : "PyxOnlineDbArchive";
  const std::string dir = request->directory;
  GdProgress pr{progress, 0};
  QoErr status = 0;
  // asked counts the sets really requested, current those answered without new data; the two are
  // compared after the loop.
  int32_t current = 0, asked = 0;
  const int32_t n = request->sets ? request->sets->count : 0;
  for (int32_t k = 0; k < n; ++k) {
    const char* setText = static_cast<const char*>(request->sets->entries[k]);
    if (!setText) continue;
    const std::string set = setText;
    ++asked;
    // The set before may have left 100 here.
    pr.percent = 0;
    pr.Say(Fmt("Online Database  - %s...", set));
    QoErr e = 0;
    QoTList* pairs = QoUtListCreate(QoUtOnlineFreePair, nullptr, QO_LIST_APPEND, e);
    QoUtOnlineAddPair(pairs, "DbVersion", db->version.c_str(), e);
    QoUtOnlineAddPair(pairs, "RequestType", update ? "UpdateSpecific" : "ArchiveSpecific", e);
    if (update) {
      // A separate error: a status file that cannot be read does not fail the set, it leads to a
      // request for "FullUpdate".
      QoErr se = 0;
      QoTGdUpdateStatus* st = QoGdReadUpdateStatus(dir.c_str(), set.c_str(), se);
      QoUtOnlineAddPair(pairs, "LastUpdate", st && st->lastUpdate ? st->lastUpdate : "FullUpdate",
                        e);
      QoGdUpdateStatusFree(st);
    } else {
      QoUtOnlineAddPair(pairs, "ArchiveDate", request->archiveDate ? request->archiveDate : "", e);
    }
    QoUtOnlineAddPair(pairs, "Database", set.c_str(), e);
    if (pr.Say(Fmt(update ? "Starting request for update of %s database."
                          : "Starting request for archive of %s database.",
                   set))) {
      QoUtListDelete(pairs, e);
      status = QO_PCT_CANCELLED;
      break;
    }
    QoErr re = 0;
    // Installed just for this request and taken out straight after it, so the stages do not show
    // up in other users' requests.
    QoUtOnlineSetProgress(&kClientProgress);
    QoTUtOnlineReply* reply =
        QoUtOnlineRequest(script, pairs, dataType, progress, nullptr, 1000, re);
    QoUtOnlineSetProgress(nullptr);
    QoUtListDelete(pairs, e);
    // A request that succeeds but brings no bytes is treated like the no-data code.
    if (re == QO_ONLINE_NO_DATA || (!re && (!reply || !reply->data || reply->bytes <= 0))) {
      // this set is current (or its archive is not there): the others still go
      QoUtOnlineFreeReply(reply);
      ++current;
      if (pr.Set(100, Fmt("%s database is current.", set))) {
        status = QO_PCT_CANCELLED;
        break;
      }
      continue;
    }
    // Any other client error ends the run, and the sets that follow are not requested. Codes
    // without a text below still reach the caller through status.
    if (re) {
      QoUtOnlineFreeReply(reply);
      status = re;
      const char* line = re == QO_ONLINE_READ      ? "Error reading socket, %s not updated."
                         : re == QO_ONLINE_CONNECT ? "Error connecting to server, %s not updated."
                         : re == QO_ONLINE_CLOSED
                             ? "Connection closed by remote host, %s not updated."
                         : re == QO_ONLINE_CANCELLED ? "Online process cancelled, %s not updated."
                                                     : nullptr;
      if (line) pr.Say(Fmt(line, set));
      break;
    }
    if (pr.Say(Fmt("Uncompressing %s database.", set))) {
      QoUtOnlineFreeReply(reply);
      status = QO_PCT_CANCELLED;
      break;
    }
    // Stem of all the names: directory "/db" and set "abc" give "/db/abc.gz" for the reply and
    // "/db/abc" for the uncompressed bundle.
    const std::string base = dir + "/" + set;
    QoErr step = 0;
    // The count is positive here, so the cast keeps its value. A bundle of exactly the limit
    // passes.
    if (static_cast<uint64_t>(reply->bytes) > g_bundleLimit) {
      step = QO_GD_ONLINE_BUNDLE;
      PostCode(step, __LINE__,
               "The " + set + " database bundle is larger than " + std::to_string(g_bundleLimit) +
                   " bytes");
    } else if (!WriteReply(base + ".gz", reply)) {
      step = QO_GD_ONLINE_BUNDLE;
      PostCode(step, __LINE__, "Cannot write " + base + ".gz");
    }
    QoUtOnlineFreeReply(reply);
    if (!step) {
      QoErr ue = 0;
      // The limit is applied again because a small compressed file can expand to a very large one.
      QoUtUncompressFileMax((base + ".gz").c_str(), g_bundleLimit, ue);
      if (ue) {
        step = QO_GD_ONLINE_BUNDLE;
        PostCode(step, __LINE__, "Cannot uncompress " + base + ".gz");
      }
    }
    if (!step) {
      if (pr.Say(Fmt("Parsing %s database files.", set))) {
        // The split, which removes the bundle otherwise, is not reached on this path.
        std::remove(base.c_str());
        status = QO_PCT_CANCELLED;
        break;
      }
      QoGdOnlineSplitBundle(base.c_str(), dir.c_str(), db, step);
    }
    // No break here: the next set still runs, and its success does not clear this code. With
    // several failures the last one is reported.
    if (step) status = step;
    // a failed set is not called complete: its files stay as they were
    if (pr.Set(100, Fmt(step ? "%s database not updated." : "%s database complete.", set))) {
      status = QO_PCT_CANCELLED;
      break;
    }
  }
  // With three sets of which two are current and one is written, 2 is not 3 and err stays 0. An
  // empty request also ends with 0.
  if (!status && asked > 0 && current == asked) status = QO_ONLINE_NO_DATA;
  err = status;
}
