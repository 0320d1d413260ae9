// USERHOST actions.
#pragma once

// Drops every pending USERHOST request (shut-down).
void userhost_cancel_all();

// One entry of a USERHOST reply (302): "nick[*]=+user@host", or "" for a reply that named
// nobody. Completes the first queued action for that nick.
void userhost_reply(const char* reply);
