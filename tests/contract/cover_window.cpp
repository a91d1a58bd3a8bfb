// Another program's window for real-window tests: a plain grey window titled
// by its second argument, shown as its first argument says: "maximized",
// "fullscreen" (as a slide show is), or "normal".
#include <QApplication>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(argc > 2 ? QString::fromUtf8(argv[2]) : QStringLiteral("cover"));
  w.setStyleSheet(QStringLiteral("background: #808080"));
  const char* how = argc > 1 ? argv[1] : "normal";
  if (std::strcmp(how, "fullscreen") == 0) {
    w.showFullScreen();
  } else if (std::strcmp(how, "maximized") == 0) {
    w.showMaximized();
  } else {
    w.setGeometry(100, 100, 400, 300);
    w.show();
  }
  return app.exec();
}
