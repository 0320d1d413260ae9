#include "ui/print_observers.h"

#include <windows.h>

#include "core/app.h"
#include "core/options_irc.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/highlight.h"
#include "ui/hotlink.h"
#include "ui/logging.h"
#include "ui/marker.h"
#include "ui/msgflash.h"
#include "ui/sound.h"
#include "ui/switchbar.h"
#include "ui/url_list.h"

int print_beeps_given;

namespace {

// URL catching works on the copy of the line; the catcher decides by its own settings.
void print_catch_urls(print_event* event) {
  if (event->stage != PRINT_STAGE_BEGIN) return;
  catch_urls(event->text, nullptr, 0, event->rec->track_urls);
}

// Highlight: the line may take the entry's colour; the attributes stay as they were.
void print_highlight_apply(print_event* event) {
  if (event->stage != PRINT_STAGE_BEGIN) return;
  if (!highlight_enabled || !print_highlight) return;
  int saved[8] = {next_line_flag, print_indent,  print_beep,     print_highlight,
                  print_timestamp, print_flash, print_activity, line_from_message};
  char copy[LINE_TEXT_MAX + 1];
  str_copy(copy, event->text, sizeof copy);
  highlight_entry* entry = highlight_match(event->window, copy, 0);
  next_line_flag = saved[0];
  print_indent = saved[1];
  print_beep = saved[2];
  print_highlight = saved[3];
  print_timestamp = saved[4];
  print_flash = saved[5];
  print_activity = saved[6];
  line_from_message = saved[7];
  if (!entry) return;
  if (entry->flash) highlight_flash(event->window, entry);
  if (entry->sound_kind == 1) sound_beep(1);
  if (entry->sound_kind == 2) play_sound_file(entry->sound, 0);
  if (entry->colour > 0 && entry->colour <= PALETTE_COLOURS) *event->colour = entry->colour - 1;
  print_beep = 0;
  event->highlighted = 1;
}

// The line marker goes in front of the new lines.
void print_marker_place(print_event* event) {
  if (event->stage == PRINT_STAGE_PIECES) marker_place(event->window, 0);
}

void print_log_write(print_event* event) {
  if (event->stage == PRINT_STAGE_LOG && event->rec->log_name[0])
    log_write_line(event->rec, event->text);
}

// Advances the switchbar activity of a window after a print; clearing refreshes it.
void print_activity_mark(print_event* event) {
  window_rec* rec = event->rec;
  if (event->stage == PRINT_STAGE_CLEARED) {
    switchbar_refresh(event->window);
    return;
  }
  if (event->stage != PRINT_STAGE_SHOWN) return;
  if (!print_activity || rec->type == WINDOW_DCC || !rec->hwnd) return;
  if (rec->hwnd == active_window && app_active) return;
  // The level first: once a window is marked, its further lines ask the window system nothing.
  int level = window_activity_next(rec->activity, event->highlighted, line_from_message);
  if (level == rec->activity) return;
  if (!(GetWindowLongA(rec->hwnd, GWL_STYLE) & WS_VISIBLE)) return;
  rec->activity = static_cast<unsigned char>(level);
  if (IsIconic(rec->hwnd)) window_frame_highlight(rec, nullptr);
  switchbar_refresh(rec->hwnd);
}

void print_beep_give() {
  print_beeps_given++;
  sound_beep(1);
}

void print_beep_maybe(print_event* event) {
  window_rec* rec = event->rec;
  if (event->stage != PRINT_STAGE_SHOWN) return;
  if (rec->create_flag != 1 || beep_running) return;
  bool looked_at = rec->hwnd == active_window && app_active;
  if (print_beep == 2) {
    if (IsIconic(rec->hwnd) && beep_when_minimised) print_beep_give();
    return;
  }
  if (print_beep == PRINT_BEEP_MESSAGE) {
    if (!looked_at && rec->beeping) {
      print_beep_give();
      return;
    }
  } else if (print_beep) {
    if (!looked_at && beep_when_inactive && rec->beeping) {
      print_beep_give();
      return;
    }
  }
  // A message arriving while the user reads back in the window's buffer.
  if (line_from_message && option_get(OPT_BEEP_IN_BUFFER) && rec->beeping &&
      rec->scroll_pos < rec->scroll_range)
    print_beep_give();
}

void print_flash_start(print_event* event) {
  window_rec* rec = event->rec;
  if (event->stage == PRINT_STAGE_SHOWN && print_flash && rec->flashing && rec->create_flag == 1)
    msgflash_start(event->window, 0);
}

}  // namespace

void ui_print_observers_register() {
  print_observer_add(print_catch_urls);
  print_observer_add(print_highlight_apply);
  print_observer_add(print_marker_place);
  print_observer_add(print_log_write);
  print_observer_add(print_activity_mark);
  print_observer_add(print_beep_maybe);
  print_observer_add(print_flash_start);
}
