#include <gtest/gtest.h>
#include <unistd.h>

#include "identity/application_identity.hpp"
#include "identity/process_identity.hpp"
#include "tq_desktop_rig/programs.hpp"

namespace tq_platform::identity {
namespace {

TEST(ProcessIdentity, FindsTheApplicationIdThatTheDesktopPutInTheControlGroup) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.TextEditor-4242.scope\n",
       "org.gnome.TextEditor"},
      {"0::/user.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-77.scope", "org.mozilla.firefox"},
      {"0::/user.slice/user@1000.service/app.slice/app-org.kde.konsole@0a1b2c.service", "org.kde.konsole"},
      {"0::/user.slice/user@1000.service/app.slice/app-gnome-google\\x2dchrome-9.scope", "google-chrome"},
      {"0::/user.slice/user@1000.service/app.slice/app-mousepad-31.scope", "mousepad"},
      {"0::/user.slice/user-1000.slice/session-2.scope", ""},
      {"0::/app-", ""},
      {"0::/", ""},
  };
  for (const auto& [path, id] : rows) EXPECT_EQ(application_id_in_cgroup(path), id) << path;
}

TEST(ProcessIdentity, ReadsTheApplicationsNameFromAFlatpakDescription) {
  EXPECT_EQ(flatpak_id_in("[Application]\nname=org.keepassxc.KeePassXC\nruntime=runtime/x\n\n[Instance]\nname=no\n"),
            "org.keepassxc.KeePassXC");
  EXPECT_EQ(flatpak_id_in("[Instance]\nname=org.example.Other\n"), "");
  EXPECT_EQ(flatpak_id_in(""), "");
}

TEST(ProcessIdentity, NamesAProcessByItsExecutableAndAGoneOneByNothing) {
  EXPECT_EQ(program_name_of(getpid()), "tq-platform-linux-tests");
  EXPECT_EQ(program_name_of(0), "");
  EXPECT_EQ(program_name_of(999'999'999), "");
}

TEST(ProcessIdentity, TellsTheProcessesThatThisOneStartedFromOthers) {
  // A shell that starts another, as a web view starts its page's process through a sandbox.
  const auto shell = tq_desktop_rig::start({.program = "sh", .arguments = {"-c", "sleep 60 & echo $!; wait"}});
  const int grandchild = std::stoi(tq_desktop_rig::read_line(*shell));
  EXPECT_TRUE(is_this_process_or_its_descendant(grandchild));
  EXPECT_TRUE(is_this_process_or_its_descendant(shell->pid()));
  EXPECT_TRUE(is_this_process_or_its_descendant(getpid()));
  EXPECT_FALSE(is_this_process_or_its_descendant(getppid()));
  EXPECT_FALSE(is_this_process_or_its_descendant(1));
  EXPECT_FALSE(is_this_process_or_its_descendant(999'999'999));
}

TEST(ProcessIdentity, ReadsTheNumberThatASandboxedProcessKnowsItselfBy) {
  EXPECT_EQ(innermost_process_id_in("Name:\tfirefox\nNSpid:\t48213\t2\nNSpgid:\t1\n"), 2);
  EXPECT_EQ(innermost_process_id_in("NSpid:\t777\n"), 777);
  EXPECT_EQ(innermost_process_id_in("Name:\told kernel\n"), std::nullopt);
  EXPECT_EQ(own_process_id(getpid()), getpid());
}

TEST(ApplicationIdentity, MapsWaylandAndFlatpakIdsAsWindowClasses) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"org.keepassxc.KeePassXC", "org.keepassxc.keepassxc"},
      {"org.mozilla.firefox", "org.mozilla.firefox"},
      {"com.google.Chrome", "com.google.chrome"},
      {"foot", "terminal.foot"},
      {"org.xfce.mousepad", "org.xfce.mousepad"},
  };
  for (const auto& [name, bundle_id] : rows) EXPECT_EQ(bundle_id_of(name), bundle_id) << name;
}

// A terminal takes Control V as a key for the program inside it, so the paste would be lost while reported done.
TEST(ApplicationIdentity, KnowsTheTerminalsByTheirWaylandApplicationIdsDesktopFilesAndWindowClasses) {
  const std::string_view terminals[] = {"org.gnome.Console",
                                        "kgx",
                                        "org.gnome.Ptyxis",
                                        "org.gnome.Ptyxis.Devel",
                                        "org.gnome.Terminal",
                                        "gnome-terminal-server",
                                        "foot",
                                        "footclient",
                                        "org.codeberg.dnkl.foot",
                                        "kitty",
                                        "Alacritty",
                                        "org.alacritty.Alacritty",
                                        "org.wezfurlong.wezterm",
                                        "org.kde.konsole",
                                        "konsole",
                                        "org.kde.yakuake",
                                        "yakuake",
                                        "com.gexperts.Tilix",
                                        "tilix",
                                        "terminator",
                                        "xfce4-terminal",
                                        "org.xfce.terminal",
                                        "com.mitchellh.ghostty",
                                        "guake",
                                        "org.guake.Guake",
                                        "io.elementary.terminal",
                                        "qterminal",
                                        "mate-terminal",
                                        "lxterminal",
                                        "com.raggesilver.BlackBox",
                                        "st-256color"};
  for (const std::string_view name : terminals) {
    EXPECT_EQ(paste_keys_of(name), PasteKeys::ControlShiftV) << name;
    // What the category and the developer mode go by.
    EXPECT_TRUE(bundle_id_of(name).contains("terminal")) << name;
  }
  for (const std::string_view name : {"xterm", "URxvt"}) EXPECT_EQ(paste_keys_of(name), PasteKeys::Missing) << name;
  for (const std::string_view name : {"org.gnome.TextEditor", "org.kde.kate", "Code", "firefox"})
    EXPECT_EQ(paste_keys_of(name), PasteKeys::ControlV) << name;
}

// By the executable's name, KWin's application id and the bus name: each is what one desktop or another tells.
TEST(PortalBackEnds, AreKnownByEachNameTheDesktopsGiveThemAndNothingElseIs) {
  for (const std::string_view name :
       {"xdg-desktop-portal-kde", "xdg-desktop-portal-gnome", "xdg-desktop-portal-gtk", "xdg-desktop-portal-wlr",
        "xdg-desktop-portal", "org.freedesktop.impl.portal.desktop.kde",
        "gnome-control-center-global-shortcuts-provider"})
    EXPECT_TRUE(is_portal_back_end(name)) << name;
  for (const std::string_view name : {"", "org.gnome.TextEditor", "org.kde.kate", "portal-tests", "xdg-open"})
    EXPECT_FALSE(is_portal_back_end(name)) << name;
}

}  // namespace
}  // namespace tq_platform::identity
