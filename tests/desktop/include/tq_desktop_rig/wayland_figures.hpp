#pragma once

#include <functional>
#include <string>

#include "tq_desktop_rig/programs.hpp"

// A benchmark's Wayland figure is measured by the same program in a child of its own, since a process has one back end,
// and a Wayland compositor wants a user who is not root.
namespace tq_desktop_rig {

/// True in that child: the benchmark then measures on Wayland.
bool measuring_on_wayland();

/// Runs the benchmark of this name again in such a child, and gives its figure.
double wayland_figure(const std::string& benchmark);
/// The same, with the reference that the child measured beside it.
struct WaylandMeasurement {
  double figure = 0, reference = 0;
};
WaylandMeasurement wayland_measurement(const std::string& benchmark);

/// Such a child that measures one run at a time, when asked, so that runs on Wayland can take turns with runs on X11
/// and share their load. It ends with this object.
class WaylandRuns {
 public:
  /// Starts the child before any desktop of ours, so that it inherits none of their variables. Waits until the child
  /// is ready to measure.
  explicit WaylandRuns(const std::string& benchmark);
  ~WaylandRuns();

  double next();

 private:
  Process child_;
};

/// In that child: gives one of `measure`'s figures each time the parent asks, until it asks no more.
void answer_wayland_runs(const std::function<double()>& measure);

}  // namespace tq_desktop_rig
