// The error codes of the numerics: scalars, vectors, interpolation, surface geometry, compression.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_MATH(X) \
  X(QO_ERR_GRID_STEPS, 1, "the time grid would have too many steps") \
  X(QO_ERR_DOMAIN, 5, "a value outside the domain of the function") \
  X(QO_ERR_SHORT_VECTOR, 6, "a vector of zero length has no direction") \
  X(QO_ERR_SINGULAR, 8, "the matrix is singular") \
  X(QO_ERR_NO_CONVERGE, 20, "the iteration does not converge") \
  X(QO_ERR_COINCIDENT, 29, "two interpolation points lie at the same place") \
  X(QO_ERR_NEG_DISCRIMINANT, 53, "no real solution: the discriminant is negative") \
  X(QO_ERR_WINDOW, 55, "the search window has too few points or no width") \
  X(QO_ERR_BAD_SHAPE, 59, "the corners are collinear: no plane fits them") \
  X(QO_ERR_COMPRESS, 71, "the file cannot be compressed or uncompressed") \
  X(QO_ERR_SAME_PLACE, -999, "the two places are the same point")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_MATH)
