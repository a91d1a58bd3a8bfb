#pragma once
// The clock's hourly chime: a small audio device driven like a multimedia
// control — choose the device type and the file, then send commands.  It
// never fails loudly: a missing file, an unknown device type or a machine
// without audio leave it silent, and every command is then a no-op.
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/session.h"

namespace reminder {

class Chime {
 public:
  explicit Chime(runtime::Session& session) : session_(session) {}
  ~Chime();
  Chime(const Chime&) = delete;
  Chime& operator=(const Chime&) = delete;

  // Only "waveaudio" (any case) is a device we can drive.
  const std::string& DeviceType() const { return device_type_; }
  void DeviceType(const std::string& v) { device_type_ = v; }
  // A bare name is looked up beside the program; a full path is used as is.
  const std::string& FileName() const { return file_name_; }
  void FileName(const std::string& v) { file_name_ = v; }
  // "Open", "Play", "Stop", "Close" (any case); anything else is ignored.
  // "Play" opens the device first when needed and plays from the start.
  const std::string& Command() const { return command_; }
  void Command(const std::string& v);

  // ---- for tests and the owner
  bool is_open() const { return sound_ != nullptr; }
  const std::vector<std::string>& commands() const { return commands_; }
  std::string resolved_path() const;

 private:
  void open();
  void close();

  runtime::Session& session_;
  std::string device_type_;
  std::string file_name_;
  std::string command_;
  std::unique_ptr<platform::Sound> sound_;
  std::vector<std::string> commands_;
};

}  // namespace reminder
