// Connection state helpers of the commands.
#pragma once

// 1 when connected to a server; with mode 1 a 0 result also prints
// "*** Not connected to server" in the Status window.
int server_is_connected(int mode);

// Starts connecting: retry 1 continues the attempts of a retry, 0 starts with the
// configured server.
void server_connect_begin(int retry);
// Ends the connection or cancels the attempt.
void server_close_connection();
