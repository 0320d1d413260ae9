// The Options dialog.
#pragma once

// Set before frame command 103: the dialog opens on its connect page.
extern int options_connect_page;
// Opens the dialog; placement is the dialog placement mode.
void options_dialog_open(int placement);
// 1 while the dialog is open.
int options_dialog_is_open();

// The global display setting of a kind of channel event (the kinds of window_rec's
// event_display): 0 the channel window, 1 the Status window, other values hide.
int options_event_display(int kind);
