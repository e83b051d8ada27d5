// The catalogue of constraint types the start-up registers: which class carries which type,
// and the rows of the types whose evaluators are the access module's own.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// The class-name set a type offers itself for, by the catalogue's letter ('A' .. 'M', or
// '-' for the empty set); null when the caller has none.
using QoTIvClassSetFn = QoTList* (*)(char set);
// Whether a class is part of this build.
using QoTIvClassBuiltFn = bool (*)(const char* className);

// Number of registrations of the whole catalogue (with the sensor's image-quality type only
// when `imageQuality` is set).
int32_t QoIvCatalogueCount(bool imageQuality);
// The type names the catalogue gives a class, sorted byte-wise.
std::vector<std::string> QoIvCatalogueNames(const char* className, bool imageQuality);
// The classes the catalogue names, in registration order.
const std::vector<std::string>& QoIvCatalogueClasses();

// Registers the types with common evaluators for every class of the build that carries them;
// answers how many were registered. The first failing registration's status is kept.
int32_t QoIvRegisterCommonTypes(QoTIvClassSetFn sets, QoTIvClassBuiltFn built, QoErr& err);
