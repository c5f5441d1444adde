#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

#include "tq_storage/columns.hpp"

struct sqlite3_stmt;

namespace tq_storage {

/// Marks a target of `Row::read` whose column holds JSON text.
template <class T>
struct JsonColumn {
  T& value;
};

/// The current row of a query, valid until the next.
class Row {
 public:
  explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

  /// Reads the columns, from the first on, each as its target's type asks: `row.read(id, title, JsonColumn{items})`.
  /// Only an optional takes a NULL. An unsigned target reads a negative number as 0.
  template <class... Targets>
  TqResult<void> read(Targets&&... targets) const {
    TqResult<void> status;
    int column = 0;
    (void)((status = read_column(column++, targets)) && ...);
    return status;
  }

 private:
  bool is_null(int column) const;
  TqResult<std::string_view> text(int column) const;

  TqResult<void> read_column(int column, std::int64_t& target) const;
  TqResult<void> read_column(int column, bool& target) const;
  TqResult<void> read_column(int column, double& target) const;
  TqResult<void> read_column(int column, float& target) const;
  TqResult<void> read_column(int column, std::string& target) const;
  TqResult<void> read_column(int column, tq_base::Uuid& target) const;
  TqResult<void> read_column(int column, tq_base::Timestamp& target) const;

  template <std::unsigned_integral T>
  TqResult<void> read_column(int column, T& target) const {
    std::int64_t stored = 0;
    TQ_CHECK(read_column(column, stored));
    target = static_cast<T>(std::max<std::int64_t>(stored, 0));
    return {};
  }

  template <tq_base::NamedEnum E>
  TqResult<void> read_column(int column, E& target) const {
    TQ_TRY(target, text(column).and_then(enum_from_db<E>));
    return {};
  }

  template <class T>
  TqResult<void> read_column(int column, JsonColumn<T> target) const {
    TQ_TRY(target.value, text(column).and_then(from_json<T>));
    return {};
  }

  template <class T>
  TqResult<void> read_column(int column, std::optional<T>& target) const {
    target.reset();
    return is_null(column) ? TqResult<void>() : read_column(column, target.emplace());
  }

  sqlite3_stmt* statement_;
};

/// The row mapper of a query that selects one column.
template <class T>
TqResult<T> first_column(const Row& row) {
  T value{};
  TQ_CHECK(row.read(value));
  return value;
}

}  // namespace tq_storage
