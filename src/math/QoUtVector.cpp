/*
 * Provides 3-vector, 3x3 and 4x4 matrix arithmetic on plain row-major arrays, plus range-guarded
 * inverse trigonometry, triangle formulas and a quadratic solver. Functions with an error argument
 * reset it on entry and report through it, so a caller must read it before the next call. Most
 * products and inverses are built in a local array and copied out last, which lets the output be
 * one of the inputs. The determinant, minor and adjugate helpers feed the inverses, and the
 * guarded arccosine serves the angle and triangle functions.
 */
#include "math/QoUtVector.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "math/QoUtScalar.h"

namespace {

// Checks a result-producing call: 3 for a null input, 4 for a null output.
inline bool Args(QoErr& err, const void* a, const void* b, const void* out) {
  err = 0;
  if (!a || !b) {
    err = QO_ERR_NULL_ARG;
    return false;
  }
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  return true;
}

inline bool Arg(QoErr& err, const void* a) {
  err = 0;
  if (!a) {
    err = QO_ERR_NULL_ARG;
    return false;
  }
  return true;
}

// Largest absolute element raised to the matrix size: the scale against which
// a determinant is judged singular.
double DetScale(const double* m, int size) {
  double big = 0.0;
  // fmax passes over NaN, so a NaN element does not show in the scale; Singular catches it through
  // the determinant.
  for (int i = 0; i < size * size; ++i) big = std::fmax(big, std::fabs(m[i]));
  return std::pow(big, size);
}

// Dividing by the scale makes the test independent of uniform scaling: 1e-5 times the identity has
// determinant 1e-15 and scale 1e-15, a ratio of 1, and is not singular. A zero matrix has scale 0
// and is.
bool Singular(double det, const double* m, int size, double tol) {
  double scale = DetScale(m, size);
  if (!(scale > 0.0) || !std::isfinite(det)) return true;
  double rel = det / scale;
  return rel > -tol && rel < tol;
}

double Det3(const double* m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Transposed cofactors, so m times o is the determinant times the identity. o must not overlap m,
// whose elements are read after the first writes.
void Adjugate3(const double* m, double* o) {
  o[0] = m[4] * m[8] - m[5] * m[7];
  o[1] = m[2] * m[7] - m[1] * m[8];
  o[2] = m[1] * m[5] - m[2] * m[4];
  o[3] = m[5] * m[6] - m[3] * m[8];
  o[4] = m[0] * m[8] - m[2] * m[6];
  o[5] = m[2] * m[3] - m[0] * m[5];
  o[6] = m[3] * m[7] - m[4] * m[6];
  o[7] = m[1] * m[6] - m[0] * m[7];
  o[8] = m[0] * m[4] - m[1] * m[3];
}

// 3x3 minor of a 4x4 matrix without row r and column c.
double Minor4(const double* m, int r, int c) {
  // The minor carries no sign; callers apply the (-1)^(r+c) factor themselves.
  double s[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      s[k++] = m[4 * i + j];
    }
  }
  return Det3(s);
}

// o must not overlap a or b, so callers pass a local array and copy it out.
void Mult3(const double* a, const double* b, double* o) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      o[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

}  // namespace

// ---- vectors ----

void QoUtVecAdd(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void QoUtVecAddTo(double* a, const double* b, QoErr& err) {
  err = 0;
  // A null here is a silent no-op with err 0, unlike QoUtVecAdd, which reports it.
  if (!a || !b) return;
  for (int i = 0; i < 3; ++i) a[i] += b[i];
}

void QoUtVecSub(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void QoUtVecSubFrom(double* a, const double* b, QoErr& err) {
  err = 0;
  if (!a || !b) return;
  for (int i = 0; i < 3; ++i) a[i] -= b[i];
}

void QoUtVecScale(double* v, double factor, QoErr& err) {
  if (!Arg(err, v)) return;
  for (int i = 0; i < 3; ++i) v[i] *= factor;
}

void QoUtVecScaleTo(const double* v, double factor, double* out, QoErr& err) {
  if (!Args(err, v, v, out)) return;
  for (int i = 0; i < 3; ++i) out[i] = factor * v[i];
}

void QoUtVecCopy(const double* src, double* dst, QoErr& err) {
  if (!Args(err, src, src, dst)) return;
  for (int i = 0; i < 3; ++i) dst[i] = src[i];
}

double QoUtVecDot(const double* a, const double* b, QoErr& err) {
  // There is no output pointer, so a stands in for it to pass the output check.
  if (!Args(err, a, b, a)) return 0.0;
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double QoUtVecMag(const double* v, QoErr& err) {
  err = 0;
  // Null counts as length 0 and sets no error, so a caller that must tell the two apart has to
  // test the pointer first.
  if (!v) return 0.0;
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void QoUtVecCross(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  // All three components are computed before any is stored, so out may be a or b.
  double x = a[1] * b[2] - a[2] * b[1];
  double y = a[2] * b[0] - a[0] * b[2];
  double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void QoUtVecUnitCross(const double* a, const double* b, double* out, QoErr& err) {
  err = 0;
  // The output is tested first because the null-input branch writes zeros to it.
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  if (!a || !b) {
    out[0] = out[1] = out[2] = 0.0;
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoUtVecCross(a, b, out, err);
  double m = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  // Parallel or tiny inputs end here, with out holding the raw cross product and not a unit
  // vector. QoUtSphGeomAzimuth depends on this error to reject places without a unique direction.
  if (m < 1e-13) {
    err = QO_ERR_SHORT_VECTOR;
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] /= m;
}

double QoUtVecNormalize(double* v, QoErr& err) { return QoUtVecNormalizeTo(v, v, err); }

// Returns the length before scaling. A vector that is too short still returns its length, with out
// untouched; a null returns 0. v and out may be the same array, as QoUtVecNormalize passes them.
double QoUtVecNormalizeTo(const double* v, double* out, QoErr& err) {
  if (!Args(err, v, v, out)) return 0.0;
  double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (m < 1e-13) {
    err = QO_ERR_SHORT_VECTOR;
    return m;
  }
  for (int i = 0; i < 3; ++i) out[i] = v[i] / m;
  return m;
}

double QoUtVecAngle(const double* a, const double* b, QoErr& err) {
  if (!Args(err, a, b, a)) return 0.0;
  double ma = QoUtVecMag(a, err), mb = QoUtVecMag(b, err);
  if (ma < 1e-12 || mb < 1e-12) {
    err = QO_ERR_SHORT_VECTOR;
    return 0.0;
  }
  // For parallel vectors rounding can push the ratio past 1; the result is then 0 or pi with err
  // set to QO_ERR_DOMAIN.
  return QoUtSafeAcos((a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (ma * mb), err);
}

void QoUtVecOuter(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  // out must not overlap a or b, which are read until the last element is written.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = a[i] * b[j];
}

// ---- matrices ----

void QoUtMatIdentity(double* m, QoErr& err) {
  if (!Arg(err, m)) return;
  // The diagonal of a row-major 3x3 lies at 0, 4 and 8.
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

void QoUtMatCopy(const double* src, double* dst, QoErr& err) {
  if (!Args(err, src, src, dst)) return;
  // memmove allows the two matrices to overlap.
  std::memmove(dst, src, 9 * sizeof(double));
}

void QoUtMat4Copy(const double* src, double* dst, QoErr& err) {
  if (!Args(err, src, src, dst)) return;
  std::memmove(dst, src, 16 * sizeof(double));
}

void QoUtMatAdd(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  for (int i = 0; i < 9; ++i) out[i] = a[i] + b[i];
}

void QoUtMatAddTo(double* a, const double* b, QoErr& err) {
  if (!Args(err, a, b, a)) return;
  for (int i = 0; i < 9; ++i) a[i] += b[i];
}

void QoUtMatScale(const double* m, double factor, double* out, QoErr& err) {
  if (!Args(err, m, m, out)) return;
  for (int i = 0; i < 9; ++i) out[i] = factor * m[i];
}

void QoUtMatScaleInPlace(double* m, double factor, QoErr& err) {
  if (!Arg(err, m)) return;
  for (int i = 0; i < 9; ++i) m[i] *= factor;
}

double QoUtMatTrace(const double* m, QoErr& err) {
  if (!Arg(err, m)) return 0.0;
  return m[0] + m[4] + m[8];
}

double QoUtMatDet(const double* m, QoErr& err) {
  if (!Arg(err, m)) return 0.0;
  return Det3(m);
}

double QoUtMat4Det(const double* m, QoErr& err) {
  if (!Arg(err, m)) return 0.0;
  // Expansion along the first row, with alternating signs.
  return m[0] * Minor4(m, 0, 0) - m[1] * Minor4(m, 0, 1) + m[2] * Minor4(m, 0, 2) -
         m[3] * Minor4(m, 0, 3);
}

void QoUtMatTranspose(const double* src, double* dst, QoErr& err) {
  if (!Args(err, src, src, dst)) return;
  // The copying loop would overwrite elements it has yet to read, so the same array goes to the
  // swapping version. Arrays that overlap only in part are not covered.
  if (src == dst) {
    QoUtMatTransposeInPlace(dst, err);
    return;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst[3 * j + i] = src[3 * i + j];
}

void QoUtMatTransposeInPlace(double* m, QoErr& err) {
  if (!Arg(err, m)) return;
  std::swap(m[1], m[3]);
  std::swap(m[2], m[6]);
  std::swap(m[5], m[7]);
}

void QoUtMat4Transpose(const double* src, double* dst, QoErr& err) {
  if (!Args(err, src, src, dst)) return;
  if (src == dst) {
    QoUtMat4TransposeInPlace(dst, err);
    return;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dst[4 * j + i] = src[4 * i + j];
}

void QoUtMat4TransposeInPlace(double* m, QoErr& err) {
  if (!Arg(err, m)) return;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m[4 * i + j], m[4 * j + i]);
}

// The inverse of a rotation is its transpose. Nothing checks that src is a rotation, so any other
// matrix gives just its transpose.
void QoUtMatInvertRotation(const double* src, double* dst, QoErr& err) {
  QoUtMatTranspose(src, dst, err);
}

void QoUtMatInvert(const double* m, double* out, QoErr& err) {
  if (!Args(err, m, m, out)) return;
  double det = Det3(m);
  // The tolerance differs from the in-place version's 1e-8: diag(1, 1, 1e-10) has ratio 1e-10 and
  // is inverted here but reported singular there.
  if (Singular(det, m, 3, 1e-12)) {
    err = QO_ERR_SINGULAR;
    return;
  }
  double adj[9];
  // The adjugate is complete before out is written, so out may be m.
  Adjugate3(m, adj);
  for (int i = 0; i < 9; ++i) out[i] = adj[i] / det;
}

void QoUtMatInvertInPlace(double* m, QoErr& err) {
  if (!Arg(err, m)) return;
  double det = Det3(m);
  if (Singular(det, m, 3, 1e-8)) {
    err = QO_ERR_SINGULAR;
    return;
  }
  double adj[9];
  Adjugate3(m, adj);
  // Reached only for an accepted matrix, so on error m keeps its contents.
  for (int i = 0; i < 9; ++i) m[i] = adj[i] / det;
}

void QoUtMat4Invert(const double* m, double* out, QoErr& err) {
  if (!Args(err, m, m, out)) return;
  double det = QoUtMat4Det(m, err);
  if (Singular(det, m, 4, 1e-20)) {
    err = QO_ERR_SINGULAR;
    return;
  }
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The sign alternates like a chessboard: plus where i + j is even, minus where it is odd.
      double cof = Minor4(m, i, j) * (((i + j) & 1) ? -1.0 : 1.0);
      r[4 * j + i] = cof / det;  // the adjugate is the transposed cofactor matrix
    }
  std::memcpy(out, r, sizeof r);
}

void QoUtMatMult(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  double r[9];
  Mult3(a, b, r);
  std::memcpy(out, r, sizeof r);
}

void QoUtMat4Mult(const double* a, const double* b, double* out, QoErr& err) {
  if (!Args(err, a, b, out)) return;
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

// a becomes a times b, so b acts first on a column vector; QoUtMatPreMult makes it b times a.
void QoUtMatPostMult(double* a, const double* b, QoErr& err) {
  if (!Args(err, a, b, a)) return;
  double r[9];
  Mult3(a, b, r);
  std::memcpy(a, r, sizeof r);
}

void QoUtMatPreMult(double* a, const double* b, QoErr& err) {
  if (!Args(err, a, b, a)) return;
  double r[9];
  Mult3(b, a, r);
  std::memcpy(a, r, sizeof r);
}

void QoUtMatVecMult(const double* m, const double* v, double* out, QoErr& err) {
  if (!Args(err, m, v, out)) return;
  // The local result lets out be v, which QoUtMatVecMultInPlace relies on.
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}

void QoUtMatVecMultInPlace(double* v, const double* m, QoErr& err) {
  if (!Args(err, v, m, v)) return;
  QoUtMatVecMult(m, v, v, err);
}

// Multiplies v by the transpose of m, the same as v as a row times m. For a rotation matrix this
// undoes QoUtMatVecMult.
void QoUtMatTransVecMult(const double* v, const double* m, double* out, QoErr& err) {
  if (!Args(err, v, m, out)) return;
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = m[j] * v[0] + m[3 + j] * v[1] + m[6 + j] * v[2];
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}

void QoUtMatTransVecMultInPlace(double* v, const double* m, QoErr& err) {
  if (!Args(err, v, m, v)) return;
  QoUtMatTransVecMult(v, m, v, err);
}

void QoUtMat4VecMult(const double* m, const double* v, double* out, QoErr& err) {
  if (!Args(err, m, v, out)) return;
  double r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2] + m[4 * i + 3] * v[3];
  std::memcpy(out, r, sizeof r);
}

void QoUtMatToMat4(const double* m, double* out, QoErr& err) {
  // out is passed as an input too, so a null out gives QO_ERR_NULL_ARG, not QO_ERR_NULL_OUT.
  if (!Args(err, m, out, out)) return;
  // Clears the fourth row and column. m must not overlap out, as it is read after this.
  for (int i = 0; i < 16; ++i) out[i] = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[4 * i + j] = m[3 * i + j];
  out[15] = 1.0;
}

void QoUtMat4ToMat(const double* m, double* out, QoErr& err) {
  if (!Args(err, m, out, out)) return;
  // Keeps the upper left block. Reads never fall behind writes in this order, so out may be m.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = m[4 * i + j];
}

namespace {
// Frame rotation about axis k (0 x, 1 y, 2 z).
void Rot(int k, double angle, double* out, QoErr& err) {
  if (!Arg(err, out)) return;
  double c = std::cos(angle), s = std::sin(angle);
  // The other two axes in cyclic order, which gives all three rotations the same sign rule: for y,
  // i1 is z and i2 is x.
  int i1 = (k + 1) % 3, i2 = (k + 2) % 3;
  for (int i = 0; i < 9; ++i) out[i] = 0.0;
  out[4 * k] = 1.0;
  out[3 * i1 + i1] = c;
  // The axes turn, not the vector: a z rotation by pi/2 takes (1,0,0) to (0,-1,0).
  out[3 * i1 + i2] = s;
  out[3 * i2 + i1] = -s;
  out[3 * i2 + i2] = c;
}
}  // namespace

void QoUtMatRotX(double angle, double* out, QoErr& err) { Rot(0, angle, out, err); }
void QoUtMatRotY(double angle, double* out, QoErr& err) { Rot(1, angle, out, err); }
void QoUtMatRotZ(double angle, double* out, QoErr& err) { Rot(2, angle, out, err); }

// Reads up to nine numbers, with brackets either attached to a number or standing alone. Nothing
// is reported: on early end of input or an early closing bracket the remaining elements of m keep
// their old values.
void QoUtMatRead(FILE* stream, double* m) {
  if (!stream || !m) return;
  char word[100];
  int k = 0;
  bool closed = false;
  // The width of 99 leaves room for the terminator in word.
  while (k < 9 && !closed && std::fscanf(stream, "%99s", word) == 1) {
    char* p = word;
    if (*p == '[') ++p;
    size_t len = std::strlen(p);
    if (len > 0 && p[len - 1] == ']') {
      p[len - 1] = '\0';
      closed = true;
    }
    // A bracket standing alone leaves an empty word, which must not count as an element.
    if (*p) m[k++] = std::atof(p);
  }
  if (!closed) {
    // a closing bracket that stands alone after the ninth number
    int c;
    while ((c = std::fgetc(stream)) != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
    }
    // Any other character belongs to whatever is read next, so it goes back to the stream.
    if (c != EOF && c != ']') std::ungetc(c, stream);
  }
}

// Writes the bracketed layout QoUtMatRead accepts, its closing bracket standing apart from the
// ninth number. Fourteen significant digits may not restore a double exactly.
void QoUtMatPrint(FILE* stream, const double* m) {
  if (!stream || !m) return;
  std::fprintf(stream, "\t\t[ %.14g %.14g %.14g\n", m[0], m[1], m[2]);
  std::fprintf(stream, "\t\t  %.14g %.14g %.14g\n", m[3], m[4], m[5]);
  std::fprintf(stream, "\t\t  %.14g %.14g %.14g ]\n", m[6], m[7], m[8]);
}

// ---- guarded functions and triangles ----

double QoUtSafeAcos(double x, QoErr& err) {
  err = 0;
  // Out-of-range input gets the angle of the nearer end as well as an error, so callers that
  // ignore err still have a usable value: 1.0000000000000002 gives 0. NaN passes both tests and
  // comes back as NaN with err 0.
  if (x > 1.0) {
    err = QO_ERR_DOMAIN;
    return 0.0;
  }
  if (x < -1.0) {
    err = QO_ERR_DOMAIN;
    return M_PI;
  }
  return std::acos(x);
}

double QoUtSafeAsin(double x, QoErr& err) {
  err = 0;
  if (x > 1.0) {
    err = QO_ERR_DOMAIN;
    return M_PI / 2;
  }
  if (x < -1.0) {
    err = QO_ERR_DOMAIN;
    return -M_PI / 2;
  }
  // Also turns -0.0 into 0.0.
  if (std::fabs(x) < 1e-15) return 0.0;
  return std::asin(x);
}

double QoUtAtan(double x, QoErr& err) {
  err = 0;
  return std::atan(x);
}

double QoUtSafeAtan2(double y, double x, QoErr& err) {
  err = 0;
  // With both arguments near zero there is no direction; atan2 alone would return an angle without
  // an error. The limit is absolute, so inputs must not be on a tiny scale.
  if (std::fabs(x) < 1e-14 && std::fabs(y) < 1e-14) {
    err = QO_ERR_DOMAIN;
    return 0.0;
  }
  return std::atan2(y, x);
}

// Gives the angle opposite c, between a and b: sides 3, 4, 5 give a cosine of 0 and so pi/2. Sides
// that cannot close, such as 1, 1, 3, give -3.5, hence pi and QO_ERR_DOMAIN.
void QoUtLawOfCosinesAngle(double a, double b, double c, double* angle, QoErr& err) {
  err = 0;
  if (!angle) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  if (a == 0.0 || b == 0.0) {  // no triangle: the angle is undefined
    err = QO_ERR_DOMAIN;
    *angle = 0.0;
    return;
  }
  *angle = QoUtSafeAcos((c * c - a * a - b * b) / (-2.0 * a * b), err);
}

// angleC is in radians and lies between a and b: 3, 4 and pi/2 give 5.
void QoUtLawOfCosinesSide(double a, double b, double angleC, double* c, QoErr& err) {
  err = 0;
  if (!c) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  *c = QoUtSafeSqrt(a * a + b * b - 2.0 * a * b * std::cos(angleC), err);
}

// Sides and angle are in radians whatever `degrees` says; it converts only the result, and only
// when err is 0.
void QoUtSphLawOfCosinesSide(int degrees, double a, double b, double angleC, double* out,
                             QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  double r =
      QoUtSafeAcos(std::sin(a) * std::sin(b) * std::cos(angleC) + std::cos(a) * std::cos(b), err);
  if (degrees && err == 0) r *= QO_DEG_PER_RAD;
  *out = r;
}

void QoUtSphLawOfCosinesAngle(int degrees, double a, double b, double c, double* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  double den = std::sin(a) * std::sin(b);
  // A side of length 0 leaves the angle undefined, and the division below would fail.
  if (den == 0.0) {
    err = QO_ERR_DOMAIN;
    *out = 0.0;
    return;
  }
  double r = QoUtSafeAcos((std::cos(c) - std::cos(a) * std::cos(b)) / den, err);
  if (degrees && err == 0) r *= QO_DEG_PER_RAD;
  *out = r;
}

// r1 is the root with +sqrt(D), which is the larger only when a is positive. A linear equation
// gives its one root twice; no real root gives NaN in both.
void QoUtQuadraticRoots(double a, double b, double c, double* r1, double* r2, QoErr& err) {
  err = 0;
  if (!r1 || !r2) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (a == 0.0) {
    if (b == 0.0) {
      err = QO_ERR_NEG_DISCRIMINANT;
      *r1 = *r2 = nan;
      return;
    }
    *r1 = *r2 = -c / b;
    return;
  }
  double d = b * b - 4.0 * a * c;
  if (d < 0.0) {
    err = QO_ERR_NEG_DISCRIMINANT;
    *r1 = *r2 = nan;
    return;
  }
  double sd = std::sqrt(d);
  // the cancellation-free pair, assigned so that r1 is the (-b + sqrt D) root
  double q = -0.5 * (b + (b >= 0.0 ? sd : -sd));
  // q is 0 when b and the root are both 0. The double root is then 0, and c / q below would divide
  // by zero.
  if (q == 0.0) {
    *r1 = *r2 = 0.0;
    return;
  }
  // The roots multiply to c / a, which gives the second without subtracting near-equal numbers.
  // For 1, -3, 2: d = 1, q = 2, so big = 2 and small = 1; b is negative, so r1 = 2.
  double big = q / a, small = c / q;
  if (b >= 0.0) {
    *r1 = small;
    *r2 = big;
  } else {
    *r1 = big;
    *r2 = small;
  }
}
