// Outlines of a body's umbra and penumbra on a shell about the body: the rings where the
// shadow cones, seen from the Sun's limb, meet a sphere of a given radius.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// sunPos: the Sun in the body's fixed frame; centre: the shadowing body's centre (null: the
// origin). The rings (count x 3 doubles) are allocated (QoMMemAlloc) when the holders hold
// null. status: 1, or 3 when the shell lies beyond the umbra's apex (the inner ring is the
// antumbra's). Nothing is done for a count below 2; 1000 (posted) for a null input.
void QoAsShadowBoundary(const double* sunPos, double sunRadius, const double* centre,
                        QoTAsCentBody* cb, double shellRadius, int32_t count, double** umbra,
                        double** penumbra, int32_t* status, QoErr& err);
// The same for the Sun at a time (its position relative to the body, in the fixed frame) and
// the body's centre at the origin.
void QoAsShadowBoundaryAt(QoTAsCentBody* cb, double time, double shellRadius, int32_t count,
                          double** umbra, double** penumbra, int32_t* status, QoErr& err);
