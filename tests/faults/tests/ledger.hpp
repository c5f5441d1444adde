#pragma once

#include <map>
#include <set>

#include "driver.hpp"

namespace tq_faults {

/// Gives a core things to store, and remembers which of them it acknowledged.
class Ledger {
 public:
  enum class Kind { Dictation, Setting, Key, Term, Meeting };
  static constexpr Kind kKinds[] = {Kind::Dictation, Kind::Setting, Kind::Key, Kind::Term, Kind::Meeting};

  /// Keeps one write of each kind in flight, and kills the core in their midst.
  void write_until_killed(Driver& core, std::chrono::microseconds lifetime);
  /// One write of each kind. Gives the errors.
  std::vector<std::string> write_once(Driver& core);

  /// The core answers, its audit chain verifies and has not shrunk, and the setting is no older than acknowledged.
  void expect_sound(Driver& core);
  /// Opens the data, with no core running, and looks for each acknowledged write.
  void expect_nothing_lost(const std::filesystem::path& data_dir) const;

 private:
  void send(Driver& core, Kind kind);
  Kind note(const Json& answer);

  std::uint64_t serial_ = 0;
  std::uint64_t audit_events_ = 0;
  std::map<Kind, std::set<std::uint64_t>> acknowledged_;
};

}  // namespace tq_faults
