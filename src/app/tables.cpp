#include "app/tables.h"

#include "commands/command_table.h"
#include "commands/passthrough.h"
#include "commands/text_line.h"
#include "script/command_table.h"

void tables_install() {
  command_builtins_install(command_table, command_table_size);
  command_passthrough = cmd_server_passthrough;
  command_plain_text = text_line_send;
}
