#include "script/command.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/script_events.h"
#include "core/settings.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "remote/popup_files.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/binvar.h"
#include "script/command_args.h"
#include "script/command_names.h"
#include "script/condition.h"
#include "script/identifier.h"
#include "script/variables.h"
#include "ui/colours.h"

char error_text[TEXT_MAX];
void (*script_error_print)(HWND window, const char* text, int colour) = window_print;
void* (*command_alloc)(size_t count, size_t size) = calloc;

const char* const ALLOC_TAG_PEACOCK = "Peacock";
const char* const ALLOC_TAG_MOOSE = "Moose";
const char* const ALLOC_TAG_MONKEY = "Monkey";
const char* const ALLOC_TAG_PENGUIN = "Penguin";
const char* const ALLOC_TAG_METAMAGICAL = "Metamagical";
const char* const ALLOC_TAG_MEERKAT = "Meerkat";
const char* const ALLOC_TAG_SETI = "Seti";
const char* const ALLOC_TAG_ALIEN = "Alien";
const char* const ALLOC_TAG_RETURN = "Return";
const char* const ALLOC_TAG_TINKERTOY = "TinkerToy";
const char* const ALLOC_TAG_BEAN = "Bean";

const char* const COMMAND_LOCALS_SENTINEL = "(locals)";

SHORT(WINAPI* script_break_key_state)(int key) = GetAsyncKeyState;
DWORD(WINAPI* script_break_clock)() = GetTickCount;

namespace {
DWORD break_read_at = 0;
int break_read_once = 0;
int break_last_held = 0;
}  // namespace

int script_break_held() {
  DWORD now = script_break_clock();
  if (!break_read_once || now - break_read_at >= SCRIPT_BREAK_READ_MS) {
    break_read_once = 1;
    break_read_at = now;
    break_last_held = (script_break_key_state(VK_CANCEL) & 0x8000) != 0;
  }
  return break_last_held;
}

// The marker the evaluator puts in place of "$*": backquote, tilde, dollar, asterisk.
static const char STAR_MARKER[] = "`~$*";

// ---- errors

namespace {

int alloc_box_open = 0;

void error_format(int id, const char* first, const char* second = "") {
  std::snprintf(error_text, sizeof error_text, string_table_get(id), first ? first : "",
                second ? second : "");
}

}  // namespace

int script_error(HWND window, const char* command, const char* detail, int code) {
  switch (code) {
    case SCRIPT_ERROR_PARAMETERS: error_format(STR_ERROR_PARAMETERS, command); break;
    case SCRIPT_ERROR_NO_FILE: error_format(STR_ERROR_NO_FILE, command, detail); break;
    case SCRIPT_ERROR_ALLOCATION:
      if (command && *command) error_format(STR_ERROR_ALLOC_COMMAND, command);
      else if (detail && *detail) error_format(STR_ERROR_ALLOC_TAG, detail);
      else error_format(STR_ERROR_ALLOC, "");
      break;
    case SCRIPT_ERROR_INVALID: error_format(STR_ERROR_INVALID, command); break;
    case SCRIPT_ERROR_OPEN:
      if (detail && *detail) error_format(STR_ERROR_OPEN, command, detail);
      else error_format(STR_ERROR_OPEN_FILE, command);
      break;
    case SCRIPT_ERROR_LOAD_BOX:
      // While a file is loaded: one box at a time, nothing left pending.
      if (!alloc_box_open) {
        char text[TEXT_MAX], caption[TEXT_MAX];
        std::snprintf(text, sizeof text, string_table_get(STR_ERROR_ALLOC_BOX),
                      detail ? detail : "");
        string_table_get(STR_ERROR_CAPTION, caption);
        alloc_box_open = 1;
        MessageBoxA(main_window, text, caption, MB_OK | MB_ICONEXCLAMATION);
        alloc_box_open = 0;
      }
      error_text[0] = 0;
      return 0;
    case SCRIPT_ERROR_TEXT: str_copy(error_text, command ? command : "", sizeof error_text); break;
    case SCRIPT_ERROR_WINDOW: error_format(STR_ERROR_WINDOW, command); break;
    case SCRIPT_ERROR_CLEAR: error_text[0] = 0; return 0;
    case SCRIPT_ERROR_MEMORY: error_format(STR_ERROR_ALLOC_COMMAND, command); break;
    case SCRIPT_ERROR_TOO_LONG: error_format(STR_ERROR_TOO_LONG, command); break;
    case SCRIPT_ERROR_LOCKED: error_format(STR_ERROR_LOCKED, command); break;
    case SCRIPT_ERROR_NOT_CONNECTED: error_format(STR_ERROR_NOT_CONNECTED, command); break;
    default: return 0;
  }
  if (window) {
    script_error_print(window, error_text, colour_info);
    error_text[0] = 0;
  }
  return 0;
}

// ---- files and lines

namespace {

int file_in_list(const script_file_rec* list, const script_file_rec* file) {
  for (const script_file_rec* f = list; f; f = f->next)
    if (f == file) return 1;
  return 0;
}

int line_number_in(const script_file_rec* file, const line_list* line) {
  int number = 1;
  for (const line_list* node = file->lines; node; node = node->next, number++)
    if (node == line) return number;
  return 0;
}

}  // namespace

int script_file_is_loaded(const script_file_rec* file) {
  if (!file) return 0;
  return file_in_list(alias_files, file) || file_in_list(popup_files, file) ||
         file_in_list(remote_files, file);
}

script_file_rec* script_line_locate(const line_list* line, script_file_rec** file_out,
                                    int* number_out) {
  if (file_out) *file_out = nullptr;
  if (number_out) *number_out = 0;
  if (!line) return nullptr;
  script_file_rec* lists[3] = {alias_files, popup_files, remote_files};
  for (script_file_rec* list : lists) {
    for (script_file_rec* file = list; file; file = file->next) {
      int number = line_number_in(file, line);
      if (number) {
        if (file_out) *file_out = file;
        if (number_out) *number_out = number;
        return file;
      }
    }
  }
  return nullptr;
}

void script_error_show_line(HWND window, line_list* line) {
  if (!error_text[0]) return;
  if (line) {
    const line_list* candidates[3] = {reinterpret_cast<const line_list*>(line->w2),
                                      reinterpret_cast<const line_list*>(line->w3),
                                      reinterpret_cast<const line_list*>(line->w4)};
    for (const line_list* candidate : candidates) {
      script_file_rec* file = nullptr;
      int number = 0;
      if (!script_line_locate(candidate, &file, &number)) continue;
      char name[_MAX_FNAME] = "", extension[_MAX_EXT] = "";
      _splitpath(file->path, nullptr, nullptr, name, extension);
      char info[TEXT_MAX];
      std::snprintf(info, sizeof info, string_table_get(STR_ERROR_LINE_INFO), number, name,
                    extension);
      size_t length = std::strlen(error_text);
      str_copy(error_text + length, info, sizeof error_text - length);
      break;
    }
  }
  HWND target = window;
  const window_rec* rec = window_find_by_hwnd(window);
  if (!rec || (rec->type != WINDOW_STATUS && rec->type != WINDOW_CHANNEL &&
               rec->type != WINDOW_QUERY))
    target = status_window;
  script_error_print(target, error_text, colour_info);
  error_text[0] = 0;
}

int command_source_mode(int mode) {
  switch (mode) {
    case COMMAND_MODE_EVENT: return 1;
    case COMMAND_MODE_TYPED_REMOTE:
    case COMMAND_MODE_COMMAND_REMOTE:
    case COMMAND_MODE_TEXT_REMOTE: return 2;
    default: return 0;
  }
}

line_list* command_locals_new() {
  return line_list_insert(nullptr, COMMAND_LOCALS_SENTINEL, LINE_APPEND, 0);
}

namespace {

// The heads of local-variable lists of runs that ended, for the next runs' lists.
line_list* spare_locals[16];
int spare_locals_count = 0;

line_list* locals_take() {
  if (spare_locals_count == 0) return command_locals_new();
  return spare_locals[--spare_locals_count];
}

// Frees the variables of a list; its head is kept as a new list's head is.
void locals_give(line_list* locals) {
  if (!locals) return;
  if (spare_locals_count == static_cast<int>(sizeof spare_locals / sizeof spare_locals[0]) ||
      !locals->text || std::strcmp(locals->text, COMMAND_LOCALS_SENTINEL) != 0) {
    line_list_free(locals);
    return;
  }
  line_list_free(locals->next);
  free(locals->text2);
  char* text = locals->text;
  std::memset(locals, 0, sizeof *locals);
  locals->text = text;
  locals->prev = locals;
  spare_locals[spare_locals_count++] = locals;
}

}  // namespace

// ---- cmd_argv

namespace {

// The bytes cmd_argv needs for a line (its blanks skipped), the length of the line in *length.
size_t argv_block_size(const char* line, size_t* length) {
  // Words: one per single blank that separates them (further blanks stay with the next
  // word, except for /set).
  size_t blanks = 0;
  const char* end = line;
  for (; *end; end++)
    if (*end == ' ') blanks++;
  *length = static_cast<size_t>(end - line);
  size_t words = *length ? blanks + 1 : 0;
  return (words + COMMAND_ARGV_EXTRA) * sizeof(char*) + *length + 1;
}

// Cuts the line into a zero-filled block of argv_block_size bytes.
char** argv_fill(const char* line, size_t length, char* block, size_t size) {
  int skip_blanks = str_nocase_compare_n(line, "set ", 4) == 0;
  size_t pointers = size - length - 1;
  char** argv = reinterpret_cast<char**>(block);
  char* text = block + pointers;
  std::memcpy(text, line, length + 1);
  size_t count = 0;
  char* p = text;
  while (*p) {
    argv[count++] = p;
    // The word runs from its blanks to the blank after its first other character.
    char* blank = p;
    while (*blank == ' ') blank++;
    while (*blank && *blank != ' ') blank++;
    if (!*blank) break;
    *blank = 0;
    p = blank + 1;
    if (skip_blanks)
      while (*p == ' ') p++;
  }
  // A last word made only of blanks is no word.
  while (count > 0 && argv_word(argv[count - 1])[0] == 0 && count > 1) argv[--count] = nullptr;
  return argv;
}

}  // namespace

char** cmd_argv_build(const char* line) {
  if (!line) line = "";
  while (*line == ' ') line++;
  size_t length;
  size_t size = argv_block_size(line, &length);
  char* block = static_cast<char*>(command_alloc(1, size));
  if (!block) return nullptr;
  return argv_fill(line, length, block, size);
}

void cmd_argv_free(char** argv) { free(argv); }

int cmd_argv_count(char* const* argv) {
  int count = 0;
  while (argv && argv[count]) count++;
  return count;
}

// ---- the run

namespace {

enum piece_kind { PIECE_COMMAND, PIECE_OPEN, PIECE_CLOSE, PIECE_ERROR };

// The condition of an if, elseif or while piece, cut the first time the piece runs and kept
// for the rest of the run.
struct piece_condition {
  condition_program* program = nullptr;
  size_t body_at = 0;  // where the body begins in the piece's text
  ~piece_condition() { condition_program_free(program); }
};

// One command of the run, cut from a script line.
struct piece {
  std::string text;
  line_list* line;     // the script line it comes from
  int kind;
  int match;           // OPEN: index of its CLOSE; CLOSE: index of its OPEN; -1 none
  std::shared_ptr<piece_condition> condition = nullptr;
  // A /var piece: its "set -l" lines, cut the first time it runs.
  std::shared_ptr<std::vector<std::string>> var_lines = nullptr;
};

// An active while loop: its while piece and its block (close -1 for a one-command body).
struct loop_rec {
  int while_index;
  int open;
  int close;
};

struct label_rec {
  std::string name;
  int index;
};

struct run_state {
  HWND window;
  line_list* first;
  int mode;
  int source;
  int depth;
  char* a;
  char* b;
  char* l;
  line_list* alias_line;
  int show;
  intptr_t eval_value;
  event_frame_rec* frame;
  line_list* locals;
  intptr_t eval_value2;
  line_list* calling_line;
  script_file_rec* file;

  // $1 onward: every parameter's text followed by a 0 in one block, and pointers to them
  // ([0] unused, then the parameters, then NULL).
  std::vector<char> params_text;
  std::vector<char*> param_pointers;
  std::vector<piece> pieces;
  int pc;
  int chain;                    // the piece before was a false if or elseif
  std::vector<loop_rec> loops;
  std::vector<label_rec> labels;
  std::string pending_label;
  int goto_pending;
  char* last_return;            // $result: the last value an alias of this run returned
  char last_input[LINE_TEXT_MAX + 1];
  line_list* failing_line;
  std::string first_text;       // the first line's text when the command character changed
  int first_override;
  line_list* handed;            // commands a $read or $readini of the piece handed on
  int handed_level;             // 1 or more while the pieces are those of a line handed on
  size_t outer_loops;           // the while loops active around the line handed on
};

// Runs that ended, kept with their lists' room for the next runs: an alias called in a loop
// starts a run at every call. Nested runs take their own.
std::vector<run_state*> spare_runs;
constexpr size_t SPARE_RUNS_MAX = 16;

// A run as a new one is: zeros and empty lists.
run_state* run_state_take() {
  if (spare_runs.empty()) return new run_state();
  run_state* run = spare_runs.back();
  spare_runs.pop_back();
  return run;
}

void run_state_give(run_state* run) {
  if (!run) return;
  if (spare_runs.size() < SPARE_RUNS_MAX) {
    try {
      // Back to what value-initialisation makes of a new run; the lists keep their room.
      std::vector<char> params_text = std::move(run->params_text);
      std::vector<char*> param_pointers = std::move(run->param_pointers);
      std::vector<piece> pieces = std::move(run->pieces);
      std::vector<loop_rec> loops = std::move(run->loops);
      *run = run_state();
      params_text.clear();
      param_pointers.clear();
      pieces.clear();
      loops.clear();
      run->params_text = std::move(params_text);
      run->param_pointers = std::move(param_pointers);
      run->pieces = std::move(pieces);
      run->loops = std::move(loops);
      spare_runs.push_back(run);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  delete run;
}

// Internal outcomes of one piece beside the results 0 to 3.
enum {
  STEP_NEXT = -1,
  STEP_JUMPED = -2,
  STEP_BREAK = -3,
  STEP_CONTINUE = -4,
  STEP_NOT_ALIAS = -5,  // the definition found is no alias to run
};

int is_word(const char* text, const char* word) {
  for (; *word; text++, word++) {
    unsigned char x = static_cast<unsigned char>(*text), y = static_cast<unsigned char>(*word);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return 0;
  }
  return *text == ' ' || *text == 0;
}

const char* skip_blanks(const char* text) {
  while (*text == ' ') text++;
  return text;
}

// Takes the prefixes off: "/" or "//", then "!" (no alias lookup) and "." (quiet).
const char* strip_prefixes(const char* text, int* no_alias, int* quiet) {
  text = skip_blanks(text);
  if (*text == '/') {
    text++;
    if (*text == '/') text++;
  }
  for (;;) {
    if (*text == '!') {
      if (no_alias) *no_alias = 1;
      text++;
    } else if (*text == '.' && text[1] && text[1] != ' ' && text[1] != '.') {
      if (quiet) *quiet = 1;
      text++;
    } else {
      break;
    }
  }
  return text;
}

int is_comment(const char* text) {
  text = skip_blanks(text);
  return *text == ';' || is_word(text, "rem");
}

// 1 when a piece being cut is a conditional whose condition is complete, "else", or a
// label: a "{" that follows it opens its block.
int opens_block_after(const std::string& text) {
  const char* p = strip_prefixes(text.c_str(), nullptr, nullptr);
  if (*p == ':') return 1;
  if (str_nocase_compare(p, "else") == 0) return 1;
  const char* rest = nullptr;
  if (is_word(p, "if")) rest = p + 2;
  else if (is_word(p, "elseif")) rest = p + 6;
  else if (is_word(p, "while")) rest = p + 5;
  if (!rest) return 0;
  char condition[TEXT_MAX];
  int saved = condition_error;
  const char* body = script_condition_parse(rest, condition, sizeof condition);
  condition_error = saved;
  return body && !*body;
}

void push_piece(run_state& run, std::string& text, line_list* line) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(end + 1);
  size_t start = text.find_first_not_of(' ');
  run.pieces.push_back({text.substr(start), line, PIECE_COMMAND, -1});
  text.clear();
}

// Cuts one line into pieces at " | " (when bars is set) and at block braces.
void split_line(run_state& run, const std::string& line_text, line_list* line, int bars) {
  if (is_comment(line_text.c_str())) return;
  std::string current;
  const char* p = line_text.c_str();
  while (*p) {
    const char* gap = p;
    while (*p == ' ') p++;
    if (!*p) break;
    const char* word = p;
    while (*p && *p != ' ') p++;
    std::string w(word, static_cast<size_t>(p - word));
    if (bars && w == "|") {
      push_piece(run, current, line);
      continue;
    }
    if (w == "}") {
      push_piece(run, current, line);
      run.pieces.push_back({"}", line, PIECE_CLOSE, -1});
      continue;
    }
    int starts_piece = current.find_first_not_of(' ') == std::string::npos;
    if (w == "{" && (starts_piece || opens_block_after(current))) {
      push_piece(run, current, line);
      run.pieces.push_back({"{", line, PIECE_OPEN, -1});
      continue;
    }
    current.append(gap, static_cast<size_t>(p - gap));
  }
  push_piece(run, current, line);
}

// Removes every "$&" with the blanks after it and appends the following lines while one is
// there. 0 when the joined line grows too long.
int join_lines(std::string& text, line_list*& last) {
  for (;;) {
    size_t at = text.find("$&");
    if (at == std::string::npos) return 1;
    size_t after = at + 2;
    while (after < text.size() && text[after] == ' ') after++;
    text.erase(at, after - at);
    line_list* next = last->next;
    if (next && script_line_kind(next) == 0) {
      text += next->text ? next->text : "";
      last = next;
    }
    if (text.size() > static_cast<size_t>(COMMAND_LINE_MAX)) return 0;
  }
}

void match_braces(run_state& run);

// Collects the pieces of the run: the lines from `first` up to a definition line, each
// joined and cut; a "}" that closes nothing ends the run there. Braces are matched.
void collect_pieces(run_state& run, int first_unsplit) {
  int first = 1;
  for (line_list* line = run.first; line; line = line->next) {
    if (!first && script_line_kind(line) != 0) break;
    std::string text = line->text ? line->text : "";
    if (first && run.first_override) text = run.first_text;
    line_list* last = line;
    if (!join_lines(text, last)) {
      run.pieces.push_back({string_table_get(STR_JOIN_TOO_LONG), line, PIECE_ERROR, -1});
      return;
    }
    split_line(run, text, line, !(first && first_unsplit));
    line = last;
    first = 0;
  }
  match_braces(run);
}

// Matches the braces of the run's pieces; a "}" that closes nothing ends the pieces there.
void match_braces(run_state& run) {
  std::vector<int> open;
  for (size_t i = 0; i < run.pieces.size(); i++) {
    piece& p = run.pieces[i];
    if (p.kind == PIECE_OPEN) {
      open.push_back(static_cast<int>(i));
    } else if (p.kind == PIECE_CLOSE) {
      if (open.empty()) {
        // The close of the block the run began in (an alias or event body).
        run.pieces.resize(i);
        return;
      }
      p.match = open.back();
      run.pieces[static_cast<size_t>(open.back())].match = static_cast<int>(i);
      open.pop_back();
    }
  }
}

size_t params_count(const run_state& run) {
  return run.param_pointers.size() < 2 ? 0 : run.param_pointers.size() - 2;
}

// The parameters are the words between the separators (a run of them is one) of the text up
// to its end or `limit` characters, copied and cut in one pass. Returns how many characters
// it read.
size_t params_cut(run_state& run, const char* text, size_t limit, char separator) {
  if (run.params_text.size() < limit + 1) run.params_text.resize(limit + 1);
  char* out = run.params_text.data();
  run.param_pointers.assign(1, nullptr);
  size_t n = 0;
  bool in_word = false;
  for (; n < limit && text[n]; n++) {
    char c = text[n];
    if (c == separator) {
      out[n] = 0;
      in_word = false;
    } else {
      out[n] = c;
      if (!in_word) run.param_pointers.push_back(out + n);
      in_word = true;
    }
  }
  out[n] = 0;
  run.param_pointers.push_back(nullptr);
  return n;
}

void params_set_from_text(run_state& run, const char* text, char separator) {
  if (!text) text = "";
  params_cut(run, text, std::strlen(text), separator);
}

// The parameters are the texts of a list's nodes.
void params_set_from_list(run_state& run, const line_list* list) {
  run.params_text.clear();
  for (const line_list* node = list; node; node = node->next) {
    const char* text = node->text ? node->text : "";
    run.params_text.insert(run.params_text.end(), text, text + std::strlen(text) + 1);
  }
  run.param_pointers.assign(1, nullptr);
  char* p = run.params_text.data();
  for (const line_list* node = list; node; node = node->next) {
    run.param_pointers.push_back(p);
    p += std::strlen(p) + 1;
  }
  run.param_pointers.push_back(nullptr);
}

void identifier_run_fill(run_state& run, identifier_run& ir, line_list* words, int condition,
                         int show) {
  std::memset(&ir, 0, sizeof ir);
  ir.window = run.window;
  ir.words = words;
  ir.result = run.l;
  ir.work_a = run.a;
  ir.work_b = run.b;
  ir.params = run.param_pointers.data();
  ir.param_count = static_cast<int>(params_count(run));
  ir.last_input = run.last_input;
  ir.source_mode = run.source;
  ir.condition = condition;
  ir.split_lines = condition ? nullptr : &run.handed;
  ir.running_alias = run.alias_line;
  ir.last_result = run.last_return;
  ir.show = show;
  ir.value1 = run.eval_value;
  ir.frame = run.frame;
  ir.locals = run.locals;
  ir.brace_depth = static_cast<int>(run.loops.size());
  ir.value2 = run.eval_value2;
  ir.error_line = run.failing_line;
  ir.file = run.file;
  ir.depth = run.depth;
}

int evaluate_condition_words(line_list** words, void* context) {
  run_state& run = *static_cast<run_state*>(context);
  identifier_run ir;
  identifier_run_fill(run, ir, *words, 1, run.show);
  int result;
  while ((result = identifier_evaluator(&ir)) == -1) {
  }
  *words = ir.words;
  return result != 0;
}

void window_check(run_state& run) {
  if (!window_find_by_hwnd(run.window)) run.window = status_window;
}

int condition_failure(const char* keyword) {
  if (condition_error == CONDITION_ERROR_EVALUATION && error_text[0]) return COMMAND_FAILED;
  switch (condition_error) {
    case CONDITION_ERROR_OPERATOR_WORD:
      error_format(STR_COND_OPERATOR_WORD, keyword, condition_error_word);
      break;
    case CONDITION_ERROR_OPERATOR: error_format(STR_COND_OPERATOR, keyword); break;
    case CONDITION_ERROR_PARAMETERS: error_format(STR_ERROR_PARAMETERS, keyword); break;
    case CONDITION_ERROR_AMBIGUOUS: error_format(STR_COND_AMBIGUOUS, keyword); break;
    default: error_format(STR_COND_FORMAT, keyword); break;
  }
  return COMMAND_FAILED;
}

// Moves the run to piece `target`, leaving the loops whose body does not hold it.
void jump_to(run_state& run, int target) {
  while (!run.loops.empty()) {
    const loop_rec& loop = run.loops.back();
    if (loop.close >= 0 && target > loop.while_index && target <= loop.close) break;
    run.loops.pop_back();
  }
  run.pc = target;
}

int run_text(run_state& run, const char* text, int chain, piece* owner);
int run_handed(run_state& run);
int run_pieces(run_state& run);

// ---- built-in commands

const builtin_command* builtin_table = nullptr;
int builtin_count = 0;
// The entries of each first letter "a" to "z", in table order.
std::vector<int> builtin_by_letter[26];

}  // namespace

int (*command_passthrough)(HWND window, char** argv, char* a, char* b, int source,
                           int show) = nullptr;
int (*command_plain_text)(HWND window, char* a, char* b, const char* text, int source) = nullptr;

void command_builtins_install(const builtin_command* table, int count) {
  builtin_table = table;
  builtin_count = table ? count : 0;
  for (std::vector<int>& letter : builtin_by_letter) letter.clear();
  for (int i = 0; i < builtin_count; i++) {
    char first = table[i].name[0];
    if (first >= 'a' && first <= 'z') builtin_by_letter[first - 'a'].push_back(i);
  }
}

const char* command_builtin_name(int index) {
  return index >= 0 && index < builtin_count ? builtin_table[index].name : nullptr;
}

line_list* command_line_split(const char* text, int bars) {
  run_state run;
  split_line(run, text ? text : "", nullptr, bars);
  line_list* list = nullptr;
  for (const piece& p : run.pieces) {
    int tag = COMMAND_PIECE_TEXT;
    if (p.kind == PIECE_OPEN) tag = COMMAND_PIECE_OPEN;
    if (p.kind == PIECE_CLOSE) tag = COMMAND_PIECE_CLOSE;
    line_list* head = line_list_insert(list, p.text.c_str(), LINE_APPEND, tag);
    if (!head) break;
    list = head;
  }
  return list;
}

const char* command_prefixes_strip(const char* text, int* no_alias, int* quiet) {
  return strip_prefixes(text ? text : "", no_alias, quiet);
}

int command_builtin_find(const char* name) {
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name ? name[0] : 0)));
  if (letter < 'a' || letter > 'z') return -1;
  for (int i : builtin_by_letter[letter - 'a']) {
    const builtin_command& command = builtin_table[i];
    if (command.prefix ? str_nocase_compare_n(name, command.name, static_cast<size_t>(command.prefix)) == 0
                       : str_nocase_compare(name, command.name) == 0)
      return i;
  }
  return -1;
}

namespace {

int label_name_of(const char* text, std::string& name, line_list* locals) {
  text = strip_prefixes(text, nullptr, nullptr);
  if (*text != ':') return 0;
  text++;
  const char* end = text;
  while (*end && *end != ' ') end++;
  name.assign(text, static_cast<size_t>(end - text));
  if (!name.empty() && name[0] == '%') {
    char value[LINE_TEXT_MAX + 1] = "";
    var_get(name.c_str(), value, locals);
    name = value;
  }
  return 1;
}

// Records a label met by the run; a second label of one name fails the run.
int script_label_add(run_state& run, const std::string& name, int index) {
  for (const label_rec& label : run.labels) {
    if (str_nocase_compare(label.name.c_str(), name.c_str()) == 0) {
      if (label.index == index) return 1;
      char text[TEXT_MAX];
      std::snprintf(text, sizeof text, string_table_get(STR_GOTO_DUPLICATE), name.c_str());
      return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
    }
  }
  run.labels.push_back({name, index});
  return 1;
}

// /goto: the label of argv[1] ("%" names give their variable's value).
int goto_label_take(run_state& run, char** argv) {
  const char* label = argv[1] ? argv_word(argv[1]) : "";
  std::string name = label;
  if (!name.empty() && name[0] == '%') {
    char value[LINE_TEXT_MAX + 1] = "";
    var_get(name.c_str(), value, run.locals);
    name = value;
  }
  if (name.empty()) return script_error(nullptr, "goto", nullptr, SCRIPT_ERROR_PARAMETERS);
  for (const label_rec& known : run.labels) {
    if (str_nocase_compare(known.name.c_str(), name.c_str()) == 0) {
      jump_to(run, known.index + 1);
      return STEP_JUMPED;
    }
  }
  run.pending_label = name;
  run.goto_pending = 1;
  return STEP_NEXT;
}

int alias_mode(int mode) {
  switch (mode) {
    case COMMAND_MODE_TYPED_REMOTE:
    case COMMAND_MODE_TEXT_REMOTE: return COMMAND_MODE_COMMAND_REMOTE;
    case COMMAND_MODE_TYPED:
    case COMMAND_MODE_TEXT:
    case COMMAND_MODE_TYPED_ONCE: return COMMAND_MODE_COMMAND;
    default: return mode;
  }
}

// Runs the alias `definition` with the rest of the line in buffer L as its parameters.
int alias_call(run_state& run, line_list* definition, int show) {
  const char* def_text = definition->text ? definition->text : "";
  const char* p = skip_blanks(def_text);
  if (str_nocase_compare_n(p, "alias ", 6) == 0) p = skip_blanks(p + 6);
  if (str_nocase_compare_n(p, "-l ", 3) == 0) p = skip_blanks(p + 3);
  if (*p == '/') p++;
  // The old default /hop alias gives way to the built-in /hop.
  if (str_nocase_compare(p, "hop /part # | /join #$$1") == 0) return STEP_NOT_ALIAS;
  const char* body = alias_definition_body(definition);
  if (!body || !*skip_blanks(body)) return STEP_NEXT;
  body = skip_blanks(body);

  // The parameters: the command line after the command name and its blanks.
  const char* rest = skip_blanks(run.l);
  while (*rest && *rest != ' ') rest++;
  rest = skip_blanks(rest);
  char* parameters = static_cast<char*>(command_alloc(1, std::strlen(rest) + 1));
  if (!parameters) return script_error(nullptr, nullptr, ALLOC_TAG_SETI, SCRIPT_ERROR_ALLOCATION);
  std::strcpy(parameters, rest);

  line_list* first = definition->next;
  line_list* temporary = nullptr;
  if (!(body[0] == '{' && *skip_blanks(body + 1) == 0)) {
    const char* text = body;
    int block = body[0] == '{' && body[1] == ' ';
    if (block) text = skip_blanks(body + 1);
    temporary = line_list_insert(nullptr, text, LINE_APPEND, 0);
    if (!temporary) {
      free(parameters);
      return script_error(nullptr, nullptr, ALLOC_TAG_ALIEN, SCRIPT_ERROR_ALLOCATION);
    }
    temporary->w10 = definition->w10;
    temporary->next = block ? definition->next : nullptr;
    first = temporary;
  }
  line_list* calling = run.failing_line;
  int result = command_execute(run.window, first, parameters, alias_mode(run.mode), run.depth + 1,
                               run.a, run.b, run.l, definition, show, 0, run.frame, nullptr, 1,
                               nullptr, 0, calling, run.file);
  if (temporary) {
    temporary->next = nullptr;
    line_list_free(temporary);
  }
  free(parameters);
  if (result == COMMAND_FAILED || result == COMMAND_HALTED) return result;
  if (result == COMMAND_RETURNED && run.l[0]) {
    char* value = static_cast<char*>(command_alloc(1, std::strlen(run.l) + 1));
    if (!value) return script_error(nullptr, nullptr, ALLOC_TAG_RETURN, SCRIPT_ERROR_ALLOCATION);
    std::strcpy(value, run.l);
    free(run.last_return);
    run.last_return = value;
  }
  return STEP_NEXT;
}

// /tokenize C TEXT, from the line after the blank that ends the command's name: C is the
// separator's character code, TEXT the rest of the line without its blanks at the end (at
// most TEXT_MAX - 1 characters), cut into $1 onward.
int tokenize(run_state& run, const char* args) {
  const char* p = args;
  while (*p == ' ') p++;
  const char* word = p;
  while (*p && *p != ' ') p++;
  // The code is read from its word alone.
  long code = std::strtol(std::string(word, p).c_str(), nullptr, 10);
  const char* text = *p ? p + 1 : p;
  if (code < 1 || code > 255) text = "";
  const char separator = static_cast<char>(code);
  // Cut in one pass; a text with blanks at its end (unless they separate) or longer than
  // the limit is cut again, measured.
  const size_t limit = TEXT_MAX - 1;
  size_t n = params_cut(run, text, limit, separator);
  if (text[n] || (separator != ' ' && n > 0 && text[n - 1] == ' ')) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') length--;
    params_cut(run, text, length < limit ? length : limit, separator);
  }
  return STEP_NEXT;
}

// A /tokenize line runs from its text, without cutting it into words first (a long text
// would be cut only to be joined again). 1 when the line was one.
int tokenize_line(run_state& run, const char* line, int* result) {
  const char* name = strip_prefixes(line, nullptr, nullptr);
  if (str_nocase_compare_n(name, "tokenize", 8) != 0 || (name[8] != ' ' && name[8] != 0))
    return 0;
  int index = command_builtin_find("tokenize");
  if (index < 0 || builtin_table[index].kind != BUILTIN_TOKENIZE) return 0;
  *result = tokenize(run, name[8] ? name + 9 : name + 8);
  return 1;
}

int break_or_continue(run_state& run, int is_break) {
  if (run.loops.empty() && !run.outer_loops) return COMMAND_FAILED;
  return is_break ? STEP_BREAK : STEP_CONTINUE;
}

// Dispatches one evaluated command line held in buffer L.
// The words of a short command line are cut on the stack; a long one's go to the heap.
struct dispatch_argv {
  alignas(char*) char small[768];
  char** argv = nullptr;
  bool heap = false;
  const char* line;
  size_t length;
  const char* text = nullptr;  // the block's copy of the line
  explicit dispatch_argv(const char* from) : line(from ? from : "") {
    while (*line == ' ') line++;
    size_t size = argv_block_size(line, &length);
    char* block = small;
    if (size > sizeof small) {
      block = static_cast<char*>(command_alloc(1, size));
      if (!block) return;
      heap = true;
    } else {
      std::memset(small, 0, size);
    }
    argv = argv_fill(line, length, block, size);
    text = block + (size - length - 1);
  }
  // The line from word `index` (one of argv's) to its end.
  const char* rest(int index) const { return line + (argv[index] - text); }
  ~dispatch_argv() {
    if (heap) cmd_argv_free(argv);
  }
};

int dispatch(run_state& run, const char* line, int show) {
  int tokenized;
  if (tokenize_line(run, line, &tokenized)) return tokenized;
  dispatch_argv words(line);
  char** argv = words.argv;
  if (!argv) return script_error(nullptr, nullptr, ALLOC_TAG_BEAN, SCRIPT_ERROR_ALLOCATION);
  if (!argv[0]) return STEP_NEXT;
  argv[0] = const_cast<char*>(strip_prefixes(argv[0], nullptr, nullptr));
  if (!argv[0][0]) return STEP_NEXT;
  for (char* c = argv[0]; *c; c++)
    *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));

  int result;
  int index = command_builtin_find(argv[0]);
  if (index < 0) {
    result = command_passthrough
                 ? command_passthrough(run.window, argv, run.a, run.b, run.source, show)
                 : COMMAND_DONE;
  } else {
    const builtin_command& command = builtin_table[index];
    switch (command.kind) {
      case BUILTIN_BREAK: result = break_or_continue(run, 1); break;
      case BUILTIN_CONTINUE: result = break_or_continue(run, 0); break;
      case BUILTIN_EXIT:
        PostMessageA(main_window, WM_CLOSE, 0, 0);
        result = COMMAND_DONE;
        break;
      case BUILTIN_HALT:
        run.l[0] = 0;
        event_halt_flag = 1;
        if (run.frame) event_frame_halt(run.frame);
        result = COMMAND_HALTED;
        break;
      case BUILTIN_HALTDEF:
        event_halt_flag = 1;
        if (run.frame) event_frame_halt(run.frame);
        result = COMMAND_DONE;
        break;
      case BUILTIN_TOKENIZE: result = tokenize(run, argv[1] ? words.rest(1) : ""); break;
      case BUILTIN_GOTO: result = goto_label_take(run, argv); break;
      default: {
        command_call call = {run.window, argv, run.a, run.b, run.l, run.source, show, run.mode,
                             run.frame, run.locals, run.file, run.eval_value2, &run.last_return,
                             run.depth};
        result = command.handler(call);
        if (result == COMMAND_GOTO) result = goto_label_take(run, argv);
        break;
      }
    }
  }
  if (result == COMMAND_DONE) return STEP_NEXT;
  return result;
}

// Evaluates a command text and runs it: an alias, a built-in command or the server.
int run_command(run_state& run, const char* text, int no_alias, int show) {
  int failed = 0;
  line_list* words = identifier_words_make(text, &failed);
  if (!words) {
    if (failed) return script_error(nullptr, nullptr, ALLOC_TAG_PENGUIN, SCRIPT_ERROR_ALLOCATION);
    return STEP_NEXT;
  }
  identifier_run ir;
  identifier_run_fill(run, ir, words, 0, show);
  int evaluated;
  while ((evaluated = identifier_evaluator(&ir)) == -1) {
  }
  words = ir.words;
  if (evaluated == 0) {
    identifier_words_free(words);
    return COMMAND_FAILED;
  }
  char* line = run.l;
  size_t line_length = 0;
  identifier_words_join(words, line, COMMAND_BUFFER_SIZE, &line_length);
  identifier_words_free(words);
  if (line_length > static_cast<size_t>(COMMAND_LINE_MAX)) {
    char name[16];
    const char* command = strip_prefixes(text, nullptr, nullptr);
    size_t length = 0;
    while (command[length] && command[length] != ' ') length++;
    if (length > 10) std::snprintf(name, sizeof name, "%.10s...", command);
    else std::snprintf(name, sizeof name, "%.*s", static_cast<int>(length), command);
    error_format(STR_LINE_TOO_LONG, name);
    return COMMAND_FAILED;
  }
  // An identifier may have produced prefixes.
  int quiet = 0;
  const char* stripped = strip_prefixes(line, &no_alias, &quiet);
  if (quiet) show = 0;
  if (stripped != line) std::memmove(line, stripped, std::strlen(stripped) + 1);
  if (run.depth > COMMAND_DEPTH_MAX) return COMMAND_FAILED;
  if (!line[0]) return STEP_NEXT;

  if (!no_alias) {
    line_list* definition = alias_find(line, nullptr, run.file);
    if (definition && definition != run.alias_line) {
      int result = alias_call(run, definition, show);
      if (result != STEP_NOT_ALIAS) return result;
    }
  }

  if (ir.star_found && std::strstr(line, STAR_MARKER)) {
    // "$*": the command runs once for each word of $1-.
    std::string copy;
    try {
      copy = line;
    } catch (const std::bad_alloc&) {
      return script_error(nullptr, nullptr, ALLOC_TAG_TINKERTOY, SCRIPT_ERROR_ALLOCATION);
    }
    std::vector<std::string> words_of(run.param_pointers.begin() + 1,
                                      run.param_pointers.begin() + 1 + params_count(run));
    int result = STEP_NEXT;
    for (const std::string& word : words_of) {
      std::string repeated = copy;
      for (size_t at = repeated.find(STAR_MARKER); at != std::string::npos;
           at = repeated.find(STAR_MARKER, at + word.size()))
        repeated.replace(at, sizeof STAR_MARKER - 1, word);
      str_copy(run.l, repeated.c_str(), COMMAND_BUFFER_CLEARED);
      std::string current = run.l;
      result = dispatch(run, current.c_str(), show);
      if (result != STEP_NEXT) break;
    }
    return result;
  }
  // The words are copied out of buffer L before any handler writes it.
  return dispatch(run, line, show);
}

// /var: each variable of the line becomes a "set -l" line.
// The lines are cut from the text before it is evaluated, so a piece (`owner`) keeps them
// for its next runs.
int run_var(run_state& run, const char* rest, int show, piece* owner) {
  std::shared_ptr<std::vector<std::string>> kept = owner ? owner->var_lines : nullptr;
  if (!kept) {
    int error = 0;
    line_list* lines = var_line_split(skip_blanks(rest), &error);
    if (error == 1) {
      error_format(STR_VAR_FORMAT, "");
      return COMMAND_FAILED;
    }
    if (error) return script_error(nullptr, nullptr, ALLOC_TAG_METAMAGICAL, SCRIPT_ERROR_ALLOCATION);
    try {
      kept = std::make_shared<std::vector<std::string>>();
      for (line_list* node = lines; node; node = node->next) kept->emplace_back(node->text);
    } catch (const std::bad_alloc&) {
      line_list_free(lines);
      return script_error(nullptr, nullptr, ALLOC_TAG_METAMAGICAL, SCRIPT_ERROR_ALLOCATION);
    }
    line_list_free(lines);
    if (owner) owner->var_lines = kept;
  }
  int result = STEP_NEXT;
  for (size_t i = 0; i < kept->size() && result == STEP_NEXT; i++)
    result = run_command(run, (*kept)[i].c_str(), 1, show);
  return result;
}

// The condition of a conditional and where its body begins: cut from `rest` (the text after
// the keyword), or taken from the piece when it was cut before. 1 when the piece keeps the
// condition, 2 when the caller is to free it, 0 (condition_error set) when the text is no
// condition. The body points into the piece's text or into `rest`, which outlive the step.
int conditional_parts(const char* rest, piece* owner, const condition_program** program,
                      const char** body) {
  if (owner && owner->condition) {
    *program = owner->condition->program;
    *body = owner->text.c_str() + owner->condition->body_at;
    return 1;
  }
  char condition[TEXT_MAX];
  const char* after = script_condition_parse(rest, condition, sizeof condition);
  if (!after) return 0;
  condition_program* compiled = condition_compile(condition);
  if (!compiled) {
    condition_error = CONDITION_ERROR_EVALUATION;
    return 0;
  }
  *program = compiled;
  *body = after;
  if (owner && after >= owner->text.c_str() &&
      after <= owner->text.c_str() + owner->text.size()) {
    std::shared_ptr<piece_condition> kept(new (std::nothrow) piece_condition);
    if (kept) {
      kept->program = compiled;
      kept->body_at = static_cast<size_t>(after - owner->text.c_str());
      owner->condition = kept;
      return 1;
    }
  }
  // Not kept (a one-command body's text, or no memory for the keeping): the caller frees it.
  return 2;
}

// A conditional: if, elseif, else and while. `index` is the piece it stands in (the block of
// an empty body is the piece after it); `owner` is that piece when the text is its own.
int run_conditional(run_state& run, const char* keyword, const char* rest, int chain,
                    piece* owner) {
  int index = run.pc;
  int is_if = str_nocase_compare(keyword, "if") == 0;
  int is_while = str_nocase_compare(keyword, "while") == 0;
  int is_else = str_nocase_compare(keyword, "else") == 0;
  const int count = static_cast<int>(run.pieces.size());
  auto block_after = [&](int* open, int* close) -> int {
    int next = index + 1;
    if (next >= count || run.pieces[static_cast<size_t>(next)].kind != PIECE_OPEN) {
      error_format(STR_COND_OPEN_BRACKET, keyword);
      return 0;
    }
    *open = next;
    *close = run.pieces[static_cast<size_t>(next)].match;
    if (*close < 0) {
      error_format(STR_COND_CLOSE_BRACKET, keyword);
      return 0;
    }
    return 1;
  };

  // An elseif or else reached after a body that ran (or with no if before it) is passed
  // over with its body.
  if (!is_if && !is_while && !chain) {
    int next = index + 1;
    const char* body_text = "";
    if (is_else) {
      body_text = skip_blanks(rest);
    } else {
      const condition_program* program = nullptr;
      int parts = conditional_parts(rest, owner, &program, &body_text);
      if (parts == 2) condition_program_free(const_cast<condition_program*>(program));
      if (!parts) body_text = "";
    }
    if (!*body_text && next < count &&
        run.pieces[static_cast<size_t>(next)].kind == PIECE_OPEN) {
      int close = run.pieces[static_cast<size_t>(next)].match;
      run.pc = close < 0 ? count : close + 1;
      return STEP_JUMPED;
    }
    return STEP_NEXT;
  }

  int truth = 1;
  const char* body_text = "";
  if (is_else) {
    body_text = skip_blanks(rest);
  } else {
    const condition_program* program = nullptr;
    const char* body = nullptr;
    int parts = conditional_parts(rest, owner, &program, &body);
    if (!parts) return condition_failure(keyword);
    if (body[0] == '{') {
      if (parts == 2) condition_program_free(const_cast<condition_program*>(program));
      error_format(STR_COND_AMBIGUOUS, keyword);
      return COMMAND_FAILED;
    }
    body_text = body;
    truth = condition_program_decide(program, evaluate_condition_words, &run);
    if (parts == 2) condition_program_free(const_cast<condition_program*>(program));
    if (truth < 0) return condition_failure(keyword);
  }

  int open = -1, close = -1;
  int has_block = !*body_text;
  if (has_block) {
    if (is_else && (index + 1 >= count ||
                    run.pieces[static_cast<size_t>(index + 1)].kind != PIECE_OPEN)) {
      error_format(STR_ERROR_PARAMETERS, "else");
      return COMMAND_FAILED;
    }
    if (!block_after(&open, &close)) return COMMAND_FAILED;
  }

  if (is_while) {
    int top = !run.loops.empty() && run.loops.back().while_index == index;
    if (!truth) {
      if (top) run.loops.pop_back();
      run.pc = has_block ? close + 1 : index + 1;
      return STEP_JUMPED;
    }
    if (!top) run.loops.push_back({index, open, has_block ? close : -1});
    if (has_block) {
      run.pc = open + 1;
      return STEP_JUMPED;
    }
    int result = run_text(run, body_text, 0, nullptr);
    if (result == STEP_JUMPED && run.chain && run.pc == index + 1) {
      // The body was an if whose condition was false: the body is done, and no else after
      // the loop belongs to it.
      run.chain = 0;
      result = STEP_NEXT;
    }
    if (result == STEP_BREAK) {
      run.loops.pop_back();
      run.pc = index + 1;
      return STEP_JUMPED;
    }
    if (result == STEP_NEXT || result == STEP_CONTINUE) {
      // Once more round the loop: test the condition again.
      if (script_break_held()) {
        error_format(STR_BREAK_HALTED, "");
        return COMMAND_FAILED;
      }
      run.pc = index;
      return STEP_JUMPED;
    }
    return result;
  }

  if (!truth) {
    run.pc = has_block ? close + 1 : index + 1;
    run.chain = 1;
    return STEP_JUMPED;
  }
  if (has_block) {
    run.pc = open + 1;
    return STEP_JUMPED;
  }
  return run_text(run, body_text, 0, nullptr);
}

// Runs the text of one piece (`owner`), or of a one-command body (owner NULL).
int run_text(run_state& run, const char* text, int chain, piece* owner) {
  int no_alias = 0, quiet = 0;
  const char* p = strip_prefixes(text, &no_alias, &quiet);
  if (!*p || is_comment(p)) return STEP_NEXT;
  int show = quiet ? 0 : run.show;
  static const char* const keywords[] = {"if", "elseif", "else", "while"};
  for (const char* keyword : keywords) {
    if (is_word(p, keyword))
      return run_conditional(run, keyword, p + std::strlen(keyword), chain, owner);
  }
  int step = is_word(p, "var") ? run_var(run, p + 3, show, owner)
                                : run_command(run, p, no_alias, show);
  if (run.handed) {
    if (step == STEP_NEXT) step = run_handed(run);
    line_list_free(run.handed);
    run.handed = nullptr;
  }
  return step;
}

// Runs the commands that a $read or $readini of the command just run handed on: they are
// the rest of the line read, and run as a line of the script does, cut at its "|" words and
// braces, with blocks, conditions and loops, in place of the run's own pieces for a while.
// /break and /continue reach the loops around it; a /goto label it does not hold is looked
// for in the run's own pieces. STEP_NEXT when all ran.
struct line_list_freer {
  void operator()(line_list* list) const { line_list_free(list); }
};

int run_handed(run_state& run) {
  std::unique_ptr<line_list, line_list_freer> handed(run.handed);
  run.handed = nullptr;
  std::vector<piece> pieces = std::move(run.pieces);
  std::vector<loop_rec> loops = std::move(run.loops);
  std::vector<label_rec> labels = std::move(run.labels);
  const int pc = run.pc;
  const size_t outer_loops = run.outer_loops;
  run.pieces.clear();
  run.loops.clear();
  run.labels.clear();
  run.outer_loops = outer_loops + loops.size();
  run.handed_level++;
  for (line_list* node = handed.get(); node; node = node->next)
    split_line(run, node->text ? node->text : "", run.failing_line, 0);
  handed.reset();
  match_braces(run);
  int result = run_pieces(run);
  run.handed_level--;
  run.outer_loops = outer_loops;
  run.pieces = std::move(pieces);
  run.loops = std::move(loops);
  run.labels = std::move(labels);
  run.pc = pc;
  if (result == COMMAND_DONE) result = STEP_NEXT;
  if (result == STEP_NEXT && run.goto_pending) {
    for (const label_rec& known : run.labels) {
      if (str_nocase_compare(known.name.c_str(), run.pending_label.c_str()) == 0) {
        run.goto_pending = 0;
        jump_to(run, known.index + 1);
        return STEP_JUMPED;
      }
    }
  }
  return result;
}

// The line loop over the pieces. Returns the result of the run.
int run_pieces(run_state& run) {
  const int count = static_cast<int>(run.pieces.size());
  run.pc = 0;
  while (run.pc < count) {
    piece& current = run.pieces[static_cast<size_t>(run.pc)];
    run.failing_line = current.line;
    int chain = run.chain;
    run.chain = 0;
    if (current.kind == PIECE_ERROR) {
      str_copy(error_text, current.text.c_str(), sizeof error_text);
      return COMMAND_FAILED;
    }
    if (current.kind == PIECE_COMMAND) {
      std::string label;
      if (label_name_of(current.text.c_str(), label, run.locals)) {
        if (!script_label_add(run, label, run.pc)) return COMMAND_FAILED;
        if (run.goto_pending && str_nocase_compare(label.c_str(), run.pending_label.c_str()) == 0) {
          run.goto_pending = 0;
          jump_to(run, run.pc + 1);
          continue;
        }
        run.pc++;
        continue;
      }
    }
    if (run.goto_pending) {
      run.pc++;
      continue;
    }
    if (current.kind == PIECE_OPEN) {
      run.pc++;
      continue;
    }
    if (current.kind == PIECE_CLOSE) {
      if (!run.loops.empty() && run.loops.back().close == run.pc) {
        if (script_break_held()) {
          error_format(STR_BREAK_HALTED, "");
          return COMMAND_FAILED;
        }
        run.pc = run.loops.back().while_index;
        continue;
      }
      run.pc++;
      continue;
    }
    int step = run_text(run, current.text.c_str(), chain, &current);
    if (step == STEP_BREAK || step == STEP_CONTINUE) {
      // A line handed on leaves it to the loops around it.
      if (run.loops.empty()) return step;
      loop_rec loop = run.loops.back();
      if (step == STEP_CONTINUE) {
        run.pc = loop.while_index;
      } else {
        run.loops.pop_back();
        run.pc = loop.close >= 0 ? loop.close + 1 : loop.while_index + 1;
      }
      continue;
    }
    if (step == STEP_NEXT) {
      run.pc++;
    } else if (step != STEP_JUMPED) {
      return step;
    }
    // Before the next line.
    if (run.file && !script_file_is_loaded(run.file)) return COMMAND_FAILED;
    window_check(run);
  }
  if (run.goto_pending && !run.handed_level) {
    char text[TEXT_MAX];
    std::snprintf(text, sizeof text, string_table_get(STR_GOTO_NOT_FOUND),
                  run.pending_label.c_str());
    str_copy(error_text, text, sizeof error_text);
    return COMMAND_FAILED;
  }
  return COMMAND_DONE;
}

// A typed line "/alias name commands" (a single "/" in mode 0) that reaches the built-in
// /alias: its commands are stored as they were typed, neither evaluated nor cut at braces.
// 1 when the line was run that way, with its result in *result.
int typed_alias_run(run_state& run, int* result) {
  if (run.first->next) return 0;
  int no_alias = 0, quiet = 0;
  const char* text = strip_prefixes(run.first_text.c_str(), &no_alias, &quiet);
  if (!is_word(text, "alias")) return 0;
  if (!no_alias && alias_find(text, nullptr, run.file)) return 0;
  if (std::strlen(text) > static_cast<size_t>(COMMAND_LINE_MAX)) return 0;
  str_copy(run.l, text, COMMAND_BUFFER_CLEARED);
  std::string line = run.l;
  int step = dispatch(run, line.c_str(), quiet ? 0 : run.show);
  *result = step == STEP_NEXT ? COMMAND_DONE : step;
  return 1;
}

char* buffer_new() {
  char* buffer = static_cast<char*>(command_alloc(1, COMMAND_BUFFER_SIZE));
  if (buffer) std::memset(buffer, 0, COMMAND_BUFFER_CLEARED);
  return buffer;
}

}  // namespace

int command_execute(HWND window, line_list* first, const char* parameters, int mode, int depth,
                    char* buffer_a, char* buffer_b, char* buffer_l, line_list* alias_line,
                    int show, intptr_t eval_value, event_frame_rec* frame, line_list* locals,
                    int owns_locals, line_list* parameter_list, intptr_t eval_value2,
                    line_list* calling_line, script_file_rec* file) {
  error_text[0] = 0;
  if (!first) return COMMAND_DONE;
  if (file && !script_file_is_loaded(file)) file = nullptr;
  if (!file) {
    for (line_list* line = first; line && !file; line = line->next) {
      script_file_rec* named = script_line_file(line);
      if (named && script_file_is_loaded(named)) file = named;
      if (line->next && script_line_kind(line->next) != 0) break;
    }
  }

  int own_locals = owns_locals;
  if (!locals) {
    locals = locals_take();
    if (!locals) return script_error(nullptr, nullptr, ALLOC_TAG_MOOSE, SCRIPT_ERROR_ALLOCATION);
    own_locals = 1;
  }
  int own_buffers = depth == 0 || !buffer_a || !buffer_b || !buffer_l;
  if (own_buffers) {
    buffer_a = buffer_new();
    buffer_b = buffer_new();
    buffer_l = buffer_new();
    if (!buffer_a || !buffer_b || !buffer_l) {
      free(buffer_a);
      free(buffer_b);
      free(buffer_l);
      if (own_locals) locals_give(locals);
      script_error(nullptr, nullptr, ALLOC_TAG_MOOSE, SCRIPT_ERROR_ALLOCATION);
      script_error_show_line(window_find_by_hwnd(window) ? window : status_window, nullptr);
      return COMMAND_FAILED;
    }
  }

  int result = COMMAND_DONE;
  run_state* run = nullptr;
  try {
    run = run_state_take();
    run->window = window;
    run->first = first;
    run->mode = mode;
    run->source = command_source_mode(mode);
    run->depth = depth;
    run->a = buffer_a;
    run->b = buffer_b;
    run->l = buffer_l;
    run->alias_line = alias_line;
    run->show = show;
    run->eval_value = eval_value;
    run->frame = frame;
    run->locals = locals;
    run->eval_value2 = eval_value2;
    run->calling_line = calling_line;
    run->file = file;
    run->last_return = nullptr;
    run->last_input[0] = 0;
    run->failing_line = first;
    run->chain = 0;
    run->goto_pending = 0;
    run->first_override = 0;
    if (parameter_list) params_set_from_list(*run, parameter_list);
    else params_set_from_text(*run, parameters, ' ');
    window_check(*run);

    // The first character of the first line.
    int first_unsplit = 0;
    int plain = mode == COMMAND_MODE_TEXT || mode == COMMAND_MODE_TEXT_REMOTE;
    const char* text = first->text ? first->text : "";
    if (mode == COMMAND_MODE_TYPED || mode == COMMAND_MODE_TYPED_ONCE ||
        mode == COMMAND_MODE_TYPED_REMOTE) {
      char command_character = command_char[0] ? command_char[0] : '/';
      if (text[0] != command_character && text[0] != '/') {
        plain = 1;
      } else {
        // The command character is turned into "/".
        run->first_text = text;
        run->first_text[0] = '/';
        if (run->first_text[1] == command_character) run->first_text[1] = '/';
        run->first_override = 1;
        if (run->first_text[1] == '/') run->mode = COMMAND_MODE_COMMAND;
        else first_unsplit = 1;
      }
      if (mode == COMMAND_MODE_TYPED_ONCE) run->mode = COMMAND_MODE_COMMAND;
    }
    if (plain) {
      str_copy(buffer_l, text, COMMAND_BUFFER_CLEARED);
      result = command_plain_text
                   ? command_plain_text(run->window, buffer_a, buffer_b, buffer_l, run->source)
                   : COMMAND_DONE;
    } else if (first_unsplit && mode == COMMAND_MODE_TYPED && typed_alias_run(*run, &result)) {
      // Run as typed.
    } else {
      collect_pieces(*run, first_unsplit);
      result = run_pieces(*run);
    }
  } catch (const std::bad_alloc&) {
    script_error(nullptr, nullptr, ALLOC_TAG_MONKEY, SCRIPT_ERROR_ALLOCATION);
    result = COMMAND_FAILED;
  }

  if (result == COMMAND_FAILED && error_text[0]) {
    line_list report = {};
    report.w2 = reinterpret_cast<intptr_t>(run ? run->failing_line : nullptr);
    report.w3 = reinterpret_cast<intptr_t>(first);
    report.w4 = reinterpret_cast<intptr_t>(calling_line);
    script_error_show_line(run ? run->window : window, &report);
  }
  if (run) {
    free(run->last_return);
    line_list_free(run->handed);
    run->handed = nullptr;
    run_state_give(run);
  }
  if (own_locals) locals_give(locals);
  if (depth == 0) {
    line_list_free(binvar_list);
    binvar_list = nullptr;
    var_timers_end_of_command();
  }
  if (own_buffers) {
    free(buffer_a);
    free(buffer_b);
    free(buffer_l);
  }
  return result;
}

namespace {

// The line goes out as text to say rather than run as a command.
bool line_is_said(const char* text, int mode) {
  if (mode == COMMAND_MODE_TEXT || mode == COMMAND_MODE_TEXT_REMOTE) return true;
  if (mode != COMMAND_MODE_TYPED && mode != COMMAND_MODE_TYPED_ONCE &&
      mode != COMMAND_MODE_TYPED_REMOTE)
    return false;
  char command_character = command_char[0] ? command_char[0] : '/';
  return text[0] != command_character && text[0] != '/';
}

}  // namespace

int command_run_line(HWND window, const char* text, const char* parameters, int mode,
                     event_frame_rec* frame, script_file_rec* file) {
  // A script line holds at most LINE_TEXT_MAX characters; a longer text to say goes whole to
  // the sender, which cuts it into messages as long as the server takes.
  if (text && command_plain_text && strnlen(text, LINE_TEXT_MAX + 1) > LINE_TEXT_MAX &&
      line_is_said(text, mode)) {
    error_text[0] = 0;
    if (!window_find_by_hwnd(window)) window = status_window;
    std::vector<char> a(COMMAND_BUFFER_SIZE), b(COMMAND_BUFFER_SIZE);
    return command_plain_text(window, a.data(), b.data(), text, command_source_mode(mode));
  }
  line_list* node = line_list_insert(nullptr, text ? text : "", LINE_APPEND, 0);
  if (!node) return script_error(window, nullptr, ALLOC_TAG_PEACOCK, SCRIPT_ERROR_ALLOCATION);
  int result = command_execute(window, node, parameters, mode, 0, nullptr, nullptr, nullptr,
                               nullptr, 1, 0, frame, nullptr, 1, nullptr, 0, nullptr, file);
  line_list_free(node);
  return result;
}

int command_run_plain(HWND window, const char* text, const char* parameters, int mode) {
  return command_run_line(window, text, parameters, mode, nullptr, nullptr);
}

int command_run_block(HWND window, line_list* first, const char* parameters, int mode) {
  return command_execute(window, first, parameters, mode, 0, nullptr, nullptr, nullptr, nullptr,
                         1, 0, nullptr, nullptr, 1, nullptr, 0, nullptr, nullptr);
}
