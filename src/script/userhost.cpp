#include <winsock2.h>

#include "script/userhost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/util.h"
#include "irc/dns.h"
#include "irc/finger.h"
#include "irc/ial.h"
#include "irc/ignore.h"
#include "irc/server.h"
#include "script/autoop.h"
#include "script/autovoice.h"
#include "script/protect.h"
#include "script/talk_strings.h"
#include "script/user_list.h"
#include "script/user_masks.h"

userhost_action* userhost_queue;

namespace {

// The command an action came from, as its messages name it.
const char* command_of(const userhost_action* action) {
  switch (action->kind) {
    case USERHOST_GUSER: return action->flag3 ? "iuser" : "guser";
    case USERHOST_RUSER: return "ruser";
    case USERHOST_BAN:
    case USERHOST_UNBAN: return "ban";
    case USERHOST_IGNORE: return "ignore";
    case USERHOST_DNS: return "dns";
    case USERHOST_FINGER:
    case USERHOST_FINGER_HOST: return "finger";
    case USERHOST_AOP: return "aop";
    case USERHOST_AVOICE: return "avoice";
    case USERHOST_LOCALINFO: return "localinfo";
    default: return "protect";
  }
}

void report_no_such_user(const userhost_action* action) {
  char prefix[64], text[TEXT_MAX];
  snprintf(prefix, sizeof prefix, "* /%s", command_of(action));
  snprintf(text, sizeof text, string_table_get(STR_NO_SUCH_USER), prefix);
  user_lists_print(action->window, text);
}

// A reply whose address lacks its user or its host: the action is dropped, saying so.
void report_unusable(const userhost_action* action, const char* nick) {
  char text[TEXT_MAX];
  snprintf(text, sizeof text, string_table_get(STR_USERHOST_UNUSABLE), command_of(action), nick);
  user_lists_print(action->window, text);
}

void send_mode(const char* channel, const char* sign, const char* mask, int tag) {
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "MODE %s %sb %s\n", channel, sign, mask);
  server_send_line(line, tag);
}

// The own host the server reports becomes the local host: a dotted address at once, a name
// through the DNS queue.
void local_host_take(const char* host) {
  unsigned long address;
  if (server_is_dotted(host, &address)) {
    local_address_number = ntohl(address);
    str_copy(local_address_setting, host, sizeof local_address_setting);
    server_set_local_host();
  } else {
    dns_lookup_local_host(host);
  }
}

void complete(const userhost_action* a, const char* nick, const char* user_host) {
  if (a->kind == USERHOST_DNS) {
    // The host of the address; a nick the server does not know is looked up as a host name.
    const char* at = user_host ? strchr(user_host, '@') : nullptr;
    const char* name = at ? at + 1 : user_host ? user_host : nick;
    dns_request(reinterpret_cast<intptr_t>(a->window), nick, name, a->flag1,
                user_host ? DNS_KIND_USERHOST : DNS_KIND_COMMAND);
    return;
  }
  if (a->kind == USERHOST_FINGER || a->kind == USERHOST_FINGER_HOST) {
    if (!user_host) {
      finger_client.target_host[0] = 0;
      report_no_such_user(a);
      return;
    }
    const char* at = strchr(user_host, '@');
    const char* target = a->kind == USERHOST_FINGER_HOST && at ? at + 1 : user_host;
    str_copy(finger_client.target_host, target, sizeof finger_client.target_host);
    finger_start();
    return;
  }
  if (!user_host) {
    report_no_such_user(a);
    return;
  }
  std::string user(user_host, strcspn(user_host, "@"));
  const char* at = strchr(user_host, '@');
  const char* host = at ? at + 1 : "";
  char mask[TEXT_MAX];
  str_copy(mask, address_mask_make(nick, user.c_str(), host, a->mask_type), sizeof mask);
  int show = a->flag1;
  switch (a->kind) {
    case USERHOST_GUSER:
      user_list_add(a->window, a->parameter, mask, a->second, show, a->flag2,
                    a->flag3 ? "iuser" : "auser");
      break;
    case USERHOST_RUSER: user_list_remove(a->window, a->parameter, mask, show); break;
    case USERHOST_BAN:
      send_mode(a->parameter, "+", mask, a->flag4);
      if (a->flag2 > 0) {
        unban_timer_remove(a->parameter, mask);
        unban_timer_add(a->parameter, mask, a->flag2);
      }
      break;
    case USERHOST_UNBAN: send_mode(a->parameter, "-", mask, a->flag4); break;
    case USERHOST_IGNORE:
      ignore_command(a->window, a->flag2 | (show ? 0 : IGNORE_QUIET), mask, a->second, a->flag3);
      break;
    case USERHOST_AOP: autoop_command(a->window, a->flag2, mask, a->second, show); break;
    case USERHOST_AVOICE: autovoice_command(a->window, a->flag2, mask, a->second, show); break;
    case USERHOST_PROTECT: protect_command(a->window, a->flag2, mask, a->second, show); break;
    case USERHOST_LOCALINFO: local_host_take(host); break;
    default: break;
  }
}

// Takes an action out of the queue (the caller frees it).
void unlink(userhost_action* action) {
  userhost_action** link = &userhost_queue;
  while (*link && *link != action) link = &(*link)->next;
  if (*link) *link = action->next;
  action->next = nullptr;
}

// Whether a request asked for the nick: an action for its one nick, the user's own line for
// any of its words.
bool lists_nick(const userhost_action* action, const char* nick) {
  if (action->kind != USERHOST_ASKED) return _stricmp(action->nick, nick) == 0;
  size_t length = strlen(nick);
  for (const char* p = action->nick; *p;) {
    size_t n = strcspn(p, " ");
    if (n == length && _strnicmp(p, nick, n) == 0) return true;
    p += n;
    while (*p == ' ') p++;
  }
  return false;
}

// Frees a request that will not be completed; a finger waiting for its address will not
// start.
void forget(userhost_action* action) {
  if (action->kind == USERHOST_FINGER || action->kind == USERHOST_FINGER_HOST)
    finger_client.target_host[0] = 0;
  free(action);
}

}  // namespace

int userhost_queue_count() {
  int count = 0;
  for (const userhost_action* a = userhost_queue; a; a = a->next) count++;
  return count;
}

int userhost_request(const char* nick, const char* parameter, const char* second, int mask_type,
                     HWND window, int flag1, int flag2, int flag3, int flag4, int kind, int tag) {
  if (!nick || !*nick || userhost_queue_count() >= USERHOST_QUEUE_MAX) return 0;
  userhost_action* action = static_cast<userhost_action*>(calloc(1, sizeof(userhost_action)));
  if (!action) return 0;
  str_copy(action->nick, nick, sizeof action->nick);
  str_copy(action->parameter, parameter ? parameter : "", sizeof action->parameter);
  str_copy(action->second, second ? second : "", sizeof action->second);
  action->mask_type = mask_type;
  action->window = window;
  action->flag1 = flag1;
  action->flag2 = flag2;
  action->flag3 = flag3;
  action->flag4 = flag4;
  action->kind = kind;
  userhost_action** tail = &userhost_queue;
  while (*tail) tail = &(*tail)->next;
  *tail = action;
  char line[TEXT_MAX];
  snprintf(line, sizeof line, "USERHOST %s\n", action->nick);
  server_send_line(line, tag);
  return 1;
}

void userhost_note_asked(const char* nicks) {
  // The words asked, blanks between; a leading ":" of a trailing parameter is not part of a
  // nick.
  std::string words;
  for (const char* p = nicks ? nicks : ""; *p;) {
    while (*p == ' ') p++;
    if (*p == ':') p++;
    size_t n = strcspn(p, " ");
    if (!n) continue;
    if (!words.empty()) words += ' ';
    words.append(p, n);
    p += n;
  }
  if (words.empty()) return;
  if (userhost_queue_count() >= USERHOST_QUEUE_MAX * 2) {
    userhost_action* oldest = userhost_queue;
    unlink(oldest);
    forget(oldest);
  }
  userhost_action* asked = static_cast<userhost_action*>(calloc(1, sizeof(userhost_action)));
  if (!asked) return;
  str_copy(asked->nick, words.c_str(), sizeof asked->nick);
  asked->kind = USERHOST_ASKED;
  userhost_action** tail = &userhost_queue;
  while (*tail) tail = &(*tail)->next;
  *tail = asked;
}

void userhost_cancel_all() {
  while (userhost_queue) {
    userhost_action* next = userhost_queue->next;
    forget(userhost_queue);
    userhost_queue = next;
  }
}

int userhost_reply(const char* reply) {
  const char* text = reply ? reply : "";
  if (!text[strspn(text, " ")]) {
    // The server knew none of the nicks of one request: the replies come in the order of the
    // requests, so it answers the oldest.
    userhost_action* oldest = userhost_queue;
    if (!oldest) return 0;
    unlink(oldest);
    int asked = oldest->kind == USERHOST_ASKED;
    if (!asked) complete(oldest, oldest->nick, nullptr);
    free(oldest);
    return asked;
  }
  // The user's requests this reply answered: their further entries belong to them too.
  std::vector<userhost_action*> answered;
  for (const char* p = text; *p;) {
    while (*p == ' ') p++;
    size_t n = strcspn(p, " ");
    if (!n) break;
    std::string entry(p, n);
    p += n;
    size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::string nick = entry.substr(0, equals);
    if (!nick.empty() && nick.back() == '*') nick.pop_back();
    const char* user_host = entry.c_str() + equals + 1;
    if (*user_host == '+' || *user_host == '-') user_host++;
    if (nick.empty()) continue;
    // Without a user and a host on both sides of its "@" no mask can be made of it.
    const char* at = strchr(user_host, '@');
    bool usable = at && at != user_host && at[1];
    bool taken = false;
    for (const userhost_action* asked : answered)
      if (lists_nick(asked, nick.c_str())) taken = true;
    if (taken) continue;
    for (userhost_action* action = userhost_queue; action; action = action->next) {
      if (!lists_nick(action, nick.c_str())) continue;
      unlink(action);
      if (action->kind == USERHOST_ASKED) {
        answered.push_back(action);
      } else if (!usable) {
        report_unusable(action, nick.c_str());
        forget(action);
      } else {
        complete(action, nick.c_str(), user_host);
        free(action);
      }
      break;
    }
  }
  for (userhost_action* asked : answered) free(asked);
  return answered.empty() ? 0 : 1;
}
