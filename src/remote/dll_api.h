/* The interface between Varn and the DLLs that scripts call with /dll and $dll.
 *
 * A DLL exports its procedures with the platform's standard calling convention (WINAPI)
 * under their plain names (with a .def file, or -Wl,--kill-at for 32-bit GCC builds).
 *
 *   void WINAPI LoadDll(varn_load_info* info);     optional, called once after loading
 *   int  WINAPI UnloadDll(int timeout);            optional, called before unloading:
 *        timeout 1: the DLL has been idle ten minutes; return 0 to stay loaded;
 *        timeout 0: the DLL is unloaded in any case (exit, or "/dll -u").
 *   int  WINAPI procedure(HWND frame, HWND window, char* data, char* parms,
 *                         BOOL show, BOOL nopause);
 *
 * data holds the data text on entry and parms is empty; both are VARN_DLL_BUFFER bytes and
 * the DLL may write up to VARN_DLL_BUFFER - 1 characters and a terminating zero into each.
 * show is 0 when the line runs quietly; nopause is 1 when the line runs from an event or
 * from another program. The result of a procedure:
 *   0  halt the script ($dll fails)
 *   1  go on ($dll gives an empty value)
 *   2  data holds a command line to run, parms its parameter text
 *   3  go on; $dll gives the text of data
 */
#ifndef VARN_DLL_API_H
#define VARN_DLL_API_H

#include <windows.h>

#define VARN_DLL_BUFFER 999

/* Handed to LoadDll; the fields have the compiler's natural alignment, so the window handle
 * is at offset 8 in a 64-bit program and at offset 4 in a 32-bit one. */
typedef struct varn_load_info {
  DWORD version; /* major version in the low 16 bits, minor in the high 16 bits */
  HWND window;   /* the program's main window */
  BOOL keep;     /* 1 on entry: stay loaded between calls; set 0 to be unloaded after each */
} varn_load_info;

typedef void(WINAPI* varn_load_proc)(varn_load_info* info);
typedef int(WINAPI* varn_unload_proc)(int timeout);
typedef int(WINAPI* varn_dll_proc)(HWND frame, HWND window, char* data, char* parms, BOOL show,
                                   BOOL nopause);

#endif
