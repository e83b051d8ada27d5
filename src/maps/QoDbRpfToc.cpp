// RPF tables of contents (A.TOC) and the frame files they list.
#include <cctype>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "maps/QoDbRpf.h"
#include "platform/PxPath.h"

namespace {

std::string Lower(std::string s) {
  // The cast is needed because std::tolower is undefined for a negative char, which a byte above
  // 127 can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const char* s) {
  std::string t(s ? s : "");
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

// A path name of the index may only lead down from the data set's directory.
bool InsideDataSet(const std::string& p) {
  // An empty path stands for the base directory itself; an empty frame name is tested by the
  // caller.
  if (p.empty()) return true;
  if (p[0] == '/' || p[0] == '\\' || (p.size() > 1 && p[1] == ':')) return false;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find_first_of("/\\", i);
    if (j == std::string::npos) j = p.size();
    // The whole component is compared, so A/../B is refused while A..B passes. The loop keeps i at
    // or below p.size(), since compare throws beyond it.
    if (p.compare(i, j - i, "..") == 0) return false;
    i = j + 1;
  }
  return true;
}

// Builds base/path/name with forward slashes, dropping empty parts and each leading ./ of path and
// name: /d, .\A\B and F give /d/A/B/F. With an empty base the result is a relative path.
std::string Join(const std::string& base, const std::string& path, const std::string& name) {
  std::string out = base;
  for (const std::string& part : {path, name}) {
    std::string p = part;
    for (char& c : p)
      if (c == '\\') c = '/';
    while (p.rfind("./", 0) == 0) p.erase(0, 2);
    if (p.empty()) continue;
    if (!out.empty() && out.back() != '/' && p.front() != '/') out += '/';
    out += p;
  }
  return out;
}

bool Readable(const std::string& p) {
  int32_t kind = 0;
  return QoUtFileIsReadable(p.c_str(), &kind) && kind == 1;
}

}  // namespace

// Returns null only when path is null or the file cannot be opened. A later failure returns the
// record as far as it was filled, with err set, so a non-null result alone does not mean that the
// table was read.
QoTDbRpfToc* QoDbRpfTocOpen(const char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_RPF_NULL;
    return nullptr;
  }
  int32_t kind = 0;
  // A file that fails the check and one that fopen refuses both end as a null f and share one
  // message.
  FILE* f = QoUtFileIsReadable(path, &kind) && kind == 1 ? std::fopen(path, "rb") : nullptr;
  auto fail = [&](const char* why) {
    err = QO_RPF_BAD;
    QoUtErrorPost(err, __FILE__, __LINE__, path, why);
  };
  if (!f) {
    fail("the table of contents is missing or cannot be read");
    return nullptr;
  }
  auto* toc = new QoTDbRpfToc{};
  QoErr e = 0;
  if (QoDbRpfReadHeader(f, &toc->header, e) != QO_RPF_OPEN) {
    std::fclose(f);
    fail("not a NITF file with an RPF header");
    return toc;
  }
  toc->openMarker = QO_RPF_OPEN;
  if (std::fseek(f, long(toc->header.locationOffset), SEEK_SET) != 0) e = QO_RPF_BAD;
  if (!e) QoDbRpfReadLocation(f, &toc->location, toc->header.swap, e);
  if (e) {
    std::fclose(f);
    fail("the location section cannot be read");
    return toc;
  }
  QoDbRpfReadComponents(f, &toc->location, &toc->sections, QO_RPF_ALL, toc->header.swap, e);
  std::fclose(f);
  // A short section is reported through err, but the table still goes back to the caller.
  if (toc->sections.badComponent) fail("a section holds less than its counts and offsets say");
  return toc;
}

void QoDbRpfTocClose(QoTDbRpfToc* toc, QoErr& err) {
  err = 0;
  if (!toc || toc->openMarker != QO_RPF_OPEN) return;
  toc->openMarker = 0;
  QoDbRpfSectionsFree(toc->sections);
  delete toc;
}

// Tries each frame entry under the paths of the index in their order and keeps the first readable
// file, so an entry adds at most one name. An entry found nowhere is passed over without a
// message. The list is made at the first hit, so the result is null when nothing is found.
QoTList* QoDbRpfTocFindFrames(const char* baseDir, const QoTDbRpfToc* toc, QoErr& err) {
  err = 0;
  if (!toc || !toc->sections.frameIndex) return nullptr;
  const QoTDbRpfFrameIndex& fi = *toc->sections.frameIndex;
  std::string base = baseDir ? baseDir : "";
  QoTList* list = nullptr;
  bool refused = false;
  for (const QoTDbRpfFrameEntry& e : fi.entries) {
    std::string name = Trim(e.name);
    // A frame name must be a single component; directories may come only from the paths.
    if (name.empty() || !InsideDataSet(name) || name.find_first_of("/\\") != std::string::npos) {
      refused = true;
      continue;
    }
    for (const std::string& p : fi.paths) {
      if (!InsideDataSet(p)) {
        refused = true;
        continue;
      }
      std::string c = Join(base, p, name);
      // The names on disc may be in lower case where the index is not. The base comes from the
      // caller and keeps its case.
      if (!Readable(c)) c = Join(base, Lower(p), Lower(name));
      if (!Readable(c)) continue;
      QoErr le;
      if (!list) list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, le);
      // the name as it is on disc
      if (list) QoUtListAddEntry(QoUtFileNewText(pyx::platform::resolve(c).c_str()), list, le);
      break;
    }
  }
  // One post covers all refusals, however many entries and paths were skipped.
  if (refused)
    QoUtErrorPost(QO_RPF_BAD, __FILE__, __LINE__, baseDir ? baseDir : "(table of contents)",
                  "frame path names that leave the data set were refused");
  return list;
}

// Calls fn for each listed frame that opens and skips the others. False means that there was no
// table record, so true can also mean that fn was never called. The frame is closed right after
// the call and the list is deleted at the end, so fn must copy what it wants to keep.
bool QoDbRpfTocEachFrame(
    const char* tocPath, const char* baseDir,
    const std::function<void(const char* path, const QoTDbRpfFrame& frame)>& fn) {
  QoErr err = 0, e = 0;
  QoTDbRpfToc* toc = QoDbRpfTocOpen(tocPath, err);
  if (!toc) return false;
  QoTList* frames = QoDbRpfTocFindFrames(baseDir, toc, err);
  QoDbRpfTocClose(toc, e);
  const int32_t n = frames ? QoUtListNumEntries(frames, e) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    const char* path = static_cast<const char*>(QoUtListGetNthEntry(i, frames, e));
    if (!path) continue;
    QoErr fe = 0;
    QoTDbRpfFrame* f = QoDbRpfFrameOpen(path, QO_RPF_COVERAGE, fe);
    if (!f) continue;
    fn(path, *f);
    QoDbRpfFrameClose(f, fe);
  }
  if (frames) QoUtListDelete(frames, e);
  return true;
}
