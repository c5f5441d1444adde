#include "clipboard_saving.hpp"

#include <gmock/gmock.h>

#include <map>
#include <thread>

namespace tq_platform {
namespace {

using namespace std::chrono_literals;
using Payload = SavedPasteboardItem::Payload;

/// An owner that gives each form's bytes at once, or keeps the reader waiting until the deadline.
struct Owner {
  std::map<std::string, std::string> forms;
  std::vector<std::string> stalls_on;
  std::vector<std::string> asked;

  FormReader reader() {
    return [this](const std::string& type, Deadline deadline,
                  std::size_t byte_limit) -> tq_base::Result<std::string, Unread> {
      asked.push_back(type);
      if (std::ranges::contains(stalls_on, type)) {
        std::this_thread::sleep_until(deadline);
        return std::unexpected(Unread::TimedOut);
      }
      const std::string& bytes = forms.at(type);
      if (bytes.size() > byte_limit) return std::unexpected(Unread::TooLarge);
      return bytes;
    };
  }
};

TEST(ClipboardSaving, ReadsTheTextFormsFirstBestFirstAndTheRestAsOffered) {
  EXPECT_EQ(in_saving_order({"image/png", "text/html", "STRING", "application/x-office", "text/plain;charset=utf-8",
                             "UTF8_STRING"}),
            (std::vector<std::string>{"text/plain;charset=utf-8", "UTF8_STRING", "STRING", "text/html", "image/png",
                                      "application/x-office"}));
}

// An office suite offers its pictures before its text: one slow picture once cost the text.
TEST(ClipboardSaving, AFormThatIsNotGivenInTimeCostsOnlyTheFormsAfterIt) {
  Owner owner{.forms = {{"image/png", "PNG"}, {"text/plain", "words"}, {"text/html", "<b>words</b>"}},
              .stalls_on = {"text/html"}};
  const auto saved = save_forms({"image/png", "text/html", "text/plain"}, owner.reader(),
                                std::chrono::steady_clock::now() + 50ms, 100);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().payloads, (std::vector<Payload>{{"text/plain", "words"}}));
  EXPECT_EQ(owner.asked, (std::vector<std::string>{"text/plain", "text/html"}));
}

TEST(ClipboardSaving, KeepsWhatFitsTheLimitTextFirst) {
  Owner owner{.forms = {{"image/png", std::string(60, 'p')},
                        {"image/bmp", std::string(30, 'b')},
                        {"text/plain", std::string(50, 't')}}};
  const auto saved =
      save_forms({"image/png", "image/bmp", "text/plain"}, owner.reader(), std::chrono::steady_clock::now() + 10s, 100);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().payloads,
            (std::vector<Payload>{{"text/plain", std::string(50, 't')}, {"image/bmp", std::string(30, 'b')}}));
}

TEST(ClipboardSaving, NothingReadIsNoItem) {
  Owner owner{.stalls_on = {"text/plain"}};
  EXPECT_TRUE(save_forms({"text/plain"}, owner.reader(), std::chrono::steady_clock::now() + 10ms, 100).empty());
  EXPECT_TRUE(save_forms({}, owner.reader(), std::chrono::steady_clock::now() + 10s, 100).empty());
}

}  // namespace
}  // namespace tq_platform
