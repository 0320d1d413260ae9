// Extended server commands: EVENT, KNOCK, PROP and WHISPER.
#pragma once

struct irc_message;

void irc_on_event(irc_message* message);
void irc_on_knock(irc_message* message);
void irc_on_prop(irc_message* message);
void irc_on_whisper(irc_message* message);
