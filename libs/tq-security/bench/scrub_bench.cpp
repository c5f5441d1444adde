#include "tq_security/pii.hpp"
#include "tq_test/bench.hpp"

namespace {

constexpr std::size_t kMegabyte = 1'000'000;

double scrub_ms(std::string_view piece, std::size_t megabytes) {
  std::string text;
  while (text.size() < megabytes * kMegabyte) text += piece;
  return tq_test::median_ms(5, [&] { tq_security::scrub_text(text, {.scrub_emails = true}); });
}

/// Quadratic work would take ten times the reference.
tq_test::Measurement hostile(const std::string& piece) {
  return {.what = "Scrubbing 10 MB of \"" + piece + "\", against 10 x 1 MB",
          .figure = scrub_ms(piece, 10),
          .reference = 10 * scrub_ms(piece, 1),
          .target = tq_test::at_most_times_reference(2)};
}

}  // namespace

TQ_BENCHMARK(ScrubProse) {
  constexpr std::string_view kProse =
      "Thanks for the notes, Zoë. The budget grew by 12 percent in 2026, so ask bea@example.org before 4:30 whether "
      "the sketches should go to the board. After that we can settle the second half of the schedule.\n";
  return {.what = "Scrubbing prose",
          .figure = 10 / (scrub_ms(kProse, 10) / 1000),
          .unit = "MB/s",
          .target = tq_test::at_least(50)};
}

TQ_BENCHMARK(ScrubDigits) { return hostile("1234567890"); }
TQ_BENCHMARK(ScrubSpacedDigits) { return hostile("1 "); }
TQ_BENCHMARK(ScrubKeyOpeners) { return hostile("-----BEGIN "); }
TQ_BENCHMARK(ScrubAtSigns) { return hostile("a@"); }
