// The error codes of the display lists and segments.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_GRAPHICS(X) \
  X(QO_GX_ERR, 10000, "the graphics cannot be drawn or printed") \
  X(QO_GX_ERR_IMAGE, 10003, "the image cannot be made: its format is not available or it is not valid") \
  X(QO_GX_ERR_IMAGE_WRITE, 10005, "the image file cannot be written")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_GRAPHICS)
