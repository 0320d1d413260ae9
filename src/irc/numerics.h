// Numeric replies of the server.
#pragma once

struct irc_message;

void irc_on_numeric(irc_message* message);
