#include "remote/perform.h"

void perform_on_connect() {}
