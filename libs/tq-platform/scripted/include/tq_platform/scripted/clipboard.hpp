#pragma once

#include <atomic>
#include <optional>

#include "tq_base/guarded.hpp"
#include "tq_platform/clipboard.hpp"

namespace tq_platform {

/// Safe from any thread, so that a test can play the user who copies.
class ScriptedClipboard final : public Clipboard {
 public:
  std::atomic<bool> accepts_text = true;

  /// Nothing unless it holds plain text.
  std::optional<std::string> text() const;

  ClipboardContents save() override { return contents_.copy(); }
  void restore(ClipboardContents contents) override;
  bool set_text(std::string_view text) override;
  std::uint64_t change_count() override { return change_count_; }

 private:
  tq_base::Guarded<ClipboardContents> contents_;
  std::atomic<std::uint64_t> change_count_ = 0;
};

}  // namespace tq_platform
