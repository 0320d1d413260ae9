// COM objects of the scripts: after a call, $com(name,label) gives back the value of the
// argument of that label only when it was passed by reference.
#include <winsock2.h>
#include <objbase.h>

#include <string>

#include "script_fixture.h"
#include "script/identifier.h"

namespace {

class ComLabels : public ScriptFixture {
 protected:
  bool initialised = false;

  void SetUp() override {
    ScriptFixture::SetUp();
    // Both S_OK and S_FALSE count as success here, and each of them needs its own CoUninitialize;
    // a failed call must not be balanced, so TearDown checks this flag.
    initialised = SUCCEEDED(CoInitialize(nullptr));
  }
  void TearDown() override {
    // The object is closed while COM is still initialised, before CoUninitialize runs.
    run("/comclose d");
    if (initialised) CoUninitialize();
    ScriptFixture::TearDown();
  }
  void run(const char* line) {
    command_run_line(status, line, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  }
  // The text is copied into a TEXT_MAX buffer, evaluated in place, and read back from that same
  // buffer, so a longer result is held to that size.
  std::string eval(const std::string& text) {
    char value[TEXT_MAX];
    str_copy(value, text.c_str(), sizeof value);
    identifier_evaluate_text(status, value, sizeof value, nullptr, nullptr);
    return value;
  }
};

TEST_F(ComLabels, OnlyAnArgumentPassedByReferenceIsReadBackByItsLabel) {
  run("/comopen d Scripting.Dictionary");
  ASSERT_EQ("0", eval("$comerr")) << "the dictionary object could not be made";
  // The Add call returns 1 once it has stored the key k1 with the value one.
  ASSERT_EQ("1", eval("$com(d,Add,1,bstr,k1,bstr,one)"));
  struct row {
    const char* call;
    const char* label;
    const char* value;
  } rows[] = {
      {"$com(d,Item,2,bstr plain,k1)", "plain", ""},
      {"$com(d,Item,2,bstr* ref,k1)", "ref", "k1"},
      {"$com(d,Item,2,variant bstr var,k1)", "var", "k1"},
  };
  // Each row passes k1 in a different way. All three calls return "one", but only the by-reference
  // and variant arguments hand "k1" back under their label.
  for (const row& r : rows) {
    EXPECT_EQ("1", eval(r.call)) << r.call;
    EXPECT_EQ("one", eval("$com(d).result")) << r.call;
    EXPECT_EQ(r.value, eval(std::string("$com(d,") + r.label + ")")) << r.call;
  }
}

}  // namespace
