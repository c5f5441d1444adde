#pragma once

#include <vector>

#include "tq_base/guarded.hpp"
#include "tq_mcp/tool_calls.hpp"

namespace tq_mcp {

struct PendingEntry {
  PendingToolApproval approval;
  /// As it was when the arguments were checked against it.
  tq_base::Json input_schema;
};

/// Whoever takes an entry out is the only one to resolve it.
class ApprovalQueue {
 public:
  /// Refuses when full; nothing is evicted.
  McpResult<void> add(PendingEntry entry);
  McpResult<PendingEntry> take(tq_base::Uuid request_id);
  std::vector<PendingToolApproval> take_all_for(std::string_view server);
  std::vector<PendingToolApproval> oldest_first() const;

 private:
  tq_base::Guarded<std::vector<PendingEntry>> entries_;
};

}  // namespace tq_mcp
