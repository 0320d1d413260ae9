/*
 * Installs the interpreter's tables in one call: the built-in commands, then the two line
 * fallbacks as hooks, then the built-in identifiers.
 */
#include "app/tables.h"

#include "app/identifier_table.h"
#include "commands/command_table.h"
#include "commands/passthrough.h"
#include "commands/text_line.h"
#include "script/command_names.h"
#include "script/identifier_names.h"

void tables_install() {
  command_builtins_install(command_table, command_table_size);
  command_passthrough = cmd_server_passthrough;
  command_plain_text = text_line_send;
  identifier_table_install(identifier_table, identifier_table_size);
}
