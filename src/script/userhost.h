// USERHOST actions.
#pragma once

// Drops every pending USERHOST request (shut-down).
void userhost_cancel_all();
