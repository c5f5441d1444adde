#include "identity/application_identity.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"

namespace tq_platform::identity {
namespace {

struct Identity {
  /// Separated by commas. A final "*" stands for any ending, such as a version or a release channel.
  std::string_view classes;
  /// One that ends in a dot is followed by the class.
  std::string_view bundle_id;
};

constexpr std::string_view terminals_without_paste_keys = "xterm,uxterm,urxvt,rxvt";

/// By program, Wayland application id and bus name.
constexpr std::string_view portal_back_ends =
    "xdg-desktop-portal*,org.freedesktop.impl.portal.*,gnome-control-center-global-shortcuts-provider,"
    "org.gnome.settings.globalshortcutsprovider";

constexpr Identity identities[] = {
    {"1password*,com.onepassword.*", "com.1password.1password"},
    {"bitwarden*,com.bitwarden.desktop", "com.bitwarden.desktop"},
    {"enpass*", "com.enpass.enpass"},
    {"keepass*,org.keepassxc.keepassxc,org.gnome.world.secrets,secrets", "org.keepassxc.keepassxc"},
    {"seahorse,org.gnome.seahorse*,kwalletmanager*,org.kde.kwalletmanager*", "com.apple.keychainaccess"},
    // Prompts that ask for a passphrase or a password, often with no accessibility tree to say so.
    {"pinentry*", "org.gnupg.pinentry"},
    {"gcr-prompter*", "org.gnome.gcr-prompter"},
    {"polkit-*,org.kde.polkit-kde-authentication-agent-1,lxpolkit,lxqt-policykit-agent,xfce-polkit,mate-polkit",
     "org.freedesktop.polkit-agent"},
    {"ssh-askpass*,x11-ssh-askpass,ksshaskpass,gnome-ssh-askpass,lxqt-openssh-askpass,org.kde.ksshaskpass",
     "org.openssh.ssh-askpass"},
    {"firefox*,org.mozilla.firefox", "org.mozilla.firefox"},
    {"google-chrome*,chromium*,org.chromium.chromium,com.google.chrome", "com.google.chrome"},
    {"brave-browser*,com.brave.browser", "com.brave.browser"},
    {"microsoft-edge*,com.microsoft.edge", "com.microsoft.edgemac"},
    {"opera,opera beta,opera developer", "com.operasoftware.opera"},
    {"vivaldi*", "com.vivaldi.vivaldi"},
    {"virtualbox machine,virtualboxvm", "org.virtualbox.app.VirtualBoxVM"},
    {"vmware*,vmplayer", "com.vmware."},
    {"virt-manager,qemu*", "com.utmapp."},
    {"code,code-oss,com.visualstudio.code", "com.microsoft.VSCode"},
    {terminals_without_paste_keys, "terminal."},
    // By window class, Wayland application id and desktop file, which on Wayland are often the reverse-domain name.
    {"konsole,org.kde.konsole,yakuake,org.kde.yakuake,tilix,com.gexperts.tilix,terminator,alacritty,"
     "org.alacritty.alacritty,kitty,kgx,org.gnome.console*,ptyxis,org.gnome.ptyxis*,guake,org.guake.guake,"
     "org.wezfurlong.wezterm,com.mitchellh.ghostty,foot,footclient,org.codeberg.dnkl.foot*,"
     "com.raggesilver.blackbox,dev.warp.warp,tilda,sakura,terminology,st,st-256color,cool-retro-term",
     "terminal."},
    {"thunderbird*,org.mozilla.thunderbird,evolution,org.gnome.evolution", "mail."},
};

bool is_among(std::string_view classes, std::string_view name) {
  return std::ranges::any_of(tq_base::split(classes, ','), [&](std::string_view pattern) {
    return pattern.ends_with('*') ? name.starts_with(pattern.substr(0, pattern.size() - 1)) : name == pattern;
  });
}

}  // namespace

std::string bundle_id_of(std::string_view name) {
  std::string lowered = tq_base::ascii::lowercased(name);
  for (const auto& [names, bundle_id] : identities) {
    if (is_among(names, lowered)) return std::string(bundle_id) + (bundle_id.ends_with('.') ? lowered : "");
  }
  return lowered;
}

bool is_portal_back_end(std::string_view name) { return is_among(portal_back_ends, tq_base::ascii::lowercased(name)); }

PasteKeys paste_keys_of(std::string_view name) {
  if (is_among(terminals_without_paste_keys, tq_base::ascii::lowercased(name))) return PasteKeys::Missing;
  return bundle_id_of(name).contains("terminal") ? PasteKeys::ControlShiftV : PasteKeys::ControlV;
}

}  // namespace tq_platform::identity
