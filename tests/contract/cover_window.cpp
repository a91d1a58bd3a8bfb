// Another program's window for real-window tests: a plain grey window titled
// by its second argument, shown as its first argument says: "maximized",
// "fullscreen" (as a slide show is), or "normal".
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  const QString title = argc > 2 ? QString::fromUtf8(argv[2]) : QStringLiteral("cover");
  w.setStyleSheet(QStringLiteral("background: #808080"));
  const char* how = argc > 1 ? argv[1] : "normal";
  if (std::strcmp(how, "fullscreen") == 0) {
    // A full-screen window asks for the focus once it has mapped, which on
    // a busy machine can be after a test has shown its own window: the
    // request would take the focus (and the top) back from it.  So the
    // title a test waits for comes only with the focus, which Qt takes in
    // after the map, the request sent.
    w.setWindowTitle(QStringLiteral("starting"));
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &w, [&w, title](QWindow* focus) {
      if (focus && focus == w.windowHandle()) w.setWindowTitle(title);
    });
    w.showFullScreen();
  } else if (std::strcmp(how, "maximized") == 0) {
    w.setWindowTitle(title);
    w.showMaximized();
  } else {
    w.setWindowTitle(title);
    w.setGeometry(100, 100, 400, 300);
    w.show();
  }
  return app.exec();
}
