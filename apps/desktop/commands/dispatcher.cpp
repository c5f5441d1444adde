#include "commands/dispatcher.hpp"

#include <algorithm>
#include <format>

namespace tq_desktop {

CommandResult<const Json*> Dispatcher::Call::argument(std::size_t place, bool is_optional) const {
  const std::string& key = keys[place];
  const auto given = std::ranges::find(arguments.members(), key, &tq_base::JsonMember::key);
  const bool is_missing = given == arguments.members().end();
  if (is_missing && !is_optional) return invalid(place, tq_base::json_fault::missing_field(key).error().message);
  if (!is_missing && given->repeated) return invalid(place, tq_base::json_fault::duplicate_field(key).error().message);
  return &arguments[key];
}

std::unexpected<CommandError> Dispatcher::Call::invalid(std::size_t place, std::string_view why) const {
  return refuse(std::format("invalid args `{}` for command `{}`: {}", keys[place], name, why));
}

CommandAnswer Dispatcher::dispatch(std::string_view name, const Json& arguments) const {
  const auto found = commands_.find(name);
  if (found == commands_.end()) return refuse(std::format("Command {} not found", name));
  if (!arguments.is_object() && !arguments.is_null()) {
    return refuse(std::format("invalid args for command `{}`: expected an object", name));
  }
  try {
    return found->second.run({name, found->second.keys, arguments});
  } catch (const std::exception& exception) {
    // Out of memory or of threads, say. The caller still gets an answer.
    return refuse(std::format("Command {} stopped unexpectedly: {}", name, exception.what()));
  }
}

std::map<std::string, std::vector<std::string>> Dispatcher::signatures() const {
  std::map<std::string, std::vector<std::string>> keys_by_name;
  for (const auto& [name, command] : commands_) keys_by_name.emplace(name, command.keys);
  return keys_by_name;
}

}  // namespace tq_desktop
