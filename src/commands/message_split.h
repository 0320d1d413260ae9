// Long messages: one IRC line holds 512 bytes with its CR LF, and the server relays a message
// to others with ":nick!user@host " in front of it. Text that would not fit one line is sent
// as several messages, cut at a blank (hard where there is none, never inside a multi-byte
// character), so that no text is lost.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Bytes of one IRC line, CR LF included.
constexpr size_t IRC_LINE_MAX = 512;
// The room kept for the user and host of the own address while the server has not told it:
// a user name of up to ten characters, "@" and a host name of up to 63.
constexpr size_t MESSAGE_ADDRESS_RESERVE = 10 + 1 + 63;
// The least text a line carries, however long its head (a longer head is the caller's
// concern: the send path cuts such a line).
constexpr size_t MESSAGE_ROOM_MIN = 16;

// The bytes of text one line `head` + text + `tail` may carry so that the line the server
// relays, ":nick!user@host " before it and CR LF after it, stays within IRC_LINE_MAX. The own
// nick and address are those of the connection (the reserve above while the address is
// unknown).
size_t message_text_room(const char* head, const char* tail);
// The same for a given relay prefix length (":nick!user@host ").
size_t message_text_room_for(size_t prefix_length, const char* head, const char* tail);


// Cuts text into pieces of at most `room` bytes: each at the last blank that fits when it
// leaves a piece of at least half the room (that blank is dropped), else hard at `room`, moved back to the start of a multi-byte character
// (a DBCS lead byte when multi-byte text is on, else a UTF-8 sequence). An empty text gives
// no piece. The pieces joined with blanks give the text again when every cut was at a blank.
std::vector<std::string> message_split(const char* text, size_t room);

// Joins names with "," into as few target lists as keep each line within IRC_LINE_MAX bytes
// when `fixed` bytes of the line go to the rest of it (command word, blanks, text, CR LF).
// A name too long for any list gets a list of its own.
std::vector<std::vector<std::string>> message_target_groups(const std::vector<std::string>& names,
                                                            size_t fixed);
// The names of a group joined with ",".
std::string message_targets_joined(const std::vector<std::string>& group);

// Sends `text` as one or more lines head + piece + tail + "\n" through server_send_line with
// the flood class `tag`; after each line, echo(piece) when echo is set (also after a line
// that was refused). Returns 1 when every line was sent or queued, 0 when one was refused
// (no further line is sent).
int message_send_split(const char* head, const char* tail, const char* text, int tag,
                       const std::function<void(const char*)>& echo);
