// The help file: when it is missing nothing is started and the missing file is named.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/settings.h"
#include "core/help.h"
#include "core/util.h"

namespace {

// Collects each message passed to help_missing_report; it is a global because only a lambda
// without captures converts to the plain function pointer the hook holds.
std::vector<std::string> reports;

class HelpFile : public ::testing::Test {
 protected:
  // Points program_folder at a new, empty folder under the temp path named after the process, so
  // varn.hlp cannot exist there, and routes missing-file reports into reports.
  void SetUp() override {
    saved_report = help_missing_report;
    help_missing_report = [](const char* text) { reports.push_back(text); };
    reports.clear();
    strcpy(saved_folder, program_folder);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "varn-help-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    strcpy(program_folder, folder.c_str());
  }
  void TearDown() override {
    help_missing_report = saved_report;
    strcpy(program_folder, saved_folder);
    // RemoveDirectoryA only removes an empty folder, so the test removes its own varn.hlp folder
    // before this runs.
    RemoveDirectoryA(folder.c_str());
  }
  void (*saved_report)(const char*) = nullptr;
  char saved_folder[MAX_PATH];
  std::string folder;
};

TEST_F(HelpFile, MissingFileIsNamedAndNothingStarts) {
  std::string expected = "* Unable to open '" + folder + "varn.hlp'";
  help_show(nullptr);
  help_show("Introduction");
  EXPECT_EQ(help_show_topic(20), 0);
  // One identical report per call: a null topic, a named topic and a numbered topic each name the
  // same full path.
  EXPECT_EQ(reports, std::vector<std::string>(3, expected));
  // A folder of that name is no help file either.
  CreateDirectoryA((folder + "varn.hlp").c_str(), nullptr);
  EXPECT_EQ(help_show_topic(1070), 0);
  RemoveDirectoryA((folder + "varn.hlp").c_str());
  EXPECT_EQ(reports.size(), 4u);
}

}  // namespace
