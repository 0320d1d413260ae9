// A loaded variables file, a local-variable list and parameters $1 to $3 ("a", "b", "c"),
// for tests that run lines through the identifier evaluator.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/identifier.h"
#include "script/variables.h"

// A line and the value it evaluates to, or the error it reports.
struct value_case {
  const char* line;
  const char* expected;
};
struct error_case {
  const char* line;
  const char* error;
};

struct evaluated {
  int result;          // the evaluator's result: 1 done, 0 failed
  std::string text;    // the joined words when done, else empty
  std::string error;   // the error text the run left
  int star;            // $* was found
};

class EvalFixture : public ::testing::Test {
 protected:
  script_file_rec file = {};
  line_list* locals = nullptr;
  std::vector<std::string> params = {"a", "b", "c"};
  std::vector<char*> param_pointers;
  char a[IDENTIFIER_BUFFER_SIZE] = "", b[IDENTIFIER_BUFFER_SIZE] = "", l[IDENTIFIER_BUFFER_SIZE] = "";

  void SetUp() override {
    file.kind = SCRIPT_FILE_VARIABLES;
    remote_files = &file;
    var_index_clear(0);
    locals = line_list_insert(nullptr, COMMAND_LOCALS_SENTINEL, LINE_APPEND, 0);
    error_text[0] = 0;
  }
  void TearDown() override {
    var_index_clear(0);
    line_list_free(file.lines);
    line_list_free(locals);
    remote_files = nullptr;
    alias_files_free_all();
    error_text[0] = 0;
  }

  // A global variable; `to_locals` also hands the local list to var_set.
  void set(const char* name, const std::string& value, bool to_locals = false) {
    var_set(nullptr, name, value.c_str(), nullptr, 0, VAR_SET, 0, 0, to_locals ? locals : nullptr);
  }
  void set_local(const char* name, const std::string& value) {
    var_local_set(nullptr, name, value.c_str(), nullptr, 0, VAR_SET, 0, locals, 1);
  }

  // Runs the evaluator over the words of `text` until it is done.
  evaluated evaluate(const std::string& text, int condition = 0) {
    error_text[0] = 0;
    int failed = 0;
    line_list* words = identifier_words_make(text.c_str(), &failed);
    param_pointers.assign(1, nullptr);
    for (std::string& p : params) param_pointers.push_back(&p[0]);
    param_pointers.push_back(nullptr);
    identifier_run run = {};
    run.window = nullptr;
    run.words = words;
    run.result = l;
    run.work_a = a;
    run.work_b = b;
    run.params = param_pointers.data();
    run.param_count = (int)params.size();
    run.condition = condition;
    run.locals = locals;
    run.show = 1;
    int result;
    while ((result = identifier_evaluator(&run)) == -1) {
    }
    char out[IDENTIFIER_BUFFER_SIZE];
    identifier_words_join(run.words, out, sizeof out);
    line_list_free(run.words);
    return {result, result == 1 ? out : "", error_text, run.star_found};
  }

  // Evaluates "echo <text>" and returns what follows "echo ".
  evaluated eval(const std::string& text) {
    evaluated e = evaluate("echo " + text);
    if (e.text.rfind("echo", 0) == 0) e.text = e.text.substr(e.text.size() > 4 ? 5 : 4);
    return e;
  }
  void check_values(const std::vector<value_case>& cases) {
    for (const value_case& c : cases) {
      evaluated e = eval(c.line);
      EXPECT_EQ(e.result, 1) << c.line << " error: " << e.error;
      EXPECT_EQ(e.text, c.expected) << c.line;
    }
  }
  void check_errors(const std::vector<error_case>& cases) {
    for (const error_case& c : cases) {
      evaluated e = eval(c.line);
      EXPECT_EQ(e.result, 0) << c.line << " gave " << e.text;
      EXPECT_EQ(e.error, c.error) << c.line;
    }
  }

  // The joined words, or "FAILED" when the evaluator failed.
  std::string value(const std::string& text) {
    evaluated e = evaluate(text);
    return e.result == 1 ? e.text : std::string("FAILED");
  }
};
