#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace skyloom::testing {

// Names table rows after their `name` field, both in test names and in failure messages.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    return row.param.name;
  }
};

}  // namespace skyloom::testing

// Lets GoogleTest print any case struct with a `name` field by that name instead of its bytes.
#define SKYLOOM_PRINT_CASE_BY_NAME(Case) \
  inline void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }
