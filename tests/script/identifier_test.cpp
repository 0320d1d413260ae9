// The identifier evaluator: its word passes (brackets, $+, parameters, variables, literal
// marks, conditions), the parameter splitter, errors, aliases as identifiers and
// identifier_evaluate_text.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/script_events.h"
#include "core/settings.h"
#include "core/util.h"
#include "irc/server.h"
#include "irc/server_features.h"
#include "dcc/dcc_common.h"
#include "dcc/dcc_server.h"
#include "remote/editbox_input.h"
#include "remote/events.h"
#include "remote/play.h"
#include "remote/script_files.h"
#include "script/alias.h"
#include "script/command.h"
#include "script/eval_fixture.h"
#include "script/identifier.h"
#include "script/variables.h"
#include "ui/popup_menu.h"

namespace {

// Each test starts from these variables. %l exists both as a global and as a local, so the order
// in which the passes look them up shows in the output.
class IdentifierTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    set("%x", "foo");
    set("%foo", "bar");
    set("%zero", "0");
    set("%code", "$me");
    set("%spaced", "one two");
    set("%l", "loc", true);
    // The WordPasses row for %l expects this local's text rather than the global's, so locals are
    // looked up first.
    set_local("%l", "local");
  }
  // A nonzero condition evaluates the line as a condition, which is the only place the ! word is
  // turned into a value.
  evaluated eval(const char* text, int condition = 0) { return evaluate(text, condition); }
};

struct pass_case {
  const char* line;
  const char* expected;
};

TEST_F(IdentifierTest, WordPasses) {
  // The fixture's parameters are a, b and c. $0 gives their count, 3. $3-9 stops at the last one,
  // c. $2-1, whose end comes before its start, gives nothing. $4 alone is empty, but words that
  // are not only a parameter, such as [$4] and $1x, stay as written.
  const pass_case cases[] = {
      // parameters
      {"echo $1", "echo a"},
      {"echo $2-", "echo b c"},
      {"echo $1-2", "echo a b"},
      {"echo $3-9", "echo c"},
      {"echo [$4]", "echo [$4]"},
      {"echo $4 end", "echo  end"},
      {"echo $2-1", "echo "},
      {"echo $0", "echo 3"},
      {"echo $1x", "echo $1x"},
      {"echo #$1", "echo #a"},
      // variables: locals first, unknown ones empty, "%" alone stays
      {"echo %x %l %none", "echo foo local "},
      {"echo 5 % 2", "echo 5 % 2"},
      {"echo %code", "echo $me"},
      // $+ joins values, and never evaluates the joined text again
      {"echo a $+ b", "echo ab"},
      {"echo %x $+ $1 $+ !", "echo fooa!"},
      {"echo % $+ x", "echo %x"},
      {"echo %code $+ s", "echo $mes"},
      {"$+ a", "a"},
      {"echo a $+", "echo a"},
      {"echo $+ a", "echoa"},
      {"echo a $+ $+ b", "echo ab"},
      // brackets evaluate their inside first, then once more with the line
      {"echo [ % $+ x ]", "echo foo"},
      {"echo [ % $+ [ %x ] ]", "echo bar"},
      {"echo [[ a ]]", "echo [ a ]"},
      {"echo [ %spaced ]", "echo one two"},
      {"echo [ unclosed", "echo [ unclosed"},
      // braces standing alone go, other words stay literal
      {"{ echo x }", "echo x"},
      {"echo $", "echo $"},
      {"echo $unknown.prop text", "echo $unknown.prop text"},
      // built-in values answered by the evaluator
      {"echo $true $false $null. $yes", "echo $true $false  $yes"},
      {"echo $cr$lf", "echo $cr$lf"},
      // parameters of identifiers are evaluated before the identifier
      {"echo $var(%x,0)", "echo 1"},
      {"echo $var( $+ x,1).value", "echo foo"},
      {"echo $var(x,0):", "echo 1:"},
      {"echo $var(*o*,0)", "echo 3"},
      {"echo $var(l,1).local $var(x,1).local", "echo $true $false"},
      {"echo $var(% $+ $1,0)", "echo 0"},
  };
  // Every row must succeed, and the error text is printed beside the failing line.
  for (const pass_case& c : cases) {
    evaluated e = eval(c.line);
    EXPECT_EQ(e.result, 1) << c.line << " error: " << e.error;
    EXPECT_EQ(e.text, c.expected) << c.line;
  }
}

// Word lists freed through identifier_words_free leave their nodes and text blocks to the
// next lists cut: each word still holds its own text, whether the one before in that block
// was longer or shorter, and values longer than the block grow out of it.
TEST_F(IdentifierTest, KeptWordsHoldTheirOwnTexts) {
  // A 400-character variable and 300-character words stand next to one-letter values, so a reused
  // block meets texts both far longer and far shorter than what it held before.
  const std::string L(400, 'L'), Z(300, 'z');
  set("%kept_s", "s");
  set("%kept_l", L);
  struct row {
    std::string line, joined;
  };
  const std::vector<row> rows = {
      {"a %kept_l b", "a " + L + " b"},
      {"%kept_s %kept_s %kept_s", "s s s"},
      {"%kept_l $+ %kept_s", L + "s"},
      {"x", "x"},
      {"%kept_s $+ %kept_l", "s" + L},
      {Z + " %kept_s " + Z, Z + " s " + Z},
      {"one   two    three", "one two three"},
      {"%kept_s $+ %kept_s $+ %kept_s $+ %kept_l $+ %kept_s", "sss" + L + "s"},
  };
  // These lines use no parameters. The run reads its array through param_pointers.data(), which
  // here holds only null pointers.
  param_pointers.assign(1, nullptr);
  param_pointers.push_back(nullptr);
  // There are three rounds, and the middle one goes in reverse order, so each line is cut into
  // nodes and blocks freed by a different earlier line.
  for (int round = 0; round < 3; round++) {
    for (size_t k = 0; k < rows.size(); k++) {
      const row& r = rows[round == 1 ? rows.size() - 1 - k : k];
      int failed = 0;
      line_list* words = identifier_words_make(r.line.c_str(), &failed);
      ASSERT_NE(words, nullptr) << r.line;
      // As cut: the words of the line, the blank mark on all but the first.
      std::string cut;
      // w8 marks a word that had blanks before it, and the rebuilt line puts one blank there.
      for (line_list* w = words; w; w = w->next) cut += (w->w8 ? " " : "") + std::string(w->text);
      // The expected cut keeps a blank only when the next character is not a blank, so each run of
      // blanks shrinks to one: "one   two    three" gives "one two three".
      std::string collapsed;
      for (size_t i = 0; i < r.line.size(); i++)
        if (r.line[i] != ' ' || (i + 1 < r.line.size() && r.line[i + 1] != ' ')) collapsed += r.line[i];
      EXPECT_EQ(cut, collapsed) << r.line;
      // The first node's prev names the last node, which must end the list.
      EXPECT_EQ(words->prev->next, nullptr) << r.line;
      // The fixture's buffers l, a and b serve as the result and the two work areas of the run.
      identifier_run run = {};
      run.words = words;
      run.result = l;
      run.work_a = a;
      run.work_b = b;
      run.params = param_pointers.data();
      run.locals = locals;
      run.show = 1;
      int result;
      // The evaluator returns -1 while it has more to do, so it is called again until it returns 0
      // or 1.
      while ((result = identifier_evaluator(&run)) == -1) {
      }
      EXPECT_EQ(result, 1) << r.line;
      char out[IDENTIFIER_BUFFER_SIZE];
      identifier_words_join(run.words, out, sizeof out);
      EXPECT_EQ(out, r.joined) << r.line;
      // Freeing here is what hands these nodes and blocks on to the next line's cut.
      identifier_words_free(run.words);
    }
  }
}

TEST_F(IdentifierTest, StarIsMarkedForTheExecutor) {
  // $* is not expanded here. It stays behind a `~ mark and sets star, leaving it to the executor.
  evaluated e = eval("echo $* x");
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.text, "echo `~$* x");
  EXPECT_EQ(e.star, 1);
}

TEST_F(IdentifierTest, NegationInConditionsOnly) {
  // Traced from the rows: an empty value gives $true, and $true and $false swap. %zero's 0 gives 1
  // and $0's 3 gives 0, while text such as foo gives nothing. A bare ! or a ! before plain text
  // stays.
  const pass_case cases[] = {
      {"!%none", "$true"}, {"!%zero", "1"},     {"!%x", ""},          {"!$true", "$false"},
      {"!$false", "$true"}, {"!$0", "0"},       {"!", "!"},           {"!x", "!x"},
  };
  for (const pass_case& c : cases) {
    evaluated e = eval(c.line, 1);
    EXPECT_EQ(e.result, 1) << c.line;
    EXPECT_EQ(e.text, c.expected) << c.line;
  }
  // Outside a condition the whole word stays as written, the variable in it included.
  EXPECT_EQ(eval("echo !%none").text, "echo !%none");
}

TEST_F(IdentifierTest, Errors) {
  struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"echo $com(a,b)", "* No such Com 'a' open"},
      {"echo $var(%x", "* Evaluation error: $var"},
      {"echo $dll(a,b,c)", "* $dll: unable to open 'a'"},
  };
  // A failure returns 0 and leaves its message in error. A $var call without its closing
  // parenthesis is reported as an evaluation error of $var.
  for (auto& c : cases) {
    evaluated e = eval(c.line);
    EXPECT_EQ(e.result, 0) << c.line;
    EXPECT_EQ(e.error, c.error) << c.line;
  }
}

TEST_F(IdentifierTest, JoinOverTheLimitIsStringTooLong) {
  std::string half(500, 'x');
  var_set(nullptr, "%half", half.c_str(), nullptr, 0, VAR_SET, 0, 0, nullptr);
  // Two 500-character halves make 1000 characters, which $+ refuses. The 500 characters and the
  // one-letter $1 below make 501 and pass.
  evaluated e = eval("echo %half $+ %half");
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.error, "* String too long: $+");
  e = eval("echo %half $+ $1");
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.text, "echo " + half + "a");
}

TEST_F(IdentifierTest, RequiredValueStopsSilently) {
  // With no parameters, $$1 stops the line with result 0 and no message. Given one, it is the
  // plain value.
  params = {};
  evaluated e = eval("echo $$1");
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.error, "");
  params = {"given"};
  EXPECT_EQ(eval("echo $$1").text, "echo given");
}

// The splitter on its own: parameter words, the last-parameter mark, literal parameters,
// the maximum count, the property and text after the closing parenthesis.
TEST_F(IdentifierTest, ParameterSplitter) {
  // max caps the parameter count, so the last parameter takes the rest, commas included. word is
  // what the identifier word keeps once its parameters are cut out, property is the text after its
  // dot, and after is the text following ) that is not a property. Blanks around each parameter go
  // while inner ones stay, and an empty () still makes one empty parameter.
  struct {
    const char* line;
    int max;
    std::vector<std::string> params;
    const char* word;
    const char* property;
    const char* after;
  } cases[] = {
      {"$f(a,b c,d)", 99, {"a", "b c", "d"}, "$f()", nullptr, nullptr},
      {"$f(a,b c,d)", 2, {"a", "b c,d"}, "$f()", nullptr, nullptr},
      {"$f( x , y )", 99, {"x", "y"}, "$f()", nullptr, nullptr},
      {"$f($g(1,2),3).prop", 99, {"$g(1,2)", "3"}, "$f().prop", "prop", nullptr},
      {"$f()", 99, {""}, "$f()", nullptr, nullptr},
      {"$f(a):", 99, {"a"}, "$f()", nullptr, ":"},
      {"$f(,,)", 99, {"", "", ""}, "$f()", nullptr, nullptr},
      {"$f(  ,x  , y z )", 99, {"", "x", "y z"}, "$f()", nullptr, nullptr},
      {"$f(a, b ,c).p:", 1, {"a, b ,c"}, "$f().p:", "p:", nullptr},
  };
  for (auto& c : cases) {
    line_list* words = identifier_words_make(c.line, nullptr);
    line_list* word = words;
    // The identifier is the first word here. On success the split leaves the count in w2 and hangs
    // the parameters off the word, where identifier_param reaches them.
    ASSERT_EQ(identifier_params_split(nullptr, words, word, a, b, c.max), 1) << c.line;
    EXPECT_EQ(word->w2, (intptr_t)c.params.size()) << c.line;
    for (size_t i = 0; i < c.params.size(); i++) {
      EXPECT_EQ(identifier_param_text(word, (int)i + 1), c.params[i]) << c.line;
      // w6 marks only the last parameter.
      EXPECT_EQ(identifier_param(word, (int)i + 1)->w6, i + 1 == c.params.size() ? 1 : 0) << c.line;
    }
    EXPECT_STREQ(word->text, c.word);
    const char* property = identifier_property(word);
    if (c.property) {
      EXPECT_STREQ(property, c.property) << c.line;
    }
    else EXPECT_EQ(property, nullptr) << c.line;
    line_list* last = identifier_param(word, (int)c.params.size());
    if (c.after) {
      ASSERT_NE(last->next, nullptr);
      EXPECT_STREQ(last->next->text, c.after);
      // Text after ), such as :, becomes its own word with no blank before it, while a colon after
      // a property stays in the property.
      EXPECT_EQ(last->next->w8, 0);
    } else {
      EXPECT_EQ(last->next, nullptr) << c.line;
    }
    // Dropping the parameters sets the count back to 0 before the list is freed.
    identifier_params_drop(words, word);
    EXPECT_EQ(word->w2, 0);
    line_list_free(words);
  }
}

// At most 99 parameters of at most 949 characters each, and a closing parenthesis. A long
// parameter runs over several words (a word holds at most 949 characters).
TEST_F(IdentifierTest, ParameterSplitterLimits) {
  auto text = [](size_t length, int i) {
    std::string t;
    // Each parameter is one letter repeated, with a blank at every 100th character. A
    // 949-character parameter therefore spans ten words, and its blanks must come back inside its
    // text.
    for (size_t k = 0; k < length; k++) t += k % 100 == 99 ? ' ' : static_cast<char>('a' + i % 26);
    return t;
  };
  auto params = [&](int n, size_t length) {
    std::string line = "$f(";
    for (int i = 0; i < n; i++) line += (i ? "," : "") + text(length, i);
    return line + ")";
  };
  struct {
    std::string line;
    size_t length;
    int result;
    int count;
  } cases[] = {
      {params(99, 1), 1, 1, 99},
      {params(100, 1), 1, 0, 0},
      {params(1, 949), 949, 1, 1},
      {params(1, 950), 950, 0, 0},
      {params(2, 949), 949, 1, 2},
      {"$f(a b", 0, 0, 0},
  };
  for (auto& c : cases) {
    line_list* words = identifier_words_make(c.line.c_str(), nullptr);
    ASSERT_NE(words, nullptr);
    // Both sides of each limit are checked. 99 parameters and 949 characters pass, as do two
    // full-length parameters. 100 parameters, 950 characters or a missing ) return 0.
    EXPECT_EQ(identifier_params_split(nullptr, words, words, a, b, 99), c.result) << c.line.substr(0, 40);
    if (c.result) {
      EXPECT_EQ(words->w2, c.count);
      for (int i = 1; i <= c.count; i++) EXPECT_EQ(identifier_param_text(words, i), text(c.length, i - 1));
    }
    line_list_free(words);
  }
}

TEST_F(IdentifierTest, LiteralWordsMakeLiteralParameters) {
  // A literal word makes the second parameter literal (and a value); the first is raw text.
  line_list* words = identifier_words_make("$f(%x, lit)", nullptr);
  ASSERT_NE(words->next, nullptr);
  // The line is cut at its blank into "$f(%x," and "lit)". The split must carry the marks set on
  // the second word into parameter 2.
  words->next->w3 = 1;
  words->next->tag = WORD_VALUE;
  ASSERT_EQ(identifier_params_split(nullptr, words, words, a, b, 99), 1);
  // The first parameter, left unmarked, stays pending for evaluation.
  EXPECT_EQ(identifier_param(words, 1)->w3, 0);
  EXPECT_EQ(identifier_param(words, 1)->tag, WORD_PENDING);
  EXPECT_EQ(identifier_param(words, 2)->w3, 1);
  EXPECT_EQ(identifier_param(words, 2)->tag, WORD_VALUE);
  EXPECT_STREQ(identifier_param_text(words, 2), "lit");
  line_list_free(words);
}

TEST_F(IdentifierTest, EvaluateTextKeepsToTheCallersBuffer) {
  char buffer[24];
  memset(buffer, '#', sizeof buffer);
  strcpy(buffer, "$1 $1 $1");
  const char* long_param = "abcdefghijklmnopqrstuvwxyz";
  // The value is longer than the buffer: it is cut to the buffer's size, nothing after it
  // is touched.
  EXPECT_EQ(identifier_evaluate_text(nullptr, buffer, 16, long_param, nullptr), 1);
  // "$1 $1 $1" grows to 80 characters with the 26-letter parameter, but with a size of 16 only the
  // first 15 letters and a terminator are written.
  EXPECT_EQ(std::string(buffer), std::string(long_param).substr(0, 15));
  for (int i = 16; i < 24; i++) EXPECT_EQ(buffer[i], '#') << i;

  char text[100] = "{ $1 and $2 } %x";
  // The braces standing alone are dropped and %x is read from the fixture, while $1 and $2 take
  // the two texts given.
  EXPECT_EQ(identifier_evaluate_text(nullptr, text, sizeof text, "one", "two"), 1);
  EXPECT_STREQ(text, "one and two foo");
  char blank[10] = "   ";
  // A text of only blanks comes back unchanged, not collapsed.
  EXPECT_EQ(identifier_evaluate_text(nullptr, blank, sizeof blank, nullptr, nullptr), 1);
  EXPECT_STREQ(blank, "   ");
}

TEST_F(IdentifierTest, AliasCalledAsIdentifier) {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vi", 0, path);
  // Each line of the alias file is a name followed by its commands. GetTempFileNameA has already
  // made the file, which is overwritten here and deleted at the end.
  std::ofstream(path, std::ios::binary) << "twice return $1 $+ $1\nplain return fixed\nisid return $isid\n";
  ASSERT_NE(alias_file_load(path), nullptr);
  evaluated e = eval("echo $twice(ab) $plain $isid");
  EXPECT_EQ(e.result, 1) << e.error;
  // $twice joins its parameter to itself. Bare $isid gives $false, while $isid(x) below gives
  // $true.
  EXPECT_EQ(e.text, "echo abab fixed $false");
  e = eval("echo $isid(x)");
  EXPECT_EQ(e.text, "echo $true");
  DeleteFileA(path);
}

// The connection's values are answered by the evaluator from what the client knows; before
// a connection the server's name is empty, never the word itself.
TEST_F(IdentifierTest, ConnectionValues) {
  // The connection and feature globals are saved here and put back at the end, since the test
  // overwrites them.
  server_connection_rec saved_connection = server_connection;
  server_features_rec saved_features = server_features;
  memset(&server_connection, 0, sizeof server_connection);
  // A mode text of only "[+]" gives an empty $usermode. The brackets are not part of the value, as
  // "[+iw]" giving +iw shows below.
  strcpy(server_connection.user_modes, "[+]");
  server_features_reset();
  EXPECT_EQ(eval("echo $len($server) $len($port) $online $len($usermode)").text, "echo 0 0 0 0");

  server_connection.connected = 1;
  strcpy(server_connection.server_name, "irc.test");
  server_connection.server_port = 6697;
  server_connection.connect_time = time(nullptr) - 100;
  strcpy(server_connection.user_modes, "[+iw]");
  for (const char* token : {"CHANMODES=b,k,l,imnpst", "CHANTYPES=#&", "MODES=4", "PREFIX=(qov).@+"})
    irc_parse_isupport_token(token);
  // The prefix table is built after the tokens, so $nickmode and $prefix read the PREFIX letters
  // qov and the symbols .@+.
  prefix_table_build();
  EXPECT_EQ(eval("echo $server $port $usermode").text, "echo irc.test 6697 +iw");
  EXPECT_EQ(eval("echo $chanmodes $chantypes $modespl $nickmode $prefix").text,
            "echo b,k,l,imnpst #& 4 qov .@+");
  // substr(5) drops "echo ". The connection began 100 seconds ago, and up to two more seconds may
  // pass during the test.
  long online = atol(eval("echo $online").text.substr(5).c_str());
  EXPECT_GE(online, 100);
  EXPECT_LE(online, 102);
  EXPECT_EQ(eval("echo $dlevel").text, "echo " + std::to_string(user_default_level));
  EXPECT_GT(atof(eval("echo $dbuw").text.substr(5).c_str()), 0);
  EXPECT_GT(atoi(eval("echo $dbuh").text.substr(5).c_str()), 0);
  server_connection = saved_connection;
  server_features = saved_features;
}

// The bare list identifiers say whether their list is switched on.
TEST_F(IdentifierTest, ListSwitches) {
  const int fields[] = {OPT_AUTOOP, OPT_AUTOVOICE, OPT_PROTECT, OPT_IGNORE_OFF};
  int saved[4];
  for (int i = 0; i < 4; i++) saved[i] = option_get(fields[i]);
  for (int on = 0; on < 2; on++) {
    option_set(OPT_AUTOOP, on);
    option_set(OPT_AUTOVOICE, !on);
    option_set(OPT_PROTECT, on);
    option_set(OPT_IGNORE_OFF, on);
    // $avoice and $ignore come out opposite to the others. AUTOVOICE is set to !on, and IGNORE_OFF
    // being set reads as the list being off.
    std::string t = on ? "$true" : "$false", f = on ? "$false" : "$true";
    EXPECT_EQ(eval("echo $aop $auto $avoice $protect $ignore").text,
              "echo " + t + " " + t + " " + f + " " + t + " " + f);
  }
  for (int i = 0; i < 4; i++) option_set(fields[i], saved[i]);
}

// Values of the program's state that the evaluator answers: the editbox's Enter, the popup
// menu being shown, the /play request that plays, the remote switches, the DCC request
// policies, the DCC Server port and the switches of the DCC file ignore and the address list.
TEST_F(IdentifierTest, ProgramStateValues) {
  struct saved_state {
    // The members copy the state when saved is made, and the destructor writes it back. This
    // restores the globals even when an assertion ends the test early.
    int control = editbox_key_control, pasted = editbox_key_pasted, kind = popup_menu_kind;
    play_request* queue = play_queue;
    int ctcps = remote_ctcps_enabled, raw = remote_raw_enabled;
    int events = option_get(OPT_REMOTE_ENABLED), creq = option_get(OPT_DCC_CHAT_REQUEST);
    int sreq = option_get(OPT_DCC_SEND_REQUEST), ial = option_get(OPT_IAL_OFF);
    int port = dcc_server_options.port, ignore = dcc_settings.ignore_on;
    ~saved_state() {
      editbox_key_control = control;
      editbox_key_pasted = pasted;
      popup_menu_kind = kind;
      play_queue = queue;
      remote_ctcps_enabled = ctcps;
      remote_raw_enabled = raw;
      option_set(OPT_REMOTE_ENABLED, events);
      option_set(OPT_DCC_CHAT_REQUEST, creq);
      option_set(OPT_DCC_SEND_REQUEST, sreq);
      option_set(OPT_IAL_OFF, ial);
      dcc_server_options.port = port;
      dcc_settings.ignore_on = ignore;
    }
  } saved;
  play_request playing = {};
  // $pnick gives the target of the play request only while play_queue points at it, and is empty
  // otherwise.
  strcpy(playing.target, "#chan");
  struct {
    int control, pasted, menu_kind, plays, ctcps, events, raw, creq, sreq, port, ignore, ial_off;
    const char* expected;
  } cases[] = {
      {0, 0, -1, 0, 0, 0, 0, 0, 0, 59, 0, 0, "$false $false  :  $false ask ask 59 $false $true"},
      {1, 0, POPUP_CHANNEL, 1, 1, 0, 0, 1, 2, 1059, 1, 1,
       "$true $false channel : #chan $true auto ignore 1059 $true $false"},
      {0, 1, POPUP_NICKLIST, 0, 0, 1, 0, 2, 1, 59, 0, 0,
       "$false $true nicklist :  $true ignore auto 59 $false $true"},
      {0, 0, POPUP_STATUS, 0, 0, 0, 1, 0, 0, 59, 0, 0, "$false $false status :  $true ask ask 59 $false $true"},
      {0, 0, POPUP_QUERY, 0, 0, 0, 0, 0, 0, 59, 0, 0, "$false $false query :  $false ask ask 59 $false $true"},
      {0, 0, POPUP_MENUBAR, 0, 0, 0, 0, 0, 0, 59, 0, 0, "$false $false menubar :  $false ask ask 59 $false $true"},
  };
  for (const auto& c : cases) {
    editbox_key_control = c.control;
    editbox_key_pasted = c.pasted;
    popup_menu_kind = c.menu_kind;
    play_queue = c.plays ? &playing : nullptr;
    remote_ctcps_enabled = c.ctcps;
    remote_raw_enabled = c.raw;
    option_set(OPT_REMOTE_ENABLED, c.events);
    option_set(OPT_DCC_CHAT_REQUEST, c.creq);
    option_set(OPT_DCC_SEND_REQUEST, c.sreq);
    option_set(OPT_IAL_OFF, c.ial_off);
    dcc_server_options.port = c.port;
    dcc_settings.ignore_on = c.ignore;
    // The literal : keeps the empty $menu and $pnick visible as double blanks. Traced from the
    // rows: $remote is $true when any of ctcps, events or raw is on. A request policy of 0 reads
    // ask, 1 auto and 2 ignore. $ial is the inverse of IAL_OFF.
    evaluated e = eval("echo $ctrlenter $inpaste $menu : $pnick $remote $creq $sreq $dccport $dccignore $ial");
    EXPECT_EQ(e.result, 1) << c.expected;
    EXPECT_EQ(e.text, std::string("echo ") + c.expected);
  }
}

// /resetidle sets what $idle reports; without a number it changes nothing.
TEST_F(IdentifierTest, ResetIdleSetsTheIdleTime) {
  char line[] = "resetidle 500";
  // "resetidle 500" makes $idle report 500 seconds, and at most two more may pass before it is
  // read.
  ASSERT_EQ(1, command_run_line(nullptr, line, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr));
  long idle = atol(eval("echo $idle").text.substr(5).c_str());
  EXPECT_GE(idle, 500);
  EXPECT_LE(idle, 502);
  // No number, a word or a negative number leaves the idle time where it was, so it stays at 500
  // or more.
  for (const char* text : {"resetidle", "resetidle soon", "resetidle -5"}) {
    char other[64];
    strcpy(other, text);
    EXPECT_EQ(1, command_run_line(nullptr, other, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr));
    EXPECT_GE(atol(eval("echo $idle").text.substr(5).c_str()), 500) << text;
  }
  char zero[] = "resetidle 0";
  command_run_line(nullptr, zero, nullptr, COMMAND_MODE_COMMAND, nullptr, nullptr);
  // 0 starts the idle time again from now.
  EXPECT_LE(atol(eval("echo $idle").text.substr(5).c_str()), 1);
}

// $server(N|description): the entries of the server list file.
TEST_F(IdentifierTest, ServerListEntries) {
  char folder[MAX_PATH], path[MAX_PATH], saved[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "vs", 0, path);
  // Each entry is a description followed by SERVER: with host, port and an optional password, then
  // GROUP:.
  std::ofstream(path, std::ios::binary)
      << "[servers]\r\nn0=Home serverSERVER:127.0.0.1:6667:secretGROUP:Home\r\n"
         "n1=Far awaySERVER:irc.example.net:6660-6669GROUP:Far\r\n";
  // servers_file is pointed at the temporary file and restored after the checks.
  str_copy(saved, servers_file, sizeof saved);
  str_copy(servers_file, path, sizeof servers_file);
  // $server(0) counts the entries, and N counts from 1, so n0 is entry 1.
  EXPECT_EQ(eval("echo $server(0) $server(1) $server(2).desc").text, "echo 2 127.0.0.1 Far away");
  EXPECT_EQ(eval("echo $server(home server).port $server(1).pass $server(2).group").text,
            "echo 6667 secret Far");
  // A description is found whatever its case, and a port range stays as written. An entry number
  // or description with no entry gives nothing.
  EXPECT_EQ(eval("echo $server(2).port $len($server(3)) $len($server(nowhere))").text,
            "echo 6660-6669 0 0");
  str_copy(servers_file, saved, sizeof servers_file);
  DeleteFileA(path);
}

}  // namespace
