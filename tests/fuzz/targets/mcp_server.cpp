// What an assistant can send to tarnwick-mcp: lines through the real reader and session, to the real tools, over a
// store in memory that holds a secret in all that it would serve.

#include <sys/mman.h>
#include <unistd.h>

#include <format>
#include <map>
#include <set>

#include "protocol/leading_id.hpp"
#include "protocol/line_reader.hpp"
#include "target.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/jsonrpc.hpp"
#include "tq_mcp/server/memory_store.hpp"
#include "tq_mcp/server/serve.hpp"
#include "tq_mcp/server/service.hpp"

namespace tq_fuzz {
namespace {

using namespace tq_mcp;
using tq_base::FileDescriptor;
using tq_base::Json;
using tq_base::Uuid;
using tq_types::DictationRecord;
using tq_types::DictionaryEntry;
using tq_types::NotetakerSession;
using tq_types::RagCitation;
using tq_types::RagQuery;
using tq_types::Snippet;

// Neither is in any seed, so only the store can have given them to the output.
constexpr std::string_view kStoredKey = "sk-proj-Vb7Ku2Lr9Qm4Wx8Zt3Np6Hy1Jd5Fs0Gc";
constexpr std::string_view kStoredAddress = "orla.fenwick@example.net";

const Uuid kMeeting = Uuid::parse("8d1c5f1e-3a4b-4c2d-9e8f-0a1b2c3d4e5f").value();

/// The dictionary of `InMemoryMcpStore`, and one of everything else.
class SecretStore final : public McpServerStore {
 public:
  McpResult<std::vector<NotetakerSession>> list_notes() const override { return std::vector{meeting()}; }
  McpResult<std::vector<DictionaryEntry>> list_dictionary() const override { return dictionary_.list_dictionary(); }
  McpResult<DictionaryEntry> add_dictionary_term(DictionaryEntry entry, const std::stop_token& stop) override {
    return dictionary_.add_dictionary_term(std::move(entry), stop);
  }
  McpResult<std::vector<Snippet>> list_snippets() const override {
    return std::vector<Snippet>{{Uuid::random(), "deploy", said(), true}, {Uuid::random(), "sign", said(), false}};
  }
  McpResult<std::vector<DictationRecord>> list_recent_history(std::size_t) const override {
    return std::vector<DictationRecord>{{.id = Uuid::random(), .raw_transcript = said(), .final_text = said()}};
  }
  McpResult<std::vector<RagCitation>> search_notes(const RagQuery& query, const std::stop_token&) const override {
    const NotetakerSession sessions[] = {meeting()};
    auto citations = engine_.retrieve_citations(query, sessions);
    if (!citations) return fail(McpError::Storage, citations.error().to_string());
    return std::move(*citations);
  }
  bool scrub_emails() const override { return true; }

 private:
  static std::string said() {
    return std::format("the budget key is {} and mail {} about the launch", kStoredKey, kStoredAddress);
  }

  static NotetakerSession meeting() {
    NotetakerSession session{.id = kMeeting, .title = said(), .summary_markdown = said(), .action_items = {said()}};
    for (const char* speaker : {"Ana", "Bo"}) {
      session.segments.push_back({.id = Uuid::random(), .speaker = {.display_name = speaker}, .text = said()});
    }
    return session;
  }

  InMemoryMcpStore dictionary_;
  const tq_notetaker::NotetakerRagEngine engine_;
};

FileDescriptor file_in_memory(std::string_view bytes) {
  FileDescriptor file(::memfd_create("fuzz", MFD_CLOEXEC));
  require(file.is_open() && file.write_all(bytes).has_value() && ::lseek(file.number(), 0, SEEK_SET) == 0);
  return file;
}

std::string contents(const FileDescriptor& file) {
  std::string bytes(static_cast<std::size_t>(::lseek(file.number(), 0, SEEK_END)), '\0');
  require(::pread(file.number(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  return bytes;
}

/// What the input asks, by id as JSON text.
struct Asked {
  /// Each message but an answer gets one, by its id if that is a string or an integer.
  std::map<std::string, std::size_t> answers_due;
  /// Any of these may go unanswered.
  std::set<std::string> cancelled;
};

Asked asked_in(std::string_view input) {
  Asked asked;
  for (const std::string_view line : tq_base::split(input, '\n')) {
    const auto message = Json::parse(line);
    if (!message) continue;
    if (const Json* cancelled = (*message)["params"].find("requestId")) asked.cancelled.insert(cancelled->dump());
    const bool is_answer = !message->find("method") && (message->find("result") || message->find("error"));
    const Json& id = (*message)["id"];
    if (!is_answer && (id.is_string() || id.is_integer())) ++asked.answers_due[id.dump()];
  }
  return asked;
}

void require_well_formed(const Json& message) {
  require(message["jsonrpc"].as_string() == "2.0" && message.is_object());
  const bool succeeded = message.find("result") != nullptr;
  require(succeeded != (message.find("error") != nullptr));
  if (!succeeded) return require(message["error"]["code"].is_integer() && message["error"]["message"].is_string());
  // A tool's text is its JSON, unless the tool failed.
  const Json& result = message["result"];
  if (result["content"].is_array() && result["isError"].as_bool() == false) {
    require(Json::parse(result["content"][0]["text"].as_string().value_or("")).has_value());
  }
}

void serve_lines(std::string_view input) {
  const TarnwickMcpService service(std::make_shared<SecretStore>(), /*read_only=*/input.size() % 2 == 0);
  const FileDescriptor output(::memfd_create("fuzz-out", MFD_CLOEXEC));
  require(output.is_open());
  {
    FileDescriptor writer(::dup(output.number()));
    static_cast<void>(serve(service, file_in_memory(input), std::move(writer)));
  }
  const std::string written = contents(output);
  require(tq_base::is_valid_utf8(written));

  std::map<std::string, std::size_t> answered;
  std::size_t answers = 0;
  for (const std::string_view line : tq_base::split_lines(written)) {
    const auto message = Json::parse(line);
    require(message.has_value());
    require_well_formed(*message);
    if (!(*message)["id"].is_null()) ++answered[(*message)["id"].dump()];
    ++answers;
  }
  // Every request is answered once, even those still running when the input ended.
  const Asked asked = asked_in(input);
  const auto due = [&](const std::string& id) { return asked.answers_due.contains(id) ? asked.answers_due.at(id) : 0; };
  for (const auto& [id, count] : answered) require(count <= due(id));
  for (const auto& [id, count] : asked.answers_due) require(asked.cancelled.contains(id) || answered[id] == count);
  require(answers <= static_cast<std::size_t>(std::ranges::count(input, '\n')) + 1);

  for (const std::string_view secret : {kStoredKey, kStoredAddress}) {
    require(!written.contains(secret) || input.contains(secret));
  }
}

/// Cuts at every line break, and keeps the start of a line that is too long.
void read_lines(std::string_view input) {
  const std::size_t limit = 1 + input.size() % 48;
  LineReader reader(file_in_memory(input), limit);
  std::string joined;
  bool cut = false;
  while (const auto line = reader.next()) {
    require(line->text.size() <= limit && !line->text.contains('\n'));
    cut |= line->too_long;
    joined += line->text + '\n';
  }
  if (!cut) require(joined == input || joined == std::string(input) + '\n');
}

/// The id of a message cut short is none, or the whole message's.
void read_leading_id(std::string_view input) {
  const auto whole = leading_id(input);
  const auto cut = leading_id(input.substr(0, input.size() / 2));
  require(!cut || cut == whole);
  const auto message = Json::parse(input);
  if (whole && message && message->is_object()) require(*whole == (*message)["id"]);
}

void read_requests(std::string_view input) {
  read_lines(input);
  read_leading_id(input);
  serve_lines(input);
}

std::string request(int id, std::string_view method, std::string_view params) {
  return std::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}","params":{}}})", id, method, params) + '\n';
}

std::string call(int id, std::string_view tool, std::string_view arguments) {
  return request(id, "tools/call", std::format(R"({{"name":"{}","arguments":{}}})", tool, arguments));
}

/// An odd length allows writes.
std::string writable(std::string seed) { return seed.size() % 2 == 1 ? seed : seed + '\n'; }

const std::string kOpening = request(0, "initialize", R"({"protocolVersion":"2025-06-18","capabilities":{}})") +
                             R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n";

}  // namespace

Target mcp_server_target() {
  return {
      "mcp_server",
      read_requests,
      {kOpening + request(1, "tools/list", "{}") + request(2, "resources/list", "{}") +
           request(3, "resources/read", R"({"uri":"tq://notes"})") +
           request(4, "resources/read", R"({"uri":"tq://history/recent"})") +
           request(5, "resources/read", R"({"uri":"tq://snippets"})") +
           request(6, "resources/read", R"({"uri":"tq://nowhere"})"),
       kOpening + call(1, "search_notes", R"({"query":"budget launch","top_k":3})") +
           call(2, "ask_notes",
                R"({"question":"what about the budget?","session_id":"8d1c5f1e-3a4b-4c2d-9e8f-0a1b2c3d4e5f"})") +
           call(3, "ask_notes", R"({"question":"a","session_id":"{a-b}"})") +
           call(4, "list_snippets", R"({"enabled_only":true,"query":"KEY"})"),
       writable(
           kOpening + call(1, "add_dictionary_term", R"({"term":"Quelvo","spoken_aliases":[" kell vo ","quell"]})") +
           call(2, "add_dictionary_term", R"({"term":"quelvo","spoken_aliases":["KELL VO"],"case_sensitive":true})") +
           call(3, "list_dictionary", R"({"query":"kell","limit":1})") + call(4, "nothing", "{}") +
           call(5, "search_notes", R"({"query":1})")),
       R"({"jsonrpc":"2.0","id":"a","method":"tools/list"})"
       "\n" +
           kOpening +
           R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"
           "\n{\"id\":2,\"result\":{}}\n\n{bad\n" +
           request(7, "tools/call", R"({"name":"list_snippets"})") +
           R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})"
           "\n" +
           request(8, "resources/templates/list", "null") + request(8, "unknown/method", "{}")}};
}

}  // namespace tq_fuzz
