/*
 * Gives the windows' Qt controls one look, with bold fonts from WindowFont and colours set through
 * the palette. Controls created here belong to `parent`, which deletes them as Qt parents do. The
 * versions taking an existing control change it in place and return the same pointer, so a caller
 * can pass in a subclass of its own.
 */
#include "look/control_helpers.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "look/window_look.h"

namespace {

QFont BoldFont(int pixelSize) { return WindowFont(pixelSize, true); }

}  // namespace

QPushButton* MakeButton(QWidget* parent, const QRect& geometry, const QColor& colour) {
  auto* b = new QPushButton(parent);
  b->setGeometry(geometry);
  b->setFont(BoldFont(12));
  SetTextColour(b, colour);
  return b;
}

QLabel* MakeLabel(QWidget* parent, const QRect& geometry, const QString& text, const QColor& colour, int pixelSize,
                  Qt::Alignment alignment) {
  return MakeLabel(new QLabel(parent), geometry, text, colour, pixelSize, alignment);
}

QLabel* MakeLabel(QLabel* l, const QRect& geometry, const QString& text, const QColor& colour, int pixelSize,
                  Qt::Alignment alignment) {
  l->setText(text);
  l->setGeometry(geometry);
  l->setFont(BoldFont(pixelSize));
  l->setAlignment(alignment);
  SetTextColour(l, colour);
  return l;
}

QFrame* MakeLoweredPanel(QWidget* parent, const QRect& geometry) {
  auto* f = new QFrame(parent);
  f->setGeometry(geometry);
  f->setFrameShape(QFrame::Panel);
  f->setFrameShadow(QFrame::Sunken);
  f->setLineWidth(2);
  SetBackground(f, kDesktop);
  return f;
}

QSlider* MakeTrackBar(QSlider* slider, const QRect& geometry, int position) {
  slider->setOrientation(Qt::Horizontal);
  slider->setGeometry(geometry);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  // The range is set before the value because a slider clamps its value to the range in force: a
  // position of 25 ends up as 20.
  slider->setRange(0, 20);
  slider->setValue(position);
  return slider;
}
