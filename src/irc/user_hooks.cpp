/*
 * Holds the single global hook table; its pointers start null.
 */
#include "irc/user_hooks.h"

irc_user_hooks_rec irc_user_hooks;
