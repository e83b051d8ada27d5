// Facility and target files: the loader with its three section readers, the saver, the
// post-load step that turns a polygon target into an area target, and the suffix registry.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/places/QoFaWords.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPlRead.h"

namespace qofa {

// The cast to unsigned char matters: std::toupper is undefined for a negative value, which a plain
// char holds for a non-ASCII byte on many platforms.
std::string Upper(std::string w) {
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// Prefix test, not equality: a word longer than the key still matches, while a shorter one fails
// because compare() then sees unequal lengths.
bool Begins(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

// Takes the newline too, so the next read starts on a new line. The int holds EOF apart from every
// character value.
void SkipLine(FILE* f) {
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') {
  }
}

// For values that may contain blanks, such as file names. The leading skip stops at a newline, so
// an empty value gives an empty string and does not run into the next line. The closing trim also
// removes the carriage return of a CRLF file.
std::string RestOfLine(FILE* f) {
  std::string s;
  int c;
  while ((c = std::getc(f)) == ' ' || c == '\t') {
  }
  while (c != EOF && c != '\n') {
    s.push_back(static_cast<char>(c));
    c = std::getc(f);
  }
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

bool ReadDouble(FILE* f, double& v, const std::string& keyword) {
  return QoDbReadNumber(f, keyword, v);
}
// On text that is no number, v keeps its value and the text stays in the stream, where the next
// read meets it.
bool ReadInt(FILE* f, int32_t& v) { return std::fscanf(f, "%d", &v) == 1; }

// Writes field only for an accepted value. lo and hi are in the file's unit and are tested before
// scaling, so 45 degrees is compared as 45 and stored as about 0.7854 rad. A refusal is left in
// fault, which a later good value does not clear; QoFaLoad then refuses the whole object.
void ReadPosition(FILE* f, const std::string& keyword, double lo, double hi, double scale,
                  double& field, std::string& fault) {
  double v;
  // Taken before the read moves the stream, so that both messages can point at the value.
  const std::string place = QoDbStreamPlace(f);
  if (!QoDbReadNumber(f, keyword, v)) {
    fault = place + ": " + keyword + " is no finite number";
    return;
  }
  // The limits themselves are accepted. Both comparisons are false for a NaN, so it is the read
  // above that has to refuse one.
  if (v < lo || v > hi) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "%s: the value %.6g lies outside [%.6g, %.6g]; it is not taken", keyword.c_str(),
                  v, lo, hi);
    QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, place.c_str(), reason);
    fault = place + ": " + reason;
    return;
  }
  field = v * scale;
}

// Expects word in upper case. After an END it consumes the following word, whether or not that
// names the section. An END with nothing after it counts as the end, so a file cut short there
// still closes its section.
bool EndOf(FILE* f, const std::string& word, const char* section) {
  if (!Begins(word, "END")) return false;
  std::string next;
  if (!QoDbReadWord(f, next)) return true;
  return Begins(Upper(next), section);
}

// Steps through a section: true with an upper-case key, false at the section's END or at the end
// of the file. Values are the caller's to read. One left unread comes back as the next key, so an
// unknown "Foo 12" yields FOO and then 12, and both fall through the callers' tests.
bool NextKey(FILE* f, const char* section, std::string& key) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    // Tested for each word and not just at the start of a line, so a remark may also follow a
    // value that has been read.
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    key = Upper(w);
    return !EndOf(f, key, section);
  }
  return false;
}

// Gives the interval loader the signature of a section reader. data is the display member of the
// graphics record, not the facility handle.
QoWord LoadDisplayIntvls(FILE* f, QoWord data, QoErr& err) {
  QoDbDisplayIntvlsLoad(f, reinterpret_cast<QoTDisplayIntvls*>(data), err);
  return 0;
}

// Null pointers in a mark attributes the object does not have; their keywords are passed over.
// Keys are compared whole here, unlike the prefix tests of CentroidPosition.
void ReadAttributes(FILE* f, const AttributeFields& a) {
  std::string u;
  while (NextKey(f, "ATTRIBUTES", u)) {
    int32_t* field = u == "MARKERCOLOR"    ? a.markerColor
                     : u == "LABELCOLOR"   ? a.labelColor
                     : u == "POLYGONCOLOR" ? a.polygonColor
                     : u == "LINESTYLE"    ? a.lineStyle
                     : u == "MARKERSTYLE"  ? a.markerStyle
                     : u == "FONTSTYLE"    ? a.fontStyle
                                           : nullptr;
    if (field) {
      // A marker colour also sets the label and polygon colours, so order counts: MarkerColor 3
      // then LabelColor 5 leaves the label at 5, while the reverse order leaves it at 3.
      if (!ReadInt(f, *field) || field != a.markerColor) continue;
      if (a.labelColor) *a.labelColor = *field;
      if (a.polygonColor) *a.polygonColor = *field;
    } else if (u == "LINEWIDTH" && a.lineWidth) {
      ReadDouble(f, *a.lineWidth, u);
    }
  }
}

}  // namespace qofa

using namespace qofa;

namespace {

constexpr char kLoadSrc[] = "QoFaLoad";
constexpr char kSaveSrc[] = "QoFaSave";
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Carries what the section readers need but their signature has no room for, and hands a pending
// polygon from QoFaLoad on to QoFaLoadPP. There is one instance for the process, so two loads must
// not run at the same time.
struct LoaderState {
  std::string path;  // the object being loaded
  std::string dir;   // the folder of its file
  bool polygonPending = false;
  int32_t shortSave = 0;
  std::string positionFault;  // a refused position value of the load under way
};

LoaderState& State() {
  static LoaderState s;
  return s;
}

// Parallel lists: classes[i] uses suffixes[i]. They can be replaced separately, so their lengths
// may differ.
struct Suffixes {
  std::vector<std::string> classes, suffixes;
};

Suffixes& SuffixRegistry() {
  static Suffixes s;
  return s;
}

// A section reader called without its stream or record.
QoWord Refuse(QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_FA_ERR_NULL, kLoadSrc, __LINE__, 0, e);
  // The post reports its own status in e, so it cannot disturb the code returned here.
  err = QO_FA_ERR_NULL;
  return 0;
}

using qopl::Post2;

// A mask or terrain file named in an object file: found in the Database or Home folders, or
// relative to the object file's own folder; only a readable regular file is taken.
bool LocateMask(const std::string& given, std::string& out) {
  const LoaderState& s = State();
  std::string name = given;
  std::string found = QoDbFileFind(s.path.c_str(), 1, 1, nullptr, nullptr, name,
                                   s.dir.empty() ? nullptr : s.dir.c_str());
  if (!found.empty()) {
    out = found;
    return true;
  }
  out = name;
  if (!out.empty() && out[0] != '/' && !s.dir.empty()) out = s.dir + "/" + out;
  return false;
}

// A mask that cannot be found or read is no failure of the load: neither status is handed back.
// When the file is not found, its name is still noted in the record.
void ReadMaskNamed(QoTFacility* fa, const std::string& given) {
  std::string file;
  if (!LocateMask(given, file)) {
    QoErr e;
    QoUtErrorPost(QO_FA_ERR_FILE, kLoadSrc, __LINE__, 0, e);
    std::string text = "AzElMask file, " + file + ", not readable.";
    QoUtErrorPost(QO_FA_ERR_FILE, text.c_str(), 0, 0, e);
    std::strncpy(fa->maskFile, file.c_str(), QO_FA_MASK_NAME_SIZE - 1);
    return;
  }
  QoErr e = 0;
  QoFaLoadAzElMaskFile(fa, file.c_str(), e);
}

// Rebuilds the position part of the record from the file. Keys may come in nearly any order,
// except that CentralBody must precede EcfAltitude and the polygon count must precede its points.
QoWord CentroidPosition(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!f || !fa) return Refuse(err);
  // Everything before the display attributes starts again from its loading default.
  QoFaFreeMask(fa);
  // Clears by layout: each field declared before markerColor is zeroed, the rest is kept.
  // isTarget, set by QoFaLoad and needed at the end of this function, therefore has to lie outside
  // that range. The mask is freed first because a pointer inside the range would be lost.
  std::memset(fa, 0, offsetof(QoTFacility, markerColor));
  fa->maskMode = QO_FA_MASK_NONE;
  // Holds until a LocalTimeOffset is read.
  fa->autoLocalTime = 1;
  QoErr e = 0;
  fa->centralBody = QoAsCbGetDefault(e);
  bool polygonShown = false;
  int32_t polygonCount = 0;
  std::string u;
  while (NextKey(f, "CENTROIDPOSITION", u)) {
    std::string value;
    if (Begins(u, "CENTRALBODY")) {
      if (QoDbReadWord(f, value)) {
        QoErr fe = 0;
        QoTAsCentBody* cb = QoAsCbFind(value.c_str(), fe);
        // An unknown body name falls back to the default body and does not stop the load.
        fa->centralBody = cb ? cb : QoAsCbGetDefault(fe);
      }
    } else if (Begins(u, "LOCALTIMEOFFSET")) {
      if (ReadDouble(f, fa->localTimeOffset, u)) fa->autoLocalTime = 0;
    } else if (Begins(u, "ECFLATITUDE")) {
      ReadPosition(f, u, -kMaxLatitudeDeg, kMaxLatitudeDeg, kDegToRad, fa->latitude,
                   State().positionFault);
    } else if (Begins(u, "ECFLONGITUDE")) {
      ReadPosition(f, u, -kMaxLongitudeDeg, kMaxLongitudeDeg, kDegToRad, fa->longitude,
                   State().positionFault);
    } else if (Begins(u, "ECFALTITUDE")) {
      QoErr re = 0;
      // Limits the depth to the smallest radius of the body known at this point: with a radius of
      // 1,000,000 m, an altitude of -1,200,000 m is refused. Without a usable radius the limit is
      // -kMaxAltitude.
      const double r = fa->centralBody ? QoAsCbGetMinRadius(fa->centralBody, re) : 0.0;
      ReadPosition(f, u, !re && r > 0 ? -r : -kMaxAltitude, kMaxAltitude, 1.0, fa->altitude,
                   State().positionFault);
    } else if (Begins(u, "DISPLAYCOORDS")) {
      if (QoDbReadWord(f, value)) {
        // The numbers are the indexes of kCoords in QoFaSave, so both must change together. An
        // unknown word gives 0, which is saved as Geodetic.
        const std::string v = Upper(value);
        fa->displayCoords = v == "SPHERICAL"     ? 1
                            : v == "CARTESIAN"   ? 2
                            : v == "CYLINDRICAL" ? 3
                            : v == "GEOCENTRIC"  ? 4
                                                 : 0;
      }
    } else if (Begins(u, "POLYGONFLAG")) {
      if (QoDbReadWord(f, value)) {
        const std::string v = Upper(value);
        if (v == "DONTDISPLAY")
          polygonShown = false;
        else if (v == "DISPLAY")
          polygonShown = true;
      }
    } else if (Begins(u, "NUMBEROFPOLYGONPTS")) {
      ReadInt(f, polygonCount);
    } else if (Begins(u, "BEGIN")) {
      // The points are read past and dropped; what counts later is their number and the display
      // flag. The closing END PolygonPoints does not end this section, because EndOf compares its
      // second word with CENTROIDPOSITION.
      if (QoDbReadWord(f, value) && Upper(value) == "POLYGONPOINTS" && polygonCount > 0) {
        double a, b, c;
        for (int32_t i = 0; i < polygonCount && std::fscanf(f, "%lf %lf %lf", &a, &b, &c) == 3;
             ++i) {
        }
      }
    } else if (Begins(u, "DTEDHEIGHTADJUSTMENT")) {
      ReadDouble(f, fa->heightAdjust, u);
    } else if (Begins(u, "AZELFILEMODE")) {
      if (QoDbReadWord(f, value) && Upper(value) == "TERRAINDATA")
        fa->maskMode = QO_FA_MASK_TERRAIN;
    } else if (Begins(u, "AZELMASKFILE")) {
      // This branch has to stand before the AZELMASK one, since that shorter key is also a prefix
      // of AZELMASKFILE.
      fa->maskMode = QO_FA_MASK_FILE;
      ReadMaskNamed(fa, RestOfLine(f));
    } else if (Begins(u, "USETERRAININFO")) {
      if (QoDbReadWord(f, value)) fa->useTerrain = QoDbYesWord(value);
    } else if (Begins(u, "HEIGHTADJUSTMENT")) {
      ReadDouble(f, fa->heightAdjust, u);
    } else if (Begins(u, "AZELMASK")) {
      if (!QoDbReadWord(f, value)) break;
      const std::string v = Upper(value);
      // Read before the kind is examined, so the file name is consumed even when the kind is
      // unknown and its words do not come back as keys.
      const std::string rest = RestOfLine(f);
      if (v == "TERRAINDATA:") {
        fa->maskMode = QO_FA_MASK_TERRAIN;
        std::string file;
        // If no file is found, the mode stays at terrain with no mask, and QoFaLoad then tries to
        // build one.
        if (!rest.empty() && LocateMask(rest, file)) {
          QoErr me = 0;
          QoFaLoadAzElMaskFile(fa, file.c_str(), me);
          // A saved terrain mask is current for the position it was saved with.
          if (fa->mask) fa->maskHeightAdjust = fa->heightAdjust;
        }
      } else if (v == "AZELMASKFILE:") {
        fa->maskMode = QO_FA_MASK_FILE;
        ReadMaskNamed(fa, rest);
      }
    }
  }
  e = 0;
  // Runs after the loop, so it sees the final values whatever order the keys came in.
  QoFaDerive(fa, e);
  // Only a target turns into an area target; a facility keeps its place and nothing else.
  if (polygonShown && polygonCount >= 1 && fa->isTarget) State().polygonPending = true;
  return 0;
}

QoWord Attributes(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!f || !fa) return Refuse(err);
  // The list is positional and has to follow the member order of AttributeFields.
  ReadAttributes(f, {&fa->markerColor, &fa->labelColor, nullptr, &fa->lineStyle, &fa->markerStyle,
                     &fa->fontStyle, nullptr});
  return 0;
}

// data is the graphics record here, not the facility. Nothing is reset first, so a keyword absent
// from the file leaves its field as it was.
QoWord Graphics(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<QoTFaGfx*>(data);
  if (!f || !g) return err = QO_FA_ERR_NULL, 0;
  std::string u, value;
  while (NextKey(f, "GRAPHICS", u)) {
    // Leaves the field alone if the file ends before the value.
    auto flag = [&](int32_t& field) {
      if (QoDbReadWord(f, value)) field = QoDbYesWord(value);
    };
    if (u == "INHERIT")
      flag(g->inherit);
    else if (u == "SHOWLABEL")
      flag(g->showLabel);
    else if (u == "SHOWAZELMASK")
      flag(g->showMask);
    else if (u == "SHOWMASKRANGE" || u == "SHOWMASKASRANGE")
      flag(g->showMaskAsRange);
    else if (u == "AZELMASKTRANSLUCENCY")
      ReadDouble(f, g->maskTranslucency, u);
    else if (u == "MINDISPLAYALT")
      ReadDouble(f, g->minDisplayAlt, u);
    else if (u == "MAXDISPLAYALT")
      ReadDouble(f, g->maxDisplayAlt, u);
    else if (u == "NUMAZELMASKSTEPS")
      ReadInt(f, g->maskSteps);
  }
  return 0;
}

// data is the load request here; the object's path comes from the shared state, which QoFaLoad
// fills before parsing.
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, State().path.c_str(), reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

std::string FileName(const char* dir, const char* name, const char* className) {
  return QoUtPathMake(dir, name, QoFaGetFileSuffix(className));
}

const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

}  // namespace

// Both lists end with a null pointer. Bit 1 of flags replaces the classes and bit 2 the suffixes,
// so 3 replaces both; a null list is ignored. The strings are copied, so the caller may release
// its arrays.
void QoFaSetFileSuffixes(const char* const* classes, const char* const* suffixes, int32_t flags,
                         QoErr& err) {
  err = 0;
  Suffixes& s = SuffixRegistry();
  if ((flags & 1) && classes) {
    s.classes.clear();
    for (; *classes; ++classes) s.classes.push_back(*classes);
  }
  if ((flags & 2) && suffixes) {
    s.suffixes.clear();
    for (; *suffixes; ++suffixes) s.suffixes.push_back(*suffixes);
  }
}

// With classes Facility, Target and suffixes f, t, Target gives t, and a class not listed gives f.
// The pointer may refer into the registry, so it must not be kept across a call that replaces the
// suffixes.
const char* QoFaGetFileSuffix(const char* className) {
  const Suffixes& s = SuffixRegistry();
  if (className && !s.classes.empty() && !s.suffixes.empty())
    for (size_t i = 0; i < s.classes.size(); ++i)
      if (s.classes[i] == className && i < s.suffixes.size()) return s.suffixes[i].c_str();
  return "f";
}

// Returns data, with err telling of a failure, except for a target with a displayed polygon: that
// gives 0 and QO_ERR_DB_GENERIC_CLASS, and leaves polygonPending set for QoFaLoadPP.
QoWord QoFaLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !fa || !req) {
    QoErr e;
    QoUtErrorPost(QO_FA_ERR_NULL, kLoadSrc, __LINE__, 0, e);
    err = QO_FA_ERR_NULL;
    return data;
  }
  // Must be filled before parsing, since LocateMask and SubObjects read it. Clearing the fault
  // keeps an earlier refused load from failing this one.
  LoaderState& s = State();
  s.path = path;
  s.dir = req->dir ? req->dir : "";
  s.positionFault.clear();
  QoErr e = 0;
  std::string name = QoUtGetInstName(path, e) ? QoUtGetInstName(path, e) : "";
  std::string cls = QoUtGetClassName(path, e) ? QoUtGetClassName(path, e) : "";
  // Has to be known before parsing: CentroidPosition uses it to decide whether a polygon is
  // pending.
  fa->isTarget = cls == "Target";
  const std::string file = FileName(req->dir, name.c_str(), cls.c_str());
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    Post2(QO_FA_ERR_FILE, kLoadSrc, __LINE__, file);
    err = QO_FA_ERR_FILE;
    return data;
  }
  QoTFaGfx* g = fa->gfx;
  // Without a graphics record, Graphics and DisplayIntvls get a null reader, and no address is
  // formed from the null pointer.
  qopl::ParseObjectFile(f, cls.c_str(),
                        {{"CentroidPosition", CentroidPosition, data},
                         {"Attributes", Attributes, data},
                         {"Graphics", g ? Graphics : nullptr, reinterpret_cast<QoWord>(g)},
                         {"DisplayIntvls", g ? LoadDisplayIntvls : nullptr,
                          g ? reinterpret_cast<QoWord>(&g->display) : 0}},
                        SubObjects, arg, err);
  // Waits until the whole file is parsed, so that the position and height adjustment are final. A
  // failed build does not fail the load, as its status stays in me.
  if (fa->maskMode == QO_FA_MASK_TERRAIN && !fa->mask) {
    QoErr me = 0;
    QoFaUpdateAzElMask(fa, me);
  }
  QoFaDropUnreadMask(path, fa);
  if (!s.positionFault.empty()) {
    // A place without a sound position is not loaded at all.
    QoUtErrorPost(QO_FA_ERR_FILE, kLoadSrc, __LINE__, file.c_str(), s.positionFault.c_str());
    // Otherwise QoFaLoadPP would make an area target out of the refused object.
    s.polygonPending = false;
    err = QO_FA_ERR_FILE;
    return data;
  }
  if (s.polygonPending && fa->isTarget) {
    err = QO_ERR_DB_GENERIC_CLASS;
    return 0;
  }
  return data;
}

// With no polygon pending it runs LoadPostDisplayTm for the object. Otherwise it creates an
// AreaTarget of the same name beside the target and returns its path in newly allocated memory, to
// which nothing here keeps a pointer.
QoWord QoFaLoadPP(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  LoaderState& s = State();
  if (!s.polygonPending) {
    ExecFirst(path, QO_LOCAL, "LoadPostDisplayTm", 0, err);
    return 0;
  }
  std::string p = path;
  QoErr e = 0;
  std::string name = QoUtGetInstName(path, e) ? QoUtGetInstName(path, e) : "";
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return 0;
  p.resize(slash);  // the class path
  slash = p.find_last_of('/');
  // For S/Target/T1, the class path S/Target becomes S/AreaTarget, and /T1 is added below. With no
  // slash left, npos + 1 wraps to 0 and the result is plain AreaTarget.
  p = p.substr(0, slash + 1) + "AreaTarget";
  QoUtCreateInst(p.c_str(), name.c_str(), err);
  // Cleared before err is tested, so a failed creation does not carry over to the next object.
  s.polygonPending = false;
  if (err) return 0;
  p += "/" + name;
  auto* out = static_cast<char*>(QoMMemAlloc(p.size() + 1, 1, err));
  if (out) std::memcpy(out, p.c_str(), p.size() + 1);
  return reinterpret_cast<QoWord>(out);
}

// Settles the mask first, because its outcome decides the line in the object file, then writes
// that file. Saving can change the record: without a mask, its mode and file name are reset.
QoWord QoFaSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !fa || !req) return err = QO_FA_ERR_NULL, data;
  QoErr e = 0;
  std::string name = QoUtGetInstName(path, e) ? QoUtGetInstName(path, e) : "";
  std::string cls = QoUtGetClassName(path, e) ? QoUtGetClassName(path, e) : "";
  const std::string file = FileName(req->dir, name.c_str(), cls.c_str());
  // A save without children also leaves out the central body and the marker and label colours, so
  // loading it gives the default body.
  const int32_t shortSave = req->noChildren ? 1 : 0;
  State().shortSave = shortSave;

  // The mask line; a terrain mask is written to its own file first.
  std::string maskLine;
  // Kept apart from err so that a mask failure does not stop the object file from being written.
  QoErr maskStatus = 0;
  if (!fa->mask) {
    fa->maskMode = QO_FA_MASK_NONE;
    fa->maskFile[0] = '\0';
  } else if (fa->maskMode == QO_FA_MASK_TERRAIN) {
    QoFaSaveAzElMaskFile(fa, file.c_str(), maskStatus);
    if (!maskStatus) {
      maskLine = std::string("    AzElMask               TerrainData: ") +
                 QoDbFileRelName(path, 1, 1, nullptr, nullptr, fa->maskFile) + "\n";
    } else {
      // The mask did not reach its file: name no file, so that loading builds it again.
      maskLine = "    AzElFileMode           TerrainData\n";
      Post2(QO_FA_ERR_FILE, kSaveSrc, __LINE__, fa->maskFile);
      maskStatus = QO_FA_ERR_FILE;
    }
  } else if (fa->maskMode == QO_FA_MASK_FILE) {
    const char* rel = fa->maskFile;
    if (req->dir && *req->dir) {
      // The list borrows the folder string from the request, hence the no-free function and the
      // shallow delete.
      QoTList* dirs = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
      QoUtListAddEntry(const_cast<char*>(req->dir), dirs, e);
      const char* r = QoDbFileRelName(path, 0, 0, nullptr, dirs, fa->maskFile);
      rel = r ? r : fa->maskFile;
      QoUtListDeleteShallow(dirs, e);
    } else {
      rel = QoDbFileRelName(path, 1, 1, nullptr, nullptr, fa->maskFile);
    }
    maskLine = std::string("    AzElMask               AzElMaskFile: ") + rel + "\n";
  } else {
    QoFaFreeMask(fa);
    fa->maskFile[0] = '\0';
  }

  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", cls.c_str());
        std::fprintf(f, "\nName        %s\n", name.c_str());
        std::fprintf(f, "\nBEGIN CentroidPosition\n\n");
        if (!shortSave)
          std::fprintf(f, "    CentralBody            %s\n",
                       fa->centralBody && fa->centralBody->Name ? fa->centralBody->Name : "Earth");
        // Written for a manual offset only, since reading this key switches the automatic local
        // time off.
        if (!fa->autoLocalTime)
          std::fprintf(f, "    LocalTimeOffset        %.1lf\n", fa->localTimeOffset);
        static const char* const kCoords[] = {"Geodetic", "Spherical", "Cartesian", "Cylindrical",
                                              "Geocentric"};
        // Keeps an out-of-range value from indexing past the table.
        int32_t dc = fa->displayCoords >= 1 && fa->displayCoords <= 4 ? fa->displayCoords : 0;
        std::fprintf(f, "    DisplayCoords          %s\n", kCoords[dc]);
        // Eight decimals of a degree resolve about 1 mm on the Earth's surface, in line with the
        // three decimals of the altitude in metres.
        std::fprintf(f, "    EcfLatitude            %.8lf\n", fa->latitude * kRadToDeg);
        std::fprintf(f, "    EcfLongitude           %.8lf\n", fa->longitude * kRadToDeg);
        std::fprintf(f, "    EcfAltitude            %.3lf\n", fa->altitude);
        // Written with fputs because the line holds a file name, in which a percent sign would be
        // taken as a format by fprintf. The line is empty when there is no mask.
        std::fputs(maskLine.c_str(), f);
        std::fprintf(f, "    UseTerrainInfo         %s\n", OnOff(fa->useTerrain));
        std::fprintf(f, "    HeightAdjustment       %.3lf\n", fa->heightAdjust);
        std::fprintf(f, "\nEND CentroidPosition\n");
        if (const QoTFaGfx* g = fa->gfx) {
          std::fprintf(f, "\nBEGIN Graphics\n\n");
          std::fprintf(f, "    Inherit                 %s\n", OnOff(g->inherit));
          std::fprintf(f, "    ShowLabel               %s\n", OnOff(g->showLabel));
          std::fprintf(f, "    ShowAzElMask            %s\n", OnOff(g->showMask));
          std::fprintf(f, "    ShowMaskAsRange         %s\n", OnOff(g->showMaskAsRange));
          std::fprintf(f, "    AzElMaskTranslucency    %.4f\n", g->maskTranslucency);
          std::fprintf(f, "    MinDisplayAlt           %.3lf\n", g->minDisplayAlt);
          std::fprintf(f, "    MaxDisplayAlt           %.3lf\n", g->maxDisplayAlt);
          std::fprintf(f, "    NumAzElMaskSteps        %d\n", g->maskSteps);
          std::fprintf(f, "\nEND Graphics\n");
        }
        std::fprintf(f, "\nBEGIN Attributes\n\n");
        if (!shortSave) {
          // Must precede LabelColor: on loading, a marker colour overwrites the label colour read
          // before it.
          std::fprintf(f, "    MarkerColor             %d\n", fa->markerColor);
          std::fprintf(f, "    LabelColor              %d\n", fa->labelColor);
        }
        std::fprintf(f, "    LineStyle               %d\n", fa->lineStyle);
        std::fprintf(f, "    MarkerStyle             %d\n", fa->markerStyle);
        std::fprintf(f, "    FontStyle               %d\n", fa->fontStyle);
        std::fprintf(f, "\nEND Attributes\n");
        if (fa->gfx) QoDbDisplayIntvlsSave(f, &fa->gfx->display, we);
        QoDbExtSave(req, f, we);
        we = 0;
        // A child that could not be saved is this save's failure too.
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", cls.c_str());
        werr = we;
      },
      err);
  if (err == QO_ERR_OPEN_FILE) {
    Post2(QO_FA_ERR_FILE, kSaveSrc, __LINE__, file);
    err = QO_FA_ERR_FILE;
  }
  // An error of the object file takes precedence; a mask failure is returned when the file itself
  // was written.
  if (!err) err = maskStatus;
  return data;
}

// Also drops a pending polygon. The suffix registry is separate and stays as it is.
void QoFaResetForTest() { State() = LoaderState{}; }
