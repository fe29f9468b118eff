// Checking that an action raises the run-time error it should, with the text it should.
#ifndef EQCHARTS_TESTS_SUPPORT_EXPECT_ERROR_H
#define EQCHARTS_TESTS_SUPPORT_EXPECT_ERROR_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/runtime/run_time_error.h"

namespace eq::testing {

/// Runs `action`, which must raise RuntimeError(number) whose text holds every
/// one of `fragments`.
template <class Action>
void expectError(Action&& action, rt::ErrorNumber number, std::initializer_list<std::string> fragments = {}) {
  try {
    action();
    ADD_FAILURE() << "no error raised; expected error " << static_cast<int>(number);
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.number(), number) << e.what();
    for (const std::string& fragment : fragments)
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos)
          << "\"" << e.what() << "\" lacks \"" << fragment << "\"";
  }
}

}  // namespace eq::testing

#endif
