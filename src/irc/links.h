// Links List: the answer to LINKS shown as a tree in the "Links List" window.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// One 364 reply: the server, the hub it is linked to and the rest ("hops info").
void links_reply_add(const char* server, const char* hub, const char* info);
// 365: shows the collected replies in the "Links List" window.
void links_window_show();
// The double click and "&Connect to server": connects to the selected line's server.
void links_window_connect(HWND window);

// The tree of collected replies ("server,hub,hops info"), each line with its depth's TABs:
// "%s (%s) %s" (server, hops, information) or "%s (%s)". Depths go with the lines.
std::vector<std::string> links_tree(const std::vector<std::string>& pending,
                                    std::vector<int>* depths);
// The server name of a shown line (the first word after the indentation, "[", "(" and "."
// around it dropped); "" when there is none.
std::string links_line_server(const char* line);
// 1 when a server name may be connected to: letters, digits, "." and "-" only.
int links_server_name_valid(const char* name);
// The display option: 1 while the tree is shown as the window's text, 0 in its list box
// (the default). links_display_apply lays the window out for it; with focus the shown part
// gets the focus when the window is the active one.
struct window_rec;
int links_display_as_text();
void links_display_apply(window_rec* rec, int focus);
// The links list's own menu command (id 1300 onward); id 0 asks for the display option.
int links_popup_command(HWND window, int id);
