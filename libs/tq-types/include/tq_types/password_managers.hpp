#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "tq_base/ascii.hpp"

namespace tq_types {

/// Bundle identifiers and executable names of password managers and of the prompts that ask for a secret.
inline constexpr auto kPasswordManagerIds = std::to_array<std::string_view>(
    {"com.1password.1password", "com.agilebits.onepassword7", "com.bitwarden.desktop", "com.apple.Passwords",
     "com.apple.keychainaccess", "org.keepassxc.keepassxc", "com.dashlane.Dashlane", "com.lastpass.LastPass",
     "com.enpass.Enpass", "1password.exe", "bitwarden.exe", "keepass.exe", "keepassxc.exe", "dashlane.exe",
     "lastpass.exe", "enpass.exe", "credentialuibroker.exe",
     // Passphrase and password prompts.
     "org.gnupg.pinentry", "org.gnome.gcr-prompter", "org.freedesktop.polkit-agent", "org.openssh.ssh-askpass",
     "pinentry", "pinentry-gnome3", "pinentry-gtk-2", "pinentry-gtk", "pinentry-qt", "pinentry-qt5", "pinentry-fltk",
     "pinentry-x2go", "gcr-prompter", "polkit-gnome-authentication-agent-1", "polkit-kde-authentication-agent-1",
     "polkit-mate-authentication-agent-1", "lxpolkit", "lxqt-policykit-agent", "xfce-polkit", "ssh-askpass",
     "x11-ssh-askpass", "ksshaskpass", "gnome-ssh-askpass", "ssh-askpass-gnome", "lxqt-openssh-askpass"});

/// Compares whole, ignoring ASCII case.
constexpr bool is_password_manager_id(std::string_view identifier) {
  return std::ranges::any_of(kPasswordManagerIds, [&](std::string_view entry) {
    return tq_base::ascii::equals_ignoring_case(entry, identifier);
  });
}

}  // namespace tq_types
