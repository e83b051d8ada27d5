// The scenario's DIS extension: the settings record, its blocks, and starting and stopping
// processing around loading and unloading.
#include "addons/dis/QoDIS.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "addons/dis/QoDISIO.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"

namespace {

// Keeps the DIS settings of a scenario in one QoTDISInfo record and serves the messages sent to
// it. NewH creates the record, LoadH fills it from named blocks in a stream, LoadPPH starts the
// input and output processing that the settings ask for, SaveH writes the blocks back, and UnloadH
// stops processing and frees the record. Blocks are read word by word through WordBlock or line by
// line through LineBlock, and the readers must accept what QoDISSave writes. The lists in the
// record own their entries, except pending.
constexpr const char* kSrc = "QoDIS";

char* NewText(const char* s) {
  QoErr e = 0;
  return s ? QoDbNewText(s, e) : nullptr;
}
// The pointer is cleared as well, so a field can be tested or filled again after its text is
// freed.
void FreeText(char*& s) {
  QoErr e = 0;
  QoMMemFree(s, e);
  s = nullptr;
}

// ---- list callbacks
int CmpParm(const void* a, const void* b) {
  // The comparison is case-sensitive, yet names differing only in case collide, because
  // QoDISAddParm stores them in upper case.
  return std::strcmp(static_cast<const QoTDISParm*>(a)->name,
                     static_cast<const QoTDISParm*>(b)->name);
}
void FreeParm(void* p, QoErr& err) {
  auto* r = static_cast<QoTDISParm*>(p);
  if (!r) return;
  FreeText(r->name);
  FreeText(r->value);
  QoMMemFree(r, err);
}
// Views the definition as an array of seven numbers, which needs kind and the six fields after it
// to stay adjacent int32_t members in this order. QoDISAddEntityTypeDef copies into them under the
// same condition.
const int32_t* Numbers(const QoTDISEntityTypeDef* d) { return &d->kind; }
int CmpTypeDef(const void* a, const void* b) {
  const int32_t* x = Numbers(static_cast<const QoTDISEntityTypeDef*>(a));
  const int32_t* y = Numbers(static_cast<const QoTDISEntityTypeDef*>(b));
  // The first differing number decides, so 1:2:5 sorts before 1:3:0. Definitions are equal only
  // when all seven numbers agree.
  for (int i = 0; i < 7; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}
void FreeTypeDef(void* p, QoErr& err) {
  auto* d = static_cast<QoTDISEntityTypeDef*>(p);
  if (!d) return;
  FreeText(d->className);
  FreeText(d->modelName);
  QoMMemFree(d, err);
}
int CmpNode(const void* a, const void* b) {
  const int32_t x = static_cast<const QoTDISFilterNode*>(a)->number;
  const int32_t y = static_cast<const QoTDISFilterNode*>(b)->number;
  return x < y ? -1 : x > y ? 1 : 0;
}
void FreeNode(void* p, QoErr& err) {
  auto* n = static_cast<QoTDISFilterNode*>(p);
  if (!n) return;
  // Child lists are created with this same function as their free callback, so deleting one node
  // takes its whole subtree with it.
  if (n->children) QoUtListDelete(n->children, err);
  QoMMemFree(n, err);
}
int CmpEntity(const void* a, const void* b) {
  return static_cast<const QoTDISEntity*>(a)->idText.compare(
      static_cast<const QoTDISEntity*>(b)->idText);
}
// Entities hold C++ members such as idText, so they are ended with delete and not with QoMMemFree.
void FreeEntity(void* p, QoErr&) { delete static_cast<QoTDISEntity*>(p); }

QoTDISInfo* Info(QoWord data) { return reinterpret_cast<QoTDISInfo*>(data); }

const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

// ---- word readers
std::string Upper(std::string s) { return QoDbUpper(std::move(s)); }

// n must be the length of key. Longer words match too, so PROCESSINGSTATE counts as PROCESSING,
// while a shorter word does not.
bool Prefix(const std::string& word, const char* key, size_t n) {
  return word.compare(0, n, key, n) == 0 && word.size() >= n;
}

// The next word of a block; '#' words skip their line.
bool NextWord(FILE* s, std::string& w) { return QoDbNextWord(s, w); }

bool ReadInt(FILE* s, int32_t& v) {
  std::string w;
  if (!NextWord(s, w)) return false;
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(w.c_str(), &end, 10);
  // The whole word must be a number in range: 12a and 5000000000 are refused and v keeps its old
  // value. The word has been consumed all the same.
  if (end == w.c_str() || *end || errno || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<int32_t>(x);
  return true;
}
bool ReadDouble(FILE* s, double& v) {
  std::string w;
  if (!NextWord(s, w)) return false;
  return QoDbNumberWord(w, v);
}
bool ReadFloat(FILE* s, float& v) {
  double d = 0;
  if (!ReadDouble(s, d) || d > 3.4e38 || d < -3.4e38) return false;
  v = static_cast<float>(d);
  return true;
}
void ReadOnOff(FILE* s, int32_t& v) {
  std::string w;
  if (!NextWord(s, w)) return;
  w = Upper(w);
  // Only the start of the word counts, and a word that is neither leaves the setting as it was.
  if (w.compare(0, 3, "OFF") == 0)
    v = 0;
  else if (w.compare(0, 2, "ON") == 0)
    v = 1;
}
// True at "END <name>"; the word after END is consumed either way.
bool IsEnd(FILE* s, const std::string& word, const char* name) {
  if (word != "END") return false;
  std::string n;
  // An END with nothing after it closes the block, since no further word can be read.
  if (!NextWord(s, n)) return true;
  return Upper(n) == name;
}

template <class Fn>
QoWord WordBlock(FILE* s, QoWord data, QoErr& err, const char* name, Fn fn) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!s || !info) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return -1;
  }
  std::string w;
  // The loop ends at the block's END or when the words run out, and both answer 0. fn reads its
  // own values; a word it does not know is passed over, and the word after it is then tried as a
  // keyword. name must be given in upper case, since IsEnd compares it with an upper-cased word.
  while (NextWord(s, w)) {
    w = Upper(w);
    if (IsEnd(s, w, name)) break;
    fn(s, info, w);
  }
  return 0;
}

QoWord ReadGeneral(FILE* s, QoWord data, QoErr& err) {
  return WordBlock(s, data, err, "GENERAL", [](FILE* f, QoTDISInfo* i, const std::string& w) {
    if (w == "EXERCISEID")
      ReadInt(f, i->inExercise);
    else if (w == "FORCEID")
      ReadInt(f, i->inForce);
    else if (Prefix(w, "PROCESSING", 10))
      ReadOnOff(f, i->inputState);
    else if (Prefix(w, "STATISTICS", 10))
      ReadOnOff(f, i->statistics);
    else if (Prefix(w, "VERBOSE", 7))
      ReadOnOff(f, i->verbose);
  });
}
// PROCESSING, EXERCISEID and FORCEID also occur in the General block; here they fill the output
// fields, there the input ones.
QoWord ReadOutput(FILE* s, QoWord data, QoErr& err) {
  return WordBlock(s, data, err, "OUTPUT", [](FILE* f, QoTDISInfo* i, const std::string& w) {
    if (w == "PROCESSING")
      ReadOnOff(f, i->outputState);
    else if (w == "EXERCISEID")
      ReadInt(f, i->outExercise);
    else if (w == "FORCEID")
      ReadInt(f, i->outForce);
    else if (w == "VERSION")
      ReadInt(f, i->version);
    else if (w == "HEARTBEATTIMER")
      ReadFloat(f, i->heartbeat);
    else if (w == "DISTANCETHRESH")
      ReadFloat(f, i->distThresh);
    else if (w == "ORIENTTHRESH")
      ReadFloat(f, i->orientThresh);
  });
}
QoWord ReadTime(FILE* s, QoWord data, QoErr& err) {
  return WordBlock(s, data, err, "TIME", [](FILE* f, QoTDISInfo* i, const std::string& w) {
    if (w == "MODE") {
      std::string v;
      if (!NextWord(f, v)) return;
      // The numbers 0, 1 and 2 are the indexes of kModes in QoDISSave. An unknown mode leaves the
      // current one in place.
      v = Upper(v);
      if (Prefix(v, "AUTOMATIC", 9))
        i->timeMode = 0;
      else if (Prefix(v, "ABSOLUTE", 8))
        i->timeMode = 1;
      else if (Prefix(v, "RELATIVE", 8))
        i->timeMode = 2;
    } else if (w == "TIMESCALE") {
      ReadDouble(f, i->timeScale);
    }
  });
}
QoWord ReadNetwork(FILE* s, QoWord data, QoErr& err) {
  return WordBlock(s, data, err, "NETWORK", [](FILE* f, QoTDISInfo* i, const std::string& w) {
    if (w == "RBUFFERSIZE")
      ReadInt(f, i->rBufferSize);
    else if (w == "SBUFFERSIZE")
      ReadInt(f, i->sBufferSize);
    else if (w == "PORT")
      ReadInt(f, i->port);
    else if (w == "MODE") {
      std::string v;
      if (!NextWord(f, v)) return;
      v = Upper(v);
      if (Prefix(v, "BROADCAST", 9))
        i->netMode = 0;
      else if (Prefix(v, "MULTICAST", 9))
        i->netMode = 1;
    } else if (w == "MCASTIP") {
      std::string v;
      if (!NextWord(f, v)) return;
      FreeText(i->mcastAddr);
      i->mcastAddr = NewText(v.c_str());
    } else if (w == "NETIF") {
      std::string v;
      if (!NextWord(f, v)) return;
      FreeText(i->netIf);
      // DEFAULT is stored as a null netIf, which QoDISSave writes out as Default again.
      if (Upper(v) != "DEFAULT") i->netIf = NewText(v.c_str());
    }
  });
}
QoWord ReadPduInfo(FILE* s, QoWord data, QoErr& err) {
  // QoDISSave wraps MaxDrElSets in an inner EStateInfo block. Its Begin line holds only unknown
  // words, and its End line does not match PDUINFO, so this flat reader passes both and still
  // finds the value.
  return WordBlock(s, data, err, "PDUINFO", [](FILE* f, QoTDISInfo* i, const std::string& w) {
    if (w == "MAXDRELSETS") ReadInt(f, i->maxDrElSets);
  });
}
QoWord ReadParameters(FILE* s, QoWord data, QoErr& err) {
  // A bad parameter marks the result, but reading goes on with the next one. WordBlock's own
  // answer is not used because err tells of its failure.
  int32_t result = 0;
  WordBlock(s, data, err, "PARAMETERS", [&result](FILE* f, QoTDISInfo* i, const std::string& w) {
    if (w != "PARMDATA") return;
    std::string name;
    if (!NextWord(f, name)) return;
    name = Upper(name);
    // the rest of the line, at most 80 characters of it
    char line[82] = {0};
    int n = 0, c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
      // Characters beyond the 80th are read and dropped, so the next word starts on a new line.
      // The array is zeroed and longer than the limit, so the text stays terminated.
      if (n < 80) line[n++] = static_cast<char>(c);
    }
    const char* v = line;
    while (*v == ' ' || *v == '\t') ++v;
    // Spaces inside the value are kept, but a tab ends it: abc def followed by a tab and xyz gives
    // abc def.
    const size_t len = std::strcspn(v, "\t\r\n");
    if (len == 0) {
      QO_DIS_ERR(kSrc, "No value found");
      result = -1;
      return;
    }
    if (QoDISAddParm(i, name.c_str(), std::string(v, len).c_str())) result = -1;
  });
  return err ? -1 : result;
}

// ---- line readers
std::vector<std::string> Tokens(const char* line, const char* seps) {
  std::vector<std::string> t;
  const char* p = line;
  while (*p) {
    // Runs of separators count as one and no token is empty, so with a colon among the separators
    // 1::2 gives the two tokens 1 and 2.
    p += std::strspn(p, seps);
    if (!*p) break;
    const size_t n = std::strcspn(p, seps);
    t.emplace_back(p, n);
    p += n;
  }
  return t;
}

// Reads the lines of a block: fn gets each line's tokens; answers at the block's END.
template <class Fn>
QoWord LineBlock(FILE* s, QoWord data, QoErr& err, const char* name, Fn fn) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!s || !info) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return -1;
  }
  int32_t result = 0;
  char line[1024];
  while (std::fgets(line, sizeof line, s)) {
    const size_t len = std::strlen(line);
    // A full buffer without a newline means 1023 characters were read and the line may go on. Its
    // remainder must be consumed, or it would come back as a line of its own.
    if (len == sizeof line - 1 && line[len - 1] != '\n') {
      // a longer line: the rest of it is passed over
      int c;
      while ((c = std::fgetc(s)) != EOF && c != '\n') {
      }
    }
    std::vector<std::string> t = Tokens(line, " \t\r\n");
    if (t.empty() || t[0][0] == '#') continue;
    if (Upper(t[0]) == "END") {
      // A bare END stops the reading with a failure, whereas an END with another name is skipped
      // and the block continues.
      if (t.size() < 2) {
        QO_DIS_ERR(kSrc, "No value found");
        return -1;
      }
      if (Upper(t[1]) == name) break;
      continue;
    }
    if (fn(info, line, t)) result = -1;
  }
  return result;
}

int32_t PartValue(const std::string& p) {
  // A star anywhere in the part is kept as -1, the form QoDISSave writes. Other numbers are
  // clamped to the int32_t range, and text that does not start with a number gives 0.
  if (p.find('*') != std::string::npos) return -1;
  errno = 0;
  const long v = std::strtol(p.c_str(), nullptr, 10);
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

QoWord ReadTypeDefs(FILE* s, QoWord data, QoErr& err) {
  return LineBlock(
      s, data, err, "ENTITYTYPEDEF",
      [](QoTDISInfo* i, const char*, const std::vector<std::string>& t) {
        if (t[0].find(':') == std::string::npos) return 0;
        if (t.size() < 2) {
          QO_DIS_ERR(kSrc, "No value found");
          return -1;
        }
        static const char* const kMissing[7] = {
            "No kind found on Entity Type def",         "No domain found on Entity Type def",
            "No country found on Entity Type def",      "No catagory found on Entity Type def",
            "No sub-catagory found on Entity Type def", "No specific found on Entity Type def",
            "No xtra found on Entity Type def"};
        std::vector<std::string> parts = Tokens(t[0].c_str(), ": \t\r\n");
        int32_t n[7];
        // All seven parts are required, and further ones are ignored. For 1:2:225:*:1:0:0 the
        // numbers become 1, 2, 225, -1, 1, 0 and 0.
        for (int k = 0; k < 7; ++k) {
          if (k >= static_cast<int>(parts.size())) {
            QO_DIS_ERR(kSrc, "%s", kMissing[k]);
            return -1;
          }
          n[k] = PartValue(parts[k]);
        }
        return QoDISAddEntityTypeDef(i, n, t[1].c_str(), t.size() > 2 ? t[2].c_str() : nullptr) ? -1
                                                                                                : 0;
      });
}

QoWord ReadFilters(FILE* s, QoWord data, QoErr& err) {
  return LineBlock(s, data, err, "ENTITYFILTER",
                   [](QoTDISInfo* i, const char* line, const std::vector<std::string>&) {
                     // The line is split again with the colon as a separator, so Filter 1:2:*
                     // becomes the four tokens Filter, 1, 2 and *.
                     std::vector<std::string> t = Tokens(line, ": \t\r\n");
                     if (Upper(t[0]) != "FILTER") return 0;
                     static const char* const kMissing[3] = {
                         "No site found on Entity filter", "No application found on Entity filter",
                         "No entity found on Entity filter"};
                     for (size_t k = 1; k <= 3; ++k)
                       if (t.size() <= k) {
                         QO_DIS_ERR(kSrc, "%s", kMissing[k - 1]);
                         return -1;
                       }
                     return QoDISAddFilter(i, t[1].c_str(), t[2].c_str(), t[3].c_str()) ? -1 : 0;
                   });
}

bool StrictInt(const char* text, int32_t& v) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(text, &end, 10);
  // Unlike PartValue, this refuses trailing characters and out-of-range numbers instead of
  // converting what it can.
  if (*end || errno || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<int32_t>(x);
  return true;
}

QoTDISFilterNode* FindOrAdd(QoTList*& list, int32_t number) {
  QoErr e = 0;
  // The list is made at the first number and stored through the reference, so a null list stands
  // for a level with no entries.
  if (!list) list = QoUtListCreate(FreeNode, CmpNode, QO_LIST_SORTED, e);
  if (!list) return nullptr;
  QoTDISFilterNode key{number, 0, nullptr};
  if (auto* n = static_cast<QoTDISFilterNode*>(QoUtListGetEntry(&key, list, e))) return n;
  auto* n = QoMMemNew<QoTDISFilterNode>(e);
  if (!n) return nullptr;
  n->number = number;
  QoUtListAddEntry(n, list, e);
  return n;
}

// ---- handlers
QoWord NewH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = QoDISInfoNew(path, err);
  if (!info) return 0;
  QoErr e = 0;
  const QoWord ebo = ExecFirst(path, QO_UPLOCAL, "EboIsActive", 0, e);
  info->ebo = e ? 0 : static_cast<int32_t>(ebo);
  return reinterpret_cast<QoWord>(info);
}

QoWord SaveH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtSaveRequest*>(arg);
  if (!req || !req->stream || !Info(data)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return -1;
  }
  QoDISSave(req->stream, Info(data));
  return 0;
}

QoWord LoadH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTDbExtLoadRequest*>(arg);
  if (!req || !req->stream || !Info(data)) {
    // The error is posted but not passed on in err, so even a missing stream does not fail the
    // load.
    QoErr e = QO_ERR_NULL_ARG;
    QoUtErrorPost(e, __FILE__, __LINE__);
    return 0;
  }
  QoDISLoad(req->stream, Info(data));
  return 0;  // a bad block never fails the scenario's load
}

QoWord LoadPPH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!info) return 0;
  QoErr e = 0;
  if (info->inputState) {
    QO_DIS_INFO(info, kSrc, "DIS Input Processing is Enabled");
    ExecFirst(path, QO_UPLOCAL, "InitDISInputProcessing", 0, e);
    if (e) {
      QO_DIS_ERR(kSrc, "Couldn't initiate DIS Input processing");
      // A failed start switches the state off, and the request field below copies it, so both end
      // up 0.
      info->inputState = 0;
    }
  } else {
    QO_DIS_INFO(info, kSrc, "DIS Input Processing is Disabled");
  }
  info->inputRequest = info->inputState;
  if (info->outputState) {
    QO_DIS_INFO(info, kSrc, "DIS Output Processing is Enabled");
    ExecFirst(path, QO_UPLOCAL, "InitDISOutputProcessing", 0, e);
    if (e) {
      QO_DIS_ERR(kSrc, "Couldn't initiate DIS Output processing");
      info->outputState = 0;
    }
  } else {
    QO_DIS_INFO(info, kSrc, "DIS Output Processing is Disabled");
  }
  info->outputRequest = info->outputState;
  err = e;
  return 0;
}

QoWord UnloadH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  if (!info) return 0;
  QoErr e1 = 0, e2 = 0;
  // Both sides are asked to stop, each with its own error, so a failure in output does not keep
  // input from being ended. This comes before the free, because the record is gone afterwards and
  // data must not be used again.
  ExecFirst(path, QO_UPLOCAL, "TermDISOutputProcessing", 0, e1);
  ExecFirst(path, QO_UPLOCAL, "TermDISInputProcessing", 0, e2);
  if (e1 || e2) QO_DIS_ERR(kSrc, "Couldn't terminate DIS processing");
  QoDISInfoFree(info);
  return 0;
}

QoWord GetInfoH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}

QoWord InsertEntityH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QO_DIS_INFO(Info(data), kSrc, "Inserting Entity: %s Scenario data",
              arg ? reinterpret_cast<const char*>(arg) : "");
  return 0;
}

// The object system renames first and then sends RENAME to the object under its new path.
QoWord RenameH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISInfo* info = Info(data);
  const char* now = arg ? reinterpret_cast<const char*>(arg) : path;
  if (info && now) {
    // The stored path is replaced before QoDISEntityPathsRenew runs, so that call finds the new
    // one in the record.
    FreeText(info->scenPath);
    info->scenPath = NewText(now);
    QoDISEntityPathsRenew(info);
  }
  return 0;
}

QoWord DistributeH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

// LoadPPH and UnloadH send the four Init and Term messages by these names, so a name changed here
// must be changed there too.
const QoTMethod kMethods[] = {
    {"NEW", NewH, 0},
    {"SaveDISExt", SaveH, 0},
    {"LoadDISExt", LoadH, 0},
    {"LOADPP", LoadPPH, 0},
    {"UNLOAD", UnloadH, 0},
    {"InitDISInputProcessing", QoDISInitInputH, 0},
    {"InitDISOutputProcessing", QoDISInitOutputH, 0},
    {"TermDISInputProcessing", QoDISTermInputH, 0},
    {"TermDISOutputProcessing", QoDISTermOutputH, 0},
    {"GetDISInfo", GetInfoH, 0},
    {"InsertDISEntity", InsertEntityH, 0},
    {"RemDISEntity", QoDISRemEntityH, 0},
    {"RenameDISEntity", QoDISRenameEntityH, 0},
    {"RENAME", RenameH, 0},
    {"DISSendPDU", QoDISSendPduH, 0},
    {"DISDistributePDU", DistributeH, 0},
};

}  // namespace

const QoTMethod* QoDISScenarioMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

QoTDISInfo* QoDISInfoNew(const char* scenPath, QoErr& err) {
  err = 0;
  auto* i = QoMMemNew<QoTDISInfo>(err);
  if (!i) return nullptr;
  i->mcastAddr = NewText("224.0.0.1");
  i->port = 3000;
  i->rBufferSize = 65000;
  i->sBufferSize = 65000;
  i->inExercise = -1;
  i->inForce = -1;
  i->timeScale = 1.676e-06;
  i->outTimeMode = 1;
  i->outTimeScale = 1.676e-06;
  i->version = 5;
  i->outExercise = 1;
  i->outForce = 1;
  i->heartbeat = 5.0f;
  i->distThresh = 1.0f;
  i->orientThresh = 3.0f;
  i->parms = QoUtListCreate(FreeParm, CmpParm, QO_LIST_SORTED, err);
  i->typeDefs = QoUtListCreate(FreeTypeDef, CmpTypeDef, QO_LIST_SORTED, err);
  i->entities = QoUtListCreate(FreeEntity, CmpEntity, QO_LIST_SORTED, err);
  // pending only refers to its entries: with no free callback here and a shallow delete in
  // QoDISInfoFree, they are not freed through it.
  i->pending = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  i->scenPath = NewText(scenPath ? scenPath : "");
  i->insertPeriod = 5000;
  i->rxPdu = QoMMemNew<QoTDISPdu>(err);
  i->txRec = QoMMemNew<QoTDISPduRec>(err);
  i->maxDrElSets = 1000;
  i->key = new (std::nothrow) QoTDISEntity();
  // Room is reserved once, so that filling idText later need not allocate for texts of up to 24
  // characters.
  if (i->key) i->key->idText.reserve(24);
  // The allocations are tested together, and one failure gives up the whole record. err is set
  // after the free, so the caller sees QO_ERR_NO_MEMORY.
  if (!i->key || !i->mcastAddr || !i->parms || !i->typeDefs || !i->entities || !i->pending ||
      !i->scenPath || !i->rxPdu || !i->txRec) {
    QoDISInfoFree(i);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  return i;
}

void QoDISInfoFree(QoTDISInfo* i) {
  if (!i) return;
  QoErr e = 0;
  QoDISFreeFilters(i);
  QoUtListDelete(i->parms, e);
  QoUtListDelete(i->typeDefs, e);
  QoUtListDelete(i->entities, e);
  if (i->pending) QoUtListDeleteShallow(i->pending, e);
  FreeText(i->scenPath);
  FreeText(i->netIf);
  FreeText(i->mcastAddr);
  QoMMemFree(i->rxPdu, e);
  QoMMemFree(i->txRec, e);
  QoMMemFree(i->held, e);
  // key was made with new, so it is released with delete, unlike the QoMMem blocks around it.
  delete i->key;
  QoMMemFree(i, e);
}

void QoDISFreeFilters(QoTDISInfo* info) {
  QoErr e = 0;
  // Deleting the site list frees the application and entity nodes below it through FreeNode. The
  // record is left as one without filters and can take new ones.
  if (info->filterSites) QoUtListDelete(info->filterSites, e);
  info->filterSites = nullptr;
  info->filterAll = 0;
}

int32_t QoDISAddParm(QoTDISInfo* info, const char* name, const char* value) {
  QoErr e = 0;
  std::string upper = Upper(name ? name : "");
  QoTDISParm key{const_cast<char*>(upper.c_str()), nullptr};
  // The first definition of a name wins, and a second is reported and refused.
  if (QoUtListGetEntry(&key, info->parms, e)) {
    QO_DIS_ERR(kSrc, "Parameter: %s already defined", upper.c_str());
    return -1;
  }
  auto* p = QoMMemNew<QoTDISParm>(e);
  if (!p) return -1;
  p->name = NewText(upper.c_str());
  p->value = NewText(value ? value : "");
  QoUtListAddEntry(p, info->parms, e);
  return 0;
}

int32_t QoDISAddEntityTypeDef(QoTDISInfo* info, const int32_t n[7], const char* className,
                              const char* modelName) {
  QoErr e = 0;
  auto* d = QoMMemNew<QoTDISEntityTypeDef>(e);
  if (!d) return -1;
  std::memcpy(&d->kind, n, 7 * sizeof(int32_t));
  d->className = NewText(className ? className : "");
  // An empty model name is stored as null, which lets QoDISSave leave out that column.
  d->modelName = modelName && *modelName ? NewText(modelName) : nullptr;
  // d doubles as the search key. An older definition with the same seven numbers is taken out and
  // freed, so the latest one wins, unlike in QoDISAddParm.
  if (void* old = QoUtListRemoveEntry(d, info->typeDefs, e)) FreeTypeDef(old, e);
  QoUtListAddEntry(d, info->typeDefs, e);
  return 0;
}

int32_t QoDISAddFilter(QoTDISInfo* info, const char* site, const char* app, const char* entity) {
  int32_t rc = 0;
  // A star for the site covers everything, so the application and entity texts are not even looked
  // at.
  if (std::strchr(site, '*')) {
    info->filterAll = 1;
    return 0;
  }
  int32_t s = 0, a = 0, n = 0;
  QoTDISFilterNode* siteNode = nullptr;
  QoTDISFilterNode* appNode = nullptr;
  // The chain goes down one level per step and stops at the first star or error. For 1:2:* site
  // node 1 and application node 2 are found or made, and node 2 gets allBelow; for 1:2:3 an entity
  // node 3 is added under node 2 instead.
  if (!StrictInt(site, s)) {
    QO_DIS_ERR(kSrc, "Invalid Entity filter site value %s", site);
    rc = -1;
  } else if (!(siteNode = FindOrAdd(info->filterSites, s))) {
    rc = -1;
  } else if (std::strchr(app, '*')) {
    siteNode->allBelow = 1;
  } else if (!StrictInt(app, a)) {
    QO_DIS_ERR(kSrc, "Invalid Entity filter application value %s", app);
    rc = -1;
  } else if (!(appNode = FindOrAdd(siteNode->children, a))) {
    rc = -1;
  } else if (std::strchr(entity, '*')) {
    appNode->allBelow = 1;
  } else if (!StrictInt(entity, n)) {
    QO_DIS_ERR(kSrc, "Invalid Entity filter entity value %s", entity);
    rc = -1;
  } else if (!FindOrAdd(appNode->children, n)) {
    rc = -1;
  }
  if (rc) QO_DIS_ERR(kSrc, "Error Adding Entity filter %s:%s:%s", site, app, entity);
  return rc;
}

namespace {
void Begin(FILE* f, const char* name) { std::fprintf(f, "\n\t\tBegin %s\n\n", name); }
void End(FILE* f, const char* name) { std::fprintf(f, "\n\t\tEnd %s\n\n", name); }
}  // namespace

// The readers compare upper-cased words, so the mixed case here is free, but a keyword must match
// its reader's text once upper-cased.
void QoDISSave(FILE* f, const QoTDISInfo* i) {
  QoErr e = 0;
  Begin(f, "General");
  std::fprintf(f, "\t\t\tVerbose                    %s\n", OnOff(i->verbose));
  std::fprintf(f, "\t\t\tProcessing                 %s\n", OnOff(i->inputState));
  std::fprintf(f, "\t\t\tStatistics                 %s\n", OnOff(i->statistics));
  std::fprintf(f, "\t\t\tExerciseID                 %d\n", i->inExercise);
  std::fprintf(f, "\t\t\tForceID                    %d\n", i->inForce);
  End(f, "General");
  Begin(f, "Output");
  std::fprintf(f, "\t\t\tProcessing                 %s\n", OnOff(i->outputState));
  std::fprintf(f, "\t\t\tVersion                    %d\n", i->version);
  std::fprintf(f, "\t\t\tExerciseID                 %d\n", i->outExercise);
  std::fprintf(f, "\t\t\tforceID                    %d\n", i->outForce);
  std::fprintf(f, "\t\t\tHeartbeatTimer             %f\n", i->heartbeat);
  std::fprintf(f, "\t\t\tDistanceThresh             %f\n", i->distThresh);
  std::fprintf(f, "\t\t\tOrientThresh               %f\n", i->orientThresh);
  End(f, "Output");
  Begin(f, "Time");
  static const char* const kModes[] = {"Automatic", "Absolute", "Relative"};
  if (i->timeMode >= 0 && i->timeMode <= 2)
    std::fprintf(f, "\t\t\tMode                       %s\n", kModes[i->timeMode]);
  std::fprintf(f, "\t\t\tTimeScale                  %f\n", i->timeScale);
  End(f, "Time");
  Begin(f, "PDUInfo");
  std::fprintf(f, "\n\t\t\tBegin EStateInfo\n\n");
  std::fprintf(f, "\t\t\t\tMaxDrElSets           %d\n", i->maxDrElSets);
  std::fprintf(f, "\n\t\t\tEnd EStateInfo\n\n");
  End(f, "PDUInfo");
  Begin(f, "Parameters");
  for (int32_t k = 1; k <= QoUtListNumEntries(i->parms, e); ++k) {
    auto* p = static_cast<QoTDISParm*>(QoUtListGetNthEntry(k, i->parms, e));
    std::fprintf(f, "\t\t\tParmData  %s %s\n", p->name, p->value);
  }
  End(f, "Parameters");
  Begin(f, "Network");
  if (i->netIf)
    std::fprintf(f, "\t\t\tNetIF                  %s\n", i->netIf);
  else
    std::fprintf(f, "\t\t\tNetIF                      Default\n");
  std::fprintf(f, "\t\t\tMode                       %s\n",
               i->netMode == 1 ? "Multicast" : "Broadcast");
  if (i->mcastAddr) std::fprintf(f, "\t\t\tMcastIP                    %s\n", i->mcastAddr);
  std::fprintf(f, "\t\t\tPort                       %d\n", i->port);
  std::fprintf(f, "\t\t\trBufferSize                %d\n", i->rBufferSize);
  std::fprintf(f, "\t\t\tsBufferSize                %d\n", i->sBufferSize);
  End(f, "Network");
  Begin(f, "EntityTypeDef");
  // The leading # makes LineBlock skip this line when the block is read back.
  std::fprintf(
      f, "\n#\t\t\torder: kind:domain:country:catagory:subCatagory:specific:xtra ( -1 = * )\n\n");
  for (int32_t k = 1; k <= QoUtListNumEntries(i->typeDefs, e); ++k) {
    auto* d = static_cast<QoTDISEntityTypeDef*>(QoUtListGetNthEntry(k, i->typeDefs, e));
    if (d->modelName)
      std::fprintf(f, "\t\t\t%d:%d:%d:%d:%d:%d:%d\t\t%s\t%s\n", d->kind, d->domain, d->country,
                   d->category, d->subcategory, d->specific, d->extra, d->className, d->modelName);
    else
      std::fprintf(f, "\t\t\t%d:%d:%d:%d:%d:%d:%d\t\t%s\n", d->kind, d->domain, d->country,
                   d->category, d->subcategory, d->specific, d->extra, d->className);
  }
  End(f, "EntityTypeDef");
  Begin(f, "EntityFilter");
  // With filterAll set, single filters held in the tree are not written.
  if (i->filterAll) {
    std::fprintf(f, "\t\t\tFilter                    *:*:*\n");
  } else if (i->filterSites) {
    for (int32_t a = 1; a <= QoUtListNumEntries(i->filterSites, e); ++a) {
      auto* s = static_cast<QoTDISFilterNode*>(QoUtListGetNthEntry(a, i->filterSites, e));
      // A node marked allBelow is written with stars and its children are skipped, since the star
      // already covers them. Site 1 with application 2 marked gives 1:2:*.
      if (s->allBelow) {
        std::fprintf(f, "\t\t\tFilter                    %d:*:*\n", s->number);
        continue;
      }
      for (int32_t b = 1; b <= QoUtListNumEntries(s->children, e); ++b) {
        auto* p = static_cast<QoTDISFilterNode*>(QoUtListGetNthEntry(b, s->children, e));
        if (p->allBelow) {
          std::fprintf(f, "\t\t\tFilter                    %d:%d:*\n", s->number, p->number);
          continue;
        }
        for (int32_t c = 1; c <= QoUtListNumEntries(p->children, e); ++c) {
          auto* n = static_cast<QoTDISFilterNode*>(QoUtListGetNthEntry(c, p->children, e));
          std::fprintf(f, "\t\t\tFilter                    %d:%d:%d\n", s->number, p->number,
                       n->number);
        }
      }
    }
  }
  End(f, "EntityFilter");
}

void QoDISLoad(FILE* stream, QoTDISInfo* info) {
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  if (!table) return;
  // Each keyword pairs a block name with its reader, which receives the record as data. A new
  // block needs an entry here and a writer in QoDISSave.
  const QoWord d = reinterpret_cast<QoWord>(info);
  QoDbParserAddKeyword(
      table, "General", [](FILE* s, QoWord x, QoErr& r) { return ReadGeneral(s, x, r); }, d, e);
  QoDbParserAddKeyword(
      table, "Output", [](FILE* s, QoWord x, QoErr& r) { return ReadOutput(s, x, r); }, d, e);
  QoDbParserAddKeyword(
      table, "Parameters", [](FILE* s, QoWord x, QoErr& r) { return ReadParameters(s, x, r); }, d,
      e);
  QoDbParserAddKeyword(
      table, "Time", [](FILE* s, QoWord x, QoErr& r) { return ReadTime(s, x, r); }, d, e);
  QoDbParserAddKeyword(
      table, "PDUInfo", [](FILE* s, QoWord x, QoErr& r) { return ReadPduInfo(s, x, r); }, d, e);
  QoDbParserAddKeyword(
      table, "EntityFilter", [](FILE* s, QoWord x, QoErr& r) { return ReadFilters(s, x, r); }, d,
      e);
  QoDbParserAddKeyword(
      table, "EntityTypeDef", [](FILE* s, QoWord x, QoErr& r) { return ReadTypeDefs(s, x, r); }, d,
      e);
  QoDbParserAddKeyword(
      table, "Network", [](FILE* s, QoWord x, QoErr& r) { return ReadNetwork(s, x, r); }, d, e);
  // Errors stay in the local e and are not reported to the caller, so settings read before a
  // failure remain in the record.
  QoDbParserParse(stream, table, "DIS", e);
  QoDbParserDelete(table, e);
}
