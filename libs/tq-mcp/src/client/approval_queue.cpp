#include "client/approval_queue.hpp"

#include <algorithm>
#include <format>
#include <tuple>

namespace tq_mcp {

constexpr std::size_t kCapacity = 64;

McpResult<void> ApprovalQueue::add(PendingEntry entry) {
  const auto entries = entries_.lock();
  if (entries->size() >= kCapacity) {
    return fail(
        McpError::ConfirmationRequired,
        std::format("{} tool requests are already waiting for approval; approve or deny some first", kCapacity));
  }
  entries->push_back(std::move(entry));
  return {};
}

McpResult<PendingEntry> ApprovalQueue::take(tq_base::Uuid request_id) {
  const auto entries = entries_.lock();
  const auto found =
      std::ranges::find(*entries, request_id, [](const PendingEntry& entry) { return entry.approval.request_id; });
  if (found == entries->end()) {
    return fail(McpError::NotFound, std::format("no pending approval request '{}'", request_id.to_string()));
  }
  PendingEntry taken = std::move(*found);
  entries->erase(found);
  return taken;
}

std::vector<PendingToolApproval> ApprovalQueue::take_all_for(std::string_view server) {
  const auto is_for_server = [&](const PendingEntry& entry) { return entry.approval.server == server; };
  std::vector<PendingToolApproval> taken;
  const auto entries = entries_.lock();
  for (const PendingEntry& entry : *entries) {
    if (is_for_server(entry)) taken.push_back(entry.approval);
  }
  std::erase_if(*entries, is_for_server);
  return taken;
}

std::vector<PendingToolApproval> ApprovalQueue::oldest_first() const {
  std::vector<PendingToolApproval> approvals;
  for (const auto entries = entries_.lock(); const PendingEntry& entry : *entries) approvals.push_back(entry.approval);
  std::ranges::sort(approvals, {},
                    [](const auto& approval) { return std::tie(approval.created_at, approval.request_id); });
  return approvals;
}

}  // namespace tq_mcp
