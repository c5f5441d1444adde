#include "clipboard_saving.hpp"

#include <algorithm>
#include <array>

#include "tq_base/log.hpp"

namespace tq_platform {
namespace {

/// Best first: the others name no encoding.
constexpr std::array<std::string_view, 5> kPlainTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                                             "STRING", "TEXT"};

int rank_of(std::string_view type) {
  const auto plain = std::ranges::find(kPlainTextTypes, type);
  if (plain != kPlainTextTypes.end()) return static_cast<int>(plain - kPlainTextTypes.begin());
  if (type.starts_with("text/")) return static_cast<int>(kPlainTextTypes.size());
  return static_cast<int>(kPlainTextTypes.size()) + 1;
}

std::string_view reason(Unread unread) {
  switch (unread) {
    case Unread::TooLarge: return "too large";
    case Unread::TimedOut: return "not given in time";
    case Unread::Refused: return "refused";
  }
  return "";
}

}  // namespace

std::vector<std::string> in_saving_order(std::vector<std::string> types) {
  std::ranges::stable_sort(types, {}, [](const std::string& type) { return rank_of(type); });
  return types;
}

ClipboardContents save_forms(std::vector<std::string> types, const FormReader& read, Deadline deadline,
                             std::size_t byte_limit) {
  SavedPasteboardItem item;
  std::size_t bytes_left = byte_limit;
  for (const std::string& type : in_saving_order(std::move(types))) {
    auto data = std::chrono::steady_clock::now() < deadline ? read(type, deadline, bytes_left)
                                                            : std::unexpected(Unread::TimedOut);
    if (!data) {
      tq_base::log::warn("tq_platform::clipboard", "a form of the clipboard was not kept",
                         {{"type", type}, {"why", reason(data.error())}, {"bytes_left", bytes_left}});
      continue;
    }
    bytes_left -= data->size();
    item.payloads.push_back({type, std::move(*data)});
  }
  if (item.payloads.empty()) return {};
  return {std::move(item)};
}

}  // namespace tq_platform
