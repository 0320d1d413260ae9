// The test program starts as the program does: every hook of the floors below is set to its
// owner before any test runs.
#include "app/hooks.h"

#include <gtest/gtest.h>

#include "core/speech_hooks.h"
#include "core/app.h"
#include "core/browser.h"
#include "core/connect_request.h"
#include "core/dialog.h"
#include "core/layout.h"
#include "core/line_list.h"
#include "core/script_events.h"
#include "core/window_text.h"
#include "commands/ctcp.h"
#include "commands/message_commands.h"
#include "commands/window_commands.h"
#include "dcc/small_dialogs.h"
#include "irc/messages.h"
#include "irc/parser.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "remote/play.h"
#include "script/timer.h"
#include "script/userhost.h"
#include "ui/window.h"

namespace {

// Runs app_hooks_install while this file's namespace-scope variables are initialised. The comma
// operator discards the call's result, so the constant is always true. The test below asserts it,
// which ties the test to that initialisation having happened.
const bool hooks_installed = (app_hooks_install(), true);
// The window system's server seams as the installation left them, read before any test puts
// fakes of its own in their place.
struct server_seams {
  // Same signatures as window_server_connected, window_server_send and window_server_parse, so the
  // three pointers can be copied in one aggregate.
  int (*connected)(int mode);
  int (*send)(const char* text, int tag);
  void (*parse)(const char* line);
};
// Defined after hooks_installed, and within one file namespace-scope variables are initialised in
// the order they are written, so this copy holds what the installation set. Tests such as TickTest
// later put is_connected and record_send in the live variables, which is why the test compares
// this copy instead.
const server_seams seams_installed = {window_server_connected, window_server_send,
                                      window_server_parse};

// Hooks whose owner function is not named in this file are only checked to be set; the rest must
// hold exactly the named owner.
TEST(AppHooks, EveryHookHasItsOwner) {
  ASSERT_TRUE(hooks_installed);
  EXPECT_NE(app_hooks.message_pump_dispatch, nullptr);
  EXPECT_NE(app_hooks.connect_request, nullptr);
  EXPECT_NE(app_hooks.activation_update, nullptr);
  EXPECT_NE(app_hooks.shared_memory_command, nullptr);
  EXPECT_NE(script_event_hooks.trigger, nullptr);
  EXPECT_NE(script_event_hooks.frame_halt, nullptr);
  EXPECT_NE(script_event_hooks.event_context, nullptr);
  EXPECT_NE(script_event_hooks.user_level_of, nullptr);
  EXPECT_NE(script_event_hooks.user_line_match, nullptr);
  EXPECT_NE(agent_speech_hooks.event_field, nullptr);
  EXPECT_NE(agent_speech_hooks.event_enabled, nullptr);
  EXPECT_NE(agent_speech_hooks.window_speaks, nullptr);
  EXPECT_NE(agent_speech_hooks.speak_event, nullptr);
  EXPECT_NE(agent_speech_hooks.speak_window_event, nullptr);
  EXPECT_NE(agent_speech_hooks.speak_group_event, nullptr);
  EXPECT_NE(agent_speech_hooks.speak_mode, nullptr);
  EXPECT_NE(connection_hooks.begin, nullptr);
  EXPECT_NE(connection_hooks.to_target, nullptr);
  EXPECT_EQ(seams_installed.connected, server_is_connected);
  EXPECT_EQ(seams_installed.send, server_send_line);
  EXPECT_EQ(seams_installed.parse, irc_parse_server_line);
  EXPECT_EQ(messages_ctcp_request, ctcp_incoming);
  EXPECT_EQ(server_close_hooks.play_stop, play_stop_server);
  EXPECT_EQ(server_close_hooks.userhost_cancel, userhost_cancel_all);
  EXPECT_EQ(server_close_hooks.timers_stop, timer_stop);
  EXPECT_EQ(server_close_hooks.failure_prompt, server_error_prompt);
  EXPECT_EQ(play_senders.notice, cmd_notice);
  EXPECT_EQ(play_senders.msg, cmd_msg);
  EXPECT_EQ(play_senders.echo, cmd_echo);
  EXPECT_NE(browser_hooks.open, nullptr);
  EXPECT_NE(browser_hooks.current_page, nullptr);
  EXPECT_NE(dialog_palettes_realise, nullptr);
  EXPECT_NE(window_pos_ontop_set, nullptr);
  EXPECT_NE(window_paint_layers.whole, nullptr);
  EXPECT_NE(window_paint_layers.background, nullptr);
  EXPECT_NE(window_paint_layers.marker, nullptr);
  EXPECT_NE(window_paint_layers.marked_text, nullptr);
  // The line list's prefix symbols are expected to equal the server features' ones as the
  // installation left them.
  EXPECT_EQ(line_list_prefix_symbols, server_features.prefix_symbols);
}

}  // namespace
