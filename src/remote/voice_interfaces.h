/* The voice-command recogniser's interfaces, as this program calls them: the recogniser
   (register the application with its notification sink, create a command menu), its
   attributes (enabled, awake, engine mode), a command menu (set the phrases, activate,
   deactivate), the notification sink the program implements, and the enumerator of the
   recognition engine modes. Plain C vtables, so that C and C++ code share them. */
#pragma once
#include <windows.h>
#include <objbase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The application and menu a command menu belongs to. */
typedef struct vcmd_name {
  WCHAR application[32];
  WCHAR state[32];
} vcmd_name;

/* The language of a menu (id and dialect). */
typedef struct vcmd_language {
  LANGID language_id;
  WCHAR dialect[64];
} vcmd_language;

/* A block of data handed to the recogniser. */
typedef struct vcmd_data {
  void* data;
  DWORD size;
} vcmd_data;

/* One recognition engine mode. */
typedef struct vcmd_mode_info {
  GUID engine_id;
  WCHAR manufacturer[262];
  WCHAR product[262];
  GUID mode_id;
  WCHAR mode_name[262];
} vcmd_mode_info;

typedef struct IVCmdMenu IVCmdMenu;
typedef struct IVCmdMenuVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IVCmdMenu*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(IVCmdMenu*);
  ULONG(STDMETHODCALLTYPE* Release)(IVCmdMenu*);
  /* Starts listening for the menu's commands while the window is active. */
  HRESULT(STDMETHODCALLTYPE* Activate)(IVCmdMenu*, HWND window, DWORD flags);
  HRESULT(STDMETHODCALLTYPE* Deactivate)(IVCmdMenu*);
  HRESULT(STDMETHODCALLTYPE* TrainMenuDlg)(IVCmdMenu*, HWND owner, const WCHAR* title);
  HRESULT(STDMETHODCALLTYPE* Num)(IVCmdMenu*, DWORD* count);
  HRESULT(STDMETHODCALLTYPE* Get)(IVCmdMenu*, DWORD first, DWORD count, DWORD flags,
                                  vcmd_data* out, DWORD* got);
  /* Replaces the menu's commands: data holds the phrases as one wide text, "\r\n" between
     two phrases, each phrase one command. */
  HRESULT(STDMETHODCALLTYPE* Set)(IVCmdMenu*, DWORD first, DWORD count, vcmd_data data,
                                  DWORD flags);
  HRESULT(STDMETHODCALLTYPE* Add)(IVCmdMenu*, DWORD count, vcmd_data data, DWORD* first);
  HRESULT(STDMETHODCALLTYPE* Remove)(IVCmdMenu*, DWORD first, DWORD count, DWORD flags);
} IVCmdMenuVtbl;
struct IVCmdMenu { const IVCmdMenuVtbl* lpVtbl; };

typedef struct IVoiceCmd IVoiceCmd;
typedef struct IVoiceCmdVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IVoiceCmd*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(IVoiceCmd*);
  ULONG(STDMETHODCALLTYPE* Release)(IVoiceCmd*);
  /* Registers the application (site) with its notification sink. */
  HRESULT(STDMETHODCALLTYPE* Register)(IVoiceCmd*, const WCHAR* site, IUnknown* sink,
                                       GUID sink_interface, DWORD flags, void* site_info);
  HRESULT(STDMETHODCALLTYPE* MenuEnum)(IVoiceCmd*, DWORD flags, const WCHAR* application,
                                       const WCHAR* state, void** enumerator);
  HRESULT(STDMETHODCALLTYPE* MenuCreate)(IVoiceCmd*, const vcmd_name* name,
                                         const vcmd_language* language, DWORD flags,
                                         IVCmdMenu** menu);
  HRESULT(STDMETHODCALLTYPE* MenuDelete)(IVoiceCmd*, const vcmd_name* name);
  HRESULT(STDMETHODCALLTYPE* CmdMimic)(IVoiceCmd*, const vcmd_name* name, const WCHAR* command);
} IVoiceCmdVtbl;
struct IVoiceCmd { const IVoiceCmdVtbl* lpVtbl; };

typedef struct IVCmdAttributes IVCmdAttributes;
typedef struct IVCmdAttributesVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IVCmdAttributes*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(IVCmdAttributes*);
  ULONG(STDMETHODCALLTYPE* Release)(IVCmdAttributes*);
  HRESULT(STDMETHODCALLTYPE* AutoGainEnableGet)(IVCmdAttributes*, DWORD*);
  HRESULT(STDMETHODCALLTYPE* AutoGainEnableSet)(IVCmdAttributes*, DWORD);
  HRESULT(STDMETHODCALLTYPE* AwakeStateGet)(IVCmdAttributes*, DWORD* awake);
  HRESULT(STDMETHODCALLTYPE* AwakeStateSet)(IVCmdAttributes*, DWORD awake);
  HRESULT(STDMETHODCALLTYPE* DeviceGet)(IVCmdAttributes*, DWORD*);
  HRESULT(STDMETHODCALLTYPE* DeviceSet)(IVCmdAttributes*, DWORD);
  HRESULT(STDMETHODCALLTYPE* EnabledGet)(IVCmdAttributes*, DWORD* enabled);
  HRESULT(STDMETHODCALLTYPE* EnabledSet)(IVCmdAttributes*, DWORD enabled);
  HRESULT(STDMETHODCALLTYPE* MicrophoneGet)(IVCmdAttributes*, WCHAR*, DWORD, DWORD*);
  HRESULT(STDMETHODCALLTYPE* MicrophoneSet)(IVCmdAttributes*, const WCHAR*);
  HRESULT(STDMETHODCALLTYPE* SpeakerGet)(IVCmdAttributes*, WCHAR*, DWORD, DWORD*);
  HRESULT(STDMETHODCALLTYPE* SpeakerSet)(IVCmdAttributes*, const WCHAR*);
  HRESULT(STDMETHODCALLTYPE* SRModeGet)(IVCmdAttributes*, GUID* mode);
  HRESULT(STDMETHODCALLTYPE* SRModeSet)(IVCmdAttributes*, GUID mode);
  HRESULT(STDMETHODCALLTYPE* ThresholdGet)(IVCmdAttributes*, DWORD*);
  HRESULT(STDMETHODCALLTYPE* ThresholdSet)(IVCmdAttributes*, DWORD);
} IVCmdAttributesVtbl;
struct IVCmdAttributes { const IVCmdAttributesVtbl* lpVtbl; };

/* The notification sink: twelve slots; CommandRecognize carries the recognised command. */
typedef struct IVCmdNotifySink IVCmdNotifySink;
typedef struct IVCmdNotifySinkVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IVCmdNotifySink*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(IVCmdNotifySink*);
  ULONG(STDMETHODCALLTYPE* Release)(IVCmdNotifySink*);
  HRESULT(STDMETHODCALLTYPE* CommandRecognize)(IVCmdNotifySink*, DWORD id, const vcmd_name* name,
                                               DWORD flags, DWORD action_size, void* action,
                                               DWORD list_count, const WCHAR* list_values,
                                               const WCHAR* command);
  HRESULT(STDMETHODCALLTYPE* CommandOther)(IVCmdNotifySink*, const vcmd_name* name,
                                           const WCHAR* command);
  HRESULT(STDMETHODCALLTYPE* CommandStart)(IVCmdNotifySink*);
  HRESULT(STDMETHODCALLTYPE* MenuActivate)(IVCmdNotifySink*, const vcmd_name* name, BOOL active);
  HRESULT(STDMETHODCALLTYPE* UtteranceBegin)(IVCmdNotifySink*);
  HRESULT(STDMETHODCALLTYPE* UtteranceEnd)(IVCmdNotifySink*);
  HRESULT(STDMETHODCALLTYPE* VUMeter)(IVCmdNotifySink*, WORD level);
  HRESULT(STDMETHODCALLTYPE* AttribChanged)(IVCmdNotifySink*, DWORD attribute);
  HRESULT(STDMETHODCALLTYPE* Interference)(IVCmdNotifySink*, DWORD kind);
} IVCmdNotifySinkVtbl;
struct IVCmdNotifySink { const IVCmdNotifySinkVtbl* lpVtbl; };

/* The enumerator of the recognition engine modes. */
typedef struct ISREnum ISREnum;
typedef struct ISREnumVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ISREnum*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(ISREnum*);
  ULONG(STDMETHODCALLTYPE* Release)(ISREnum*);
  /* One mode description at a time; S_FALSE once there is none left. */
  HRESULT(STDMETHODCALLTYPE* Next)(ISREnum*, ULONG count, vcmd_mode_info* out, ULONG* fetched);
  HRESULT(STDMETHODCALLTYPE* Skip)(ISREnum*, ULONG count);
  HRESULT(STDMETHODCALLTYPE* Reset)(ISREnum*);
} ISREnumVtbl;
struct ISREnum { const ISREnumVtbl* lpVtbl; };

/* The class and interface ids. */
static const GUID VCMD_CLSID_VCMD =
    {0x6D40D820, 0x0BA7, 0x11CE, {0xA1, 0x66, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0x5C}};
static const GUID VCMD_CLSID_SRENUMERATOR =
    {0xE02D16C0, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
static const GUID VCMD_IID_VOICECMD =
    {0xE0AE8A07, 0x8B3C, 0x4D71, {0x9A, 0x1F, 0x31, 0x6C, 0x2B, 0x55, 0x10, 0x01}};
static const GUID VCMD_IID_ATTRIBUTES =
    {0xE0AE8A07, 0x8B3C, 0x4D71, {0x9A, 0x1F, 0x31, 0x6C, 0x2B, 0x55, 0x10, 0x02}};
static const GUID VCMD_IID_MENU =
    {0xE0AE8A07, 0x8B3C, 0x4D71, {0x9A, 0x1F, 0x31, 0x6C, 0x2B, 0x55, 0x10, 0x03}};
static const GUID VCMD_IID_NOTIFY_SINK =
    {0xE0AE8A07, 0x8B3C, 0x4D71, {0x9A, 0x1F, 0x31, 0x6C, 0x2B, 0x55, 0x10, 0x04}};
static const GUID VCMD_IID_SRENUM =
    {0xE0AE8A07, 0x8B3C, 0x4D71, {0x9A, 0x1F, 0x31, 0x6C, 0x2B, 0x55, 0x10, 0x05}};

#ifdef __cplusplus
}
#endif
