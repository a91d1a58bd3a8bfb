#pragma once
// A WAV file played by the ALSA player in a child process (no sound daemon
// needed); without an audio device the child just fails, silently.
#include <QString>

#include <memory>

#include "platform/platform.h"

class QProcess;

namespace platform_qt {

class QtSound : public platform::Sound {
 public:
  // nullptr when the file or the player is missing.
  static std::unique_ptr<QtSound> open(const QString& path);
  ~QtSound() override;
  void play() override;
  void stop() override;

 private:
  QtSound(QString player, QString path) : player_(std::move(player)), path_(std::move(path)) {}
  QString player_;
  QString path_;
  QProcess* process_ = nullptr;
};

}  // namespace platform_qt
