// The MODE handler.
#pragma once

struct irc_message;

void irc_on_mode(irc_message* message);
