#include "script/timer.h"

#include <mmsystem.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/util.h"
#include "core/wildcard.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_text.h"
#include "script/id_window.h"
#include "ui/colours.h"
#include "ui/window.h"

script_timer* script_timer_list = nullptr;
volatile LONG timer_mm_posted = 0;

namespace {

DWORD clock_default() { return GetTickCount(); }
void local_time_default(SYSTEMTIME* time) { GetLocalTime(time); }

int fire_guard = 0;               // non-zero while timer_fire runs
unsigned scan_serial = 0;         // one number per scan of timer_fire
char last_name[100] = "";         // $ltimer
char current_name[100] = "";      // $ctimer
UINT mm_timer_id = 0;             // the shared multimedia timer
UINT mm_period = 0;               // its period
UINT mm_resolution = 0;           // the resolution taken with timeBeginPeriod (0: not taken)

bool name_is_integer(const char* name) {
  if (!*name) return false;
  for (const char* p = name; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Integer names in order: the smaller number first.
bool integer_name_less(const char* a, const char* b) {
  while (*a == '0' && a[1]) a++;
  while (*b == '0' && b[1]) b++;
  size_t la = strlen(a), lb = strlen(b);
  if (la != lb) return la < lb;
  return strcmp(a, b) < 0;
}

bool is_high_resolution(const script_timer* t) { return t->mm_event != 0; }
bool is_finished(const script_timer* t) { return t->repetitions < 0; }

HWND firing_window(HWND window) {
  if (window && IsWindow(window)) return window;
  return status_window;
}

void timer_print(const script_timer* t, const char* text) {
  HWND window = firing_window(t ? t->window : nullptr);
  if (!window_is_printable(window)) window = status_window;
  if (window) window_print(window, text, colour_info);
}

void print_in(HWND window, const char* text) {
  if (!window_is_printable(window)) window = status_window;
  if (window) window_print(window, text, colour_info);
}

int timer_error(int id) {
  str_copy(error_text, string_table_get(id), TEXT_MAX);
  return 0;
}

// Counts a repetition down; the last one marks the timer finished (and kills its Windows
// timer at once).
void repetition_count_down(script_timer* t) {
  if (t->repetitions > 0 && --t->repetitions == 0) t->repetitions = -1;
  if (is_finished(t) && t->win_timer_id) {
    if (main_window) KillTimer(main_window, t->win_timer_id);
    t->win_timer_id = 0;
  }
}

// Runs a timer's command; afterwards a timer that still exists and is finished says so.
// The timer is never freed while its command runs.
void timer_execute(script_timer* t, int mode) {
  char command[TIMER_COMMAND_SIZE];
  str_copy(command, t->command, sizeof command);
  t->window = firing_window(t->window);
  repetition_count_down(t);
  if (t->script_file && !script_file_is_loaded(t->script_file)) t->script_file = nullptr;
  char saved_name[sizeof current_name];
  str_copy(saved_name, current_name, sizeof saved_name);
  str_copy(current_name, t->name, sizeof current_name);
  t->running++;
  command_run_line(t->window, command, nullptr, mode, nullptr, t->script_file);
  str_copy(current_name, saved_name, sizeof current_name);
  if (!timer_is_valid(t)) return;
  t->running--;
  if (is_finished(t) && t->show && !t->running) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_TIMER_HALTED), t->name);
    timer_print(t, text);
  }
}

// The time of day a timer waits for: due when the hour is its hour and the minute its minute
// or the one after; then the time of day is cleared and the delay counted from now.
bool time_of_day_reached(script_timer* t, DWORD now) {
  if (t->hour < 0) return true;
  SYSTEMTIME time;
  timer_local_time(&time);
  if (time.wHour != t->hour) return false;
  if (time.wMinute != t->minute && time.wMinute != t->minute + 1) return false;
  t->hour = t->minute = -1;
  t->last_tick = now;
  return true;
}

// The delay test: due when a period has passed since last_tick. The next period is counted
// from when this one was due, not from the tick that noticed it, so a timer keeps its pace
// on a tick that comes a little early or late. With catch-up the whole rest is kept, so
// later passes make up the missed periods (*more is set while another period is due);
// without it the missed periods are dropped.
bool delay_passed(script_timer* t, DWORD now, bool* more) {
  // In 64 bits: a delay of many seconds does not wrap round to a short one.
  unsigned long long period = t->milliseconds ? static_cast<unsigned long long>(t->interval)
                                              : static_cast<unsigned long long>(t->interval) * 1000u;
  DWORD elapsed = now - t->last_tick;
  if (elapsed < period) return false;
  DWORD rest = static_cast<DWORD>(elapsed - period);
  if (t->catch_up && rest >= period && period > 0) *more = true;
  t->last_tick = now - (t->catch_up || !period ? rest : static_cast<DWORD>(rest % period));
  return true;
}

// ---- the shared multimedia timer

// The largest number that divides every interval of the high-resolution timers (at least 1);
// 0 when there is none. Found by Euclid's steps, so that long intervals cost no more than
// short ones.
UINT mm_common_period() {
  long common = 0;
  bool any = false;
  for (script_timer* t = script_timer_list; t; t = t->next) {
    if (!is_high_resolution(t)) continue;
    any = true;
    if (t->interval < 1) return 1;
    long a = common, b = t->interval;
    while (b) {
      long rest = a % b;
      a = b;
      b = rest;
    }
    common = a;
  }
  if (!any) return 0;
  return static_cast<UINT>(common < 1 ? 1 : common);
}

bool mm_set(UINT period) {
  if (mm_timer_id) timeKillEvent(mm_timer_id);
  mm_timer_id = timeSetEvent(period, mm_resolution, timer_mm_proc, 0,
                             TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  mm_period = mm_timer_id ? period : 0;
  return mm_timer_id != 0;
}

// Starts (or restarts with the new common period) the shared timer for `t`. false when it
// cannot be had.
bool timer_mm_start(script_timer* t) {
  if (!mm_resolution) {
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return false;
    UINT resolution = caps.wPeriodMin > 10 ? caps.wPeriodMin : 10;
    if (resolution > caps.wPeriodMax) resolution = caps.wPeriodMax;
    if (timeBeginPeriod(resolution) != TIMERR_NOERROR) return false;
    mm_resolution = resolution;
  }
  t->mm_event = 1;  // counted in the common period
  if (!mm_set(mm_common_period())) {
    t->mm_event = 0;
    return false;
  }
  t->mm_event = mm_timer_id;
  return true;
}

// After a high-resolution timer went: the shared timer follows the new common period, or
// stops when none is left.
void timer_mm_stop() {
  UINT period = mm_common_period();
  if (period) {
    if (period != mm_period) mm_set(period);
    return;
  }
  if (mm_timer_id) timeKillEvent(mm_timer_id);
  mm_timer_id = 0;
  mm_period = 0;
  if (mm_resolution) timeEndPeriod(mm_resolution);
  mm_resolution = 0;
}

// A Windows timer for a millisecond timer: the first id from 150 up that no timer uses,
// up to 100 tries. false when none could be set.
bool timer_set(script_timer* t) {
  UINT_PTR id = TIMER_ID_FIRST;
  for (int attempt = 0; attempt < 100; attempt++, id++) {
    bool used = true;
    while (used) {
      used = false;
      for (script_timer* other = script_timer_list; other; other = other->next)
        if (other != t && other->win_timer_id == id) used = true;
      if (used) id++;
    }
    if (main_window && SetTimer(main_window, id, static_cast<UINT>(t->interval), timer_proc)) {
      t->win_timer_id = id;
      return true;
    }
  }
  return false;
}

void timer_link(script_timer* t) {
  script_timer** link = &script_timer_list;
  if (name_is_integer(t->name)) {
    while (*link && !(name_is_integer((*link)->name) && integer_name_less(t->name, (*link)->name)))
      link = &(*link)->next;
  } else {
    while (*link) link = &(*link)->next;
  }
  t->next = *link;
  *link = t;
}

// The listing line of a timer.
void timer_line(const script_timer* t, char* out, size_t size) {
  char part[TEXT_MAX];
  snprintf(out, size, string_table_get(STR_TIMER_LINE), t->name);
  if (t->hour >= 0) {
    snprintf(part, sizeof part, "%02d:%02d ", t->hour, t->minute);
    strncat(out, part, size - strlen(out) - 1);
  }
  if (t->repetitions > 0) {
    snprintf(part, sizeof part, string_table_get(STR_TIMER_TIMES), static_cast<int>(t->repetitions));
    strncat(out, part, size - strlen(out) - 1);
  }
  snprintf(part, sizeof part, string_table_get(t->milliseconds ? STR_TIMER_MS_DELAY : STR_TIMER_DELAY),
           static_cast<int>(t->interval), t->command);
  strncat(out, part, size - strlen(out) - 1);
}

bool timer_connected() { return window_server_connected(0) != 0; }

}  // namespace

DWORD (*timer_clock)() = clock_default;
void (*timer_local_time)(SYSTEMTIME* time) = local_time_default;

int timer_is_valid(const script_timer* timer) {
  if (!timer) return 0;
  for (script_timer* t = script_timer_list; t; t = t->next)
    if (t == timer) return 1;
  return 0;
}

script_timer* timer_find(const char* name) {
  for (script_timer* t = script_timer_list; t; t = t->next)
    if (!is_finished(t) && !_stricmp(t->name, name)) return t;
  return nullptr;
}

void timer_current_name(char* buffer, size_t size) { str_copy(buffer, current_name, size); }

void timer_last_name(const char* name, char* buffer, size_t size) {
  if (name) str_copy(last_name, name, sizeof last_name);
  else if (buffer) str_copy(buffer, last_name, size);
}

void timer_free(script_timer* timer) {
  if (!timer) return;
  for (script_timer** link = &script_timer_list; *link; link = &(*link)->next) {
    if (*link != timer) continue;
    *link = timer->next;
    if (timer->win_timer_id && main_window) KillTimer(main_window, timer->win_timer_id);
    bool high = is_high_resolution(timer);
    free(timer);
    if (high) timer_mm_stop();
    return;
  }
}

void timer_stop(int mode) {
  for (script_timer* t = script_timer_list; t;) {
    script_timer* next = t->next;
    bool ends = mode == 1 || (mode == 2 && is_finished(t)) || (mode == 3 && !t->offline);
    if (ends) {
      if (t->running) {
        t->repetitions = -1;
        if (t->win_timer_id && main_window) KillTimer(main_window, t->win_timer_id);
        t->win_timer_id = 0;
      } else {
        timer_free(t);
      }
    }
    t = next;
  }
}

void timer_fire(script_timer* only) {
  if (fire_guard) return;
  fire_guard++;
  for (int pass = 0; pass < TIMER_CATCH_UP_PASSES; pass++) {
    bool more = false;
    if (only) {
      if (!timer_is_valid(only) || !only->milliseconds || is_finished(only) || only->running) break;
      DWORD now = timer_clock();
      if (only->paused || !time_of_day_reached(only, now) || !delay_passed(only, now, &more)) break;
      if (!only->offline && !timer_connected()) {
        only->repetitions = -1;
        break;
      }
      timer_execute(only, only->run_mode);
    } else {
      unsigned serial = ++scan_serial;
      script_timer* t = script_timer_list;
      while (t) {
        if (t->scan_mark == serial) {
          t = t->next;
          continue;
        }
        t->scan_mark = serial;
        if (t->milliseconds || t->paused || t->running || is_finished(t) ||
            (pass > 0 && !t->catch_up)) {
          t = t->next;
          continue;
        }
        if (!t->offline && !timer_connected()) {
          t->repetitions = -1;
          t = t->next;
          continue;
        }
        DWORD now = timer_clock();
        if (!time_of_day_reached(t, now) || !delay_passed(t, now, &more)) {
          t = t->next;
          continue;
        }
        script_timer* next = t->next;
        timer_execute(t, t->run_mode);
        // The command may have removed timers: go on from the remembered next one, or
        // look again from the head (timers this scan has seen are passed over).
        t = timer_is_valid(t) ? t->next : timer_is_valid(next) ? next : script_timer_list;
      }
    }
    if (!more) break;
  }
  timer_stop(2);
  fire_guard--;
}

void timer_run(script_timer* timer, int source_mode) {
  if (!timer_is_valid(timer) || timer->running) return;
  timer_execute(timer, source_mode ? COMMAND_MODE_EVENT : COMMAND_MODE_COMMAND);
  timer_stop(2);
}

void CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
  for (script_timer* t = script_timer_list; t; t = t->next) {
    if (t->win_timer_id == id && !is_finished(t)) {
      timer_fire(t);
      break;
    }
  }
  timer_stop(2);
}

void CALLBACK timer_mm_proc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  // Runs on the multimedia thread: one message on its way at a time, nothing else.
  if (InterlockedCompareExchange(&timer_mm_posted, 1, 0) == 0) {
    if (!main_window || !PostMessageA(main_window, TIMER_MM_MESSAGE, 0, 0))
      InterlockedExchange(&timer_mm_posted, 0);
  }
}

void timer_mm_dispatch() {
  // Cleared before the walk: a firing that comes during the walk posts a new message.
  InterlockedExchange(&timer_mm_posted, 0);
  bool any = false;
  int restarts = 0;
  for (script_timer* t = script_timer_list; t;) {
    if (!is_high_resolution(t) || is_finished(t)) {
      t = t->next;
      continue;
    }
    any = true;
    timer_fire(t);
    if (timer_is_valid(t)) {
      t = t->next;
    } else {
      if (++restarts > 100) break;
      t = script_timer_list;
    }
  }
  if (any) timer_stop(2);
}

// ---------------------------------------------------------------- /timer

namespace {

struct timer_switches {
  bool offline = false, milliseconds = false, high = false, execute = false;
  bool catch_up = false, pause = false, resume = false;
};

timer_switches switches_read(const char* group) {
  timer_switches s;
  for (const char* p = argv_word(group) + 1; *p; p++) {
    switch (*p) {
      case 'o': s.offline = true; break;
      case 'm': s.milliseconds = true; break;
      case 'h': s.high = s.milliseconds = true; break;
      case 'e': s.execute = true; break;
      case 'c': s.catch_up = true; break;
      case 'p': s.pause = true; break;
      case 'r': s.resume = true; break;
      default: break;
    }
  }
  return s;
}

// The smallest integer from 1 up that no timer has as its name.
void free_number_name(char* out, size_t size) {
  for (long n = 1;; n++) {
    snprintf(out, size, "%ld", n);
    if (!timer_find(out)) return;
  }
}

void list_one(HWND window, const script_timer* t) {
  char text[TEXT_MAX];
  timer_line(t, text, sizeof text);
  print_in(window, text);
}

int list_timers(HWND window, const char* pattern) {
  int shown = 0;
  for (script_timer* t = script_timer_list; t; t = t->next) {
    if (is_finished(t) || (pattern && !wildcard_match(pattern, t->name, 0))) continue;
    if (!shown++) print_in(window, string_table_get(STR_TIMER_ACTIVE));
    list_one(window, t);
  }
  if (!shown) print_in(window, string_table_get(STR_TIMER_NONE));
  return 1;
}

void pause_or_resume(HWND window, script_timer* t, bool pause, int show) {
  t->paused = pause;
  if (!pause) t->last_tick = timer_clock();
  if (show) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(pause ? STR_TIMER_PAUSED : STR_TIMER_RESUMED), t->name);
    print_in(window, text);
  }
}

// Reads a time of day "HH:MM": hour 0 to 23, minute 0 to 59.
bool time_of_day_read(const char* text, int* hour, int* minute) {
  const char* colon = strchr(text, ':');
  if (!colon || colon == text || !colon[1]) return false;
  for (const char* p = text; *p; p++)
    if (p != colon && (*p < '0' || *p > '9')) return false;
  if (colon - text > 2 || strlen(colon + 1) > 2) return false;
  *hour = atoi(text);
  *minute = atoi(colon + 1);
  return *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59;
}

// A new timer from the parameters [HH:MM] repetitions interval command...
int timer_make(HWND window, char** argv, int at, const char* name, const timer_switches& s,
               int offline, int show, script_file_rec* file) {
  const char* time = nullptr;
  if (argv[at] && strchr(argv_word(argv[at]), ':')) time = argv_word(argv[at++]);
  if (!argv[at] || !argv[at + 1] || !argv[at + 2])
    return script_error(nullptr, "timer", nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* repetitions_word = argv_word(argv[at]);
  if (!is_number(repetitions_word)) return script_error(nullptr, "timer", nullptr, SCRIPT_ERROR_INVALID);
  // Counts and delays are 32-bit: a number past that is refused, not wrapped round.
  long long repetitions_number = 0, interval_number = 0;
  if (!number_in_range(repetitions_word, LONG_MIN, LONG_MAX, 1, &repetitions_number))
    return number_range_error("timer", repetitions_word);
  long repetitions = static_cast<long>(repetitions_number);
  if (repetitions < 0) repetitions = 0;
  const char* interval_word = argv_word(argv[at + 1]);
  if (is_number(interval_word) &&
      !number_in_range(interval_word, LONG_MIN, LONG_MAX, 1, &interval_number))
    return number_range_error("timer", interval_word);
  long interval = atol(interval_word);
  bool milliseconds = s.milliseconds;
  if (interval < 0) interval = 0;
  if (interval == 0) {
    interval = 1;
    milliseconds = true;
  }

  if (script_timer* old = timer_find(name)) {
    if (old->running) old->repetitions = -1;  // ends after its run
    else timer_free(old);
  }
  script_timer* t = static_cast<script_timer*>(calloc(1, sizeof(script_timer)));
  if (!t) return timer_error(STR_TIMER_NO_MEMORY);
  str_copy(t->name, name, sizeof t->name);
  t->interval = interval;
  t->repetitions = repetitions;
  t->show = show;
  t->offline = offline;
  t->paused = s.pause;
  t->window = window;
  t->run_mode = COMMAND_MODE_COMMAND;
  t->hour = t->minute = -1;
  t->script_file = file;
  t->catch_up = s.catch_up;
  t->milliseconds = milliseconds;
  t->last_tick = timer_clock();
  if (time && !time_of_day_read(time, &t->hour, &t->minute)) {
    free(t);
    return timer_error(STR_TIMER_BAD_TIME);
  }
  char command[TEXT_MAX] = "";
  argv_join(at + 2, command, argv, sizeof command);
  str_copy(t->command, argv_word(command), sizeof t->command);

  timer_link(t);
  if (milliseconds) {
    bool started = s.high && !windows_version_flag && timer_mm_start(t);
    if (!started && !timer_set(t)) {
      timer_free(t);
      return timer_error(STR_TIMER_NO_MEMORY);
    }
  }
  timer_last_name(t->name, nullptr, 0);
  if (show) {
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_TIMER_ACTIVATED), t->name);
    print_in(window, text);
  }
  return 1;
}

}  // namespace

int cmd_timer(HWND window, char** argv, char*, char*, int send, int show, script_file_rec* file) {
  const char* word = argv[0];
  bool all = !_stricmp(word, "timers");
  if (all && argv[1] && word_is_off(argv[1])) {
    timer_stop(1);
    if (show) print_in(window, string_table_get(STR_TIMER_ALL_HALTED));
    return 1;
  }
  char name[100] = "";
  if (!all && word[5]) {
    str_copy(name, word + 5, TIMER_NAME_MAX + 1);
  }
  int offline = timer_connected() ? 0 : 1;
  int at = 1;
  timer_switches s;
  if (argv[1] && argv_is_switch(argv[1])) {
    s = switches_read(argv[1]);
    at = 2;
  }
  if (s.offline) offline = 1;
  bool has_params = argv[at] != nullptr;

  if (all || strpbrk(name, "*?")) {
    const char* pattern = all ? "*" : name;
    char text[TEXT_MAX];
    if (has_params && word_is_off(argv[at])) {
      int count = 0;
      for (script_timer* t = script_timer_list; t; t = t->next) {
        if (is_finished(t) || !wildcard_match(pattern, t->name, 0)) continue;
        t->interval = 0;
        t->repetitions = -1;
        t->show = 0;
        count++;
      }
      if (show) {
        snprintf(text, sizeof text, string_table_get(STR_TIMER_MATCH_HALTED), count, pattern);
        print_in(window, text);
      }
      if (count) timer_stop(2);
      return 1;
    }
    if (s.execute) {
      // Each matching timer runs once; a run may change the list, so they are found again
      // by name.
      std::vector<std::string> names;
      for (script_timer* t = script_timer_list; t; t = t->next)
        if (!is_finished(t) && wildcard_match(pattern, t->name, 0)) names.push_back(t->name);
      int count = 0;
      for (const std::string& one : names) {
        if (script_timer* t = timer_find(one.c_str())) {
          count++;
          timer_run(t, send);
        }
      }
      if (show) {
        snprintf(text, sizeof text, string_table_get(STR_TIMER_MATCH_RUN), count, pattern);
        print_in(window, text);
      }
      return 1;
    }
    if (has_params) return timer_error(STR_TIMER_INVALID);
    if (s.pause || s.resume) {
      for (script_timer* t = script_timer_list; t; t = t->next)
        if (!is_finished(t) && wildcard_match(pattern, t->name, 0))
          pause_or_resume(window, t, s.pause, show);
      return 1;
    }
    return list_timers(window, all ? nullptr : pattern);
  }

  if (!name[0]) free_number_name(name, sizeof name);
  script_timer* t = timer_find(name);
  if (s.execute) {
    if (t) timer_run(t, send);
    return 1;
  }
  if (!has_params) {
    if (s.pause || s.resume) {
      if (t) pause_or_resume(window, t, s.pause, show);
      return 1;
    }
    bool any = false;
    for (script_timer* other = script_timer_list; other && !any; other = other->next)
      any = !is_finished(other);
    if (!any) {
      print_in(window, string_table_get(STR_TIMER_NONE));
    } else if (t) {
      list_one(window, t);
    } else {
      char text[TEXT_MAX];
      snprintf(text, sizeof text, string_table_get(STR_TIMER_NOT_ACTIVE), name);
      print_in(window, text);
    }
    return 1;
  }
  if (word_is_off(argv[at]) && !argv[at + 1]) {
    if (!t) return 1;
    if (t->running) {
      t->repetitions = -1;  // ends after its run, which says so
      return 1;
    }
    char text[TEXT_MAX];
    snprintf(text, sizeof text, string_table_get(STR_TIMER_HALTED), t->name);
    // The command's own show flag decides, whether or not the timer was made quietly.
    bool say = show;
    timer_free(t);
    if (say) print_in(window, text);
    return 1;
  }
  return timer_make(window, argv, at, name, s, offline, show, file);
}

// ---------------------------------------------------------------- identifiers

namespace {

int finish(line_list* first, line_list* word, int r) {
  if (r == 2) identifier_params_drop(first, word);
  return r;
}

// Seconds until the timer runs next.
long timer_seconds_left(const script_timer* t) {
  DWORD now = timer_clock();
  long long period = t->milliseconds ? t->interval : t->interval * 1000LL;
  long long wait;
  if (t->hour >= 0) {
    // The time of day comes first; the delay is counted from then.
    SYSTEMTIME time;
    timer_local_time(&time);
    long long from = time.wHour * 3600LL + time.wMinute * 60LL + time.wSecond;
    long long until = t->hour * 3600LL + t->minute * 60LL;
    wait = (until - from + 86400) % 86400 * 1000 + period;
  } else {
    wait = period - static_cast<long long>(now - t->last_tick);
  }
  if (wait < 0) wait = 0;
  return static_cast<long>((wait + 999) / 1000);
}

}  // namespace

int id_timer(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 2, 1, 2);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  script_timer* found = nullptr;
  long long which_number = 0;
  if (is_integer(which) && !number_in_range(which, LONG_MIN, LONG_MAX, 0, &which_number))
    return finish(first, word, 2);   // no timer has such a number
  if (is_integer(which)) {
    long n = static_cast<long>(which_number), k = 0;
    for (script_timer* t = script_timer_list; t; t = t->next) {
      if (is_finished(t)) continue;
      if (++k == n) found = t;
    }
    if (n == 0) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", k);
      return finish(first, word, 2);
    }
  }
  if (!found) found = timer_find(which);
  if (!found) return finish(first, word, 2);
  const char* p = identifier_property(word);
  char* out = result;
  size_t size = IDENTIFIER_VALUE_MAX + 1;
  if (!p) str_copy(out, found->name, size);
  else if (!_stricmp(p, "com")) str_copy(out, found->command, size);
  else if (!_stricmp(p, "time")) {
    if (found->hour >= 0) snprintf(out, size, "%02d:%02d", found->hour, found->minute);
  } else if (!_stricmp(p, "reps")) snprintf(out, size, "%ld", found->repetitions);
  else if (!_stricmp(p, "delay")) snprintf(out, size, "%ld", found->interval);
  else if (!_stricmp(p, "type")) str_copy(out, found->offline ? "offline" : "online", size);
  else if (!_stricmp(p, "secs")) snprintf(out, size, "%ld", timer_seconds_left(found));
  else if (!_stricmp(p, "mmt")) str_copy(out, is_high_resolution(found) ? "$true" : "$false", size);
  else str_copy(out, found->name, size);   // an unknown property: the name
  return finish(first, word, 2);
}

int id_ltimer(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  timer_last_name(nullptr, result, IDENTIFIER_VALUE_MAX + 1);
  return 2;
}

int id_ctimer(HWND, line_list*, line_list*, char* result, char*, char*, identifier_run*) {
  timer_current_name(result, IDENTIFIER_VALUE_MAX + 1);
  return 2;
}
