#include "portal/trigger.hpp"

#include <gtest/gtest.h>

namespace tq_platform::portal {
namespace {

TEST(ReadableTrigger, WritesTheDesktopsChordsAsTheHubDoesAndKeepsWhatItCantRead) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      // GNOME: an accelerator after "Press", its modifiers in its own order.
      {"Press <Shift><Control>space", "Shift+Ctrl+Space"},
      {"Press <Control><Alt>d", "Ctrl+Alt+D"},
      {"Press <Primary><Super>Return", "Ctrl+Super+Enter"},
      {"Press <Alt>F5", "Alt+F5"},
      {"Press <Control>bracketleft", "Ctrl+["},
      {"Press F9", "F9"},
      {"<Control>Page_Up", "Ctrl+Page_Up"},
      {"Press <Control>a or <Alt>b", "Ctrl+A or Alt+B"},
      // Another language around it.
      {"Drücken Sie <Shift><Control>space", "Drücken Sie Shift+Ctrl+Space"},
      // KDE.
      {"Ctrl+Alt+D", "Ctrl+Alt+D"},
      {"Meta+Shift+Space", "Super+Shift+Space"},
      {"Ctrl+Return", "Ctrl+Enter"},
      {"Ctrl++", "Ctrl++"},
      {"Ctrl+A, Alt+B", "Ctrl+A, Alt+B"},
      // Unknown forms.
      {"", ""},
      {"Press <Bogus>x", "Press <Bogus>x"},
      {"Press the side button twice", "Press the side button twice"},
      {"Caps+Lock+X", "Caps+Lock+X"},
      {"<Control>", "<Control>"},
      {"Press <Control", "Press <Control"},
  };
  for (const auto& [description, readable] : rows) EXPECT_EQ(readable_trigger(description), readable) << description;
}

}  // namespace
}  // namespace tq_platform::portal
