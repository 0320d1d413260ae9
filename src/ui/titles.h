// The frame's title and the Status window's title.
#pragma once

// Sets the frame's title: "Varn32" and the title text, codes stripped. buffer and work hold
// TEXT_MAX bytes of the caller's.
void main_title_set(char* buffer, char* work);
// Sets the Status window's title: "Status" while not connected, else "Status: " and the own
// nick (show_nick 1) or text 606, the network and the away mark.
void status_title_set(int show_nick);
