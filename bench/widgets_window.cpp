// The fair start-up baseline: a plain Qt window with the kinds of widgets the player's
// main window has (a menu bar, push buttons and labels with text, a slider), set up the
// way the player sets up its menu bar, and nothing else.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Widgets Window");
  window.menuBar()->addMenu("File")->addAction("Open");
  window.menuBar()->addMenu("Help")->addAction("About");
  auto* client = new QWidget(&window);
  window.setCentralWidget(client);
  const char* buttons[] = {"Load File", "Play", "Capture"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(buttons[i], client);
    b->setGeometry(672, 8 + 52 * i, 169, 42);
  }
  const char* labels[] = {"0000001", "2010/04/02", "15:30:12"};
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(labels[i], client);
    l->setGeometry(672, 448 + 32 * i, 161, 29);
  }
  auto* slider = new QSlider(Qt::Horizontal, client);
  slider->setGeometry(0, 512, 657, 25);
  window.resize(860, 585);
  window.show();
  return app.exec();
}
