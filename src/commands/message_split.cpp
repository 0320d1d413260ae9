#include "commands/message_split.h"

#include <windows.h>

#include <cstring>

#include "core/util.h"
#include "irc/server.h"

size_t message_text_room_for(size_t prefix_length, const char* head, const char* tail) {
  size_t used = prefix_length + std::strlen(head ? head : "") + std::strlen(tail ? tail : "") + 2;
  if (used + MESSAGE_ROOM_MIN >= IRC_LINE_MAX) return MESSAGE_ROOM_MIN;
  return IRC_LINE_MAX - used;
}

size_t message_text_room(const char* head, const char* tail) {
  const char* address = server_own_address();
  size_t address_length = address && *address ? std::strlen(address) : MESSAGE_ADDRESS_RESERVE;
  // ":" nick "!" user@host " "
  size_t prefix = 1 + std::strlen(server_own_nick()) + 1 + address_length + 1;
  return message_text_room_for(prefix, head, tail);
}

std::vector<std::string> message_split(const char* text, size_t room) {
  std::vector<std::string> pieces;
  if (!text) return pieces;
  if (room < 1) room = 1;
  size_t length = std::strlen(text);
  size_t at = 0;
  while (at < length) {
    const char* rest = text + at;
    size_t left = length - at;
    if (left <= room) {
      pieces.emplace_back(rest, left);
      break;
    }
    // The last blank that leaves a piece of at most `room` bytes, when it lies in the
    // second half of the room: a blank further back would leave a scrap of a message, and a
    // long word is cut hard instead.
    size_t blank = room;
    size_t nearest = room - room / 2;
    while (blank > nearest && rest[blank] != ' ') blank--;
    if (blank > 0 && rest[blank] == ' ') {
      pieces.emplace_back(rest, blank);
      at += blank + 1;
      continue;
    }
    size_t cut = text_character_start(rest, room);
    if (cut == 0) cut = room;   // one character wider than the room: sent whole
    pieces.emplace_back(rest, cut);
    at += cut;
  }
  return pieces;
}

std::vector<std::vector<std::string>> message_target_groups(const std::vector<std::string>& names,
                                                            size_t fixed) {
  std::vector<std::vector<std::string>> groups;
  size_t length = 0;
  for (const std::string& name : names) {
    size_t added = groups.empty() || groups.back().empty() ? name.size() : 1 + name.size();
    if (groups.empty() || (!groups.back().empty() && fixed + length + added > IRC_LINE_MAX)) {
      groups.emplace_back();
      length = 0;
      added = name.size();
    }
    groups.back().push_back(name);
    length += added;
  }
  return groups;
}

std::string message_targets_joined(const std::vector<std::string>& group) {
  std::string out;
  for (const std::string& name : group) out += (out.empty() ? "" : ",") + name;
  return out;
}

int message_send_split(const char* head, const char* tail, const char* text, int tag,
                       const std::function<void(const char*)>& echo) {
  if (!head) head = "";
  if (!tail) tail = "";
  for (const std::string& piece : message_split(text, message_text_room(head, tail))) {
    std::string line = std::string(head) + piece + tail + "\n";
    int sent = server_send_line(line.c_str(), tag);
    // The echo shows what was said even when the server was not there to take it.
    if (echo) echo(piece.c_str());
    if (!sent) return 0;
  }
  return 1;
}
