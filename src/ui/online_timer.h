// The online timer dialog.
#pragma once

// Frame command 113.
void online_timer_dialog_open();
