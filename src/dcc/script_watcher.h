// Script-file watcher thread.
#pragma once

// Stops the watcher thread (shut-down).
void script_watch_stop();
// WM_SCRIPT_CHANGED: a watched script file changed; offers the reload.
void script_changed_check();

// Starts the watcher again when it has stopped and should run.
void script_watch_check();
