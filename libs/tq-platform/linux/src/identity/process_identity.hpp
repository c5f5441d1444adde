#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq_platform::identity {

/// The name that best identifies a running program, for `bundle_id_of`: its Flatpak id, else the application id that
/// the desktop put in its control group's name, else its executable's name. Empty when the process is not to be seen.
std::string program_name_of(std::int32_t process);

/// The number that a process knows itself by, in the innermost of its process namespaces, as in a Flatpak sandbox.
/// Nothing when the process is not to be seen.
std::optional<std::int32_t> own_process_id(std::int32_t process);

/// Whether the process is this one, or one that it started, directly or through others (as a web view starts its page's
/// process through a sandbox). False when the process is not to be seen.
bool is_this_process_or_its_descendant(std::int32_t process);

/// The "NSpid" line's last number in a process's status.
std::optional<std::int32_t> innermost_process_id_in(std::string_view status);

/// The application id in a control group's path, as the desktops name a launched application's scope or service
/// ("app-gnome-org.gnome.TextEditor-4242.scope"). Empty when there is none.
std::string application_id_in_cgroup(std::string_view path);

/// The application's name in a Flatpak sandbox's description.
std::string flatpak_id_in(std::string_view flatpak_info);

}  // namespace tq_platform::identity
