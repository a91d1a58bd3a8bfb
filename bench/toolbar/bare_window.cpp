// The yardstick for the toolbar's start-up: a bare Qt frameless window of
// the same size, shown as soon as the application exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  w.setWindowTitle("bare-window");
  w.setGeometry(268, 80, 830, 104);
  w.show();
  return app.exec();
}
