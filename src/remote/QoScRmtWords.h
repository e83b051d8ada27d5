// The scenario's words that live in their own files: element-set loading, the map windows,
// the label and sub-object commands.
#pragma once
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtMap.h"
#include "remote/QoRmtTle.h"
