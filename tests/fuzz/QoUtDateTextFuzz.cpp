// Date and duration texts: converted between the units of their dimensions, and read by the
// parser of their own format that interval lists, element sets and remote commands call
// directly.
#include <cmath>

#include "UnitTextFuzz.h"
#include "core/QoMMem.h"

namespace {

void Free(char* text) {
  QoErr e;
  QoMMemFree(text, e);
}

using Parse = void (*)(const char*, QoTUtDate*, QoErr&);
using Format = void (*)(QoTUtDate*, char*, QoErr&);

void ParseAndFormat(const char* text, Parse parse, Format format) {
  std::vector<char> out(QO_UT_TEXT_SIZE);
  QoTUtDate rec{};
  QoErr err;
  parse(text, &rec, err);
  if (!err) format(&rec, out.data(), err);
  QoUtDateFreeZone(&rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::UnitChoice c;
  if (!pyxfuzz::StartText(QO_DIM_TEXT, data, size, c)) return 0;
  const char* t = c.text.c_str();
  QoErr err;
  // every time is a finite number of seconds: a text that is not one is refused
  if (QoTUtUnit* u = QoUtUnitsFindUnit(c.from, c.dim, err); u && u->text && u->text->toBase) {
    const double* v = u->text->toBase(t, err);
    if (!err && v && !std::isfinite(*v))
      pyxfuzz::Fault("a text was read as a time that is not finite");
  }
  switch (c.from) {
    case QO_DATE_YYDDD:
      QoUtDateYYDDDToEpSec(t, err);
      ParseAndFormat(t, QoUtDateParseYYDDD, QoUtDateCalToYYDDD);
      break;
    case QO_DATE_YYYYDDD:
      QoUtDateYYYYDDDToEpSec(t, err);
      break;
    case QO_DATE_YYYYMMDD:
      QoUtDateYYYYMMDDToEpSec(t, err);
      break;
    case QO_DATE_MISELAP: {
      // a number of seconds where the text is not an elapsed time
      double seconds = QoUtDateParseElapsed(t, err);
      if (err) seconds = std::strtod(t, nullptr);
      Free(QoUtDateFormatElapsed(seconds, err));
      break;
    }
    case QO_DATE_LCLG:
    case QO_DATE_UTCG:
      ParseAndFormat(t, QoUtDateParseGregorian, QoUtDateFormatGregorian);
      break;
    case QO_DATE_LCLJ:
    case QO_DATE_UTCJ:
      ParseAndFormat(t, QoUtDateParseUTCJ, QoUtDateFormatUTCJ);
      break;
    case QO_DATE_UTCJ4:
      ParseAndFormat(t, QoUtDateParseUTCJ4, QoUtDateFormatUTCJ4);
      break;
    default:
      break;
  }
  pyxfuzz::ResetUnitTexts();
  QoUtErrorResetForTest();
  return 0;
}
