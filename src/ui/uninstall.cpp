#include "ui/uninstall.h"

int uninstall_run() { return 0; }
