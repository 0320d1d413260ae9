#include "script/file_access.h"

#include <share.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_text.h"

long read_line_number = 0;

namespace {

constexpr size_t READ_LINE_KEEP = TEXT_MAX - 1;  // $read keeps 998 characters of a line

bool has_ini_extension(const char* path) {
  size_t n = strlen(path);
  return n >= 4 && !_stricmp(path + n - 4, ".ini");
}

// The profile functions keep ini files cached: flush one before it is read or written as text.
void ini_flush(const char* path) {
  if (has_ini_extension(path)) ini_write(nullptr, nullptr, nullptr, path);
}

// A name in double quotes loses them.
std::string unquoted(const char* text) {
  std::string s = text ? text : "";
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

void complete_path(const std::string& name, char* path) { path_compose_default(path, name.c_str()); }

// "s": the line begins with the text, followed by a blank or the line's end (case ignored).
bool line_begins_with(const std::string& line, const std::string& text) {
  if (text.empty() || line.size() < text.size()) return false;
  if (_strnicmp(line.c_str(), text.c_str(), text.size())) return false;
  return line.size() == text.size() || line[text.size()] == ' ';
}

bool line_selected(const std::string& line, char search, const std::string& text) {
  if (search == 's') return line_begins_with(line, text);
  return wildcard_match(text.c_str(), line.c_str(), 0) != 0;
}

}  // namespace

// ---------------------------------------------------------------- device names

int script_file_refused(const char* what, const char* path) {
  if (!path || !*path || !file_is_device(path)) return 0;
  if (!what) return 1;
  char format[TEXT_MAX], text[TEXT_MAX];
  string_table_get(STR_FILE_DEVICE, format);
  snprintf(text, sizeof text, format, what, path);
  if (what[0] == '$') str_copy(error_text, text, TEXT_MAX);
  else script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
  return 1;
}

// ---------------------------------------------------------------- reading

bool file_line_read(FILE* file, std::string* line, size_t keep) {
  line->clear();
  int c = getc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = getc(file))
    if (line->size() < keep + 1) line->push_back(static_cast<char>(c));
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (line->size() > keep) line->resize(keep);
  return true;
}

long file_line_count(FILE* file) {
  long position = ftell(file);
  long count = 0;
  int c, last = '\n';
  while ((c = getc(file)) != EOF) {
    if (c == '\n') count++;
    last = c;
  }
  if (last != '\n') count++;  // a last line without its line end
  clearerr(file);
  fseek(file, position, SEEK_SET);
  return count;
}

int read_file_line(const read_request& request, char* out) {
  out[0] = 0;
  read_line_number = 0;
  char path[MAX_PATH + 1];
  complete_path(request.file, path);
  if (script_file_refused("$read", path)) return 0;
  ini_flush(path);
  FILE* file = _fsopen(path, "rb", _SH_DENYNO);
  if (!file) {
    snprintf(error_text, TEXT_MAX, string_table_get(STR_READ_OPEN), path);
    return 0;
  }
  setvbuf(file, nullptr, _IOFBF, 32768);

  std::string line;
  long count = 0;  // the count line's number, when the file has one (any integer)
  bool counted = false;
  if (!request.text_first && file_line_read(file, &line, READ_LINE_KEEP)) {
    std::string first = line;
    while (!first.empty() && first.back() == ' ') first.pop_back();
    if (is_integer(first.c_str())) {
      count = strtol(first.c_str(), nullptr, 10);
      counted = true;
    }
  }
  if (!counted) rewind(file);
  if (request.line == 0 && !request.search) {
    if (counted) snprintf(out, IDENTIFIER_VALUE_MAX + 1, "%ld", count);
    fclose(file);
    return 1;
  }

  long wanted = request.line;
  long number = 0;
  bool found = false;
  if (request.search) {
    long from = request.line > 0 ? request.line : 1;
    while (file_line_read(file, &line, READ_LINE_KEEP)) {
      if (++number < from) continue;
      if (line_selected(line, request.search, request.text)) {
        found = true;
        break;
      }
    }
  } else {
    if (wanted < 0) {
      // A random line: of the count line's number, or of the lines there are.
      long total = counted ? count : file_line_count(file);
      wanted = 1;
      if (total > 0) {
        wanted = static_cast<long>(random_uniform() * total) % total + 1;
        if (wanted > total) wanted = total;
      }
    }
    while (number < wanted && file_line_read(file, &line, READ_LINE_KEEP)) number++;
    found = number == wanted && wanted > 0;
  }
  fclose(file);
  if (!found) return 1;

  const char* text = line.c_str();
  if (request.search == 's') {
    // The search word is taken off (a line that is only that word stays whole).
    const char* blank = strchr(text, ' ');
    if (blank) text = blank + 1;
  }
  while (*text == ' ') text++;
  str_copy(out, text, IDENTIFIER_VALUE_MAX + 1);
  if (out[0]) read_line_number = number;
  return 1;
}

// ---------------------------------------------------------------- $read and $readini

namespace {

int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

int read_invalid() {
  str_copy(error_text, string_table_get(STR_READ_INVALID), TEXT_MAX);
  return 0;
}

// The switch letters of $read: n t, s or w (the search text may follow the letter), l
// (the line number may follow). false for a letter that is none of these.
bool read_switches(const char* letters, read_request* request, bool* line_follows) {
  *line_follows = false;
  for (const char* p = letters; *p; p++) {
    switch (*p) {
      case '-': break;
      case 'n': request->no_eval = true; break;
      case 't': request->text_first = true; break;
      case 's':
      case 'w':
        request->search = *p;
        request->text = unquoted(p + 1);
        return true;
      case 'l':
        if (p[1] >= '0' && p[1] <= '9') {
          request->line = strtol(p + 1, const_cast<char**>(&p), 10);
          p--;
        } else {
          *line_follows = true;
        }
        break;
      default: return false;
    }
  }
  return true;
}

// Reads a line number parameter; false when it is not an integer of 0 or more.
bool line_number(const std::string& text, long* out) {
  if (!is_integer(text.c_str())) return false;
  *out = strtol(text.c_str(), nullptr, 10);
  return *out >= 0;
}

// $read(file, [switches], [text or N], [N]) into a request. false for malformed parameters.
bool read_request_from(const std::vector<std::string>& params, read_request* request) {
  if (params.empty() || params[0].empty()) return false;
  request->file = unquoted(params[0].c_str());
  size_t next = 1;
  bool line_follows = false;
  if (params.size() > 1) {
    if (is_integer(params[1].c_str())) {
      if (!line_number(params[1], &request->line) || params.size() > 2) return false;
      return true;
    }
    if (!read_switches(params[1].c_str(), request, &line_follows)) return false;
    next = 2;
  }
  if (request->search && request->text.empty()) {
    if (next >= params.size()) return false;
    request->text = unquoted(params[next++].c_str());
    if (request->text.empty()) return false;
  }
  if (next < params.size()) {
    if (!line_number(params[next++], &request->line)) return false;
  } else if (line_follows) {
    return false;
  }
  return next >= params.size();
}

// The words after an identifier written without parentheses are its parameters: a word in
// double quotes may run over several words. Takes at most `count` of them out of the word
// list. 1 when some word is not a value yet (the identifier waits for a later pass).
int plain_words_take(line_list* first, line_list* word, size_t count,
                     std::vector<std::string>* out) {
  for (line_list* w = word->next; w; w = w->next)
    if (w->tag != WORD_VALUE && !w->w3) return 1;
  while (out->size() < count && word->next) {
    std::string param = word->next->text ? word->next->text : "";
    first = line_list_remove(first, word->next);
    if (!param.empty() && param[0] == '"') {
      while ((param.size() < 2 || param.back() != '"') && word->next) {
        param += ' ';
        param += word->next->text ? word->next->text : "";
        first = line_list_remove(first, word->next);
      }
    }
    out->push_back(param);
  }
  return 0;
}

// 1 when a text begins with if, elseif, else or while (after "/" prefixes).
bool begins_conditional(const char* text) {
  while (*text == ' ') text++;
  while (*text == '/') text++;
  for (const char* keyword : {"if", "elseif", "else", "while"}) {
    size_t n = strlen(keyword);
    if (_strnicmp(text, keyword, n) == 0 && (text[n] == ' ' || text[n] == 0)) return true;
  }
  return false;
}

// 1 when nothing follows an identifier's word and its parameter words on the line.
bool word_ends_line(const line_list* word) {
  const line_list* w = word->next;
  for (intptr_t i = 0; w && i < word->w2; i++) w = w->next;
  return w == nullptr;
}

// A line read into a command line holds commands: it is cut at its "|" words, the first
// command stays in `line` and the others are handed to the run, which runs them after the
// line. A line that is the whole command line and begins with a conditional is handed on
// whole (the command line is left empty), so that its conditions and blocks run as a script
// line's do. 0 when memory ran out.
int commands_hand_on(identifier_run* run, char* line, bool whole) {
  if (!run || !run->split_lines || run->condition) return 1;
  whole = whole && !run->nested && begins_conditional(line);
  char* cut = whole ? line : nullptr;
  std::vector<std::string> commands;
  std::string current;
  for (char* p = line; *p;) {
    char* gap = p;
    while (*p == ' ') p++;
    if (!*p) break;
    char* word = p;
    while (*p && *p != ' ') p++;
    if (p - word == 1 && *word == '|') {
      if (!cut) cut = gap;
      else commands.push_back(current);
      current.clear();
      continue;
    }
    if (cut) current.append(gap, static_cast<size_t>(p - gap));
  }
  if (!cut) return 1;
  commands.push_back(current);
  *cut = 0;
  for (const std::string& command : commands) {
    size_t start = command.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    line_list* head = line_list_insert(*run->split_lines, command.c_str() + start, LINE_APPEND, 0);
    if (!head) return identifier_error(IDERR_MEMORY, "$read");
    *run->split_lines = head;
  }
  return 1;
}

// Evaluates a line that was read in the context of the running line, into `out`. A line
// read at the start of a command line is the command: its words are evaluated as a command
// line's (the variable a /set names stays a name). `alone`: nothing follows the identifier
// on the command line.
int evaluate_line_read(identifier_run* run, HWND window, char* out, bool leads, bool alone) {
  if (!run) return identifier_evaluate_text(window, out, IDENTIFIER_VALUE_MAX + 1, nullptr, nullptr);
  if (!commands_hand_on(run, out, leads && alone)) return 0;
  int failed = 0;
  line_list* words = identifier_words_make(out, &failed);
  if (failed) return identifier_error(IDERR_MEMORY, "$read");
  if (!words) {
    out[0] = 0;
    return 1;
  }
  identifier_run nested = *run;
  nested.words = words;
  nested.condition = 0;
  nested.nested = leads && run->split_lines && !run->condition && !run->nested ? 0 : 1;
  nested.depth = run->depth + 1;
  int result;
  do {
    result = identifier_evaluator(&nested);
  } while (result == -1);
  run->star_found |= nested.star_found;
  if (result == 1) identifier_words_join(nested.words, out, IDENTIFIER_VALUE_MAX + 1);
  identifier_words_free(nested.words);
  return result == 1;
}

// The parameters of $read or $readini: in the parentheses (at most `most`), or the words of
// the plain form: a first word that is a switch group ("-n") stays the first parameter and
// `with_switch` more follow it, else `without_switch` are taken in all. 1 leave the
// identifier for a later pass, 0 failed, ID_STEP_COMPUTE ready; *switched tells which.
int file_params(ID_HANDLER_ARGS, int most, size_t with_switch, size_t without_switch,
                std::vector<std::string>* params, bool* switched) {
  (void)run;
  (void)result;
  *switched = false;
  if (strchr(word->text, '(')) {
    int r = id_params_step(window, first, word, work_a, work_b, most, 1, most);
    if (r != ID_STEP_COMPUTE) return r;
    for (int i = 1; i <= word->w2; i++) params->push_back(identifier_param_text(word, i));
    return ID_STEP_COMPUTE;
  }
  if (plain_words_take(first, word, 1, params)) return 1;
  *switched = !params->empty() && (*params)[0].size() > 1 && (*params)[0][0] == '-';
  plain_words_take(first, word, *switched ? 1 + with_switch : without_switch, params);
  return ID_STEP_COMPUTE;
}

}  // namespace

int id_read(ID_HANDLER_ARGS) {
  std::vector<std::string> params;
  bool switched;
  int r = file_params(window, first, word, result, work_a, work_b, run, 4, 1, 1, &params, &switched);
  if (r != ID_STEP_COMPUTE) return r;
  // $read -switches file: the file first, as in the parentheses.
  if (switched) params = {params.size() > 1 ? params[1] : "", params[0]};
  result[0] = 0;
  read_request request;
  if (!read_request_from(params, &request)) return read_invalid();
  if (!read_file_line(request, result)) return 0;
  if (result[0] && !request.no_eval && !evaluate_line_read(run, window, result, word == first,
                                                           word_ends_line(word)))
    return 0;
  return finish(first, word, 2);
}

int id_readini(ID_HANDLER_ARGS) {
  std::vector<std::string> params;
  bool switched;
  int r = file_params(window, first, word, result, work_a, work_b, run, 4, 3, 3, &params, &switched);
  if (r != ID_STEP_COMPUTE) return r;
  // $readini -n file section item: the file first, as in the parentheses.
  if (switched && params.size() == 4) params = {params[1], params[0], params[2], params[3]};
  result[0] = 0;
  bool no_eval = false;
  if (params.size() == 4) {
    no_eval = strchr(params[1].c_str(), 'n') != nullptr;
    params.erase(params.begin() + 1);
  }
  if (params.size() != 3 || params[0].empty())
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  char path[MAX_PATH + 1];
  complete_path(unquoted(params[0].c_str()), path);
  if (script_file_refused("$readini", path)) return 0;
  std::string section = unquoted(params[1].c_str()), item = params[2];
  for (std::string* text : {&section, &item})
    for (char& c : *text)
      if (c == '[' || c == ']') c = '~';
  GetPrivateProfileStringA(section.c_str(), item.c_str(), "", result, IDENTIFIER_VALUE_MAX, path);
  if (result[0] && !no_eval && !evaluate_line_read(run, window, result, word == first,
                                                       word_ends_line(word)))
    return 0;
  return finish(first, word, 2);
}

int id_readn(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", read_line_number);
  return 2;
}

// ---------------------------------------------------------------- rewriting files

namespace {

// Makes an empty temporary file in the folder of `path`; its name goes to temp (MAX_PATH + 1
// bytes). false when it cannot be made.
bool temp_file_beside(const char* path, char* temp) {
  char folder[MAX_PATH + 1];
  str_copy(folder, path, sizeof folder);
  char* slash = strrchr(folder, '\\');
  if (!slash) return false;
  slash[1] = 0;
  return GetTempFileNameA(folder, "vrn", 0, temp) != 0;
}

}  // namespace

int file_replace_lines(const char* path, const std::string* lines, size_t count,
                       unsigned long blank_lines, const char* last) {
  char temp[MAX_PATH + 1];
  if (!temp_file_beside(path, temp)) return 0;
  FILE* file = fopen(temp, "wb");
  bool written = file != nullptr;
  for (size_t i = 0; written && i < count; i++)
    written = fwrite(lines[i].data(), 1, lines[i].size(), file) == lines[i].size() &&
              fwrite("\r\n", 1, 2, file) == 2;
  for (unsigned long i = 0; written && i < blank_lines; i++) written = fwrite("\r\n", 1, 2, file) == 2;
  if (written && last) {
    size_t n = strlen(last);
    written = fwrite(last, 1, n, file) == n && fwrite("\r\n", 1, 2, file) == 2;
  }
  if (file && fclose(file) != 0) written = false;
  if (!written || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp);
    return 0;
  }
  return 1;
}

namespace {

int update_error(const char* command, const char* path) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(STR_WRITE_UPDATE), command, path);
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// Every line of a file (none when it does not exist). false when it exists but cannot be read.
bool file_lines_load(const char* path, std::vector<std::string>* lines) {
  lines->clear();
  FILE* file = _fsopen(path, "rb", _SH_DENYWR);
  if (!file) return !file_exists(path, FILE_ANY);
  std::string line;
  while (file_line_read(file, &line, static_cast<size_t>(-2))) lines->push_back(line);
  bool read_well = !ferror(file);
  fclose(file);
  return read_well;
}

// Appends the text as a new line ("at+"): a last line without its line end gets one first.
bool file_append_text(const char* path, const char* text) {
  FILE* file = fopen(path, "ab+");
  if (!file) return false;
  bool ok = true;
  if (fseek(file, -1, SEEK_END) == 0) {
    int last = getc(file);
    fseek(file, 0, SEEK_END);
    if (last != '\n') ok = fwrite("\r\n", 1, 2, file) == 2;
  } else {
    fseek(file, 0, SEEK_END);
  }
  size_t n = strlen(text);
  ok = ok && fwrite(text, 1, n, file) == n && fwrite("\r\n", 1, 2, file) == 2;
  if (fclose(file) != 0) ok = false;
  return ok;
}

// Empty lines /write adds at most to reach a line past the end of a file.
constexpr unsigned long long WRITE_PADDING_MAX = 1000000;

// The /write switches.
struct write_switches {
  bool clear = false, insert = false, remove = false, append = false;
  long long line = -1;       // the selected line (from 1), -1 none; large numbers saturate
  std::string line_text;     // the line number as written (for the range error)
  bool line_follows = false; // "l" without its number: the next parameter holds it
  char search = 0;           // 's' or 'w'
  std::string text;          // the search text, when it followed the letter
};

// Reads the digits at *p as a line number (saturating far above any padding limit) and
// moves *p past them.
void write_line_number(const char** p, write_switches* s) {
  const char* start = *p;
  unsigned long long value = 0;
  while (**p >= '0' && **p <= '9') {
    if (value < 1000000000000ULL) value = value * 10 + static_cast<unsigned>(**p - '0');
    (*p)++;
  }
  s->line = static_cast<long long>(value);
  s->line_text.assign(start, static_cast<size_t>(*p - start));
}

void write_switches_read(const char* word, write_switches* s) {
  for (const char* p = word + 1; *p; p++) {
    switch (*p) {
      case 'c': s->clear = true; break;
      case 'i': s->insert = true; break;
      case 'd': s->remove = true; break;
      case 'a': s->append = true; break;
      case 'l':
        if (p[1] >= '0' && p[1] <= '9') {
          p++;
          write_line_number(&p, s);
          p--;
        } else {
          s->line_follows = true;
        }
        break;
      case 's':
      case 'w':
        s->search = *p;
        s->text = p + 1;
        return;
      default: break;
    }
  }
}

}  // namespace

int cmd_write(char** argv, char* a, char*) {
  write_switches s;
  int i = 1;
  if (argv[i] && argv_is_switch(argv[i])) write_switches_read(argv_word(argv[i++]), &s);
  if (s.line_follows && argv[i] && is_integer(argv_word(argv[i]))) {
    const char* number = argv_word(argv[i++]);
    if (*number == '-' || *number == '+') {
      s.line = *number == '-' ? 0 : 1;   // below 1 counts as 1
      s.line_text = number;
      number++;
      if (s.line) write_line_number(&number, &s);
    } else {
      write_line_number(&number, &s);
    }
  }
  if (s.search && s.text.empty()) {
    char text[TEXT_MAX];
    int last = argv_quoted_token(argv, i, text, sizeof text, 0);
    if (last < 0) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    s.text = argv_word(text);
    i = last + 1;
  } else if (s.search) {
    s.text = unquoted(s.text.c_str());
  }
  char name[TEXT_MAX];
  int last = argv_quoted_token(argv, i, name, sizeof name, 0);
  if (last < 0 || !*argv_word(name)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  char path[MAX_PATH + 1];
  complete_path(argv_word(name), path);
  if (script_file_refused("/write", path)) return 0;
  a[0] = 0;
  if (argv[last + 1]) argv_join(last + 1, a, argv, COMMAND_LINE_MAX + 1);
  const char* text = argv_word(a);
  ini_flush(path);

  bool selects = s.line >= 0 || s.search || s.insert || s.remove || s.append;
  if (!selects) {
    if (s.clear) {
      // Emptied, with the text as its only line when one is given.
      if (!file_replace_lines(path, nullptr, 0, 0, *text ? text : nullptr))
        return update_error(argv[0], path);
      return 1;
    }
    if (!file_append_text(path, text)) return update_error(argv[0], path);
    return 1;
  }

  std::vector<std::string> lines;
  if (!s.clear && !file_lines_load(path, &lines)) return update_error(argv[0], path);
  // The selected line (0-based): the line asked for, the first found, or else the last
  // line (one past it for an insert).
  long long at = -1;
  if (s.search) {
    size_t from = s.line > 1 ? static_cast<size_t>(s.line - 1) : 0;
    for (size_t k = from; k < lines.size() && at < 0; k++)
      if (line_selected(lines[k], s.search, s.text)) at = static_cast<long>(k);
    if (at < 0) {
      // Nothing found: the text goes at the end as a new line; nothing is deleted.
      if (s.remove) return 1;
      if (!file_replace_lines(path, lines.data(), lines.size(), 0, text))
        return update_error(argv[0], path);
      return 1;
    }
  } else if (s.line >= 0) {
    at = s.line < 1 ? 0 : s.line - 1;
  } else {
    at = s.insert ? static_cast<long>(lines.size()) : static_cast<long>(lines.size()) - 1;
    if (at < 0) at = 0;
  }
  if (!s.remove && static_cast<unsigned long long>(at) >= lines.size()) {
    // Past the end: empty lines fill the gap and the text becomes line N. A gap too large
    // to fill is refused before anything is written.
    unsigned long long padding = static_cast<unsigned long long>(at) - lines.size();
    if (padding > WRITE_PADDING_MAX) {
      char text_error[TEXT_MAX];
      snprintf(text_error, sizeof text_error, string_table_get(STR_NUMBER_RANGE), argv[0],
               s.line_text.c_str());
      return script_error(nullptr, text_error, nullptr, SCRIPT_ERROR_TEXT);
    }
    if (!file_replace_lines(path, lines.data(), lines.size(),
                            static_cast<unsigned long>(padding), text))
      return update_error(argv[0], path);
    return 1;
  }
  if (s.remove) {
    if (static_cast<size_t>(at) < lines.size()) lines.erase(lines.begin() + at);
  } else {
    if (s.insert)
      lines.insert(lines.begin() + at, text);
    else if (s.append)
      lines[static_cast<size_t>(at)] += text;
    else
      lines[static_cast<size_t>(at)] = text;
  }
  if (!file_replace_lines(path, lines.data(), lines.size())) return update_error(argv[0], path);
  return 1;
}

// ---------------------------------------------------------------- /writeini and /remini

namespace {

// Section and item names: control codes out, "[" and "]" become "~".
void ini_name_clean(char* text) {
  text_strip_codes(text, 15);
  for (char* p = text; *p; p++)
    if (*p == '[' || *p == ']') *p = '~';
}

// Changes an ini file through a copy in its folder that then takes its place. value NULL
// deletes the item (item NULL: the whole section). 1 done, 0 failed (file untouched).
int ini_change(const char* path, const char* section, const char* item, const char* value) {
  char temp[MAX_PATH + 1];
  if (!temp_file_beside(path, temp)) return 0;
  ini_write(nullptr, nullptr, nullptr, path);
  bool ok = !file_exists(path, FILE_ANY) || CopyFileA(path, temp, FALSE);
  if (ok) {
    ini_write(section, item, value, temp);
    ini_write(nullptr, nullptr, nullptr, temp);
    ok = MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) DeleteFileA(temp);
  ini_write(nullptr, nullptr, nullptr, path);
  return ok;
}

}  // namespace

int cmd_writeini(char** argv, char* b, char*) {
  bool remove = !_stricmp(argv[0], "remini");
  int i = 1;
  bool size_test = true;
  if (!remove && argv[i] && argv_is_switch(argv[i])) {
    if (argv_switch_has(argv[i], 'n')) size_test = false;
    i++;
  }
  char name[TEXT_MAX];
  int last = argv_quoted_token(argv, i, name, sizeof name, 0);
  if (last < 0) {
    if (!argv[i]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  }
  if (!*argv_word(name)) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  char path[MAX_PATH + 1];
  complete_path(argv_word(name), path);
  if (script_file_refused(remove ? "/remini" : "/writeini", path)) return 0;
  i = last + 1;
  if (!argv[i]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  char section[TEXT_MAX], item[TEXT_MAX];
  str_copy(section, argv_word(argv[i]), sizeof section);
  ini_name_clean(section);
  item[0] = 0;
  if (argv[i + 1]) {
    str_copy(item, argv_word(argv[i + 1]), sizeof item);
    ini_name_clean(item);
  }

  if (remove) {
    if (!ini_change(path, section, item[0] ? item : nullptr, nullptr))
      return update_error(argv[0], path);
    return 1;
  }
  if (!item[0] || !argv[i + 2]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  if (size_test) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) &&
        (data.nFileSizeHigh || data.nFileSizeLow >= static_cast<DWORD>(INI_WRITE_SIZE_LIMIT))) {
      char text[TEXT_MAX];
      snprintf(text, sizeof text, string_table_get(STR_WRITEINI_LARGE), argv[0], path);
      return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
    }
  }
  b[0] = 0;
  argv_join(i + 2, b, argv, COMMAND_LINE_MAX + 1);
  if (!ini_change(path, section, item, argv_word(b))) return update_error(argv[0], path);
  return 1;
}
