#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tq_pipeline {

struct Rewritten {
  std::string_view from;
  std::string_view to;
};

inline void expect_rewrites(const std::function<std::string(std::string_view)>& stage,
                            std::initializer_list<Rewritten> rows) {
  for (const auto& [from, to] : rows) EXPECT_EQ(stage(from), to) << "from: " << from;
}

inline void expect_unchanged(const std::function<std::string(std::string_view)>& stage,
                             std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) EXPECT_EQ(stage(text), text);
}

inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  while (times-- > 0) text += piece;
  return text;
}

}  // namespace tq_pipeline
