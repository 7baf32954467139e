// Test support: a small parser of kitty graphics streams that holds them to
// the protocol's rules (command syntax, chunk sizes, which keys go where),
// for the encoder's tests and for the tests of the real view's output.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/kitty.h"

namespace platform {
namespace kitty_test {

// One command: ESC _ G keys ; payload ESC \.
struct Command {
  std::map<std::string, std::string> keys;
  std::vector<std::string> key_order;
  std::string payload;
  bool has_payload = false;
};

// Splits `stream` into commands; a failure for anything that is not one.
inline std::vector<Command> parse(const std::string& stream) {
  std::vector<Command> commands;
  size_t at = 0;
  while (at < stream.size()) {
    if (stream.compare(at, 3, "\x1b_G") != 0) {
      ADD_FAILURE() << "no command start at byte " << at;
      return commands;
    }
    const size_t end = stream.find("\x1b\\", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "command at byte " << at << " never ends";
      return commands;
    }
    const std::string body = stream.substr(at + 3, end - at - 3);
    Command c;
    const size_t semicolon = body.find(';');
    const std::string keys = body.substr(0, semicolon);
    if (semicolon != std::string::npos) {
      c.has_payload = true;
      c.payload = body.substr(semicolon + 1);
    }
    size_t k = 0;
    while (k <= keys.size()) {
      const size_t comma = std::min(keys.find(',', k), keys.size());
      const std::string pair = keys.substr(k, comma - k);
      // A key is one letter, then '=' and a value of letters and digits.
      const bool ok =
          pair.size() >= 3 && std::isalpha(static_cast<unsigned char>(pair[0])) && pair[1] == '=' &&
          pair.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                 2) == std::string::npos;
      EXPECT_TRUE(ok) << "bad key \"" << pair << "\"";
      const std::string name = pair.substr(0, 1);
      EXPECT_EQ(c.keys.count(name), 0u) << "key " << name << " twice";
      c.keys[name] = pair.size() > 2 ? pair.substr(2) : "";
      c.key_order.push_back(name);
      k = comma + 1;
    }
    if (c.has_payload) {
      EXPECT_EQ(c.payload.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                std::string::npos)
          << "payload is not base64";
    }
    commands.push_back(c);
    at = end + 2;
  }
  return commands;
}

// Standard base64 with padding, decoded independently of the encoder.
inline std::vector<uint8_t> unbase64(const std::string& text) {
  std::vector<uint8_t> out;
  EXPECT_EQ(text.size() % 4, 0u);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i + 4 <= text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char ch = text[i + k];
      if (ch == '=') {
        ++pad;
        v <<= 6;
      } else {
        v = v << 6 | static_cast<uint32_t>(alphabet.find(ch));
      }
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// Checks the chunking rules on one transmission (its commands in order) and
// gives back the decoded payload.
inline std::vector<uint8_t> check_chunks(const std::vector<Command>& chunks) {
  std::string payload;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const Command& c = chunks[i];
    const bool last = i + 1 == chunks.size();
    EXPECT_LE(c.payload.size(), kKittyChunkBytes) << "chunk " << i;
    if (!last) {
      EXPECT_EQ(c.payload.size() % 4, 0u) << "chunk " << i;
    }
    if (chunks.size() == 1) {
      EXPECT_EQ(c.keys.count("m"), 0u);
    } else {
      EXPECT_EQ(c.keys.count("m"), 1u) << "chunk " << i;
      if (c.keys.count("m") != 0) {
        EXPECT_EQ(c.keys.at("m"), last ? "0" : "1") << "chunk " << i;
      }
    }
    if (i > 0) {
      // Only m, and the first chunk's q if it has one.
      const bool quiet = chunks[0].keys.count("q") != 0;
      EXPECT_EQ(c.keys.size(), quiet ? 2u : 1u) << "chunk " << i << " carries more than m and q";
      if (quiet) {
        EXPECT_EQ(c.keys.count("q") != 0 ? c.keys.at("q") : "", chunks[0].keys.at("q"))
            << "chunk " << i;
      }
    }
    payload += c.payload;
  }
  // The chunks concatenated are one base64 text (padding only at its end).
  const size_t pad = payload.find('=');
  if (pad != std::string::npos) {
    EXPECT_GE(pad + 2, payload.size());
  }
  return unbase64(payload);
}

}  // namespace kitty_test
}  // namespace platform
