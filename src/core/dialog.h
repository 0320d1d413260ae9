// Opening of modal dialogs and their placement on screen.
#pragma once
#include <windows.h>

// The owner window of the dialog being run; cleared when the dialog ends.
extern HWND dialog_owner;
// The placement option of the Options dialog: 3 places dialogs at the cursor.
extern int dialog_place_mode;
// The message box used for "Unable to open dialog"; tests replace it.
extern int (*dialog_message_box)(HWND owner, const char* text, const char* title, UINT type);

// Set at start-up by the owner of the background pictures: after a dialog, the pictures'
// palettes are realised again. NULL: nothing to do.
extern void (*dialog_palettes_realise)();

// Runs a modal dialog: the language module's template first (except the about box, 10),
// then the program's own. Returns the dialog's result, or -1.
INT_PTR run_dialog(HWND owner, int id, DLGPROC procedure);
// The same, with a value handed to the procedure's WM_INITDIALOG.
INT_PTR run_dialog_param(HWND owner, int id, DLGPROC procedure, LPARAM param);
// Creates the controls of a dialog template again as children of target; 1 when the
// template was found and copied.
int dialog_copy_template(HWND target, int id);
// Places a dialog at WM_INITDIALOG time.
void dialog_place(HWND dialog, int mode);

// 0 not an edit field, 1 an edit field, 2 a rich-edit field (by window class name).
int edit_class_kind(const char* class_name);

// Step of a dialog placed below and to the right of its reference, from the metrics.
void dialog_cascade_offsets(int* dx, int* dy);
void dialog_cascade_offsets_from(int cx_frame, int cx_size, int cy_frame, int cy_caption,
                                 int cy_menu, int* dx, int* dy);
// Moves (never resizes) a rectangle so that it lies inside the area; a rectangle larger
// than the area keeps its top-left corner inside it.
void rect_keep_inside(RECT* rect, const RECT* area);
// Where a dialog goes: over the reference (cascaded for modes 4, 5 and 30, else centred)
// or, with at_cursor, at the cursor; then kept inside the work area.
void dialog_place_rect(const RECT* dialog, const RECT* reference, int mode, int at_cursor,
                       POINT cursor, int dx, int dy, const RECT* work, RECT* out);
// Modes that place the dialog over the active MDI child (else over the frame).
int dialog_mode_uses_active_child(int mode);
// Modes that may place the dialog at the cursor.
int dialog_mode_may_use_cursor(int mode);

// The help context of the window or dialog in front (10 for the text windows).
extern int help_context;
