/*
 * Sets up the editor buttons and the polarization fields, carries the polarization back into the
 * object and releases antenna data. A page calls Polarization at its init, PolarizationRule when
 * the choice changes and ApplyPolarization at its apply. These agree on index 1, kLinear, as the
 * one choice that has an angle.
 */
#include "addons/comm/pages/QoUiCommShared.h"

#include <cstdio>

#include "addons/comm/pages/QoUiCommUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "pages/objects/QoUiObjUtil.h"

namespace qouicommshared {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr int32_t kLinear = 1;
}  // namespace

void EditorButton(QoTUiButton& b, const char* label, const char* page, QoTList** list,
                  const char* fmt, const std::string& name) {
  b.label = label;
  b.page = page;
  // The address of the page's pointer travels as a word, so the block holding it must stay in
  // place while the button can be used.
  b.argument = reinterpret_cast<QoWord>(list);
  char title[512];
  // The format takes exactly one %s; a title over 511 characters is cut.
  std::snprintf(title, sizeof title, fmt, name.c_str());
  b.title = title;
}

void Polarization(QoTUiStatic& label, QoTUiChoice& choice, QoTUiStatic& angleLabel,
                  QoTUiEdit& angle, QoTList* units, int32_t polarization, double polAngle,
                  QoTUiChangeFn change) {
  label.text = "Polarization:";
  QoUiChoiceInit(&choice, {"None", "Linear", "Right Hand Circular", "Left Hand Circular"},
                 polarization >= 0 && polarization <= 3 ? polarization : 0);
  choice.change = change;
  angleLabel.text = "Polarization Angle:";
  QoUiObjField(angle, "Polarization Angle", 3, units, polAngle, -kTwoPi, kTwoPi, 4);
}

void PolarizationRule(const QoTUiChoice& choice, QoTUiEdit& angle) {
  qouicomm::On(angle.state, QoUiChoiceGetIndex0(&choice) == kLinear);
}

void ApplyPolarization(const QoTUiChoice& choice, const QoTUiEdit& angle, int32_t& polarization,
                       double& polAngle) {
  polarization = QoUiChoiceGetIndex0(&choice);
  polAngle = polarization == kLinear ? angle.value : 0.0;
}

void DropAntenna(const char* path, QoTAntenna*& antenna, QoTAntGfx* gfx) {
  QoErr e = 0;
  QoAntennaFree(antenna, e);
  antenna = nullptr;
  if (gfx) {
    // The grid's contents go before the grid itself, whose pointer is the way to them.
    if (gfx->grid) {
      QoAntGfxFreePattern(gfx->grid, e);
      QoMMemFree(gfx->grid, e);
      gfx->grid = nullptr;
    }
    if (gfx->contourTypes) QoUtListDelete(gfx->contourTypes, e);
    gfx->contourTypes = nullptr;
  }
  // Failures while freeing are dropped, and the clear command runs regardless of them.
  e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
}

QoWord Contours(const QoTUiAntContourRow* rows, int32_t count, QoErr& err) {
  err = 0;
  // The answer points at the rows without copying them, so they must outlive it.
  auto* r = QoMMemNew<QoTUiAntContours>(err);
  if (!r) return 0;
  r->rows = rows;
  r->count = count;
  return reinterpret_cast<QoWord>(r);
}

}  // namespace qouicommshared
