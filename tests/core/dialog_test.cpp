// Dialog opening and placement.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/app.h"
#include "core/dialog.h"

TEST(DialogPlaceTest, CascadeOffsets) {
  int dx = 0, dy = 0;
  // frame 4, caption button 18, caption 19, menu 20
  dialog_cascade_offsets_from(4, 18, 4, 19, 20, &dx, &dy);
  EXPECT_EQ(dx, 2 * 4 + 18 + 2 + 1);
  EXPECT_EQ(dy, 4 + 19 + 20 + 4 + 2 + 1);
  // With a frame of 3, 3/2 truncates to 1: dx = 26, dy = 46.
  dialog_cascade_offsets_from(3, 18, 3, 19, 19, &dx, &dy);   // odd frames: halves truncate
  EXPECT_EQ(dx, 6 + 18 + 1 + 1);
  EXPECT_EQ(dy, 3 + 19 + 19 + 3 + 1 + 1);
}

TEST(DialogPlaceTest, KeepInsideMovesNeverResizes) {
  struct Case {
    RECT rect, area, want;
  } cases[] = {
      {{10, 10, 110, 60}, {0, 0, 800, 600}, {10, 10, 110, 60}},            // inside
      {{750, 580, 850, 630}, {0, 0, 800, 600}, {700, 550, 800, 600}},      // bottom-right
      {{-30, -20, 70, 30}, {0, 0, 800, 600}, {0, 0, 100, 50}},             // top-left
      // near the bottom-right corner of a second monitor: pulled up and left into it
      {{3800, 1000, 4100, 1200}, {1920, 0, 3840, 1040}, {3540, 840, 3840, 1040}},
      // larger than the area: its top-left corner stays inside
      {{100, 100, 1100, 800}, {0, 0, 800, 600}, {0, 0, 1000, 700}},
  };
  for (const Case& c : cases) {
    RECT r = c.rect;
    rect_keep_inside(&r, &c.area);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
}

// Modes 4, 5 and 30 cascade: the reference's top-left plus the passed 30 and 40. Modes 0 and 16
// centre the dialog: 100 + (400-200)/2 = 200 and 100 + (300-100)/2 = 200. Modes 7 and 20 with
// at_cursor start at the cursor.
TEST(DialogPlaceTest, PlacementByMode) {
  RECT dialog = {0, 0, 200, 100};
  RECT reference = {100, 100, 500, 400};
  RECT work = {0, 0, 1024, 768};
  POINT cursor = {600, 500};
  struct Case {
    int mode, at_cursor, left, top;
  } cases[] = {
      {4, 0, 100 + 30, 100 + 40},    // cascaded below and right
      {5, 0, 130, 140},
      {30, 0, 130, 140},
      {0, 0, 200, 200},              // centred over the reference
      {16, 0, 200, 200},
      {7, 1, 600, 500},              // at the cursor
      {20, 1, 600, 500},
  };
  for (const Case& c : cases) {
    RECT out;
    dialog_place_rect(&dialog, &reference, c.mode, c.at_cursor, cursor, 30, 40, &work, &out);
    EXPECT_EQ(out.left, c.left) << c.mode;
    EXPECT_EQ(out.top, c.top) << c.mode;
    EXPECT_EQ(out.right - out.left, 200);
    EXPECT_EQ(out.bottom - out.top, 100);
  }
  // The cursor near the corner: still fully visible.
  RECT out;
  POINT corner = {1020, 760};
  // At (1020, 760) a 200 by 100 dialog would run off the work area, so it is shifted until its
  // right and bottom edges meet 1024 and 768.
  dialog_place_rect(&dialog, &reference, 7, 1, corner, 30, 40, &work, &out);
  EXPECT_EQ(out.right, 1024);
  EXPECT_EQ(out.bottom, 768);
}

TEST(DialogPlaceTest, ModeGroups) {
  for (int mode = 0; mode <= 31; mode++) {
    // Modes 3, 16, 17, 18 and 30 use the active child; 7 and 18 to 24 may use the cursor, so 18 is
    // in both groups and every other mode up to 31 is in neither.
    bool child = mode == 16 || mode == 17 || mode == 30 || mode == 3 || mode == 18;
    bool cursor = mode == 7 || (mode >= 18 && mode <= 24);
    EXPECT_EQ(dialog_mode_uses_active_child(mode), child ? 1 : 0) << mode;
    EXPECT_EQ(dialog_mode_may_use_cursor(mode), cursor ? 1 : 0) << mode;
  }
}

TEST(DialogTest, EditClassKinds) {
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"edit", 1}, {"Edit", 1}, {"RICHEDIT", 2}, {"RichEdit20A", 2}, {"button", 0},
               {"editx", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(edit_class_kind(c.name), c.kind) << (c.name ? c.name : "null");
}

namespace {

int boxes_shown;
std::string box_text;

// Replaces dialog_message_box: counts each call and keeps the text, then returns IDOK without
// showing anything.
int fake_box(HWND, const char* text, const char*, UINT) {
  boxes_shown++;
  box_text = text ? text : "";
  return IDOK;
}

// Ends the dialog as soon as it starts, with 42, so run_dialog returns at once and 42 shows the
// template was found and run.
INT_PTR CALLBACK ending_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, 42);
    return TRUE;
  }
  return FALSE;
}

// Keeps the first resource with a number for a name and returns FALSE to stop the enumeration;
// names that are strings are skipped.
BOOL CALLBACK first_dialog(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  if (IS_INTRESOURCE(name)) {
    *reinterpret_cast<int*>(found) = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    return FALSE;
  }
  return TRUE;
}

// A module of the system that has dialog templates stands in for the program's resources.
class RunDialogTest : public ::testing::Test {
 protected:
  // Globals saved here are put back in TearDown so each test can point them at other modules.
  HINSTANCE saved_instance = nullptr;
  HMODULE saved_language = nullptr;
  HMODULE templates = nullptr;
  int template_id = 0;
  int (*saved_box)(HWND, const char*, const char*, UINT) = nullptr;

  void SetUp() override {
    saved_instance = app_instance;
    saved_language = language_module;
    saved_box = dialog_message_box;
    templates = LoadLibraryA("comdlg32.dll");
    ASSERT_NE(templates, nullptr);
    // Type 5 is RT_DIALOG, so template_id gets a dialog template that comdlg32 is sure to hold.
    EnumResourceNamesA(templates, MAKEINTRESOURCEA(5), first_dialog,
                       reinterpret_cast<LONG_PTR>(&template_id));
    ASSERT_NE(template_id, 0);
    dialog_message_box = fake_box;
    boxes_shown = 0;
  }
  void TearDown() override {
    app_instance = saved_instance;
    language_module = saved_language;
    dialog_message_box = saved_box;
    FreeLibrary(templates);
  }
};

}  // namespace

TEST_F(RunDialogTest, LanguageModuleWithoutTheTemplateFallsBackToTheProgram) {
  // The template is missing from the language module, so run_dialog falls back to app_instance; no
  // box is shown, and dialog_owner is null again afterwards.
  language_module = GetModuleHandleA("kernel32.dll");   // has no dialogs
  app_instance = templates;
  EXPECT_EQ(run_dialog(nullptr, template_id, ending_proc), 42);
  EXPECT_EQ(boxes_shown, 0);
  EXPECT_EQ(dialog_owner, nullptr);
}

TEST_F(RunDialogTest, LanguageModuleTemplateIsPreferred) {
  language_module = templates;
  app_instance = GetModuleHandleA("kernel32.dll");
  EXPECT_EQ(run_dialog(nullptr, template_id, ending_proc), 42);
  EXPECT_EQ(boxes_shown, 0);
}

TEST_F(RunDialogTest, MissingEverywhereShowsTheBoxAndGivesMinusOne) {
  language_module = GetModuleHandleA("kernel32.dll");
  app_instance = GetModuleHandleA("kernel32.dll");
  // 31999 is in neither module: one error box, and -1 instead of the dialog's result.
  EXPECT_EQ(run_dialog(nullptr, 31999, ending_proc), -1);
  EXPECT_EQ(boxes_shown, 1);
}

TEST_F(RunDialogTest, CopyTemplateMakesTheControlsInTheTarget) {
  language_module = nullptr;
  app_instance = templates;
  HWND target = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(target, nullptr);
  // Creates the template's controls as children of target and returns 1; an id that is absent
  // gives 0.
  EXPECT_EQ(dialog_copy_template(target, template_id), 1);
  int children = 0;
  for (HWND child = GetWindow(target, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children++;
  EXPECT_GT(children, 0);
  EXPECT_EQ(dialog_copy_template(target, 31999), 0);
  DestroyWindow(target);
}
