// The string table and the beeps.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "core/app.h"
#include "core/settings.h"
#include "core/util.h"
#include "resource.h"

int beep_counter;
int beep_running;

namespace {

// Three rotating result buffers. A call with no buffer of its own gets the next one, so up to
// three such results stay valid at once; a fourth call reuses the first.
char string_results[3][TEXT_MAX];
char string_staging[TEXT_MAX];
int string_rotation;

constexpr int STRING_CALLER_BUFFER = 990;  // what a caller's buffer holds
constexpr UINT_PTR BEEP_TIMER = 121;

HINSTANCE program_module() { return app_instance ? app_instance : GetModuleHandleA(nullptr); }

}  // namespace

char* string_table_get(int id, char* buffer) {
  char* result = buffer;
  if (!result) {
    result = string_results[string_rotation];
    string_rotation = (string_rotation + 1) % 3;
  }
  // Staging is zeroed and filled first, so the caller's buffer is only written once a string is
  // found.
  memset(string_staging, 0, sizeof string_staging);
  int length = 0;
  if (language_module)
    length = LoadStringA(language_module, static_cast<UINT>(id), string_staging, STRING_CALLER_BUFFER);
  // A string the language module lacks, or any string when there is no language module, is looked
  // up in the program's own resources.
  if (length <= 0)
    length = LoadStringA(program_module(), static_cast<UINT>(id), string_staging, STRING_CALLER_BUFFER);
  // When neither module has the id, the first 10 bytes are zeroed, so the caller gets an empty
  // string.
  if (length <= 0) {
    memset(result, 0, 10);
    return result;
  }
  // LoadStringA with a size of 990 stores at most 989 characters and a terminator; this extra
  // terminator keeps the strcpy within a caller's 990-byte buffer.
  string_staging[STRING_CALLER_BUFFER - 1] = 0;  // at most 989 characters
  strcpy(result, string_staging);
  return result;
}

// ---------------------------------------------------------------- beeps

namespace {

// The built-in beep sound, loaded once and kept; NULL when the program has none.
const void* beep_sound() {
  static bool loaded;
  static const void* sound;
  if (loaded) return sound;
  // Set before the lookup, so a missing resource is looked for only once and later calls return
  // the kept NULL.
  loaded = true;
  HMODULE module = program_module();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_BEEP_SOUND), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(module, found);
  if (!data) return nullptr;
  sound = LockResource(data);
  return sound;
}

}  // namespace

void sound_beep(int flag) {
  const int speaker = option_get(OPT_BEEP_SPEAKER);
  // The built-in sound plays only when flag is set, the sound option is on and the speaker option
  // is off. If the program has no sound resource, nothing is heard. Otherwise MessageBeep gets
  // 0xFFFFFFFF for the speaker, or 0.
  if (flag && option_get(OPT_BEEP_SOUND) && !speaker) {
    const void* sound = beep_sound();
    if (sound)
      sndPlaySoundA(static_cast<LPCSTR>(sound), SND_ASYNC | SND_MEMORY | SND_NODEFAULT | SND_NOSTOP);
    return;
  }
  MessageBeep(speaker ? 0xFFFFFFFF : 0);
}

void main_timer_start(int count) {
  // A series already running is neither restarted nor lengthened; the new count is dropped.
  if (beep_running || !main_window) return;
  beep_counter = count;
  if (SetTimer(main_window, BEEP_TIMER, static_cast<UINT>(option_get(OPT_BEEP_INTERVAL)), nullptr))
    beep_running = 1;
}

void main_timer_beep_tick() {
  // Each tick beeps once and counts down. For example, a count of 2 beeps on the first and second
  // ticks, and the second tick kills the timer. A count of 0 or less kills it on the first tick
  // without a beep.
  if (beep_counter > 0) {
    sound_beep(1);
    beep_counter--;
  }
  if (beep_counter <= 0) {
    if (main_window) KillTimer(main_window, BEEP_TIMER);
    beep_running = 0;
  }
}
