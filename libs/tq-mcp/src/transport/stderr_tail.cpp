#include "transport/stderr_tail.hpp"

#include <algorithm>
#include <span>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_mcp {
namespace {

constexpr std::size_t kKeptBytes = 4096;
constexpr std::size_t kShownLines = 4;

/// Where `secret` ends if it lies across `cut`, and otherwise `cut`. It may have begun before `bytes` do.
std::size_t end_of_secret_across(std::string_view bytes, std::size_t cut, std::string_view secret) {
  for (std::size_t end = std::min(bytes.size(), cut + secret.size() - 1); end > cut; --end) {
    const std::string_view head = bytes.substr(0, end);
    if (head.ends_with(secret) || secret.ends_with(head)) return end;
  }
  return cut;
}

/// Leaves out the first, broken line; of a single line, as much as a secret could have left there.
std::string_view without_broken_start(std::string_view bytes, std::span<const std::string> secrets) {
  const std::size_t line_end = bytes.find('\n');
  const std::size_t longest = secrets.empty() ? 0 : secrets.front().size();
  std::size_t cut = line_end == bytes.npos ? std::min(longest, bytes.size()) : line_end + 1;
  // The end of one secret may lie inside another.
  for (std::size_t before = bytes.npos; before != cut;) {
    before = cut;
    for (const std::string& secret : secrets) cut = end_of_secret_across(bytes, cut, secret);
  }
  return bytes.substr(cut);
}

}  // namespace

void StderrTail::append(std::string_view bytes) {
  bytes_ += bytes;
  if (bytes_.size() <= kKeptBytes) return;
  bytes_.erase(0, bytes_.size() - kKeptBytes);
  truncated_ = true;
}

std::string StderrTail::text(const Redactor& redactor) const {
  const std::string_view intact = truncated_ ? without_broken_start(bytes_, redactor.secrets()) : bytes_;
  // Redact first: a value of several lines would no longer be found once they are joined.
  const std::string redacted = redactor.apply(tq_base::to_utf8_lossy(intact));
  std::vector<std::string_view> lines;
  for (const std::string_view line : tq_base::split_lines(redacted)) {
    if (!tq_base::is_blank(line)) lines.push_back(tq_base::trim(line));
  }
  return redactor.clean(tq_base::join(std::span(lines).last(std::min(kShownLines, lines.size())), " | "));
}

}  // namespace tq_mcp
