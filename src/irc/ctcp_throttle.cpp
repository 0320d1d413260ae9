/*
 * Keeps a list of recent automatic CTCP replies, so that a kind is refused while any entry of that
 * kind still has a count above 0, and an address is refused while its entry of that kind lives;
 * the tick ages the entries and removes them.
 */
#include "irc/ctcp_throttle.h"

#include <string.h>

line_list* ctcp_throttle_list;

int ctcp_throttle_check(const char* address, int kind) {
  if (!address || !*address) return 1;
  for (line_list* node = ctcp_throttle_list; node; node = node->next) {
    if (node->w3 != kind) continue;
    // Any entry of this kind with a count left blocks every address, not only its own.
    if (node->w2 > 0) return 0;
    if (node->text && _stricmp(node->text, address) == 0) return 0;
  }
  line_list* head = line_list_prepend(ctcp_throttle_list, address, 0, CTCP_THROTTLE_LIFETIME);
  if (head) {
    ctcp_throttle_list = head;
    head->w2 = CTCP_THROTTLE_COUNT;
    head->w3 = kind;
  }
  return 1;
}

void ctcp_throttle_free() {
  line_list_free(ctcp_throttle_list);
  ctcp_throttle_list = nullptr;
}

// CTCP throttle: the count (w2) falls while above 0; the entry goes when its lifetime (tag)
// runs out.
void ctcp_throttle_tick() {
  line_list* node = ctcp_throttle_list;
  while (node) {
    // next is read before the node can be removed, so the walk goes on from it.
    line_list* next = node->next;
    if (node->w2 > 0) node->w2--;
    node->tag--;
    if (node->tag <= 0) ctcp_throttle_list = line_list_remove(ctcp_throttle_list, node);
    node = next;
  }
}
