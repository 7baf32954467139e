// Which painter shows the picture in a terminal: what to ask the terminal,
// how to read its answers, and the choice made from them.
//
// The probe sends a kitty graphics query (a 1 x 1 picture that is checked
// but not stored) followed by a Primary Device Attributes request. Every
// terminal worth the name answers the latter; one that knows the kitty
// protocol answers the query first. So reading stops at the attributes
// answer (or at a short timeout when nothing answers at all), and whatever
// came before it tells what the terminal can do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// How cells or pixels show the picture.
enum class Painter { kBraille, kBlocks, kSixel, kKitty };

/// What the user asked for: auto (ask the terminal) or one painter.
enum class PainterChoice { kAuto, kKitty, kSixel, kBraille, kBlocks };

/// Reads "auto", "kitty", "sixel", "braille" or "blocks" (exactly, lower
/// case). False, leaving `choice` alone, for anything else.
bool parse_painter_choice(std::string_view text, PainterChoice& choice);

/// The names parse_painter_choice() reads, in its order, for messages and
/// help: "auto, kitty, sixel, braille, blocks".
std::string painter_choice_names();

/// The image id the kitty query uses.
constexpr uint32_t kProbeImageId = 7300;

/// The bytes to send: the kitty graphics query for image `kitty_id`, then a
/// Primary Device Attributes request (ESC [ c).
std::string probe_request(uint32_t kitty_id = kProbeImageId);

/// The attributes of the first Primary Device Attributes answer
/// (ESC [ ? Ps ; ... ; Ps c) in `bytes`, which may hold other input around
/// it. False when `bytes` holds no complete answer. A parameter too long to
/// be a number reads as -1.
bool parse_device_attributes(std::string_view bytes, std::vector<int>& attributes);

/// Whether the attributes include 4 (sixel graphics).
bool has_sixel(const std::vector<int>& attributes);

/// What a kitty graphics answer for image `kitty_id` says.
enum class KittyAnswer { kNone, kOk, kError };

/// The first kitty graphics answer for image `kitty_id` in `bytes`
/// (ESC _ G ... i=<id> ... ; OK ESC \ or ; <error> ESC \): kOk, kError, or
/// kNone when there is no complete one.
KittyAnswer parse_kitty_answer(std::string_view bytes, uint32_t kitty_id = kProbeImageId);

/// What the terminal answered to probe_request().
struct ProbeAnswers {
  bool attributes_seen = false;  ///< a Primary Device Attributes answer came
  bool sixel = false;            ///< ... and it lists sixel graphics
  bool kitty = false;            ///< the kitty query was answered OK
};

/// Reads everything the terminal sent back (possibly only part of it).
ProbeAnswers parse_probe_answers(std::string_view bytes, uint32_t kitty_id = kProbeImageId);

/// The environment variables the choice depends on (empty: unset).
struct TerminalEnvironment {
  std::string term;  ///< TERM
  std::string tmux;  ///< TMUX: set inside tmux
  std::string sty;   ///< STY: set inside GNU screen
  /// A variable that only terminals able to show images set is set:
  /// XTERM_VERSION (xterm), KITTY_WINDOW_ID, KONSOLE_VERSION,
  /// WEZTERM_EXECUTABLE, WT_SESSION (Windows Terminal), or TERM_PROGRAM
  /// WezTerm, iTerm.app or mlterm.
  bool image_terminal_hint = false;
};

/// Reads TERM, TMUX, STY and the image terminal hints of this process.
TerminalEnvironment current_terminal_environment();

/// Whether the terminal may show images, judged without asking it: a hint
/// variable is set, or TERM names one (xterm-kitty, foot..., mlterm...,
/// wezterm..., contour...). Plain "xterm-256color" says nothing: most
/// terminals call themselves that.
bool may_show_images(const TerminalEnvironment& env);

/// True inside tmux or screen: they pass neither kind of image through
/// reliably (TMUX or STY set, or TERM screen... or tmux...).
bool inside_multiplexer(const TerminalEnvironment& env);

/// Whether to probe at all: only for auto, outside tmux and screen, in a
/// terminal that may show images. Elsewhere the text painter is used without
/// a byte sent or a moment lost.
bool should_probe(PainterChoice choice, const TerminalEnvironment& env);

/// `bytes` without the answers to probe_request() in it (the first Primary
/// Device Attributes answer and every complete kitty graphics answer for
/// image `kitty_id`): the keys typed meanwhile, in order.
std::string strip_probe_answers(std::string_view bytes, uint32_t kitty_id = kProbeImageId);

/// The painter to use. An explicit choice is taken as it is, inside tmux or
/// screen too. Auto: inside tmux or screen, or in a terminal that gives no
/// hint of images (see may_show_images), the text painter; else kitty when
/// the kitty query was answered OK, else sixel when the attributes list it,
/// else the text painter. The text painter is braille, or half blocks on the
/// Linux console (TERM=linux), whose fonts lack braille.
Painter choose_painter(PainterChoice choice, const TerminalEnvironment& env,
                       const ProbeAnswers& answers);

}  // namespace platform
