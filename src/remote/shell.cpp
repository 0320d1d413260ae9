#include "remote/shell.h"

char browser_path[MAX_PATH];
char mail_program_path[MAX_PATH];

void mail_program_default(char*) {}

int shell_register() { return 0; }
