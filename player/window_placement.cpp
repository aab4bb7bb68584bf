#include "player/window_placement.h"

#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

// Where a dialog was last placed, kept on the dialog.
constexpr char kPlacedAt[] = "vantrelPlacedAt";

// Between the window's frame and a dialog's beside it.
constexpr int kGap = 8;

// The frame a desktop puts around a window before it has said which: a title bar and
// thin borders, so a window first placed with it fits once the real frame comes.
const QMargins kLikelyFrame(4, 30, 4, 4);

QRect Within(QPoint corner, QSize size, const QRect& available) {
  return QRect(FittedOnScreen(corner, size, available), size);
}

}  // namespace

QPoint FittedOnScreen(QPoint wanted, QSize frame, const QRect& available) {
  const auto fit = [](int at, int length, int first, int space) {
    return std::max(first, std::min(at, first + space - length));
  };
  return {fit(wanted.x(), frame.width(), available.left(), available.width()),
          fit(wanted.y(), frame.height(), available.top(), available.height())};
}

QPoint BesideWindow(const QRect& window, QSize dialog, const QRect& available, QPoint keepClear) {
  const int w = dialog.width(), h = dialog.height();
  const auto fits = [&](const QRect& r) { return available.contains(r); };
  const std::array<QPoint, 4> beside = {QPoint(window.right() + 1 + kGap, window.top()),
                                        QPoint(window.left() - kGap - w, window.top()),
                                        QPoint(window.left(), window.bottom() + 1 + kGap),
                                        QPoint(window.left(), window.top() - kGap - h)};
  for (const QPoint corner : beside) {
    const QRect r = Within(corner, dialog, available);
    if (fits(r) && !r.intersects(window)) return r.topLeft();
  }
  const std::array<QPoint, 4> over = {QPoint(window.right() + 1 - w, window.bottom() + 1 - h),
                                      QPoint(window.right() + 1 - w, window.top()),
                                      QPoint(window.left(), window.bottom() + 1 - h), window.topLeft()};
  for (const QPoint corner : over) {
    const QRect r = Within(corner, dialog, available);
    if (fits(r) && !r.contains(keepClear)) return r.topLeft();
  }
  return FittedOnScreen(over[0], dialog, available);
}

WindowPlacement::WindowPlacement(QWidget& window, QPoint wanted, const QWidget& keepClear)
    : QObject(&window), m_window(window), m_wanted(wanted), m_keepClear(keepClear) {
  // The window's dialogs are its children: each is watched from its making on, and what
  // it is, is looked at when it shows.
  window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() = default;

void WindowPlacement::alsoBeside(QWidget& other) { other.installEventFilter(this); }

QMargins WindowPlacement::frameMargins() const {
  if (!m_window.isVisible()) return kLikelyFrame;
  const QRect frame = m_window.frameGeometry(), client = m_window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

void WindowPlacement::placeWindow() {
  QScreen* screen = QGuiApplication::screenAt(m_wanted);
  if (screen == nullptr) screen = m_window.screen();
  const QMargins margins = frameMargins();
  const QSize frame = m_window.size().grownBy(margins);
  m_window.move(FittedOnScreen(m_wanted, frame, screen->availableGeometry()));
}

void WindowPlacement::placeDialog(QWidget& dialog) {
  const QSize frame = dialog.size().grownBy(frameMargins());
  const QRect available = m_window.screen()->availableGeometry();
  dialog.move(BesideWindow(m_window.frameGeometry(), frame, available, m_keepClear.mapToGlobal(m_keepClear.rect().center())));
  dialog.setProperty(kPlacedAt, dialog.pos());
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_window) {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::Move && !m_framed && m_window.isVisible() &&
               m_window.frameGeometry() != m_window.geometry()) {
      // The desktop has framed the window: with the real frame it may reach past the edge.
      m_framed = true;
      const QRect available = m_window.screen()->availableGeometry();
      if (!available.contains(m_window.frameGeometry())) {
        m_window.move(FittedOnScreen(m_window.frameGeometry().topLeft(), m_window.frameGeometry().size(), available));
      }
    }
    return false;
  }
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Resize && widget->isVisible() && widget->property(kPlacedAt) == QVariant(widget->pos())) {
    // A dialog that grows as it fills in (Go to time's range, once the scan has read it)
    // is placed again for its new size, unless the user has moved it meanwhile.
    placeDialog(*widget);
    return false;
  }
  if (event->type() != QEvent::Show || !widget->isWindow()) return false;
  const bool dialogOfWindow = qobject_cast<QDialog*>(widget) != nullptr && qobject_cast<QMessageBox*>(widget) == nullptr &&
                              qobject_cast<QFileDialog*>(widget) == nullptr;
  // Watched without being the window's child: a window added with alsoBeside().
  const bool added = widget->parent() != &m_window;
  if (dialogOfWindow || added) placeDialog(*widget);
  return false;
}
