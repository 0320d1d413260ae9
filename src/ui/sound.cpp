/*
 * Plays .wav, .mid and .mp3 files through MCI, with one device alias and one queue for each kind,
 * and carries out /splay, the lookup of sound files in each kind's folder, and "!nick file"
 * requests from other users. A single line_list holds both the playing files (tag kind +
 * SOUND_KIND_PLAYING) and the queued files (tag kind), in the order they were added.
 * play_sound_file either queues a file or hands it to device_play, and sound_mci_notify starts the
 * next queued file once no file of that kind is listed as playing. Every MCI string goes through
 * sound_mci_command, which can append the command and its error code to a trace file.
 */
#include "ui/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/argv.h"
#include "core/line_list.h"
#include "core/script_service.h"
#include "core/server_state.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_text.h"
#include "ui/colours.h"
#include "ui/mouse_strings.h"

char sound_finished_file[MAX_PATH];
void (*sound_offer_file)(const char* nick, const char* path);

// The MCI and wave functions are reached through these pointers so that they can be replaced; by
// default they are the winmm functions.
MCIERROR(WINAPI* sound_mci_send)(LPCSTR, LPSTR, UINT, HWND) = mciSendStringA;
MCIDEVICEID(WINAPI* sound_mci_device)(LPCSTR) = mciGetDeviceIDA;
BOOL(WINAPI* sound_wave_play)(LPCSTR, UINT) = sndPlaySoundA;

namespace {

// The files playing or queued: text the path, tag the kind (1-3 queued, 6-8 playing).
line_list* sound_playing_list;
// The MP3 position kept by a pause, in milliseconds.
long sound_mp3_position;

// sndPlaySound flags of the wave fallback: asynchronous, no default sound, and (19) not
// stopping a sound that plays.
constexpr UINT WAVE_FALLBACK_FLAGS = 3;
constexpr UINT WAVE_FALLBACK_NO_STOP = 19;

// Returns the first node with the tag; since files are appended, a queued tag yields the oldest
// queued file, which makes each queue first-in first-out.
line_list* node_of_tag(intptr_t tag) {
  for (line_list* node = sound_playing_list; node; node = node->next)
    if (node->tag == tag) return node;
  return nullptr;
}

void list_add(const char* path, int tag) {
  // A null result leaves the list as it was.
  line_list* head = line_list_insert(sound_playing_list, path, LINE_APPEND, tag);
  if (head) sound_playing_list = head;
}

// With a path, the pattern takes the path and then the alias, as in "open \"%s\" alias %s";
// without one, it takes only the alias.
MCIERROR command_for(const char* pattern, const char* alias, const char* path = nullptr,
                     HWND notify = nullptr) {
  char command[MAX_PATH + 64];
  if (path)
    snprintf(command, sizeof command, pattern, path, alias);
  else
    snprintf(command, sizeof command, pattern, alias);
  return sound_mci_command(command, notify);
}

// Opens and starts a file on the device of its kind; 1 when it plays.
int device_play(int kind, const char* path, int flags) {
  const char* alias = sound_alias(kind);
  // If the alias is already open, that file is closed and forgotten, so the new file replaces it.
  if (sound_mci_device(alias)) {
    command_for("close %s", alias);
    sound_playing_remove(kind);
  }
  MCIERROR error;
  if (kind == SOUND_KIND_MP3) {
    static const char* const opens[] = {
        "open \"%s\" alias %s",
        "open \"%s\" type mpegvideo alias %s",
        "open \"%s\" type mpegvideo2 alias %s",
    };
    error = 1;
    // The three open forms are tried in turn, and the first that succeeds stops the loop.
    for (const char* open : opens)
      if (!(error = command_for(open, alias, path))) break;
  } else {
    error = command_for(kind == SOUND_KIND_WAVE ? "open \"%s\" type waveaudio alias %s"
                                                : "open \"%s\" type sequencer alias %s",
                        alias, path);
  }
  if (!error) {
    // Milliseconds, so the positions used by pause and seek are in milliseconds.
    command_for("set %s time format milliseconds", alias);
    // "notify" with main_window makes MCI post a notification to the main window when playback
    // ends or is interrupted.
    error = command_for("play %s notify", alias, nullptr, main_window);
  }
  if (error) {
    // Closed again, so that the next attempt starts clean; a wave still gets its chance
    // through the simple player.
    command_for("close %s", alias);
    if (kind != SOUND_KIND_WAVE) return 0;
    return sound_wave_play(path, flags & SOUND_NO_STOP ? WAVE_FALLBACK_NO_STOP
                                                       : WAVE_FALLBACK_FLAGS)
               ? 1
               : 0;
  }
  // Only a file played through MCI is listed as playing; a wave started by the simple player is
  // not, so queued waves do not wait for it.
  list_add(path, kind + SOUND_KIND_PLAYING);
  return 1;
}

// Starts the next queued file of a kind; the files that cannot play are dropped.
void queue_next(int kind) {
  // Each queued file is removed before it is tried, so one that fails is dropped and the next is
  // tried, until one plays or the queue is empty; the path is copied first because the node goes
  // away.
  for (line_list* node = node_of_tag(kind); node; node = node_of_tag(kind)) {
    char path[MAX_PATH];
    str_copy(path, node->text, sizeof path);
    sound_playing_list = line_list_remove(sound_playing_list, node);
    if (device_play(kind, path, 0)) return;
  }
}

// Closes a device and forgets what plays on it; with its queue, the queued files too.
void device_stop(int kind, int with_queue) {
  // Closing an alias that is not open only returns an MCI error, which is ignored.
  command_for("close %s", sound_alias(kind));
  sound_playing_remove(kind);
  if (!with_queue) return;
  for (line_list* node = node_of_tag(kind); node; node = node_of_tag(kind))
    sound_playing_list = line_list_remove(sound_playing_list, node);
}

}  // namespace

// ---------------------------------------------------------------- the MCI strings

const char* sound_mci_trace_file() {
  static char trace[MAX_PATH];
  static int read;
  // The environment is read once, on the first call.
  if (!read) {
    read = 1;
    DWORD n = GetEnvironmentVariableA("VARN_MCI_TRACE", trace, sizeof trace);
    // 0 means the variable is unset, and a value at least the buffer's size means it did not fit;
    // both leave tracing off.
    if (n == 0 || n >= sizeof trace) trace[0] = 0;
  }
  return trace;
}

MCIERROR sound_mci_command(const char* command, HWND notify, char* result, UINT size) {
  // The result starts empty, so on failure the caller sees "".
  if (result && size) result[0] = 0;
  MCIERROR error = sound_mci_send(command, result, result ? size : 0, notify);
  const char* trace = sound_mci_trace_file();
  if (trace[0]) {
    FILE* file = fopen(trace, "ab");
    if (file) {
      // Each traced command is appended as the command, a tab, the error code and CRLF.
      fprintf(file, "%s\t%lu\r\n", command, static_cast<unsigned long>(error));
      fclose(file);
    }
  }
  return error;
}

// ---------------------------------------------------------------- playing

int sound_kind_of(const char* name) {
  if (!name) return 0;
  // This is a substring search checked in this order, so "a.wav.mp3" counts as a wave.
  if (str_find_nocase(name, ".wav")) return SOUND_KIND_WAVE;
  if (str_find_nocase(name, ".mid")) return SOUND_KIND_MIDI;
  if (str_find_nocase(name, ".mp3")) return SOUND_KIND_MP3;
  return 0;
}

const char* sound_alias(int kind) {
  switch (kind) {
    case SOUND_KIND_WAVE: return "varnwav";
    case SOUND_KIND_MIDI: return "varnmid";
    case SOUND_KIND_MP3: return "varnmp3";
    default: return "";
  }
}

const char* sound_playing_name(int kind) {
  line_list* node = node_of_tag(kind + SOUND_KIND_PLAYING);
  return node && node->text ? node->text : "";
}

void sound_playing_remove(int kind) {
  line_list* node = node_of_tag(kind + SOUND_KIND_PLAYING);
  if (node) sound_playing_list = line_list_remove(sound_playing_list, node);
}

void sound_devices_close() {
  // All three aliases are closed, whether or not they are open.
  for (int kind = SOUND_KIND_WAVE; kind <= SOUND_KIND_MP3; kind++) {
    command_for("close %s", sound_alias(kind));
    sound_playing_remove(kind);
  }
}

void sound_mci_notify(int kind) {
  if (kind < SOUND_KIND_WAVE || kind > SOUND_KIND_MP3) return;
  if (!sound_playing_name(kind)[0]) queue_next(kind);
}

void sound_playing_free_all() {
  line_list_free(sound_playing_list);
  sound_playing_list = nullptr;
}

int play_sound_file(const char* path, int flags) {
  // A quote would end the file name inside the MCI string.
  if (!path || !path[0] || strchr(path, '"') || strlen(path) >= MAX_PATH) return 0;
  int kind = sound_kind_of(path);
  if (!kind) return 0;
  // A file is queued only when asked to be and a file of its kind is already listed as playing;
  // otherwise it plays at once, replacing what plays.
  if ((flags & SOUND_QUEUE) && sound_playing_name(kind)[0]) {
    list_add(path, kind);
    return 1;
  }
  return device_play(kind, path, flags);
}

// ---------------------------------------------------------------- /splay

int cmd_splay(HWND, char** argv, char* a, char*, int) {
  int index = 1;
  const char* group = "";
  // For "-qx", strspn gives 1 for "qx", and group[2] is 'x', so the switch group is reported
  // invalid.
  if (argv[1] && argv_is_switch(argv[1])) {
    group = argv_word(argv[1]);
    index = 2;
    // -q queues, -w -m -p choose the devices: any other letter is a mistake.
    if (group[1 + strspn(group + 1, "qwmp")])
      return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
  }
  if (!argv[index]) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
  const char* word = argv_word(argv[index]);
  int chosen[3] = {argv_switch_has(group, 'w'), argv_switch_has(group, 'm'),
                   argv_switch_has(group, 'p')};
  // With no device letter, all three kinds are chosen; chosen[kind - 1] is the flag for each kind.
  if (!chosen[0] && !chosen[1] && !chosen[2]) chosen[0] = chosen[1] = chosen[2] = 1;

  // "stop" closes the devices and empties their queues; "skip" closes them, keeps their queues and
  // starts the next queued file.
  if (!_stricmp(word, "stop") || !_stricmp(word, "skip")) {
    int skip = !_stricmp(word, "skip");
    for (int kind = SOUND_KIND_WAVE; kind <= SOUND_KIND_MP3; kind++) {
      if (!chosen[kind - 1]) continue;
      device_stop(kind, !skip);
      if (skip) queue_next(kind);
    }
    return 1;
  }
  if (!_stricmp(word, "pause")) {
    // pause, resume and seek act only on the mp3 alias; the paused position is parsed from MCI's
    // text reply.
    char position[64];
    sound_mci_command("pause varnmp3", nullptr);
    if (!sound_mci_command("status varnmp3 position", nullptr, position, sizeof position))
      sound_mp3_position = strtol(position, nullptr, 10);
    return 1;
  }
  if (!_stricmp(word, "resume")) {
    sound_mci_command("play varnmp3 notify", main_window);
    return 1;
  }
  if (!_stricmp(word, "seek")) {
    const char* number = argv[index + 1] ? argv_word(argv[index + 1]) : "";
    if (!number[0]) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_PARAMETERS);
    char* end;
    long position = strtol(number, &end, 10);
    // The whole word must be a non-negative number, so "12x" and "-5" are both invalid.
    if (*end || position < 0) return script_report_error(nullptr, argv[0], nullptr, SCRIPT_ERROR_INVALID);
    char command[64];
    snprintf(command, sizeof command, "seek varnmp3 to %ld", position);
    sound_mci_command(command, nullptr);
    // play is sent after the seek so that playback goes on from the new position.
    sound_mci_command("play varnmp3 notify", main_window);
    return 1;
  }

  // The caller's buffer is reused to hold the rest of the words, joined and unquoted.
  a[0] = 0;
  argv_join(index, a, argv);
  str_unquote(a);
  // find_sound_file returns a static buffer, so the path is copied before anything else can call
  // it.
  const char* path = find_sound_file(a, 0);
  if (!path[0]) return script_report_error(nullptr, argv[0], a, SCRIPT_ERROR_NO_FILE);
  char file[MAX_PATH];
  str_copy(file, path, sizeof file);
  // A file whose extension is none of the sound kinds' cannot play.
  const char* dot = strrchr(file, '.');
  // A slash after the last dot means the dot belongs to a folder, as in "C:\my.sounds\beep", which
  // is rejected.
  if (!dot || strpbrk(dot, "\\/") ||
      (_stricmp(dot, ".wav") && _stricmp(dot, ".mid") && _stricmp(dot, ".mp3")))
    return script_report_error(nullptr, argv[0], a, SCRIPT_ERROR_OPEN);
  play_sound_file(file, argv_switch_has(group, 'q') ? SOUND_QUEUE : 0);
  return 1;
}

// ---------------------------------------------------------------- finding sounds

namespace {

// Waves and any other kind, 0 included, use the waves folder.
const char* folder_of_kind(int kind) {
  switch (kind) {
    case SOUND_KIND_MIDI: return midis_dir;
    case SOUND_KIND_MP3: return mp3s_dir;
    default: return waves_dir;
  }
}

// The file `name` in `folder` into found (MAX_PATH bytes): a name holding "?" is matched
// against the folder's files. 1 when it exists.
int folder_lookup(const char* folder, const char* name, char* found) {
  char candidate[MAX_PATH];
  // The folder and name are joined directly, so each folder must end with its separator.
  int n = snprintf(candidate, sizeof candidate, "%s%s", folder, name);
  if (n < 0 || n >= static_cast<int>(sizeof candidate)) return 0;
  // A name with "?" goes through FindFirstFileA, and the first match that is not a folder wins.
  if (!strchr(name, '?')) {
    if (!file_exists(candidate, FILE_PLAIN)) return 0;
    str_copy(found, candidate, MAX_PATH);
    return 1;
  }
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(candidate, &data);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int ok = 0;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    n = snprintf(candidate, sizeof candidate, "%s%s", folder, data.cFileName);
    if (n < 0 || n >= static_cast<int>(sizeof candidate)) continue;
    str_copy(found, candidate, MAX_PATH);
    ok = 1;
  } while (!ok && FindNextFileA(search, &data));
  FindClose(search);
  return ok;
}

}  // namespace

const char* find_sound_file(const char* name, int kind) {
  // A static buffer: the result stays valid only until the next call.
  static char found[MAX_PATH];
  found[0] = 0;
  if (!name || !name[0] || strchr(name, '*')) return found;
  // A name with a slash or a drive colon is taken as a path and only checked to exist.
  if (strpbrk(name, "\\/:")) {
    if (strlen(name) < MAX_PATH && file_exists(name, FILE_PLAIN)) str_copy(found, name, MAX_PATH);
    return found;
  }
  const char* dot = strrchr(name, '.');
  // Without an extension, each extension is tried in its own kind's folder, or in the given kind's
  // folder; for "ding" with kind 0, that is waves_dir "ding.wav", then midis_dir "ding.mid", then
  // mp3s_dir "ding.mp3".
  if (!dot || !dot[1]) {
    static const char* const extensions[] = {".wav", ".mid", ".mp3"};
    for (int i = 0; i < 3; i++) {
      char with[MAX_PATH];
      int n = snprintf(with, sizeof with, "%s%s", name, extensions[i]);
      if (n > 0 && n < static_cast<int>(sizeof with) &&
          folder_lookup(folder_of_kind(kind ? kind : i + 1), with, found))
        return found;
    }
    return found;
  }
  // The kind comes from the extension; an unknown extension gives 0 and so the waves folder.
  if (!kind) kind = sound_kind_of(dot);
  folder_lookup(folder_of_kind(kind), name, found);
  return found;
}

// ---------------------------------------------------------------- requests

int sound_name_is_bare(const char* name) {
  if (!name || !name[0] || strlen(name) >= MAX_PATH) return 0;
  // Rejects separators, drive colons, quotes, "*" and "..".
  if (strpbrk(name, "\\/:\"*") || strstr(name, "..")) return 0;
  for (const char* p = name; *p; p++)
    if (static_cast<unsigned char>(*p) < ' ') return 0;
  return 1;
}

int sound_request_name_valid(const char* name) {
  if (!sound_name_is_bare(name)) return 0;
  size_t n = strlen(name);
  // At least one character must come before the four-character extension.
  if (n < 5) return 0;
  const char* extension = name + n - 4;
  return !_stricmp(extension, ".wav") || !_stricmp(extension, ".mid") ||
         !_stricmp(extension, ".mp3");
}

void sound_request_get(const char* text, const char* nick, const char*) {
  if (!option_get(OPT_SOUND_GET_REQUESTS) || !text || text[0] != '!' || !nick || !nick[0]) return;
  const char* own = server_own_nick();
  size_t own_length = own ? strlen(own) : 0;
  // The text must be "!" followed by the user's own nick, matched case-insensitively, and a space;
  // for example, "!Varn \"my song.mp3\"" asks for "my song.mp3".
  if (!own_length || _strnicmp(text + 1, own, own_length) || text[1 + own_length] != ' ') return;
  const char* p = text + 1 + own_length;
  while (*p == ' ') p++;
  char name[MAX_PATH];
  size_t length;
  if (*p == '"') {
    const char* close = strchr(++p, '"');
    if (!close) return;
    length = static_cast<size_t>(close - p);
  } else {
    length = strcspn(p, " ");
  }
  if (length == 0 || length >= sizeof name) return;
  memcpy(name, p, length);
  name[length] = 0;
  // Only a bare file name of the sound folders: never a path of the disk or a share.
  if (!sound_request_name_valid(name)) return;
  const char* path = find_sound_file(name, 0);
  if (!path[0] || !status_window) return;
  char folder[MAX_PATH];
  str_copy(folder, path, sizeof folder);
  // The found path is split at its last backslash only for the printed line; the whole path is
  // what gets offered.
  char* slash = strrchr(folder, '\\');
  const char* file = path + (slash ? slash - folder + 1 : 0);
  if (slash) slash[1] = 0;
  else folder[0] = 0;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "[%s GET] %s%s", nick, folder, file);
  window_print(status_window, line, colour_info);
  // The file is offered with a DCC send (sound_offer_file: unless the send limit is reached
  // or the nick is already getting that file).
  if (sound_offer_file) sound_offer_file(nick, path);
}
