// The observers of printing that the interface keeps: URL catching, highlight, the line
// marker, logging, the switchbar activity, the beep and the message-waiting flash.
#pragma once

// Adds them to the observers of printing (core/window_text.h) in the order a print needs
// them; adding them again changes nothing. Called at start-up before the first line is
// printed.
void ui_print_observers_register();

// A value of print_beep (core/window_text.h) for a message whose beep option the printer
// checked: a beep when the window is not the one being looked at.
constexpr int PRINT_BEEP_MESSAGE = 3;
// Beeps given by the print observer (counted for tests).
extern int print_beeps_given;
