// The interpreter's tables are installed for the whole test program, as the program installs
// them at start-up: every test that runs a command or evaluates an identifier sees the same
// built-in commands, identifiers and fallbacks as the program.
#include <gtest/gtest.h>

#include "app/tables.h"

namespace {

class TablesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { tables_install(); }
};

const ::testing::Environment* const tables_environment =
    ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

}  // namespace
