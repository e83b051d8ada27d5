// The drawing device on QPainter: layers are 32-bit QImages (antialiasing off), printer
// pages are QPdfWriter pages. Thin solid lines are set pixel by pixel as the Windows
// drawing layer sets them (the last point of a polyline left out), so that markers and
// frames land on the same pixels on every machine.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/QoGxCanvas.h"

class QImage;
class QPaintDevice;

// Makes sure a QGuiApplication exists (the offscreen platform when there is no display),
// then installs the layer factory, the PNG encoder and the map windows' image writer.
void QoGxQtInstall();
// A display layer of the size.
QoGxCanvas* QoGxQtCanvasNew(int32_t width, int32_t height);
// The picture of a layer made by QoGxQtCanvasNew (null for other canvases).
const QImage* QoGxQtCanvasImage(const QoGxCanvas* canvas);
// The labels a display layer drew from their layout: how many it laid out, how many it
// blended and the pixels it blended (a label wholly off the picture blends none).
struct QoTGxQtLabelCounts {
  int64_t laidOut, blended, pixels;
};
QoTGxQtLabelCounts QoGxQtCanvasLabelCounts(const QoGxCanvas* canvas);
// A PDF page of the size in inches at the resolution (pixels per inch), kind printer; the
// file is written (a new file renamed over the old) by QoGxQtPdfClose.
QoGxCanvas* QoGxQtPdfOpen(const char* path, double widthInches, double heightInches, int32_t dpi);
// Finishes the document and frees the canvas; 0, or 10004 / 10005 when it cannot be written.
QoErr QoGxQtPdfClose(QoGxCanvas* page);
// A printer page drawn on the caller's paged device (a set-up printer): the job starts
// here; null when the device cannot start it. QoGxQtPageClose ends the job and frees the
// canvas: 0, or 10005 when the device could not finish it.
QoGxCanvas* QoGxQtPageOpen(QPaintDevice* device);
QoErr QoGxQtPageClose(QoGxCanvas* page);
