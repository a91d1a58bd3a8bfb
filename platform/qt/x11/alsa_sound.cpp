#include "platform/qt/x11/alsa_sound.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform_qt {

std::unique_ptr<QtSound> QtSound::open(const QString& path) {
  if (!QFileInfo(path).isFile()) return nullptr;
  const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
  if (player.isEmpty()) return nullptr;
  return std::unique_ptr<QtSound>(new QtSound(player, path));
}

QtSound::~QtSound() { stop(); }

void QtSound::play() {
  stop();
  process_ = new QProcess();
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start(player_, {QStringLiteral("-q"), path_});  // no shell
}

void QtSound::stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(200);
  }
  delete process_;
  process_ = nullptr;
}

}  // namespace platform_qt
