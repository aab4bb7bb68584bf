#pragma once

#include <QApplication>
#include <functional>

// The application object. An exception that escapes an event handler is shown in a
// standard error box instead of ending the program.
class PlayerApplication : public QApplication {
 public:
  PlayerApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // What shows an escaped exception's message; the standard error box unless replaced.
  std::function<void(const QString& what)> reportException;
};
