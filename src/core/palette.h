// The 16-colour palette and the colour numbers of the named colour items that painting and
// printing read. The items, their storage and the Colors dialog are ui/colours.h, which
// keeps these up to date.
#pragma once
#include <windows.h>

constexpr int PALETTE_SLOTS = 20;          // 0-15 shown; 16-19 hold a copy of slot 0
constexpr int PALETTE_COLOURS = 16;
// The palette (COLORREF 0x00BBGGRR). Holds the defaults until palette_init runs.
extern COLORREF colour_palette[PALETTE_SLOTS];
// Colour numbers from text or scripts are reduced modulo this size (16).
extern int colour_palette_size;

// The palette colour of a colour number: the number modulo the palette size (negative
// numbers count from 0 too).
COLORREF colour_rgb(int index);

// ---- cached indices (mirrors of one item each, set by colour_globals_refresh)
extern int colour_background;     // "Background"
extern int colour_action;         // "Action text"
extern int colour_misc_a;         // "CTCP text"
extern int colour_misc_b;         // "Normal text"
extern int colour_notice;         // "Notice text"
extern int colour_info;           // "Info text"
extern int colour_info2;          // "Info2 text"
extern int colour_other;          // "Other text"
extern int colour_own;            // "Own text"
extern int colour_listbox_text;   // "Listbox text"
extern int colour_grayed;         // "Grayed text"
extern int colour_listbox;        // "Listbox"
extern int colour_whois;          // "Whois text"
extern int colour_nick;           // "Nick text"
extern int colour_editbox_text;   // "Editbox text"
extern int colour_editbox;        // "Editbox"
