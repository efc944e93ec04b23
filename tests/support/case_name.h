#pragma once

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace skyloom::testing {

// Names table rows after their `name` field, leaving out what a test name cannot hold: the row of control
// "Text1(2)" is row Text12.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    std::string name = row.param.name;
    std::erase_if(name, [](unsigned char c) { return !std::isalnum(c) && c != '_'; });
    return name;
  }
};

}  // namespace skyloom::testing

// Lets GoogleTest print any case struct with a `name` field by that name instead of its bytes, in the
// message of a row that fails.
#define SKYLOOM_PRINT_CASE_BY_NAME(Case) \
  inline void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }
