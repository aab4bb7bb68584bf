#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <Qt>

class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// A push button at `geometry` with a bold 12-pixel caption in `colour`.
QPushButton* MakeButton(QWidget* parent, const QRect& geometry, const QColor& colour);
// A label at `geometry` showing `text` in bold at `pixelSize` pixels in `colour`.
QLabel* MakeLabel(QWidget* parent, const QRect& geometry, const QString& text, const QColor& colour, int pixelSize,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
// `label`, of a kind of its own, made such a label.
QLabel* MakeLabel(QLabel* label, const QRect& geometry, const QString& text, const QColor& colour, int pixelSize,
                  Qt::Alignment alignment);
// A sunken panel at `geometry` filled with the desktop colour.
QFrame* MakeLoweredPanel(QWidget* parent, const QRect& geometry);
// `slider` made a horizontal track bar at `geometry`: positions 0 to 20, a tick below each,
// at `position`.
QSlider* MakeTrackBar(QSlider* slider, const QRect& geometry, int position);
