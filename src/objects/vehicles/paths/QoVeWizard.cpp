/*
 * Reads and writes the OrbitWizard block of a vehicle file and keeps its contents in the vehicle's
 * orbWiz record. Loading is driven by upper-cased words: the outer loop takes the dates, the step
 * and the opening of a sub-block, then ReadSub consumes the stream up to that sub-block's end. The
 * record's kind tells which type lies behind the untyped block pointer, so allocating, reading and
 * saving must agree on it. Where two keywords are alternatives, saving writes the one its flag
 * selects, and reading that keyword restores the flag.
 */
#include "objects/vehicles/paths/QoVeWizard.h"

#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr char kSource[] = "QoVeOrbWizOps";

// Leaves the null-argument code in err for the caller. Posting gets an error variable of its own,
// so its outcome cannot overwrite that code.
void PostNull(int line, QoErr& err) {
  err = QO_VE_ERR_NULL;
  QoErr e;
  QoUtErrorPost(err, kSource, line, 0, e);
}

// Prefix test on a word the caller has already upper-cased. ENDING passes for END, while EN fails
// because compare also weighs the lengths.
bool Begins(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

// A value that cannot be read counts as 0, just like a stored zero. The newline in the format
// skips any run of white space after the number, so the next read starts at a keyword.
double ReadValue(FILE* f) {
  double v = 0;
  if (std::fscanf(f, "%lf\n", &v) != 1) return 0;
  return v;
}

// The rest of the line is taken as one text because a calendar date contains spaces. The converter
// answers in text as well, hence the final strtod to get epoch seconds.
double ReadDate(FILE* f) {
  const std::string text = QoUtStrReadLine(f);
  QoErr e = 0;
  char out[QO_UT_TEXT_SIZE] = {0};
  QoUtDateConvert(text.c_str(), QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
  if (e) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, e, kSource, __LINE__,
                "OrbitWizard time \"%s\" is not a date; 0 was taken.", text.c_str());
    return 0;
  }
  return std::strtod(out, nullptr);
}

// The default branch stands for the geostationary design, as it does in EndName and ReadSub. A new
// kind needs a case in all three, or ReadSub would cast the block to the wrong type.
void* NewParams(int32_t kind, QoErr& e) {
  switch (kind) {
    case QO_VE_WIZ_SUNSYNC:
      return QoMMemNew<QoTVeWizSunSync>(e);
    case QO_VE_WIZ_MOLNIYA:
      return QoMMemNew<QoTVeWizMolniya>(e);
    case QO_VE_WIZ_GROUNDTRACE:
      return QoMMemNew<QoTVeWizGroundTrace>(e);
    case QO_VE_WIZ_CIRCULAR:
      return QoMMemNew<QoTVeWizCircular>(e);
    default:
      return QoMMemNew<QoTVeWizGeostat>(e);
  }
}

// Upper case, because ReadSub compares it with an upper-cased word. It has to match the name that
// saving writes after END, otherwise ReadSub would read on past the sub-block.
const char* EndName(int32_t kind) {
  switch (kind) {
    case QO_VE_WIZ_SUNSYNC:
      return "SUNSYNCHRONOUS";
    case QO_VE_WIZ_MOLNIYA:
      return "MOLNIYA";
    case QO_VE_WIZ_GROUNDTRACE:
      return "GROUNDTRACE";
    case QO_VE_WIZ_CIRCULAR:
      return "CIRCULAR";
    default:
      return "GEOSTATIONARY";
  }
}

// Expects the stream just after the sub-block's name and p as allocated by NewParams for the same
// kind. Unknown keywords are passed over, and their values are then read as words that match
// nothing.
void ReadSub(FILE* f, int32_t kind, void* p) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (Begins(u, "END")) {
      if (!QoDbReadWord(f, w)) return;
      // Only END followed by this kind's own name closes the sub-block; with another name both
      // words are dropped and reading goes on.
      if (Begins(QoDbUpper(w), EndName(kind))) return;
      continue;
    }
    switch (kind) {
      case QO_VE_WIZ_SUNSYNC: {
        auto* s = static_cast<QoTVeWizSunSync*>(p);
        // Inclination and altitude are alternatives, and so are the two node times. Each keyword
        // sets the flag along with its value, so the last one read wins: Altitude after
        // Inclination leaves inclinationGiven at 0.
        if (Begins(u, "INCLINATION"))
          s->inclination = ReadValue(f), s->inclinationGiven = 1;
        else if (Begins(u, "ALTITUDE"))
          s->altitude = ReadValue(f), s->inclinationGiven = 0;
        else if (Begins(u, "LTASCENNODE"))
          s->ltAscNode = ReadValue(f), s->ascNodeGiven = 1;
        else if (Begins(u, "LTDESCENNODE"))
          s->ltDescNode = ReadValue(f), s->ascNodeGiven = 0;
        break;
      }
      case QO_VE_WIZ_GROUNDTRACE: {
        auto* s = static_cast<QoTVeWizGroundTrace*>(p);
        if (Begins(u, "INCLINATION"))
          s->inclination = ReadValue(f);
        else if (Begins(u, "NUMBEROFREVS"))
          s->numberOfRevs = ReadValue(f);
        else if (Begins(u, "LONASCENNODE"))
          s->lonAscNode = ReadValue(f);
        else if (Begins(u, "APPROXIMATEREVS"))
          s->approxRevs = ReadValue(f), s->altitudeGiven = 0;
        else if (Begins(u, "APPROXIMATEALTITUDE"))
          s->approxAltitude = ReadValue(f), s->altitudeGiven = 1;
        break;
      }
      case QO_VE_WIZ_MOLNIYA: {
        auto* s = static_cast<QoTVeWizMolniya*>(p);
        if (Begins(u, "APOGEELONGITUDE"))
          s->apogeeLongitude = ReadValue(f);
        else if (Begins(u, "PERIGEEALTITUDE"))
          s->perigeeAltitude = ReadValue(f);
        break;
      }
      case QO_VE_WIZ_CIRCULAR: {
        auto* s = static_cast<QoTVeWizCircular*>(p);
        if (Begins(u, "INCLINATION"))
          s->inclination = ReadValue(f);
        else if (Begins(u, "ALTITUDE"))
          s->altitude = ReadValue(f);
        else if (Begins(u, "RAAN"))
          s->raan = ReadValue(f);
        break;
      }
      default: {
        auto* s = static_cast<QoTVeWizGeostat*>(p);
        if (Begins(u, "SUBSATELLITEPOINT")) s->subSatellitePoint = ReadValue(f);
        break;
      }
    }
  }
}

// Reverse of ReadDate. The seconds pass through text with six decimals, so anything finer than a
// microsecond is rounded away.
std::string DateOf(double epSec) {
  char in[64];
  std::snprintf(in, sizeof in, "%lf", epSec);
  char out[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateConvert(in, QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
  return out;
}

}  // namespace

void QoVeOrbWizLoad(FILE* f, QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) return PostNull(__LINE__, err);
  QoErr e = 0;
  // An existing record is reused, so a start, stop or step that the new block does not name keeps
  // its earlier value. The block pointer is cleared at once because a block without a sub-block
  // would otherwise leave it pointing at freed memory.
  if (veh->orbWiz) {
    QoMMemFree(veh->orbWiz->block, e);
    veh->orbWiz->block = nullptr;
  } else {
    veh->orbWiz = QoMMemNew<QoTVeOrbWiz>(err);
    if (!veh->orbWiz) return;
  }
  QoTVeOrbWiz* wz = veh->orbWiz;
  std::string w;
  while (QoDbReadWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (Begins(u, "END")) {
      if (!QoDbReadWord(f, w)) break;
      if (Begins(QoDbUpper(w), "ORBITWIZARD")) break;
    } else if (Begins(u, "BEGIN")) {
      if (!QoDbReadWord(f, w)) break;
      const std::string k = QoDbUpper(w);
      // The full name has to match here, unlike the prefix test for keywords, and any other name
      // selects the geostationary design.
      wz->kind = k == "SUNSYNCHRONOUS" ? QO_VE_WIZ_SUNSYNC
                 : k == "GROUNDTRACE"  ? QO_VE_WIZ_GROUNDTRACE
                 : k == "MOLNIYA"      ? QO_VE_WIZ_MOLNIYA
                 : k == "CIRCULAR"     ? QO_VE_WIZ_CIRCULAR
                                       : QO_VE_WIZ_GEOSTAT;
      // A later sub-block replaces an earlier one: the record holds one design.
      QoMMemFree(wz->block, e);
      wz->block = NewParams(wz->kind, e);
      if (!wz->block) return;
      ReadSub(f, wz->kind, wz->block);
    } else if (Begins(u, "ORBITSTART")) {
      wz->start = ReadDate(f);
    } else if (Begins(u, "ORBITSTOP")) {
      wz->stop = ReadDate(f);
    } else if (Begins(u, "ORBITSTEP")) {
      wz->step = ReadValue(f);
      // A step below 1, including the 0 of an unreadable number, becomes 60: 0.5 gives 60, while 1
      // stays 1.
      if (wz->step < 1.0) wz->step = 60.0;
    }
  }
}

// Adapter to the section handler's signature; the outcome is reported through err alone.
QoWord QoVeOrbWizLoadSection(FILE* f, QoWord data, QoErr& err) {
  QoVeOrbWizLoad(f, reinterpret_cast<QoTVehicle*>(data), err);
  return 0;
}

void QoVeOrbWizSave(FILE* f, const QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) return PostNull(__LINE__, err);
  const QoTVeOrbWiz* wz = veh->orbWiz;
  // Having no design is no error: nothing is written and err stays 0.
  if (!wz || !wz->block) return;
  std::fprintf(f, "\nBEGIN OrbitWizard \n");
  std::fprintf(f, "    OrbitStart        %s\n", DateOf(wz->start).c_str());
  std::fprintf(f, "    OrbitStop         %s\n", DateOf(wz->stop).c_str());
  std::fprintf(f, "    OrbitStep         %lf\n", wz->step);
  switch (wz->kind) {
    case QO_VE_WIZ_SUNSYNC: {
      auto* s = static_cast<const QoTVeWizSunSync*>(wz->block);
      std::fprintf(f, "    BEGIN SunSynchronous \n");
      // Writing both alternatives would let the later line decide the flag on the next load, so
      // only the marked one goes out.
      if (s->inclinationGiven)
        std::fprintf(f, "        Inclination       %lf\n", s->inclination);
      else
        std::fprintf(f, "        Altitude          %lf\n", s->altitude);
      if (s->ascNodeGiven)
        std::fprintf(f, "        LTAscenNode       %lf\n", s->ltAscNode);
      else
        std::fprintf(f, "        LTDescenNode      %lf\n", s->ltDescNode);
      std::fprintf(f, "    END SunSynchronous \n");
      break;
    }
    case QO_VE_WIZ_GEOSTAT: {
      auto* s = static_cast<const QoTVeWizGeostat*>(wz->block);
      std::fprintf(f, "    BEGIN Geostationary \n");
      std::fprintf(f, "        SubSatellitePoint     %lf\n", s->subSatellitePoint);
      std::fprintf(f, "    END Geostationary \n");
      break;
    }
    case QO_VE_WIZ_MOLNIYA: {
      auto* s = static_cast<const QoTVeWizMolniya*>(wz->block);
      std::fprintf(f, "    BEGIN Molniya \n");
      std::fprintf(f, "        ApogeeLongitude     %lf\n", s->apogeeLongitude);
      std::fprintf(f, "        PerigeeAltitude     %lf\n", s->perigeeAltitude);
      std::fprintf(f, "    END Molniya \n");
      break;
    }
    case QO_VE_WIZ_GROUNDTRACE: {
      auto* s = static_cast<const QoTVeWizGroundTrace*>(wz->block);
      std::fprintf(f, "    BEGIN GroundTrace \n");
      std::fprintf(f, "        Inclination        %lf\n", s->inclination);
      std::fprintf(f, "        LonAscenNode       %lf\n", s->lonAscNode);
      std::fprintf(f, "        NumberOfRevs       %lf\n", s->numberOfRevs);
      if (s->altitudeGiven)
        std::fprintf(f, "        ApproximateAltitude      %lf\n", s->approxAltitude);
      else
        std::fprintf(f, "        ApproximateRevs          %lf\n", s->approxRevs);
      std::fprintf(f, "    END GroundTrace \n");
      break;
    }
    case QO_VE_WIZ_CIRCULAR: {
      auto* s = static_cast<const QoTVeWizCircular*>(wz->block);
      std::fprintf(f, "    BEGIN Circular \n");
      std::fprintf(f, "        Inclination     %lf\n", s->inclination);
      std::fprintf(f, "        Altitude        %lf\n", s->altitude);
      std::fprintf(f, "        RAAN            %lf\n", s->raan);
      std::fprintf(f, "    END Circular \n");
      break;
    }
    default:
      break;
  }
  std::fprintf(f, "END OrbitWizard \n");
}
