/*
 * Checks how an image's pixel size, percent scale and millimetre size follow one another when one
 * of them is set, and how a border width becomes twips. The tests share no state, but the steps
 * within a test build on each other.
 */
#include <gtest/gtest.h>

#include <rtfreport/engine/core/image_format.h>

namespace rtfreport {
namespace {

TEST(ImageFormat, CreateAndScale) {
  TQvImageFormat f(200, 100);
  EXPECT_EQ(f.ScaleX(), 100);
  EXPECT_DOUBLE_EQ(f.SizeXmm(), 200 * 0.264596930676);
  // Proportional from the start, so Y follows X: 200 by 100 becomes 100 by 50.
  f.SetScaleX(50);
  EXPECT_EQ(f.SizeX(), 100);
  EXPECT_EQ(f.SizeY(), 50);
  EXPECT_EQ(f.ScaleY(), 50);
  EXPECT_DOUBLE_EQ(f.SizeXmm(), 100 * 0.264596930676);
  EXPECT_DOUBLE_EQ(f.SizeYmm(), 50 * 0.264596930676);
  f.SetProportional(false);
  f.SetScaleY(0);  // taken as 1
  EXPECT_EQ(f.ScaleY(), 1);
  EXPECT_EQ(f.SizeY(), 1);
  EXPECT_EQ(f.SizeX(), 100);
  // A new pixel size becomes the 100% base for both axes, while the proportional flag stays off.
  f.SetSizeXY(30, 40);
  EXPECT_EQ(f.ScaleX(), 100);
  EXPECT_EQ(f.ScaleY(), 100);
  EXPECT_FALSE(f.Proportional());
}

TEST(ImageFormat, MillimetresMakeTheOtherAxisWhole) {
  TQvImageFormat f(200, 100);
  const double y = f.SizeYmm();  // 26.4597
  f.SetSizeXmm(2 * f.SizeXmm());
  EXPECT_EQ(f.SizeX(), 400);
  EXPECT_EQ(f.ScaleX(), 200);
  // Twice 26.46 is 52.92 mm, rounded to 53; 53 / 0.2646 is 200.3, still 200 pixels.
  EXPECT_DOUBLE_EQ(f.SizeYmm(), 53.0);
  EXPECT_NE(f.SizeYmm(), 2 * y);
  EXPECT_EQ(f.SizeY(), 200);
  EXPECT_EQ(f.ScaleY(), 200);
  f.SetSizeYmm(-3);  // ignored
  f.SetSizeYmm(53.0);
  EXPECT_EQ(f.SizeY(), 200);
}

TEST(ImageFormat, FitIsExactOnlyFromScale100) {
  TQvImageFormat f(200, 100);
  f.FitScaleToX(300);
  EXPECT_EQ(f.ScaleX(), 150);
  EXPECT_EQ(f.SizeX(), 300);
  TQvImageFormat g(200, 100);
  g.SetScaleX(50);
  // The percentage is measured on the current width but applied to the unscaled one: 300 / 100
  // gives 300%, and 300% of 200 is 600.
  g.FitScaleToX(300);
  EXPECT_EQ(g.ScaleX(), 300);
  EXPECT_EQ(g.SizeX(), 600);
  TQvImageFormat none(0, 0);
  none.FitScaleToX(300);  // nothing to measure from
  EXPECT_EQ(none.ScaleX(), 100);
}

TEST(ImageFormat, Rounding) {
  // Ties to even, held within 16 bits.
  EXPECT_EQ(RoundWord(2.5), 2);
  EXPECT_EQ(RoundWord(3.5), 4);
  EXPECT_EQ(RoundWord(-4), 0);
  EXPECT_EQ(RoundWord(1e9), 65535);
}

TEST(ImageFormat, Borders) {
  struct Case {
    uint8_t type;
    float width;
    uint16_t color;
    uint8_t wantType;
    uint8_t twips;
  } cases[] = {
      {1, 1, 12, 1, 20},    {3, 0, 5, 0, 0},   {2, 0.02f, 0, 0, 0},
      {4, 3.5, 0, 4, 70},   {4, 10, 0, 4, 70}, {1, 0.125f, 0, 1, 2},  // 2.5 twips: to even
      {1, 0.375f, 0, 1, 8}, {5, -1, 0, 5, 75},                        // the low byte of -20 is 236
  };
  // Twips are width times 20, with a ceiling: 10 gives 200, held to 70. A width rounding to 0
  // twips, as 0.02 does, also clears the type.
  for (const Case& c : cases) {
    TQvImageFormat f(10, 10);
    f.SetBorderType(c.type, c.width, c.color);
    EXPECT_EQ(f.Border().BrType, c.wantType) << c.width;
    EXPECT_EQ(f.BorderTwips(), c.twips) << c.width;
    EXPECT_EQ(f.Border().ColorIndex, c.color);
  }
}

}  // namespace
}  // namespace rtfreport
