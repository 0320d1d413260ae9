// DCC options pages and dialogs.
#pragma once

// Reads the DCC nick history ([dccnicks]) at start-up.
void dcc_nicks_load();
