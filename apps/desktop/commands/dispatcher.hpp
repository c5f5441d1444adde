#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "state/command_error.hpp"
#include "tq_base/json_codec.hpp"

namespace tq_desktop {

using CommandAnswer = CommandResult<Json>;

/// Finds a command by its name, reads its arguments and writes its result. Commands are added before the first call;
/// after that it is safe from any thread.
///
///     CommandResult<bool> delete_history_item_impl(AppState& state, const Uuid& id);
///     dispatcher.with(state).add("delete_history_item", delete_history_item_impl, "id");
class Dispatcher {
 public:
  /// Commands whose first parameters are the same services. Each further parameter is read from the key in its place;
  /// an optional one may be missing. A command returns a JSON-writable value, nothing, or a result of either.
  template <class... Services>
  class Group {
   public:
    template <class Output, class... Parameters, class... Keys>
    Group& add(std::string name, Output (*command)(Parameters...), Keys... keys) {
      static_assert(sizeof...(Services) + sizeof...(Keys) == sizeof...(Parameters), "one key for each argument");
      auto run = [command, services = services_](const Call& call) {
        return decode_and_run(command, services, call, std::index_sequence_for<Keys...>());
      };
      dispatcher_.commands_.emplace(std::move(name), Command{{keys...}, std::move(run)});
      return *this;
    }

   private:
    friend Dispatcher;
    Group(Dispatcher& dispatcher, Services&... services) : dispatcher_(dispatcher), services_(services...) {}

    Dispatcher& dispatcher_;
    std::tuple<Services&...> services_;
  };

  /// The services must outlive the dispatcher.
  template <class... Services>
  Group<Services...> with(Services&... services) {
    return {*this, services...};
  }

  /// Runs the command on the calling thread. One whose arguments don't read is not run.
  CommandAnswer dispatch(std::string_view name, const Json& arguments) const;

  /// The argument keys of every command, by its name.
  std::map<std::string, std::vector<std::string>> signatures() const;

 private:
  struct Call {
    std::string_view name;
    std::span<const std::string> keys;
    const Json& arguments;

    template <class T>
    CommandResult<void> read(std::size_t place, T& value) const {
      TQ_TRY(const Json* given, argument(place, requires { value = std::nullopt; }));
      if (const auto status = tq_base::JsonCodec<T>::read(*given, value); !status)
        return invalid(place, status.error().message);
      return {};
    }
    CommandResult<const Json*> argument(std::size_t place, bool is_optional) const;
    std::unexpected<CommandError> invalid(std::size_t place, std::string_view why) const;
  };

  struct Command {
    std::vector<std::string> keys;
    std::function<CommandAnswer(const Call&)> run;
  };

  template <class Output, class... Parameters, class... Services, std::size_t... places>
  static CommandAnswer decode_and_run(Output (*command)(Parameters...), const std::tuple<Services&...>& services,
                                      const Call& call, std::index_sequence<places...>) {
    using Declared = std::tuple<std::remove_cvref_t<Parameters>*...>;
    std::tuple<std::remove_pointer_t<std::tuple_element_t<sizeof...(Services) + places, Declared>>...> values;
    CommandResult<void> status;
    static_cast<void>(((status = call.read(places, std::get<places>(values))) && ...));
    TQ_CHECK(status);
    const auto run = [&](Services&... each) { return command(each..., std::move(std::get<places>(values))...); };
    if constexpr (std::is_void_v<Output>) {
      std::apply(run, services);
      return Json();
    } else {
      return answer_with(std::apply(run, services));
    }
  }

  static CommandAnswer answer_with(const auto& value) { return tq_base::to_json(value); }

  template <class T, class Error>
  static CommandAnswer answer_with(const Result<T, Error>& result) {
    if (!result) return std::unexpected(CommandError(result.error()));
    if constexpr (std::is_void_v<T>) {
      return Json();
    } else {
      return tq_base::to_json(*result);
    }
  }

  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace tq_desktop
