#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is shown in a
// standard error box instead of ending the program.
class PlayerApplication : public QApplication {
 public:
  PlayerApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
