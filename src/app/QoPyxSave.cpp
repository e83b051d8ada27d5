// Writer of the preferences file: the Application's SAVE. The file is written beside the
// old one and renamed over it only when complete.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoDbVersnOps.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kFile = "QoPyxSave";

const char* Text(const char* s) { return s ? s : ""; }
const char* OnOff(int32_t v) { return v ? "On" : "Off"; }
const char* YesNo(int32_t v) { return v ? "Yes" : "No"; }

// Pads the keyword to 24 columns; a keyword that long or longer would run into its value.
void Key(FILE* f, const char* key, const char* value) {
  std::fprintf(f, "    %-24s%s\n", key, value);
}
void Key(FILE* f, const char* key, int32_t value) { std::fprintf(f, "    %-24s%d\n", key, value); }
void Begin(FILE* f, const char* name) { std::fprintf(f, "\nBEGIN %s\n\n", name); }
void End(FILE* f, const char* name) { std::fprintf(f, "\nEND %s\n", name); }

// The last part of an object path: "/A/Pyx/" loses its final slash and gives "Pyx", a path without
// slashes is returned whole, and "/" gives an empty name.
std::string AppName(const char* path) {
  std::string p = Text(path);
  while (!p.empty() && p.back() == '/') p.pop_back();
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Writes the whole file in order, each block between its BEGIN and END. Failed writes are not
// tested here: the stream remembers them and QoPyxSave asks with ferror before the file is put in
// place.
void WriteSections(FILE* f, const char* path, QoTPyxApp* a) {
  QoErr e;
  QoDbVersionWrite(f, e);
  std::fprintf(f, "\nBEGIN Application\n\n    Name        %s\n", AppName(path).c_str());

  const QoTAutoSavePrefs& s = a->autoSave;
  Begin(f, "AutoSave");
  Key(f, "AutoSave", OnOff(s.autoSave));
  Key(f, "Directory", Text(s.dir));
  std::fprintf(f, "    %-24s%le\n", "SavePeriod", s.period);
  Key(f, "Recover", OnOff(s.recover));
  End(f, "AutoSave");

  Begin(f, "Ephemeris");
  Key(f, "SaveEphemeris", OnOff(s.saveEphemeris));
  Key(f, "SaveBinary", OnOff(s.saveBinary));
  End(f, "Ephemeris");

  Begin(f, "Access");
  Key(f, "SaveAccesses", OnOff(s.saveAccesses));
  End(f, "Access");

  // the SGP4 model of every element-set propagation; a caller's own table is not a form
  if (const char* form = QoAsMSGP4FormName(QoAsMSGP4Form())) {
    Begin(f, "MSGP4");
    Key(f, "Model", form);
    End(f, "MSGP4");
  }

  // what "-p" changed for this run is not saved: the file keeps its own values
  QoTRmhInfo r = a->rmh;
  // Must live until the Ipc block is written, since r.socketName points into it. r itself is a
  // copy, so the running settings stay untouched.
  std::string fileSocket;
  if (const QoTPyxIpcFileValues* v = QoPyxIpcFileValues()) {
    r.allowConnect = v->allowConnect;
    r.maxConnections = v->maxConnections;
    r.connectType = v->connectType;
    fileSocket = v->socketName;
    r.socketName = fileSocket.data();
  }
  Begin(f, "Ipc");
  std::fprintf(f, "    %-24s%d.%d\n", "Version", r.versionMajor, r.versionMinor);
  Key(f, "AllowConnect", OnOff(r.allowConnect));
  Key(f, "AllowAsync", OnOff(r.allowAsync));
  Key(f, "MaxConnections", r.maxConnections);
  Key(f, "MaxConnectionPoll", r.maxConnectionPoll);
  Key(f, "PollPeriod", r.pollPeriod);
  Key(f, "MaxWriteRetries", r.maxWriteRetries);
  // Here and below, optional settings are written only when they hold something to keep, so their
  // absence from the file is normal.
  if (r.idleLimit > 0) Key(f, "IdleLimit", r.idleLimit);
  Key(f, "Acknowledge", OnOff(r.acknowledge));
  if (r.ackString && *r.ackString) Key(f, "DefAckString", r.ackString);
  if (r.nackString && *r.nackString) Key(f, "DefNonAckString", r.nackString);
  Key(f, "Echo", OnOff(r.echo));
  Key(f, "Error", OnOff(r.error));
  Key(f, "Verbose", OnOff(r.verbose));
  // Types other than 5 and 1 are all written as UnixSocket.
  Key(f, "ConnectType",
      r.connectType == 5   ? "File"
      : r.connectType == 1 ? "TCPSocket"
                           : "UnixSocket");
  // For a file connection, socketName holds the name of the command file, so the same field is
  // saved under another keyword.
  if (r.connectType == 5) {
    Key(f, "CommandFile", Text(r.socketName));
    Key(f, "OutputFile", Text(r.outputFile));
  } else {
    Key(f, "SocketName", Text(r.socketName));
  }
  // The default address is left out, and so is a null one, which must be tested before strcmp.
  if (r.listenAddress && std::strcmp(r.listenAddress, QO_RMH_DEFAULT_LISTEN) != 0)
    Key(f, "ListenAddress", r.listenAddress);
  if (r.acceptOtherUsers) Key(f, "AcceptOtherUsers", OnOff(r.acceptOtherUsers));
  End(f, "Ipc");

  Begin(f, "Colors");
  // The list of names ends with a null pointer, not a count.
  if (a->colorNames)
    for (char** c = a->colorNames; *c; ++c) std::fprintf(f, "    %s\n", *c);
  Key(f, "Monochrome", OnOff(a->monochrome));
  End(f, "Colors");

  // A block is written by its service when there is one; otherwise the text kept for it is put
  // back as it stands, so that saving does not drop the block.
  QoTPyxServices& sv = QoPyxServices();
  if (sv.genericDbSave)
    sv.genericDbSave(f, e);
  else if (QoPyxKeptGenericDb().present)
    std::fputs(QoPyxKeptGenericDb().text.c_str(), f);
  // The service also needs a->online; without it the kept text is used even though the service is
  // present.
  if (sv.onlineSave && a->online)
    sv.onlineSave(f, e);
  else if (QoPyxKeptOnline().present)
    std::fputs(QoPyxKeptOnline().text.c_str(), f);

  Begin(f, "PrinterCmd");
  Key(f, "PrinterCmd", Text(a->printCmd));
  Key(f, "GfxPrinterCmd", Text(a->gfxPrintCmd));
  End(f, "PrinterCmd");

  QoUtPrinterInfoSave(f, e);

  if (a->defaultScenario && *a->defaultScenario) {
    Begin(f, "DefaultScenario");
    Key(f, "Scenario", a->defaultScenario);
    End(f, "DefaultScenario");
  }
  if (a->centralBody && *a->centralBody) {
    Begin(f, "DefaultCentralBody");
    Key(f, "CentralBody", a->centralBody);
    End(f, "DefaultCentralBody");
  }

  const QoTBrowserAttr& b = a->browser;
  Begin(f, "BrowserAttributes");
  Key(f, "IsOneWinPerInst", YesNo(b.oneWinPerInst));
  Key(f, "DblClickPropSheet", Text(b.dblClickPage));
  Key(f, "MaxLastLoadedItems", b.maxLastLoaded);
  Key(f, "AdvancedMenuItems", YesNo(b.advancedMenuItems));
  if (b.onlineManExe && *b.onlineManExe) Key(f, "OnlineManExe", b.onlineManExe);
  Key(f, "DisableColor", Text(b.disableColor));
  Key(f, "ChangeDatabase", YesNo(b.changeDatabase));
  Key(f, "ShowScWizAtStrtUp", YesNo(b.showWizAtStartUp));
  Key(f, "ShowScWizAtScClose", YesNo(b.showWizAtScClose));
  End(f, "BrowserAttributes");
  // With either wizard switched on, the marker file PyxAttributes is removed from the directory
  // PyxDir answers, or from userDir when it answers null. This acts on the disk at once, apart
  // from the text being written.
  if (b.showWizAtStartUp || b.showWizAtScClose) {
    auto* dir = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "PyxDir", 0, e));
    if (!dir) dir = a->userDir;
    if (dir && *dir) {
      std::string marker = std::string(dir) + "/PyxAttributes";
      if (px::accessPath(marker, F_OK) == 0) QoUtFileDelete(marker.c_str(), e);
    }
  }

  if (a->extApps && a->extApps->count > 0) {
    Begin(f, "ExternalApps");
    for (int32_t i = 0; i < a->extApps->count; ++i) {
      auto* x = static_cast<const QoTExtApp*>(a->extApps->entries[i]);
      std::fprintf(f, "    \"%s\"\t\"%s\"\n", Text(x->name), Text(x->command));
    }
    End(f, "ExternalApps");
  }
  // The kept class preferences go inside the Application block, so they must come before its END.
  if (QoPyxKeptClassPrefs().present) std::fputs(QoPyxKeptClassPrefs().text.c_str(), f);
  std::fprintf(f, "\nEND Application\n\n");
}

}  // namespace

// Builds the complete file under a scratch name and then swaps it in, so a failed write leaves the
// old preferences as they were. The answer is data in every case; success or failure shows only in
// err.
QoWord QoPyxSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTPyxApp*>(data);
  // The request may be null, and then no directory is passed on.
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  QoErr e;
  std::string file =
      QoPyxPrefsFile(kFile, path, a, req ? req->dir : nullptr, AppName(path) + ".ap", err);
  if (file.empty()) return data;
  std::string target = px::resolveForWrite(file);
  // Checked before anything is created, so the reason can be given in words and there is no
  // scratch file to remove.
  if (int why = px::checkWriteTarget(target)) {
    err = QO_ERR_APP_PREFS_FILE;
    QoUtErrorPost(err, kFile, __LINE__, file.c_str(), px::saveErrorText(why).c_str());
    return data;
  }
  // The scratch file is made next to the target because a rename works only within one file
  // system.
  std::string tmpl = target + ".XXXXXX";
  // mkstemp writes the chosen name over the six X characters, so it needs a buffer it may change,
  // with its closing null.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd >= 0) {
    // the scratch file is private; the saved one gets the usual permissions
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old one is put back at once. A mask of 022
    // gives mode 0644, where mkstemp had given 0600.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  FILE* f = fd >= 0 ? fdopen(fd, "wb+") : nullptr;
  if (!f) {
    // When fdopen fails the descriptor still belongs to this function, so it is closed and its
    // file removed; after a successful fdopen, fclose does the closing.
    if (fd >= 0) {
      close(fd);
      unlink(name.data());
    }
    err = QO_ERR_APP_PREFS_FILE;
    QoUtErrorPost(err, kFile, __LINE__, 0, e);
    QoUtErrorPost(err, file.c_str(), 0, 0, e);
    return data;
  }
  WriteSections(f, path, a);
  // The order matters: fflush passes the buffered text to the system, and only then can fsync
  // bring it to the disk.
  bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
  // fclose stands first so that it runs even when ok is already false; it can also report a late
  // write error.
  ok = std::fclose(f) == 0 && ok;
  // The target is replaced only if every write succeeded; otherwise the scratch file is removed.
  if (!ok || px::replaceWriteTarget(name.data(), target) != 0) {
    unlink(name.data());
    err = QO_ERR_APP_PREFS_FILE;
    QoUtErrorPost(err, kFile, __LINE__, 0, e);
    QoUtErrorPost(err, file.c_str(), 0, 0, e);
  }
  return data;
}
