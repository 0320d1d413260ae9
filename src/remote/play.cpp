/*
 * Runs /play: it reads lines from a text file into a request, queues the requests in a singly
 * linked list headed by play_queue, and sends the head's lines one per TIMER_PLAY tick. A request
 * can read the whole file, start from a given line, read one line, pick a random line or read a
 * [topic] section. Lines go out as messages, notices, echoes or script commands. play_start arms
 * the timer for the head, play_timer_tick takes and sends one line, and play_stop frees the head
 * (or the whole queue) and starts whatever is next. $play reads the queue, and the Play Central
 * dialog lists, reorders, retimes and stops requests. The Add Play dialog builds a /play line from
 * its fields and keeps recent files and named presets in the ini file; play_paused and both dialog
 * handles are globals shared by all these paths.
 */
#include "remote/play.h"

#include <share.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "script/command_args.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/line_list.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "irc/server_features.h"
#include "remote/events.h"
#include "script/command.h"
#include "script/file_access.h"
#include "script/id_text.h"
#include "ui/colours.h"
#include "core/layout.h"
#include "core/settings.h"
#include "resource.h"
#include "ui/file_dialog.h"

// Senders for echo, notice and msg lines; send_literal drops a line whose sender is null, and
// echo_handler returns 0 for it.
play_senders_rec play_senders;
// The head is the request that is playing, and the others wait in order behind it; null when
// nothing is queued.
play_request* play_queue;
// Toggled by the Pause button and cleared by /play stop and PLAY_STOP_ALL. While it is set,
// play_timer_tick returns at once, so the timer keeps firing but no line is sent.
int play_paused;
// play_stop copies in the file of each request it removes, so after a full stop this holds the
// file of the last request in the queue.
char play_finished_file[MAX_PATH];
// Handles of the two modeless dialogs; each is null while its dialog is closed and is reset in
// that dialog's WM_DESTROY.
HWND play_control_dialog;
HWND play_add_dialog;

namespace {

// String-table ids (res/strings_sockets.rc).
enum {
  STR_PLAY_RESUMING = 4401,
  STR_PLAY_CANNOT_OPEN = 4402,
  STR_PLAY_NO_TOPIC = 4403,
  STR_PLAY_PLAYING_TOPIC = 4404,
  STR_PLAY_PLAYING = 4405,
  STR_PLAY_STOPPED = 4406,
  STR_PLAY_COMPLETE = 4407,
  STR_PLAY_SOUND_FILE = 4408,
  STR_PLAY_CLEARED = 4409,
  STR_PLAY_QUEUE_MAX = 4410,
  STR_PLAY_USER_MAX = 4411,
  STR_PLAY_BAD_WINDOW = 4412,
  STR_PLAY_PAUSING = 4413,
  STR_PLAY_QUEUED = 4414,
  STR_PLAY_PAUSE = 4415,
  STR_PLAY_RESUME = 4416,
  STR_PLAY_ROW_RANDOM = 4417,
  STR_PLAY_ROW_TOPIC = 4418,
  STR_PLAY_ROW_LINE = 4419,
  STR_PLAY_ROW_FILE = 4420,
  // Five ids in a row from here fill the method combo in order, so a combo index equals the
  // PLAY_METHOD_* value that fields_show selects and fields_read reads back.
  STR_PLAY_METHOD_FIRST = 4422,   // "File", "Line", "Topic", "Clipboard", "Random"
};

// Milliseconds between lines when /play is given no delay, or a negative one.
constexpr int PLAY_DEFAULT_DELAY = 1000;
// next_line passes one less than this to file_line_read as the line limit.
constexpr int PLAY_LINE_BUFFER = 999;
const char* const ALLOC_TAG_PLAY = "Play";

// Each new request takes the next value. play_timer_tick compares serials to tell whether the head
// is still the same request after a sent line may have changed the queue.
unsigned play_serial;

// Where a request's messages go: its window, else the Status window.
HWND request_window(const play_request* r) {
  // The window may have closed since the request was queued, hence the IsWindow check.
  return r->window && IsWindow(r->window) ? r->window : status_window;
}

// The file's name and extension (without its folder).
void file_parts(const char* path, char* name, char* extension) {
  char drive[_MAX_DRIVE], folder[_MAX_DIR];
  _splitpath(path, drive, folder, name, extension);
}

// Prints a string-table message of a request: the arguments follow the format.
void request_print(const play_request* r, const char* text) {
  window_print(request_window(r), text, colour_info);
}

// The caller must already have unlinked the request from play_queue. A clipboard request's file is
// the copy play_queue_file_from_clipboard made, and it is deleted along with the request.
void request_free(play_request* r) {
  if (r->clipboard) DeleteFileA(r->file);
  line_list_free(r->lines);
  delete r;
}

// Walks the whole list, so the cost grows with the queue.
int queue_length() {
  int n = 0;
  for (play_request* r = play_queue; r; r = r->next) n++;
  return n;
}

// The command's error: a string-table text with one number or text argument.
int play_error(int id, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr) {
  // Arguments left out become "", so a format with up to three %s always gets strings; the result
  // is script_error's.
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(id), a ? a : "", b ? b : "", c ? c : "");
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

int play_error_number(int id, long number) {
  char text[TEXT_MAX];
  // Cast because the string-table formats take the number with %d.
  snprintf(text, sizeof text, string_table_get(id), static_cast<int>(number));
  return script_error(nullptr, text, nullptr, SCRIPT_ERROR_TEXT);
}

// Reads one line (its line end cut off); false at the end of the file.
bool next_line(FILE* file, std::string* line) { return file_line_read(file, line, PLAY_LINE_BUFFER - 1); }

// An optional sign followed by digits.
int integer_line(const std::string& line) { return !line.empty() && is_integer(line.c_str()); }

// line_list_insert returns the new head, or null when it fails. On failure r->lines is left as it
// was, so the lines already loaded are still freed by request_free.
int append(play_request* r, const std::string& line) {
  line_list* head = line_list_insert(r->lines, line.c_str(), LINE_APPEND, 0);
  if (!head) return 0;
  r->lines = head;
  return 1;
}

// The window a target names when it is open and of one of the kinds (-1 any kind).
window_rec* open_target(const char* target, int kind1, int kind2 = -1, int kind3 = -1) {
  // With kind1 -1 any open window matches; otherwise only the given kinds do. A record without a
  // live hwnd counts as closed.
  window_rec* rec = window_find_by_name(target);
  if (!rec || !rec->hwnd || !IsWindow(rec->hwnd)) return nullptr;
  if (kind1 < 0 || rec->type == kind1 || rec->type == kind2 || rec->type == kind3) return rec;
  return nullptr;
}

// Runs a built-in message command on a file's line without evaluating it: the text goes
// out as it stands.
void send_literal(int (*handler)(HWND, char**, char*, char*, int, int), const char* command,
                  const char* target, const char* text, int show) {
  // The sender was never set, so the line is dropped without a message.
  if (!handler) return;
  // The line is rebuilt as "command target text" and split like a typed command, so the text is
  // not evaluated.
  std::string line = std::string(command) + " " + target + " " + text;
  char** argv = cmd_argv_build(line.c_str());
  if (!argv) {
    script_error(status_window, nullptr, ALLOC_TAG_PLAY, SCRIPT_ERROR_ALLOCATION);
    return;
  }
  static char a[COMMAND_BUFFER_SIZE], b[COMMAND_BUFFER_SIZE];
  // Both work buffers are cleared before each call so the handler starts from empty text.
  a[0] = b[0] = 0;
  int done = handler(status_window, argv, a, b, command_source_mode(COMMAND_MODE_TYPED_REMOTE), show);
  cmd_argv_free(argv);
  // A failing handler leaves its message in error_text, which is shown in the Status window.
  if (!done && error_text[0]) script_error_show_line(status_window, nullptr);
}

// Adapts the echo sender to the handler signature that send_literal takes.
int echo_handler(HWND window, char** argv, char* a, char*, int, int show) {
  return play_senders.echo ? play_senders.echo(window, argv, a, show) : 0;
}

// Sends one line of the playing request the way its flags and target say.
void line_send(play_request* r, const char* text) {
  // Checks are made in order: echo (-e) wins, then commands (-c/-s), then notice, then typed text
  // into an open window, and finally msg.
  const char* target = r->target;
  if (r->flags & PLAY_ECHO) {
    send_literal(echo_handler, "echo", target, text, 1);
    return;
  }
  if (r->flags & PLAY_COMMANDS) {
    // Commands are what -c and -s ask for: these lines run as script.
    window_rec* rec = open_target(target, WINDOW_CHANNEL, WINDOW_QUERY);
    command_run_line(rec ? rec->hwnd : status_window, text, nullptr, COMMAND_MODE_COMMAND_REMOTE,
                     nullptr, r->script_file);
    return;
  }
  window_rec* open = open_target(target, -1);
  // -n sends a notice unless the target is an open window other than a channel or query. For
  // example, -n to an open custom window "@list" skips the notice and the text is typed into that
  // window.
  if ((r->flags & PLAY_NOTICE) &&
      !(open && open->type != WINDOW_CHANNEL && open->type != WINDOW_QUERY)) {
    send_literal(play_senders.notice, "notice", target, text, r->show);
    return;
  }
  // The text runs as if typed into that window, with COMMAND_MODE_TEXT_REMOTE.
  window_rec* said = open_target(target, WINDOW_CHANNEL, WINDOW_QUERY, WINDOW_CUSTOM);
  if (said) {
    command_run_line(said->hwnd, text, nullptr, COMMAND_MODE_TEXT_REMOTE, nullptr, r->script_file);
    return;
  }
  // A name beginning with "@" that names no open window is a custom window that was
  // closed: its lines go nowhere. "@#channel" still reaches the channel's operators.
  if (!target[0] || (target[0] == '@' && !is_channel_name(target + 1))) return;
  send_literal(play_senders.msg, "msg", target, text, r->show);
}

// The parts of a request's description: name and extension of its file.
struct file_label {
  char name[_MAX_FNAME];
  char extension[_MAX_EXT];
};

// Returned by value, so a caller can keep the label after freeing the request, as cmd_play does
// before it reports a load error.
file_label label_of(const play_request* r) {
  file_label l;
  file_parts(r->file, l.name, l.extension);
  return l;
}

}  // namespace

// ---------------------------------------------------------------- loading

int play_file_load(play_request* r, char* buffer) {
  (void)buffer;
  // position is the number of the next line to send, starting at 1. The buffer argument is unused.
  r->position = 1;
  r->line_count = 0;
  // As bytes: a Ctrl-Z (26) in the text would end it in text mode (the lines' CR is dropped
  // by the reader).
  FILE* file = _fsopen(r->file, "rb", _SH_DENYNO);
  if (!file) return PLAY_CANNOT_OPEN;
  std::string line;
  int result = PLAY_LOADED;
  // A topic section starts at the first line that begins with "[topic]", case ignored, so topic
  // "intro" matches "[Intro]" as well as "[intro] notes".
  if (r->type == PLAY_TOPIC) {
    std::string header = std::string("[") + r->topic + "]";
    bool found = false;
    while (!found && next_line(file, &line))
      found = !_strnicmp(line.c_str(), header.c_str(), header.size());
    if (!found) {
      fclose(file);
      return PLAY_NO_TOPIC;
    }
    // The section runs until the next line starting with '[', or to the end of the file.
    while (next_line(file, &line) && line.c_str()[0] != '[')
      if (!append(r, line)) {
        result = PLAY_NO_MEMORY;
        break;
      }
    // Empty lines at the end of a section are the gap before the next one.
    while (r->lines && !r->lines->prev->text[0]) r->lines = line_list_drop_last(r->lines);
  } else {
    long count = 0;
    bool counted = false;
    // The first line counts as a line-count header only if it is an integer. For non-random types
    // it is then skipped; otherwise the file is rewound so that line is read as text.
    long start = ftell(file);
    if (next_line(file, &line) && integer_line(line)) {
      count = atol(line.c_str());
      counted = true;
    } else {
      fseek(file, start, SEEK_SET);
    }
    if (r->type == PLAY_RANDOM) {
      if (!counted) count = file_line_count(file);
      // An empty file, or a first line that counts no line: nothing to choose from.
      if (count >= 1) {
        long chosen = static_cast<long>(static_cast<unsigned long long>(random_next()) % static_cast<unsigned long long>(count)) + 1;
        if (chosen < 1) chosen = 1;
        if (chosen > count) chosen = count;
        r->chosen_line = static_cast<int>(chosen);
        long seen = 0;
        // Only non-empty lines are counted, so a blank line is never picked. If the file has fewer
        // non-empty lines than the header claims, nothing is appended and cmd_play drops the
        // request without a message.
        while (seen < chosen && next_line(file, &line))
          if (line.size() >= 1) seen++;
        if (seen == chosen && !append(r, line)) result = PLAY_NO_MEMORY;
      }
    } else if (r->type == PLAY_LINE) {
      // -l counts every line, blank ones included; a number past the end loads nothing.
      long seen = 0;
      while (seen < r->chosen_line && next_line(file, &line)) seen++;
      if (seen == r->chosen_line && !append(r, line)) result = PLAY_NO_MEMORY;
    } else {
      long seen = 0;
      while (next_line(file, &line)) {
        if (++seen < r->chosen_line) continue;
        if (!append(r, line)) {
          result = PLAY_NO_MEMORY;
          break;
        }
      }
    }
  }
  fclose(file);
  // The count of loaded lines is what $play lines and the Central rows show.
  r->line_count = line_list_count(r->lines);
  return result;
}

// ---------------------------------------------------------------- the queue

void play_start() {
  // The timer is killed first so that re-arming it for a new head replaces the old period.
  KillTimer(main_window, TIMER_PLAY);
  play_request* r = play_queue;
  // With an empty queue the timer stays killed and only the dialog is refreshed.
  if (!r) {
    play_control_refresh();
    return;
  }
  if (r->show) {
    char text[TEXT_MAX];
    file_label l = label_of(r);
    // A request that a priority request or a move had paused gets the resuming message instead of
    // the playing one.
    if (r->paused)
      snprintf(text, sizeof text, string_table_get(STR_PLAY_RESUMING), l.name, l.extension, r->target, r->delay);
    else if (r->type == PLAY_TOPIC)
      snprintf(text, sizeof text, string_table_get(STR_PLAY_PLAYING_TOPIC), r->topic, l.name, l.extension,
               r->target, r->delay);
    else
      snprintf(text, sizeof text, string_table_get(STR_PLAY_PLAYING), l.name, l.extension, r->target, r->delay);
    request_print(r, text);
  }
  r->paused = 0;
  // The timer period is this request's delay in milliseconds; each tick sends one line.
  SetTimer(main_window, TIMER_PLAY, static_cast<UINT>(r->delay), nullptr);
  play_control_refresh();
}

// PLAY_STOP_ALL empties the queue silently. Any other reason removes only the head, with a message
// for STOPPED or COMPLETE when the request shows messages, and PLAY_SILENT removes it without one.
void play_stop(int reason, char*) {
  KillTimer(main_window, TIMER_PLAY);
  int ended = 0;
  while (play_queue) {
    play_request* r = play_queue;
    if (r->show && (reason == PLAY_STOPPED || reason == PLAY_COMPLETE)) {
      char text[TEXT_MAX];
      file_label l = label_of(r);
      snprintf(text, sizeof text,
               string_table_get(reason == PLAY_STOPPED ? STR_PLAY_STOPPED : STR_PLAY_COMPLETE),
               l.name, l.extension);
      request_print(r, text);
    }
    // Recorded before the request is freed.
    str_copy(play_finished_file, r->file, sizeof play_finished_file);
    play_queue = r->next;
    request_free(r);
    ended = 1;
    if (reason != PLAY_STOP_ALL) break;
  }
  if (reason == PLAY_STOP_ALL) play_paused = 0;
  if (play_queue) {
    play_start();
  } else if (ended && reason != PLAY_STOP_ALL && remote_enabled()) {
    event_trigger(nullptr, "PLAYEND", EVENT_CODE_PLAYEND, 0);
  }
  play_control_refresh();
}

void play_timer_tick() {
  if (play_paused) return;
  play_request* r = play_queue;
  if (!r) {
    KillTimer(main_window, TIMER_PLAY);
    return;
  }
  // Kept because line_send may run a command that stops, adds or reorders requests and frees r.
  // After the send, only play_queue is read.
  unsigned serial = r->serial;
  if (r->lines) {
    // Copied out because drop_first frees the node that holds the text.
    std::string text = r->lines->text ? r->lines->text : "";
    r->lines = line_list_drop_first(r->lines);
    r->position++;
    // The line may run a command that changes the queue.
    if (!text.empty()) line_send(r, text.c_str());
  }
  // The request ends on the tick that sends its last line, and only if it is still the head. File
  // and topic report completion, while random and line end silently.
  if (play_queue && play_queue->serial == serial && !play_queue->lines)
    play_stop(play_queue->type == PLAY_FILE || play_queue->type == PLAY_TOPIC ? PLAY_COMPLETE : PLAY_SILENT,
              nullptr);
  play_control_refresh();
}

void play_stop_server() {
  if (play_queue) play_stop(PLAY_STOP_ALL, nullptr);
}

void play_stop_nick(const char* nick) {
  if (!nick || !play_queue) return;
  // Waiting requests to the nick keep their place but lose their target, so their lines are
  // dropped when sent.
  for (play_request* r = play_queue->next; r; r = r->next)
    if (!_stricmp(r->target, nick)) r->target[0] = 0;
  // The playing request to the nick stops, unless it runs commands or echoes, since those lines
  // never go to the nick.
  if (!_stricmp(play_queue->target, nick) && !(play_queue->flags & (PLAY_COMMANDS | PLAY_ECHO)))
    play_stop(PLAY_STOPPED, nullptr);
}

// ---------------------------------------------------------------- /play

namespace {

// The switches of one /play word.
struct play_switches {
  int flags = 0;
  int type = PLAY_FILE;
  // The line number for -l, or the first line for -f; values below 1 become 1.
  int chosen = 1;
  int clipboard = 0;
  int priority = 0;
  int status = 0;
  // -1 means no limit is set; -q and -m give the limits.
  long queue_limit = -1;
  long target_limit = -1;
  std::string topic;
};

// The number right after a switch letter (0 when none follows).
long switch_number(const char** p) {
  // Digits after a letter are consumed even when there are none, which gives 0.
  long n = 0;
  while (**p >= '0' && **p <= '9') {
    // Growth stops once n reaches 100000000, so the value fits an int. "1234567890" reads as
    // 123456789 and the last digit is consumed but ignored.
    if (n < 100000000) n = n * 10 + (**p - '0');
    (*p)++;
  }
  return n;
}

void switches_read(const char* word, play_switches* s) {
  // Letters are read left to right, and unknown letters are ignored.
  for (const char* p = word + 1; *p;) {
    char letter = *p++;
    switch (letter) {
      case 'c': s->flags |= PLAY_COMMANDS; break;
      case 'e': s->flags |= PLAY_ECHO; break;
      case 'n': s->flags |= PLAY_NOTICE; break;
      // -s implies commands and makes the Status window the target.
      case 's': s->status = 1; s->flags |= PLAY_COMMANDS; break;
      case 'r': s->type = PLAY_RANDOM; break;
      case 'b': s->clipboard = 1; break;
      case 'p': s->priority = 1; break;
      case 'l': s->type = PLAY_LINE; s->chosen = static_cast<int>(switch_number(&p)); break;
      case 'f': s->chosen = static_cast<int>(switch_number(&p)); break;
      case 'q': s->queue_limit = switch_number(&p); break;
      case 'm': s->target_limit = switch_number(&p); break;
      // The topic takes the rest of the word, so t must be the last letter: "-pthelp" sets
      // priority and topic "help".
      case 't':
        s->type = PLAY_TOPIC;
        s->topic = p;
        p += strlen(p);
        break;
    }
  }
  if (s->chosen < 1) s->chosen = 1;
}

// The extensions are matched anywhere in the name, case ignored.
int is_sound_file(const char* name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower.find(".wav") != std::string::npos || lower.find(".mid") != std::string::npos ||
         lower.find(".mp3") != std::string::npos;
}

// The window /play was given in, when lines may go to it: a channel, a query or a file
// server (a DCC chat is refused).
window_rec* playable_window(HWND window) {
  window_rec* rec = window_find_by_hwnd(window);
  if (!rec) return nullptr;
  if (rec->type == WINDOW_CHANNEL) return rec;
  // Only the private and file-server query subtypes are accepted.
  if (rec->type == WINDOW_QUERY && (rec->subtype == QUERY_PRIVATE || rec->subtype == QUERY_FSERV)) return rec;
  return nullptr;
}

}  // namespace

int cmd_play(HWND window, char** argv, char* a, char*, int send, int show, script_file_rec* script) {
  // "/playctrl" without arguments opens Play Central; a failure beeps.
  if (!argv[1] && !_stricmp(argv[0], "playctrl")) {
    if (!play_control_open()) sound_beep(0);
    return 1;
  }
  // "/play" without arguments opens the Add Play dialog.
  if (!argv[1]) {
    if (!play_add_open()) sound_beep(0);
    return 1;
  }
  HWND where = window_is_printable(window) ? window : status_window;
  int i = 1;
  // "stop" alone clears the whole queue and unpauses it, while /play stop with more words is
  // treated as a target.
  if (!_stricmp(argv_word(argv[1]), "stop") && !argv[2]) {
    play_paused = 0;
    play_stop(PLAY_STOP_ALL, a);
    if (show) window_print(where, string_table_get(STR_PLAY_CLEARED), colour_info);
    return 1;
  }
  play_switches s;
  // Switches are read only from the first word.
  if (argv_is_switch(argv[1])) {
    switches_read(argv_word(argv[1]), &s);
    i = 2;
  }
  // The target: a channel name, or a word without "." and ":"; else the window itself.
  std::string target;
  if (s.status) {
    target = STATUS_WINDOW_NAME;
  } else {
    const char* word = argv[i] ? argv_word(argv[i]) : "";
    // A word is the target only if another word follows it (any word with -b). It must also be a
    // channel name or contain no '.' or ':'. "/play bob a.txt" plays to bob, while "/play a.txt"
    // plays to the window /play was typed in.
    if (word[0] && argv[i + (s.clipboard ? 0 : 1)] &&
        (is_channel_name(word) || (!strchr(word, '.') && !strchr(word, ':')))) {
      target = word;
      i++;
    } else {
      window_rec* rec = playable_window(window);
      if (!rec) return play_error(STR_PLAY_BAD_WINDOW);
      target = rec->name;
    }
  }
  // Cut to fit play_request's target field.
  if (target.size() >= PLAY_TARGET_SIZE) target.resize(PLAY_TARGET_SIZE - 1);

  char path[MAX_PATH] = "";
  if (!s.clipboard) {
    char name[TEXT_MAX];
    // The file name may be quoted; last is the index of the final word it used, and the delay is
    // read after it.
    int last = argv_quoted_token(argv, i, name, sizeof name, 0);
    const char* file_name = last >= 0 ? argv_word(name) : "";
    if (!file_name[0]) return script_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    if (is_sound_file(file_name)) {
      window_print(where, string_table_get(STR_PLAY_SOUND_FILE), colour_info);
      return 1;
    }
    path_compose_default(path, file_name);
    // Refused file access ends the command with 0 and nothing queued.
    if (script_file_refused("/play", path)) return 0;
    i = last + 1;
  }
  long delay = PLAY_DEFAULT_DELAY;
  // The delay is read only if the word after the file is an integer; command_number rejects a
  // value a long cannot hold.
  if (argv[i] && is_integer(argv_word(argv[i]))) {
    if (!command_number(argv[0], argv_word(argv[i]), LONG_MIN, LONG_MAX, &delay)) return 0;
    if (delay < 0) delay = PLAY_DEFAULT_DELAY;
  }

  // The limits hold for scripts only.
  if (send && s.queue_limit >= 0 && queue_length() > s.queue_limit)
    return play_error_number(STR_PLAY_QUEUE_MAX, s.queue_limit);
  // Both limits compare with >, so with -q3 and three requests queued the command is accepted and
  // makes a fourth. -m counts queued requests to the same target, case ignored.
  if (send && s.target_limit >= 0) {
    long same = 0;
    for (play_request* r = play_queue; r; r = r->next)
      if (!_stricmp(r->target, target.c_str())) same++;
    if (same > s.target_limit) return play_error_number(STR_PLAY_USER_MAX, s.target_limit);
  }

  // The clipboard copy is made only after the limit checks, so a refused command leaves no file
  // behind.
  if (s.clipboard) {
    const char* copy = play_queue_file_from_clipboard();
    if (!copy) return 1;  // nothing on the clipboard: nothing to play
    str_copy(path, copy, sizeof path);
  }
  // nothrow lets an allocation failure become a script error; the clipboard copy is deleted
  // because no request will own it.
  play_request* r = new (std::nothrow) play_request();
  if (!r) {
    if (s.clipboard) DeleteFileA(path);
    return script_error(nullptr, nullptr, ALLOC_TAG_PLAY, SCRIPT_ERROR_ALLOCATION);
  }
  r->window = where;
  r->flags = s.flags;
  str_copy(r->target, target.c_str(), sizeof r->target);
  str_copy(r->file, path, sizeof r->file);
  str_copy(r->topic, s.topic.c_str(), sizeof r->topic);
  r->type = s.type;
  r->chosen_line = s.chosen;
  r->delay = static_cast<int>(delay > 0x7FFFFFFF ? 0x7FFFFFFF : delay);
  r->show = show;
  r->clipboard = s.clipboard;
  r->script_file = script;
  // Every request gets a new serial, including ones that fail to load.
  r->serial = ++play_serial;

  int loaded = play_file_load(r, a);
  if (loaded != PLAY_LOADED) {
    // The topic and label are copied before request_free, since the error messages need them.
    std::string topic = r->topic;
    file_label l = label_of(r);
    request_free(r);
    if (loaded == PLAY_CANNOT_OPEN) return play_error(STR_PLAY_CANNOT_OPEN, path);
    if (loaded == PLAY_NO_TOPIC) return play_error(STR_PLAY_NO_TOPIC, topic.c_str(), l.name, l.extension);
    return script_error(nullptr, nullptr, ALLOC_TAG_PLAY, SCRIPT_ERROR_ALLOCATION);
  }
  // Nothing loaded (an empty section, a line past the end, no non-empty line to pick): the request
  // is dropped and the command still succeeds.
  if (!r->lines) {
    request_free(r);
    return 1;
  }

  // An empty queue starts the new request at once.
  if (!play_queue) {
    play_queue = r;
    play_start();
  } else if (s.priority) {
    // Priority puts the new request in front and pauses the old head, which resumes when it is the
    // head again.
    if (show) window_print(where, string_table_get(STR_PLAY_PAUSING), colour_info);
    play_queue->paused = 1;
    r->next = play_queue;
    play_queue = r;
    play_start();
  } else {
    if (show) {
      char text[TEXT_MAX];
      file_label l = label_of(r);
      snprintf(text, sizeof text, string_table_get(STR_PLAY_QUEUED), l.name, l.extension, r->target, r->delay);
      window_print(where, text, colour_info);
    }
    // Otherwise the request goes to the tail, and the playing timer is left alone.
    play_request** tail = &play_queue;
    while (*tail) tail = &(*tail)->next;
    *tail = r;
    play_control_refresh();
  }
  return 1;
}

// ---------------------------------------------------------------- $play

namespace {

// A property of one request for $play.
void play_describe(const play_request* found, const char* p, char* result, size_t size) {
  // Without a property the result is the target.
  if (!p) str_copy(result, found->target, size);
  else if (!_stricmp(p, "fname")) str_copy(result, found->file, size);
  else if (!_stricmp(p, "topic")) str_copy(result, found->topic, size);
  else if (!_stricmp(p, "pos"))
    snprintf(result, size, "%d", found->type == PLAY_RANDOM || found->type == PLAY_LINE ? found->chosen_line : found->position);
  else if (!_stricmp(p, "lines")) snprintf(result, size, "%d", found->line_count);
  else if (!_stricmp(p, "delay")) snprintf(result, size, "%d", found->delay);
  else if (!_stricmp(p, "status"))
    str_copy(result, found == play_queue ? "playing" : found->paused ? "paused" : "queued", size);
  else if (!_stricmp(p, "type"))
    str_copy(result, found->type == PLAY_RANDOM ? "random" : found->type == PLAY_LINE ? "line"
                     : found->type == PLAY_TOPIC ? "topic" : "file", size);
}

}  // namespace

int id_play(ID_HANDLER_ARGS) {
  (void)run;
  // Anything other than ID_STEP_COMPUTE is returned as the step gave it.
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const size_t size = IDENTIFIER_VALUE_MAX + 1;
  const char* which = identifier_param_text(word, 1);
  // A single numeric parameter selects by place in the whole queue: $play(2) is the second
  // request. Any other first parameter is a target, and the optional second gives which request to
  // that target.
  int by_number = word->w2 < 2 && is_integer(which);
  long n = by_number ? atol(which) : 1;
  if (word->w2 >= 2) {
    const char* number = identifier_param_text(word, 2);
    if (!is_integer(number)) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    n = atol(number);
  }
  // n 0 asks for a count: $play(0) is the queue length and $play(#chan,0) is the number of
  // requests to #chan.
  if (n < 0) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  long k = 0;
  play_request* found = nullptr;
  // k counts every match, so the count is complete when n is 0. found keeps the n-th match, and
  // the result stays empty if there are fewer than n.
  for (play_request* q = play_queue; q; q = q->next) {
    if (!by_number && _stricmp(q->target, which)) continue;
    if (++k == n) found = q;
  }
  if (n == 0)
    snprintf(result, size, "%ld", k);
  else if (found)
    play_describe(found, identifier_property(word), result, size);
  identifier_params_drop(first, word);
  return 2;
}

// ---------------------------------------------------------------- Play Central

namespace {

// The request at a place of the queue (from 0), or NULL.
play_request* request_at(int index) {
  // List items hold queue places rather than pointers, so any change to the queue needs
  // play_control_refresh.
  play_request* r = play_queue;
  for (int k = 0; r && k < index; k++) r = r->next;
  return r;
}

HWND queue_list() { return GetDlgItem(play_control_dialog, IDC_PLAY_QUEUE); }

// The selected places of the list.
std::vector<int> selected_places() {
  std::vector<int> places;
  HWND list = queue_list();
  // The list allows multiple selections; both calls return the number of places.
  int count = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  if (count > 0) {
    places.resize((size_t)count);
    int got = (int)SendMessageA(list, LB_GETSELITEMS, count, (LPARAM)places.data());
    places.resize(got > 0 ? (size_t)got : 0);
  }
  return places;
}

void buttons_update() {
  HWND d = play_control_dialog;
  size_t selected = selected_places().size();
  // The Pause button reads Resume while play_paused is set.
  SetDlgItemTextA(d, IDC_PLAY_PAUSE, string_table_get(play_paused ? STR_PLAY_RESUME : STR_PLAY_PAUSE));
  EnableWindow(GetDlgItem(d, IDC_PLAY_FASTER), selected >= 1);
  EnableWindow(GetDlgItem(d, IDC_PLAY_SLOWER), selected >= 1);
  // Moving needs exactly one selected request, while retiming works on any number.
  EnableWindow(GetDlgItem(d, IDC_PLAY_UP), selected == 1);
  EnableWindow(GetDlgItem(d, IDC_PLAY_DOWN), selected == 1);
}

// The second row of an item: what the request plays.
void request_description(const play_request* r, char* out, size_t size) {
  // Each string-table row format takes its arguments in its own order.
  file_label l = label_of(r);
  if (r->type == PLAY_RANDOM)
    snprintf(out, size, string_table_get(STR_PLAY_ROW_RANDOM), r->delay, l.name, l.extension);
  else if (r->type == PLAY_LINE)
    snprintf(out, size, string_table_get(STR_PLAY_ROW_LINE), r->chosen_line, r->delay, l.name, l.extension);
  else if (r->type == PLAY_TOPIC)
    snprintf(out, size, string_table_get(STR_PLAY_ROW_TOPIC), r->topic, r->position, r->line_count, r->delay,
             l.name, l.extension);
  else
    snprintf(out, size, string_table_get(STR_PLAY_ROW_FILE), r->position, r->line_count, r->delay, l.name,
             l.extension);
}

// The small icon of a target, as its switchbar button shows it.
HICON target_icon(const char* target) {
  // The open window's class small icon is used, or its large one.
  window_rec* rec = open_target(target, -1);
  if (rec) {
    HICON icon = (HICON)GetClassLongPtrA(rec->hwnd, GCLP_HICONSM);
    if (!icon) icon = (HICON)GetClassLongPtrA(rec->hwnd, GCLP_HICON);
    if (icon) return icon;
  }
  // Icons loaded for closed targets are kept for later rows, one for channels and one for the
  // rest.
  static HICON channel, query;
  HICON& icon = is_channel_name(target) ? channel : query;
  if (!icon)
    icon = (HICON)LoadImageA(app_instance, MAKEINTRESOURCEA(is_channel_name(target) ? IDI_CHANNEL : IDI_QUERY),
                             IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
  return icon;
}

void item_draw(const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
  // itemID is -1 when an empty list draws its focus; only the background and focus are drawn then.
  play_request* q = (int)item->itemID >= 0 ? request_at((int)item->itemID) : nullptr;
  if (!q) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // Each item holds two text rows, since WM_MEASUREITEM sets the height to two font lines. The
  // 16-pixel icon is centred in the top row: a 32-pixel item gives a row of 16 and an offset of 0.
  int row = (r.bottom - r.top) / 2;
  HICON icon = target_icon(q->target);
  if (icon) DrawIconEx(dc, r.left + 2, r.top + (row - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
  RECT top = {r.left + 22, r.top, r.right - 2, r.top + row};
  DrawTextA(dc, q->target, -1, &top, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  char text[TEXT_MAX];
  request_description(q, text, sizeof text);
  RECT bottom = {r.left + 22, r.top + row, r.right - 2, r.bottom};
  DrawTextA(dc, text, -1, &bottom, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Exchanges the contents of two requests; the queue keeps its order.
void requests_swap(play_request* a, play_request* b) {
  // Whole contents are exchanged and each next pointer is restored, so the links stay put while
  // the requests, serials included, trade places.
  play_request saved = *a;
  *a = *b;
  a->next = saved.next;
  play_request* b_next = b->next;
  *b = saved;
  b->next = b_next;
}

// Each click changes every selected request's delay by 100 ms within 0..9000, and beeps when none
// changed.
void delay_change(int step) {
  int changed = 0;
  for (int place : selected_places()) {
    play_request* r = request_at(place);
    if (!r) continue;
    int delay = r->delay + step;
    if (delay < 0) delay = 0;
    if (delay > 9000) delay = 9000;
    if (delay == r->delay) continue;
    r->delay = delay;
    changed = 1;
    // The head's timer is re-armed so the new delay applies from the next tick.
    if (r == play_queue) SetTimer(main_window, TIMER_PLAY, static_cast<UINT>(r->delay), nullptr);
  }
  if (!changed) sound_beep(0);
}

void request_move(int step) {
  std::vector<int> places = selected_places();
  if (places.size() != 1) return;
  int from = places[0], to = from + step;
  play_request* a = request_at(from);
  play_request* b = to >= 0 ? request_at(to) : nullptr;
  if (!a || !b) {
    sound_beep(0);
    return;
  }
  // When place 0 is involved, the playing request has moved to place 1.
  int head_moved = from == 0 || to == 0;
  requests_swap(a, b);
  HWND list = queue_list();
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, to);
  // The old head waits with paused set, so it prints the resuming message when it plays again; the
  // new head starts at once.
  if (head_moved) {
    // The request that played is no longer the head: it waits, the new head starts.
    play_request* moved = request_at(1);
    if (moved && moved->show) request_print(moved, string_table_get(STR_PLAY_PAUSING));
    if (moved) moved->paused = 1;
    play_start();
  }
  play_control_refresh();
}

void requests_stop_selected() {
  std::vector<int> places = selected_places();
  if (places.empty()) {
    sound_beep(0);
    return;
  }
  // Pointers are collected first because each removal shifts the places of the requests behind it.
  std::vector<play_request*> doomed;
  for (int place : places)
    if (play_request* r = request_at(place)) doomed.push_back(r);
  int head = 0;
  for (play_request* r : doomed) {
    // Each request is found and unlinked by address. These stops print nothing, fire no PLAYEND
    // and leave play_finished_file alone.
    for (play_request** p = &play_queue; *p; p = &(*p)->next) {
      if (*p != r) continue;
      if (r == play_queue) head = 1;
      *p = r->next;
      request_free(r);
      break;
    }
  }
  SendMessageA(queue_list(), LB_SETSEL, FALSE, -1);
  // Removing the head starts the next request, or kills the timer if the queue is empty.
  if (head) play_start();   // the next one starts (or the timer stops with an empty queue)
  play_control_refresh();
}

void placement_save(HWND dialog) {
  RECT r;
  // A minimised dialog is not saved, so its last normal position is kept.
  if (IsIconic(dialog) || !GetWindowRect(dialog, &r)) return;
  char text[64];
  // Saved as "left,width,top,height,0,0,0" under [windows] playctrl.
  snprintf(text, sizeof text, "%ld,%ld,%ld,%ld,0,0,0", r.left, r.right - r.left, r.top, r.bottom - r.top);
  ini_write("windows", "playctrl", text, ini_path);
}

void layout(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  // MapDialogRect turns 4 by 8 dialog units into pixels, so unit.right * 6 / 4 is 6 horizontal
  // units. The margin is 6 units, buttons are 42 units wide and gaps are 3 vertical units.
  RECT unit = {0, 0, 4, 8};
  MapDialogRect(dialog, &unit);
  int margin = unit.right * 6 / 4, button_w = unit.right * 42 / 4, gap = unit.bottom * 3 / 8;
  int label_h = unit.bottom * 10 / 8;
  int buttons_x = client.right - margin - button_w;
  HWND list = GetDlgItem(dialog, IDC_PLAY_QUEUE);
  // The list fills the space left of the button column, and neither side drops below 10 pixels.
  int list_w = buttons_x - 2 * margin + margin / 2;
  MoveWindow(list, margin, margin + label_h, list_w > 10 ? list_w : 10,
             client.bottom - 2 * margin - label_h > 10 ? client.bottom - 2 * margin - label_h : 10, TRUE);
  const int ids[] = {IDC_PLAY_PAUSE, IDC_PLAY_FASTER, IDC_PLAY_UP, IDC_PLAY_DOWN, IDC_PLAY_STOP, IDC_PLAY_ADD};
  int y = margin + label_h;
  int button_h = unit.bottom * 14 / 8;
  for (int id : ids) {
    // Faster and Slower share one row, each half its width less the gap.
    if (id == IDC_PLAY_FASTER) {
      int half = (button_w - gap) / 2;
      MoveWindow(GetDlgItem(dialog, IDC_PLAY_FASTER), buttons_x, y, half, button_h, TRUE);
      MoveWindow(GetDlgItem(dialog, IDC_PLAY_SLOWER), buttons_x + button_w - half, y, half, button_h, TRUE);
    } else {
      MoveWindow(GetDlgItem(dialog, id), buttons_x, y, button_w, button_h, TRUE);
    }
    y += button_h + gap;
  }
  MoveWindow(GetDlgItem(dialog, IDCANCEL), buttons_x, client.bottom - margin - button_h, button_w, button_h, TRUE);
}

INT_PTR CALLBACK play_control_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      play_control_dialog = dialog;
      window_placement p;
      // The saved placement is used only with a positive size, kept within the work area and not
      // left of or above 0.
      if (window_placement_read("playctrl", &p) && p.width > 0 && p.height > 0) {
        RECT area;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        window_placement_clamp(&p, &area);
        SetWindowPos(dialog, nullptr, p.left < 0 ? 0 : p.left, p.top < 0 ? 0 : p.top, p.width, p.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      layout(dialog);
      play_control_refresh();
      return TRUE;
    }
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* m = (MEASUREITEMSTRUCT*)lparam;
      HDC dc = GetDC(dialog);
      HFONT old = (HFONT)SelectObject(dc, (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0));
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(dialog, dc);
      // Two lines of the dialog font, one for the target and one for the description.
      m->itemHeight = 2 * tm.tmHeight;
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wparam == IDC_PLAY_QUEUE) item_draw((const DRAWITEMSTRUCT*)lparam);
      return TRUE;
    case WM_GETMINMAXINFO:
      ((MINMAXINFO*)lparam)->ptMinTrackSize.x = 100;
      ((MINMAXINFO*)lparam)->ptMinTrackSize.y = 100;
      return TRUE;
    case WM_SIZE: layout(dialog); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_PLAY_QUEUE:
          if (HIWORD(wparam) == LBN_SELCHANGE) buttons_update();
          return TRUE;
        case IDC_PLAY_PAUSE:
          // Only the flag changes: the timer keeps running and ticks send nothing while it is set.
          play_paused = !play_paused;
          buttons_update();
          return TRUE;
        case IDC_PLAY_FASTER: delay_change(100); play_control_refresh(); return TRUE;
        case IDC_PLAY_SLOWER: delay_change(-100); play_control_refresh(); return TRUE;
        case IDC_PLAY_UP: request_move(-1); return TRUE;
        case IDC_PLAY_DOWN: request_move(1); return TRUE;
        case IDC_PLAY_STOP: requests_stop_selected(); return TRUE;
        case IDC_PLAY_ADD:
          if (!play_add_open()) sound_beep(0);
          return TRUE;
        // The dialog is modeless, so Close saves the placement and destroys it instead of ending a
        // modal loop.
        case IDCANCEL:
          placement_save(dialog);
          DestroyWindow(dialog);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (play_control_dialog == dialog) play_control_dialog = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// An open dialog is shown and brought forward instead of being made twice.
int play_control_open() {
  if (play_control_dialog && IsWindow(play_control_dialog)) {
    ShowWindow(play_control_dialog, SW_SHOW);
    SetForegroundWindow(play_control_dialog);
    return 1;
  }
  HWND dialog = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(IDD_PLAY_CENTRAL), main_window,
                                   play_control_procedure, 0);
  if (!dialog) return 0;
  ShowWindow(dialog, SW_SHOW);
  return 1;
}

void play_control_refresh() {
  if (!play_control_dialog || !IsWindow(play_control_dialog)) return;
  HWND list = queue_list();
  std::vector<int> selected = selected_places();
  int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
  // Redrawing is held off while the list is rebuilt. Items are just queue places 0..count-1, and
  // the selection and scroll position are restored where they are still in range.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int count = queue_length();
  for (int k = 0; k < count; k++) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)k);
  for (int place : selected)
    if (place < count) SendMessageA(list, LB_SETSEL, TRUE, place);
  if (top >= 0 && top < count) SendMessageA(list, LB_SETTOPINDEX, top, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  buttons_update();
}

// ---------------------------------------------------------------- Add Play

int play_add_command(const play_add_settings* a, const char* active, char* out, size_t size) {
  // Builds "/!play -<switches> [target] ["file"] delay", with /!.play when hidden. Method Line,
  // value "5", target #chan, file a.txt and delay 500 give /!play -l5 #chan "a.txt" 500.
  out[0] = 0;
  // The Status Window choice becomes -s and no target word is written.
  bool status = !_stricmp(a->target, "Status Window");
  std::string word = status ? "s" : "";
  // Priority comes before the method letter, so a topic given with t stays last in the word, as
  // switches_read needs.
  if (a->priority) word += "p";
  long number = atol(a->value);
  if (number < 1) number = 1;
  switch (a->method) {
    case PLAY_METHOD_LINE: word += "l" + std::to_string(number); break;
    case PLAY_METHOD_TOPIC:
      if (!a->value[0]) return 0;
      word += std::string("t") + a->value;
      break;
    case PLAY_METHOD_CLIPBOARD: word += "b"; break;
    case PLAY_METHOD_RANDOM: word += "r"; break;
    default: word += "f" + std::to_string(number); break;
  }
  if (a->method != PLAY_METHOD_CLIPBOARD && !a->file[0]) return 0;
  std::string line = a->hide ? "/!.play" : "/!play";
  line += " -" + word;
  if (!status) {
    // "Active Window" stands for the name of the active window; with none, no line is made.
    const char* target = !_stricmp(a->target, "Active Window") ? active : a->target;
    if (!target || !*target) return 0;
    line += std::string(" ") + target;
  }
  if (a->method != PLAY_METHOD_CLIPBOARD) line += std::string(" \"") + a->file + "\"";
  line += " " + std::to_string(a->delay < 0 ? 0 : a->delay);
  // A line that does not fit is refused rather than cut.
  if (line.size() >= size) return 0;
  str_copy(out, line.c_str(), size);
  return 1;
}

// The file is quoted because a path may hold commas; play_add_settings_parse strips the quotes.
void play_add_settings_format(const play_add_settings* a, char* out, size_t size) {
  snprintf(out, size, "%s,\"%s\",%d,%s,%s,%d,%d,%d", a->name, a->file, a->method, a->value, a->target,
           a->delay, a->priority ? 1 : 0, a->hide ? 1 : 0);
}

int play_add_settings_parse(const char* text, play_add_settings* a) {
  memset(a, 0, sizeof *a);
  // 1000 is used only when the entry has fewer than six fields; a present but invalid delay reads
  // as 0.
  a->delay = 1000;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (const char* p = text;; p++) {
    // Commas inside quotes stay in the field and the quotes are dropped. "a,\"c:\x,y.txt\",1"
    // gives name a, file c:\x,y.txt and method 1.
    if (!*p || (*p == ',' && !quoted)) {
      fields.push_back(field);
      field.clear();
      if (!*p) break;
    } else if (*p == '"') {
      quoted = !quoted;
    } else {
      field += *p;
    }
  }
  auto at = [&](size_t i) { return i < fields.size() ? fields[i].c_str() : ""; };
  str_copy(a->name, at(0), sizeof a->name);
  str_copy(a->file, at(1), sizeof a->file);
  a->method = atoi(at(2));
  // A method out of range falls back to file.
  if (a->method < PLAY_METHOD_FILE || a->method > PLAY_METHOD_RANDOM) a->method = PLAY_METHOD_FILE;
  str_copy(a->value, at(3), sizeof a->value);
  str_copy(a->target, at(4), sizeof a->target);
  if (fields.size() > 5) a->delay = atoi(at(5));
  a->priority = atoi(at(6)) != 0;
  a->hide = atoi(at(7)) != 0;
  // An entry without a name counts as invalid and is skipped by the callers.
  return a->name[0] != 0;
}

namespace {

// With names set, each stored preset adds only its name; otherwise each line is added as it
// stands.
void combo_fill(HWND combo, const line_list* list, bool names) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const line_list* n = list; n; n = n->next) {
    if (!n->text) continue;
    if (names) {
      play_add_settings a;
      if (play_add_settings_parse(n->text, &a)) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)a.name);
    } else {
      SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)n->text);
    }
  }
}

void fields_show(HWND dialog, const play_add_settings* a) {
  SetDlgItemTextA(dialog, IDC_PLAY_FILE, a->file);
  // The method value is the combo index.
  SendDlgItemMessageA(dialog, IDC_PLAY_METHOD, CB_SETCURSEL, a->method, 0);
  SetDlgItemTextA(dialog, IDC_PLAY_VALUE, a->value);
  SetDlgItemTextA(dialog, IDC_PLAY_TARGET, a->target);
  SetDlgItemInt(dialog, IDC_PLAY_DELAY, a->delay, TRUE);
  CheckDlgButton(dialog, IDC_PLAY_PRIORITY, a->priority ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_PLAY_HIDE, a->hide ? BST_CHECKED : BST_UNCHECKED);
}

void fields_read(HWND dialog, play_add_settings* a) {
  memset(a, 0, sizeof *a);
  GetDlgItemTextA(dialog, IDC_PLAY_QUICK, a->name, sizeof a->name);
  GetDlgItemTextA(dialog, IDC_PLAY_FILE, a->file, sizeof a->file);
  int method = (int)SendDlgItemMessageA(dialog, IDC_PLAY_METHOD, CB_GETCURSEL, 0, 0);
  a->method = method < 0 ? PLAY_METHOD_FILE : method;
  GetDlgItemTextA(dialog, IDC_PLAY_VALUE, a->value, sizeof a->value);
  GetDlgItemTextA(dialog, IDC_PLAY_TARGET, a->target, sizeof a->target);
  // A name with a comma would split its [play] entry.
  for (char* p = a->name; *p; p++) if (*p == ',') *p = ' ';
  for (char* p = a->value; *p; p++) if (*p == ',') *p = ' ';
  for (char* p = a->target; *p; p++) if (*p == ',') *p = ' ';
  // Quotes are removed from the file because the command and the stored entry both wrap it in
  // quotes.
  for (char* p = a->file; *p; p++) if (*p == '"') *p = ' ';
  BOOL ok = FALSE;
  a->delay = (int)GetDlgItemInt(dialog, IDC_PLAY_DELAY, &ok, TRUE);
  // A delay that is no number or negative becomes 1000.
  if (!ok || a->delay < 0) a->delay = 1000;
  a->priority = IsDlgButtonChecked(dialog, IDC_PLAY_PRIORITY) == BST_CHECKED;
  a->hide = IsDlgButtonChecked(dialog, IDC_PLAY_HIDE) == BST_CHECKED;
}

void value_label(HWND dialog) {
  int method = (int)SendDlgItemMessageA(dialog, IDC_PLAY_METHOD, CB_GETCURSEL, 0, 0);
  // The value box is used by File (start line), Line and Topic, and disabled for Clipboard and
  // Random.
  bool used = method == PLAY_METHOD_FILE || method == PLAY_METHOD_LINE || method == PLAY_METHOD_TOPIC;
  SetDlgItemTextA(dialog, IDC_PLAY_VALUE_LABEL, method == PLAY_METHOD_TOPIC ? "Topic:" : "Line:");
  EnableWindow(GetDlgItem(dialog, IDC_PLAY_VALUE), used);
}

// Puts an entry first in a numbered list (an entry of the same name, or text, goes).
line_list* list_put_first(line_list* list, const char* text, const char* name) {
  // The new entry comes first and the rest follow in order. Entries matching it are dropped, by
  // preset name when name is given and by whole text otherwise, case ignored. The list is capped
  // at 25 entries, and the old list is freed.
  line_list* head = nullptr;
  head = line_list_insert(head, text, LINE_APPEND, 0);
  for (line_list* n = list; n; n = n->next) {
    if (!n->text) continue;
    play_add_settings a;
    bool same = name ? (play_add_settings_parse(n->text, &a) && !_stricmp(a.name, name))
                     : !_stricmp(n->text, text);
    if (!same && line_list_count(head) < 25) head = line_list_insert(head, n->text, LINE_APPEND, 0);
  }
  line_list_free(list);
  return head;
}

void play_run(HWND dialog) {
  play_add_settings a;
  fields_read(dialog, &a);
  char active_name[PLAY_TARGET_SIZE] = "";
  window_rec* rec = window_find_by_hwnd(active_window);
  if (rec) str_copy(active_name, rec->name, sizeof active_name);
  char line[TEXT_MAX];
  // When no command can be built, it beeps and saves nothing.
  if (!play_add_command(&a, active_name, line, sizeof line)) {
    sound_beep(0);
    return;
  }
  // The file goes to the front of the recent files list.
  if (a.file[0] && a.method != PLAY_METHOD_CLIPBOARD) {
    line_list* files = ini_read_list("playfile", "n", nullptr, ini_path, INI_LIST_PLAIN);
    files = list_put_first(files, a.file, nullptr);
    ini_write_list("playfile", "n", files, ini_path);
    combo_fill(GetDlgItem(dialog, IDC_PLAY_FILE), files, false);
    SetDlgItemTextA(dialog, IDC_PLAY_FILE, a.file);
    line_list_free(files);
  }
  // A named setup is stored as a preset, replacing one of the same name.
  if (a.name[0]) {
    char text[TEXT_MAX];
    play_add_settings_format(&a, text, sizeof text);
    line_list* saved = ini_read_list("play", "n", nullptr, ini_path, INI_LIST_PLAIN);
    saved = list_put_first(saved, text, a.name);
    ini_write_list("play", "n", saved, ini_path);
    combo_fill(GetDlgItem(dialog, IDC_PLAY_QUICK), saved, true);
    SetDlgItemTextA(dialog, IDC_PLAY_QUICK, a.name);
    line_list_free(saved);
  }
  // The built line runs as a command typed in the Status window.
  command_run_line(status_window, line, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
}

void quick_select(HWND dialog, bool remove) {
  char name[100] = "";
  HWND combo = GetDlgItem(dialog, IDC_PLAY_QUICK);
  int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // The name comes from the selected item, or from the edit text when nothing is selected or the
  // item does not fit 100 characters.
  if (index >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) < (LRESULT)sizeof name)
    SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)name);
  else
    GetWindowTextA(combo, name, sizeof name);
  line_list* saved = ini_read_list("play", "n", nullptr, ini_path, INI_LIST_PLAIN);
  line_list* kept = nullptr;
  bool found = false;
  for (line_list* n = saved; n; n = n->next) {
    play_add_settings a;
    bool same = n->text && play_add_settings_parse(n->text, &a) && !_stricmp(a.name, name);
    // Every preset with the name is shown in turn, so the last one wins.
    if (same && !remove) fields_show(dialog, &a);
    if (same) found = true;
    if (!(same && remove) && n->text) kept = line_list_insert(kept, n->text, LINE_APPEND, 0);
  }
  // Removing drops every preset of the name, rewrites the list and beeps if none matched.
  if (remove) {
    if (!found) sound_beep(0);
    ini_write_list("play", "n", kept, ini_path);
    combo_fill(combo, kept, true);
    SetWindowTextA(combo, "");
  } else {
    value_label(dialog);
  }
  line_list_free(saved);
  line_list_free(kept);
}

INT_PTR CALLBACK play_add_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      play_add_dialog = dialog;
      line_list* saved = ini_read_list("play", "n", nullptr, ini_path, INI_LIST_PLAIN);
      combo_fill(GetDlgItem(dialog, IDC_PLAY_QUICK), saved, true);
      line_list_free(saved);
      line_list* files = ini_read_list("playfile", "n", nullptr, ini_path, INI_LIST_PLAIN);
      combo_fill(GetDlgItem(dialog, IDC_PLAY_FILE), files, false);
      line_list_free(files);
      // Five method names, in PLAY_METHOD_* order.
      for (int k = 0; k < 5; k++)
        SendDlgItemMessageA(dialog, IDC_PLAY_METHOD, CB_ADDSTRING, 0,
                            (LPARAM)string_table_get(STR_PLAY_METHOD_FIRST + k));
      for (const char* target : {"Status Window", "Active Window"})
        SendDlgItemMessageA(dialog, IDC_PLAY_TARGET, CB_ADDSTRING, 0, (LPARAM)target);
      for (const char* delay : {"50", "100", "300", "500", "1000"})
        SendDlgItemMessageA(dialog, IDC_PLAY_DELAY, CB_ADDSTRING, 0, (LPARAM)delay);
      play_add_settings a = {};
      a.method = PLAY_METHOD_FILE;
      str_copy(a.value, "1", sizeof a.value);
      str_copy(a.target, "Active Window", sizeof a.target);
      a.delay = 1000;
      fields_show(dialog, &a);
      value_label(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_PLAY_QUICK:
          if (HIWORD(wparam) == CBN_SELCHANGE) quick_select(dialog, false);
          return TRUE;
        case IDC_PLAY_QUICK_DELETE: quick_select(dialog, true); return TRUE;
        case IDC_PLAY_METHOD:
          if (HIWORD(wparam) == CBN_SELCHANGE) value_label(dialog);
          return TRUE;
        case IDC_PLAY_FILE_SELECT: {
          char current[MAX_PATH] = "";
          GetDlgItemTextA(dialog, IDC_PLAY_FILE, current, sizeof current);
          if (file_dialog_open(dialog, FILE_DIALOG_OPEN, nullptr, 0, current))
            SetDlgItemTextA(dialog, IDC_PLAY_FILE, file_dialog_path);
          return TRUE;
        }
        case IDC_PLAY_CENTRAL:
          if (!play_control_open()) sound_beep(0);
          return TRUE;
        case IDOK: play_run(dialog); return TRUE;
        case IDCANCEL: DestroyWindow(dialog); return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (play_add_dialog == dialog) play_add_dialog = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

int play_add_open() {
  if (play_add_dialog && IsWindow(play_add_dialog)) {
    ShowWindow(play_add_dialog, SW_SHOW);
    SetForegroundWindow(play_add_dialog);
    return 1;
  }
  // The dialog is owned by Play Central when that is the active window, otherwise by the main
  // window.
  HWND central = play_control_dialog && GetActiveWindow() == play_control_dialog ? play_control_dialog : main_window;
  HWND dialog = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(IDD_PLAY_ADD), central, play_add_procedure, 0);
  if (!dialog) return 0;
  ShowWindow(dialog, SW_SHOW);
  return 1;
}
