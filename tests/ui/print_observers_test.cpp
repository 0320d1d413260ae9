// The interface's observers of printing are registered for the whole test program, as the
// program registers them at start-up: tests that print expect URL catching, highlight, the
// line marker, logging, the switchbar activity, beeps and flashes.
#include <gtest/gtest.h>

#include "ui/print_observers.h"

namespace {

class PrintObserversEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ui_print_observers_register(); }
};

const ::testing::Environment* const print_observers_environment =
    ::testing::AddGlobalTestEnvironment(new PrintObserversEnvironment);

}  // namespace
