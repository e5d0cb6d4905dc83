// Reading a scenario file line by line, and installing what it says onto the
// simulated modem and keyboard.
#include "sim/scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "sim/sim_transcript.h"

namespace vortane {
namespace {

// INT_MAX as the limit lets 'stubborn' store its count in an int without loss, and keeps the digit
// sum in Statement::Number far below the int64_t range.
constexpr int64_t kMaxNumber = INT_MAX;
// Lists the options in the order in which ParseWhen tries them; the two have to change together.
constexpr const char* kWhenOrder = "the order is: [contains] [after MS] [send \"BYTES\"] [hangup] [every]";

// Text is a kind of its own, so a quoted "carrier" is not taken for the statement carrier. For
// kText the value holds the decoded bytes without the quotes.
struct Token {
  enum class Kind { kWord, kText, kComma };
  Kind kind = Kind::kWord;
  std::string value;
};

// Counting '\r' as a blank makes files with DOS line ends read like the others. '\n' is not needed
// here, since ParseScenario cuts the lines at it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is 0 to 15, or -1 for a character that is no hexadecimal digit; Lex tests the sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A word from the file as it may be shown in a message: escaped, and cut when
// it is long.
std::string Shown(std::string_view word) {
  // The cut is made on the raw bytes, before escaping, so an escape such as \x1B is never split;
  // the text shown can therefore be longer than 40 characters.
  constexpr size_t kMax = 40;
  std::string out = EscapeBytes(word.substr(0, kMax));
  if (word.size() > kMax) out += "...";
  return "'" + out + "'";
}

// Splits one line into words, texts and commas; a "#" outside quotes ends it.
bool Lex(std::string_view line, std::vector<Token>* tokens, std::string* error) {
  // `i` is the next unread byte. Every branch below either moves it on or leaves the loop, so the
  // scan comes to an end on any input.
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    char c = line[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == ',') {
      tokens->push_back(Token{Token::Kind::kComma, ","});
      ++i;
    } else if (c == '"') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= n) {
          *error = "unterminated text: the closing \" is missing";
          return false;
        }
        char t = line[i++];
        if (t == '"') break;
        if (t != '\\') {
          text.push_back(t);
          continue;
        }
        // A backslash as the last byte of the line has nothing to escape, so it is reported as a
        // missing quote too.
        if (i >= n) {
          *error = "unterminated text: the closing \" is missing";
          return false;
        }
        char e = line[i++];
        switch (e) {
          case 'r': text.push_back('\r'); break;
          case 'n': text.push_back('\n'); break;
          case 't': text.push_back('\t'); break;
          case 'b': text.push_back('\b'); break;
          case '\\': text.push_back('\\'); break;
          case '"': text.push_back('"'); break;
          case 'x': {
            // The digits are looked at without moving `i`, and -1 stands both for a wrong
            // character and for the end of the line, so one test covers the two. Exactly two
            // digits are taken: \x41B gives the bytes 'A' and 'B'.
            int hi = i < n ? HexValue(line[i]) : -1;
            int lo = i + 1 < n ? HexValue(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
              *error = "bad escape in a text: \\x needs two hexadecimal digits";
              return false;
            }
            text.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
          }
          default: {
            std::string shown = "\\";
            // A visible character is shown as it is. A space, a control byte or a byte above 0x7E
            // goes through EscapeBytes, because it could not be made out in the message.
            shown += (e > ' ' && e < 0x7F) ? std::string(1, e) : EscapeBytes(std::string(1, e));
            *error = "bad escape " + shown + " in a text (the escapes are \\r \\n \\t \\b \\\\ \\\" \\xHH)";
            return false;
          }
        }
      }
      tokens->push_back(Token{Token::Kind::kText, std::move(text)});
    } else {
      // The byte at `start` is none of the delimiters, so a word has at least one byte. Quotes,
      // commas and '#' end a word without a blank before them: "1 echo,2 carrier" gives five
      // tokens, the comma among them.
      size_t start = i;
      while (i < n && !IsBlank(line[i]) && line[i] != '"' && line[i] != ',' && line[i] != '#') ++i;
      tokens->push_back(Token{Token::Kind::kWord, std::string(line.substr(start, i - start))});
    }
  }
  return true;
}

// Walks the tokens of one statement.
class Statement {
 public:
  // Keeps a reference to the tokens and the error pointer, so both must outlive the object;
  // ParseStatement makes a new one for each statement.
  Statement(const std::vector<Token>& tokens, std::string* error) : tokens_(tokens), error_(error) {}

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[pos_]; }
  // Checks the kind as well as the value, so a quoted "after" does not pass for the option after.
  bool PeekWord(const char* word) const {
    const Token* t = Peek();
    return t && t->kind == Token::Kind::kWord && t->value == word;
  }
  // Takes `word` when it comes next.
  bool Take(const char* word) {
    if (!PeekWord(word)) return false;
    ++pos_;
    return true;
  }
  bool TakeComma() {
    const Token* t = Peek();
    if (!t || t->kind != Token::Kind::kComma) return false;
    ++pos_;
    return true;
  }

  // A time in whole milliseconds; `what` names it in the message.
  bool Time(const std::string& what, int64_t* ms) { return Number(what, "time in milliseconds", ms); }
  bool Count(const std::string& what, int64_t* n) { return Number(what, "number", n); }

  // On a mismatch neither `*text` nor the position changes, so the message can still describe the
  // token that was found.
  bool Text(const std::string& what, std::string* text) {
    const Token* t = Peek();
    if (!t || t->kind != Token::Kind::kText) {
      return Fail(what + " needs a text in double quotes" + Found());
    }
    *text = t->value;
    ++pos_;
    return true;
  }

  // Nothing may follow.
  bool End(const std::string& what) {
    if (AtEnd()) return true;
    return Fail("unexpected " + Describe(*Peek()) + " after " + what);
  }

  // Returns false in every case, so a parser can report and give up in one step with `return
  // st.Fail(...)`.
  bool Fail(std::string message) {
    *error_ = std::move(message);
    return false;
  }

  // ", found X" for the token at hand, or ", found nothing" at the end.
  std::string Found() const { return AtEnd() ? " (found nothing)" : " (found " + Describe(*Peek()) + ")"; }

  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Token::Kind::kComma: return "','";
      case Token::Kind::kText:
        return "the text \"" + EscapeBytes(t.value.substr(0, 40)) + (t.value.size() > 40 ? "...\"" : "\"");
      case Token::Kind::kWord: break;
    }
    return Shown(t.value);
  }

 private:
  // The checks run from shape to sign to range, which decides the message: "-1.5" is not whole,
  // "-5" is negative. `*out` is written and the token taken after all of them have passed.
  bool Number(const std::string& what, const char* kind, int64_t* out) {
    const Token* t = Peek();
    if (!t || t->kind != Token::Kind::kWord) return Fail(what + " needs a " + kind + Found());
    const std::string& w = t->value;
    bool negative = !w.empty() && w[0] == '-';
    std::string digits = negative ? w.substr(1) : w;
    // Starts false for an empty digit string, so a lone "-" is refused as not whole.
    bool all_digits = !digits.empty();
    for (char c : digits) all_digits = all_digits && c >= '0' && c <= '9';
    if (!all_digits) return Fail(Shown(w) + " is not a whole " + kind);
    if (negative) return Fail(Shown(w) + " is negative: a " + kind + " is 0 or more");
    int64_t v = 0;
    for (char c : digits) {
      v = v * 10 + (c - '0');
      // Testing after each digit stops the sum before it can overflow, however long the word is:
      // 99999999999 is refused at its tenth digit, when v is 9999999999.
      if (v > kMaxNumber) return Fail(Shown(w) + " is too large (at most " + std::to_string(kMaxNumber) + ")");
    }
    *out = v;
    ++pos_;
    return true;
  }

  const std::vector<Token>& tokens_;
  // Index of the next token not yet taken; it moves forward only, and a failed Take leaves it
  // where it was.
  size_t pos_ = 0;
  std::string* error_;
};

// Collects the steps in a local SimDial and adds it to the scenario once the whole line has been
// read, so one dial line makes exactly one entry, however many steps it has.
bool ParseDial(Statement& st, Scenario* out) {
  SimDial dial;
  if (st.AtEnd()) {  // silence
    // The empty entry must still be added: it uses up one dial attempt, and the next dial line
    // answers the attempt after it.
    out->dials.push_back(dial);
    return true;
  }
  for (;;) {
    int64_t at = 0;
    if (!st.Time("a dial step", &at)) return false;
    std::string text;
    if (st.Take("result")) {
      if (!st.Text("'result'", &text)) return false;
      dial.Result(at, text);
    } else if (st.Take("text")) {
      if (!st.Text("'text'", &text)) return false;
      dial.Text(at, text);
    } else if (st.Take("echo")) {
      dial.Echo(at);
    } else if (st.Take("carrier")) {
      dial.Carrier(at);
    } else {
      return st.Fail("a dial step needs result \"WORD\", text \"BYTES\", echo or carrier after its time" +
                     st.Found());
    }
    if (st.AtEnd()) break;
    if (!st.TakeComma()) return st.Fail("dial steps are separated by commas" + st.Found());
    // Checked here because otherwise the loop would go round and complain of a missing time
    // instead of the trailing comma.
    if (st.AtEnd()) return st.Fail("a dial step is missing after the last ','");
  }
  out->dials.push_back(std::move(dial));
  return true;
}

// Each option is tried once, in a fixed order, and a missing one leaves the default of SimRule. An
// option in the wrong place is thus left over at the end: in `when "x" every send "y"` the test
// for send sees every and passes, every is then taken, and send remains.
bool ParseWhen(Statement& st, Scenario* out) {
  SimRule rule;
  if (!st.Text("'when'", &rule.match)) return false;
  if (rule.match.empty()) return st.Fail("the text of 'when' must not be empty");
  if (st.Take("contains")) rule.mode = SimMatch::kContains;
  // Fails when the option is there but its value is bad; when the option is absent, the second
  // half is not evaluated.
  if (st.Take("after") && !st.Time("'after'", &rule.delay_ms)) return false;
  if (st.Take("send") && !st.Text("'send'", &rule.reply)) return false;
  if (st.Take("hangup")) rule.hang_up = true;
  if (st.Take("every")) rule.fire = SimFire::kEveryTime;
  if (!st.AtEnd()) {
    // A leftover word that is a known option gets a message about its place; anything else is
    // reported as unexpected.
    for (const char* option : {"contains", "after", "send", "hangup", "every"}) {
      if (st.PeekWord(option)) return st.Fail(std::string("'") + option + "' is out of place or given twice: " + kWhenOrder);
    }
    return st.Fail("unexpected " + Statement::Describe(*st.Peek()) + " in 'when': " + kWhenOrder);
  }
  out->rules.push_back(std::move(rule));
  return true;
}

// The events keep the order of the file, not of their times; each carries its own moment in at_ms.
bool ParseAt(Statement& st, Scenario* out) {
  ScenarioEvent ev;
  if (!st.Time("'at'", &ev.at_ms)) return false;
  if (st.Take("arrive")) {
    ev.kind = ScenarioEvent::Kind::kArrive;
    if (!st.Text("'arrive'", &ev.text)) return false;
  } else if (st.Take("hangup")) {
    ev.kind = ScenarioEvent::Kind::kHangUp;
  } else if (st.Take("key")) {
    ev.kind = ScenarioEvent::Kind::kKey;
    if (!st.Text("'key'", &ev.text)) return false;
  } else {
    return st.Fail("'at' needs arrive \"BYTES\", hangup or key \"KEYS\" after its time" + st.Found());
  }
  if (!st.End("'at'")) return false;
  out->events.push_back(std::move(ev));
  return true;
}

// `tokens` must not be empty, since front() is called at once; ParseScenario skips lines without
// tokens.
bool ParseStatement(const std::vector<Token>& tokens, Scenario* out, std::string* error) {
  Statement st(tokens, error);
  const Token& first = tokens.front();
  if (first.kind != Token::Kind::kWord) {
    return st.Fail("a statement starts with a word, not " + Statement::Describe(first));
  }
  const std::string word = first.value;
  // Steps past the statement's name. A name with a zero byte in it is not taken, as Take compares
  // with a C string, but it equals none of the names below either and ends as an unknown
  // statement.
  st.Take(word.c_str());
  if (word == "carrier") {
    out->carrier = true;
    return st.End("'carrier'");
  }
  if (word == "no-driver") {
    out->no_driver = true;
    return st.End("'no-driver'");
  }
  if (word == "echo") {
    out->echo = true;
    return st.End("'echo'");
  }
  if (word == "stubborn") {
    // Has to come before Count, which would refuse the word as not being a number.
    if (st.Take("forever")) {
      out->stubborn = SimModem::kForever;
    } else {
      int64_t n = 0;
      if (!st.Count("'stubborn' (or 'forever')", &n)) return false;
      out->stubborn = static_cast<int>(n);
    }
    return st.End("'stubborn'");
  }
  if (word == "reply") {
    if (!st.Text("'reply'", &out->reply)) return false;
    // Set again on every reply line, so that a line without after does not inherit the delay of an
    // earlier one: `reply "A" after 1` followed by `reply "B"` gives 100.
    out->reply_ms = 100;
    if (st.Take("after") && !st.Time("'after'", &out->reply_ms)) return false;
    return st.End("'reply'");
  }
  if (word == "dial") return ParseDial(st, out);
  if (word == "when") return ParseWhen(st, out);
  if (word == "at") return ParseAt(st, out);
  return st.Fail("unknown statement " + Shown(word) +
                 " (the statements are carrier, no-driver, echo, stubborn, reply, dial, when, at)");
}

}  // namespace

// Works on a local Scenario and moves it out at the end, so `*out` is unchanged after a mistake,
// even if the faulty statement had already set some fields. Reading stops at the first mistake.
bool ParseScenario(const std::string& name, std::string_view text, Scenario* out, std::string* error) {
  Scenario scenario;
  size_t start = 0;
  int line_no = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its '\n'; `start` then becomes size + 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    ++line_no;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::vector<Token> tokens;
    std::string what;
    // Blank and comment lines give no tokens and are passed over, but they have been counted in
    // line_no.
    if (!Lex(line, &tokens, &what) || (!tokens.empty() && !ParseStatement(tokens, &scenario, &what))) {
      *error = name + ":" + std::to_string(line_no) + ": " + what;
      return false;
    }
    // A line adds at most one dial or rule, so resize fills in at most one new place, with this
    // line's number, and leaves the earlier ones alone. Dial lines at 2 and 4 give {2, 4}.
    scenario.lines.dials.resize(scenario.dials.size(), line_no);
    scenario.lines.rules.resize(scenario.rules.size(), line_no);
  }
  *out = std::move(scenario);
  return true;
}

// `*out` is set only when the result is kOk. The descriptor is closed on every path before the
// text is parsed.
ScenarioLoad LoadScenario(const std::string& path, Scenario* out, std::string* error) {
  // Not blocking on open, so a FIFO with no writer cannot hold the program up.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = strerror(errno);
    return ScenarioLoad::kCannotOpen;
  }
  struct stat st{};
  // The check is made on the open descriptor, not on the path, so it concerns the very file that
  // is read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    close(fd);
    return ScenarioLoad::kCannotOpen;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // A signal interrupted the read before any byte came; it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = strerror(errno);
      close(fd);
      return ScenarioLoad::kCannotOpen;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // Stops a file that is too long early: at most one buffer beyond the limit is held in memory.
    if (text.size() > kMaxScenarioBytes) break;
  }
  close(fd);
  if (text.size() > kMaxScenarioBytes) {
    // The line reported is the one in which the limit falls: one more than the line ends within
    // the first kMaxScenarioBytes bytes.
    size_t lines = 1;
    for (size_t i = 0; i < kMaxScenarioBytes; ++i) lines += text[i] == '\n';
    *error = path + ":" + std::to_string(lines) + ": the scenario is longer than " +
             std::to_string(kMaxScenarioBytes / (1024 * 1024)) + " MiB";
    return ScenarioLoad::kBadScenario;
  }
  return ParseScenario(path, text, out, error) ? ScenarioLoad::kOk : ScenarioLoad::kBadScenario;
}

std::vector<std::string> UnusedScenarioLines(const Scenario& s, const SimModem& modem) {
  struct Unused {
    int line;
    std::string text;
  };
  std::vector<Unused> unused;
  // The attempts take the dial lines in order, so their count is also the index of the first
  // unused one. With more attempts than dial lines the loop does not run.
  for (size_t i = modem.dial_attempts(); i < s.dials.size(); ++i) {
    unused.push_back({i < s.lines.dials.size() ? s.lines.dials[i] : 0, "dial"});
  }
  const std::vector<bool> fired = modem.rules_fired();
  for (size_t i = 0; i < s.rules.size(); ++i) {
    // The index means the same rule on both sides because InstallScenario adds the rules in the
    // order of s.rules.
    if (i < fired.size() && fired[i]) continue;
    unused.push_back({i < s.lines.rules.size() ? s.lines.rules[i] : 0, "when \"" + EscapeBytes(s.rules[i].match) + "\""});
  }
  // Dials and rules were gathered as two groups; sorting by line merges them into file order.
  // Being stable, it keeps entries with an equal line, such as 0, in the order they were gathered.
  std::stable_sort(unused.begin(), unused.end(), [](const Unused& a, const Unused& b) { return a.line < b.line; });
  std::vector<std::string> out;
  for (const Unused& u : unused) out.push_back("line " + std::to_string(u.line) + ": " + u.text);
  return out;
}

void InstallScenario(const Scenario& s, SimModem* modem, SimKeyboard* keyboard) {
  modem->set_present(!s.no_driver);
  // The carrier is only switched on here; a modem that already has one keeps it under a scenario
  // without the carrier statement.
  if (s.carrier) modem->set_carrier(true);
  modem->set_echo(s.echo);
  modem->set_stubborn(s.stubborn);
  modem->set_command_reply(s.reply);
  modem->set_reply_delay_ms(s.reply_ms);
  // Dials and rules go in by file order, on which UnusedScenarioLines relies.
  for (const SimDial& dial : s.dials) modem->AddDial(dial);
  for (const SimRule& rule : s.rules) modem->AddRule(rule);
  for (const ScenarioEvent& ev : s.events) {
    switch (ev.kind) {
      case ScenarioEvent::Kind::kArrive: modem->ArriveAt(ev.at_ms, ev.text); break;
      case ScenarioEvent::Kind::kHangUp: modem->HangUpAt(ev.at_ms); break;
      case ScenarioEvent::Kind::kKey:
        // Without a keyboard the keys are dropped silently.
        if (keyboard) keyboard->TypeAt(ev.at_ms, ev.text);
        break;
    }
  }
}

}  // namespace vortane
