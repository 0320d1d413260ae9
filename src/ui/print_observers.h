// The observers of printing that the interface keeps: URL catching, highlight, the line
// marker, logging, the switchbar activity, the beep and the message-waiting flash.
#pragma once

// Adds them to the observers of printing (core/window_text.h) in the order a print needs
// them; adding them again changes nothing. Called at start-up before the first line is
// printed.
void ui_print_observers_register();
