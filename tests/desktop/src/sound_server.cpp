#include "tq_desktop_rig/sound_server.hpp"

#include <csignal>
#include <cstring>
#include <format>
#include <optional>

#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

constexpr std::uint32_t kDeviceRate = 48000;

/// At the devices' rate, resampled finely, as a microphone records: the sound server's own resampler is a coarse one,
/// after which Whisper small writes some forms otherwise than on the sound itself.
Sound at_device_rate(const Sound& sound) {
  const std::string_view raw(reinterpret_cast<const char*>(sound.samples.data()), sound.samples.size() * sizeof(float));
  const std::string bytes = run("sox",
                                {"-t", "f32", "-r", std::to_string(sound.sample_rate), "-c", "1", "-", "-t", "f32",
                                 "-r", std::to_string(kDeviceRate), "-c", "1", "-", "rate", "-v"},
                                raw);
  Sound resampled{.samples = std::vector<float>(bytes.size() / sizeof(float)), .sample_rate = kDeviceRate};
  std::memcpy(resampled.samples.data(), bytes.data(), resampled.samples.size() * sizeof(float));
  return resampled;
}

/// A microphone hears what is played into this sink.
std::string feed_of(const std::string& microphone) { return microphone + "-feed"; }

// Without `norewinds` the first samples come after 1.6 s.
std::vector<std::string> null_sink(const std::string& id, int channels) {
  return {"load-module", "module-null-sink",
          std::format("sink_name={} channels={} rate=48000 format=float32le norewinds=1", id, channels)};
}

}  // namespace

SoundServer::SoundServer() : address_("PULSE_SERVER", "unix:" + (folder_ / "socket").string()) {
  const std::string home = folder_.path();
  server_ = start({.program = "pulseaudio",
                   .arguments = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                                 "--high-priority=no", "--disable-shm=yes", "-L",
                                 "module-native-protocol-unix auth-anonymous=1 socket=" + home + "/socket"},
                   .environment = {{"HOME", home}, {"XDG_RUNTIME_DIR", home}, {"DBUS_SESSION_BUS_ADDRESS", "unix:"}}});
  if (!tq_test::eventually([] { return try_run("pactl", {"info"}).has_value(); })) {
    tq_test::abandon("the sound server did not start");
  }
  add_speakers("speakers");
  add_microphone("microphone", "Virtual Microphone");
  pactl({"set-default-sink", "speakers"});
  pactl({"set-default-source", "microphone"});
}

void SoundServer::speak(const Sound& sound, const std::string& microphone) const { play(sound, feed_of(microphone)); }

void SoundServer::play(const Sound& given, const std::string& speakers) const {
  std::optional<Sound> resampled;
  if (given.sample_rate != kDeviceRate) resampled = at_device_rate(given);
  const Sound& sound = resampled ? *resampled : given;
  // It plays in real time, so a long take needs its own length besides the usual patience.
  const auto length = std::chrono::milliseconds(sound.samples.size() * 1000 / sound.sample_rate);
  const auto played = tq_base::run_process(
      {.program = "pacat",
       .arguments = {"--playback", "--raw", "--format=float32le", "--channels=1",
                     std::format("--rate={}", sound.sample_rate), "--device=" + speakers}},
      {.input = {reinterpret_cast<const char*>(sound.samples.data()), sound.samples.size() * sizeof(float)},
       .limit = tq_base::WaitLimit::within(length + std::chrono::seconds(90))});
  if (!played) tq_test::abandon("pacat did not run to its end: " + played.error().cause.message());
  if (!played->status.success()) tq_test::abandon("pacat: " + played->status.to_string() + ": " + played->errors);
}

Process SoundServer::keep_clocked(const std::string& microphone) const {
  return start({.program = "pacat",
                .arguments = {"--playback", "--raw", "--format=float32le", "--channels=1", "--rate=48000",
                              "--latency-msec=10", "--device=" + feed_of(microphone), "/dev/zero"}});
}

void SoundServer::add_microphone(const std::string& id, const std::string& name) {
  pactl(null_sink(feed_of(id), 1));
  module_of_device_[id] = tq_base::trim(
      pactl({"load-module", "module-remap-source",
             std::format(R"(source_name={} master={}.monitor source_properties='device.description="{}"')", id,
                         feed_of(id), name)}));
}

void SoundServer::add_speakers(const std::string& id) {
  module_of_device_[id] = tq_base::trim(pactl(null_sink(id, 2)));
}

void SoundServer::unplug(const std::string& id) { pactl({"unload-module", module_of_device_.at(id)}); }

std::size_t SoundServer::recordings() const {
  // Each virtual microphone records its feed too, but through another driver.
  const auto list = pactl({"list", "short", "source-outputs"});
  return std::ranges::count_if(tq_base::split_lines(list), [](auto line) { return line.contains("protocol-native"); });
}

int SoundServer::volume_percent(const std::string& speakers) const {
  const auto text = pactl({"get-sink-volume", speakers});
  return std::stoi(text.substr(text.find('/') + 1));
}

std::string SoundServer::pactl(std::vector<std::string> arguments) const { return run("pactl", std::move(arguments)); }

void SoundServer::freeze() const { server_->send_signal(SIGSTOP); }

void SoundServer::crash() const { server_->kill(); }

}  // namespace tq_desktop_rig
