#include "irc/chanfolder.h"

void chanfolder_open() {}
