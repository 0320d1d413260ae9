/*
 * Keeps each event's sound as a node of event_sounds whose tag is the sound id, loads and saves
 * the nodes through the [waves] section of the settings file, and plays them. event_sounds_load
 * rebuilds the list from [waves] by way of event_sound_set, event_sounds_save empties the section
 * and writes back each node, and event_alarm finds an event's node through event_sound_for and
 * otherwise falls back to the timer-driven beep series.
 */
#include "ui/event_sounds.h"

#include <windows.h>

#include <cstring>

#include "core/settings.h"
#include "core/util.h"
#include "ui/sound.h"

line_list* event_sounds = nullptr;

namespace {

// Indexed by sound id, so this order must match the EVENT_SOUND_ID values; load and save turn ids
// into keys only through it.
const char* const sound_keys[EVENT_SOUND_ID_COUNT] = {
    "query", "notice", "invite", "disconnect", "send", "highlight", "flash", "dccfail",
};

// Returns the first node with the tag; event_sound_set keeps at most one node per id.
line_list* node_of(int id) {
  for (line_list* n = event_sounds; n; n = n->next)
    if (n->tag == id) return n;
  return nullptr;
}

}  // namespace

void event_sound_set(int id, const char* path) {
  line_list* node = node_of(id);
  // The old node goes first, so an id never holds two nodes, and an empty path simply clears it.
  if (node) event_sounds = line_list_remove(event_sounds, node);
  if (!path || !path[0] || id < 0 || id >= EVENT_SOUND_ID_COUNT) return;
  line_list* head = line_list_insert(event_sounds, path, LINE_APPEND, id);
  if (head) event_sounds = head;
}

void event_sounds_load() {
  line_list_free(event_sounds);
  event_sounds = nullptr;
  for (int id = 0; id < EVENT_SOUND_ID_COUNT; id++) {
    char value[TEXT_MAX];
    GetPrivateProfileStringA("waves", sound_keys[id], "", value, sizeof value, ini_path);
    // "beep" is the beep series chosen for the event, not a file.
    if (value[0]) event_sound_set(id, _stricmp(value, EVENT_SOUND_BEEP) == 0 ? EVENT_SOUND_BEEP
                                                                              : path_absolute(value));
  }
}

void event_sounds_save() {
  // A null key deletes the whole section, so ids that no longer have a sound leave no key behind.
  WritePrivateProfileStringA("waves", nullptr, nullptr, ini_path);
  for (int id = 0; id < EVENT_SOUND_ID_COUNT; id++) {
    line_list* node = node_of(id);
    if (node) ini_write("waves", sound_keys[id], path_strip_program_dir(node->text), ini_path);
  }
}

const char* event_sound_for(int id, char* out) {
  line_list* node = node_of(id);
  const char* path = node ? node->text : "";
  if (out) str_copy(out, path, MAX_PATH);
  return path;
}

void event_alarm(int id) {
  if (!option_get(OPT_EVENT_BEEPS)) return;   // "Enable sounds" is off
  char path[MAX_PATH];
  // A set file that plays ends the alarm; no sound, a "beep" entry or a failed play falls through
  // to the beep series.
  if (event_sound_for(id, path)[0] && _stricmp(path, EVENT_SOUND_BEEP) != 0 &&
      play_sound_file(path, 0))
    return;
  main_timer_start(option_get(OPT_BEEP_COUNT));
}
