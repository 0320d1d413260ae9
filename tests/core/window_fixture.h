// Fixtures of the window tests: a private settings file, record bookkeeping, and a small
// MDI frame whose child classes use the program's child window procedure.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/app.h"
#include "core/ids.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/window_rec.h"
#include "ui/child_window.h"
#include "ui/window.h"

namespace window_fixture {

// Records handed out and released, to prove each is released exactly once.
inline std::set<void*>& live_records() {
  static std::set<void*> records;
  return records;
}
inline int& double_releases() {
  static int count = 0;
  return count;
}
inline int& fail_allocations() {
  static int fail = 0;
  return fail;
}
inline void* tracking_alloc(size_t count, size_t size) {
  if (fail_allocations()) return nullptr;
  void* p = calloc(count, size);
  if (p) live_records().insert(p);
  return p;
}
inline void tracking_release(void* p) {
  if (!live_records().erase(p)) double_releases()++;
  free(p);
}

inline LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefFrameProcA(window, mdi_client, message, wparam, lparam);
}

inline void register_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA frame = {};
  frame.lpfnWndProc = frame_proc;
  frame.hInstance = GetModuleHandleA(nullptr);
  frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
  frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  frame.lpszClassName = "VarnTestFrame";
  RegisterClassA(&frame);
  const char* children[] = {"status", "channel", "query", "list",  "chat",   "fserv", "finger",
                            "url",    "notify",  "links", "custom", "send",  "get"};
  for (const char* name : children) {
    WNDCLASSA child = {};
    child.style = CS_DBLCLKS;
    child.lpfnWndProc = mdi_child_proc;
    child.hInstance = GetModuleHandleA(nullptr);
    child.hCursor = LoadCursor(nullptr, IDC_ARROW);
    child.lpszClassName = name;
    RegisterClassA(&child);
  }
}

}  // namespace window_fixture

// A private settings file: ini_path points at a fresh file in a temporary folder.
class IniFixture : public ::testing::Test {
 protected:
  char saved_ini_path[MAX_PATH];
  char reserved[MAX_PATH] = "";
  std::string ini;

  void SetUp() override {
    memcpy(saved_ini_path, ini_path, MAX_PATH);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The reserved temporary file stays until the end of the test, so that no test running
    // at the same time is given the same name; the settings file is that name and ".ini".
    GetTempFileNameA(folder, "vw", 0, reserved);
    ini = std::string(reserved) + ".ini";
    DeleteFileA(ini.c_str());
    str_copy(ini_path, ini.c_str(), MAX_PATH);
  }
  void TearDown() override {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    DeleteFileA(ini.c_str());
    DeleteFileA(reserved);
    memcpy(ini_path, saved_ini_path, MAX_PATH);
  }

  std::string ini_get(const char* section, const char* key) {
    char value[TEXT_MAX];
    GetPrivateProfileStringA(section, key, "", value, sizeof value, ini.c_str());
    return value;
  }
  void ini_set(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, ini.c_str());
  }
};

// Records made through tracking allocators; window_list empty before and after.
class RecordFixture : public IniFixture {
 protected:
  void SetUp() override {
    IniFixture::SetUp();
    ASSERT_EQ(window_list, nullptr);
    window_fixture::live_records().clear();
    window_fixture::double_releases() = 0;
    window_fixture::fail_allocations() = 0;
    window_rec_alloc = window_fixture::tracking_alloc;
    window_rec_release = window_fixture::tracking_release;
  }
  void TearDown() override {
    window_rec_free_all();
    EXPECT_EQ(window_fixture::double_releases(), 0);
    EXPECT_TRUE(window_fixture::live_records().empty());
    window_rec_alloc = calloc;
    window_rec_release = free;
    IniFixture::TearDown();
  }
};

// A hidden frame with an MDI client, as main_window and mdi_client.
class MdiFixture : public RecordFixture {
 protected:
  HINSTANCE saved_instance = nullptr;

  void SetUp() override {
    RecordFixture::SetUp();
    window_fixture::register_classes();
    saved_instance = app_instance;
    app_instance = GetModuleHandleA(nullptr);
    main_window = CreateWindowExA(0, "VarnTestFrame", "Varn test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  0, 0, 800, 600, nullptr, nullptr, app_instance, nullptr);
    const char* display = getenv("DISPLAY");
    ASSERT_NE(main_window, nullptr) << "no frame: error " << GetLastError() << ", DISPLAY "
                                    << (display ? display : "(not set)");
    CLIENTCREATESTRUCT client = {};
    client.idFirstChild = 800;
    mdi_client = CreateWindowExA(0, "mdiclient", nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL |
                                     MDIS_ALLCHILDSTYLES,
                                 0, 0, 780, 540, main_window, nullptr, app_instance, &client);
    ASSERT_NE(mdi_client, nullptr);
    // The frame stays hidden: hiding a mapped top-level window makes the X driver wait.
    closing = 0;
  }
  void TearDown() override {
    closing = 1;   // the Status window may go now
    window_close_all();
    pump();
    if (main_window) DestroyWindow(main_window);
    main_window = nullptr;
    // Arrangements posted to the frame and not yet handled went with it: the next frame
    // must be arranged again.
    for (int command : {CMD_TILE, CMD_CASCADE, CMD_ARRANGE}) arrangement_done(command);
    mdi_client = nullptr;
    status_window = nullptr;
    active_window = nullptr;
    closing = 0;
    app_instance = saved_instance;
    RecordFixture::TearDown();
  }

  static void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  static int record_count() {
    int count = 0;
    for (window_rec* rec = window_list; rec; rec = rec->next) count++;
    return count;
  }
};
