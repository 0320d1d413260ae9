// Colour and drawing identifiers: $rgb, $colour, $inrect, $inpoly and $onpoly.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/util.h"
#include "script/id_state.h"
#include "script/id_system.h"
#include "script/id_text.h"
#include "ui/colours.h"

// $rgb(r,g,b): r + 256 g + 65536 b. $rgb(N): the three parts of a colour value "r,g,b"; the
// names face, shadow, hilight, 3dlight, frame and text give the system's colours of those
// parts.
int id_rgb(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 3, 1, 3);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  if (word->w2 == 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  if (word->w2 == 3) {
    unsigned long red = static_cast<unsigned long>(id_read_long(identifier_param_text(word, 1)));
    unsigned long green = static_cast<unsigned long>(id_read_long(identifier_param_text(word, 2)));
    unsigned long blue = static_cast<unsigned long>(id_read_long(identifier_param_text(word, 3)));
    snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lu", red + 256UL * green + 65536UL * blue);
    return id_finish(first, word, 2);
  }
  static const struct {
    const char* name;
    int index;
  } system_parts[] = {{"face", COLOR_BTNFACE},         {"shadow", COLOR_BTNSHADOW},
                      {"hilight", COLOR_BTNHIGHLIGHT}, {"3dlight", COLOR_3DLIGHT},
                      {"frame", COLOR_WINDOWFRAME},    {"text", COLOR_BTNTEXT}};
  const char* which = identifier_param_text(word, 1);
  for (const auto& part : system_parts)
    if (!_stricmp(which, part.name)) {
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lu",
               static_cast<unsigned long>(GetSysColor(part.index)));
      return id_finish(first, word, 2);
    }
  unsigned long value = static_cast<unsigned long>(id_read_number(which));
  snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%lu,%lu,%lu", value & 0xFF, (value >> 8) & 0xFF,
           (value >> 16) & 0xFF);
  return id_finish(first, word, 2);
}

// $colour(N|name), $color(): for a number 0 to 15 the colour value of that palette index;
// for a name the palette index of the first colour item whose name begins with it.
int id_colour(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 1, 1, 1);
  if (r != ID_STEP_COMPUTE) return r;
  result[0] = 0;
  const char* which = identifier_param_text(word, 1);
  long n = 0;
  if (id_list_number(which, &n)) {
    if (n >= 0 && n < PALETTE_COLOURS)
      snprintf(result, IDENTIFIER_VALUE_MAX + 1, "%ld", static_cast<long>(colour_palette[n]));
    return id_finish(first, word, 2);
  }
  size_t length = strlen(which);
  if (!length) return id_finish(first, word, 2);
  for (int i = 0; i < COLOUR_ITEM_SLOTS && colour_item_table[i].name[0]; i++)
    if (!_strnicmp(colour_item_table[i].name, which, length))
      return id_finish(first, word, id_result_long(result, colour_item_table[i].index));
  return id_finish(first, word, 2);
}

// $inrect(x,y,rx,ry,rw,rh): "$true" when the point lies in the rectangle.
int id_inrect(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 6, 6, 6);
  if (r != ID_STEP_COMPUTE) return r;
  long v[6];
  for (int i = 0; i < 6; i++) v[i] = id_read_long(identifier_param_text(word, i + 1));
  int inside = v[0] >= v[2] && v[0] < v[2] + v[4] && v[1] >= v[3] && v[1] < v[3] + v[5];
  return id_finish(first, word, id_result_truth(result, inside));
}

namespace {

// Corners from parameters from..from+2*count-1.
std::vector<POINT> corners_of(const line_list* word, int from, int count) {
  std::vector<POINT> points(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) {
    points[static_cast<size_t>(i)].x = id_read_long(identifier_param_text(word, from + 2 * i));
    points[static_cast<size_t>(i)].y = id_read_long(identifier_param_text(word, from + 2 * i + 1));
  }
  return points;
}

}  // namespace

// $inpoly(x,y,a1,b1,a2,b2,a3,b3...): "$true" when the point lies in the filled polygon.
// $onpoly(n1,n2,a1,b1,...): two polygons of n1 and n2 corners, their coordinates one after
// the other; "$true" when they overlap. At least three corners each, whole pairs.
int id_inpoly(ID_HANDLER_ARGS) {
  (void)run;
  int r = id_params_step(window, first, word, work_a, work_b, 99, 2, 98);
  if (r != ID_STEP_COMPUTE) return r;
  int count = static_cast<int>(word->w2);
  if (id_name_is(word, "inpoly")) {
    if (count < 8 || count % 2) return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
    std::vector<POINT> polygon = corners_of(word, 3, (count - 2) / 2);
    HRGN region = CreatePolygonRgn(polygon.data(), static_cast<int>(polygon.size()), ALTERNATE);
    if (!region) return identifier_error(IDERR_MEMORY, word->text);
    int inside = PtInRegion(region, id_read_long(identifier_param_text(word, 1)),
                            id_read_long(identifier_param_text(word, 2)));
    DeleteObject(region);
    return id_finish(first, word, id_result_truth(result, inside));
  }
  long n1 = id_read_long(identifier_param_text(word, 1));
  long n2 = id_read_long(identifier_param_text(word, 2));
  // Counted wide: two large corner counts must not wrap round to the parameters' number.
  if (n1 < 3 || n2 < 3 || count != 2 + 2 * (static_cast<long long>(n1) + n2))
    return identifier_error(IDERR_INVALID_PARAMETERS, word->text);
  std::vector<POINT> a = corners_of(word, 3, static_cast<int>(n1));
  std::vector<POINT> b = corners_of(word, 3 + 2 * static_cast<int>(n1), static_cast<int>(n2));
  HRGN one = CreatePolygonRgn(a.data(), static_cast<int>(a.size()), ALTERNATE);
  HRGN two = CreatePolygonRgn(b.data(), static_cast<int>(b.size()), ALTERNATE);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  int overlap = -1;
  if (one && two && both) overlap = CombineRgn(both, one, two, RGN_AND);
  if (one) DeleteObject(one);
  if (two) DeleteObject(two);
  if (both) DeleteObject(both);
  if (overlap == -1 || overlap == ERROR) return identifier_error(IDERR_MEMORY, word->text);
  return id_finish(first, word, id_result_truth(result, overlap != NULLREGION));
}
