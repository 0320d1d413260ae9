#include "remote/shell.h"

char browser_path[MAX_PATH];
char mail_program_path[MAX_PATH];

void mail_program_default(char*) {}

int shell_register() { return 0; }

int address_class(const char* text) {
  int dots = 0, digits = 0, wild = 0;
  for (const char* p = text ? text : ""; *p; p++) {
    if (*p == '.')
      dots++;
    else if (*p >= '0' && *p <= '9')
      digits++;
    else if (*p == '*' || *p == '?')
      wild = 1;
    else
      return 0;
  }
  if (!wild) return dots == 3 && digits ? 1 : 0;
  return digits ? 1 : 2;
}
