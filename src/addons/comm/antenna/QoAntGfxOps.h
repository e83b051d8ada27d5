// The antenna of a transmitter or receiver on the map: its contour lines carried from pattern
// angles onto the central body as seen from the owner, the boresight's ground point, the
// drawing of both into the owner's contour segment at every animation step, and the graphics
// handlers the two classes register.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/antenna/QoAntenna.h"

struct QoTAsCentBody;

// Where the owner stands at the step, in the central body's fixed frame.
struct QoTAntProjInput {
  QoTAsCentBody* body;
  double time;
  double pos[3];      // m
  double toFixed[9];  // the owner's body axes -> body-fixed, row-major
  double power;       // dBW the flux-density and received-power contours add
};

// Projects the active contour type's lines and the boresight (the record's projected lines
// and boresight point). Flux-density and received-power contours are first recomputed from
// the grid with the path gain to the surface at every grid direction.
void QoAntGfxProject(QoTAntGfx* gfx, const QoTAntenna* antenna, const QoTAntProjInput* in,
                     QoErr& err);
// Draws the boresight marker and the projected lines into the open segment; mapKind is the
// cycle's map coordinate kind (0 flat, 1 globe, 2 both).
void QoAntGfxDraw(const QoTAntGfx* gfx, int32_t mapKind, QoErr& err);

// Deletes the record's segments and frees it (the owner's UNLOAD); the slot becomes null.
void QoAntGfxRelease(QoTAntGfx*& gfx);
// Fills the record with its defaults and takes its four segments (the owner's InitGfx).
void QoAntGfxInitRecord(QoTAntGfx* gfx, double frequency);

// The graphics table of Transmitter and Receiver, and their AnimCycle and GetShapeType.
const QoTMethod* QoAntGfxMethods(int32_t* count);
QoWord QoAntGfxAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoAntGfxGetShapeType(const char* path, QoWord data, QoWord arg, QoErr& err);
