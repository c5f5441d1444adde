#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "samples.hpp"
#include "tq_storage/db.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_storage {

using namespace std::chrono_literals;
using namespace tq_types;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using tq_base::Uuid;
using tq_test::error_text;
using tq_test::must;

/// A migrated database: in memory, unless it is given a file.
Connection open_database(const std::optional<std::filesystem::path>& file = std::nullopt);

std::uint64_t count_rows(Connection& db, const std::string& table);

std::vector<std::string> select_texts(Connection& db, std::string_view sql, const Parameters& parameters = {});

/// Runs `work`, and `release` at the moment when SQLite first waits for a lock. False when it never waited.
bool waits_for_lock(const std::function<void()>& work, const std::function<void()>& release);

template <class Record, class Field>
std::vector<Field> each(Field Record::* field, const std::vector<Record>& records) {
  std::vector<Field> values;
  for (const Record& record : records) values.push_back(record.*field);
  return values;
}

struct DatabaseTest : testing::Test {
  Connection db = open_database();
};

}  // namespace tq_storage
