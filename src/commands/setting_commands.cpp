/*
 * Implements commands that switch or set one stored setting and report its state. setting_form_a
 * keeps the current value when the word is neither on nor off; setting_form_b turns any word
 * except on into off. option_switch and request_switch set option fields, save the options and
 * print a state text. state_print takes the OFF text from id + 1, so each ON text must be directly
 * followed by its OFF text in the string table. The remaining handlers keep their own state: the
 * debug log flag, perform_enabled, the identity strings and the DCC server options.
 */
#include "commands/setting_commands.h"

#include <climits>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/command_common.h"
#include "commands/window_commands.h"
#include "core/app.h"
#include "core/settings.h"
#include "core/window_text.h"
#include "dcc/dcc_server.h"
#include "irc/server.h"
#include "remote/perform.h"
#include "script/command.h"
#include "ui/colours.h"

// A missing word, or one such as "maybe", returns value unchanged.
int setting_form_a(const char* word, int value) {
  if (word && word_is_on(word)) return 1;
  if (word && word_is_off(word)) return 0;
  return value;
}

// Only a missing word keeps value; "/debug x" gives 0.
int setting_form_b(const char* word, int value) {
  if (!word) return value;
  return word_is_on(word) ? 1 : 0;
}

namespace {

// Prints the ON text (id) or the OFF text (id + 1) of a switch when the show flag is set.
void state_print(HWND window, int show, int id, int on) {
  if (!show) return;
  char text[TEXT_MAX];
  command_info_print(window, string_table_get(on ? id : id + 1, text));
}

// A form (a) switch kept in the options: set, saved and reported.
int option_switch(HWND window, char** argv, int show, int field, int id) {
  // The options are saved only when the value actually changes.
  int value = setting_form_a(argv[1], option_get(field) ? 1 : 0);
  if (value != (option_get(field) ? 1 : 0)) {
    option_set(field, value);
    options_save();
  }
  state_print(window, show, id, value);
  return 1;
}

// /creq and /sreq: [+m|-m] [ask|auto|ignore] in any order.
int request_switch(HWND window, char** argv, int show, int mode_field, int minimise_field, int id) {
  int mode = option_get(mode_field);
  int minimise = option_get(minimise_field);
  // Unknown words are ignored, and a later word overrides an earlier one: "+m -m" leaves minimise
  // at 0.
  for (int i = 1; argv[i]; i++) {
    const char* word = argv_word(argv[i]);
    if (_stricmp(word, "+m") == 0) minimise = 1;
    else if (_stricmp(word, "-m") == 0) minimise = 0;
    else if (_stricmp(word, "ask") == 0) mode = 0;
    else if (_stricmp(word, "auto") == 0) mode = 1;
    else if (_stricmp(word, "ignore") == 0) mode = 2;
  }
  // A stored mode outside 0 to 2 is reset to ask.
  if (mode < 0 || mode > 2) mode = 0;
  option_set(mode_field, mode);
  option_set(minimise_field, minimise);
  options_save();
  if (show) {
    char text[TEXT_MAX];
    // The ask, auto and ignore texts sit at id, id + 1 and id + 2.
    command_info_print(window, string_table_get(id + mode, text));
  }
  return 1;
}

}  // namespace

int cmd_ajinvite(HWND window, char** argv, int show) {
  return option_switch(window, argv, show, OPT_AUTOJOIN_INVITE, STR_AJINVITE_ON);
}

int cmd_ebeeps(HWND window, char** argv, int show) {
  return option_switch(window, argv, show, OPT_EVENT_BEEPS, STR_EBEEPS_ON);
}

int cmd_fsend(HWND window, char** argv, char*, int show) {
  return option_switch(window, argv, show, OPT_DCC_FAST_SEND, STR_FSEND_ON);
}

int cmd_debug(char** argv) {
  // on is a reference, so the assignment below changes server_connection itself.
  int& on = server_connection.debug_log;
  int value = setting_form_b(argv[1], on ? 1 : 0);
  // The log is closed before the flag is cleared, and only when it was on.
  if (!value && on) debug_log_close();
  on = value;
  // The handler is given no window: the state goes to the Status window.
  state_print(status_window, 1, STR_DEBUG_ON, on);
  return 1;
}

int cmd_pdcc(HWND window, char** argv, int show) {
  long amount = option_get(OPT_DCC_PUMP);
  if (argv[1]) {
    const char* word = argv_word(argv[1]);
    // on means PDCC_MAX; other numbers are clamped, so -5 gives 0. A word that is none of these
    // leaves the amount unchanged.
    if (word_is_on(word)) amount = PDCC_MAX;
    else if (word_is_off(word)) amount = 0;
    else if (is_integer(word) && !command_number(argv[0], word, LONG_MIN, LONG_MAX, &amount)) return 0;
  }
  if (amount < 0) amount = 0;
  if (amount > PDCC_MAX) amount = PDCC_MAX;
  if (amount != option_get(OPT_DCC_PUMP)) {
    option_set(OPT_DCC_PUMP, static_cast<int>(amount));
    options_save();
  }
  // Any amount other than zero is reported as on.
  state_print(window, show, STR_PDCC_ON, amount != 0);
  return 1;
}

int cmd_perform(HWND window, char** argv, char*, int show) {
  int value = setting_form_a(argv[1], perform_enabled ? 1 : 0);
  if (value != perform_enabled) {
    perform_enabled = value;
    option_set(OPT_PERFORM, perform_enabled);
    options_save();
  }
  state_print(window, show, STR_PERFORM_ON, perform_enabled);
  return 1;
}

int cmd_creq(HWND window, char** argv, char*, int show) {
  return request_switch(window, argv, show, OPT_DCC_CHAT_REQUEST, OPT_DCC_CHAT_MINIMISE, STR_CREQ_ASK);
}

int cmd_sreq(HWND window, char** argv, char*, int show) {
  return request_switch(window, argv, show, OPT_DCC_SEND_REQUEST, OPT_DCC_SEND_MINIMISE, STR_SREQ_ASK);
}

int cmd_username(HWND window, char** argv, char* a, int show, int code) {
  a[0] = 0;
  if (argv[1]) argv_join(1, a, argv, COMMAND_BUFFER_CLEARED);
  const char* text = argv_word(a);
  char message[TEXT_MAX + 64];
  char format[TEXT_MAX];
  // For code 1 a given address replaces the stored one, which is then printed when show is set.
  if (code == 1) {
    if (text[0]) {
      str_copy(identity_email, text, sizeof identity_email);
      ini_write("varn", "email", identity_email, ini_path);
    }
    std::snprintf(message, sizeof message, string_table_get(STR_EMAILADDR, format), identity_email);
    if (show) command_info_print(window, message);
    return 1;
  }
  // /fullname stores the text given and prints nothing.
  if (_stricmp(argv[0], "fullname") == 0) {
    if (text[0]) {
      str_copy(identity_full_name, text, sizeof identity_full_name);
      ini_write("varn", "user", identity_full_name, ini_path);
    }
    return 1;
  }
  // The user name is the part of the e-mail address before its "@", the first word given.
  char user[TEXT_MAX];
  // The first word given replaces the part before '@' and keeps the domain: "bob" with "a@h" gives
  // "bob@h". An address without '@' becomes just "bob".
  str_copy(user, text, sizeof user);
  str_first_word(user);
  const char* at = std::strchr(identity_email, '@');
  if (user[0]) {
    char email[TEXT_MAX];
    std::snprintf(email, sizeof email, "%s%s", user, at ? at : "");
    str_copy(identity_email, email, sizeof identity_email);
    ini_write("varn", "email", identity_email, ini_path);
    // at is found again because identity_email has just been rewritten.
    at = std::strchr(identity_email, '@');
  }
  // The printed user name is the part before '@', cut to fit user.
  size_t length = at ? static_cast<size_t>(at - identity_email) : std::strlen(identity_email);
  if (length >= sizeof user) length = sizeof user - 1;
  std::memcpy(user, identity_email, length);
  user[length] = 0;
  std::snprintf(message, sizeof message, string_table_get(STR_USERNAME, format), user);
  if (show) command_info_print(window, message);
  return 1;
}

// /dccserver [on|off] [+|-scf] [port]: "+" and "-" with the letters s (send), c (chat) and f
// (file server) switch the services; a number is the port. Switching on or off, or a new
// port while listening, starts the listener again. The state printed is the listener's:
// when it cannot listen it is off.
int cmd_dccserver(HWND window, char** argv, char*, int show) {
  // The words change copies; the globals are updated only after every word has been read, so a
  // rejected port leaves everything unchanged.
  int enabled = dcc_server_enabled;
  dcc_server_options_rec options = dcc_server_options;
  int switched = 0;
  for (int i = 1; argv[i]; i++) {
    const char* word = argv_word(argv[i]);
    if (word_is_on(word)) {
      enabled = 1;
      switched = 1;
    } else if (word_is_off(word)) {
      enabled = 0;
      switched = 1;
    } else if ((word[0] == '+' || word[0] == '-') && word[1] && !isdigit(static_cast<unsigned char>(word[1]))) {
      int value = word[0] == '+';
      for (const char* p = word + 1; *p; p++) {
        char letter = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        if (letter == 's') options.send = value;
        else if (letter == 'c') options.chat = value;
        else if (letter == 'f') options.fserve = value;
      }
    } else if (is_integer(word)) {
      long port = 0;
      // A port outside 1 to 65535 ends the command with 0.
      if (!command_number(argv[0], word, 1, 65535, &port)) return 0;
      options.port = static_cast<int>(port);
    }
  }
  // The listener restarts on on or off, or on a port change while listening; service letters alone
  // do not restart it.
  int restart = switched || (dcc_server_listening() && options.port != dcc_server_options.port);
  dcc_server_options = options;
  dcc_server_enabled = enabled;
  if (restart) {
    dcc_server_listen(enabled);
    // When listening fails, enabled is cleared so that the saved state is off.
    if (enabled && !dcc_server_listening()) dcc_server_enabled = 0;
  }
  dcc_server_settings_save();
  if (!show) return 1;
  char text[TEXT_MAX];
  if (!dcc_server_listening()) {
    command_info_print(window, string_table_get(STR_DCCSERVER_OFF, text));
    return 1;
  }
  char format[TEXT_MAX];
  std::snprintf(text, sizeof text, string_table_get(STR_DCCSERVER_ON, format), options.port);
  size_t length = std::strlen(text);
  // Each enabled service adds its name after a comma, and a closing parenthesis ends the text.
  std::snprintf(text + length, sizeof text - length, "%s%s%s)", options.send ? ",Send" : "",
                options.chat ? ",Chat" : "", options.fserve ? ",Fserve" : "");
  command_info_print(window, text);
  return 1;
}

// The DDE server comes with its own feature: it reports itself through script_error and
// fails until then.
