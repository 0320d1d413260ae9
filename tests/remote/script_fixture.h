// Loaded remote files made from lines in memory (script files, a users file and a
// variables file) beside a connected client with a Status window, so that server lines go
// through the handlers and raise events for the scripts.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../irc/channel_fixture.h"
#include "remote/events.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/variables.h"

class ScriptFixture : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    option_set(OPT_REMOTE_ENABLED, 1);
    remote_raw_enabled = 1;
    remote_ctcps_enabled = 1;
    user_default_level = 1;
    script_files_free_all();
    add_file(SCRIPT_FILE_VARIABLES, "c:\\scripts\\remote.ini", {});
  }
  void TearDown() override {
    script_files_free_all();
    option_set(OPT_REMOTE_ENABLED, 0);
    ChannelFixture::TearDown();
  }

  // A remote file of a kind with the lines, linked at the end of the remote files and
  // indexed as the loader does.
  script_file_rec* add_file(int kind, const std::string& path, const std::vector<std::string>& lines) {
    script_file_rec* file = static_cast<script_file_rec*>(calloc(1, sizeof(script_file_rec)));
    str_copy(file->path, path.c_str(), sizeof file->path);
    file->kind = kind;
    for (const std::string& text : lines)
      file->lines = line_list_insert(file->lines, text.c_str(), LINE_APPEND, 0);
    script_file_rec** at = &remote_files;
    while (*at) at = &(*at)->next;
    *at = file;
    if (kind == SCRIPT_FILE_SCRIPT) script_lines_classify(file);
    if (kind == SCRIPT_FILE_VARIABLES) script_variables_parse(file);
    var_index_build();
    alias_index_build();
    event_index_build();
    return file;
  }
  script_file_rec* script(const std::vector<std::string>& lines, const std::string& name = "a.vrn") {
    return add_file(SCRIPT_FILE_SCRIPT, "c:\\scripts\\" + name, lines);
  }
  script_file_rec* users(const std::vector<std::string>& lines) {
    return add_file(SCRIPT_FILE_USERS, "c:\\scripts\\users.ini", lines);
  }

  static std::string var(const char* name) {
    char value[LINE_TEXT_MAX + 1] = "";
    var_get(name, value, nullptr);
    return value;
  }
  // What the event lines wrote: they append words to %log.
  static std::string log() { return var("%log"); }
  static void clear_log() { var_set(nullptr, "%log", nullptr, nullptr, 0, VAR_SET, 0, 0, nullptr); }

  // Removes every remote file but the variables file.
  void scripts_clear() {
    for (script_file_rec* f = remote_files; f;) {
      script_file_rec* next = f->next;
      if (f->kind != SCRIPT_FILE_VARIABLES) script_file_unload(f);
      f = next;
    }
  }
};
