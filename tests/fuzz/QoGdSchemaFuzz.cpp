// Catalogue schema and data files: the input up to its first form feed (0x0c) is read as a
// schema, the next piece as the main data file of that schema (and every other file of it),
// the next as a database update status file and the last as the GenericDatabase block of
// the preferences. Every field of every record is taken apart as the searches and
// descriptions take it, the packed star angles included.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "addons/catalog/QoGdRegister.h"
#include "addons/catalog/QoGdStarDb.h"
#include "addons/catalog/QoGdUtils.h"
#include "core/QoMMem.h"

namespace {
std::vector<std::string> Pieces(const std::string& in) {
  std::vector<std::string> out(1);
  for (char c : in) {
    if (c == '\x0c' && out.size() < 4)
      out.emplace_back();
    else
      out.back() += c;
  }
  out.resize(4);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::vector<std::string> p = Pieces(pyxfuzz::Bytes(data, size));
  const std::string& dir = pyxfuzz::Scratch();
  pyxfuzz::WriteFile(dir + "/Schema.db", p[0]);
  QoTGdDatabase db{};
  QoErr err = 0;
  QoGdSchemaRead((dir + "/Schema.db").c_str(), &db, err);
  for (const QoTGdFile& f : db.files) {
    if (f.recordLength < 2) pyxfuzz::Fault("a file with a record length below 2 was kept");
    if (f.ext.find_first_of("/\\") != std::string::npos)
      pyxfuzz::Fault("an extension naming another folder was kept");
    for (const QoTGdField& fd : f.fields)
      if (fd.offset < 0 || fd.length < 0) pyxfuzz::Fault("a field outside every record was kept");
    if (!pyxfuzz::WriteFile(dir + "/data" + f.ext, p[1]))
      continue;  // a name too long for the file system
    FILE* s = std::fopen((dir + "/data" + f.ext).c_str(), "rb");
    if (!s) continue;
    std::vector<std::string> recs = QoGdReadRecords(s, f.recordLength, err);
    std::fclose(s);
    size_t total = 0;
    for (const std::string& r : recs) {
      if (r.empty() || r.size() > static_cast<size_t>(f.recordLength) - 1)
        pyxfuzz::Fault("record of a wrong length");
      total += r.size();
      for (const QoTGdField& fd : f.fields) {
        const std::string text = QoGdFieldText(r, fd);
        const std::string value = QoGdFieldValue(text);
        (void)QoGdIntValue(text);
        QoErr e = 0;
        (void)QoGdStarRaText(value.c_str(), e);
        (void)QoGdStarDecText(value.c_str(), e);
      }
    }
    if (total != p[1].size()) pyxfuzz::Fault("the records do not hold the file");
  }
  pyxfuzz::WriteFile(dir + "/Status.gd", p[2]);
  if (QoTGdUpdateStatus* st = QoGdReadUpdateStatus(dir.c_str(), "Status", err))
    QoGdUpdateStatusFree(st);
  pyxfuzz::WriteFile(dir + "/prefs", p[3]);
  if (FILE* s = std::fopen((dir + "/prefs").c_str(), "rb")) {
    QoGdDirsLoad(s, 0, err);
    std::fclose(s);
  }
  QoGdRegistryFree(err);
  QoMMemFree(db.defDb, err);
  QoUtErrorResetForTest();
  return 0;
}
