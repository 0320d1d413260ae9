/*
 * Forwards the browser requests to the hooks set at start-up, answering 0 with empty outputs while
 * a hook is unset, and splits a browser's window-information answer into an address and a title.
 */
#include "core/browser.h"

#include <cstring>

browser_hooks_rec browser_hooks;

int browser_dde_open(const char* address, int new_window, int activate) {
  return browser_hooks.open ? browser_hooks.open(address, new_window, activate) : 0;
}

int browser_dde_current_page(std::string* address, std::string* title) {
  if (browser_hooks.current_page) return browser_hooks.current_page(address, title);
  address->clear();
  title->clear();
  return 0;
}

int browser_page_parse(const char* answer, std::string* address, std::string* title) {
  address->clear();
  title->clear();
  if (!answer) return 0;
  const char* cut = strstr(answer, "\",\"");
  const char* start = answer[0] == '"' ? answer + 1 : answer;
  if (!cut || cut < start) return 0;
  address->assign(start, static_cast<size_t>(cut - start));
  const char* rest = cut + 3;
  const char* end = strchr(rest, '"');
  title->assign(rest, end ? static_cast<size_t>(end - rest) : strlen(rest));
  return !address->empty();
}
