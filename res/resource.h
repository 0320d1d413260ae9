// Resource ids shared by the resource script and the code.
#pragma once

#define IDR_BEEP_SOUND 41

// Icons of the window classes.
#define IDI_VARN 1
#define IDI_STATUS 4
#define IDI_CHANNEL 5
#define IDI_QUERY 6
#define IDI_LIST 7
#define IDI_SEND 8
#define IDI_GET 9
#define IDI_CHAT 10
#define IDI_FSERV 11
#define IDI_FINGER 12
#define IDI_URL 13
#define IDI_NOTIFY 14
#define IDI_LINKS 15
#define IDI_CUSTOM 18

// The frame menu and the accelerator tables.
#define IDR_FRAME_MENU 60
#define IDR_ACCEL_MAIN 70
#define IDR_ACCEL_EDITOR 71

// Commands of the script editor that its accelerator table sends.
#define IDC_EDITOR_FIND 4001
#define IDC_EDITOR_FIND_NEXT 4002
#define IDC_EDITOR_GOTO 4003
#define IDC_EDITOR_SAVE_ALL 4004

// Strings of the frame, start-up and shut-down.
#define IDS_FINGER_CANCELLED 755
#define IDS_DIALOG_OPEN_FAILED 1901
#define IDS_SYSTEM_ERROR 1902
#define IDS_SYSMENU_RESET 3901
#define IDS_SYSMENU_REMEMBER 3902
#define IDS_SYSMENU_FORGET 3903
#define IDS_SYSMENU_POSITION 3904
#define IDS_SYSMENU_ON_TOP 3905
#define IDS_WINSOCK_TITLE 3906
#define IDS_WINSOCK_STARTING 3907
#define IDS_EXIT_TITLE 3908
#define IDS_EXIT_QUESTION 3909
#define IDS_EXIT_CONNECTED 3910
#define IDS_EXIT_CHANNELS 3911
#define IDS_EXIT_QUERIES 3912
#define IDS_EXIT_TRANSFERS 3913
#define IDS_EXIT_MP3 3914

// Strings of the address book.
#define IDS_ABOOK_TITLE 201
#define IDS_ABOOK_REPLACE 202
#define IDS_ABOOK_UPDATE 204
#define IDS_ABOOK_ADD 205
#define IDS_ABOOK_NONE 206
#define IDS_ABOOK_NORMAL_USER 207
#define IDS_ABOOK_NOT_CONNECTED 208
#define IDS_ABOOK_REQUESTING 209
#define IDS_ABOOK_DELETE_PICTURE 212
#define IDS_ABOOK_PAGE_ADDRESS 213
#define IDS_ABOOK_PAGE_INFO 214
#define IDS_ABOOK_PAGE_NOTIFY 215
#define IDS_ABOOK_PAGE_CONTROL 216
#define IDS_ABOOK_PAGE_NICK 217
#define IDS_ABOOK_SELECT_SOUND 218
#define IDS_ABOOK_EDIT_ADDRESS 219
// The address book dialog.
#define IDD_ADDRESS_BOOK 30
