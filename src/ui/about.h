// The about box.
#pragma once

// Set when the about box was opened by the start-up rule: the connection request follows
// when it closes.
extern int about_shown_at_startup;

// Start-up: shows the about box unless [about] "show" is "magnitude", else asks for the
// connection at once.
void about_startup_check();
// Frame command 133: the about box.
void about_dialog_run();
// The hidden button's caption after `presses` presses: "&" and the next letter of the
// hidden word; 1 in *toggle when the word is complete (the caption starts over).
void about_hidden_caption(int presses, char* out, int* toggle);
// How far the icon is lifted, in pixels, at a tick of timer 124 (100 ms each, counted from
// the opening of the dialog): a short hop every three seconds. A negative tick gives the
// highest lift.
int about_icon_offset(int tick);
