// How the object pages lay out their bindings: controls numbered in page order, a static
// label before a field, and the four controls of a constraint row.
#pragma once
#include <cstddef>
#include <string>

#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/objects/QoUiCnstr.h"

namespace qouicnstr {

// A constraint row of a page: the constraint, the labels of its fields, their dimension,
// the values shown for a bound that is off, and the range of both fields.
struct RowDef {
  const char* name;
  const char* minLabel;
  const char* maxLabel;
  int32_t dim;
  double minDef, maxDef, lo, hi;
};

struct Builder {
  QoTUiBindingList list;
  int32_t id = 1;
  void Add(int32_t kind, size_t offset, const char* caption = "", int32_t count = 1) {
    list.push_back(
        {static_cast<uint32_t>(kind), id, count, qouipage::At(offset), caption ? caption : ""});
    id += count;
  }
  // A field with its label (a static of the block) before it.
  void Labelled(size_t staticOffset, size_t fieldOffset, int32_t kind = QO_UI_EDIT) {
    Add(QO_UI_STATIC, staticOffset);
    Add(kind, fieldOffset);
  }
  QoTUiLayout Layout(int32_t flags = 0) const {
    QoTUiLayout x;
    x.flags = flags;
    x.bindings = list;
    return x;
  }
  void Row(size_t rowOffset, const RowDef& s) {
    Add(QO_UI_CHECK, rowOffset + offsetof(QoTUiCnstrRow, minOn), s.minLabel);
    Add(QO_UI_EDIT, rowOffset + offsetof(QoTUiCnstrRow, minVal));
    Add(QO_UI_CHECK, rowOffset + offsetof(QoTUiCnstrRow, maxOn), s.maxLabel);
    Add(QO_UI_EDIT, rowOffset + offsetof(QoTUiCnstrRow, maxVal));
  }
};

// The Attributes page of an object drawn as a marker: Inherit and Show Label, then the colour
// and the marker, each after its label.
template <class B>
QoTUiLayout MarkerAttrLayout() {
  Builder b;
  b.Add(QO_UI_CHECK, offsetof(B, inherit), "Inherit");
  b.Add(QO_UI_CHECK, offsetof(B, showLabel), "Show Label");
  b.Labelled(offsetof(B, colorLabel), offsetof(B, color), QO_UI_CHOICE);
  b.Labelled(offsetof(B, markerLabel), offsetof(B, marker), QO_UI_CHOICE);
  return b.Layout();
}

}  // namespace qouicnstr
