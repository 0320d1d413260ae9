// Colour and drawing identifiers.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/text_value.h"
#include "ui/colours.h"

namespace {

// The $rgb rows show the packing: red is the low byte, then green, then blue, so 1,2,3 gives 1 +
// 2*256 + 3*65536 = 197121. A single number is split back into its three bytes, and two numbers
// are an error.
TEST(IdDraw, ColourValues) {
  // Puts the colour items in their default state, so the names matched below are the default item
  // names.
  colour_items_defaults();
  check_text_values({
      {"$rgb(255,0,0)", "255"},
      {"$rgb(0,0,1)", "65536"},
      {"$rgb(1,2,3)", "197121"},
      {"$rgb(255)", "255,0,0"},
      {"$rgb(197121)", "1,2,3"},
      {"$rgb(face)", std::to_string(GetSysColor(COLOR_BTNFACE))},
      {"$rgb(1,2)", "FAILED: * Invalid parameters: $rgb"},
      {"$colour(0)", std::to_string(colour_palette[0])},
      {"$color(15)", std::to_string(colour_palette[15])},
      {"$colour(16)", ""},
      // A name is matched as the beginning of a colour item's name.
      {"$colour(norm)", std::to_string(colour_item_index("Normal text"))},
      {"$colour(Info2)", std::to_string(colour_item_index("Info2 text"))},
      {"$colour(nothing)", ""},
  });
}

// The right edge is outside: x 5 against a rectangle of 0,0,5,5 is $false. $inpoly takes the point
// and then pairs of corners, so an odd count of corner numbers fails. For $onpoly the first two
// numbers are the corner counts of two polygons. Too few pairs for a count fails, and so does a
// count of 2.
TEST(IdDraw, PointsRectanglesAndPolygons) {
  check_text_values({
      {"$inrect(1,1,0,0,5,5)", "$true"},
      {"$inrect(5,1,0,0,5,5)", "$false"},
      {"$inrect(-1,1,0,0,5,5)", "$false"},
      {"$inrect(1,1,0,0,5)", "FAILED: * Invalid parameters: $inrect"},
      // A triangle.
      {"$inpoly(1,1,0,0,10,0,0,10)", "$true"},
      {"$inpoly(8,8,0,0,10,0,0,10)", "$false"},
      {"$inpoly(1,1,0,0,5)", "FAILED: * Invalid parameters: $inpoly"},
      {"$inpoly(1,1,0,0,5,0,5)", "FAILED: * Invalid parameters: $inpoly"},
      // Two triangles of three corners each.
      {"$onpoly(3,3,0,0,10,0,0,10,2,2,12,2,2,12)", "$true"},
      {"$onpoly(3,3,0,0,1,0,0,1,20,20,21,20,20,21)", "$false"},
      {"$onpoly(3,2,0,0,1,0,0,1,2,2,3,3)", "FAILED: * Invalid parameters: $onpoly"},
      {"$onpoly(3,3,0,0,1,0,0,1)", "FAILED: * Invalid parameters: $onpoly"},
  });
}

}  // namespace
