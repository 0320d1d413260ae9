// The identifiers that ask the user for a file or a folder through the file dialogs: $sfile,
// $sdir and the older forms $file, $hfile, $dir and $sdir with or without "=" and a prompt.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "dcc/dcc_identifiers.h"
#include "ui/file_dialog.h"
#include "script/command.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"

namespace {

// "* $%s: can't use in an event"
constexpr int STR_CHOOSER_IN_EVENT = 1180;

// The dialogs are modal: a script that runs from an event must not wait on the user.
int in_event(const identifier_run* run) { return run && (run->frame || run->source_mode == 1); }

// Runs the chooser (a folder, or a file to open) with "Varn " and the text as its title (the
// dialog's own title without a text), starting at `initial`, with the button text on its OK
// button when given; the chosen path, "" when the user cancelled.
std::string choose(int folder, const char* text, const char* initial,
                   const char* button = nullptr) {
  std::string title;
  if (text && *text) title = std::string("Varn ") + text;
  HWND owner = main_window && IsWindow(main_window) ? main_window : nullptr;
  if (!file_dialog_open(owner, folder ? FILE_DIALOG_FOLDER : FILE_DIALOG_OPEN,
                        title.empty() ? nullptr : title.c_str(), 0, initial ? initial : "",
                        button))
    return std::string();
  std::string path = file_dialog_path;
  // One path: a multiple selection is not offered here.
  path.resize(strcspn(path.c_str(), "\t"));
  return path;
}

// The prompt of an "=" form: the text after "=", its double quotes taken off. A quoted prompt
// that holds blanks was cut into words: the words up to the closing quote are joined back and
// taken out of the line.
std::string prompt_of(line_list* first, line_list* word) {
  const char* equals = strchr(word->text, '=');
  if (!equals) return std::string();
  std::string prompt = equals + 1;
  if (prompt.empty() || prompt[0] != '"') return prompt;
  prompt.erase(0, 1);
  bool closed = !prompt.empty() && prompt.back() == '"';
  while (!closed && word->next && word->next->text &&
         strcmp(word->next->text, "]") != 0) {
    line_list* next = word->next;
    prompt += ' ';
    prompt += next->text ? next->text : "";
    closed = !prompt.empty() && prompt.back() == '"';
    line_list_remove(first, next);
  }
  if (closed) prompt.pop_back();
  return prompt;
}

}  // namespace

// $sfile(folder[,title[,button]]): a file chosen in the file dialog, starting in the folder
// (a mask may follow it), the button text on its OK button; empty when cancelled.
int id_sfile(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 3, 1, 3);
  if (r != ID_STEP_COMPUTE) return r;
  (void)run;
  std::string path = choose(0, identifier_param_text(word, 2), identifier_param_text(word, 1),
                            identifier_param_text(word, 3));
  return id_finish(first, word, id_result_cut(result, path.c_str()));
}

// $sdir(folder[,title]): a folder chosen in the folder dialog, ending with "\"; empty when
// cancelled.
int id_sdir(ID_HANDLER_ARGS) {
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  (void)run;
  std::string path = choose(1, identifier_param_text(word, 2), identifier_param_text(word, 1));
  return id_finish(first, word, id_result_cut(result, path.c_str()));
}

// $file, $hfile, $dir (a file) and $sdir (a folder), alone or as name="prompt": the same
// choosers, starting in the program's folder. Not from inside an event.
int id_file_chooser(ID_HANDLER_ARGS) {
  (void)window;
  (void)work_a;
  (void)work_b;
  char name[16] = "";
  size_t length = strcspn(word->text + 1, "=.");
  if (length >= sizeof name) length = sizeof name - 1;
  memcpy(name, word->text + 1, length);
  name[length] = 0;
  std::string prompt = prompt_of(first, word);
  if (in_event(run)) {
    snprintf(error_text, TEXT_MAX, string_table_get(STR_CHOOSER_IN_EVENT), name);
    return 0;
  }
  std::string path = choose(_stricmp(name, "sdir") == 0, prompt.c_str(), program_folder);
  return id_result_cut(result, path.c_str());
}
