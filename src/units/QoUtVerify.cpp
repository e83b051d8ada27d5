// Strict checks of numbers typed as text.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/QoUtError.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoUtVerify", line, 0, e);
}

}  // namespace

namespace {

void VerifyReal(const char* text, double minimum, double maximum, double* value, QoErr& err) {
  if (value) *value = 0.0;
  err = 0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // The whole text up to a line end is judged, whatever its length: a long text is never
  // passed as an unchecked 0.
  std::string s;
  for (const char* p = text; *p && *p != '\n'; ++p)
    if (*p != ' ') s += *p;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  double v = 0.0;
  int digits = 0;
  for (; i < s.size() && Digit(s[i]); ++i) {
    if (++digits > 20) {
      err = QO_ERR_VERIFY_DIGITS;
      return;
    }
    v = 10.0 * v + (s[i] - '0');
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    double w = 0.1;
    digits = 0;
    for (; i < s.size() && Digit(s[i]); ++i, w *= 0.1) {
      if (++digits > 20) {
        err = QO_ERR_VERIFY_DIGITS;
        return;
      }
      v += w * (s[i] - '0');
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) expNegative = s[i++] == '-';
    int exponent = 0;
    digits = 0;
    for (; i < s.size(); ++i) {
      if (!Digit(s[i])) {
        err = QO_ERR_VERIFY_CHAR;
        return;
      }
      if (++digits > 3) {
        err = QO_ERR_VERIFY_DIGITS;
        return;
      }
      exponent = 10 * exponent + (s[i] - '0');
    }
    if (exponent >= 308) {
      err = QO_ERR_VERIFY_RANGE;
      return;
    }
    double p = std::pow(10.0, exponent);
    v = expNegative ? v / p : v * p;
  } else if (i < s.size()) {
    err = QO_ERR_VERIFY_CHAR;
    return;
  }
  if (negative) v = -v;
  // Out of range, or too large for a double (twenty digits and a large exponent): the
  // value stays 0, as on every other error.
  if (!std::isfinite(v) || v < minimum || v > maximum) {
    err = QO_ERR_VERIFY_RANGE;
    return;
  }
  if (value) *value = v;
}

void VerifyInt(const char* text, int32_t minimum, int32_t maximum, int32_t* value, QoErr& err) {
  err = 0;
  if (!text) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  size_t blanks = 0;
  while (text[blanks] == ' ' || text[blanks] == '\t') ++blanks;
  if (blanks > 256) {
    err = QO_ERR_VERIFY_BLANKS;
    return;
  }
  std::string s;
  for (const char* p = text + blanks; *p && *p != ' ' && s.size() < 12; ++p) s += *p;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) {
    err = QO_ERR_VERIFY_CHAR;
    return;
  }
  int64_t v = 0;
  for (int digits = 0; i < s.size(); ++i) {
    if (!Digit(s[i])) {
      err = QO_ERR_VERIFY_CHAR;
      return;
    }
    if (++digits > 10) {
      err = QO_ERR_VERIFY_DIGITS;
      return;
    }
    v = 10 * v + (s[i] - '0');
  }
  if (negative) v = -v;
  if (v < minimum || v > maximum) {
    err = QO_ERR_VERIFY_RANGE;
    return;
  }
  if (value) *value = static_cast<int32_t>(v);
}

// The number's own codes are returned unposted: they are noted as this module's, for the layer
// that posts them as they pass up.
void Noted(QoErr err) {
  if (err >= QO_ERR_VERIFY_DIGITS && err <= QO_ERR_VERIFY_BLANKS)
    QoUtErrorRaise(QoErrModule::Numbers, err);
}

}  // namespace

void QoUtVerifyReal(const char* text, double minimum, double maximum, double* value, QoErr& err) {
  VerifyReal(text, minimum, maximum, value, err);
  Noted(err);
}

void QoUtVerifyInt(const char* text, int32_t minimum, int32_t maximum, int32_t* value, QoErr& err) {
  VerifyInt(text, minimum, maximum, value, err);
  Noted(err);
}
