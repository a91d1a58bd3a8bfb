// The fair yardstick for the toolbar's start-up: a bare Qt frameless window
// of the toolbar's size and place that draws one Chinese caption in the
// toolbar's font (宋体 9 pt through the suite's fontconfig file, no
// antialiasing) into its picture before it is first mapped, as the toolbar
// does.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class CaptionWindow : public QWidget {
 public:
  CaptionWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle("caption-window");
    setGeometry(268, 80, 830, 104);
    canvas_ = QImage(size(), QImage::Format_RGB32);
    canvas_.fill(QColor(236, 238, 243));
    QPainter p(&canvas_);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(32, 8, 392, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("屏幕标注"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
  }

 private:
  QImage canvas_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CaptionWindow w;
  w.show();
  return app.exec();
}
