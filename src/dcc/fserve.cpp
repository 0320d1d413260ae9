// The file server: the commands a peer types into a served session and the output machine
// that sends listings, text pages and replies without blocking.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_text.h"
#include "dcc/chat.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_strings.h"
#include "dcc/send.h"
#include "ui/colours.h"

namespace {

const char* const help_text = "Use: cd dir ls get read help exit\n";

// out_stage drives fserve_output. Stages 1 to 9 are output still under way, and fserve_command
// ignores the peer's input during them. Stage 10 waits for the peer's C/S answer, and stage 0 is
// idle at the prompt.
enum {
  STAGE_IDLE = 0, STAGE_START = 1, STAGE_HELP = 2, STAGE_FILE = 3, STAGE_PROMPT = 4,
  STAGE_RESEND = 5, STAGE_LINE = 6, STAGE_REPLY = 7, STAGE_LIST = 8, STAGE_MORE = 9,
  STAGE_WAIT = 10,
};

// A one-line reply (stage 7): no prompt follows.
void reply(dcc_chat_rec* rec, const char* text) {
  // The welcome buffer doubles as the reply text here and as a file path for STAGE_FILE;
  // STAGE_REPLY empties it once the reply is sent.
  snprintf(rec->welcome, sizeof rec->welcome, "%s\n", text);
  rec->out_stage = STAGE_REPLY;
}

// Any separator, drive colon or "..", even inside a name such as "a..b", is refused, so a name the
// peer writes is always taken within current.
int has_bad_part(const char* text) {
  return strchr(text, '\\') || strchr(text, '/') || strchr(text, ':') || strstr(text, "..");
}

// A reparse point such as a junction is not taken as a folder, so cd refuses to enter one.
int is_folder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int is_plain_file(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name and extension of what the peer wrote: the folder part is dropped. "" when
// nothing usable is left.
std::string name_only(const char* text) {
  // Keeps what follows the last separator or colon: "sub\x.txt" gives "x.txt", and "d:" gives "".
  // Trailing blanks go, then ".", "..", control characters, wildcards and device names all give
  // "".
  const char* name = text;
  for (const char* p = text; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::string out = name;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out == "." || out == "..") return "";
  for (char c : out)
    if (static_cast<unsigned char>(c) < 32 || strchr("<>\"|?*", c)) return "";
  if (dcc_is_device_name(out.c_str())) return "";
  return out;
}

// The text after the command word, blanks around it removed.
std::string rest_after(const char* line, size_t word_length) {
  // word_length must not pass the end of line: "cd  foo " with 2 gives "foo".
  const char* p = line + word_length;
  while (*p == ' ') p++;
  std::string out = p;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void go_up(dcc_chat_rec* rec) {
  size_t home_length = strlen(rec->home);
  size_t length = strlen(rec->current);
  // At home or above it, nothing changes, so repeated "cd.." stops at the home folder.
  if (length <= home_length) return;
  // current ends in a backslash: drop the last folder.
  size_t i = length - 1;
  while (i > home_length && rec->current[i - 1] != '\\') i--;
  // With home "C:\s\" (5 chars) and current "C:\s\a\b\", i stops at 7 just after the backslash
  // before "b", giving "C:\s\a\"; from "C:\s\a\" it stops at 5, giving home.
  rec->current[i] = 0;
}

// A dirinfo.srv in the folder now entered is paged to the peer like a read file; otherwise only
// the prompt follows.
void after_folder_change(dcc_chat_rec* rec) {
  char info[MAX_PATH];
  snprintf(info, sizeof info, "%sdirinfo.srv", rec->current);
  if (is_plain_file(info)) {
    str_copy(rec->welcome, info, sizeof rec->welcome);
    rec->out_stage = STAGE_FILE;
  } else {
    rec->out_stage = STAGE_PROMPT;
  }
}

void command_cd(dcc_chat_rec* rec, const std::string& target) {
  // "\" returns to home and "." or nothing stays put. Every branch that does not reply an error
  // goes on to after_folder_change, which shows the prompt.
  if (target == "..") {
    go_up(rec);
  } else if (target == "\\") {
    str_copy(rec->current, rec->home, sizeof rec->current);
  } else if (target == "." || target.empty()) {
    // stays
  } else if (has_bad_part(target.c_str())) {
    reply(rec, "Invalid format.");
    return;
  } else {
    char path[MAX_PATH];
    int written = snprintf(path, sizeof path, "%s%s", rec->current, target.c_str());
    // written + 2 keeps room for the backslash and terminator appended at 275. name_only also
    // refuses wildcards and device names, which has_bad_part lets through.
    if (written <= 0 || written + 2 >= static_cast<int>(sizeof path) || !is_folder(path) ||
        name_only(target.c_str()).empty()) {
      reply(rec, "Invalid folder.");
      return;
    }
    snprintf(rec->current, sizeof rec->current, "%s\\", path);
  }
  after_folder_change(rec);
}

void command_get(dcc_chat_rec* rec, const std::string& text) {
  if (text.empty()) {
    reply(rec, "No filename specified.");
    return;
  }
  std::string name = name_only(text.c_str());
  if (!name.empty() && name.find('.') == std::string::npos) name += '.';
  char path[MAX_PATH];
  if (name.empty() || snprintf(path, sizeof path, "%s%s", rec->current, name.c_str()) >= MAX_PATH ||
      !is_plain_file(path)) {
    reply(rec, "Invalid filename.");
    return;
  }
  // The per-session count of running sends for this owner is checked first, then the shared send
  // limit.
  if (dcc_send_count_owner(rec->owner_id) >= rec->max_gets) {
    reply(rec, "Max. number of gets in progress.");
    return;
  }
  if (dcc_send_limit_reached()) {
    reply(rec, "Service unavailable.");
    return;
  }
  // A name written without extension was looked up with a trailing dot.
  size_t length = strlen(path);
  if (length && path[length - 1] == '.') path[length - 1] = 0;
  dcc_send_start(rec->nick, path, rec->owner_id, 1, 0);
  // The send runs on its own; the session only shows its prompt again.
  rec->out_stage = STAGE_PROMPT;
}

void command_read(dcc_chat_rec* rec, const std::string& text) {
  const char* p = text.c_str();
  if (*p == '-' && isdigit(static_cast<unsigned char>(p[1]))) {
    int lines = atoi(p + 1);
    // "-N" sets the page length, clamped to 5..50: "-3" gives 5 and "-80" gives 50. The option
    // word is then skipped up to the first blank.
    rec->page_lines = lines < 5 ? 5 : lines > 50 ? 50 : lines;
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
  }
  if (!*p) {
    reply(rec, "No filename specified.");
    return;
  }
  std::string name = name_only(p);
  char path[MAX_PATH];
  if (name.empty() || snprintf(path, sizeof path, "%s%s", rec->current, name.c_str()) >= MAX_PATH ||
      !is_plain_file(path)) {
    reply(rec, "Unable to access specified file.");
    return;
  }
  // The size comes from seeking to the end. An empty or unopenable file is refused, so read_size
  // is positive whenever a read reaches STAGE_MORE.
  FILE* f = fopen(path, "rb");
  long size = -1;
  if (f) {
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fclose(f);
  }
  if (size <= 0) {
    reply(rec, "Unable to access specified file.");
    return;
  }
  rec->read_size = size;
  str_copy(rec->welcome, path, sizeof rec->welcome);
  rec->out_stage = STAGE_FILE;
}

// One row of a listing; size is not shown for a folder.
struct entry {
  std::string name;
  unsigned long long size;
  bool folder;
};

}  // namespace

// The part of current below home, with a leading backslash and no trailing one: home "C:\s\" and
// current "C:\s\a\" give "\a", and home itself gives "\".
void fserve_relative(const dcc_chat_rec* rec, char* out, size_t size) {
  size_t home_length = strlen(rec->home);
  std::string below = strlen(rec->current) > home_length ? rec->current + home_length : "";
  while (!below.empty() && below.back() == '\\') below.pop_back();
  snprintf(out, size, "\\%s", below.c_str());
}

// Returns 0 only for a mask holding a separator, colon or ".."; otherwise it rebuilds list_queue
// from scratch with a heading, the rows and "End of list.", for STAGE_LIST to drain.
int fserve_list_dir(dcc_chat_rec* rec, const char* mask_text) {
  std::string mask = mask_text && *mask_text ? mask_text : "*.*";
  if (has_bad_part(mask.c_str())) return 0;
  std::vector<entry> entries;
  WIN32_FIND_DATAA data;
  std::string pattern = std::string(rec->current) + "*";
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const char* name = data.cFileName;
      // The folder's dirinfo.srv is never listed.
      if (!strcmp(name, ".") || !strcmp(name, "..") || !_stricmp(name, "dirinfo.srv")) continue;
      bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // "*.*" matches names without a dot too.
      if (mask != "*.*" && mask != "*" && !wildcard_match(mask.c_str(), name, 0)) continue;
      unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                data.nFileSizeLow;
      entries.push_back({name, size, folder});
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // Folders come before files; within each group, names are sorted case-insensitively.
  std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
    if (a.folder != b.folder) return a.folder;
    return _stricmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  line_list_free(rec->list_queue);
  rec->list_queue = nullptr;
  char line[TEXT_MAX];
  char relative[MAX_PATH];
  fserve_relative(rec, relative, sizeof relative);
  snprintf(line, sizeof line, "[%s]\n", relative);
  rec->list_queue = line_list_insert(rec->list_queue, line, LINE_APPEND, 0);
  std::string row;
  int in_row = 0;
  for (const entry& e : entries) {
    std::string shown = e.folder ? "[" + e.name + "]" : e.name;
    // Wide mode pads each name to 15 characters and ends a line after `columns` cells. A last,
    // partly filled line is flushed at 419.
    if (rec->wide) {
      char cell[300];
      snprintf(cell, sizeof cell, "%-15s", shown.c_str());
      row += cell;
      if (++in_row >= rec->columns) {
        row += "\n";
        rec->list_queue = line_list_append_pieces(rec->list_queue, row.c_str());
        row.clear();
        in_row = 0;
      }
      continue;
    }
    char size_text_buffer[40] = "";
    if (!e.folder) {
      if (rec->sizes_in_bytes)
        snprintf(size_text_buffer, sizeof size_text_buffer, "%llub", e.size);
      else
        dcc_size_short(e.size, size_text_buffer, sizeof size_text_buffer);
    }
    // A folder has no size: its line carries no padding either.
    if (e.folder)
      snprintf(line, sizeof line, "%s\n", shown.c_str());
    else
      snprintf(line, sizeof line, "%-23s%s\n", shown.c_str(), size_text_buffer);
    rec->list_queue = line_list_insert(rec->list_queue, line, LINE_APPEND, 0);
  }
  if (!row.empty()) {
    row += "\n";
    rec->list_queue = line_list_append_pieces(rec->list_queue, row.c_str());
  }
  rec->list_queue = line_list_insert(rec->list_queue, "End of list.\n", LINE_APPEND, 0);
  return 1;
}

void fserve_command(dcc_chat_rec* rec, const char* line) {
  if (!dcc_chat_is_valid(rec) || !rec->serving) return;
  if (rec->out_stage >= STAGE_START && rec->out_stage <= STAGE_MORE) return;
  // In the wait stage, only "c" (any case, trailing blanks ignored) shows the next page. Any other
  // answer closes the file and goes back to the prompt.
  if (rec->out_stage == STAGE_WAIT) {
    char word[8];
    str_copy(word, line, sizeof word);
    str_trim_right(word);
    if (!_stricmp(word, "c")) {
      rec->out_stage = STAGE_LINE;
    } else {
      if (rec->read_fp) fclose(rec->read_fp);
      rec->read_fp = nullptr;
      rec->out_stage = STAGE_PROMPT;
    }
    fserve_output(rec);
    return;
  }
  const char* p = line;
  while (*p == ' ') p++;
  // The command word is cut at 15 characters; a longer word matches nothing and gets "Invalid
  // command.".
  char command[16];
  size_t n = 0;
  while (p[n] && p[n] != ' ' && n + 1 < sizeof command) {
    command[n] = p[n];
    n++;
  }
  command[n] = 0;
  // "cd.." written as one word would otherwise be the command word "cd..", so it is caught before
  // the word compare.
  if (!_strnicmp(p, "cd..", 4) && (p[4] == 0 || p[4] == ' ')) {
    command_cd(rec, "..");
  } else if (!_stricmp(command, "cd")) {
    command_cd(rec, rest_after(p, 2));
  } else if (!_stricmp(command, "dir") || !_stricmp(command, "ls")) {
    // "ls" starts wide and "dir" starts long, unless "/w" follows. "-b" and "-k" switch byte sizes
    // on and off for this session.
    rec->wide = !_stricmp(command, "ls");
    std::string mask;
    // The words after the command, at most ten in all.
    std::string words = rest_after(p, n);
    // count starts at 1 for the command word, so at most nine option words are read. Empty pieces
    // from doubled blanks are skipped without being counted.
    int count = 1;
    size_t at = 0;
    while (at < words.size() && count < 10) {
      size_t blank = words.find(' ', at);
      std::string word = words.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
      at = blank == std::string::npos ? words.size() : blank + 1;
      if (word.empty()) continue;
      count++;
      if (!_stricmp(word.c_str(), "/w")) rec->wide = 1;
      else if (!_stricmp(word.c_str(), "-b")) rec->sizes_in_bytes = 1;
      else if (!_stricmp(word.c_str(), "-k")) rec->sizes_in_bytes = 0;
      else if (word[0] == '-' && word.size() > 1 &&
               std::all_of(word.begin() + 1, word.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); })) {
        // Only "-1" to "-9" change the column count; "-0" or "-12" are skipped. The last word that
        // is no option becomes the mask.
        int columns = atoi(word.c_str() + 1);
        if (columns >= 1 && columns <= 9) rec->columns = columns;
      } else {
        mask = word;
      }
    }
    if (!fserve_list_dir(rec, mask.c_str()))
      reply(rec, "Invalid format.");
    else
      rec->out_stage = STAGE_LIST;
  } else if (!_stricmp(command, "get")) {
    command_get(rec, rest_after(p, n));
  } else if (!_stricmp(command, "read")) {
    command_read(rec, rest_after(p, n));
  } else if (!_stricmp(command, "help") || !strcmp(command, "?")) {
    rec->out_stage = STAGE_HELP;
  } else if (!_stricmp(command, "exit") || !_stricmp(command, "bye") || !_stricmp(command, "quit")) {
    // The record may be gone after the close, so no output follows.
    dcc_chat_close(rec);
    return;
  } else {
    reply(rec, "Invalid command.");
  }
  // A command may have ended the session, so validity is checked before any output.
  if (dcc_chat_is_valid(rec)) fserve_output(rec);
}

void fserve_output(dcc_chat_rec* rec) {
  if (!dcc_chat_is_valid(rec) || rec->socket == DCC_NO_SOCKET) return;
  if (!rec->serving) {
    dcc_chat_flush(rec);
    return;
  }
  // Each stage sets the next one and loops. A failed fserve_send_line returns with the stage kept,
  // so the next call resumes there. The step cap bounds a single call.
  for (int steps = 0; steps < 10000; steps++) {
    if (!dcc_chat_is_valid(rec) || rec->socket == DCC_NO_SOCKET) return;
    char line[TEXT_MAX];
    switch (rec->out_stage) {
      case STAGE_IDLE:
      case STAGE_WAIT:
        dcc_chat_flush(rec);
        return;
      case STAGE_START:
        // A non-empty welcome holds a file path to show first; otherwise the help line comes
        // first.
        rec->out_stage = rec->welcome[0] ? STAGE_FILE : STAGE_HELP;
        break;
      case STAGE_HELP:
        if (!fserve_send_line(rec, help_text)) return;
        rec->out_stage = STAGE_PROMPT;
        break;
      case STAGE_FILE:
        if (rec->read_fp) fclose(rec->read_fp);
        rec->read_fp = fopen(rec->welcome, "rb");
        if (!rec->read_fp) {
          snprintf(line, sizeof line, "[error opening file %s]", rec->welcome);
          if (rec->window) window_print(rec->window, line, colour_info);
          rec->out_stage = STAGE_PROMPT;
        } else {
          rec->lines_out = 0;
          rec->out_stage = STAGE_LINE;
        }
        break;
      case STAGE_PROMPT: {
        char relative[MAX_PATH];
        fserve_relative(rec, relative, sizeof relative);
        snprintf(line, sizeof line, "[%s]\n", relative);
        if (!fserve_send_line(rec, line)) return;
        // The folder without its closing backslash, which only a bare drive keeps.
        std::string folder = rec->current;
        // The peer sees the path relative to home, and the local window sees the full folder:
        // "C:\s\a\" shows as "C:\s\a", while "C:\" keeps its backslash.
        if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':')
          folder.pop_back();
        if (!folder.empty() && folder.back() == ':') folder += '\\';
        snprintf(line, sizeof line, "[%s]", folder.c_str());
        if (rec->window) window_print(rec->window, line, colour_info);
        rec->out_stage = STAGE_IDLE;
        break;
      }
      case STAGE_RESEND:
        // line_pending is the line that failed to go out in STAGE_LINE. It is sent again before
        // any more is read, and counted toward the page only now.
        if (!fserve_send_line(rec, rec->line_pending)) return;
        rec->out_stage = ++rec->lines_out >= rec->page_lines ? STAGE_MORE : STAGE_LINE;
        if (rec->out_stage == STAGE_MORE) rec->lines_out = 0;
        break;
      case STAGE_LINE: {
        if (!rec->read_fp) {
          rec->out_stage = STAGE_PROMPT;
          break;
        }
        char text[252];
        // fgets takes at most 249 characters, so the 252-byte buffer has room for the newline
        // added to a cut or last line. At end of file the file is closed and the prompt follows.
        if (!fgets(text, 250, rec->read_fp)) {
          fclose(rec->read_fp);
          rec->read_fp = nullptr;
          rec->read_size = 0;
          rec->out_stage = STAGE_PROMPT;
          break;
        }
        size_t length = strlen(text);
        if (!length || text[length - 1] != '\n') {
          text[length] = '\n';
          text[length + 1] = 0;
        }
        str_copy(rec->line_pending, text, sizeof rec->line_pending);
        if (!fserve_send_line(rec, text)) {
          rec->out_stage = STAGE_RESEND;
          return;
        }
        // After page_lines lines, the count restarts and the "more" question is sent.
        if (++rec->lines_out >= rec->page_lines) {
          rec->lines_out = 0;
          rec->out_stage = STAGE_MORE;
        }
        break;
      }
      case STAGE_REPLY:
        if (!fserve_send_line(rec, rec->welcome)) return;
        rec->welcome[0] = 0;
        rec->out_stage = STAGE_IDLE;
        break;
      case STAGE_LIST:
        while (rec->list_queue) {
          if (!fserve_send_line(rec, rec->list_queue->text)) return;
          rec->list_queue = line_list_drop_first(rec->list_queue);
        }
        rec->out_stage = STAGE_IDLE;
        break;
      case STAGE_MORE:
        // The percentage is the read position against the size: 30000 of 120000 bytes gives "25%
        // read".
        if (rec->read_size > 0 && rec->read_fp)
          snprintf(line, sizeof line, "[%lu%% read, 'C' for more, 'S' to stop]\n",
                   static_cast<unsigned long>(ftell(rec->read_fp) * 100LL / rec->read_size));
        else
          str_copy(line, "['C' for more, 'S' to stop]\n", sizeof line);
        if (!fserve_send_line(rec, line)) return;
        // The peer's answer arrives through fserve_command's wait branch.
        rec->out_stage = STAGE_WAIT;
        break;
      default:
        rec->out_stage = STAGE_IDLE;
        break;
    }
  }
}

void fserve_idle_tick() {
  time_t now = time_now();
  for (dcc_chat_rec* rec = dcc_chat_list; rec; rec = rec->next) {
    // Only serving sessions that are connected are timed.
    if (!rec->serving || rec->state != DCC_CHAT_CONNECTED) continue;
    long idle = static_cast<long>(now - rec->last_activity);
    int action = fserve_idle_action(idle, dcc_settings.fserve_timeout, 1, rec->idle_warned);
    if (action == FSERVE_IDLE_WARN) {
      // A session still sending other output is warned on a later tick, once it is done;
      // only a notice that was queued marks it warned.
      if (rec->out_stage != STAGE_IDLE) continue;
      rec->idle_warned = 1;
      reply(rec, "Closing Idle connection in 30 seconds");
      fserve_output(rec);
      if (!dcc_chat_is_valid(rec)) return;
      rec->last_activity = now - idle;   // the notice is not activity of the peer
      continue;
    }
    if (action == FSERVE_IDLE_CLOSE) {
      HWND window = rec->window;
      // CLOSE comes first; its handler may end the session itself.
      dcc_chat_close_event(window, rec);
      if (!dcc_chat_is_valid(rec)) return;
      char line[TEXT_MAX];
      snprintf(line, sizeof line, string_table_get(STR_DCC_FSERVE_TIMED_OUT), rec->nick);
      dcc_status_print(line);
      dcc_chat_close(rec);
      // The window is closed by a posted message, after the session record is already closed.
      if (window && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
      return;
    }
  }
}

int fserve_idle_action(long idle, long limit, int connected, int warned) {
  // With limit 300, an idle time of 269 does nothing, 270 to 300 warns once unless already warned,
  // and 301 closes. With a limit of 30 or less, only the close is ever returned.
  if (idle > limit) return FSERVE_IDLE_CLOSE;
  // At limit - 30 or later: a tick that came late must not lose the warning.
  if (limit > 30 && idle >= limit - 30 && connected && !warned) return FSERVE_IDLE_WARN;
  return FSERVE_IDLE_NONE;
}
