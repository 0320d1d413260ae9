/*
 * Keeps the title-bar online clock: a counter of hours, minutes and seconds that a one-second tick
 * advances, that a connect can set back to zero, and whose state lives in shared globals
 * (title_clock_*, last_reset_text) copied to and from option fields. The Online Timer dialog shows
 * the counter and its reset date and changes its settings at once. Opening the dialog snapshots
 * every clock value, so that Cancel can put them all back. OK and Cancel both copy the state to
 * the option fields, and only OK saves the settings files.
 */
#include "ui/online_timer.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app.h"
#include "core/dialog.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/titles.h"

// Set while the dialog runs, so that the tick and a connect can refresh its counter; cleared when
// the dialog ends or is destroyed.
HWND online_timer_dialog;
int online_timer_place_request;

namespace {
constexpr int ONLINE_TIMER_DIALOG = 780;
constexpr int ONLINE_TIMER_SHOWN = 220;
constexpr int ONLINE_TIMER_ZERO = 221;
constexpr int ONLINE_TIMER_KEEP = 222;
constexpr int ONLINE_TIMER_RESET = 223;
constexpr int ONLINE_TIMER_DATE_CONTROL = 224;
constexpr int ONLINE_TIMER_COUNTER_CONTROL = 225;
constexpr int STR_NO_DATE = 1903;   // "[no date]"

// The values the dialog found, put back by Cancel.
struct clock_state {
  // start is the time the counter was last zeroed (0 when unset); shown and option mirror the two
  // check choices.
  time_t start;
  int shown, option, hours, minutes, seconds;
  char reset_text[TEXT_MAX];
};
clock_state saved;

// The counter set back to zero at `now`, with its reset date.
void counter_reset(time_t now) {
  // Zeroes the counter and stamps the reset time and date. The caller refreshes the dialog and the
  // title.
  title_clock_hours = title_clock_minutes = title_clock_seconds = 0;
  title_clock_start = now;
  // The date text is kept in last_reset_text, which date_show prefers over the no-date string
  // whenever it is not empty.
  online_timer_date_text(now, last_reset_text, sizeof last_reset_text);
}

void counter_show(HWND dialog) {
  char text[40];
  online_timer_counter_text(title_clock_hours, title_clock_minutes, title_clock_seconds, text,
                            sizeof text);
  SetDlgItemTextA(dialog, ONLINE_TIMER_COUNTER_CONTROL, text);
}

void date_show(HWND dialog) {
  SetDlgItemTextA(dialog, ONLINE_TIMER_DATE_CONTROL,
                  last_reset_text[0] ? last_reset_text : string_table_get(STR_NO_DATE));
}

INT_PTR CALLBACK online_timer_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The snapshot covers everything Reset, the Shown check and the tick can change, so Cancel
      // returns the clock to its state at opening.
      saved.start = title_clock_start;
      saved.shown = title_clock_shown;
      saved.option = title_clock_option;
      saved.hours = title_clock_hours;
      saved.minutes = title_clock_minutes;
      saved.seconds = title_clock_seconds;
      str_copy(saved.reset_text, last_reset_text, sizeof saved.reset_text);
      CheckDlgButton(dialog, ONLINE_TIMER_SHOWN, title_clock_shown ? BST_CHECKED : BST_UNCHECKED);
      // Exactly one of the two radio buttons is checked, chosen by title_clock_option (1 keeps the
      // time, anything else resets on connect).
      CheckDlgButton(dialog, title_clock_option == 1 ? ONLINE_TIMER_KEEP : ONLINE_TIMER_ZERO,
                     BST_CHECKED);
      counter_show(dialog);
      date_show(dialog);
      dialog_place(dialog, online_timer_place_request == 1 ? 19 : 3);
      // The placement request applies to this one opening only.
      online_timer_place_request = 0;
      help_context = 880;
      online_timer_dialog = dialog;
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case ONLINE_TIMER_RESET:
          counter_reset(time(nullptr));
          counter_show(dialog);
          date_show(dialog);
          // Reset and the Shown check act before OK, so the title is redrawn straight away.
          status_title_set(1);
          return TRUE;
        case ONLINE_TIMER_SHOWN:
          if (IsDlgButtonChecked(dialog, ONLINE_TIMER_SHOWN) == BST_CHECKED) {
            title_clock_shown = 1;
            // A start time of 0 means the clock was never zeroed, so the first showing stamps now.
            if (!title_clock_start) title_clock_start = time(nullptr);
          } else {
            title_clock_shown = 0;
          }
          status_title_set(1);
          return TRUE;
        case IDOK:
          title_clock_shown = IsDlgButtonChecked(dialog, ONLINE_TIMER_SHOWN) == BST_CHECKED;
          // The two radio buttons leave title_clock_option at 1 (keep) or 0 (zero on connect).
          title_clock_option = IsDlgButtonChecked(dialog, ONLINE_TIMER_KEEP) == BST_CHECKED ? 1 : 0;
          online_timer_settings_store();
          settings_save_part2();
          settings_save();
          status_title_set(1);
          online_timer_dialog = nullptr;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          // Restores the snapshot, including the counter, so seconds counted while the dialog was
          // open are dropped with the other changes.
          title_clock_start = saved.start;
          title_clock_shown = saved.shown;
          title_clock_option = saved.option;
          title_clock_hours = saved.hours;
          title_clock_minutes = saved.minutes;
          title_clock_seconds = saved.seconds;
          str_copy(last_reset_text, saved.reset_text, sizeof last_reset_text);
          // The option fields may hold the counter that ticks stored while the dialog was open, so
          // they are rewritten from the restored values.
          online_timer_settings_store();
          status_title_set(1);
          online_timer_dialog = nullptr;
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // Only clears the handle when it still names this dialog, so a handle set for another dialog
      // is left in place.
      if (online_timer_dialog == dialog) online_timer_dialog = nullptr;
      return FALSE;
  }
  return FALSE;
}
}  // namespace

void online_timer_counter_text(int hours, int minutes, int seconds, char* out, size_t size) {
  snprintf(out, size, "%02d:%02d:%02d", hours, minutes, seconds);
}

// ctime returns NULL for a time it cannot convert, and the text is then empty. Trailing CR and LF
// are stripped, so "...2000\n" is stored without its line break.
void online_timer_date_text(time_t when, char* out, size_t size) {
  const char* text = ctime(&when);
  str_copy(out, text ? text : "", size);
  size_t length = strlen(out);
  while (length && (out[length - 1] == '\n' || out[length - 1] == '\r')) out[--length] = 0;
}

void online_timer_settings_load() {
  title_clock_shown = option_get(OPT_TITLE_CLOCK_SHOWN) ? 1 : 0;
  title_clock_option = option_get(OPT_TITLE_CLOCK_KEEP) ? 1 : 0;
  // A saved count is used only when the keep option is on; otherwise the counter starts at zero.
  long long count = title_clock_option ? option_get(OPT_TITLE_CLOCK_COUNT) : 0;
  if (count < 0) count = 0;
  // For example, 3725 seconds gives 1 hour, 2 minutes and 5 seconds.
  title_clock_hours = static_cast<int>(count / 3600);
  title_clock_minutes = static_cast<int>(count / 60 % 60);
  title_clock_seconds = static_cast<int>(count % 60);
}

void online_timer_settings_store() {
  option_set(OPT_TITLE_CLOCK_SHOWN, title_clock_shown ? 1 : 0);
  option_set(OPT_TITLE_CLOCK_KEEP, title_clock_option ? 1 : 0);
  long long count = static_cast<long long>(title_clock_hours) * 3600 +
                    static_cast<long long>(title_clock_minutes) * 60 + title_clock_seconds;
  // The count is computed in 64 bits, and a total outside the int range stores 0 rather than
  // wrapping.
  if (count < 0 || count > INT_MAX) count = 0;
  option_set(OPT_TITLE_CLOCK_COUNT, static_cast<int>(count));
}

void online_timer_connected() {
  // Only the "reset to zero on connect" choice (option 0) resets here; with keep, the counter
  // carries on.
  if (title_clock_option != 0) return;
  counter_reset(tick_clock(nullptr));
  if (online_timer_dialog && IsWindow(online_timer_dialog)) {
    counter_show(online_timer_dialog);
    date_show(online_timer_dialog);
  }
  online_timer_settings_store();
  status_title_set(1);
}

void online_timer_dialog_open() {
  if (online_timer_dialog && IsWindow(online_timer_dialog)) {
    SetForegroundWindow(online_timer_dialog);
    return;
  }
  run_dialog(main_window, ONLINE_TIMER_DIALOG, online_timer_proc);
  online_timer_dialog = nullptr;
}

void online_timer_tick() {
  time_t now = tick_clock(nullptr);
  time_t last = title_clock_last;
  // The last tick time is updated even while the clock is hidden, so showing it later does not
  // count the hidden gap.
  title_clock_last = now;
  if (!title_clock_shown) return;
  // A suspended computer or a changed clock counts as one second.
  long long elapsed = last ? static_cast<long long>(now - last) : 1;
  // A first tick (last is 0), a backward clock or a jump of more than 10 seconds all count as one
  // second.
  if (elapsed < 1 || elapsed > 10) elapsed = 1;
  long long seconds = static_cast<long long>(title_clock_seconds) + elapsed;
  long long minutes = title_clock_minutes;
  long long hours = title_clock_hours;
  bool carried = false;
  // Carries seconds into minutes and minutes into hours. For example, 58 s plus 3 gives 1 s and
  // one more minute, and carried is set.
  while (seconds >= 60) {
    seconds -= 60;
    minutes++;
    carried = true;
  }
  while (minutes >= 60) {
    minutes -= 60;
    hours++;
  }
  // A negative part or an hour count beyond int sets the whole counter back to zero.
  if (seconds < 0 || minutes < 0 || hours < 0 || hours > INT_MAX) seconds = minutes = hours = 0;
  title_clock_seconds = static_cast<int>(seconds);
  title_clock_minutes = static_cast<int>(minutes);
  title_clock_hours = static_cast<int>(hours);
  if (online_timer_dialog && IsWindow(online_timer_dialog)) {
    char text[40];
    snprintf(text, sizeof text, "%02d:%02d:%02d", title_clock_hours, title_clock_minutes,
             title_clock_seconds);
    SetDlgItemTextA(online_timer_dialog, ONLINE_TIMER_COUNTER_CONTROL, text);
  }
  // The option fields follow every tick, so the next settings save writes the current count.
  online_timer_settings_store();
  // The title shows no seconds, so it is refreshed only when a minute completes.
  if (carried) status_title_set(1);
}
