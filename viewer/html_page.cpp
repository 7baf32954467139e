#include "viewer/html_page.h"

#include <cstring>
#include <new>
#include <vector>

#include <zlib.h>

#include "scene/faces.h"
#include "viewer/projection.h"

// Built into the program from viewer/html_page.html and viewer/html_page.js
// (cmake/EmbedText.cmake).
extern const char kHtmlPageTemplate[];
extern const std::size_t kHtmlPageTemplateSize;
extern const char kHtmlPageScript[];
extern const std::size_t kHtmlPageScriptSize;

namespace {

// The length of the UTF-8 sequence at `text`[at] (1..4), or 0 when the
// bytes there are not one (an overlong form, a surrogate or beyond U+10FFFF
// included).
size_t utf8_length(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void append_hex4(std::string& out, unsigned value) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15u];
}

uint32_t bits_of(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The bytes of `values` (each `width` bytes, little-endian) appended as
// `width` planes: all the lowest bytes, then all the next ones, and so on.
// Bytes of one rank resemble each other far more than neighbouring bytes
// do, which is what the compression finds.
void append_planes(std::vector<uint8_t>& out, const std::vector<uint32_t>& values, int width) {
  for (int plane = 0; plane < width; ++plane) {
    for (uint32_t value : values) out.push_back(static_cast<uint8_t>(value >> (8 * plane)));
  }
}

// The scene as the page reads it, all in one run of bytes:
//   the 3 x point_count coordinates (x, y, z of point 1, then of point 2...)
//   as 32-bit floats, in 4 planes;
//   the path's point numbers, each as its difference from the one before
//   (from 0, modulo 65536), 16 bits in 2 planes;
//   one byte a step: 0 moves, 16 + c draws in colour c (the step's colour's
//   low four bits, as the viewer draws it);
//   the faces (scene/faces.h) as words: the number of corners (3 or 4), then
//   their point numbers, face after face; each word as its difference from
//   the one before (from 0, modulo 65536), 16 bits in 2 planes.
// `face_words` is set to the number of face words.
std::vector<uint8_t> scene_data(const Scene& scene, size_t& face_words) {
  std::vector<uint32_t> coordinates;
  coordinates.reserve(static_cast<size_t>(scene.point_count) * 3);
  for (int i = 1; i <= scene.point_count; ++i) {
    coordinates.push_back(bits_of(scene.points[i].x));
    coordinates.push_back(bits_of(scene.points[i].y));
    coordinates.push_back(bits_of(scene.points[i].z));
  }
  std::vector<uint32_t> differences;
  differences.reserve(scene.path_count);
  uint16_t previous = 0;
  for (int i = 1; i <= scene.path_count; ++i) {
    differences.push_back(static_cast<uint16_t>(scene.path[i].point - previous));
    previous = scene.path[i].point;
  }
  std::vector<uint8_t> data;
  data.reserve(coordinates.size() * 4 + differences.size() * 3);
  append_planes(data, coordinates, 4);
  append_planes(data, differences, 2);
  for (int i = 1; i <= scene.path_count; ++i) {
    const int16_t color = scene.path[i].color;
    data.push_back(color == 0 ? uint8_t{0} : static_cast<uint8_t>(16 | (color & 15)));
  }
  std::vector<uint32_t> words;
  uint16_t previous_word = 0;
  const auto add_word = [&](uint16_t word) {
    words.push_back(static_cast<uint16_t>(word - previous_word));
    previous_word = word;
  };
  for (const SceneFace& face : find_faces(scene)) {
    const int corners = face.is_quad() ? 4 : 3;
    add_word(static_cast<uint16_t>(corners));
    for (int k = 0; k < corners; ++k) add_word(face.corner[k]);
  }
  append_planes(data, words, 2);
  face_words = words.size();
  return data;
}

// `data` compressed (zlib's format, which a browser unpacks by itself) and
// in base64.
std::string packed_data(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) {
    throw std::bad_alloc();  // with a buffer of compressBound(), only memory can lack
  }
  return base64(packed.data(), size);
}

// The scene's part of the page, as one JSON object. Floats go in as their
// 32-bit patterns, so that every value (an infinite step included) arrives
// exactly.
std::string scene_json(const HtmlPageContent& content) {
  const Scene& scene = *content.scene;
  const ViewerSettings& s = *content.settings;

  size_t face_words = 0;
  const std::vector<uint8_t> data = scene_data(scene, face_words);
  const std::string packed = packed_data(data);

  PerspectiveView perspective;  // the page can switch to it at any time
  setup_perspective(perspective);
  const float* const parts[] = {perspective.eye,          perspective.plane_point,
                                perspective.plane_normal, &perspective.plane_offset,
                                perspective.screen_right, perspective.screen_up};
  const int part_sizes[] = {3, 3, 3, 1, 3, 3};
  std::string perspective_bits;
  for (int part = 0; part < 6; ++part) {
    for (int k = 0; k < part_sizes[part]; ++k) {
      if (!perspective_bits.empty()) perspective_bits += ',';
      perspective_bits += std::to_string(bits_of(parts[part][k]));
    }
  }

  std::string json = "{\"name\":" + json_string(content.name);
  json += ",\"seed\":" + std::to_string(content.seed);
  json += ",\"settings\":{\"method\":" + std::to_string(s.method);
  json += ",\"lim1\":" + std::to_string(s.lim1) + ",\"lim2\":" + std::to_string(s.lim2) +
          ",\"lim3\":" + std::to_string(s.lim3);
  json += ",\"delay\":" + std::to_string(s.delay);
  json += ",\"theta\":" + std::to_string(bits_of(s.theta)) +
          ",\"phi\":" + std::to_string(bits_of(s.phi)) +
          ",\"sigma\":" + std::to_string(bits_of(s.sigma));
  json += ",\"size\":" + std::to_string(bits_of(s.size));
  json += std::string(",\"depthCue\":") + (content.depth_cue ? "true" : "false") + "}";
  json += ",\"view\":[" + std::to_string(bits_of(content.view[0])) + "," +
          std::to_string(bits_of(content.view[1])) + "," +
          std::to_string(bits_of(content.view[2])) + "]";
  json += ",\"perspective\":[" + perspective_bits + "]";
  json += ",\"pointCount\":" + std::to_string(scene.point_count);
  json += ",\"stepCount\":" + std::to_string(scene.path_count);
  json += ",\"faceWords\":" + std::to_string(face_words);
  json += ",\"dataBytes\":" + std::to_string(data.size());
  json += ",\"data\":\"" + packed + "\"";
  json += "}";
  return json;
}

}  // namespace

std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8_length(text, at);
    if (length == 0) {
      out += "&#xFFFD;";
      ++at;
      continue;
    }
    const char c = text[at];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += "&#xFFFD;";  // no control character in a title
        } else {
          out.append(text, at, length);
        }
    }
    at += length;
  }
  return out;
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8_length(text, at);
    if (length == 0) {
      append_hex4(out, 0xFFFD);
      ++at;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
      append_hex4(out, c);
    } else if (length == 3 && c == 0xE2 && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[at + 2]) & 0xFEu) == 0xA8u) {
      append_hex4(out, 0x2028u + (static_cast<unsigned char>(text[at + 2]) & 1u));
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out + "\"";
}

std::string base64(const uint8_t* data, size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < size) {
    const bool two = i + 1 < size;
    const uint32_t v = (uint32_t{data[i]} << 16) | (two ? uint32_t{data[i + 1]} << 8 : 0u);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += two ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string html_page(const HtmlPageContent& content) {
  const std::string page_template(kHtmlPageTemplate, kHtmlPageTemplateSize);
  const std::string script(kHtmlPageScript, kHtmlPageScriptSize);
  // The template's places, in the order they stand in it; each is replaced
  // once, and what goes in is never searched again.
  const std::pair<const char*, std::string> places[] = {
      {"@TITLE@", html_escape(content.name)},
      {"@SCENE@", scene_json(content)},
      {"@SCRIPT@", script},
  };
  std::string page;
  page.reserve(page_template.size() + script.size() + places[1].second.size());
  size_t from = 0;
  for (const auto& place : places) {
    const size_t at = page_template.find(place.first, from);
    if (at == std::string::npos) continue;  // a template without the place
    page.append(page_template, from, at - from);
    page += place.second;
    from = at + std::strlen(place.first);
  }
  page.append(page_template, from, std::string::npos);
  return page;
}
