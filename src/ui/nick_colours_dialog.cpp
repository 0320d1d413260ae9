// The Add Nick dialog (656): one nick colour rule.
#include <cstdio>
#include <cstring>

#include "core/dialog.h"
#include "core/util.h"
#include "ui/colours.h"
#include "ui/nick_colours.h"

namespace {

// Control ids of dialog 656. The five list checkboxes take 111 to 115 in the bit order of
// CNICK_IGNORE to CNICK_NOTIFY, so checkbox ID_IGNORE + n stands for bit 1 << n.
enum {
  ID_COLOUR = 101, ID_METHOD = 102, ID_MASK_ON = 103, ID_MASK = 104, ID_MODES_ON = 105,
  ID_MODES = 106, ID_LEVELS_ON = 107, ID_LEVELS = 108, ID_ANY_MODE = 109, ID_NO_MODE = 110,
  ID_IGNORE = 111,   // 111 to 115: ignore, op, voice, protect, notify
};

// The caller's buffer: on entry the rule text to show, on OK the new rule's stored text.
struct dialog_data {
  char* text;
  size_t size;
};

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The modes edit is usable only while neither any mode nor no mode is checked; those two boxes
// follow the modes switch.
void enable_edits(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, ID_MASK), checked(dialog, ID_MASK_ON));
  EnableWindow(GetDlgItem(dialog, ID_MODES), checked(dialog, ID_MODES_ON) &&
                                                 !checked(dialog, ID_ANY_MODE) &&
                                                 !checked(dialog, ID_NO_MODE));
  EnableWindow(GetDlgItem(dialog, ID_ANY_MODE), checked(dialog, ID_MODES_ON));
  EnableWindow(GetDlgItem(dialog, ID_NO_MODE), checked(dialog, ID_MODES_ON));
  EnableWindow(GetDlgItem(dialog, ID_LEVELS), checked(dialog, ID_LEVELS_ON));
}

void show_rule(HWND dialog, const char* text) {
  cnick_rec rule = {};
  cnick_parse_entry(text, &rule);
  // Combo index 0 stands for no colour and indexes 1 to 16 for colours 0 to 15, so colour 4
  // selects index 5.
  int colour = rule.colour >= 0 && rule.colour <= 15 ? rule.colour + 1 : 0;
  SendDlgItemMessageA(dialog, ID_COLOUR, CB_SETCURSEL, static_cast<WPARAM>(colour), 0);
  SendDlgItemMessageA(dialog, ID_METHOD, CB_SETCURSEL, static_cast<WPARAM>(rule.method), 0);
  check(dialog, ID_MASK_ON, rule.mask[0] != 0);
  SetDlgItemTextA(dialog, ID_MASK, rule.mask);
  // The modes switch is on when any mode condition is set, even with an empty modes text.
  check(dialog, ID_MODES_ON, rule.modes[0] || rule.any_mode || rule.no_mode);
  SetDlgItemTextA(dialog, ID_MODES, rule.modes);
  check(dialog, ID_ANY_MODE, rule.any_mode != 0);
  check(dialog, ID_NO_MODE, rule.no_mode != 0);
  check(dialog, ID_LEVELS_ON, rule.levels[0] != 0);
  SetDlgItemTextA(dialog, ID_LEVELS, rule.levels);
  for (int bit = 0; bit < 5; bit++) check(dialog, ID_IGNORE + bit, (rule.lists >> bit) & 1);
  enable_edits(dialog);
}

// The rule of the controls; 0 when it names no condition.
int rule_of(HWND dialog, cnick_rec* rule) {
  // Zeroing also clears next, and the colour and method are set below from the combo boxes.
  memset(rule, 0, sizeof *rule);
  char text[TEXT_MAX];
  auto edit = [&](int on, int id, char* out, size_t size, bool cut) {
    if (!checked(dialog, on)) return;
    GetDlgItemTextA(dialog, id, text, sizeof text);
    for (char* p = text; *p; p++)
      if (*p == ',' || (cut && *p == ' ')) *p = cut ? 0 : ' ';
    str_copy(out, text, size);
  };
  edit(ID_MASK_ON, ID_MASK, rule->mask, CNICK_TEXT_MAX + 1, true);
  edit(ID_LEVELS_ON, ID_LEVELS, rule->levels, CNICK_TEXT_MAX + 1, false);
  if (checked(dialog, ID_MODES_ON)) {
    rule->any_mode = checked(dialog, ID_ANY_MODE);
    // Any mode wins when both boxes are somehow checked, and the modes text is read only when
    // neither is.
    rule->no_mode = rule->any_mode ? 0 : checked(dialog, ID_NO_MODE);
    if (!rule->any_mode && !rule->no_mode) edit(ID_MODES_ON, ID_MODES, rule->modes, CNICK_TEXT_MAX + 1, true);
  }
  LRESULT colour = SendDlgItemMessageA(dialog, ID_COLOUR, CB_GETCURSEL, 0, 0);
  // CB_ERR (-1) and index 0 both give no colour.
  rule->colour = colour >= 1 && colour <= 16 ? static_cast<int>(colour - 1) : CNICK_NO_COLOUR;
  LRESULT method = SendDlgItemMessageA(dialog, ID_METHOD, CB_GETCURSEL, 0, 0);
  // No selection falls back to both places.
  rule->method = method >= 0 && method <= 2 ? static_cast<int>(method) : 0;
  for (int bit = 0; bit < 5; bit++)
    if (checked(dialog, ID_IGNORE + bit)) rule->lists |= 1 << bit;
  return cnick_valid(rule);
}

INT_PTR CALLBACK add_nick_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The data pointer is kept with the window because WM_COMMAND, which writes the result,
      // receives no lparam of its own.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      dialog_data* data = reinterpret_cast<dialog_data*>(lparam);
      colour_swatch_fill(dialog, ID_COLOUR);
      // The entries are added in CNICK_METHOD order, so the combo index is the method value.
      const char* methods[] = {"Message and Listbox", "Message", "Listbox"};
      for (const char* method : methods)
        SendDlgItemMessageA(dialog, ID_METHOD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(method));
      // The edits hold at most CNICK_TEXT_MAX characters, the same limit cnick_field_copy applies
      // when parsing.
      SendDlgItemMessageA(dialog, ID_MASK, EM_LIMITTEXT, CNICK_TEXT_MAX, 0);
      SendDlgItemMessageA(dialog, ID_MODES, EM_LIMITTEXT, CNICK_TEXT_MAX, 0);
      SendDlgItemMessageA(dialog, ID_LEVELS, EM_LIMITTEXT, CNICK_TEXT_MAX, 0);
      show_rule(dialog, data && data->text ? data->text : "");
      dialog_place(dialog, 30);
      return TRUE;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      return colour_swatch_message(message, wparam, lparam, ID_COLOUR);
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == ID_ANY_MODE && checked(dialog, ID_ANY_MODE)) check(dialog, ID_NO_MODE, false);
      if (id == ID_NO_MODE && checked(dialog, ID_NO_MODE)) check(dialog, ID_ANY_MODE, false);
      // Any click from the mask switch through no mode changes which edits are usable.
      if (id >= ID_MASK_ON && id <= ID_NO_MODE) enable_edits(dialog);
      if (id == IDOK) {
        cnick_rec rule;
        // A rule without any condition is refused and the dialog stays open.
        if (!rule_of(dialog, &rule)) {
          // Refused: the focus goes to the first edit, the mask, opened for typing.
          sound_beep(0);
          check(dialog, ID_MASK_ON, true);
          enable_edits(dialog);
          SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, ID_MASK)),
                       TRUE);
          return TRUE;
        }
        dialog_data* data = reinterpret_cast<dialog_data*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // The stored text is cut to the caller's size, so a short buffer can lose trailing fields.
        if (data && data->text) cnick_entry_text(&rule, data->text, data->size);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int cnick_dialog_run(HWND owner, char* text, size_t size) {
  dialog_data data = {text, size};
  // Only EndDialog(…, 1) from OK gives 1; cancel, and any other result, give 0.
  INT_PTR result = run_dialog_param(owner, 656, add_nick_proc, reinterpret_cast<LPARAM>(&data));
  return result == 1 ? 1 : 0;
}
