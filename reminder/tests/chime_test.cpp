#include <gtest/gtest.h>

#include "reminder/chime.h"
#include "reminder_fixture.h"

namespace reminder_test {
namespace {

using Strings = std::vector<std::string>;

TEST(ReminderSound, RingsOnceWhenTheFlashBeginsAndStopsAtSecond21) {
  Rig r;
  r.open_at(13, 59, 58);
  auto& chime = r.clock->MMControl1;
  // Prepared at the load: the device, a bare file name, and "Close".
  EXPECT_EQ(chime.DeviceType(), "waveaudio");
  EXPECT_EQ(chime.FileName(), "ringbegin.wav");
  EXPECT_EQ(chime.resolved_path(), r.sim.program_folder() + "/ringbegin.wav");
  EXPECT_EQ(chime.commands(), Strings{"Close"});
  EXPECT_TRUE(r.sim.sound_log.empty());

  while (r.clock->NowHMS != "14:00:00") r.tick();
  EXPECT_EQ(r.sim.sound_log, (Strings{"open ringbegin.wav", "play ringbegin.wav"}));
  // Later flash ticks do not ring again.
  while (r.clock->NowHMS != "14:00:20") r.tick();
  EXPECT_EQ(r.sim.sound_log.size(), 2u);
  while (r.clock->NowHMS != "14:00:21") r.tick();
  EXPECT_EQ(r.sim.sound_log, (Strings{"open ringbegin.wav", "play ringbegin.wav", "stop ringbegin.wav"}));
  EXPECT_EQ(chime.commands(), (Strings{"Close", "Open", "Play", "Close"}));
  EXPECT_FALSE(chime.is_open());

  // The next hour rings again.
  r.sim.set_wall_clock(14, 59, 59, 900);
  while (r.clock->NowHMS != "15:00:21") r.tick();
  EXPECT_EQ(chime.commands(), (Strings{"Close", "Open", "Play", "Close", "Open", "Play", "Close"}));
  EXPECT_EQ(r.sim.sound_log.size(), 6u);
}

TEST(ReminderSound, NoFileOrNoAudioDeviceLeavesTheClockSilentAndWorking) {
  for (int missing_file = 0; missing_file < 2; ++missing_file) {
    SCOPED_TRACE(missing_file ? "no chime file" : "no audio device");
    Rig r;
    if (missing_file) {
      r.sim.remove_file(r.sim.program_folder() + "/ringbegin.wav");
    } else {
      r.sim.audio_available = false;
    }
    r.open_at(14, 0, 0);
    ASSERT_TRUE(r.finish_fly_in());
    std::string before = r.look();
    r.tick();
    EXPECT_NE(r.look(), before);  // still flashing
    while (r.clock->NowHMS != "14:00:21") r.tick();
    EXPECT_EQ(r.look(), "-D");
    EXPECT_TRUE(r.sim.sound_log.empty());
    EXPECT_TRUE(r.sim.message_boxes.empty());
    EXPECT_TRUE(r.sim.unhandled_errors().empty());
  }
}

TEST(ReminderSound, TheDeviceTakesWaveAudioAndTheUsualCommands) {
  struct Case {
    const char* what;
    std::string device, file;
    Strings commands;
    Strings log;
  };
  const std::string dir = "/opt/chalkwise";
  const Case cases[] = {
      {"open, play, close", "waveaudio", "ringbegin.wav", {"Open", "Play", "Close"},
       {"open ringbegin.wav", "play ringbegin.wav", "stop ringbegin.wav"}},
      {"play opens first; any case", "WaveAudio", "ringbegin.wav", {"play", "STOP", "close"},
       {"open ringbegin.wav", "play ringbegin.wav", "stop ringbegin.wav", "stop ringbegin.wav"}},
      {"close with nothing open", "waveaudio", "ringbegin.wav", {"Close", "Close"}, {}},
      {"another device type stays silent", "sequencer", "ringbegin.wav", {"Open", "Play", "Close"}, {}},
      {"no file name", "waveaudio", "", {"Play"}, {}},
      {"a full path is used as it is", "waveaudio", "/srv/bell.wav", {"Play"},
       {"open bell.wav", "play bell.wav"}},
      {"unknown commands are ignored", "waveaudio", "ringbegin.wav", {"Eject", "Record"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.sim.add_file("/srv/bell.wav");
    {
      reminder::Chime chime(r.session);
      chime.DeviceType(c.device);
      chime.FileName(c.file);
      for (const auto& cmd : c.commands) chime.Command(cmd);
      EXPECT_EQ(chime.commands(), c.commands);
    }
    // Closing happens at the latest when the device goes away.
    Strings log = r.sim.sound_log;
    if (c.file == "/srv/bell.wav") {
      EXPECT_EQ(log, (Strings{"open bell.wav", "play bell.wav", "stop bell.wav"}));
    } else {
      EXPECT_EQ(log, c.log);
    }
  }
}

}  // namespace
}  // namespace reminder_test
