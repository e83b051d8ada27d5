// Pieces the transmitter and receiver definition pages have in common: the buttons that open
// the editors on a page list, the polarization choice with its angle, the antenna freed when
// the model leaves complex, and the UiAntGetContours answer.
#pragma once
#include <cstdint>
#include <string>

#include "addons/comm/pages/QoUiAntGfx.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/antenna/QoAntenna.h"
#include "pages/QoUiWidgets.h"

namespace qouicommshared {

// A dialog button opening `page` on the list pointer, titled with the format and the name.
void EditorButton(QoTUiButton& button, const char* label, const char* page, QoTList** list,
                  const char* titleFormat, const std::string& objectName);
// "None", "Linear", "Right Hand Circular", "Left Hand Circular" and "Polarization Angle:"
// (-2 pi .. 2 pi).
void Polarization(QoTUiStatic& label, QoTUiChoice& choice, QoTUiStatic& angleLabel,
                  QoTUiEdit& angle, QoTList* units, int32_t polarization, double polAngle,
                  QoTUiChangeFn change);
// Linear switches the angle on, any other choice off.
void PolarizationRule(const QoTUiChoice& choice, QoTUiEdit& angle);
// The choice and the angle (Linear only, else 0).
void ApplyPolarization(const QoTUiChoice& choice, const QoTUiEdit& angle, int32_t& polarization,
                       double& polAngle);
// The model left complex: the antenna, the display grid and the contour types go, and the
// owner's graphics are cleared.
void DropAntenna(const char* path, QoTAntenna*& antenna, QoTAntGfx* gfx);
// A new QoTUiAntContours over the rows.
QoWord Contours(const QoTUiAntContourRow* rows, int32_t count, QoErr& err);

}  // namespace qouicommshared
