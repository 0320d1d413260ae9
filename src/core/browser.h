// The web browser as a DDE service, as every floor that opens or asks for a page reaches it.
// The DDE client (remote/dde.cpp) is given these hooks at start-up; before that no browser
// answers.
#pragma once

#include <string>

struct browser_hooks_rec {
  int (*open)(const char* address, int new_window, int activate);
  int (*current_page)(std::string* address, std::string* title);
  void (*mail_open)(const char* address);   // the mail program opened on an address
  void (*find_default)();                   // the shell's default browser found and kept
};
extern browser_hooks_rec browser_hooks;

// Asks the web browser (the configured one, or the shell's default; one with "iexplore",
// "netscape" or "opera" in its path has a DDE service) to show an address: in a new window
// (new_window 1) or the window last used; with activate 1 its window then comes to the front.
// 1 when the browser took the address.
int browser_dde_open(const char* address, int new_window, int activate);
// The page the web browser shows: its address and title. 1 when the browser answered.
int browser_dde_current_page(std::string* address, std::string* title);
// Cuts a browser's window-information answer ("address","title",...) into the address and
// the title at the first quote-comma-quote; 0 when the answer holds no address.
int browser_page_parse(const char* answer, std::string* address, std::string* title);
