#pragma once

#include "testing/core_rig.hpp"

namespace tq_desktop {

/// The kinds of request that leave the machine, each made through the core as a user's action makes it, against a
/// service at `base`. Each gives what the user is told at its end: the error's text, or "(no error)".
class OutboundRequests {
 public:
  /// The bytes that a download expects, and passes its check with.
  static constexpr std::string_view kWeights = "weights of a model";

  explicit OutboundRequests(CoreRig& rig) : rig_(rig) {}

  std::string rewrite(const tq_base::Url& base);
  std::string transcribe(const tq_base::Url& base);
  std::string download(const tq_base::Url& base);
  /// A dictation rewritten by `script`, run as the command-line assistant.
  std::string ask_the_assistant(std::string_view script);

  /// Through the command that the Hub sends.
  void switch_hollin_mode_on();
  /// Behind the core's back, for the next request.
  void switch_hollin_mode_off();

  /// Where the assistant's script lies.
  const tq_test::TempDir folder;

 private:
  void select_model(const std::string& id);
  std::string dictate();

  CoreRig& rig_;
};

}  // namespace tq_desktop
