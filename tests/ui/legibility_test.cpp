// Legibility of text on a fill: the contrast measure, and the colour the switchbar's labels
// are drawn in over the button face and over a transfer's progress.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ui/colours.h"

TEST(Legibility, ContrastOfKnownPairs) {
  EXPECT_NEAR(colour_contrast(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0, 0.01);
  EXPECT_NEAR(colour_contrast(RGB(255, 255, 255), RGB(0, 0, 0)), 21.0, 0.01);
  EXPECT_NEAR(colour_contrast(RGB(10, 200, 30), RGB(10, 200, 30)), 1.0, 0.001);
  // Dark text on the progress blue: what a transfer's button showed.
  EXPECT_LT(colour_contrast(RGB(0, 0, 0), RGB(0, 0, 252)), COLOUR_CONTRAST_KEEP);
}

TEST(Legibility, EveryPaletteColourAndTheButtonTextOverEveryFill) {
  palette_init();
  struct Fill {
    const char* name;
    COLORREF colour;
  };
  const std::vector<Fill> fills = {
      {"progress (palette 12)", colour_rgb(12)}, {"Wine's button face", RGB(245, 245, 245)},
      {"classic button face", RGB(212, 208, 200)}, {"grey face", RGB(192, 192, 192)},
      {"dark face", RGB(64, 64, 64)},              {"black", RGB(0, 0, 0)},
  };
  std::vector<COLORREF> texts = {RGB(0, 0, 0), RGB(255, 255, 255)};
  for (int i = 0; i < 16; i++) texts.push_back(colour_rgb(i));
  for (const Fill& fill : fills) {
    for (COLORREF text : texts) {
      COLORREF drawn = colour_legible(text, fill.colour);
      std::string label = std::string(fill.name) + " text " + std::to_string(text);
      double before = colour_contrast(text, fill.colour);
      double after = colour_contrast(drawn, fill.colour);
      if (before >= COLOUR_CONTRAST_KEEP) {
        EXPECT_EQ(drawn, text) << label << ": a legible colour is kept";
      } else {
        EXPECT_GE(after, COLOUR_CONTRAST_MADE) << label;
      }
      EXPECT_GE(after, COLOUR_CONTRAST_KEEP) << label;
    }
  }
}

TEST(Legibility, LabelsOnTheProgressTurnLightAndKeepTheirHue) {
  palette_init();
  COLORREF blue = colour_rgb(12);
  // The button text (black) on the progress goes light; a red label stays reddish.
  COLORREF black_on_blue = colour_legible(RGB(0, 0, 0), blue);
  EXPECT_GE(GetRValue(black_on_blue), 128);
  EXPECT_EQ(GetRValue(black_on_blue), GetGValue(black_on_blue));
  COLORREF red_on_blue = colour_legible(RGB(255, 0, 0), blue);
  EXPECT_EQ(GetRValue(red_on_blue), 255);
  EXPECT_LT(GetGValue(red_on_blue), 255);
  // Activity colours that read well on the face stay exactly as chosen.
  for (int index : {1, 2, 3, 4, 5})
    EXPECT_EQ(colour_legible(colour_rgb(index), RGB(245, 245, 245)), colour_rgb(index)) << index;
  // Yellow on the face is darkened, not dropped to black.
  COLORREF yellow = colour_legible(RGB(255, 255, 0), RGB(245, 245, 245));
  EXPECT_NE(yellow, RGB(0, 0, 0));
  EXPECT_EQ(GetRValue(yellow), GetGValue(yellow));
  EXPECT_EQ(GetBValue(yellow), 0);
}
