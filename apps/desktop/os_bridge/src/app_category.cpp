#include "tq_os_bridge/app_category.hpp"

#include <algorithm>
#include <initializer_list>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_types/password_managers.hpp"

namespace tq_os_bridge {
namespace {

using enum tq_types::AppCategory;

struct CategoryRule {
  tq_types::AppCategory category;
  /// Only those whose names hold none of the words.
  std::initializer_list<std::string_view> executables;
  std::initializer_list<std::string_view> words;
};

// The first rule that matches decides.
constexpr CategoryRule kRules[] = {
    {PasswordManager, {}, {"password", "bitwarden", "keepass"}},
    {WorkChat, {}, {"slack", "discord", "teams", "messages", "whatsapp", "telegram"}},
    {Email, {"olk.exe"}, {"mail", "outlook", "superhuman"}},
    {CodeIde, {"code.exe"}, {"vscode", "devenv", "cursor", "xcode", "zed", "jetbrains", "windsurf"}},
    {Terminal,
     {"wt.exe", "cmd.exe"},
     {"terminal", "powershell", "pwsh", "iterm", "warp", "alacritty", "kitty", "ghostty"}},
    {DocsNotes, {}, {"notes", "notion", "obsidian", "pages", "word", "quelvo", "tarnwick"}},
    {Browser, {}, {"safari", "msedge", "chrome", "firefox", "arc", "brave"}},
    {Meeting, {}, {"zoom", "meet", "webex"}},
};

std::string_view last_path_component(std::string_view path) {
  const auto separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

tq_types::AppCategory infer_app_category(std::string_view identifier) {
  const std::string normalized = tq_base::ascii::lowercased(tq_base::trim(identifier));
  if (tq_types::is_password_manager_id(normalized)) return PasswordManager;
  const std::string_view executable = last_path_component(normalized);
  for (const CategoryRule& rule : kRules) {
    if (std::ranges::contains(rule.executables, executable) || tq_base::contains_any(normalized, rule.words)) {
      return rule.category;
    }
  }
  return Unknown;
}

}  // namespace tq_os_bridge
