// Drawing charts with QPainter: into the window a chart is attached to, onto any painter
// device (printer pages, PDF), and into PNG, BMP and PDF picture files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XrtChart;
class QPainter;
class QRect;

// Installs the chart drawing as the chart module's backend (after QoGxQtInstall).
void QoXrtQtInstall();
// Draws the chart into the rectangle. With `window` set the plot rectangle becomes the one
// the chart maps mouse points with.
void QoXrtQtPaint(XrtChart* chart, QPainter& painter, const QRect& rect, bool window);
// The legend's entries as a drawing shows them: one a labelled series.
std::vector<std::string> QoXrtQtLegend(const XrtChart* chart);
