#include "reminder/chime.h"

#include <algorithm>
#include <cctype>

namespace reminder {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

Chime::~Chime() { close(); }

std::string Chime::resolved_path() const {
  if (file_name_.empty()) return {};
  if (file_name_.front() == '/') return file_name_;
  return session_.AppPath() + "/" + file_name_;
}

void Chime::open() {
  if (sound_) return;
  if (lower(device_type_) != "waveaudio" || file_name_.empty()) return;
  // nullptr: no audio device or the file cannot be played; stay silent.
  sound_ = session_.platform().open_sound(resolved_path());
}

void Chime::close() {
  if (!sound_) return;
  sound_->stop();
  sound_.reset();
}

void Chime::Command(const std::string& v) {
  command_ = v;
  commands_.push_back(v);
  const std::string c = lower(v);
  if (c == "open") {
    open();
  } else if (c == "play") {
    open();
    if (sound_) sound_->play();
  } else if (c == "stop") {
    if (sound_) sound_->stop();
  } else if (c == "close") {
    close();
  }
}

}  // namespace reminder
