// The page of --html: one self-contained HTML file that shows the scene
// tumbling in a browser, as spinvue shows it, with nothing else to fetch.
//
// The page is viewer/html_page.html with the scene put in and the script
// viewer/html_page.js (both built into the program). The scene goes in as
// JSON: the settings in force, the seed, the perspective set-up, and the
// points (32-bit floats), the path (16-bit point numbers and one byte of
// colour a step) and the faces the path encloses (scene/faces.h), compressed in zlib's format
// (which the browser unpacks itself) and in base64. Whatever came from outside (the scene's name)
// goes in escaped: as HTML text in the title, and inside the JSON with every
// '<', '>' and '&' written as \u escapes, so that nothing in it can end the
// script element or be read as markup.
#pragma once

#include <cstdint>
#include <string>

#include "scene/scene.h"
#include "viewer/settings.h"

/// What the page shows: a loaded (normalised) scene, the settings in force,
/// and where the random turns start.
struct HtmlPageContent {
  const Scene* scene = nullptr;
  const ViewerSettings* settings = nullptr;
  uint32_t seed = 0;       ///< the state the random sequence starts from
  bool depth_cue = false;  ///< --depth-cue
  /// The start angles theta, phi, sigma (radians; --view): frame 0 of the
  /// page, and where its reset goes back to.
  float view[3] = {0.0f, 0.0f, 0.0f};
  std::string name;  ///< the scene's name as the page shows it, any bytes
};

/// The whole page.
std::string html_page(const HtmlPageContent& content);

/// `text` as HTML text: & < > " ' as character references; bytes that are
/// not UTF-8 become U+FFFD.
std::string html_escape(const std::string& text);

/// `text` as a JSON string (quotes included) that is also safe inside a
/// script element: " and \ escaped, control characters, < > & and the two
/// line separators as \u escapes, bytes that are not UTF-8 as \ufffd.
std::string json_string(const std::string& text);

/// `size` bytes from `data` in base64 (with padding).
std::string base64(const uint8_t* data, size_t size);
