// The size, scale and border of one picture being written, as the
// application may adjust them in OnImageFormat. Made with the picture's
// natural size, read by the picture header and gone after it.
//
// All rounding is to the nearest integer with ties to even. Sizes and
// scales are 16-bit: a result outside 0..65535 is held at the nearer end,
// and a scale of 0 counts as 1 when a later change is measured from it.
#pragma once

#include <cstdint>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

// Millimetres per pixel at 96 pixels per inch, as the picture sizes use it.
inline constexpr double kMmPerPixel = 0.264596930676;

class TQvImageFormat {
 public:
  TQvImageFormat(uint16_t x, uint16_t y);

  uint16_t SizeX() const { return FSizeX; }
  uint16_t SizeY() const { return FSizeY; }
  uint16_t ScaleX() const { return FScaleX; }
  uint16_t ScaleY() const { return FScaleY; }
  double SizeXmm() const { return FSizeXmm; }
  double SizeYmm() const { return FSizeYmm; }
  const TQvImageBorder& Border() const { return FBorder; }
  uint8_t BorderTwips() const { return FBorderTwips; }
  bool Proportional() const { return FProportional; }
  void SetProportional(bool value) { FProportional = value; }

  // Both pixel sizes; scales back to 100, millimetres as made.
  void SetSizeXY(uint16_t x, uint16_t y);
  // A scale in percent (0 taken as 1); the size follows, and with
  // Proportional the other axis by the same factor.
  void SetScaleX(uint16_t value);
  void SetScaleY(uint16_t value);
  // A width or height in millimetres (ignored unless positive and new);
  // pixels and scale follow. With Proportional the other axis follows, its
  // millimetres rounded to a whole number.
  void SetSizeXmm(double value);
  void SetSizeYmm(double value);
  // The scale that makes the picture `x` (`y`) pixels wide (high), measured
  // from the current size and scale; nothing for a picture of no size.
  void FitScaleToX(uint16_t x);
  void FitScaleToY(uint16_t y);
  // Kind 0..6 (see TQvImageBorderType), width in points, palette index. The
  // width is written in twips, at most 3.5 points; a width that rounds to 0
  // twips removes the border.
  void SetBorderType(TQvImageBorderType BrType, float BrWidth, uint16_t ColorIndex);

 private:
  // One axis of the picture, so that the setters are written once.
  struct TAxis {
    double& mm;
    uint16_t& size;
    uint16_t& scale;
  };
  TAxis X() { return {FSizeXmm, FSizeX, FScaleX}; }
  TAxis Y() { return {FSizeYmm, FSizeY, FScaleY}; }
  void SetScale(TAxis self, TAxis other, uint16_t value);
  void SetMm(TAxis self, TAxis other, double value);

  double FSizeXmm;
  double FSizeYmm;
  uint16_t FSizeX;
  uint16_t FSizeY;
  uint16_t FScaleX = 100;
  uint16_t FScaleY = 100;
  TQvImageBorder FBorder;
  uint8_t FBorderTwips = 0;
  bool FProportional = true;
};

// Round to nearest, ties to even, held within 0..65535 (not a number: 0).
uint16_t RoundWord(double value);

}  // namespace rtfreport
