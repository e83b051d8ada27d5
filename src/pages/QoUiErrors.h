// The error codes of the property pages and the shell.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_PAGES(X) \
  X(QO_UI_ERR_CANCELLED, 1001, "the change was cancelled") \
  X(QO_UI_ERR_NO_RECORD, 3000, "the page has no object path or no value block") \
  X(QO_UI_ERR_PAGE, 5000, "the page is applied without its value block") \
  X(QO_UI_ERR_ADRG, 9001, "the ADRG file cannot be read") \
  X(QO_UI_MAP_ERR, 10000, "the map page has no value block or no map") \
  X(QO_UI_EXT_ERR_NULL, 11002, "the page has no record or no file record") \
  X(QO_UI_WND_DECLINED, 11090, "the window is not opened: the user has already been told why")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_PAGES)
