// The Qt view of graph windows and strip charts: the chart with its two scroll bars, the
// zoom buttons and "Restore", and the read-out rows of the picked point.
#pragma once
#include "pages/QoUiWnd.h"

class QMainWindow;
class QWidget;
class QScrollBar;
class QLineEdit;

// The view of a graph window (null for other windows).
CQoWndView* QoUiQtMakeGraphView(CQoWnd* window, bool show = true);
// What tests look at: the window, the chart area, the scroll bars and the read-out fields
// (0 cursor x, 1 cursor y, 2 nearest x, 3 nearest y, 4 nearest series).
QMainWindow* QoUiQtGraphWindow(CQoWndView* view);
QWidget* QoUiQtGraphChart(CQoWndView* view);
QScrollBar* QoUiQtGraphBar(CQoWndView* view, bool horizontal);
QLineEdit* QoUiQtGraphField(CQoWndView* view, int index);
QWidget* QoUiQtGraphButton(CQoWndView* view, int index);  // 0 zoom in, 1 zoom out, 2 Restore
