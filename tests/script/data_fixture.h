// A Status window, a variables file and a folder of the test's own, for tests that run
// command lines over script data (hash tables, files, /filter, timers) and read what they
// printed.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../core/window_fixture.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/variables.h"

class DataFixture : public MdiFixture {
 protected:
  script_file_rec variables = {};
  HWND status = nullptr;
  std::string folder;  // the test's own folder, with its trailing backslash
  char saved_separator[TEXT_MAX] = "";
  int saved_timestamp = 0;

  static std::vector<std::string>& errors_shown() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void capture_error(HWND, const char* text, int) { errors_shown().push_back(text); }

  void SetUp() override {
    // The folder first: TearDown removes it whatever else fails.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // A folder of this process's own: the tests run in parallel processes.
    folder = std::string(temp) + "varn_data_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    MdiFixture::SetUp();
    variables.kind = SCRIPT_FILE_VARIABLES;
    remote_files = &variables;
    var_index_clear(0);
    str_copy(saved_separator, line_separator, sizeof saved_separator);
    line_separator[0] = 0;
    saved_timestamp = timestamp_global;
    timestamp_global = 0;
    script_error_print = capture_error;
    errors_shown().clear();
    error_text[0] = 0;
    status = window_create(STATUS_WINDOW_NAME, WINDOW_STATUS, 0, 0);
    ASSERT_NE(status, nullptr);
    status_window = status;
  }
  void TearDown() override {
    remove_folder();
    script_error_print = window_print;
    while (alias_files) alias_file_unload(alias_files);
    var_index_clear(0);
    line_list_free(variables.lines);
    variables.lines = nullptr;
    remote_files = nullptr;
    str_copy(line_separator, saved_separator, sizeof line_separator);
    timestamp_global = saved_timestamp;
    error_text[0] = 0;
    MdiFixture::TearDown();
  }

  // Removes the test's folder and what it holds. It acts only on a folder this fixture
  // named (an absolute path whose last part begins "varn_data_"), and never follows a link.
  void remove_folder() {
    const std::string mark = "\\varn_data_";
    size_t at = folder.rfind(mark);
    if (folder.size() < 4 || folder[1] != ':' || at == std::string::npos ||
        folder.find('\\', at + 1) != folder.size() - 1)
      return;
    remove_inside(folder, 0);
    RemoveDirectoryA(folder.c_str());
  }
  static void remove_inside(const std::string& dir, int depth) {
    if (depth > 100) return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = dir + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: only the link itself goes.
        if (!RemoveDirectoryA(full.c_str())) DeleteFileA(full.c_str());
        continue;
      }
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_inside(full + "\\", depth + 1);
        RemoveDirectoryA(full.c_str());
      } else {
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }

  // Runs a line as typed ("//" evaluates it) in the Status window; the Status window is
  // emptied first, so status_lines() gives what this line printed.
  int run(const std::string& line) {
    errors_shown().clear();
    window_clear(status, 0, 0);
    return command_run_line(status, line.c_str(), nullptr, COMMAND_MODE_TYPED, nullptr, nullptr);
  }
  std::string errors() const {
    std::string out;
    for (const std::string& text : errors_shown()) out += "[" + text + "]";
    return out;
  }
  // The value of an identifier text, evaluated in the Status window.
  std::string value(const std::string& text) {
    char buffer[1019];
    str_copy(buffer, text.c_str(), sizeof buffer);
    errors_shown().clear();
    error_text[0] = 0;
    if (identifier_evaluate_text(status, buffer, sizeof buffer, nullptr, nullptr) != 1)
      return std::string("FAILED ") + error_text;
    return buffer;
  }
  static std::vector<std::string> lines_of(HWND window) {
    std::vector<std::string> out;
    window_rec* rec = window_find_by_hwnd(window);
    for (line_list* node = rec ? rec->lines : nullptr; node; node = node->next)
      out.push_back(node->text ? node->text : "");
    return out;
  }
  std::vector<std::string> status_lines() const { return lines_of(status); }

  std::string path(const char* name) const { return folder + name; }
  static void write_file(const std::string& p, const std::string& bytes) {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string read_file(const std::string& p) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return "<missing>";
    std::string bytes;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
  }
  // Replaces every "{F}" of a line by the test folder.
  std::string in_folder(std::string line) const {
    for (size_t at; (at = line.find("{F}")) != std::string::npos;) line.replace(at, 3, folder);
    return line;
  }
};
