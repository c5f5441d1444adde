#include <gtest/gtest.h>
#include <unistd.h>

#include "identity/application_identity.hpp"
#include "identity/process_identity.hpp"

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
  EXPECT_EQ(paste_keys_of("foot"), PasteKeys::ControlShiftV);
}

}  // namespace
}  // namespace tq_platform::identity
