// Sound playback on the MCI devices "varnwav", "varnmid" and "varnmp3".
#pragma once
#include <windows.h>
#include <mmsystem.h>

// Kinds: 1 wave, 2 MIDI, 3 MP3 (queued entries of the playing list); a playing entry carries
// its kind + 5 (6, 7, 8).
enum { SOUND_KIND_WAVE = 1, SOUND_KIND_MIDI = 2, SOUND_KIND_MP3 = 3 };
constexpr int SOUND_KIND_PLAYING = 5;
// play_sound_file flags: queue the file behind the one that plays on its device; keep a
// wave that sndPlaySound plays (the fallback) instead of stopping it.
enum { SOUND_QUEUE = 1, SOUND_NO_STOP = 2 };

// The file that finished playing last (for the events that report it).
extern char sound_finished_file[MAX_PATH];
// Offers a sound file a user asked for to that nick (a DCC send, set at start-up).
extern void (*sound_offer_file)(const char* nick, const char* path);
// The path that plays on a device, or "".
const char* sound_playing_name(int kind);
// Removes the playing entry of a device.
void sound_playing_remove(int kind);
// Closes the wave, MIDI and MP3 devices and forgets the files playing on them (the queued
// files stay).
void sound_devices_close();
// A device finished: the next queued file of that kind starts.
void sound_mci_notify(int kind);
// Frees the sounds-playing list (shut-down).
void sound_playing_free_all();

// The kind of a file by the extension found anywhere in its name (".wav", ".mid", ".mp3",
// case ignored); 0 for none.
int sound_kind_of(const char* name);
// The device alias of a kind ("varnwav", "varnmid", "varnmp3"); "" for another kind.
const char* sound_alias(int kind);

// Plays a wave, MIDI or MP3 file; 1 when it plays (or is queued).
int play_sound_file(const char* path, int flags);

// Every MCI command string of the program goes through here: it is sent (notify: the window
// that receives MM_MCINOTIFY, or NULL) and, when the environment variable VARN_MCI_TRACE
// named a file at start, the string and its result are appended to that file as one line
// "command<TAB>result". The reply text goes to result (size bytes) when given.
MCIERROR sound_mci_command(const char* command, HWND notify, char* result = nullptr,
                           UINT size = 0);
// The platform calls behind playback; tests replace them.
extern MCIERROR(WINAPI* sound_mci_send)(LPCSTR command, LPSTR result, UINT size, HWND notify);
extern MCIDEVICEID(WINAPI* sound_mci_device)(LPCSTR alias);
extern BOOL(WINAPI* sound_wave_play)(LPCSTR path, UINT flags);
// The trace file (VARN_MCI_TRACE), read once; "" when none.
const char* sound_mci_trace_file();

// /splay [-qwmp] file, /splay [-wmp] stop|skip|pause|resume|seek N (handler convention:
// commands/command_common.h).
int cmd_splay(HWND window, char** argv, char* a, char* b, int show);

// The full path of a requested sound: a name with a folder as it is, a bare name in the
// folder of its kind (1 wave, 2 MIDI, 3 MP3; 0 by its extension), a name without an
// extension tried as ".wav", ".mid" and ".mp3", a name holding "?" matched against the
// folder's files. "" when no such file exists (a static buffer, valid until the next call).
const char* find_sound_file(const char* name, int kind);
// 1 for a bare file name: no "\", "/", ":", "..", quotes, "*" or control characters. A name
// from a peer must be one: it is only ever looked for in the sound folders.
int sound_name_is_bare(const char* name);
// 1 for a name a peer may ask for with "!nick file": a bare file name with a sound extension.
int sound_request_name_valid(const char* name);
// A '!nick file' get request in a channel or private message.
void sound_request_get(const char* text, const char* nick, const char* channel);
