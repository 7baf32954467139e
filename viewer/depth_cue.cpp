/*
 * Picks the dark or bright member of a colour's palette pair by subtracting or adding 8.
 */
#include "viewer/depth_cue.h"

uint8_t depth_cued_color(uint8_t color, bool in_front) {
  color &= 15;
  if (color == 0) return 0;
  // Dark grey 8 pairs with light grey 7, so adding 8 does not apply here.
  if (color == 8) return in_front ? 7 : 8;
  const uint8_t dark = color > 8 ? static_cast<uint8_t>(color - 8) : color;
  return in_front ? static_cast<uint8_t>(dark + 8) : dark;
}
