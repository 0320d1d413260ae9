// Download folders: the folder rules of received files.
#pragma once

// Reads [extensions] at start-up.
void dcc_folder_rules_load();

// Sets the default folder rules (late start-up).
void dcc_folder_rules_default();
