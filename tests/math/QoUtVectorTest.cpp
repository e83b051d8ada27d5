#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "math/QoUtVector.h"

namespace {

void ExpectVec(const double* got, std::initializer_list<double> want, double tol = 1e-12) {
  int i = 0;
  for (double w : want) {
    EXPECT_NEAR(got[i], w, tol) << "component " << i;
    ++i;
  }
}

TEST(Vec, Arithmetic) {
  double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, o[3];
  QoErr err = 9;
  QoUtVecAdd(a, b, o, err);
  EXPECT_EQ(err, 0u);
  ExpectVec(o, {5, 7, 9});
  QoUtVecSub(a, b, o, err);
  ExpectVec(o, {-3, -3, -3});
  QoUtVecCross(a, b, o, err);
  ExpectVec(o, {-3, 6, -3});
  EXPECT_EQ(QoUtVecDot(a, b, err), 32.0);
  QoUtVecScaleTo(a, 2, o, err);
  ExpectVec(o, {2, 4, 6});
  QoUtVecAddTo(o, a, err);
  ExpectVec(o, {3, 6, 9});
  QoUtVecSubFrom(o, b, err);
  ExpectVec(o, {-1, 1, 3});
  QoUtVecScale(o, -1, err);
  ExpectVec(o, {1, -1, -3});
  double m[9];
  QoUtVecOuter(a, b, m, err);
  EXPECT_EQ(m[5], 12.0);  // a_1 b_2
  EXPECT_EQ(m[7], 15.0);  // a_2 b_1
  // the cross product may write over one of its inputs
  QoUtVecCross(a, b, a, err);
  ExpectVec(a, {-3, 6, -3});
}

TEST(Vec, NullArguments) {
  double a[3] = {1, 0, 0}, o[3] = {7, 7, 7};
  QoErr err = 0;
  QoUtVecAdd(nullptr, a, o, err);
  EXPECT_EQ(err, 3u);
  QoUtVecAdd(a, a, nullptr, err);
  EXPECT_EQ(err, 4u);
  QoUtVecUnitCross(nullptr, a, o, err);
  EXPECT_EQ(err, 3u);
  ExpectVec(o, {0, 0, 0});
  QoUtVecUnitCross(a, a, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(QoUtVecDot(a, nullptr, err), 0.0);
  EXPECT_EQ(err, 3u);
  QoUtVecAddTo(nullptr, a, err);
  EXPECT_EQ(err, 0u);
}

TEST(Vec, NormalizeAndUnitCross) {
  QoErr err = 0;
  double tiny[3] = {0, 0, 1e-14};
  QoUtVecNormalize(tiny, err);
  EXPECT_EQ(err, 6u);
  ExpectVec(tiny, {0, 0, 1e-14}, 0);
  double v[3] = {3, 4, 0};
  EXPECT_EQ(QoUtVecNormalize(v, err), 5.0);
  EXPECT_EQ(err, 0u);
  ExpectVec(v, {0.6, 0.8, 0});
  double w[3] = {0, 0, 2}, o[3];
  EXPECT_EQ(QoUtVecNormalizeTo(w, o, err), 2.0);
  ExpectVec(o, {0, 0, 1});
  double x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
  QoUtVecUnitCross(x, y, o, err);
  EXPECT_EQ(err, 0u);
  ExpectVec(o, {0, 0, 1});
  double px[3] = {1e-7, 0, 0}, py[3] = {0, 1e-7, 0};
  QoUtVecUnitCross(px, py, o, err);
  EXPECT_EQ(err, 6u);
  ExpectVec(o, {0, 0, 1e-14}, 1e-20);
}

TEST(Vec, Angle) {
  QoErr err = 0;
  double a[3] = {1, 0, 0}, b[3] = {-1, 0, 0}, z[3] = {0, 0, 0}, c[3] = {1, 1, 0};
  EXPECT_NEAR(QoUtVecAngle(a, b, err), M_PI, 1e-15);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(QoUtVecAngle(a, c, err), M_PI / 4, 1e-15);
  EXPECT_EQ(QoUtVecAngle(a, z, err), 0.0);
  EXPECT_EQ(err, 6u);
}

TEST(Guarded, InverseTrig) {
  QoErr err = 0;
  EXPECT_EQ(QoUtSafeAcos(1.0000001, err), 0.0);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtSafeAcos(-1.5, err), M_PI);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtSafeAcos(1.0, err), 0.0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtSafeAcos(-1.0, err), M_PI);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtSafeAsin(2.0, err), M_PI / 2);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtSafeAsin(-2.0, err), -M_PI / 2);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtSafeAsin(1e-16, err), 0.0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtSafeAtan2(0, 0, err), 0.0);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(QoUtSafeAtan2(1e-13, 0, err), M_PI / 2);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtAtan(1.0, err), M_PI / 4);
}

TEST(Mat, RotationsMultiplyAndTranspose) {
  QoErr err = 0;
  double r[9], v[3] = {1, 0, 0}, o[3];
  QoUtMatRotZ(M_PI / 2, r, err);
  QoUtMatVecMult(r, v, o, err);
  EXPECT_EQ(err, 0u);
  ExpectVec(o, {0, -1, 0});
  QoUtMatTransVecMult(v, r, o, err);
  ExpectVec(o, {0, 1, 0});
  double rx[9], ry[9];
  QoUtMatRotX(0.3, rx, err);
  QoUtMatRotY(0.3, ry, err);
  double c = std::cos(0.3), s = std::sin(0.3);
  ExpectVec(rx, {1, 0, 0, 0, c, s, 0, -s, c});
  ExpectVec(ry, {c, 0, -s, 0, 1, 0, s, 0, c});
  // R R^T = I
  double rt[9], p[9];
  QoUtMatInvertRotation(rx, rt, err);
  QoUtMatMult(rx, rt, p, err);
  ExpectVec(p, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // post- and pre-multiplication
  double a[9], b[9], ab[9], ba[9];
  QoUtMatMult(rx, ry, ab, err);
  QoUtMatMult(ry, rx, ba, err);
  QoUtMatCopy(rx, a, err);
  QoUtMatPostMult(a, ry, err);
  ExpectVec(a, {ab[0], ab[1], ab[2], ab[3], ab[4], ab[5], ab[6], ab[7], ab[8]});
  QoUtMatCopy(rx, b, err);
  QoUtMatPreMult(b, ry, err);
  ExpectVec(b, {ba[0], ba[1], ba[2], ba[3], ba[4], ba[5], ba[6], ba[7], ba[8]});
  double w[3] = {1, 2, 3}, w2[3] = {1, 2, 3}, ref[3];
  QoUtMatVecMult(ab, w, ref, err);
  QoUtMatVecMultInPlace(w, ab, err);
  ExpectVec(w, {ref[0], ref[1], ref[2]});
  QoUtMatTransVecMult(w2, ab, ref, err);
  QoUtMatTransVecMultInPlace(w2, ab, err);
  ExpectVec(w2, {ref[0], ref[1], ref[2]});
  double t[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  QoUtMatTransposeInPlace(t, err);
  ExpectVec(t, {1, 4, 7, 2, 5, 8, 3, 6, 9});
  EXPECT_EQ(QoUtMatTrace(t, err), 15.0);
  EXPECT_EQ(QoUtMatTrace(nullptr, err), 0.0);
  EXPECT_EQ(err, 3u);
  QoUtMatRotX(1, nullptr, err);
  EXPECT_EQ(err, 3u);
}

TEST(Mat, InvertAndDeterminant) {
  QoErr err = 0;
  double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  double inv[9], p[9];
  EXPECT_DOUBLE_EQ(QoUtMatDet(m, err), 25.0);
  QoUtMatInvert(m, inv, err);
  EXPECT_EQ(err, 0u);
  QoUtMatMult(m, inv, p, err);
  ExpectVec(p, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  double mm[9];
  QoUtMatCopy(m, mm, err);
  QoUtMatInvertInPlace(mm, err);
  EXPECT_EQ(err, 0u);
  ExpectVec(mm, {inv[0], inv[1], inv[2], inv[3], inv[4], inv[5], inv[6], inv[7], inv[8]});
}

TEST(Mat, SingularityIsRelativeToScale) {
  QoErr err = 0;
  // determinant 1e-13 at unit scale: singular
  double s1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1e-13}, out[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  QoUtMatInvert(s1, out, err);
  EXPECT_EQ(err, 8u);
  EXPECT_EQ(out[0], 5.0);  // untouched
  // determinant 1e-9 in place: singular, M untouched
  double s2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1e-9};
  QoUtMatInvertInPlace(s2, err);
  EXPECT_EQ(err, 8u);
  EXPECT_EQ(s2[8], 1e-9);
  // rank-deficient
  double s3[9] = {1, 2, 3, 2, 4, 6, 1, 0, 1};
  QoUtMatInvert(s3, out, err);
  EXPECT_EQ(err, 8u);
  double z[9] = {};
  QoUtMatInvert(z, out, err);
  EXPECT_EQ(err, 8u);
  // small but perfectly conditioned: 1e-5 I has determinant 1e-15
  double small[9] = {1e-5, 0, 0, 0, 1e-5, 0, 0, 0, 1e-5};
  QoUtMatInvert(small, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(out[0], 1e5);
  QoUtMatInvertInPlace(small, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(small[4], 1e5);
  double m4[16] = {1e-6, 0, 0, 0, 0, 1e-6, 0, 0, 0, 0, 1e-6, 0, 0, 0, 0, 1e-6}, o4[16];
  QoUtMat4Invert(m4, o4, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(o4[15], 1e6);
}

TEST(Mat4, TransformRoundTrip) {
  QoErr err = 0;
  double r[9], m4[16], inv[16], p[16];
  QoUtMatRotY(0.7, r, err);
  QoUtMatToMat4(r, m4, err);
  EXPECT_EQ(m4[15], 1.0);
  EXPECT_EQ(m4[3], 0.0);
  EXPECT_EQ(m4[12], 0.0);
  m4[3] = 10;  // translation
  m4[7] = -2;
  m4[11] = 3;
  EXPECT_NEAR(QoUtMat4Det(m4, err), 1.0, 1e-14);
  QoUtMat4Invert(m4, inv, err);
  EXPECT_EQ(err, 0u);
  QoUtMat4Mult(m4, inv, p, err);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-13) << i;
  double v[4] = {1, 2, 3, 1}, o[4], back[4];
  QoUtMat4VecMult(m4, v, o, err);
  QoUtMat4VecMult(inv, o, back, err);
  ExpectVec(back, {1, 2, 3, 1});
  double t[16], tt[16];
  QoUtMat4Transpose(m4, t, err);
  EXPECT_EQ(t[12], 10.0);
  QoUtMat4Copy(t, tt, err);
  QoUtMat4TransposeInPlace(tt, err);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(tt[i], m4[i]);
  double r3[9];
  QoUtMat4ToMat(m4, r3, err);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r3[i], r[i]);
  QoUtMatToMat4(nullptr, m4, err);
  EXPECT_EQ(err, 3u);
  QoUtMat4ToMat(m4, nullptr, err);
  EXPECT_EQ(err, 3u);
  double sing[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
  QoUtMat4Invert(sing, inv, err);
  EXPECT_EQ(err, 8u);
}

std::string PrintToString(const double* m) {
  FILE* f = std::tmpfile();
  QoUtMatPrint(f, m);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

TEST(Mat, PrintAndRead) {
  double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(PrintToString(id), "\t\t[ 1 0 0\n\t\t  0 1 0\n\t\t  0 0 1 ]\n");
  double m[9] = {M_PI, -1.0 / 3, 2e-20, 1e10, 0.5, -7, 1, 2, 3}, back[9] = {};
  FILE* f = std::tmpfile();
  QoUtMatPrint(f, m);
  std::fputs("after\n", f);
  std::rewind(f);
  QoUtMatRead(f, back);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], m[i], std::fabs(m[i]) * 1e-13) << i;
  char word[16];
  ASSERT_EQ(std::fscanf(f, "%15s", word), 1);
  EXPECT_STREQ(word, "after");  // the reader stops after the closing bracket
  std::fclose(f);
  // brackets standing alone and touching
  // (a text without the opening bracket keeps its first number)
  const char* texts[] = {"[ 1 2 3 4 5 6 7 8 9 ]", "[1 2 3 4 5 6 7 8 9]", "[ 1 2 3\n4 5 6\n7 8 9]",
                         "1 2 3 4 5 6 7 8 9 ]"};
  for (const char* t : texts) {
    FILE* g = std::tmpfile();
    std::fputs(t, g);
    std::rewind(g);
    double r[9] = {};
    QoUtMatRead(g, r);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i], i + 1.0) << t;
    std::fclose(g);
  }
}

TEST(Triangles, PlaneAndSphere) {
  QoErr err = 0;
  double ang = 0, side = 0;
  QoUtLawOfCosinesAngle(3, 4, 5, &ang, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(ang, M_PI / 2, 1e-15);
  QoUtLawOfCosinesSide(3, 4, M_PI / 2, &side, err);
  EXPECT_NEAR(side, 5.0, 1e-14);
  QoUtLawOfCosinesAngle(1, 1, 3, &ang, err);  // no such triangle
  EXPECT_EQ(err, 5u);
  QoUtLawOfCosinesAngle(0, 1, 1, &ang, err);
  EXPECT_EQ(err, 5u);
  // octant triangle: all sides and angles 90 degrees
  double out = 0;
  QoUtSphLawOfCosinesSide(1, M_PI / 2, M_PI / 2, M_PI / 2, &out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out, 90.0, 1e-12);
  QoUtSphLawOfCosinesAngle(0, M_PI / 2, M_PI / 2, M_PI / 2, &out, err);
  EXPECT_NEAR(out, M_PI / 2, 1e-15);
}

TEST(QuadraticRoots, RealLinearAndNone) {
  QoErr err = 0;
  double r1 = 0, r2 = 0;
  QoUtQuadraticRoots(1, -3, 2, &r1, &r2, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(r1, 2.0);
  EXPECT_DOUBLE_EQ(r2, 1.0);
  QoUtQuadraticRoots(-1, 3, -2, &r1, &r2, err);  // r1 = (-b + sqrt D) / 2a
  EXPECT_DOUBLE_EQ(r1, 1.0);
  EXPECT_DOUBLE_EQ(r2, 2.0);
  // tiny root without cancellation
  QoUtQuadraticRoots(1, 1e8, 1, &r1, &r2, err);
  EXPECT_NEAR(r1, -1e-8, 1e-22);
  EXPECT_NEAR(r2, -1e8, 1e-6);
  // no real root: error, and no invented root values
  QoUtQuadraticRoots(1, 0, 1, &r1, &r2, err);
  EXPECT_EQ(err, 53u);
  EXPECT_TRUE(std::isnan(r1));
  EXPECT_TRUE(std::isnan(r2));
  // a = 0 is the linear equation, not a division by zero
  QoUtQuadraticRoots(0, 2, -4, &r1, &r2, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r1, 2.0);
  EXPECT_EQ(r2, 2.0);
  QoUtQuadraticRoots(0, 0, 1, &r1, &r2, err);
  EXPECT_EQ(err, 53u);
}

}  // namespace
