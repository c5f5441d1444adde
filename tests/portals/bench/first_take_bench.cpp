#include <algorithm>
#include <format>
#include <iostream>
#include <sstream>
#include <thread>

#include "portal/remote_desktop.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/files.hpp"
#include "tq_base/log.hpp"
#include "tq_base/process.hpp"
#include "tq_desktop_rig/sound_server.hpp"
#include "tq_e2e/program.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"

// The first dictation after each start of Quelvo on GNOME and KDE, beside as many busy loops as the cores that the
// desktop, its portals and Quelvo share, and on idle cores in the same run.
namespace tq_portal_rig {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kInNamespace = "QUELVO_BENCH_IN_PID_NAMESPACE";
constexpr std::string_view kFigures = "first-take figures ";
constexpr int kRounds = 3;
constexpr unsigned kControl = 29, kShift = 42, kSpace = 57;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> figures) {
  std::ranges::sort(figures);
  return figures[figures.size() / 2];
}

/// A take as people hold the key: a little before the first word and after the last.
tq_desktop_rig::Sound held_take(const tq_test::Recording& recording) {
  tq_desktop_rig::Sound voice{.samples = std::vector<float>(16'000 / 4)};
  voice.samples.append_range(recording.samples);
  voice.samples.resize(voice.samples.size() + 16'000 * 4 / 10);
  return voice;
}

/// Until the program's own processor time stops growing, as it does once it has started and bound the hotkey.
void await_settled(int pid) {
  const auto used = [pid] {
    const std::string stat = tq_base::read_file(std::format("/proc/{}/stat", pid)).value_or("");
    const auto fields = stat.substr(std::min(stat.size(), stat.rfind(')') + 2));
    std::istringstream read(fields);
    std::string field;
    long long ticks = 0;
    for (int index = 0; read >> field && index <= 12; ++index) {
      if (index >= 11) ticks += std::stoll(field);
    }
    return ticks;
  };
  for (long long before = -1, now = used(); now != before; before = now, now = used()) std::this_thread::sleep_for(1s);
}

struct FirstTakes {
  std::vector<double> busy, idle;
};

/// Each take in a new Quelvo, which has not heard the microphone yet; busy and idle take turns, and so which goes
/// first.
FirstTakes first_takes(Compositor compositor) {
  const bool gnome = compositor == Compositor::Gnome;
  PortalDesktop desktop(
      compositor,
      {.shortcuts = {{"dictation-CTRL-SHIFT-space", gnome ? "<Control><Shift>space" : "Ctrl+Shift+Space"}}});
  const auto token_file = tq_platform::portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  tq_desktop_rig::SoundServer sound;
  const tq_desktop_rig::Process clock = sound.keep_clocked();
  const auto& recordings = tq_test::real_recordings();
  FirstTakes takes;
  for (int run = 0; run < 2 * kRounds; ++run) {
    const bool busy = (run % 2 == 0) == (run / 2 % 2 == 0);
    tq_test::must(tq_base::replace_file(token_file, desktop.allow_remote_desktop(std::format("take{}", run))));
    const tq_e2e::Program quelvo({"--autostart"});
    if (!tq_test::eventually([&] { return !desktop.back_end_session_owners().empty(); }))
      tq_test::abandon("Quelvo opened no session with the portals:\n" + quelvo.errors());
    await_settled(quelvo.pid());
    WaylandEditor editor;
    std::optional<tq_test::BusyCores> loops;
    if (busy) loops.emplace();
    const auto take = held_take(recordings[static_cast<std::size_t>(run) % recordings.size()]);
    desktop.press({kControl, kShift, kSpace});
    tq_e2e::await_open_microphone(sound);
    sound.speak(take);
    desktop.release({kSpace, kShift, kControl});
    const auto released = Clock::now();
    while (editor.text().empty() && ms_since(released) < 30'000) std::this_thread::sleep_for(5ms);
    const double waited = ms_since(released);
    (busy ? takes.busy : takes.idle).push_back(waited);
    tq_base::log::error("bench", std::format("{} {}: release to text {:.0f} ms, \"{}\"", gnome ? "GNOME" : "KDE",
                                             busy ? "busy" : "idle", waited, editor.text()));
  }
  return takes;
}

/// The portals know a caller by its process id, so the desktop runs in a pid namespace of its own: this program again,
/// in a child that measures only `benchmark`.
FirstTakes measured_apart(const std::string& benchmark) {
  const auto result =
      tq_base::run_process({.program = "unshare",
                            .arguments = {"--pid", "--fork", "--kill-child", "--mount", "--mount-proc",
                                          tq_base::executable_path(), "--benchmark_filter=^" + benchmark + "/"},
                            .environment = {{kInNamespace, "1"}, {"QUELVO_BENCH_TABLE", std::nullopt}},
                            .errors = tq_base::Redirect::Inherit},
                           {.limit = tq_base::WaitLimit::within(std::chrono::minutes(15))});
  if (!result || !result->status.success())
    tq_test::abandon("the measure on the desktop failed" + (result ? "" : ": " + result.error().cause.message()));
  const auto at = result->output.find(kFigures);
  if (at == std::string::npos) tq_test::abandon("the measure on the desktop gave no figures: " + result->output);
  FirstTakes takes;
  std::istringstream figures(result->output.substr(at + kFigures.size()));
  for (int index = 0; index < 2 * kRounds; ++index) {
    double figure = 0;
    figures >> figure;
    (index < kRounds ? takes.busy : takes.idle).push_back(figure);
  }
  return takes;
}

tq_test::Measurement first_take_beside_busy_loops(Compositor compositor, const std::string& benchmark) {
  if (tq_base::environment_variable(kInNamespace) == "1") {
    const FirstTakes takes = first_takes(compositor);
    std::string printed(kFigures);
    for (const auto& figures : {takes.busy, takes.idle})
      for (const double figure : figures) printed += std::format("{} ", figure);
    std::cout << printed << std::endl;
    return {.figure = median(takes.busy)};
  }
  const FirstTakes takes = measured_apart(benchmark);
  return {.what = std::format("Release to text, first take of a start on {}, recogniser, beside busy loops",
                              compositor == Compositor::Gnome ? "GNOME" : "KDE"),
          .figure = median(takes.busy),
          .reference = median(takes.idle),
          .target = tq_test::at_most(500)};
}

TQ_BENCHMARK(GnomeFirstTakeBesideBusyLoops) {
  return first_take_beside_busy_loops(Compositor::Gnome, "GnomeFirstTakeBesideBusyLoops");
}

TQ_BENCHMARK(KdeFirstTakeBesideBusyLoops) {
  return first_take_beside_busy_loops(Compositor::Kde, "KdeFirstTakeBesideBusyLoops");
}

}  // namespace
}  // namespace tq_portal_rig
