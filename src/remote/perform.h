// Perform and rejoin on connect.
#pragma once

// WM_USER+62: the CONNECT event, the Perform list and the rejoins.
void perform_on_connect();
