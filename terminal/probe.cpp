// Terminal probe: the query, the answer parsers and the painter choice.
#include "terminal/probe.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// When the prefix is longer than the text, substr returns all of the text and the comparison
// fails; for example, "tm" against "tmux" gives false.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// An unset variable and one set to "" both come back empty, so XTERM_VERSION="" gives no hint.
std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The decimal value of `digits` (digits only); -1 when empty or too long.
int decimal(std::string_view digits) {
  // The 9-digit cap keeps value * 10 from overflowing int, since 999999999 fits. Callers pass
  // slices of digits only. An empty field, as in "62;c", gives -1.
  if (digits.empty() || digits.size() > 9) return -1;
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

Painter text_painter(const TerminalEnvironment& env) {
  // Only the exact TERM "linux" gets half blocks; any other TERM gets braille.
  return env.term == "linux" ? Painter::kBlocks : Painter::kBraille;
}

}  // namespace

namespace {

// The order of this table decides both the names parse_painter_choice() accepts and the list
// painter_choice_names() prints.
constexpr struct {
  std::string_view name;
  PainterChoice choice;
} kPainterNames[] = {{"auto", PainterChoice::kAuto},
                     {"kitty", PainterChoice::kKitty},
                     {"sixel", PainterChoice::kSixel},
                     {"braille", PainterChoice::kBraille},
                     {"blocks", PainterChoice::kBlocks}};

}  // namespace

// The match is exact and case sensitive; `choice` is written only when it matches.
bool parse_painter_choice(std::string_view text, PainterChoice& choice) {
  for (const auto& n : kPainterNames) {
    if (text == n.name) {
      choice = n.choice;
      return true;
    }
  }
  return false;
}

std::string painter_choice_names() {
  std::string names;
  for (const auto& n : kPainterNames) {
    if (!names.empty()) names += ", ";
    names += n.name;
  }
  return names;
}

// The attributes request comes last because every terminal answers it, so its answer can mark the
// end of the replies.
std::string probe_request(uint32_t kitty_id) {
  // One RGB pixel (3 zero bytes, "AAAA" in base64), sent directly (t=d).
  return "\x1b_Gi=" + std::to_string(kitty_id) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
}

// Tries every ESC [ ? in the input in turn. Each field is cut at ';' and the last at 'c'.
// `attributes` is assigned only on the first complete match, so it stays unchanged on failure. For
// example, "ESC[?62;4x4c" fails because the 'x' stops the scan before 'c'.
bool parse_device_attributes(std::string_view bytes, std::vector<int>& attributes) {
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    size_t i = at + 3;
    std::vector<int> found;
    size_t field = i;
    while (i < bytes.size() && (is_digit(bytes[i]) || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        found.push_back(decimal(bytes.substr(field, i - field)));
        field = i + 1;
      }
      ++i;
    }
    // i > at + 3 requires at least one byte of parameters, which rejects "ESC[?c".
    if (i < bytes.size() && bytes[i] == 'c' && i > at + 3) {
      found.push_back(decimal(bytes.substr(field, i - field)));
      attributes = std::move(found);
      return true;
    }
  }
  return false;
}

// Looks for 4 as a whole value anywhere in the list; 44 does not count.
bool has_sixel(const std::vector<int>& attributes) {
  return std::find(attributes.begin(), attributes.end(), 4) != attributes.end();
}

// Each ESC _ G is split at the first ';' into keys and a message. An answer for another id is
// skipped, and the first one for `kitty_id` decides the result.
KittyAnswer parse_kitty_answer(std::string_view bytes, uint32_t kitty_id) {
  const std::string id_key = "i=" + std::to_string(kitty_id);
  for (size_t at = bytes.find("\x1b_G"); at != std::string_view::npos;
       at = bytes.find("\x1b_G", at + 1)) {
    const size_t end = bytes.find("\x1b\\", at + 3);
    // With no terminator after this start, no later answer can be complete either.
    if (end == std::string_view::npos) return KittyAnswer::kNone;
    const std::string_view body = bytes.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    // An answer without ';' has no message, so it is not counted: "ESC_Gi=31 ESC\" gives kNone.
    if (semicolon == std::string_view::npos) continue;
    // The keys are comma separated; one of them must be exactly i=<id>.
    std::string_view keys = body.substr(0, semicolon);
    bool ours = false;
    while (!keys.empty()) {
      const size_t comma = keys.find(',');
      // When there is no comma, substr(0, npos) takes the last key whole. A token is compared
      // exactly, so "i=310" does not match "i=31".
      if (keys.substr(0, comma) == id_key) ours = true;
      if (comma == std::string_view::npos) break;
      keys.remove_prefix(comma + 1);
    }
    if (!ours) continue;
    // Only the exact message "OK" is success; any other text counts as kError.
    return body.substr(semicolon + 1) == "OK" ? KittyAnswer::kOk : KittyAnswer::kError;
  }
  return KittyAnswer::kNone;
}

ProbeAnswers parse_probe_answers(std::string_view bytes, uint32_t kitty_id) {
  ProbeAnswers answers;
  std::vector<int> attributes;
  answers.attributes_seen = parse_device_attributes(bytes, attributes);
  // Sixel needs a complete attributes answer, and kitty needs an OK rather than an error.
  answers.sixel = answers.attributes_seen && has_sixel(attributes);
  answers.kitty = parse_kitty_answer(bytes, kitty_id) == KittyAnswer::kOk;
  return answers;
}

TerminalEnvironment current_terminal_environment() {
  TerminalEnvironment env;
  env.term = env_or_empty("TERM");
  env.tmux = env_or_empty("TMUX");
  env.sty = env_or_empty("STY");
  for (const char* name : {"XTERM_VERSION", "KITTY_WINDOW_ID", "KONSOLE_VERSION",
                           "WEZTERM_EXECUTABLE", "WT_SESSION"}) {
    if (!env_or_empty(name).empty()) env.image_terminal_hint = true;
  }
  const std::string program = env_or_empty("TERM_PROGRAM");
  // TERM_PROGRAM gives a hint only for these exact values, so "vscode" gives none.
  if (program == "WezTerm" || program == "iTerm.app" || program == "mlterm") {
    env.image_terminal_hint = true;
  }
  return env;
}

bool may_show_images(const TerminalEnvironment& env) {
  if (env.image_terminal_hint) return true;
  for (std::string_view name : {"xterm-kitty", "foot", "mlterm", "wezterm", "contour"}) {
    if (starts_with(env.term, name)) return true;
  }
  return false;
}

bool inside_multiplexer(const TerminalEnvironment& env) {
  return !env.tmux.empty() || !env.sty.empty() || starts_with(env.term, "screen") ||
         starts_with(env.term, "tmux");
}

bool should_probe(PainterChoice choice, const TerminalEnvironment& env) {
  // These are the same conditions under which choose_painter() looks at the answers in auto mode,
  // so a probe is sent only when its answers can change the result.
  return choice == PainterChoice::kAuto && !inside_multiplexer(env) && may_show_images(env);
}

// Copies the input byte by byte, dropping only the first complete attributes answer and each
// complete kitty answer for `kitty_id`. Cut-short answers and other escape sequences stay, in
// order, as keys.
std::string strip_probe_answers(std::string_view bytes, uint32_t kitty_id) {
  std::string kept;
  bool attributes_removed = false;
  size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    // After the first attributes answer is removed, any later one is kept as typed input.
    if (!attributes_removed && starts_with(rest, "\x1b[?")) {
      size_t j = 3;
      while (j < rest.size() && (is_digit(rest[j]) || rest[j] == ';')) ++j;
      if (j < rest.size() && rest[j] == 'c' && j > 3) {
        attributes_removed = true;
        i += j + 1;
        continue;
      }
    }
    if (starts_with(rest, "\x1b_G")) {
      const size_t end = rest.find("\x1b\\");
      if (end != std::string_view::npos &&
          parse_kitty_answer(rest.substr(0, end + 2), kitty_id) != KittyAnswer::kNone) {
        i += end + 2;
        continue;
      }
    }
    kept += bytes[i];
    ++i;
  }
  return kept;
}

Painter choose_painter(PainterChoice choice, const TerminalEnvironment& env,
                       const ProbeAnswers& answers) {
  // An explicit choice returns before the environment or the answers are looked at.
  switch (choice) {
    case PainterChoice::kKitty: return Painter::kKitty;
    case PainterChoice::kSixel: return Painter::kSixel;
    case PainterChoice::kBraille: return Painter::kBraille;
    case PainterChoice::kBlocks: return Painter::kBlocks;
    case PainterChoice::kAuto: break;
  }
  if (inside_multiplexer(env) || !may_show_images(env)) return text_painter(env);
  // Kitty is checked before sixel, so a terminal that offers both gets kitty.
  if (answers.kitty) return Painter::kKitty;
  if (answers.sixel) return Painter::kSixel;
  return text_painter(env);
}

}  // namespace platform
