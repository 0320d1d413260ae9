// DDE server and client.
#pragma once

// Start-up: reads the settings and starts the DDE server.
void dde_server_start();
// Timer 123: runs the next queued DDE request.
void dde_request_timer();
// Writes the DDE settings.
void dde_settings_save();
// Frees the string handles and uninitialises DDE (after the message loop).
void dde_shutdown();

// One second of the DDE client: its idle counter; the conversation ends at 0.
void dde_client_tick();
