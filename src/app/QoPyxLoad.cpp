// Reader of the preferences file "_Default.ap": the Application's LOAD and the handlers of
// its sections.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtPrinterInfo.h"
#include "core/QoUtString.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kFile = "QoPyxLoad";

// Sections held as raw text rather than as parsed values. The class preferences are both
// dispatched and held; the other two are held when no service reads them.
QoTPyxKeptSection g_classPrefs, g_online, g_genericDb;

// The file being read and the last section begun, so that a refusal or a stop can name
// them; the reason the last LOAD stopped.
std::string g_loading;
// Set by ReadTracked before a reader runs, so after a stop it names the section that was begun
// last, whether or not that section was at fault.
std::string g_section;
// The first section whose reader answered QO_ERR_DB_PARSE. Later failures do not overwrite it, so
// the report names where the trouble began.
std::string g_failedSection;
std::string g_problem;

// Replaces a text that the field owns. The old text goes to QoMMemFree, so a field passed here
// must never point at a literal or at text owned elsewhere.
void SetText(char*& field, const std::string& text) {
  char* copy = QoUtFileNewText(text.c_str());
  QoErr e;
  QoMMemFree(field, e);
  field = copy;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Consumes the newline as well, so the next read starts on the following line. The end of the file
// also stops it.
void SkipLine(FILE* f) {
  int c;
  do c = std::getc(f);
  while (c != EOF && c != '\n');
}

// Whole words only: a piece of "YES" such as "E" is no flag.
int32_t Flag(const std::string& word) { return QoDbYesWord(word) ? 1 : 0; }

// Accepts a word only if the whole of it is a decimal number that fits 32 bits: "12" gives 12,
// while "12x", "" and "3000000000" are refused. On refusal `out` is untouched, so callers can keep
// the value they had or must not read an unset one.
bool Integer(const std::string& word, int32_t& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise make a good number look bad.
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  // The explicit limits matter where long has 64 bits: there strtol takes 3000000000 without an
  // error and the cast would change its value.
  if (end == word.c_str() || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Reads the words of a keyword section. `on(keyword)` handles one upper-cased keyword
// (reading its value from the stream), `on(keyword, word)` gets the word as written too;
// answers true when the section's END was found.
template <class Fn>
bool ReadSection(FILE* f, const char* upperName, Fn on) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    // The word reader has taken just the first word of the comment; the rest of the line must go
    // too, or its words would be taken for keywords.
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    // Keywords match in any case because they are compared in upper case; `upperName` and the
    // names tested in the handlers must therefore be written in capitals.
    std::string key = Upper(w);
    // An END followed by some other name does not close the section: both words are dropped and
    // reading goes on. If the file stops right after END, the section counts as not ended.
    if (key == "END") {
      if (!QoDbReadWord(f, w)) return false;
      if (Upper(w) == upperName) return true;
      continue;
    }
    // The handler must read the value that belongs to its keyword. A keyword it does not know
    // leaves its value in the stream, and that value is then offered as the next keyword: "Foo 3"
    // calls the handler with FOO and then with 3.
    if constexpr (std::is_invocable_v<Fn&, const std::string&, const std::string&>)
      on(key, w);
    else
      on(key);
  }
  return false;
}

// The same for the sections whose missing END makes the whole parse fail.
template <class Fn>
void ReadEndedSection(FILE* f, const char* upperName, QoErr& err, Fn on) {
  // Sets the error on failure but never clears it, so the calling handler has to zero `err` first.
  if (!ReadSection(f, upperName, on)) err = QO_ERR_DB_PARSE;
}

// The outcome of the read is dropped on purpose of the callers' simplicity: at the end of the file
// the surrounding ReadSection meets the same end at its next read and answers false.
std::string Word(FILE* f) {
  std::string w;
  QoDbReadWord(f, w);
  return w;
}

// ---- AutoSave, Ephemeris, Access: no error even without their END
QoWord AutoSaveLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTAutoSavePrefs*>(data);
  if (!p) return 0;
  ReadSection(f, "AUTOSAVE", [&](const std::string& key) {
    if (key == "AUTOSAVE")
      p->autoSave = Flag(Word(f));
    else if (key == "DIRECTORY") {
      // the rest of the line, so a folder with blanks in its name comes back whole
      std::string d = QoUtStrReadLine(f);
      // A Directory line without a value keeps the folder set before.
      if (!d.empty()) SetText(p->dir, d);
    } else if (key == "SAVEPERIOD") {
      std::string v = Word(f);
      char* end = nullptr;
      // `end` must reach the end of the word, so "30x" is refused while "1e3" gives 1000. strtod
      // also accepts "inf", which is why the finite test is needed.
      double d = std::strtod(v.c_str(), &end);
      // 0 switches auto-save off; a negative or endless period means nothing
      if (end == v.c_str() || *end || !std::isfinite(d) || d < 0) {
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                    "SavePeriod %s in %s is not a number of seconds; the period stays %g s",
                    v.c_str(), g_loading.c_str(), p->period);
        // Leaves the handler for this keyword, not the section; the following keywords are still
        // read.
        return;
      }
      p->period = d;
    } else if (key == "RECOVER")
      p->recover = Flag(Word(f));
  });
  return 0;
}

// Fills the same record as AutoSaveLoad, but other fields of it, so the two sections may come in
// either order.
QoWord EphemerisLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTAutoSavePrefs*>(data);
  if (!p) return 0;
  ReadSection(f, "EPHEMERIS", [&](const std::string& key) {
    if (key == "SAVEEPHEMERIS")
      p->saveEphemeris = Flag(Word(f));
    else if (key == "SAVEBINARY")
      p->saveBinary = Flag(Word(f));
  });
  return 0;
}

QoWord AccessLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  // The data is the address of a single flag, not of the whole record as in the two readers above.
  auto* flag = reinterpret_cast<int32_t*>(data);
  if (!flag) return 0;
  ReadSection(f, "ACCESS", [&](const std::string& key) {
    if (key == "SAVEACCESSES") *flag = Flag(Word(f));
  });
  return 0;
}

// The SGP4 model: "Revised" (the default) or "Original".
QoWord Msgp4Load(FILE* f, QoWord, QoErr& err) {
  // The model is set through QoAsMSGP4SetForm rather than in a record passed as data, which is why
  // this section is registered with data 0.
  err = 0;
  ReadSection(f, "MSGP4", [&](const std::string& key) {
    if (key != "MODEL") return;
    const std::string v = Word(f);
    QoTMsgp4Form form = QO_AS_MSGP4_REVISED;
    if (QoAsMSGP4FormFromName(v.c_str(), &form)) {
      QoAsMSGP4SetForm(form);
      return;
    }
    const char* now = QoAsMSGP4FormName(QoAsMSGP4Form());
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                "MSGP4 Model %s in %s is neither Revised nor Original; the model stays %s",
                v.c_str(), g_loading.c_str(), now ? now : "as set");
  });
  return 0;
}

// "%*[^0-9]%[0-9]%*c%[0-9]": skip to the first digit, digits, one separator, digits.
void ReadVersion(FILE* f, int32_t& major, int32_t& minor) {
  int c;
  do c = std::getc(f);
  while (c != EOF && !std::isdigit(c));
  std::string a, b;
  while (c != EOF && std::isdigit(c)) {
    a.push_back(static_cast<char>(c));
    c = std::getc(f);
  }
  // With no digits, or with the file ending directly after the first number, both values stay as
  // they were.
  if (c == EOF || a.empty()) return;
  c = std::getc(f);
  while (c != EOF && std::isdigit(c)) {
    b.push_back(static_cast<char>(c));
    c = std::getc(f);
  }
  // The character that ended the second number may begin the next keyword. In "7 Echo" it is the
  // E; without putting it back the next word would read "cho".
  if (c != EOF) std::ungetc(c, f);
  int32_t v;
  // A number too large for 32 bits is refused by Integer and leaves the old value in place.
  if (Integer(a, v)) major = v;
  if (!b.empty() && Integer(b, v)) minor = v;
}

// Fills the record one keyword at a time, so values read before a missing END remain set. The
// order in the file matters for the names: SocketName, CommandFile and OutputFile are judged by
// the connection type in force when their line is reached.
QoWord IpcLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTRmhInfo*>(data);
  if (!r) return 0;
  // a count that is no whole number from 0 up keeps the value before it, and says so
  auto Count = [&](const std::string& key, int32_t& value) {
    const std::string w = Word(f);
    int32_t n = 0;
    if (Integer(w, n) && n >= 0) {
      value = n;
      return;
    }
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                "Ipc %s \"%s\" is no whole number from 0 up; %d kept.", key.c_str(), w.c_str(),
                value);
  };
  ReadSection(f, "IPC", [&](const std::string& key) {
    if (key == "VERSION")
      ReadVersion(f, r->versionMajor, r->versionMinor);
    else if (key == "ALLOWCONNECT")
      r->allowConnect = Flag(Word(f));
    else if (key == "ALLOWASYNC")
      r->allowAsync = Flag(Word(f));
    else if (key == "MAXCONNECTIONS")
      Count(key, r->maxConnections);
    else if (key == "MAXCONNECTIONPOLL")
      Count(key, r->maxConnectionPoll);
    else if (key == "POLLPERIOD")
      Count(key, r->pollPeriod);
    else if (key == "MAXWRITERETRIES")
      Count(key, r->maxWriteRetries);
    else if (key == "IDLELIMIT")
      Count(key, r->idleLimit);
    else if (key == "ACKNOWLEDGE")
      r->acknowledge = Flag(Word(f));
    else if (key == "DEFACKSTRING" || key == "DEFNONACKSTRING") {
      std::string w = Word(f);
      // An empty word keeps the old reply and its length together; changing one without the other
      // would break the pair.
      if (w.empty()) return;
      w = Upper(w);
      bool ack = key == "DEFACKSTRING";
      // The reply is stored in capitals and its length beside it: "ack" becomes "ACK" with length
      // 3.
      SetText(ack ? r->ackString : r->nackString, w);
      (ack ? r->ackLength : r->nackLength) = static_cast<int32_t>(w.size());
    } else if (key == "ECHO")
      r->echo = Flag(Word(f));
    else if (key == "ERROR")
      r->error = Flag(Word(f));
    else if (key == "VERBOSE")
      r->verbose = Flag(Word(f));
    else if (key == "CONNECTTYPE") {
      std::string w = Word(f);
      std::string u = Upper(w);
      // Tests the beginning of the word only, so text after the kind is tolerated: "TcpSocketX"
      // still selects 1.
      if (u.rfind("TCPSOCKET", 0) == 0)
        r->connectType = 1;
      else if (u.rfind("UNIXSOCKET", 0) == 0)
        r->connectType = 0;
      else if (u.rfind("FILE", 0) == 0)
        r->connectType = 5;
      else  // an unknown kind must not open a network listener
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                    "Unknown Ipc ConnectType \"%s\" ignored.", w.c_str());
    } else if (key == "SOCKETNAME") {
      // The line is read before the type is tested, so that a name which does not apply is
      // consumed and its words are not taken for keywords. The same holds for CommandFile and
      // OutputFile below.
      std::string v = QoUtStrReadLine(f);
      if (r->connectType == 0 || r->connectType == 1) SetText(r->socketName, v);
    } else if (key == "COMMANDFILE") {
      std::string v = QoUtStrReadLine(f);
      // For the file type the command file is kept in `socketName`; the field holds a socket name
      // for types 0 and 1 and a file name for type 5.
      if (r->connectType == 5) SetText(r->socketName, v);
    } else if (key == "OUTPUTFILE") {
      std::string v = QoUtStrReadLine(f);
      if (r->connectType == 5) SetText(r->outputFile, v);
    } else if (key == "LISTENADDRESS") {
      std::string v = Word(f);
      if (!v.empty()) SetText(r->listenAddress, v);
    } else if (key == "ACCEPTOTHERUSERS") {
      r->acceptOtherUsers = Flag(Word(f));
    }
  });
  return 0;
}

QoWord ColorsLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTPyxApp*>(data);
  if (!a) return 0;
  std::vector<std::string> names;
  // Gathered in locals and copied to the application after the END, so a section cut short changes
  // neither the flag nor the colours.
  int32_t mono = a->monochrome;
  // Takes the two-argument form because each word other than Monochrome is a colour name and must
  // keep its spelling as written.
  bool ended = ReadSection(f, "COLORS", [&](const std::string& key, const std::string& word) {
    if (key == "MONOCHROME")
      mono = Flag(Word(f));
    else
      names.push_back(word);
  });
  // Without the END nothing is replaced: the colours in use stay valid.
  if (!ended) {
    err = QO_ERR_DB_PARSE;
    return 0;
  }
  a->monochrome = mono;
  // "Red Blue Monochrome Yes" ends up as black and white: the flag wins over the names listed. An
  // empty list has the same result, so the colour list is never set empty here.
  if (!names.empty() && !mono)
    QoPyxSetColorNames(a, names);
  else
    QoPyxSetColorNames(a, {"black", "white"});
  return 0;
}

QoWord PrinterCmdLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTPyxApp*>(data);
  if (!a) return 0;
  ReadEndedSection(f, "PRINTERCMD", err, [&](const std::string& key) {
    if (key == "PRINTERCMD")
      SetText(a->printCmd, QoUtStrReadLine(f));
    else if (key == "GFXPRINTERCMD")
      SetText(a->gfxPrintCmd, QoUtStrReadLine(f));
  });
  return 0;
}

QoWord DefaultScenarioLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTPyxApp*>(data);
  if (!a) return 0;
  ReadEndedSection(f, "DEFAULTSCENARIO", err, [&](const std::string& key) {
    // One word is read, so the value ends where the word reader ends a word, unlike the printer
    // commands, which take the rest of their line.
    if (key == "SCENARIO") SetText(a->defaultScenario, Word(f));
  });
  return 0;
}

QoWord DefaultCentralBodyLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTPyxApp*>(data);
  if (!a) return 0;
  ReadEndedSection(f, "DEFAULTCENTRALBODY", err, [&](const std::string& key) {
    if (key == "CENTRALBODY") {
      std::string w = Word(f);
      // An empty value keeps the central body set before.
      if (!w.empty()) SetText(a->centralBody, w);
    }
  });
  return 0;
}

QoWord BrowserAttributesLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* b = reinterpret_cast<QoTBrowserAttr*>(data);
  if (!b) return 0;
  ReadEndedSection(f, "BROWSERATTRIBUTES", err, [&](const std::string& key) {
    int32_t n;
    if (key == "ISONEWINPERINST")
      b->oneWinPerInst = Flag(Word(f));
    else if (key == "DBLCLICKPROPSHEET")
      SetText(b->dblClickPage, Word(f));
    else if (key == "MAXLASTLOADEDITEMS") {
      // Integer has to come first: `n` has no value until it succeeds. Zero and negative counts
      // keep the old limit.
      if (Integer(Word(f), n) && n > 0) b->maxLastLoaded = n;
    } else if (key == "ADVANCEDMENUITEMS")
      b->advancedMenuItems = Flag(Word(f));
    // the writer's spelling and the older one are both read
    else if (key == "ONLINEMANUALEXE" || key == "ONLINEMANEXE")
      SetText(b->onlineManExe, QoUtStrReadLine(f));
    else if (key == "DISABLECOLOR")
      SetText(b->disableColor, QoUtStrReadLine(f));
    else if (key == "CHANGEDATABASE")
      b->changeDatabase = Flag(QoUtStrReadLine(f));
    else if (key == "SHOWSCWIZATSTRTUP")
      b->showWizAtStartUp = Flag(Word(f));
    else if (key == "SHOWSCWIZATSCCLOSE")
      b->showWizAtScClose = Flag(Word(f));
  });
  return 0;
}

// Called by the list for an entry it gives up. The texts must be freed before the record that
// holds their pointers.
void FreeExtApp(void* entry, QoErr& err) {
  err = 0;
  auto* x = static_cast<QoTExtApp*>(entry);
  QoMMemFree(x->name, err);
  QoMMemFree(x->command, err);
  QoMMemFree(x, err);
}
// Sorts by name and then by command, so two entries with one name and different commands are not
// equal. Both texts must be non-null for strcmp.
int CmpExtApp(const void* a, const void* b) {
  auto* x = static_cast<const QoTExtApp*>(a);
  auto* y = static_cast<const QoTExtApp*>(b);
  int c = std::strcmp(x->name, y->name);
  return c ? c : std::strcmp(x->command, y->command);
}

// Splits off at most `max` words and ignores the rest. The carriage return counts as a blank,
// because the file is opened in binary mode and lines may end in CR LF; without it
// "ExternalApps\r" would not match the END test.
std::vector<std::string> LineWords(const std::string& line, size_t max) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < max) {
    i = line.find_first_not_of(" \t\r", i);
    if (i == std::string::npos) break;
    size_t j = line.find_first_of(" \t\r", i);
    words.push_back(line.substr(i, j == std::string::npos ? j : j - i));
    // After the last word `i` becomes npos, and the next search from there finds nothing, which
    // ends the loop.
    i = j;
  }
  return words;
}

// Works by lines instead of words, as names and commands may hold blanks. The new list is built
// aside and takes the place of the old one only once the END is found.
QoWord ExternalAppsLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto** listOut = reinterpret_cast<QoTList**>(data);
  if (!listOut) return 0;
  QoTList* list = nullptr;
  std::string line;
  bool ended = false;
  QoErr e;
  // The limit counts blank and comment lines too. A section whose END does not come within 2000
  // lines is treated like one without an END.
  for (int n = 0; n < 2000 && px::readLine(f, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    auto words = LineWords(line, 2);
    if (words.size() == 2 && Upper(words[0]) == "END" && Upper(words[1]) == "EXTERNALAPPS") {
      ended = true;
      break;
    }
    // Finds the first four quotes; a missing one passes npos along, so testing the fourth is
    // enough. In a line `"Editor" "vi -R"` they stand at 0, 7, 9 and 15, giving the name Editor
    // and the command vi -R.
    size_t q1 = line.find('"');
    size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
    size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
    if (q4 == std::string::npos) continue;
    // Created with the first entry, so an ended section without entries yields a null list, which
    // still replaces the old one.
    if (!list) list = QoUtListCreate(FreeExtApp, CmpExtApp, QO_LIST_SORTED, e);
    if (!list) break;
    auto* x = QoMMemNew<QoTExtApp>(e);
    if (!x) break;
    x->name = QoUtFileNewText(line.substr(q1 + 1, q2 - q1 - 1).c_str());
    x->command = QoUtFileNewText(line.substr(q3 + 1, q4 - q3 - 1).c_str());
    QoUtListAddEntry(x, list, e);
  }
  // Also reached when the list or an entry could not be created, since those breaks leave `ended`
  // false. The partial list is freed and the caller's list stays.
  if (!ended) {
    if (list) QoUtListDelete(list, e);
    err = QO_ERR_DB_PARSE;
    return 0;
  }
  if (*listOut) QoUtListDelete(*listOut, e);
  *listOut = list;
  return 0;
}

// Copies the lines of a section, from the rest of the BEGIN line up to and including the
// line whose first words are END and the section's name.
bool CopyLines(FILE* f, const char* upperName, std::string& out) {
  // On failure `out` holds whatever was read up to the end of the file, so callers must look at
  // the result before using the text.
  out.clear();
  std::string line;
  while (px::readLine(f, line)) {
    out += line;
    out += '\n';
    auto words = LineWords(line, 2);
    if (words.size() == 2 && Upper(words[0]) == "END" && Upper(words[1]) == upperName) return true;
  }
  return false;
}

// Goes through the section twice: first to copy its text for the next save, then, back at the
// start, to hand the stream to the classes as "Load<class>Prefs" messages.
QoWord ClassPreferencesLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* appPath = reinterpret_cast<const char*>(data);
  // Must be taken before the copy, which moves the stream past the section.
  long pos = std::ftell(f);
  std::string copy;
  bool whole = CopyLines(f, "CLASSPREFERENCES", copy);
  if (whole) {
    g_classPrefs.present = true;
    g_classPrefs.text = "\nBEGIN ClassPreferences" + copy;
  }
  // The copy may have run into the end of the file; the stream state is cleared before the second
  // pass goes back.
  std::clearerr(f);
  if (pos < 0 || std::fseek(f, pos, SEEK_SET) != 0) {
    err = QO_ERR_DB_PARSE;
    return 0;
  }
  // Taken at the start of the second pass, so the report points to the beginning of the section
  // and not to where reading stopped.
  const std::string where = QoDbStreamPlace(f);
  // a CLASS without its name is at the end of the stream, and so without the END
  bool refusedName = false;
  bool ended = ReadSection(f, "CLASSPREFERENCES", [&](const std::string& key) {
    std::string cls;
    if (key != "CLASS") return;
    const int named = QoDbReadName(f, cls);
    if (named < 0) refusedName = true;
    if (named != 1 || !appPath) return;
    // Class Facility gets the message "LoadFacilityPrefs" with the stream as its argument. Whoever
    // answers reads from that same stream, and ReadSection carries on from where it was left.
    std::string msg = "Load" + cls + "Prefs";
    QoErr e;
    ExecFirst(appPath, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(f), e);
  });
  // A missing END fails the parse. A refused name alone does not: it is posted below, the kept
  // text is dropped, and `err` stays 0.
  if (!ended) err = QO_ERR_DB_PARSE;
  // A section that was refused in part is not written back as it was read: the next save
  // would only carry the refused text on.
  if ((refusedName || !ended) && whole) {
    g_classPrefs = {};
    QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, where.c_str(),
                  "the ClassPreferences section holds a refused class name; it is dropped and the "
                  "next save leaves it out");
  }
  return 0;
}

// A section whose reader is not there is kept as read, so the next save writes it back.
QoWord KeepSection(FILE* f, QoTPyxKeptSection& kept, const char* name, const char* upperName,
                   QoErr& err) {
  std::string copy;
  // Nothing is kept unless the END was found; otherwise the text would hold the rest of the file,
  // and the next save would write that as part of the section.
  if (!CopyLines(f, upperName, copy)) {
    err = QO_ERR_DB_PARSE;
    return 0;
  }
  // The copy begins with what followed the name on the BEGIN line, so putting "BEGIN" and the name
  // in front restores the section's first line.
  kept.present = true;
  kept.text = std::string("\nBEGIN ") + name + copy;
  return 0;
}

QoWord OnlineLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  // The service needs an online record to fill; without one the section is kept as text even if a
  // service is set.
  if (QoPyxServices().onlineLoad && data) return QoPyxServices().onlineLoad(f, data, err);
  return KeepSection(f, g_online, "Online", "ONLINE", err);
}

QoWord GenericDbLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  // Called whatever `data` is: this section is registered with 0, so a null test like the one in
  // OnlineLoad would keep the service from ever running.
  if (QoPyxServices().genericDbLoad) return QoPyxServices().genericDbLoad(f, data, err);
  return KeepSection(f, g_genericDb, "GenericDatabase", "GENERICDATABASE", err);
}

// Runs a section's reader, remembering the section for the report of a stop.
struct SectionReader {
  const char* name;
  QoTKeywordHandler fn;
  QoWord data;
};
// The handler registered for every section. Its data is the SectionReader, from which it takes the
// real reader and that reader's own data.
QoWord ReadTracked(FILE* f, QoWord data, QoErr& err) {
  auto* r = reinterpret_cast<const SectionReader*>(data);
  g_section = r->name;
  QoWord result = r->fn(f, r->data, err);
  if (err == QO_ERR_DB_PARSE && g_failedSection.empty()) g_failedSection = r->name;
  return result;
}

// Posts why the file was not read to its end: the code and place, the file, the reason.
void PostProblem(QoErr code, int line, const std::string& file, const std::string& reason) {
  // A separate error variable, so that the outcome of posting cannot replace the code being
  // reported.
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
  QoUtErrorPost(code, file.c_str(), 0, 0, e);
  QoUtErrorPost(code, reason.c_str(), 0, 0, e);
  g_problem = reason;
}

}  // namespace

// Refers to the module's own string, which the next QoPyxLoad clears; copy it to keep it longer.
const std::string& QoPyxLoadProblem() { return g_problem; }

// Answers an empty string only when an argument is null. On success `err` is not touched, so the
// caller clears it. A separator is added if needed: "prefs" and "prefs/" both give
// "prefs/_Default.ap", and an empty folder gives the bare name.
std::string QoPyxPrefsFile(const char* postName, const char* path, const QoTPyxApp* app,
                           const char* dir, const std::string& name, QoErr& err) {
  if (!path || !app || !dir) {
    err = QO_ERR_APP_PATH_ARG;
    QoErr e;
    QoUtErrorPost(err, postName, __LINE__, 0, e);
    return "";
  }
  std::string file = dir;
  if (!file.empty() && !px::isSeparator(file.back())) file += '/';
  return file + name;
}

QoTPyxKeptSection& QoPyxKeptClassPrefs() { return g_classPrefs; }
QoTPyxKeptSection& QoPyxKeptOnline() { return g_online; }
QoTPyxKeptSection& QoPyxKeptGenericDb() { return g_genericDb; }

void QoPyxPrefsResetForTest() {
  g_problem.clear();
  g_classPrefs = {};
  g_online = {};
  g_genericDb = {};
}

// Checks the version line, then builds a keyword table whose entries go through ReadTracked to the
// section readers, and lets the parser drive them in the file's order. Readers write straight into
// the application or the records found below, so sections read before a stop stay in effect.
// Failure is told through `err`; the result is `data` in every case.
QoWord QoPyxLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTPyxApp*>(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  QoErr e;
  g_problem.clear();
  // Also does the null checks for `a` and `req->dir`, so `a` must not be used before the test of
  // the result.
  std::string file = QoPyxPrefsFile(kFile, path, a, req ? req->dir : nullptr, "_Default.ap", err);
  if (file.empty()) return data;
  FILE* f = px::openFile(file, "rb");
  // Saved at once, since later calls may change errno before the message is made.
  int openErrno = errno;
  // Set before the file is checked, so it records that a load was tried, not that it succeeded.
  a->prefsRead = 1;
  int32_t version = 0;
  if (f) QoDbVersionRead(f, &version, e);
  // The order of the tests matters: `e` comes from the version read, which runs only with an open
  // file.
  if (!f || e || version == 0) {
    if (f) std::fclose(f);
    err = QO_ERR_APP_PREFS_FILE;
    PostProblem(err, __LINE__, file,
                f ? "not a preferences file: it does not begin with a known version line"
                  : std::string("cannot be opened: ") + std::strerror(openErrno));
    return data;
  }
  g_loading = file;
  g_section.clear();
  g_failedSection.clear();

  char* appPath = nullptr;
  QoAppGetPath(&appPath, e);
  const char* target = appPath ? appPath : path;
  auto* save =
      reinterpret_cast<QoTAutoSavePrefs*>(ExecFirst(target, QO_LOCAL, "GetSavePrefs", 0, e));
  // If nobody answers the message, the application's own record is filled; the same goes for the
  // Ipc settings below.
  if (!save) save = &a->autoSave;
  auto* rmh = reinterpret_cast<QoTRmhInfo*>(ExecFirst(target, QO_LOCAL, "GetRMHInfo", 0, e));
  if (!rmh) rmh = &a->rmh;
  QoErr printerErr = 0;

  QoTList* table = QoDbParserCreate(err);
  if (!table) {
    std::fclose(f);
    QoMMemFree(appPath, e);
    return data;
  }
  auto W = [](auto* p) { return reinterpret_cast<QoWord>(p); };
  // The table keeps addresses of these entries, so the array must live until the parse is over.
  const SectionReader sections[] = {
      {"AutoSave", AutoSaveLoad, W(save)},
      {"Ephemeris", EphemerisLoad, W(save)},
      {"Access", AccessLoad, W(&save->saveAccesses)},
      {"MSGP4", Msgp4Load, 0},
      {"Ipc", IpcLoad, W(rmh)},
      {"Colors", ColorsLoad, W(a)},
      {"Online", OnlineLoad, W(a->online)},
      {"GenericDatabase", GenericDbLoad, 0},
      {"PrinterCmd", PrinterCmdLoad, W(a)},
      {"PrinterInfo", QoUtPrinterInfoLoad, W(&printerErr)},
      {"DefaultScenario", DefaultScenarioLoad, W(a)},
      {"DefaultCentralBody", DefaultCentralBodyLoad, W(a)},
      {"BrowserAttributes", BrowserAttributesLoad, W(&a->browser)},
      {"ExternalApps", ExternalAppsLoad, W(&a->extApps)},
      {"ClassPreferences", ClassPreferencesLoad, W(target)},
  };
  for (const SectionReader& r : sections)
    QoDbParserAddKeyword(table, r.name, ReadTracked, W(&r), e);
  QoDbParserParse(f, table, "Application", err);
  QoDbParserDelete(table, e);
  std::fclose(f);
  // Not earlier: `target` may point at this text, and ClassPreferencesLoad uses it during the
  // parse.
  QoMMemFree(appPath, e);
  // The most exact reason comes first. If Colors lacks its END, the message is "the section Colors
  // has no END Colors", even if other sections were begun after it.
  if (err) {
    std::string reason;
    if (!g_failedSection.empty())
      reason = "the section " + g_failedSection + " has no END " + g_failedSection;
    else if (!g_section.empty())
      reason = "the file ends before END Application; the last section read was " + g_section;
    else
      reason = "the file ends before END Application; no section was read";
    PostProblem(err, __LINE__, file, reason);
  }
  g_loading.clear();
  return data;
}
