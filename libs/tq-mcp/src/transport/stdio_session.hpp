#pragma once

#include <array>
#include <memory>
#include <thread>

#include "tq_base/guarded.hpp"
#include "tq_base/json.hpp"
#include "tq_base/process.hpp"
#include "tq_mcp/error.hpp"
#include "transport/stderr_tail.hpp"

namespace tq_mcp {

/// One running server process, spoken to in lines of JSON, by one thread at a time. Destroying it kills the process.
/// A deadline that passes gives a `Timeout` without a text.
class StdioSession {
 public:
  /// `redactor` must outlive the session.
  StdioSession(std::unique_ptr<tq_base::ChildProcess> child, const Redactor& redactor);

  McpResult<void> initialize(const tq_base::WaitLimit& limit);
  McpResult<tq_base::Json> request(std::string_view method, const std::optional<tq_base::Json>& params,
                                   const tq_base::WaitLimit& limit);

  /// False when the process has ended, or was left with half a message.
  bool is_usable() const;
  /// Lets the process end by itself, or else kills it. Gives the end of its standard error.
  std::string shutdown();

 private:
  McpResult<void> send(const tq_base::Json& message, const tq_base::WaitLimit& limit);
  McpResult<std::string> read_line(const tq_base::WaitLimit& limit);
  void collect_errors(const tq_base::WaitLimit& limit);

  const std::unique_ptr<tq_base::ChildProcess> child_;
  const Redactor& redactor_;
  std::uint64_t next_id_ = 1;
  bool write_failed_ = false;

  std::array<char, 64 * 1024> block_;
  /// The end of `block_` that no line has taken yet.
  std::string_view unread_;
  std::string line_;

  tq_base::Guarded<StderrTail> tail_;
  std::jthread error_reader_;
};

}  // namespace tq_mcp
