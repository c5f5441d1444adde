#include <format>
#include <thread>

#include "tq_e2e/user_desktop.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeToSettle = 5s;
/// The web view collects the garbage of loading about 15 s later. Its timers after that are rare, hence the long span.
constexpr auto kTimeToFallIdle = 20s;
constexpr auto kIdleSpan = 40s;

double proportional_mb(int group) {
  double kilobytes = 0;
  for (const int pid : processes_of(group)) {
    const std::string facts = tq_base::read_file(std::format("/proc/{}/smaps_rollup", pid)).value_or("");
    if (const auto at = facts.find("\nPss:"); at != std::string::npos) kilobytes += std::stod(facts.substr(at + 5));
  }
  return kilobytes / 1024;
}

double cpu_seconds(int group) {
  double seconds = 0;
  for (const int pid : processes_of(group)) {
    clockid_t clock{};
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &used) == 0) {
      seconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }
  }
  return seconds;
}

void await_colour(const UserDesktop& desktop, int x, int y, const std::function<bool(std::uint32_t)>& is_right) {
  if (!tq_test::eventually([&] { return is_right(desktop.screen.pixel(x, y)); })) tq_test::abandon("nothing appeared");
}

TQ_BENCHMARK(StartToUsableHub) {
  const UserDesktop desktop;
  const double bare = tq_test::median_ms(3, [&] {
    const auto page = tq_desktop_rig::start({.program = TQ_BARE_PAGE});
    await_colour(desktop, 640, 400, [](std::uint32_t rgb) { return rgb == 0x00FF00; });
  });
  const double hub = tq_test::median_ms(3, [&] {
    // As a user starts it.
    const Program quelvo({}, {}, launcher());
    // A card, or a tile on one: they are drawn only once the core has answered.
    await_colour(desktop, 400, 505, [](std::uint32_t rgb) { return rgb == 0x141416 || rgb == 0x0F0F12; });
  });
  return {.what = "Start to the Hub's overview, against a bare page",
          .figure = hub,
          .reference = bare,
          .target = tq_test::at_most_beyond_reference(500)};
}

TQ_BENCHMARK(MemoryInTheTray) {
  const UserDesktop desktop;
  const auto settled_mb = [](int group) {
    std::this_thread::sleep_for(kTimeToSettle);
    return proportional_mb(group);
  };
  const double bare = settled_mb(tq_desktop_rig::start({.program = TQ_BARE_PAGE, .arguments = {"--hidden"}})->pid());
  return {.what = "Memory hidden in the tray, all processes, against a bare page",
          .figure = settled_mb(Program({"--autostart"}).pid()),
          .reference = bare,
          .unit = "MB",
          .target = tq_test::at_most_beyond_reference(80)};
}

TQ_BENCHMARK(ProcessorInTheTray) {
  const UserDesktop desktop;
  const Program quelvo({"--autostart"});
  std::this_thread::sleep_for(kTimeToFallIdle);
  const double before = cpu_seconds(quelvo.pid());
  std::this_thread::sleep_for(kIdleSpan);
  return {.what = "Share of one core hidden in the tray, all processes",
          .figure = 100 * (cpu_seconds(quelvo.pid()) - before) / kIdleSpan.count(),
          .unit = "%",
          .target = tq_test::at_most(0.1)};
}

}  // namespace
}  // namespace tq_e2e
