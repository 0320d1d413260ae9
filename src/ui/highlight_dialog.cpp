// The Add/Edit Highlight dialog (530): one highlight entry as the Options page's item text.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/dialog.h"
#include "core/help.h"
#include "core/settings.h"
#include "core/util.h"
#include "ui/file_dialog.h"
#include "ui/colours.h"
#include "ui/highlight.h"

namespace {

// Control ids of dialog 530; the ID_HELP button opens the help key HELP_HIGHLIGHT_PAGE.
enum {
  ID_WORDS = 101, ID_COLOUR = 102, ID_SOUND = 103, ID_FLASH = 104, ID_MESSAGE = 105,
  ID_MATCH = 106, ID_TIMES = 107, ID_HELP = 9,
};
constexpr int HELP_HIGHLIGHT_PAGE = 150;
// Length limit of the words box and of the item copies that show_item and finish work on.
constexpr int ITEM_TEXT_MAX = 999;
constexpr int FLASH_TIMES_MAX = 30000;
const char* const NO_SOUND = "No Sound";
const char* const BEEP = "Beep";

// Per-dialog state reached through DWLP_USER: the caller's item buffer, which a successful OK
// overwrites, and the folder that OK joins to a file sound's shown name.
struct dialog_data {
  char* item;
  size_t size;
  char sound_folder[MAX_PATH];
};

dialog_data* data_of(HWND dialog) {
  return reinterpret_cast<dialog_data*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The folder part of a path ("" when it has none), with its closing backslash.
std::string folder_of(const char* path) {
  // The last backslash wins, and a slash is used only when there is no backslash: C:\w\ding.wav
  // gives C:\w\, and ding.wav gives "".
  const char* slash = strrchr(path, '\\');
  if (!slash) slash = strrchr(path, '/');
  return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

const char* name_of(const char* path) {
  const char* slash = strrchr(path, '\\');
  if (!slash) slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void show_item(HWND dialog, dialog_data* data) {
  char item[ITEM_TEXT_MAX + 1];
  str_copy(item, data->item, sizeof item);
  char* tab = strchr(item, '\t');
  // An item without a tab isn't item text: the dialog beeps and ends with 0, as on cancel.
  if (!tab) {
    sound_beep(0);
    EndDialog(dialog, 0);
    return;
  }
  *tab = 0;
  SetDlgItemTextA(dialog, ID_WORDS, item);
  // colour,flash,match,times,sound,message: the message is the rest and may hold commas
  // only when it was stored so; the sound never does.
  char* fields[6] = {};
  char* p = tab + 1;
  // Takes up to six fields; the sixth takes the rest, commas included. Missing fields stay null
  // and read as 0 or "".
  for (int i = 0; i < 6 && p; i++) {
    fields[i] = p;
    char* comma = i < 5 ? strchr(p, ',') : nullptr;
    if (comma) *comma = 0;
    p = comma ? comma + 1 : nullptr;
  }
  auto number = [&](int i) { return fields[i] ? atoi(fields[i]) : 0; };
  int colour = number(0);
  // An out-of-range colour or match selects the first list entry.
  SendDlgItemMessageA(dialog, ID_COLOUR, CB_SETCURSEL, colour >= 0 && colour <= 16 ? colour : 0, 0);
  CheckDlgButton(dialog, ID_FLASH, number(1) ? BST_CHECKED : BST_UNCHECKED);
  int match = number(2);
  SendDlgItemMessageA(dialog, ID_MATCH, CB_SETCURSEL, match >= 0 && match <= 2 ? match : 0, 0);
  // A repeat count of 1 or more is typed into the times box; otherwise the "--" selected at start
  // stays.
  if (number(3) >= 1) {
    char times[16];
    snprintf(times, sizeof times, "%d", number(3));
    SetDlgItemTextA(dialog, ID_TIMES, times);
  }
  const char* sound = fields[4] ? fields[4] : "";
  if (!*sound) {
    SetDlgItemTextA(dialog, ID_SOUND, NO_SOUND);
  } else if (_stricmp(sound, "beep") == 0) {
    SetDlgItemTextA(dialog, ID_SOUND, BEEP);
  } else {
    SetDlgItemTextA(dialog, ID_SOUND, name_of(sound));
    // The file's own folder, also none (a file of the program folder): OK puts the folder
    // and the name together again.
    std::string folder = folder_of(sound);
    str_copy(data->sound_folder, folder.c_str(), sizeof data->sound_folder);
  }
  SetDlgItemTextA(dialog, ID_MESSAGE, fields[5] ? fields[5] : "");
}

// The sound button goes round: no sound, the beep, a chosen file.
void next_sound(HWND dialog, dialog_data* data) {
  char shown[MAX_PATH];
  GetDlgItemTextA(dialog, ID_SOUND, shown, sizeof shown);
  // The cycle: No Sound goes to Beep, Beep opens the file chooser, and a file name goes back to No
  // Sound.
  if (strcmp(shown, NO_SOUND) == 0) {
    SetDlgItemTextA(dialog, ID_SOUND, BEEP);
    return;
  }
  if (strcmp(shown, BEEP) != 0) {
    SetDlgItemTextA(dialog, ID_SOUND, NO_SOUND);
    return;
  }
  char pattern[MAX_PATH];
  snprintf(pattern, sizeof pattern, "%s*.wav", data->sound_folder);
  // The chooser starts in the remembered folder with a *.wav pattern; cancelling it shows No Sound
  // rather than keeping Beep.
  if (!file_dialog_open(dialog, FILE_DIALOG_SOUND, "Varn Select sound", 0, pattern)) {
    SetDlgItemTextA(dialog, ID_SOUND, NO_SOUND);
    return;
  }
  // The chosen path's folder is remembered for OK and for the next choice; the button shows only
  // the lower-cased name.
  std::string folder = folder_of(file_dialog_path);
  str_copy(data->sound_folder, folder.c_str(), sizeof data->sound_folder);
  char name[MAX_PATH];
  str_copy(name, name_of(file_dialog_path), sizeof name);
  for (char* c = name; *c; c++) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  SetDlgItemTextA(dialog, ID_SOUND, name);
}

int selection(HWND dialog, int id) {
  LRESULT chosen = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  // No selection reads as 0, the first entry.
  return chosen == CB_ERR ? 0 : static_cast<int>(chosen);
}

bool finish(HWND dialog, dialog_data* data) {
  char words[ITEM_TEXT_MAX + 1], sound[MAX_PATH], message[ITEM_TEXT_MAX + 1], times[32];
  GetDlgItemTextA(dialog, ID_WORDS, words, sizeof words);
  // Only an empty words box is refused, and the dialog stays open; words made only of commas and
  // blanks pass here, and highlight_line_from_item later turns such an item into "".
  if (!words[0]) {
    sound_beep(0);
    SetFocus(GetDlgItem(dialog, ID_WORDS));
    return false;
  }
  GetDlgItemTextA(dialog, ID_SOUND, sound, sizeof sound);
  GetDlgItemTextA(dialog, ID_MESSAGE, message, sizeof message);
  GetDlgItemTextA(dialog, ID_TIMES, times, sizeof times);
  highlight_fields fields = {};
  fields.words = words;
  fields.colour = selection(dialog, ID_COLOUR);
  fields.flash = IsDlgButtonChecked(dialog, ID_FLASH) == BST_CHECKED;
  fields.match_on = selection(dialog, ID_MATCH);
  fields.flash_times = times;
  fields.sound_shown = sound;
  fields.sound_folder = data->sound_folder;
  fields.message = message;
  // The caller's buffer is rewritten only here, so a refused OK leaves the item as it was.
  highlight_item_build(&fields, data->item, data->size);
  return true;
}

INT_PTR CALLBACK highlight_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The dialog_data pointer arrives as the creation parameter from highlight_dialog_run and is
      // stored before any data_of call.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      dialog_data* data = reinterpret_cast<dialog_data*>(lparam);
      colour_swatch_fill(dialog, ID_COLOUR);
      // "--" reads as 0 in highlight_item_build, meaning no flash sound.
      const char* times[] = {"--", "1", "5", "10", "30", "60"};
      for (const char* t : times)
        SendDlgItemMessageA(dialog, ID_TIMES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      // The list order is the HIGHLIGHT_MESSAGE, _NICK_AND_MESSAGE, _NICK order, because the
      // selection index is stored as match_on.
      const char* matches[] = {"Message only", "Nickname and Message", "Nickname only"};
      for (const char* m : matches)
        SendDlgItemMessageA(dialog, ID_MATCH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
      SendDlgItemMessageA(dialog, ID_COLOUR, CB_SETCURSEL, 0, 0);
      SendDlgItemMessageA(dialog, ID_TIMES, CB_SETCURSEL, 0, 0);
      SendDlgItemMessageA(dialog, ID_MATCH, CB_SETCURSEL, 0, 0);
      SendDlgItemMessageA(dialog, ID_WORDS, EM_LIMITTEXT, ITEM_TEXT_MAX, 0);
      // The message limit equals an entry's flash_message size less its terminator.
      SendDlgItemMessageA(dialog, ID_MESSAGE, EM_LIMITTEXT, HIGHLIGHT_MESSAGE_MAX, 0);
      SetDlgItemTextA(dialog, ID_SOUND, NO_SOUND);
      // Defaults are set before show_item, so fields missing from an edited item keep them; a file
      // sound replaces this folder with its own.
      str_copy(data->sound_folder, waves_dir, sizeof data->sound_folder);
      if (data->item[0]) {
        SetWindowTextA(dialog, "Varn Edit Highlight");
        show_item(dialog, data);
      }
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      // The colour list is owner-drawn; its measure and draw messages go to the swatch helper.
      return colour_swatch_message(message, wparam, lparam, ID_COLOUR);
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case ID_SOUND: next_sound(dialog, data_of(dialog)); return TRUE;
        case IDOK:
          if (finish(dialog, data_of(dialog))) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case ID_HELP: {
          // The Highlight page's own key, through the help opener, which also reports a
          // missing help file.
          char key[16];
          snprintf(key, sizeof key, "%d", HELP_HIGHLIGHT_PAGE);
          help_show(key);
          return TRUE;
        }
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void highlight_item_build(const highlight_fields* fields, char* out, size_t size) {
  std::string words = fields->words ? fields->words : "";
  for (char& c : words) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  int colour = fields->colour >= 0 && fields->colour <= 16 ? fields->colour : 0;
  int match = fields->match_on >= 0 && fields->match_on <= 2 ? fields->match_on : 0;
  // strtol reads "--" or other text as 0, and "45x" as 45; values below 1 become 0, and values
  // above FLASH_TIMES_MAX are clamped to it.
  long times = fields->flash_times ? strtol(fields->flash_times, nullptr, 10) : 0;
  if (times < 1) times = 0;
  if (times > FLASH_TIMES_MAX) times = FLASH_TIMES_MAX;
  std::string sound = fields->sound_shown ? fields->sound_shown : "";
  // Sound and message are cut at their first comma, because the stored line puts the
  // comma-separated words after the message.
  sound = sound.substr(0, sound.find(','));
  // Button texts map back to stored values: No Sound to empty, Beep to "beep", and a file name to
  // the remembered folder plus the name.
  if (sound == NO_SOUND || sound.empty())
    sound = "";
  else if (sound == BEEP)
    sound = "beep";
  else
    sound = std::string(fields->sound_folder ? fields->sound_folder : "") + sound;
  std::string message = fields->message ? fields->message : "";
  message = message.substr(0, message.find(','));
  char numbers[64];
  snprintf(numbers, sizeof numbers, "%d,%d,%d,%ld,", colour, fields->flash ? 1 : 0, match, times);
  str_copy(out, (words + "\t" + numbers + sound + "," + message).c_str(), size);
}

int highlight_dialog_run(HWND owner, char* item, size_t size) {
  if (!item || size == 0) return 0;
  // sound_folder starts empty and is filled at WM_INITDIALOG.
  dialog_data data = {item, size, ""};
  INT_PTR result =
      run_dialog_param(owner, 530, highlight_dialog_proc, reinterpret_cast<LPARAM>(&data));
  // Only an OK ending returns 1; cancel, a tab-less item or any other dialog result returns 0.
  return result == 1 ? 1 : 0;
}
