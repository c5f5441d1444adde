#include <algorithm>
#include <csignal>
#include <future>

#include "testing/outbound_requests.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/mute_listener.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Request = std::string (OutboundRequests::*)(const tq_base::Url&);

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void expect_refused(const std::string& told) {
  if (!told.contains("Hollin Mode")) tq_test::abandon("the request was not refused: " + told);
}

/// From the command that switches Hollin Mode on to the end of a request whose service had stopped answering.
double switch_to_end_ms(OutboundRequests& requests, Request request) {
  const tq_test::MuteListener hanging;
  auto told = std::async(std::launch::async, [&] { return (requests.*request)(hanging.url()); });
  if (!hanging.wait_for_request()) tq_test::abandon("the request never reached its service: " + told.get());
  const auto switched = Clock::now();
  requests.switch_hollin_mode_on();
  if (!hanging.wait_until_all_closed(60s)) tq_test::abandon("the connection stayed open");
  expect_refused(told.get());
  const double took = ms_since(switched);
  requests.switch_hollin_mode_off();
  return took;
}

/// The same for an assistant that never answers.
double switch_to_assistant_end_ms(OutboundRequests& requests) {
  const auto pid_file = requests.folder / "claude.pid";
  std::filesystem::remove(pid_file);
  auto told = std::async(std::launch::async, [&] {
    return requests.ask_the_assistant("echo $$ > \"$0.pid.new\"; mv \"$0.pid.new\" \"$0.pid\"; exec sleep 1000");
  });
  if (!tq_test::eventually([&] { return std::filesystem::exists(pid_file); })) tq_test::abandon("no assistant ran");
  const pid_t assistant = std::stoi(tq_test::must(tq_base::read_file(pid_file)));
  const auto switched = Clock::now();
  requests.switch_hollin_mode_on();
  expect_refused(told.get());
  const double took = ms_since(switched);
  if (::kill(assistant, 0) == 0) tq_test::abandon("the assistant is still running");
  requests.switch_hollin_mode_off();
  return took;
}

double median_of_nine(const std::function<double()>& measure) {
  std::vector<double> runs;
  for (int run = 0; run < 9; ++run) runs.push_back(measure());
  std::ranges::nth_element(runs, runs.begin() + 4);
  return runs[4];
}

tq_test::Measurement row(std::string what, const std::function<double(OutboundRequests&)>& measure) {
  CoreRig rig;
  OutboundRequests requests(rig);
  return {.what = "Hollin Mode switched on to the end of " + std::move(what),
          .figure = median_of_nine([&] { return measure(requests); }),
          .target = tq_test::at_most(500)};
}

TQ_BENCHMARK(HollinSwitchEndsAStalledRewrite) {
  return row("a stalled cloud rewrite",
             [](auto& requests) { return switch_to_end_ms(requests, &OutboundRequests::rewrite); });
}

TQ_BENCHMARK(HollinSwitchEndsAStalledTranscription) {
  return row("a stalled cloud transcription",
             [](auto& requests) { return switch_to_end_ms(requests, &OutboundRequests::transcribe); });
}

TQ_BENCHMARK(HollinSwitchEndsAStalledDownload) {
  return row("a stalled model download",
             [](auto& requests) { return switch_to_end_ms(requests, &OutboundRequests::download); });
}

TQ_BENCHMARK(HollinSwitchEndsASilentAssistant) {
  return row("a command-line assistant that never answers", switch_to_assistant_end_ms);
}

}  // namespace
}  // namespace tq_desktop
