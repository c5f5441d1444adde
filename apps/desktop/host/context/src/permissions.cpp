#include "tq_app_context/permissions.hpp"

#include <algorithm>
#include <format>

namespace tq_app_context {
namespace {

struct Grant {
  std::string_view window_label;
  std::string_view command;
  Service service;
};

constexpr Grant kGrants[] = {
    {kMainWindow, "plugin:event|listen", Service::Events},     {kMainWindow, "plugin:event|unlisten", Service::Events},
    {kMainWindow, "plugin:opener|open_url", Service::OpenUrl}, {kHudWindow, "plugin:event|listen", Service::Events},
    {kHudWindow, "plugin:event|unlisten", Service::Events},    {kHudWindow, "plugin:window|hide", Service::HideWindow},
};

constexpr std::string_view kOpenerScope[] = {"mailto:", "tel:", "http://", "https://"};

}  // namespace

tq_base::Result<Service, std::string> authorize(std::string_view window_label, std::string_view command) {
  if (!command.starts_with("plugin:")) return Service::Application;
  for (const Grant& grant : kGrants) {
    if (grant.window_label == window_label && grant.command == command) return grant.service;
  }
  return std::unexpected(std::format("Command {} not allowed by ACL", command));
}

tq_base::Result<tq_base::Url, std::string> url_to_open(std::string_view text) {
  const auto url = tq_base::Url::parse(text);
  if (url && std::ranges::any_of(kOpenerScope, [&](auto start) { return text.starts_with(start); })) return *url;
  return std::unexpected("Only web, e-mail and telephone addresses can be opened.");
}

}  // namespace tq_app_context
