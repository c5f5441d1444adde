#pragma once

#include <string>

// A benchmark's Wayland figure is measured by the same program in a child of its own, since a process has one back end,
// and a Wayland compositor wants a user who is not root.
namespace tq_desktop_rig {

/// True in that child: the benchmark then measures on Wayland.
bool measuring_on_wayland();

/// Runs the benchmark of this name again in such a child, and gives its figure.
double wayland_figure(const std::string& benchmark);

}  // namespace tq_desktop_rig
