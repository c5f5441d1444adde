#pragma once

#include "tq_desktop_rig/programs.hpp"
#include "tq_desktop_rig/sound.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {

/// A PulseAudio server of its own, which this process and its children use while it lives. It needs no other piece of
/// the rig. Its default devices are "microphone" ("Virtual Microphone", mono) and "speakers" (stereo), at 48 kHz.
class SoundServer {
 public:
  SoundServer();

  /// Both take as long as the sound does. Only what is already recording hears it.
  void speak(const Sound& sound, const std::string& microphone = "microphone") const;
  void play(const Sound& sound, const std::string& speakers = "speakers") const;

  /// Plays silence into the microphone while the result lives, so that the server keeps its clock running, as a real
  /// microphone's runs. Else the server sleeps while nothing plays, and a new recording's first block may wait up to
  /// 50 ms for it to wake, which swamps what a benchmark measures.
  Process keep_clocked(const std::string& microphone = "microphone") const;

  void add_microphone(const std::string& id, const std::string& name);
  void add_speakers(const std::string& id);
  void unplug(const std::string& id);

  /// How many streams are recording.
  std::size_t recordings() const;
  /// Of the first channel, as the desktop's slider shows it.
  int volume_percent(const std::string& speakers = "speakers") const;

  /// For all else: `pactl({"set-source-mute", "microphone", "1"})`.
  std::string pactl(std::vector<std::string> arguments) const;

  void freeze() const;
  void crash() const;

 private:
  tq_test::TempDir folder_;
  tq_test::ScopedVariable address_;
  Process server_;
  std::map<std::string, std::string> module_of_device_;
};

}  // namespace tq_desktop_rig
