// Volume control: the master, wave and MIDI lines of the first mixer device.
#include "script/volume.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/util.h"
#include "script/command.h"
#include "script/command_args.h"
#include "script/id_state.h"
#include "script/id_text.h"

namespace {

const DWORD line_types[VOLUME_LINES] = {
    MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
    MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
    MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
};

}  // namespace

int volume_mixer(int line, int control, int set, unsigned long* value) {
  if (line < 0 || line >= VOLUME_LINES || !value) return 0;
  if (mixerGetNumDevs() == 0) return 0;
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return 0;
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  int ok = 0;
  MIXERLINEA info = {};
  info.cbStruct = sizeof info;
  info.dwComponentType = line_types[line];
  if (mixerGetLineInfoA(object, &info, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR) {
    MIXERCONTROLA found = {};
    MIXERLINECONTROLSA controls = {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = info.dwLineID;
    controls.dwControlType =
        control == VOLUME_MUTE ? MIXERCONTROL_CONTROLTYPE_MUTE : MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof found;
    controls.pamxctrl = &found;
    if (mixerGetLineControlsA(object, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
        MMSYSERR_NOERROR) {
      // One value for every channel of the line (a uniform control has one).
      DWORD channels = (found.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) || !info.cChannels
                           ? 1
                           : info.cChannels;
      std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels);
      MIXERCONTROLDETAILS details = {};
      details.cbStruct = sizeof details;
      details.dwControlID = found.dwControlID;
      details.cChannels = channels;
      details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
      details.paDetails = values.data();
      if (set) {
        for (MIXERCONTROLDETAILS_UNSIGNED& v : values) v.dwValue = *value;
        ok = mixerSetControlDetails(object, &details, MIXER_SETCONTROLDETAILSF_VALUE) ==
             MMSYSERR_NOERROR;
      } else if (mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE) ==
                 MMSYSERR_NOERROR) {
        *value = values[0].dwValue;
        ok = 1;
      }
    }
  }
  mixerClose(mixer);
  return ok;
}

int volume_get(int line, unsigned long* volume) {
  return volume_mixer(line, VOLUME_LEVEL, 0, volume);
}
int volume_set(int line, unsigned long volume) {
  return volume_mixer(line, VOLUME_LEVEL, 1, &volume);
}
int volume_mute_get(int line, int* muted) {
  unsigned long value = 0;
  if (!volume_mixer(line, VOLUME_MUTE, 0, &value)) return 0;
  *muted = value != 0;
  return 1;
}
int volume_mute_set(int line, int muted) {
  unsigned long value = muted ? 1 : 0;
  return volume_mixer(line, VOLUME_MUTE, 1, &value);
}

// /vol [-vwpmu<n>] [value]: "v" the master line, "w" and "p" the wave line, "m" the MIDI line;
// "u1" mutes and "u2" unmutes them; a value sets their volume. The lines are handled master,
// wave, MIDI, each muted or unmuted before its volume is set. Without a mixer, or a line or
// control the mixer lacks, the change is not made and nothing is said: the command is done.
int cmd_vol(char** argv) {
  const char* switches = "";
  int next = 1;
  if (argv[next] && argv_is_switch(argv[next])) switches = argv_word(argv[next++]);
  const int selected[VOLUME_LINES] = {
      argv_switch_has(switches, 'v'),
      argv_switch_has(switches, 'w') || argv_switch_has(switches, 'p'),
      argv_switch_has(switches, 'm'),
  };
  long mute = argv_switch_number(switches, 'u', 0);
  const char* value_text = argv[next] ? argv_word(argv[next]) : "";
  // A missing or negative value leaves the volume as it is.
  int set_volume = is_integer(value_text) && value_text[0] != '-';
  unsigned long volume = set_volume ? strtoul(value_text, nullptr, 10) : 0;
  for (int line = 0; line < VOLUME_LINES; line++) {
    if (!selected[line]) continue;
    if (mute == 1 || mute == 2) volume_mute_set(line, mute == 1);
    if (set_volume) volume_set(line, volume);
  }
  return 1;
}

// $vol(wav|mid|mp3|master): the line's volume; .mute "$true" when it is muted. 0 and
// "$false" when the mixer cannot tell.
int id_vol(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  char which[IDENTIFIER_VALUE_MAX + 1];
  str_copy(which, identifier_param_text(word, 1), sizeof which);
  CharLowerA(which);
  int line = strstr(which, "wav") || strstr(which, "mp3") ? VOLUME_WAVE
             : strstr(which, "mid")                       ? VOLUME_MIDI
                                                          : VOLUME_MASTER;
  if (id_property_is(word, "mute")) {
    int muted = 0;
    if (!volume_mute_get(line, &muted)) muted = 0;
    id_result_truth(result, muted);
  } else {
    unsigned long volume = 0;
    if (!volume_get(line, &volume)) volume = 0;
    id_result_long(result, static_cast<long long>(volume));
  }
  return id_finish(first, word, 2);
}
