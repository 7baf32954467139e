// The page of --html as spinvue writes it: the escaping of what comes from
// outside, base64, the scene's bytes as the page's script reads them back,
// and the page's frame (one scene, one script, nothing that ends either
// early). What the page does in a browser is tests/e2e_spinvue_html.sh's.
#include "viewer/html_page.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/faces.h"
#include "viewer/viewer_test_support.h"

namespace {

// Each bad byte is tried alone. In the surrogate case, 0xED decodes to U+D800 and is refused, then
// 0xA0 and 0x80 fail as lone continuation bytes, which gives three replacements; the cut-short
// case gives two the same way.
TEST(HtmlPage, HtmlEscapeKeepsTextAndEscapesMarkup) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"cube.qmz", "cube.qmz"},
      {"<img src=x onerror=alert(1)>.qmz", "&lt;img src=x onerror=alert(1)&gt;.qmz"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bad\xFF", "bad&#xFFFD;"},                    // not UTF-8
      {"\x80x", "&#xFFFD;x"},                        // a lone continuation byte
      {"\xC0\x80", "&#xFFFD;&#xFFFD;"},              // an overlong form
      {"\xED\xA0\x80", "&#xFFFD;&#xFFFD;&#xFFFD;"},  // a surrogate
      {"\xE2\x82", "&#xFFFD;&#xFFFD;"},              // cut short
      {"tab\there", "tab&#xFFFD;here"},              // no control character in a title
  };
  for (const auto& c : cases) EXPECT_EQ(html_escape(c.text), c.escaped) << c.text;
}

TEST(HtmlPage, JsonStringCannotEndTheScript) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"", "\"\""},
      {"cube.qmz", "\"cube.qmz\""},
      {"</script><script>alert(1)</script>",
       "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
      {"<!--", "\"\\u003c!--\""},
      {"a\"b\\c&d", "\"a\\\"b\\\\c\\u0026d\""},
      {"line\nend\r\x7F", "\"line\\u000aend\\u000d\\u007f\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
      {"bad\xFF\xFE", "\"bad\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

// One trailing byte gives two '=' and a trailing pair gives one, as the "f", "fo" and "foob" cases
// show; "\xFF\xFE\xFD" reaches the top digit '/'.
TEST(HtmlPage, Base64) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\xFD", "//79"},
  };
  // strlen stops at the first zero byte, so no case may hold one.
  for (const auto& c : cases) {
    EXPECT_EQ(base64(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes)), c.text)
        << c.bytes;
  }
}

// ---- The page ---------------------------------------------------------------

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Restarting at at + 1 also counts overlapping occurrences, which "<script" and "</script>"
  // cannot have.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The value of "key": in the page's JSON: a number or a string's contents.
std::string json_field(const std::string& page, const std::string& key) {
  // Only the first "key": in the whole page is found, so the key must not appear earlier in the
  // template's text; a missing key gives "".
  const std::string start = "\"" + key + "\":";
  size_t at = page.find(start);
  if (at == std::string::npos) return "";
  at += start.size();
  // A string's value runs to the next '"' and is returned still escaped, as the name test expects;
  // a number runs to the first ',', '}' or ']'.
  if (page[at] == '"') return page.substr(at + 1, page.find('"', at + 1) - at - 1);
  return page.substr(at, page.find_first_of(",}]", at) - at);
}

// Reads digits six bits at a time and takes a byte whenever eight are held. It stops at the first
// '=' or non-digit, and the leftover bits of the last digit are dropped. For "Zg==", Z (25) and g
// (32) make 12 bits, 1632, and 1632 >> 4 is 102, 'f'.
std::vector<uint8_t> from_base64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int have = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr) break;
    bits = (bits << 6) | static_cast<uint32_t>(at - digits);
    have += 6;
    if (have >= 8) {
      have -= 8;
      // `have` is below 8 after the subtraction, so this takes the eight bits above the ones not
      // yet read; the bits shifted out of the top of `bits` are never needed again.
      out.push_back(static_cast<uint8_t>(bits >> have));
    }
  }
  return out;
}

std::string source_file(const char* name) {
  // A missing file reads as an empty string, which the ASSERT_FALSE in the script test catches.
  std::ifstream in(std::string(WEFT_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scene and settings are members because HtmlPageContent only points at them. The page is
// built once, in the constructor, from the cube and from settings chosen for edge values.
struct PageOfCube {
  Scene scene;
  ViewerSettings settings;
  std::string page;

  explicit PageOfCube(const std::string& name) {
    // A failed load is reported, but the page is still built, so the later checks show what
    // differs.
    EXPECT_EQ(load_scene_bytes(scene, viewer_test::kCubeFile), 1);
    settings.method = 1;
    settings.delay = -1;
    settings.lim2 = 32767;
    settings.theta = INFINITY;  // arrives as its bit pattern
    HtmlPageContent content;
    content.scene = &scene;
    content.settings = &settings;
    // The seed lies above 2^31, so the page must write it as an unsigned number.
    content.seed = 4000000000u;
    content.depth_cue = true;
    content.view[0] = -0.0f;  // --view: the sign kept
    content.view[2] = 1.0f;
    content.name = name;
    page = html_page(content);
  }
};

TEST(HtmlPage, MarkupInTheNameStaysText) {
  const std::string name = "</script><script>alert(1)</script><!--";
  const PageOfCube cube(name);
  const std::string& page = cube.page;
  EXPECT_EQ(page.find(name), std::string::npos);
  // This holds only because the template and the script hold no "<!--" either; the script test
  // checks that for the script.
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  // The scene and the script, each ended once.
  EXPECT_EQ(count(page, "<script"), 2u);
  EXPECT_EQ(count(page, "</script>"), 2u);
  // The title is the HTML-escaped name followed by " - spinvue" from the template.
  EXPECT_NE(page.find("<title>&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;!-- - "
                      "spinvue</title>"),
            std::string::npos);
  EXPECT_EQ(json_field(page, "name"),
            "\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"
            "\\u003c/script\\u003e\\u003c!--");
}

TEST(HtmlPage, HoldsTheScriptOfTheSourceTreeAndNothingFromOutside) {
  const PageOfCube cube("cube.qmz");
  const std::string script = source_file("viewer/html_page.js");
  ASSERT_FALSE(script.empty());
  // The script must appear byte for byte, so any change in how it is built into the program shows
  // here.
  EXPECT_NE(cube.page.find(script), std::string::npos) << "the page's script is not the source's";
  // Nothing in the script may end its element or open a comment there.
  EXPECT_EQ(script.find("</"), std::string::npos);
  EXPECT_EQ(script.find("<!--"), std::string::npos);
  // A page with nothing to fetch names no outside resource in an attribute, a style or an import.
  for (const char* outside : {"src=", "href=", "url(", "@import", "http:", "https:"}) {
    EXPECT_EQ(cube.page.find(outside), std::string::npos) << outside;
  }
  // The doctype at the start and "</html>\n" at the end show that the template's text before its
  // first place and after its last is kept.
  EXPECT_EQ(cube.page.compare(0, 15, "<!DOCTYPE html>"), 0);
  EXPECT_EQ(cube.page.compare(cube.page.size() - 8, 8, "</html>\n"), 0);
}

TEST(HtmlPage, SettingsSeedAndPerspectiveGoInExactly) {
  const PageOfCube cube("cube.qmz");
  const std::string& page = cube.page;
  EXPECT_EQ(json_field(page, "seed"), "4000000000");
  EXPECT_EQ(json_field(page, "method"), "1");
  EXPECT_EQ(json_field(page, "delay"), "-1");
  // lim1, phi and size are never set by the fixture, so these are the values ViewerSettings starts
  // with.
  EXPECT_EQ(json_field(page, "lim1"), "10");
  EXPECT_EQ(json_field(page, "lim2"), "32767");
  EXPECT_EQ(json_field(page, "theta"), "2139095040");  // +infinity's bits
  EXPECT_EQ(json_field(page, "phi"), "1016003125");    // one degree as a float
  EXPECT_EQ(json_field(page, "size"), "1126825984");   // 170.0f
  EXPECT_EQ(json_field(page, "depthCue"), "true");
  // Eye (10, 0, 0), plane point 0, normal (1, 0, 0), offset -0 (the sign
  // kept), right (0, 1, 0), up (0, 0, 1).
  // The start angles (theta -0, phi 0, sigma 1).
  EXPECT_NE(page.find("\"view\":[2147483648,0,1065353216]"), std::string::npos);
  // Sixteen numbers: eye, plane point and normal (3 each), the offset (1), then right and up (3
  // each).
  EXPECT_NE(page.find("\"perspective\":[1092616192,0,0,0,0,0,1065353216,0,0,2147483648,0,"
                      "1065353216,0,0,0,1065353216]"),
            std::string::npos);
}

// The scene's bytes read back as the page's script reads them.
TEST(HtmlPage, SceneBytesReadBackToTheScene) {
  const PageOfCube cube("cube.qmz");
  const Scene& scene = cube.scene;
  const std::vector<uint8_t> packed = from_base64(json_field(cube.page, "data"));
  const size_t size = std::stoul(json_field(cube.page, "dataBytes"));
  std::vector<uint8_t> data(size);
  uLongf unpacked = size;
  // The buffer holds exactly dataBytes bytes, so a page that reports too few fails here.
  ASSERT_EQ(uncompress(data.data(), &unpacked, packed.data(), packed.size()), Z_OK);
  ASSERT_EQ(unpacked, size);

  const size_t points = scene.point_count, steps = scene.path_count;
  const size_t words = std::stoul(json_field(cube.page, "faceWords"));
  // Each point takes 12 bytes (four bytes for each of three coordinates), each step takes three
  // (two difference bytes and one colour byte), and each face word takes two.
  ASSERT_EQ(size, points * 12 + steps * 3 + words * 2);
  ASSERT_EQ(json_field(cube.page, "pointCount"), std::to_string(points));
  ASSERT_EQ(json_field(cube.page, "stepCount"), std::to_string(steps));
  const size_t values = 3 * points;
  for (size_t i = 0; i < values; ++i) {
    uint32_t bits = 0;
    // Plane k starts at k * values, so byte k of value i sits at k * values + i.
    for (int k = 0; k < 4; ++k) bits |= uint32_t{data[k * values + i]} << (8 * k);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const ScenePoint& p = scene.points[1 + i / 3];
    EXPECT_EQ(value, i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : p.z) << i;
  }
  const uint8_t* differences = data.data() + 4 * values;
  const uint8_t* codes = differences + 2 * steps;
  uint16_t point = 0;
  for (size_t i = 0; i < steps; ++i) {
    // The low byte comes from the first plane and the high byte from the second. The 16-bit sum
    // undoes the modulo-65536 differences: a drop from 5 to 3 is stored as 65534, and 5 + 65534
    // wraps to 3.
    point = static_cast<uint16_t>(point + differences[i] + 256 * differences[steps + i]);
    const PathStep& step = scene.path[1 + i];
    EXPECT_EQ(point, step.point) << i;
    // A step of colour 0 moves; any other colour draws and is coded as 16 plus its low four bits.
    EXPECT_EQ(codes[i], step.color == 0 ? 0 : 16 + (step.color & 15)) << i;
  }
  // The faces: the cube's six squares, each as 4 and its corners.
  const std::vector<SceneFace> faces = find_faces(scene);
  ASSERT_EQ(faces.size(), 6u);
  // Each square takes five words: the corner count 4 and four point numbers.
  ASSERT_EQ(words, 6u * 5);
  // The face words follow the one colour byte of each step.
  const uint8_t* face_bytes = codes + steps;
  uint16_t word = 0;
  std::vector<uint16_t> read;
  for (size_t i = 0; i < words; ++i) {
    // As with the path, each word is the running sum of its differences.
    word = static_cast<uint16_t>(word + face_bytes[i] + 256 * face_bytes[words + i]);
    read.push_back(word);
  }
  for (size_t f = 0; f < faces.size(); ++f) {
    EXPECT_EQ(read[5 * f], 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(read[5 * f + 1 + k], faces[f].corner[k]) << f;
  }
}

}  // namespace
