#pragma once

#include <QObject>

// Counts the modal boxes open in the program. While one is up, playback holds its next
// frame until the box is closed, as the user has to answer it first.
class ModalHold : public QObject {
  Q_OBJECT
 public:
  // The program's one count.
  static ModalHold& instance();

  // A box opens, or closes again.
  void enter() { ++m_open; }
  void leave();
  bool held() const { return m_open > 0; }

 signals:
  // The last open box has closed.
  void released();

 private:
  int m_open = 0;
};

// Holds the count for as long as it lives: one box shown.
class ModalBox {
 public:
  ModalBox() { ModalHold::instance().enter(); }
  ~ModalBox() { ModalHold::instance().leave(); }
  ModalBox(const ModalBox&) = delete;
  ModalBox& operator=(const ModalBox&) = delete;
};
