#include "platform/qt/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

#include "platform/qt/font_aliases.h"
#include "platform/qt/x11/x11_bridge.h"

namespace platform_qt {

bool show_help_window(const QString& path) {
  use_font_aliases();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString html = QString::fromUtf8(file.readAll());
  // One window for the program's life, kept until the user closes it.
  static QPointer<QTextBrowser> window;
  if (!window) {
    window = new QTextBrowser;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("chalkwise-help"));
    window->setWindowTitle(QStringLiteral("帮助信息"));
    window->setOpenLinks(true);
    window->setOpenExternalLinks(false);  // the document is self-contained
    window->resize(760, 560);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect g = s->availableGeometry();
      window->move(g.x() + (g.width() - 760) / 2, g.y() + (g.height() - 560) / 2);
    }
  }
  window->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
  window->setHtml(html);
  // On the window before it is mapped: whoever sees it can read it.
  x11::set_text_property(static_cast<x11::WindowId>(window->winId()), kHelpTextProperty,
                         window->toPlainText().toStdString());
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace platform_qt
