// What the object pages share: the information box they show through the shell, the error
// code of a class's null records, the object's unit set and constraint list, the words of a
// CamelCase name, the colour and marker choices, and the page record around a value block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "graphics/QoGxDevice.h"
#include "objects/access/QoIvConstraintReg.h"
#include "pages/QoUiWidgets.h"

// The box the pages show to say what went wrong; the shell installs one. Without it the
// lines go to the message log as information.
using QoTUiObjInfoFn = void (*)(const std::vector<std::string>& lines);
void QoUiObjSetInfo(QoTUiObjInfoFn fn);
void QoUiObjInfo(const std::vector<std::string>& lines);

// The code a page callback answers for a null record or value block of the object's class:
// facility and target 3000, area target 3300, sensor 7000, planet 12400, star 12500, else 3.
QoErr QoUiObjNullError(const char* path);

// The current unit set the object's fields are shown in (CurrUnits asked up from it).
QoTList* QoUiObjUnitSet(const char* path);
// The object's constraint list and an entry of it by name (null when absent).
QoTList* QoUiObjConstraints(const char* path);
QoTIvObjConstraint* QoUiObjFindConstraint(QoTList* list, const char* name);
// The object's definition of the constraint (ConstraintDef), or null.
const QoTIvConstraintType* QoUiObjConstraintDef(const char* path, const char* name);
// Adds the constraint (from its definition, with a copy of the value) or replaces its value.
void QoUiObjSetConstraint(const char* path, const char* name, void* value, QoErr& err);
void QoUiObjDelConstraint(const char* path, const char* name, QoErr& err);

// "SunElevationAngle" -> "Sun Elevation Angle".
std::string QoUiObjWords(const char* name);

// The selected item's value (the colour index, the marker style), or the fallback.
int32_t QoUiObjChoiceValue(const QoTUiChoice* choice, int32_t fallback);

// An edit field of a dimension in the unit set, with its range and fixed-point precision.
void QoUiObjField(QoTUiEdit& f, const char* name, int32_t dimension, QoTList* units, double value,
                  double minimum, double maximum, int32_t precision);

// A file field and its browse button: the field shows the current file's name (`none`
// without one), read-only; the button offers the extension and starts in the file's folder,
// else in the Database folder asked in the direction from the object. The button's change
// callback is QoUiObjCopyChosen of the block.
void QoUiObjFileField(const char* path, int32_t direction, const std::string& current,
                      const char* none, const char* name, const char* extension, QoTUiEdit& field,
                      QoTUiFile& browse);
// The chosen name into the block's `file` field.
template <class B>
int32_t QoUiObjCopyChosen(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  b->file.text = b->browse.file;
  b->file.state.refresh = 1;
  return 0;
}
std::string QoUiObjDirOf(const std::string& path);
std::string QoUiObjNameOf(const std::string& path);

// The colour and marker choices of an Attributes page with their labels.
void QoUiObjColorMarker(const char* path, QoTUiStatic& colorLabel, QoTUiChoice& color,
                        int32_t index, QoTUiStatic& markerLabel, QoTUiChoice& marker,
                        int32_t style);

// PYX_IQ_COEFF is looked up until it has been found once in the process; tests reset it.
bool QoUiObjIqCoeff();
void QoUiObjIqCoeffReset();
