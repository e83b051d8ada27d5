// The catalogue of constraint types the start-up registers: which class carries which type,
// and the rows of the types whose evaluators are the access module's own.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvConstraintReg.h"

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

// The reader, printer, copy and free functions of a limit's value form.
struct QoTIvValueForms {
  QoTIvReadFn reader;
  QoTIvPrintFn printer;
  QoTIvValueCopyFn copy;
  QoTIvValueFreeFn free;
};
// The value form the catalogue gives the class's type of that name; all null for a type
// without a value, or one whose form is its own class's.
QoTIvValueForms QoIvCatalogueForms(const char* className, const char* name);

// Registers the types with common evaluators for every class of the build that carries them;
// answers how many were registered. The first failing registration's status is kept.
int32_t QoIvRegisterCommonTypes(QoTIvClassSetFn sets, QoTIvClassBuiltFn built, QoErr& err);
