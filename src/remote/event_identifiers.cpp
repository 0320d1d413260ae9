// The identifiers of the event being run: they read the event frame.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/util.h"
#include "core/window_rec.h"
#include "dcc/chat.h"
#include "dcc/get.h"
#include "dcc/send.h"
#include "irc/dns.h"
#include "remote/agent.h"
#include "remote/events.h"
#include "remote/script_dialog.h"
#include "remote/shell.h"
#include "remote/sockets.h"
#include "script/id_state.h"
#include "script/identifier.h"

namespace {

// Results of id_event_context.
enum { ID_NONE = 0, ID_VALUE = 1, ID_UNKNOWN = 2, ID_FAILED = -1 };

// Copies a non-empty text into out, cut at TEXT_MAX, and reports ID_VALUE. A null or empty text
// leaves out empty and reports ID_NONE, so an identifier with nothing to give returns no value
// rather than an empty one.
int value(char* out, const char* text) {
  if (!text || !text[0]) {
    out[0] = 0;
    return ID_NONE;
  }
  str_copy(out, text, TEXT_MAX);
  return ID_VALUE;
}

// Boolean identifiers answer with the script words "$true" or "$false" and never with an empty
// value.
int truth(char* out, int flag) { return value(out, flag ? "$true" : "$false"); }

// The host of the sender: the user@host after its "@".
const char* site_of(const event_frame_rec* frame) {
  if (!frame->user_host_pointer) return nullptr;
  const char* at = strchr(frame->user_host_pointer, '@');
  return at ? at + 1 : nullptr;
}

// The DCC chat of the event while it still exists (it may close while the commands run).
const dcc_chat_rec* frame_chat(const event_frame_rec* frame) {
  // Validity is checked again on every read, because the chat pointer kept in the frame can
  // outlive the chat itself.
  return frame->dcc_chat && dcc_chat_is_valid(frame->dcc_chat) ? frame->dcc_chat : nullptr;
}

// The DNS request of the event while it is still queued (it is freed once answered).
const dns_request_rec* frame_lookup(const event_frame_rec* frame) {
  // The frame keeps only the request's number, so looking it up again gives NULL once the request
  // has left the queue.
  return frame->lookup ? dns_request_find(frame->lookup) : nullptr;
}

// Of a DNS request: the looked-up text and the result, the one that is an address (want 1)
// or the one that is a host name (want 0).
const char* lookup_part(const dns_request_rec* r, int want) {
  // Whichever of the looked-up text and the result is an address is the address side, and the
  // other is the host side. An empty result gives NULL for the side it would have filled.
  int name_is_address = address_class(r->name) != 0;
  int result_is_address = r->result[0] && address_class(r->result) != 0;
  if (want) return name_is_address ? r->name : result_is_address ? r->result : nullptr;
  if (!name_is_address) return r->name;
  return r->result[0] && !result_is_address ? r->result : nullptr;
}

// A window handle counts only while a window record still owns it.
const window_rec* frame_window(const event_frame_rec* frame) {
  return frame->window ? window_find_by_hwnd(frame->window) : nullptr;
}

// Tries three sources in order. A live DCC chat gives its window's script name, or "=" plus its
// nick. A frame with no server line gives its window's name, with chat and file-server queries
// shown as "=" plus the last word of that name. Otherwise the target word of the server line is
// used, status sign included.
int target_of(event_frame_rec* frame, char* out) {
  if (const dcc_chat_rec* chat = frame_chat(frame)) {
    // The chat's window name as scripts write it.
    const window_rec* rec = chat->window ? window_find_by_hwnd(chat->window) : nullptr;
    char text[TEXT_MAX];
    if (rec)
      id_window_script_name(rec, text, sizeof text);
    else
      snprintf(text, sizeof text, "=%s", chat->nick);
    return value(out, text);
  }
  if (!frame->message) {
    const window_rec* rec = frame_window(frame);
    if (!rec) return ID_NONE;
    if (rec->type == WINDOW_QUERY && (rec->subtype == QUERY_CHAT || rec->subtype == QUERY_FSERV)) {
      // The last blank-separated word of the window name counts as the peer, so a window named "x
      // y" gives "=y".
      const char* last = strrchr(rec->name, ' ');
      char text[TEXT_MAX];
      snprintf(text, sizeof text, "=%s", last ? last + 1 : rec->name);
      return value(out, text);
    }
    return value(out, rec->name);
  }
  char text[TEXT_MAX];
  event_message_target(frame, text, sizeof text);
  return value(out, text);
}

// A channel already set in the frame comes first. Without one, a frame with a window gives that
// window's name, or the nick once the window is gone, and a frame without a window has no channel.
int chan_of(const event_frame_rec* frame, char* out) {
  if (frame->channel[0]) return value(out, frame->channel);
  if (!frame->window) return ID_NONE;
  const window_rec* rec = frame_window(frame);
  return value(out, rec ? rec->name : frame->nick);
}

}  // namespace

// Answers one "$name" identifier from the frame. The first letter picks a case, so only a few
// names are compared, and every comparison ignores case. ID_UNKNOWN means the name is not handled
// here or an argument is missing; ID_NONE means it is handled but has no value now.
int event_engine_context(const char* name, char* out, event_frame_rec* frame) {
  if (!frame || !name || name[0] != '$' || !out) return ID_UNKNOWN;
  out[0] = 0;
  const char* n = name + 1;
  // Compares the whole name after "$", so "$nicks" does not match "nick".
  auto is = [&](const char* word) { return !_stricmp(n, word); };
  const char* uh = frame->user_host_pointer;
  switch (tolower((unsigned char)n[0])) {
    case 'a':
      if (is("address")) {
        // The peer of the event's DCC send, chat or get, each while it still exists.
        if (frame->dcc_send && dcc_send_is_valid(frame->dcc_send))
          return value(out, frame->dcc_send->address);
        if (const dcc_chat_rec* chat = frame_chat(frame)) return value(out, chat->address);
        if (frame->dcc_get && dcc_get_is_valid(frame->dcc_get))
          return value(out, frame->dcc_get->address);
        // Without a DCC peer, a DNS event gives the address side of its lookup, and any other
        // event gives the sender's user@host.
        if (const dns_request_rec* r = frame_lookup(frame)) return value(out, lookup_part(r, 1));
        return value(out, uh);
      }
      if (is("agentname")) {
        const char* agent = agent_event_name();
        return agent ? value(out, agent) : ID_NONE;
      }
      break;
    case 'b':
      if (is("banmask")) return value(out, frame->second_party);
      if (is("bnick")) {
        // Takes the nick part of a "nick!user@host" mask, but only when it holds no wildcard. For
        // example, "joe!*@*" gives "joe", while "*!*@h" gives nothing.
        const char* bang = strchr(frame->second_party, '!');
        if (!bang) return ID_NONE;
        char nick[EVENT_NICK_SIZE];
        size_t length = (size_t)(bang - frame->second_party);
        memcpy(nick, frame->second_party, length);
        nick[length] = 0;
        if (strchr(nick, '*') || strchr(nick, '?')) return ID_NONE;
        return value(out, nick);
      }
      break;
    case 'c':
      if (is("chan")) return chan_of(frame, out);
      // Every name beginning with "cd" is taken here and answered with the current folder of a DCC
      // chat that is serving files.
      if (!_strnicmp(n, "cd", 2)) {
        const dcc_chat_rec* chat = frame_chat(frame);
        return chat && chat->serving ? value(out, chat->current) : ID_NONE;
      }
      if (is("clevel")) return value(out, frame->clevel);
      break;
    case 'd':
      if (is("dname") || is("devent") || is("did"))
        return script_dialog_event_value(name, frame->dialog, out, TEXT_MAX) ? ID_VALUE : ID_NONE;
      break;
    case 'e':
      if (is("event")) {
        // Lines run from a ctcp line report "ctcp". Otherwise the result is the first word of the
        // raised name in lower case, so "RAWMODE" gives "rawmode".
        if (frame->ctcp_line) return value(out, "ctcp");
        char text[EVENT_NAME_SIZE];
        str_copy(text, frame->name, sizeof text);
        char* blank = strchr(text, ' ');
        if (blank) *blank = 0;
        for (char* p = text; *p; p++) *p = (char)tolower((unsigned char)*p);
        return value(out, text);
      }
      break;
    case 'f':
      if (is("filename")) return value(out, frame->filename);
      if (is("fulladdress")) {
        if (!uh) return ID_NONE;
        // Built as nick!user@host, and only when the sender's user@host is known.
        char text[TEXT_MAX];
        snprintf(text, sizeof text, "%s!%s", frame->nick, uh);
        return value(out, text);
      }
      break;
    case 'h':
      if (is("halted")) return truth(out, frame->halted);
      if (is("hnick")) return value(out, frame->second_party);
      if (is("hotline")) return value(out, frame->filename);
      break;
    case 'i':
      if (is("iaddress")) {
        const dns_request_rec* r = frame_lookup(frame);
        return r ? value(out, lookup_part(r, 1)) : ID_NONE;
      }
      break;
    case 'k':
      // All three key identifiers need the event's window to still exist. $keychar also gives
      // nothing for a key that has no character.
      if (is("keychar") || is("keyrpt") || is("keyval")) {
        if (!frame_window(frame)) return ID_NONE;
        char text[16];
        if (is("keyrpt")) return truth(out, frame->key_repeat);
        if (is("keyval")) {
          snprintf(text, sizeof text, "%d", frame->key_code);
          return value(out, text);
        }
        if (!frame->key_char) return ID_NONE;
        snprintf(text, sizeof text, "%c", frame->key_char);
        return value(out, text);
      }
      if (is("knick")) return value(out, frame->second_party);
      break;
    case 'm':
      if (is("maddress")) return value(out, frame->matched_mask);
      if (is("matchkey")) return value(out, frame->matchkey);
      // A single change counts as both first and last, through MODE_POSITION_ONLY.
      if (is("modefirst"))
        return truth(out, frame->mode_position == MODE_POSITION_FIRST ||
                              frame->mode_position == MODE_POSITION_ONLY);
      if (is("modelast"))
        return truth(out, frame->mode_position == MODE_POSITION_LAST ||
                              frame->mode_position == MODE_POSITION_ONLY);
      break;
    case 'n':
      if (is("naddress")) {
        const dns_request_rec* r = frame_lookup(frame);
        return r ? value(out, lookup_part(r, 0)) : ID_NONE;
      }
      if (is("newnick")) return value(out, frame->second_party);
      if (is("nick")) return value(out, frame->nick);
      if (is("numeric")) {
        // numeric stays -1 in every frame except a raw event named by digits.
        if (frame->numeric < 0) return ID_NONE;
        char text[16];
        snprintf(text, sizeof text, "%d", frame->numeric);
        return value(out, text);
      }
      break;
    case 'o':
      if (is("opnick")) return value(out, frame->second_party);
      break;
    case 'r':
      if (is("raddress")) {
        const dns_request_rec* r = frame_lookup(frame);
        return r ? value(out, r->result) : ID_NONE;
      }
      break;
    case 's':
      if (is("site")) return value(out, site_of(frame));
      // The socket code answers these three names through a local buffer; its failure gives no
      // value.
      if (is("sockbr") || is("sockerr") || is("sockname")) {
        char text[TEXT_MAX];
        return sock_event_value(name, frame->socket, text, sizeof text) ? value(out, text) : ID_NONE;
      }
      break;
    case 't':
      if (is("target")) return target_of(frame, out);
      break;
    case 'u':
      if (is("ulevel")) return value(out, frame->ulevel);
      break;
    case 'v':
      if (is("vnick")) return value(out, frame->second_party);
      break;
    case 'w':
      // Formed as "*!*@" plus the site, so site "b.c" gives "*!*@b.c".
      if (is("wildsite")) {
        const char* site = site_of(frame);
        if (!site) return ID_NONE;
        char text[TEXT_MAX];
        snprintf(text, sizeof text, "*!*@%s", site);
        return value(out, text);
      }
      break;
  }
  // Reached both by names whose first letter has no case and by unknown names that share a first
  // letter with known ones.
  return ID_UNKNOWN;
}
