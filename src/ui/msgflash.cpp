/*
 * Flashes the frame and MDI child windows while a message waits, with an optional sound and a
 * changed frame title, and blinks switchbar buttons. msgflash_start appends a record to
 * msgflash_list and starts a 500 ms frame timer; each msgflash_tick moves every record through
 * four phases, setting the title and playing the sound at phase 0 and restoring the title at phase
 * 3. msgflash_stop removes one record and restores the window; the timer stops itself once the
 * list is empty. Button flashing uses a separate timer that toggles button_flash_phase until no
 * window is eligible.
 */
#include "ui/msgflash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/event_sounds.h"
#include "ui/sound.h"
#include "ui/switchbar.h"
#include "ui/titles.h"
#include "ui/tray.h"

msgflash_rec* msgflash_list;
int msgflash_timer_running;
int button_flash_phase;
int button_flash_running;
// msgflash_start sets no phase, so it relies on this allocator returning zeroed memory for phase
// 0.
void* (*msgflash_alloc)(size_t count, size_t size) = calloc;
void (*msgflash_beep)(int flag) = sound_beep;
int (*msgflash_play)(const char* path, int flags) = play_sound_file;

namespace {

constexpr int STRING_MESSAGE_WAITING = 4601;   // "%s [message waiting]"
constexpr int TRAY_MODE_FLASH = 4;
constexpr int TRAY_MODE_NORMAL = 3;

// The frame title while flashing: "Varn32", and the title text when one is set, in the
// message-waiting format. The title text was evaluated when it was set: it is used here as
// it stands, never evaluated again.
void flash_title_make(char* out, size_t size) {
  char name[MSGFLASH_TEXT_SIZE];
  if (title_text[0])
    snprintf(name, sizeof name, "Varn32 %s", title_text);
  else
    str_copy(name, "Varn32", sizeof name);
  char format[TEXT_MAX];
  string_table_get(STRING_MESSAGE_WAITING, format);
  // A format from a language module is used only when it holds exactly one "%s".
  const char* percent = strchr(format, '%');
  // One "%s" and no other "%": "%s waiting" is used, while "%d", "%s %s" or "%%s" fall back to the
  // built-in format.
  if (!percent || percent[1] != 's' || strchr(percent + 2, '%'))
    str_copy(format, "%s [message waiting]", sizeof format);
  snprintf(out, size, format, name);
  text_strip_codes(out, 15);
}

void frame_title_restore() {
  char buffer[TEXT_MAX];
  char work[TEXT_MAX];
  // main_title_set rebuilds the frame title into these scratch buffers.
  main_title_set(buffer, work);
}

void flash_sound(msgflash_rec* rec) {
  if (rec->sound_mode == 1)
    msgflash_beep(0);
  else if (rec->sound_mode == 2 && rec->sound_file[0])
    msgflash_play(rec->sound_file, 0);
}

}  // namespace

// ---------------------------------------------------------------- records

msgflash_rec* msgflash_find(HWND window) {
  if (!window) return nullptr;
  for (msgflash_rec* rec = msgflash_list; rec; rec = rec->next)
    if (rec->window == window) return rec;
  return nullptr;
}

void msgflash_remove(msgflash_rec* rec) {
  // Walking the links handles the head; a record not in the list is not freed.
  for (msgflash_rec** link = &msgflash_list; *link; link = &(*link)->next) {
    if (*link == rec) {
      *link = rec->next;
      free(rec);
      return;
    }
  }
}

void msgflash_remove_all() {
  while (msgflash_list) msgflash_remove(msgflash_list);
  // Title, tray and window flashing are not restored here.
  if (msgflash_timer_running && main_window) KillTimer(main_window, TIMER_MSGFLASH);
  msgflash_timer_running = 0;
}

// ---------------------------------------------------------------- the flash

int msgflash_sound_mode() {
  if (!option_get(OPT_EVENT_BEEPS)) return 0;   // "Enable sounds" is off
  char sound[MAX_PATH];
  event_sound_for(EVENT_SOUND_ID_FLASH, sound);
  if (!sound[0]) return 0;
  // A sound equal to EVENT_SOUND_BEEP in any case gives 1; any other non-empty text is taken as a
  // file name.
  return _stricmp(sound, EVENT_SOUND_BEEP) == 0 ? 1 : 2;
}

void msgflash_start(HWND window, int restart) {
  if (!window) window = main_window;
  if (!window) return;
  if (window != main_window) {
    if (app_active && active_window == window && window_is_mdi_child(window)) return;
    if (!window_is_mdi_child(window)) window = main_window;
  }
  // Net effect: the active child of the active program and the frame while the program is active
  // never flash; a window that is not an MDI child is redirected to the frame first.
  if (window == main_window && app_active) return;
  if (!window) return;

  msgflash_rec* old = msgflash_find(window);
  if (old) {
    // Without restart the running record is kept; with it, a new record takes its place at the end
    // of the list with phase and repeat started anew.
    if (!restart) return;
    msgflash_remove(old);
  }
  msgflash_rec* rec = static_cast<msgflash_rec*>(msgflash_alloc(1, sizeof(msgflash_rec)));
  if (!rec) return;
  rec->window = window;
  char sound[MAX_PATH];
  event_sound_for(EVENT_SOUND_ID_FLASH, sound);
  rec->sound_mode = msgflash_sound_mode();
  str_copy(rec->sound_file, rec->sound_mode == 2 ? sound : "", sizeof rec->sound_file);
  flash_title_make(rec->title, sizeof rec->title);
  // While the program is active the sound is given once; while it is not, the user is not
  // looking at it and the sound comes every cycle until the window is activated.
  rec->repeat = app_active ? 2 : 0;
  rec->next = nullptr;
  msgflash_rec** link = &msgflash_list;
  while (*link) link = &(*link)->next;
  *link = rec;

  // A failed SetTimer leaves the flag at 0, so the next start tries again.
  if (!msgflash_timer_running && main_window &&
      SetTimer(main_window, TIMER_MSGFLASH, 500, nullptr))
    msgflash_timer_running = 1;
}

void msgflash_stop(HWND window) {
  if (!window) window = main_window;
  msgflash_rec* rec = msgflash_find(window);
  if (!rec) return;
  msgflash_remove(rec);
  // FlashWindow with FALSE returns the window to its normal look; only the frame also gets its
  // tray mode and title back.
  if (IsWindow(window)) FlashWindow(window, FALSE);
  if (window == main_window) {
    tray_mode_set(TRAY_MODE_NORMAL);
    frame_title_restore();
  }
}

void msgflash_tick() {
  // Records of windows that are gone flash no more.
  for (msgflash_rec* rec = msgflash_list; rec;) {
    // Taken before the record may be freed by msgflash_remove.
    msgflash_rec* next = rec->next;
    if (!IsWindow(rec->window)) msgflash_remove(rec);
    rec = next;
  }
  if (!msgflash_list) {
    if (main_window) KillTimer(main_window, TIMER_MSGFLASH);
    msgflash_timer_running = 0;
    return;
  }
  for (msgflash_rec* rec = msgflash_list; rec; rec = rec->next) {
    // Example: repeat 2 plays the sound at the first phase 0, then at phase 3 drops to 1 and sets
    // sound_mode 0, so no later round sounds.
    if (rec->phase == 3 && rec->repeat > 1) {
      rec->repeat--;
      if (rec->repeat == 1) rec->sound_mode = 0;
    }
    if (rec->window == main_window) {
      if (rec->phase == 0 && rec->title[0]) SetWindowTextA(main_window, rec->title);
      if (rec->phase == 3) frame_title_restore();
      // The tray flashes in phases 0 and 2, so with 500 ms ticks one full cycle, and one sound,
      // takes 2 seconds.
      tray_mode_set(rec->phase == 0 || rec->phase == 2 ? TRAY_MODE_FLASH : TRAY_MODE_NORMAL);
    }
    FlashWindow(rec->window, TRUE);
    if (rec->phase == 0) flash_sound(rec);
    rec->phase = (rec->phase + 1) & 3;
  }
}

// ---------------------------------------------------------------- button flashing

int switchbar_flash_eligible(const window_rec* rec) {
  if (!rec || !switchbar_blink_icons) return 0;
  if (rec->type == WINDOW_QUERY) {
    // Query windows count only while their flashing switch is 0; channel windows always pass this
    // check.
    if (rec->flashing != 0) return 0;
  } else if (rec->type != WINDOW_CHANNEL) {
    return 0;
  }
  if (rec->activity == 1 || rec->activity == 2) return 1;
  return rec->hwnd && msgflash_find(rec->hwnd) ? 1 : 0;
}

void button_flash_start() {
  int eligible = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next)
    if (switchbar_flash_eligible(rec)) eligible++;
  if (!eligible || !main_window) return;
  // Calling this while the timer already runs resets the phase to 0.
  if (SetTimer(main_window, TIMER_BUTTON_FLASH, 500, nullptr)) {
    button_flash_phase = 0;
    button_flash_running = 1;
  }
}

void button_flash_tick() {
  button_flash_phase ^= 1;
  int eligible = 0;
  for (window_rec* rec = window_list; rec; rec = rec->next) {
    if (!switchbar_flash_eligible(rec)) continue;
    eligible++;
    switchbar_refresh(rec->hwnd);
  }
  if (eligible) return;
  if (main_window) KillTimer(main_window, TIMER_BUTTON_FLASH);
  button_flash_running = 0;
  button_flash_phase = 0;
  // A null window refreshes the whole switchbar, so no button is left drawn in the lit phase.
  switchbar_refresh(nullptr);
}
