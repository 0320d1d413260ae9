// $input and $?: questions put to the user through the program's input dialog.
#pragma once
#include <windows.h>

#include <cstddef>

// The input dialog, set by its owner at start-up: (owner, prompt, style, title, default reply,
// reply out, its size) -> 1 OK or Yes, 2 the "No" of three buttons, 0 Cancel or No. While
// it is NULL the identifiers report that they are not available.
extern int (*identifier_input_dialog)(HWND owner, const char* prompt, int style,
                                      const char* title, const char* reply, char* out,
                                      size_t size);

// The value of $input for the dialog's result: the typed text for a form with a reply field
// (empty when cancelled), else "$yes"/"$no" for the yes/no form, "$yes"/"$no"/"$cancel" for
// three buttons, "$ok" for the OK-only form and "$ok"/"$cancel" for OK and Cancel.
void input_answer_text(int style, int result, const char* reply, char* out, size_t size);

// The parts of a "$?" word: "$?=prompt", "$?*=prompt" (hidden reply) or "$?!=prompt" (a yes
// or no question); surrounding double quotes of the prompt are removed. The style is the input
// dialog's (1 a reply field, 3 hidden, 8 yes/no). 0 when the word is not of that form.
int input_prompt_parse(const char* word, int* style, char* prompt, size_t size);
