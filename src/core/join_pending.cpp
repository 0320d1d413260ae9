/*
 * Keeps channel names with their join flags, each cut at its first comma and matched without
 * regard to case; join_pending_add stores or updates an entry and join_pending_take moves one
 * entry's flags into join_pending_flags.
 */
#include "core/join_pending.h"

#include <cstring>
#include <string>

line_list* join_pending_list;
int join_pending_flags;

namespace {

line_list* pending_of(const std::string& channel) {
  for (line_list* node = join_pending_list; node; node = node->next)
    if (node->text && _stricmp(node->text, channel.c_str()) == 0) return node;
  return nullptr;
}

std::string first_channel(const char* channel) {
  // For example "#a,#b" gives "#a"; a null channel gives an empty name, which add ignores.
  return channel ? std::string(channel, strcspn(channel, ",")) : std::string();
}

}  // namespace

void join_pending_take(const char* channel) {
  // Cleared first, so a channel with no entry reports 0 and not the flags of an earlier take.
  join_pending_flags = 0;
  line_list* node = pending_of(first_channel(channel));
  if (!node) return;
  join_pending_flags = static_cast<int>(node->tag);
  join_pending_list = line_list_remove(join_pending_list, node);
}

void join_pending_add(const char* channel, int flags) {
  std::string name = first_channel(channel);
  if (name.empty()) return;
  if (line_list* node = pending_of(name)) {
    node->tag = flags;
    return;
  }
  if (line_list* head = line_list_insert(join_pending_list, name.c_str(), LINE_APPEND, flags))
    join_pending_list = head;
}
