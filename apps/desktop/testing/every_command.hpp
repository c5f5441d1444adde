#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq_desktop {

/// Stands in each secret and in all of the user's own words below.
inline constexpr std::string_view kPrivateMark = "zqmark";

struct SampleCall {
  std::string_view command;
  std::string arguments = "{}";
};

/// A well-formed call of every command, in an order that makes sense. It leaves Hollin Mode as given.
std::vector<SampleCall> every_command(bool hollin_mode);

/// A team bundle with one item of each kind.
std::string sample_team_bundle();

}  // namespace tq_desktop
