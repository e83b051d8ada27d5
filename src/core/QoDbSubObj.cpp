// SubObjects and Extensions blocks: the recursive loading and saving of an object tree.
#include "core/QoDbSubObj.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kFile = "QoDbSubObj";

// The code and place, the file or object concerned, and the reason: the given one, else
// the code's own text.
void Post(QoErr code, int line, const std::string& more = {}, const std::string& reason = {}) {
  QoUtErrorPost(code, kFile, line, more.c_str(),
                reason.empty() ? QoUtErrorText(code) : reason.c_str());
}

bool Begins(const std::string& word, const char* prefix) { return word.rfind(prefix, 0) == 0; }

QoErr Send(const std::string& path, int32_t dir, const char* msg, QoWord arg,
           QoWord* result = nullptr) {
  QoErr e;
  QoWord r = ExecFirst(path.c_str(), dir, msg, arg, e);
  if (result) *result = r;
  return e;
}

bool IsDir(const std::string& path) {
  int32_t kind = -1;
  return QoUtFileIsReadable(path.c_str(), &kind) == 1 && kind == QO_FILE_KIND_DIR;
}

// Extension blocks that no loader of the object's class claims, kept as they were written
// so that the object's next save writes them back instead of dropping them.
struct KeptBlock {
  std::string name;
  std::string text;  // the lines between BEGIN and END
};
struct KeptBlocks {
  QoWord data = 0;
  std::vector<KeptBlock> blocks;
};
std::map<std::string, KeptBlocks>& KeptExt() {
  static std::map<std::string, KeptBlocks> kept;
  return kept;
}

// The kept blocks of an object, when the same object still holds that path.
const std::vector<KeptBlock>* KeptExtOf(const char* path) {
  auto it = KeptExt().find(path);
  if (it == KeptExt().end()) return nullptr;
  QoErr e;
  if (QoUtGetInstData(path, e) != it->second.data || e) {
    KeptExt().erase(it);
    return nullptr;
  }
  return &it->second.blocks;
}

// The rest of a block after its BEGIN name, up to its own END line; nested blocks of the
// same name are counted. False when the stream ends first.
bool ReadBlockText(FILE* f, const std::string& name, std::string& text) {
  std::string line;
  int depth = 0;
  bool first = true;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t a = line.find_first_not_of(" \t");
    std::string w1, w2;
    if (a != std::string::npos) {
      const size_t b = line.find_first_of(" \t", a);
      w1 = QoDbUpper(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b != std::string::npos) {
        const size_t c2 = line.find_first_not_of(" \t", b);
        if (c2 != std::string::npos) {
          const size_t d = line.find_first_of(" \t", c2);
          w2 = line.substr(c2, d == std::string::npos ? std::string::npos : d - c2);
        }
      }
    }
    const bool same = QoDbUpper(w2) == QoDbUpper(name);
    if (w1 == "END" && same && depth == 0) return true;
    if (w1 == "END" && same) --depth;
    if (w1 == "BEGIN" && same) ++depth;
    // the remainder of the BEGIN line (usually nothing) is not a line of its own
    if (first && a == std::string::npos) {
      first = false;
      if (c == EOF) return false;
      continue;
    }
    first = false;
    text += line + "\n";
    if (c == EOF) return false;
  }
}

// Children whose files failed to load, kept so that their parent's next save lists them.
struct KeptEntry {
  std::string cls;
  std::string name;
};
struct KeptList {
  QoWord parentData = 0;
  std::vector<KeptEntry> entries;
};
std::map<std::string, KeptList>& Kept() {
  static std::map<std::string, KeptList> kept;
  return kept;
}

// The kept entries of a parent, when the same object still holds that path.
const std::vector<KeptEntry>* KeptOf(const char* parentPath) {
  auto it = Kept().find(parentPath);
  if (it == Kept().end()) return nullptr;
  QoErr e;
  if (QoUtGetInstData(parentPath, e) != it->second.parentData || e) {
    Kept().erase(it);
    return nullptr;
  }
  return &it->second.entries;
}

void Keep(const char* parentPath, const std::string& cls, const std::string& name) {
  QoErr e;
  KeptList& k = Kept()[parentPath];
  k.parentData = QoUtGetInstData(parentPath, e);
  k.entries.push_back({cls, name});
}

struct Loader {
  FILE* s;
  std::string parent;
  std::string parentDir;
  QoErr last = 0;

  QoErr Load(const std::string& child, const std::string& dir) {
    QoTLoadRequest req{child.c_str(), dir.c_str(), 0, 0};
    return last = Send(child, QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req));
  }
  void MakeLink(const std::string& child, const std::string& dir, const std::string& rel) {
    QoTDbLinkRequest link{child.c_str(), dir.c_str(), rel.c_str()};
    last = Send(child, QO_UPLOCAL, "MakeLink", reinterpret_cast<QoWord>(&link));
  }
  void Announce(const std::string& child) {
    QoWord arg = reinterpret_cast<QoWord>(child.c_str());
    Send(child, QO_LOCAL, "InitGfx", arg);
    last = Send(child, QO_UPLOCAL, "UiInitClassInfo", arg);
  }
  // Loads a linked child from its folder, else from its folder taken relative to the
  // parent's; `dir` becomes the folder it was loaded from.
  QoErr LoadLinked(const std::string& child, std::string& dir, const std::string& rel) {
    QoErr e = Load(child, dir);
    if (e == 0 || e == QO_ERR_DB_GENERIC_CLASS) {
      MakeLink(child, dir, rel);
      return e;
    }
    QoErr re;
    char* resolved = QoUtFilePathResolve(parentDir.c_str(), rel.c_str(), re);
    if (resolved) {
      std::string r = resolved;
      QoMMemFree(resolved, re);
      if (IsDir(r)) {
        MakeLink(child, r, rel);
        dir = r;
        e = Load(child, dir);
      }
    }
    return e;
  }

  void Child(const std::string& cls, const std::string& entry) {
    const bool linked = entry[0] == '>';
    const std::string name = linked ? entry.substr(1) : entry;
    std::string linkDir, relDir;
    if (linked) {
      int c;
      do c = std::getc(s);
      while (c != EOF && c != '>');
      linkDir = QoUtStrReadLine(s);
      do c = std::getc(s);
      while (c != EOF && c != '>');
      relDir = QoUtStrReadLine(s);
    }
    const std::string classPath = parent + "/" + cls;
    // a listed name becomes part of the child's path and of its file's name: one that is no
    // object name is passed over, and so not written again
    if (!QoUtIsValidObjectName(name.c_str())) {
      std::string shown = name;
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, QO_ERR_NO_NAME, kFile, __LINE__,
                  "%s: the %s '%s' listed in its file in %s is no object name; it is not loaded",
                  parent.c_str(), cls.c_str(), shown.c_str(), parentDir.c_str());
      return;
    }
    QoErr e;
    QoUtCreateInst(classPath.c_str(), name.c_str(), e);
    if (e) {
      last = e;
      Post(e, __LINE__, classPath + "/" + name);
      return;
    }
    std::string child = classPath + "/" + name;
    Announce(child);
    e = linked ? LoadLinked(child, linkDir, relDir) : Load(child, parentDir);
    if (e == QO_ERR_DB_GENERIC_CLASS) {
      QoWord r = 0;
      QoErr pe = Send(child, QO_LOCAL, "LoadPP", 0, &r);
      char* newPath = reinterpret_cast<char*>(r);
      if (pe == 0 && newPath) {
        std::string old = child;
        child = newPath;
        QoMMemFree(newPath, pe);
        if (linked) Send(old, QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(old.c_str()));
        Send(old, QO_LOCAL, "RemoveGfx", 0);
        QoUtUnloadInst(old.c_str(), pe);
        Announce(child);
        e = linked ? LoadLinked(child, linkDir, relDir) : Load(child, parentDir);
      } else {
        if (newPath) QoMMemFree(newPath, pe);
        e = pe ? pe : e;
      }
    }
    if (e == 0) {
      last = Send(child, QO_LOCAL, "DrawGfx", 0);
      return;
    }
    if (linked) {
      Send(child, QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(child.c_str()));
      QoErr ue;
      QoUtUnloadInst(child.c_str(), ue);
      QoTDbInvalidLink bad{parent.c_str(), name.c_str(), linkDir.c_str()};
      last = Send(parent, QO_UPLOCAL, "InvalidLinkDir", reinterpret_cast<QoWord>(&bad));
      return;
    }
    // Only the child that failed goes; its entry stays for the next save.
    Post(e, __LINE__, child);
    Send(child, QO_LOCAL, "RemoveGfx", 0);
    QoErr ue;
    QoUtUnloadInst(child.c_str(), ue);
    last = ue;
    Keep(parent.c_str(), cls, name);
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, e, kFile, __LINE__,
                "%s could not be loaded from %s; it stays listed in its parent's file.",
                child.c_str(), parentDir.c_str());
  }

  // One Class group; false at the end of the stream.
  bool Group() {
    std::string cls, entry;
    if (!QoDbReadWord(s, cls) || !QoDbReadWord(s, entry)) return false;
    while (QoDbUpper(entry) != "END") {
      if (entry[0] == '#')
        QoDbSkipLine(s);
      else
        Child(cls, entry);
      if (!QoDbReadWord(s, entry)) return false;
    }
    std::string after;
    return QoDbReadWord(s, after);
  }
};

// Whether the child lies in a linked folder, and that folder in both forms.
bool LinkOf(const std::string& child, const char** dir, const char** rel) {
  QoTDbGetLinkRequest q{child.c_str(), dir, rel};
  QoErr e;
  QoWord linked =
      ExecFirst(child.c_str(), QO_UPLOCAL, "GetLinkDir", reinterpret_cast<QoWord>(&q), e);
  return e == 0 && linked == 1;
}

// Both writers; `save` carries the children's request when children are saved.
void WriteBlock(FILE* s, const char* path, const QoTDbSaveRequest* save, QoErr& err) {
  int32_t nc = 0;
  QoErr e;
  char** classes = QoUtGetChildClassNames(path, &nc, e);
  if (!classes || nc == 0) {
    QoUtFreeNames(classes, nc);
    return;
  }
  const std::vector<KeptEntry>* kept = KeptOf(path);
  std::string dir = save && save->dir ? save->dir : "";
  std::vector<std::string> failed;  // the children whose files could not be written
  std::fputs("\nBEGIN SubObjects\n", s);
  for (int32_t c = 0; c < nc; ++c) {
    const std::string cls = classes[c];
    const std::string classPath = std::string(path) + "/" + cls;
    if (!save && cls == "Inview") continue;
    if (save && !QoUtHasHandler(classPath.c_str(), QO_LOCAL, "Save", e)) continue;
    int32_t ni = 0;
    char** names = QoUtGetInstNames(classPath.c_str(), &ni, e);
    std::vector<std::string> extra;
    if (kept)
      for (const KeptEntry& k : *kept) {
        bool present = k.cls != cls;
        for (int32_t i = 0; !present && i < ni; ++i) present = k.name == names[i];
        if (!present) extra.push_back(k.name);
      }
    if (ni == 0 && extra.empty()) {
      QoUtFreeNames(names, ni);
      continue;
    }
    std::fprintf(s, "\nClass %s\n\n", cls.c_str());
    const bool cst = save && QoUtHasHandler(path, QO_UP, "IsCst", e);
    for (int32_t i = 0; i < ni; ++i) {
      const std::string child = classPath + "/" + names[i];
      const char* ldir = nullptr;
      const char* lrel = nullptr;
      if (LinkOf(child, &ldir, &lrel)) {
        // a constellation's file leaves its linked members out
        if (!cst)
          std::fprintf(s, "\t>%s\n\t\t>%s\n\t\t>%s\n", names[i], ldir ? ldir : "",
                       lrel ? lrel : "");
        continue;
      }
      std::fprintf(s, "\t%s\n", names[i]);
      if (save && save->childrenOnly == 0) {
        QoTDbSaveRequest creq{child.c_str(),      dir.c_str(),      save->word3,
                              save->childrenOnly, save->noChildren, save->word6};
        // one child that fails does not hide another: each is named, the first code kept
        if (QoErr ce = Send(child, QO_LOCAL, "Save", reinterpret_cast<QoWord>(&creq))) {
          if (!err) err = ce;
          failed.push_back(child);
        }
      }
    }
    for (const std::string& n : extra) std::fprintf(s, "\t%s\n", n.c_str());
    std::fputs("\nEND Class\n", s);
    QoUtFreeNames(names, ni);
  }
  std::fputs("\nEND SubObjects\n", s);
  QoUtFreeNames(classes, nc);
  if (!failed.empty()) {
    std::string names;
    for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + f;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, kFile, __LINE__,
                "%s: %zu of its objects could not be saved in %s: %s", path, failed.size(),
                dir.empty() ? "the default folder" : dir.c_str(), names.c_str());
  }
}

}  // namespace

void QoDbSubObjLoad(FILE* stream, const char* parentPath, const QoTLoadRequest* req, QoErr& err) {
  err = 0;
  if (!stream || !parentPath || !req) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  if (req->skip == 1) return;
  Kept().erase(parentPath);
  Loader l{stream, parentPath, req->dir ? req->dir : ""};
  std::string w;
  while (QoDbNextWord(stream, w)) {
    std::string up = QoDbUpper(w);
    if (Begins(up, "END")) {
      if (!QoDbReadWord(stream, w) || Begins(QoDbUpper(w), "SUBOBJECTS")) break;
    } else if (Begins(up, "CLASS")) {
      if (!l.Group()) break;
    }
  }
  err = l.last;
}

void QoDbSubObjSaveTree(FILE* stream, const char* path, const QoTDbSaveRequest* req, QoErr& err) {
  err = 0;
  if (!stream || !path || !req) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  if (req->noChildren) return;
  WriteBlock(stream, path, req, err);
}

void QoDbSubObjSave(FILE* stream, const char* path, QoWord, QoErr& err) {
  err = 0;
  if (!stream || !path) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  WriteBlock(stream, path, nullptr, err);
}

QoWord QoDbExtLoad(FILE* stream, QoWord loadRequest, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTLoadRequest*>(loadRequest);
  if (!stream || !req || !req->path || !req->dir) {
    err = QO_ERR_DB_ARG;
    return 0;
  }
  int32_t n = 0;
  QoErr e;
  char** names = QoUtGetClassExtNames(req->path, &n, e);
  QoTDbExtLoadRequest xr{req->path, req->dir, stream, req->extra};
  KeptExt().erase(req->path);
  bool sawEbo = false;
  std::string w;
  while (QoDbReadWord(stream, w)) {
    std::string up = QoDbUpper(w);
    if (n > 0 && up == "BEGIN") {
      // the name becomes part of a message name: a refused one is passed over like a
      // block without a loader
      int r = QoDbReadName(stream, w);
      if (r == 0) break;
      if (r < 0) continue;
      std::string ext = QoDbUpper(w);
      if (ext == "EBO") sawEbo = true;
      std::string msg = "Load" + ext + "Ext";
      e = Send(req->path, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&xr));
      bool own = false;  // an extension of the class that reads nothing writes its block itself
      for (int32_t i = 0; i < n && !own; ++i) own = names[i] && QoDbUpper(names[i]) == ext;
      if (e == QO_ERR_NO_HANDLER && !own) {
        // no loader in this class: the block is kept as written and saved back
        const std::string& name = w;
        std::string text;
        if (!ReadBlockText(stream, name, text)) break;
        KeptBlocks& k = KeptExt()[req->path];
        k.data = QoUtGetInstData(req->path, e);
        k.blocks.push_back({name, std::move(text)});
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                    "%s: no reader for its %s block; the block is kept as written and saved back",
                    req->path, name.c_str());
        continue;
      }
      if (e != QO_ERR_NO_HANDLER) err = e;
    } else if (up == "END") {
      if (!QoDbReadWord(stream, w) || QoDbUpper(w) == "EXTENSIONS") break;
    }
  }
  QoUtFreeNames(names, n);
  if (n > 0 && !sawEbo && ExecFirst(req->path, QO_UPLOCAL, "EboIsActive", 0, e) != 0 && e == 0) {
    long pos = std::ftell(stream);
    err = Send(req->path, QO_LOCAL, "LoadEboExt", reinterpret_cast<QoWord>(&xr));
    if (pos >= 0) std::fseek(stream, pos, SEEK_SET);
  }
  return 0;
}

void QoDbExtSave(const QoTDbSaveRequest* req, FILE* stream, QoErr& err) {
  err = 0;
  if (!stream || !req || !req->path || !req->dir) {
    err = QO_ERR_DB_ARG;
    return;
  }
  int32_t n = 0;
  QoErr e;
  char** names = QoUtGetClassExtNames(req->path, &n, e);
  if (!names || n == 0) {
    QoUtFreeNames(names, n);
    return;
  }
  QoTDbExtSaveRequest xr{req->path, req->dir, stream, req->word3, req->noChildren};
  std::fputs("\nBEGIN Extensions\n", stream);
  for (int32_t i = 0; i < n; ++i) {
    std::fprintf(stream, "    \n    BEGIN %s\n", names[i]);
    std::string msg = std::string("Save") + names[i] + "Ext";
    e = Send(req->path, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&xr));
    if (e != QO_ERR_NO_HANDLER) err = e;
    std::fprintf(stream, "    END %s\n", names[i]);
  }
  if (const std::vector<KeptBlock>* kept = KeptExtOf(req->path))
    for (const KeptBlock& b : *kept) {
      bool own = false;  // a block the class writes itself is not written twice
      for (int32_t i = 0; i < n && !own; ++i) own = QoDbUpper(names[i]) == QoDbUpper(b.name);
      if (!own)
        std::fprintf(stream, "    \n    BEGIN %s\n%s    END %s\n", b.name.c_str(), b.text.c_str(),
                     b.name.c_str());
    }
  std::fputs("\nEND Extensions\n", stream);
  QoUtFreeNames(names, n);
}

int32_t QoDbSubObjKeptCount(const char* parentPath) {
  if (!parentPath) return 0;
  const std::vector<KeptEntry>* k = KeptOf(parentPath);
  return k ? static_cast<int32_t>(k->size()) : 0;
}

void QoDbSubObjResetForTest() { Kept().clear(); }

void QoDbSaveFile(const char* path, const std::function<void(FILE*, QoErr&)>& write, QoErr& err) {
  err = 0;
  if (!path || !write) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  const std::string target = px::resolveForWrite(path);
  const std::string tooLong = px::pathLimitProblem(target);
  if (!tooLong.empty()) {
    err = QO_ERR_OPEN_FILE;
    Post(err, __LINE__, path, "cannot be written: " + tooLong);
    return;
  }
  // written straight into the temporary beside the file, which replaces the old one only
  // once the whole text is on disk
  px::AtomicFile out;
  if (int e = out.open(target)) {
    err = QO_ERR_OPEN_FILE;
    Post(err, __LINE__, path, std::string("cannot be written: ") + px::saveErrorText(e));
    return;
  }
  FILE* f = out.stream();
  if (!f) {
    err = QO_ERR_NO_MEMORY;
    Post(err, __LINE__, path, "out of memory while writing the file");
    return;
  }
  write(f, err);
  if (err) return;  // the old file stays; the temporary goes with `out`
  if (std::ferror(f) && !out.error()) {
    out.abandon();
    err = QO_ERR_FILE_READ;
    Post(err, __LINE__, path, "the text of the file could not be made");
  } else if (int e = out.commit()) {
    err = QO_ERR_OPEN_FILE;
    Post(err, __LINE__, path, std::string("cannot be written: ") + px::saveErrorText(e));
  }
}

int32_t QoDbSaveBatchEnd(px::SaveBatch& batch, QoErr& err) {
  const std::vector<px::SaveFailure> failed = batch.finish();
  for (const px::SaveFailure& f : failed)
    Post(QO_ERR_OPEN_FILE, __LINE__, f.path,
         std::string("cannot be written: ") + px::saveErrorText(f.code));
  if (!failed.empty()) err = QO_ERR_OPEN_FILE;
  return static_cast<int32_t>(failed.size());
}
