#include <algorithm>
#include <format>

#include "service/scrub.hpp"
#include "tq_mcp/jsonrpc.hpp"
#include "tq_mcp/server/service.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;

constexpr const char* kMimeType = "application/json";
constexpr std::size_t kRecentHistoryLimit = 25;

template <class Record>
McpResult<Json> scrubbed_list(McpResult<std::vector<Record>> records, void (*scrub)(Record&, const ScrubOptions&),
                              const ScrubOptions& options) {
  if (!records) return std::unexpected(records.error());
  for (Record& record : *records) scrub(record, options);
  return tq_base::to_json(*records);
}

McpResult<Json> read_notes(const McpServerStore& store, const ScrubOptions& options) {
  return scrubbed_list(store.list_notes(), scrub_session, options);
}

McpResult<Json> read_dictionary(const McpServerStore& store, const ScrubOptions&) {
  TQ_TRY(const auto entries, store.list_dictionary());
  return tq_base::to_json(entries);
}

McpResult<Json> read_snippets(const McpServerStore& store, const ScrubOptions& options) {
  return scrubbed_list(store.list_snippets(), scrub_snippet, options);
}

McpResult<Json> read_recent_history(const McpServerStore& store, const ScrubOptions& options) {
  return scrubbed_list(store.list_recent_history(kRecentHistoryLimit), scrub_dictation, options);
}

struct ResourceRoute {
  const char* uri;
  const char* name;
  const char* title;
  const char* description;
  McpResult<Json> (*read)(const McpServerStore&, const ScrubOptions&);
};

constexpr ResourceRoute kResources[] = {
    {"tq://notes", "notes", "Meeting Notes",
     "Saved meeting sessions with transcript segments, summaries, and action items (secrets redacted; limited to the "
     "retention window)",
     read_notes},
    {"tq://dictionary", "dictionary", "Auto-Dictionary", "Custom vocabulary terms and spoken phonetic aliases",
     read_dictionary},
    {"tq://snippets", "snippets", "Spoken Snippets", "Voice-triggered text expansion templates", read_snippets},
    {"tq://history/recent", "recent_history", "Recent Dictation History",
     "Recent dictation records (PII-scrubbed summaries)", read_recent_history},
};

}  // namespace

std::vector<Resource> TarnwickMcpService::resource_descriptors() const {
  std::vector<Resource> descriptors;
  for (const ResourceRoute& route : kResources) {
    descriptors.push_back({route.uri, route.name, route.title, route.description, kMimeType});
  }
  return descriptors;
}

RpcResult<ResourceText> TarnwickMcpService::read_resource(std::string_view uri) const {
  const auto route = std::ranges::find(kResources, uri, &ResourceRoute::uri);
  if (route == std::end(kResources)) {
    return rpc_failure(rpc_code::kResourceNotFound, std::format("unknown Tarnwick resource URI '{}'", uri));
  }
  const McpResult<Json> records = route->read(*store_, scrub_options(*store_));
  if (!records) return rpc_failure(rpc_code::kInternalError, records.error().to_string());
  return ResourceText{.uri = route->uri, .mime_type = kMimeType, .text = records->dump_pretty()};
}

}  // namespace tq_mcp
