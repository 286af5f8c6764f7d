// Names of the cases of parameterized tests, made from their descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace ytest {

// The description with every character that may not stand in a test name
// made '_'.
inline std::string CaseName(std::string what) {
  for (char &ch : what)
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  return what;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that describe
// themselves in a member `what`.
struct NameByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
    return CaseName(info.param.what);
  }
};

} // namespace ytest
