// 3-vectors, 3x3 and 4x4 row-major matrices, guarded inverse trigonometry and
// triangle relations. Caller-owned arrays; no state, no allocation.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "math/QoUtMathErrors.h"

constexpr double QO_DEG_PER_RAD = 57.29577951308232;

// Vectors
void QoUtVecAdd(const double* a, const double* b, double* out, QoErr& err);
void QoUtVecAddTo(double* a, const double* b, QoErr& err);
void QoUtVecSub(const double* a, const double* b, double* out, QoErr& err);
void QoUtVecSubFrom(double* a, const double* b, QoErr& err);
void QoUtVecScale(double* v, double factor, QoErr& err);
void QoUtVecScaleTo(const double* v, double factor, double* out, QoErr& err);
void QoUtVecCopy(const double* src, double* dst, QoErr& err);
double QoUtVecDot(const double* a, const double* b, QoErr& err);
double QoUtVecMag(const double* v, QoErr& err);
void QoUtVecCross(const double* a, const double* b, double* out, QoErr& err);
void QoUtVecUnitCross(const double* a, const double* b, double* out, QoErr& err);
double QoUtVecNormalize(double* v, QoErr& err);
double QoUtVecNormalizeTo(const double* v, double* out, QoErr& err);
double QoUtVecAngle(const double* a, const double* b, QoErr& err);
void QoUtVecOuter(const double* a, const double* b, double* out, QoErr& err);

// Matrices
void QoUtMatIdentity(double* m, QoErr& err);
void QoUtMatCopy(const double* src, double* dst, QoErr& err);
void QoUtMat4Copy(const double* src, double* dst, QoErr& err);
void QoUtMatAdd(const double* a, const double* b, double* out, QoErr& err);
void QoUtMatAddTo(double* a, const double* b, QoErr& err);
void QoUtMatScale(const double* m, double factor, double* out, QoErr& err);
void QoUtMatScaleInPlace(double* m, double factor, QoErr& err);
double QoUtMatTrace(const double* m, QoErr& err);
double QoUtMatDet(const double* m, QoErr& err);
double QoUtMat4Det(const double* m, QoErr& err);
void QoUtMatTranspose(const double* src, double* dst, QoErr& err);
void QoUtMatTransposeInPlace(double* m, QoErr& err);
void QoUtMat4Transpose(const double* src, double* dst, QoErr& err);
void QoUtMat4TransposeInPlace(double* m, QoErr& err);
void QoUtMatInvertRotation(const double* src, double* dst, QoErr& err);
// The singularity tests compare the determinant with the matrix's own scale
// (largest element to the power of the size), so that a small but well-conditioned
// matrix inverts: thresholds 1e-12 (3x3 into a buffer), 1e-8 (in place), 1e-20 (4x4).
void QoUtMatInvert(const double* m, double* out, QoErr& err);
void QoUtMatInvertInPlace(double* m, QoErr& err);
void QoUtMat4Invert(const double* m, double* out, QoErr& err);
void QoUtMatMult(const double* a, const double* b, double* out, QoErr& err);
void QoUtMat4Mult(const double* a, const double* b, double* out, QoErr& err);
void QoUtMatPostMult(double* a, const double* b, QoErr& err);
void QoUtMatPreMult(double* a, const double* b, QoErr& err);
void QoUtMatVecMult(const double* m, const double* v, double* out, QoErr& err);
void QoUtMatVecMultInPlace(double* v, const double* m, QoErr& err);
void QoUtMatTransVecMult(const double* v, const double* m, double* out, QoErr& err);
void QoUtMatTransVecMultInPlace(double* v, const double* m, QoErr& err);
void QoUtMat4VecMult(const double* m, const double* v, double* out, QoErr& err);
void QoUtMatToMat4(const double* m, double* out, QoErr& err);
void QoUtMat4ToMat(const double* m, double* out, QoErr& err);
void QoUtMatRotX(double angle, double* out, QoErr& err);
void QoUtMatRotY(double angle, double* out, QoErr& err);
void QoUtMatRotZ(double angle, double* out, QoErr& err);
// "[ m00 ... m22 ]" in row order; brackets may stand alone or touch the numbers.
void QoUtMatRead(FILE* stream, double* m);
void QoUtMatPrint(FILE* stream, const double* m);

// Guarded functions and triangles
double QoUtSafeAcos(double x, QoErr& err);
double QoUtSafeAsin(double x, QoErr& err);
double QoUtAtan(double x, QoErr& err);
double QoUtSafeAtan2(double y, double x, QoErr& err);
void QoUtLawOfCosinesAngle(double a, double b, double c, double* angle, QoErr& err);
void QoUtLawOfCosinesSide(double a, double b, double angleC, double* c, QoErr& err);
void QoUtSphLawOfCosinesSide(int degrees, double a, double b, double angleC, double* out,
                             QoErr& err);
void QoUtSphLawOfCosinesAngle(int degrees, double a, double b, double c, double* out, QoErr& err);
// Real roots of a x^2 + b x + c: r1 = (-b + sqrt D) / 2a, r2 = (-b - sqrt D) / 2a.
// a = 0 solves the linear equation (both roots -c / b). No real root: error 53
// and both roots NaN.
void QoUtQuadraticRoots(double a, double b, double c, double* r1, double* r2, QoErr& err);
