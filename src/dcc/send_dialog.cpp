// What the DCC Send file dialog shows and keeps of the transfers' settings: the nicks sent to
// before, the packet size and the send options.
#include "dcc/send_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "core/settings.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_options.h"
#include "ui/file_dialog.h"

// Fills the hook dialog's controls. The nick combo gets the history in list order. The packet
// combo lists five fixed sizes, but its edit text shows the current setting, which need not be one
// of them.
void dcc_send_dialog_fill(HWND hook) {
  HWND nick = GetDlgItem(hook, FILE_DIALOG_SEND_NICK);
  for (line_list* node = dcc_nick_history; node; node = node->next)
    SendMessageA(nick, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
  HWND packet = GetDlgItem(hook, FILE_DIALOG_SEND_PACKET);
  static const char* const sizes[] = {"512", "1024", "2048", "4096", "8192"};
  for (const char* size : sizes) SendMessageA(packet, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
  char text[20];
  snprintf(text, sizeof text, "%d", dcc_settings.packet_size);
  SetWindowTextA(packet, text);
  CheckDlgButton(hook, FILE_DIALOG_SEND_MINIMISE, dcc_settings.minimise_send ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hook, FILE_DIALOG_SEND_FAST, option_get(OPT_DCC_FAST_SEND) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hook, FILE_DIALOG_SEND_FILL_SPACES, dcc_settings.fill_spaces ? BST_CHECKED : BST_UNCHECKED);
}

// Only a positive number changes the packet size, clamped to 512..8192: "300" gives 512 and
// "20000" gives 8192. An empty field or "abc" makes atoi return 0, so the old size is kept. The
// three check boxes are always taken, and both settings stores are saved.
void dcc_send_dialog_store(HWND hook) {
  char packet[20] = "";
  GetDlgItemTextA(hook, FILE_DIALOG_SEND_PACKET, packet, sizeof packet);
  int size = atoi(packet);
  if (size > 0) dcc_settings.packet_size = size < 512 ? 512 : size > 8192 ? 8192 : size;
  dcc_settings.minimise_send = IsDlgButtonChecked(hook, FILE_DIALOG_SEND_MINIMISE) == BST_CHECKED;
  dcc_settings.fill_spaces = IsDlgButtonChecked(hook, FILE_DIALOG_SEND_FILL_SPACES) == BST_CHECKED;
  option_set(OPT_DCC_FAST_SEND, IsDlgButtonChecked(hook, FILE_DIALOG_SEND_FAST) == BST_CHECKED);
  dcc_settings_save();
  options_save();
}

// Pushes the nick into the history and saves the nick list at once.
void dcc_send_dialog_chosen(const char* nick) {
  dcc_nick_history_push(nick);
  dcc_nicks_save();
}
