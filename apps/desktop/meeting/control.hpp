#pragma once

#include <array>
#include <stop_token>
#include <utility>

namespace tq_desktop::meeting {

/// What is asked of a recording. Each value asks for all that those before it do, and none can be taken back.
enum class Control {
  Stop,
  StopWithoutSummary,
  /// Don't wait for the speech engine either.
  StopTranscribing,
  /// Keep nothing.
  Cancel,
};

/// Steers one recording. Safe from any thread.
class SessionControl {
 public:
  void request(Control value) {
    // From the top, so that whoever wakes sees all that was asked.
    for (int level = std::to_underlying(value); level >= 0; --level) levels_[level].request_stop();
  }

  bool has_reached(Control value) const { return when(value).stop_requested(); }
  std::stop_token when(Control value) const { return levels_[std::to_underlying(value)].get_token(); }

 private:
  std::array<std::stop_source, std::to_underlying(Control::Cancel) + 1> levels_;
};

}  // namespace tq_desktop::meeting
