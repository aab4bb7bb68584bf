/*
 * Adds the review keys and menu items to the window, and makes the note label laid over the
 * picture. Where a button already does the job, the key clicks that button, so a disabled button
 * also disables its key; the rest goes to ReviewHost. L, J and K work together through one
 * HeldKeyWatch, which tells the first two whether K is down. The handlers keep references to the
 * controls and the host, so both must last as long as the window's shortcuts can fire.
 */
#include "player/review_controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include "look/qt_text.h"
#include "player/main_window_controls.h"
#include "recording/recorded_pace.h"
#include "texts/review_texts.h"

namespace {

// Whether K is held down: with it held, L and J step instead of playing. Watched for the
// whole program, since the key goes to whichever control has the focus.
class HeldKeyWatch : public QObject {
 public:
  // The parent owns the watch, and Qt drops the event filter when the watch is destroyed.
  explicit HeldKeyWatch(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }
  bool held() const { return m_held; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A press of a key the window has a shortcut for reaches the program only as the
    // shortcut override that comes before it; its release comes as usual.
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Auto-repeat is skipped because a held key may send repeated releases, which would make K
      // look let go. A real release clears the flag.
      if (key->key() == Qt::Key_K && !key->isAutoRepeat()) m_held = type != QEvent::KeyRelease;
    }
    // The base filter returns false, so the event goes on to its receiver: the watch looks on and
    // takes nothing.
    return QObject::eventFilter(watched, event);
  }

 private:
  bool m_held = false;
};

// The shortcut belongs to the window and works while that window is active. With repeats off,
// holding the key fires it once.
QShortcut* Key(QWidget& window, const QKeySequence& key, bool repeats) {
  auto* shortcut = new QShortcut(key, &window);
  shortcut->setAutoRepeat(repeats);
  return shortcut;
}

// L or J: plays that way, faster when it already does, a step while K is held.
void JogKey(QWidget& window, const MainWindowControls& c, ReviewHost& host, HeldKeyWatch* k, Qt::Key key,
            PlayDirection direction) {
  QPushButton* step = direction == PlayDirection::Forward ? c.BitBtn5 : c.BitBtn4;
  // K is tested first, so K with L steps whatever is playing. Otherwise, from a standstill, L
  // starts forward play, a second L moves the speed slider to TwiceAsFastPosition, and J then
  // turns to backward play. Auto-repeat is off, or holding L would run the speed up at once.
  QObject::connect(Key(window, QKeySequence(key), false), &QShortcut::activated, &window,
                   [&c, &host, k, step, direction] {
                     if (k->held()) {
                       step->click();
                     } else if (host.playDirection() == direction) {
                       c.TrackBar2->setValue(TwiceAsFastPosition(c.TrackBar2->value(), host.recordedPace()));
                     } else {
                       host.playTowards(direction);
                     }
                   });
}

}  // namespace

// Expects N3 to have its menu already, as the items are put into it.
void AddReviewControls(QWidget& window, const MainWindowControls& c, ReviewHost& host) {
  const ReviewTextTable& t = ReviewTexts();
  QMenu* menu = c.N3->menu();

  auto* backwards = new QAction(Text(t.playBackwardsItem), &window);
  backwards->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space));
  backwards->setShortcutContext(Qt::WindowShortcut);
  backwards->setAutoRepeat(false);
  // While something plays, in either direction, the item clicks BitBtn2; backward play starts only
  // from a standstill.
  QObject::connect(backwards, &QAction::triggered, &window, [&c, &host] {
    if (host.playDirection()) {
      c.BitBtn2->click();
    } else {
      host.playTowards(PlayDirection::Backward);
    }
  });

  auto* pace = new QAction(Text(t.recordedPaceItem), &window);
  pace->setCheckable(true);
  pace->setShortcut(QKeySequence(Qt::Key_P));
  pace->setShortcutContext(Qt::WindowShortcut);
  pace->setAutoRepeat(false);
  // toggled, unlike triggered, also fires when code changes the check mark, so the host follows in
  // both cases.
  QObject::connect(pace, &QAction::toggled, &window, [&host](bool on) { host.setRecordedPace(on); });

  auto* bookmark = new QAction(Text(t.bookmarkItem), &window);
  bookmark->setShortcut(QKeySequence(Qt::Key_B));
  bookmark->setShortcutContext(Qt::WindowShortcut);
  bookmark->setAutoRepeat(false);
  QObject::connect(bookmark, &QAction::triggered, &window, [&host] { host.bookmarkShownFrame(); });
  auto* bookmarks = new QAction(Text(t.bookmarksItem), &window);
  QObject::connect(bookmarks, &QAction::triggered, &window, [&host] { host.showBookmarks(); });

  // Above the separator before Quit, with the other functions that act on the recording.
  QAction* before = c.quitItem;
  const QList<QAction*> items = menu->actions();
  const int quitAt = static_cast<int>(items.indexOf(c.quitItem));
  // With the quit item at index 6 and a separator at 5, the new items go before 5. Without a
  // separator there they go right before the quit item; the test for above 0 also covers an item
  // not found, -1, and one with nothing before it.
  if (quitAt > 0 && items[quitAt - 1]->isSeparator()) before = items[quitAt - 1];
  // Each item is inserted before the same action, so they end up in the order of these calls.
  menu->insertAction(before, backwards);
  menu->insertAction(before, pace);
  menu->insertAction(before, bookmark);
  menu->insertAction(before, bookmarks);
  // Added to the window as well, so that their shortcuts work without the menu being open. The
  // bookmark list has no shortcut and is left out.
  for (QAction* item : {backwards, pace, bookmark}) window.addAction(item);

  auto* k = new HeldKeyWatch(&window);
  JogKey(window, c, host, k, Qt::Key_L, PlayDirection::Forward);
  JogKey(window, c, host, k, Qt::Key_J, PlayDirection::Backward);
  // Pressing K clicks BitBtn2 if something plays, and holding it then turns L and J into step
  // keys. At a standstill the press itself does nothing.
  QObject::connect(Key(window, QKeySequence(Qt::Key_K), false), &QShortcut::activated, &window, [&c, &host] {
    if (host.playDirection()) c.BitBtn2->click();
  });
  // These two do repeat, so holding comma or period steps on frame after frame.
  QObject::connect(Key(window, QKeySequence(Qt::Key_Comma), true), &QShortcut::activated, c.BitBtn4,
                   &QAbstractButton::click);
  QObject::connect(Key(window, QKeySequence(Qt::Key_Period), true), &QShortcut::activated, c.BitBtn5,
                   &QAbstractButton::click);
}

// The picture widget owns the label, which sits in its top left corner. It starts hidden and
// empty; the caller gives it text and shows it.
QLabel* MakePictureNote(QWidget& picture) {
  auto* note = new QLabel(&picture);
  note->setStyleSheet("QLabel { background: rgba(0, 0, 0, 190); color: white; padding: 3px 6px; }");
  note->move(0, 0);
  note->hide();
  return note;
}
