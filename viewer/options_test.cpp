#include "viewer/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Parsed {
  bool ok;
  ViewerOptions options;
  std::string error;
  std::vector<std::string> classic;  // without the program's name
};

Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "spinvue");
  Parsed p;
  p.ok = parse_viewer_options(static_cast<int>(args.size()), args.data(), p.options, p.error);
  for (size_t i = 1; i < p.options.classic.size(); ++i) p.classic.push_back(p.options.classic[i]);
  return p;
}

using Words = std::vector<std::string>;

TEST(ViewerOptions, ClassicCommandLinesPassThroughUntouched) {
  const struct {
    std::vector<const char*> args;
    Words classic;
  } cases[] = {
      {{}, {}},
      {{"cube"}, {"cube"}},
      {{"cube", "my.cfg", "extra"}, {"cube", "my.cfg", "extra"}},
      {{"-"}, {"-"}},    // the scene from standard input
      {{"-?"}, {"-?"}},  // shows the usage text, as "?" does
      {{"/?"}, {"/?"}},
      {{"--bogus", "x"}, {"--bogus", "x"}},  // not ours: left to the classic rules
      {{"--", "--seed", "-h"}, {"--seed", "-h"}},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.classic, c.classic);
    EXPECT_FALSE(p.options.help);
    EXPECT_FALSE(p.options.have_seed);
    EXPECT_FALSE(p.options.exporting());
    EXPECT_EQ(p.options.painter, platform::PainterChoice::kAuto);
  }
}

TEST(ViewerOptions, OptionsAnywhereWithValuesJoinedOrApart) {
  const Parsed p = parse(
      {"--seed",     "42",    "cube",    "--png=out.png", "--size",           "320x200", "my.cfg",
       "--frame",    "7",     "--steer", "--depth-cue",   "--terminal=sixel", "--gif",   "a.gif",
       "--frames=3", "--svg", "b.svg",   "--version",     "--html",           "c.html",  "-q"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.classic, (Words{"cube", "my.cfg"}));
  const ViewerOptions& o = p.options;
  EXPECT_TRUE(o.have_seed);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.png, "out.png");
  EXPECT_EQ(o.gif, "a.gif");
  EXPECT_EQ(o.svg, "b.svg");
  EXPECT_EQ(o.html, "c.html");
  EXPECT_TRUE(o.have_size);
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 200);
  EXPECT_EQ(o.frame, 7);
  EXPECT_EQ(o.frames, 3);
  EXPECT_TRUE(o.steer);
  EXPECT_TRUE(o.depth_cue);
  EXPECT_TRUE(o.version);
  EXPECT_EQ(o.painter, platform::PainterChoice::kSixel);
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(parse({"--quiet"}).options.quiet);
  EXPECT_FALSE(parse({"cube"}).options.quiet);
}

TEST(ViewerOptions, HiddenTakesFaintAfterAnEqualsSign) {
  const struct {
    std::vector<const char*> args;
    HiddenMode mode;
    Words classic;
  } cases[] = {
      {{"cube"}, HiddenMode::kOff, {"cube"}},
      {{"--hidden", "cube"}, HiddenMode::kRemove, {"cube"}},
      {{"cube", "--hidden=faint"}, HiddenMode::kFaint, {"cube"}},
      // A value after a blank is the data file, as for any flag.
      {{"--hidden", "faint"}, HiddenMode::kRemove, {"faint"}},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.hidden, c.mode) << c.args[0];
    EXPECT_EQ(p.classic, c.classic);
  }
}

TEST(ViewerOptions, MeshNamesItsFormatByItsEnd) {
  for (const char* name : {"c.obj", "dir.d/C.STL", "c.Ply", "-.obj"}) {
    const Parsed p = parse({"cube", "--mesh", name});
    ASSERT_TRUE(p.ok) << name << ": " << p.error;
    EXPECT_EQ(p.options.mesh, name);
    EXPECT_TRUE(p.options.writes_files());
    EXPECT_FALSE(p.options.exporting());  // no picture: --frame and --size mean nothing
  }
}

TEST(ViewerOptions, HtmlIsAnExportWithoutAScreen) {
  const Parsed p = parse({"cube", "--html=page.html", "--seed", "5"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.html, "page.html");
  EXPECT_TRUE(p.options.exporting());
  EXPECT_FALSE(p.options.exporting_pictures());
  EXPECT_EQ(p.classic, (Words{"cube"}));
  // With a picture, --frame and --size are the picture's.
  EXPECT_TRUE(parse({"--html", "p.html", "--png", "f.png", "--frame", "3"}).ok);
}

TEST(ViewerOptions, HelpAnywhere) {
  EXPECT_TRUE(parse({"-h"}).options.help);
  EXPECT_TRUE(parse({"cube", "--help"}).options.help);
}

TEST(ViewerOptions, BadValuesAreRefusedWithTheOptionNamed) {
  const struct {
    std::vector<const char*> args;
    const char* names;
  } cases[] = {
      {{"--seed"}, "--seed"},
      {{"cube", "--png"}, "--png"},
      {{"--png="}, "--png"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "0x10"}, "--seed"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "1e3"}, "--frames"},
      {{"--frame", " 3"}, "--frame"},
      {{"--size", "0x480"}, "--size"},
      {{"--size", "8193x480"}, "--size"},
      {{"--size", "-640x480"}, "--size"},
      {{"--size", "640"}, "--size"},
      {{"--size", "640x"}, "--size"},
      {{"--terminal=vt100"}, "--terminal"},
      {{"--steer=yes"}, "--steer"},
      {{"--hidden=yes"}, "--hidden"},
      {{"--hidden="}, "--hidden"},
      {{"cube", "--hidden=Faint"}, "--hidden"},
      {{"--gif", "a.gif"}, "--frames"},
      {{"--frames", "3", "cube"}, "--gif"},
      {{"--frame", "3", "cube"}, "--frame"},
      {{"--size", "320x200", "cube"}, "--size"},
      {{"--size", "320x200", "--frames", "2"}, "--gif"},
      {{"--mesh"}, "--mesh"},
      {{"cube", "--mesh", "cube.dat"}, "--mesh"},
      {{"cube", "--mesh=obj"}, "--mesh"},
      {{"cube", "--mesh", ".stl"}, "--mesh"},
      {{"--mesh", "c.obj", "--frame", "3", "cube"}, "--frame"},
      {{"--html"}, "--html"},
      {{"--html="}, "--html"},
      // The page shows no one frame at no one size: --frame and --size go
      // with the pictures only.
      {{"--html", "p.html", "--frame", "3"}, "--frame"},
      {{"--html", "p.html", "--size", "320x200"}, "--size"},
      // Two files cannot both be standard output.
      {{"--png", "-", "--gif=-", "--frames", "2"}, "standard output"},
      {{"--svg=-", "--html", "-"}, "standard output"},
      // --view: three decimal numbers of degrees, nothing else.
      {{"--view"}, "--view"},
      {{"--view", "1,2"}, "--view"},
      {{"--view", "1,2,3,4"}, "--view"},
      {{"--view", "1,2,3,"}, "--view"},
      {{"--view", "1,,3"}, "--view"},
      {{"--view="}, "--view"},
      {{"--view", "1;2;3"}, "--view"},
      {{"--view", " 1,2,3"}, "--view"},
      {{"--view", "1, 2,3"}, "--view"},
      {{"--view", "1,2,3 "}, "--view"},
      {{"--view", "0x10,0,0"}, "--view"},
      {{"--view", "inf,0,0"}, "--view"},
      {{"--view", "0,nan,0"}, "--view"},
      {{"--view", "0,0,1e50"}, "--view"},  // beyond a float once in radians
      {{"--view", "1e,0,0"}, "--view"},
      {{"--view", "-,0,0"}, "--view"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.args[0];
    EXPECT_NE(p.error.find(c.names), std::string::npos) << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
  }
}

// With any option beyond the classic command line, a word that looks like
// an option and is none is refused (a script must not take a mistyped
// option for a written export); without one, the classic rule stands.
TEST(ViewerOptions, UnknownOptionRefusedBesideSpinvuesOwn) {
  const struct {
    std::vector<const char*> args;
    const char* unknown;  // nullptr: accepted
  } cases[] = {
      {{"--png", "x.png", "--sed", "5", "cube"}, "--sed"},
      {{"--png", "x.png", "--bogus", "cube"}, "--bogus"},
      {{"cube", "--bogus=1", "--steer"}, "--bogus"},
      {{"-x", "--depth-cue", "cube"}, "-x"},
      {{"--seed", "3", "-?"}, "-?"},
      {{"-q", "--frames2", "cube"}, "--frames2"},
      {{"--terminal=sixel", "--stere"}, "--stere"},
      {{"--html", "p.html", "--help=x"}, "--help"},
      // The first unknown one is named.
      {{"--svg", "s.svg", "--one", "--two"}, "--one"},
      // After "--" a word is a name, whatever it looks like.
      {{"--png", "x.png", "--", "--weird.qmz"}, nullptr},
      {{"--steer", "cube", "--", "-x.cfg"}, nullptr},
      // Without spinvue's own options: classic arguments.
      {{"--bogus", "cube"}, nullptr},
      {{"--version", "--bogus"}, nullptr},
      {{"-h", "--bogus"}, nullptr},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    if (c.unknown == nullptr) {
      EXPECT_TRUE(p.ok) << c.args[0] << ": " << p.error;
      continue;
    }
    EXPECT_FALSE(p.ok) << c.unknown;
    EXPECT_EQ(p.error,
              std::string("unknown option ") + c.unknown + "; spinvue --help lists the options");
  }
  // Which options make the line strict: all but -h, --help and --version.
  EXPECT_TRUE(parse({"--png", "x.png"}).options.strict);
  EXPECT_TRUE(parse({"--quiet"}).options.strict);
  EXPECT_TRUE(parse({"--terminal", "auto"}).options.strict);
  EXPECT_FALSE(parse({"--version", "cube"}).options.strict);
  EXPECT_FALSE(parse({"-h"}).options.strict);
  EXPECT_FALSE(parse({"--help", "cube"}).options.strict);
  // Where the names after "--" begin.
  EXPECT_EQ(parse({"--steer", "--", "a", "b"}).options.literal_from, 1u);
  EXPECT_EQ(parse({"a", "--", "b"}).options.literal_from, 2u);
  EXPECT_EQ(parse({"a", "b"}).options.literal_from, SIZE_MAX);
}

// --view: each angle in degrees, times pi over 180 in double, held as the
// 32-bit float the view keeps; negative angles, fractions and exponents
// allowed.
TEST(ViewerOptions, ViewAnglesInDegreesHeldInRadians) {
  const struct {
    const char* value;
    float theta, phi, sigma;
  } cases[] = {
      {"0,0,0", 0.0f, 0.0f, 0.0f},
      {"90,-45.5,10", 0x1.921fb6p+0f, -0x1.969786p-1f, 0x1.657184p-3f},
      {"+.5,5.,1e-3", 0x1.1df46ap-7f, 0x1.657184p-4f, 0x1.24d152p-16f},
      {"360000,-0,0", 0x1.88b2f8p+12f, -0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    for (const bool joined : {false, true}) {
      const std::string joined_arg = std::string("--view=") + c.value;
      const Parsed p = joined ? parse({joined_arg.c_str(), "cube"}) : parse({"--view", c.value});
      ASSERT_TRUE(p.ok) << p.error;
      EXPECT_TRUE(p.options.have_view);
      EXPECT_EQ(p.options.view[0], c.theta);
      EXPECT_EQ(p.options.view[1], c.phi);
      EXPECT_EQ(p.options.view[2], c.sigma);
      EXPECT_EQ(std::signbit(p.options.view[1]), std::signbit(c.phi));
    }
  }
  // A value that starts with '-' is still the value.
  const Parsed negative = parse({"--view", "-30,-20,-10", "cube"});
  ASSERT_TRUE(negative.ok) << negative.error;
  EXPECT_EQ(negative.classic, (Words{"cube"}));
  EXPECT_LT(negative.options.view[0], 0.0f);
  EXPECT_FALSE(parse({"cube"}).options.have_view);
}

TEST(ViewerOptions, LargestValuesAccepted) {
  const Parsed p = parse(
      {"--seed", "4294967295", "--size", "8192X8192", "--frames", "100000", "--gif", "a.gif"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.seed, 4294967295u);
  EXPECT_EQ(p.options.width, 8192);
  EXPECT_EQ(p.options.height, 8192);
  EXPECT_EQ(p.options.frames, 100000);
}

}  // namespace
