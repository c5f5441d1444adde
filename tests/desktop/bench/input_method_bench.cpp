#include <algorithm>
#include <chrono>
#include <format>
#include <vector>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/browser_page.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/input_method.hpp"
#include "tq_desktop_rig/qt_save_dialog.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_desktop_rig/wayland_figures.hpp"
#include "tq_native/tq_mac.h"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

// Committing text through an input method of the seat, against the program's own path into the same field, in turns.
// The program does not insert this way; the figures are kept beside the reasons in ARCHITECTURE.md.
namespace tq_desktop_rig {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 10;

double median(std::vector<double> samples) {
  std::ranges::nth_element(samples, samples.begin() + samples.size() / 2);
  return samples[samples.size() / 2];
}

template <typename Field>
double ms_until_inserted(Field& field, const std::function<void()>& insert, const std::string& text) {
  const auto start = Clock::now();
  insert();
  if (const auto arrived = field.await_text(text); arrived != text) {
    tq_test::abandon(std::format("{} characters arrived of {}", arrived.size(), text.size()));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The focused field's text as accessibility tells it, for an application that tells it no other way. It tells only
/// the end of a long text, which is enough for an insertion made at once.
struct AccessibleField {
  static constexpr std::size_t kTold = 250;

  std::string await_text(std::string_view expected) {
    const std::string_view end = expected.substr(expected.size() - std::min(expected.size(), kTold));
    std::string text;
    (void)tq_test::eventually([&] {
      char* context = tq_mac_get_context(kTold, 0, false);
      const auto snapshot = tq_test::json(context ? context : "{}");
      tq_mac_free_string(context);
      text = snapshot["context_before"].as_string().value_or("");
      return text == end;
    });
    return text == end ? std::string(expected) : text;
  }
};

constexpr int kPasted = 1, kInserted = 0;

/// Each run starts from an empty field, since a browser's page tells only so much of its text. `existing` is the
/// answer of the program's own path for this field.
template <typename Field>
tq_test::Measurement commit_against_existing(Compositor& compositor, InputMethod& method, Field& field,
                                             int existing = kPasted) {
  if (!method.await_active()) tq_test::abandon("the field did not ask the input method for input");
  const std::string text(1000, 'b');
  const auto insert = [&] {
    if (tq_mac_inject_text(text.c_str(), true) != existing) tq_test::abandon("the text took another path");
  };
  std::vector<double> committed, by_existing;
  for (int run = 0; run < kRuns; ++run) {
    compositor.tap({"Control_L", "a"});
    compositor.tap({"BackSpace"});
    if (field.await_text("") != "") tq_test::abandon("the field was not emptied");
    if (run % 2 == 0) {
      committed.push_back(ms_until_inserted(field, [&] { method.commit(text); }, text));
    } else {
      by_existing.push_back(ms_until_inserted(field, insert, text));
    }
  }
  return {.figure = median(committed), .reference = median(by_existing)};
}

tq_test::Measurement on_wayland(const std::function<tq_test::Measurement(Compositor&, InputMethod&)>& measure) {
  const SessionBus bus;
  Compositor compositor;
  InputMethod method;
  if (!method.has_seat()) tq_test::abandon("another input method holds the seat");
  tq_test::Measurement measured;
  with_linux_backend([&] { measured = measure(compositor, method); });
  return measured;
}

tq_test::Measurement row(const std::string& benchmark, const std::string& what) {
  const auto measured = wayland_measurement(benchmark);
  return {.what = what,
          .figure = measured.figure,
          .reference = measured.reference,
          .target = tq_test::at_most_times_reference(1.3)};
}

TQ_BENCHMARK(InputMethodGtk) {
  if (measuring_on_wayland()) {
    return on_wayland([](Compositor& compositor, InputMethod& method) {
      TargetApp editor({.accessible = false});
      return commit_against_existing(compositor, method, editor);
    });
  }
  return row("InputMethodGtk", "Committing 1,000 characters by input method, GTK 3 on Wayland (paste reference)");
}

TQ_BENCHMARK(InputMethodChromium) {
  if (measuring_on_wayland()) {
    return on_wayland([](Compositor& compositor, InputMethod& method) {
      BrowserPage page;
      return commit_against_existing(compositor, method, page);
    });
  }
  return row("InputMethodChromium",
             "Committing 1,000 characters by input method, Chromium on Wayland (paste reference)");
}

TQ_BENCHMARK(InputMethodQt) {
  if (measuring_on_wayland()) {
    return on_wayland([](Compositor& compositor, InputMethod& method) {
      QtSaveDialog dialog;
      AccessibleField field;
      const auto measured = commit_against_existing(compositor, method, field, kInserted);
      // The last run's whole text, which accessibility told only the end of.
      if (dialog.save(compositor) != std::string(1000, 'b')) tq_test::abandon("the dialog's field lost text");
      return measured;
    });
  }
  return row("InputMethodQt",
             "Committing 1,000 characters by input method, Qt 6 on Wayland (accessibility insertion reference)");
}

}  // namespace
}  // namespace tq_desktop_rig
