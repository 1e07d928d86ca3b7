/*
 * Keeps an image's pixel size, millimetre size and percentage scale in step, and prepares its
 * border. SetSizeXY sets the baseline at 100 percent; later changes go through SetScale or SetMm,
 * which multiply the current values by a factor and, when FProportional is set, apply it to the
 * other axis too.
 */
#include <algorithm>
#include <cmath>

#include <rtfreport/engine/core/image_format.h>

namespace rtfreport {

uint16_t RoundWord(double value) {
  // Written as a negation so that NaN also gives 0.
  if (!(value > 0)) return 0;
  if (value >= 65535) return 65535;
  return static_cast<uint16_t>(std::nearbyint(value));
}

TQvImageFormat::TQvImageFormat(uint16_t x, uint16_t y) {
  SetSizeXY(x, y);
}

void TQvImageFormat::SetSizeXY(uint16_t x, uint16_t y) {
  FSizeX = x;
  FSizeY = y;
  FScaleX = FScaleY = 100;
  FSizeXmm = x * kMmPerPixel;
  FSizeYmm = y * kMmPerPixel;
}

void TQvImageFormat::SetScale(TAxis self, TAxis other, uint16_t value) {
  if (value == 0) value = 1;
  // The factor is relative to the current scale: going from 50 to 100 doubles the size. Rounding
  // therefore carries over: under default rounding a size of 5 halves to 2, then doubles to 4.
  const double f = static_cast<double>(value) / (self.scale != 0 ? self.scale : 1);
  self.scale = value;
  self.size = RoundWord(self.size * f);
  self.mm = self.mm * f;
  if (!FProportional) return;
  other.scale = RoundWord(f * other.scale);
  other.size = RoundWord(f * other.size);
  other.mm = f * other.mm;
}

void TQvImageFormat::SetMm(TAxis self, TAxis other, double value) {
  if (!(value > 0) || value == self.mm) return;
  // With no millimetre size yet the factor is 1, so pixels and scale stay as they are.
  const double f = self.mm > 0 ? value / self.mm : 1;
  self.mm = value;
  self.size = RoundWord(self.size * f);
  self.scale = RoundWord(f * self.scale);
  if (!FProportional) return;
  // Whole millimetres on the other axis, as the component always did.
  other.mm = std::nearbyint(f * other.mm);
  other.size = RoundWord(f * other.size);
  other.scale = RoundWord(f * other.scale);
}

void TQvImageFormat::SetScaleX(uint16_t value) {
  SetScale(X(), Y(), value);
}
void TQvImageFormat::SetScaleY(uint16_t value) {
  SetScale(Y(), X(), value);
}
void TQvImageFormat::SetSizeXmm(double value) {
  SetMm(X(), Y(), value);
}
void TQvImageFormat::SetSizeYmm(double value) {
  SetMm(Y(), X(), value);
}

void TQvImageFormat::FitScaleToX(uint16_t x) {
  // A zero size would be a zero divisor below.
  if (FSizeX == 0) return;
  SetScaleX(RoundWord((x == 0 ? 1 : x) / static_cast<double>(FSizeX) * 100));
}

void TQvImageFormat::FitScaleToY(uint16_t y) {
  if (FSizeY == 0) return;
  SetScaleY(RoundWord((y == 0 ? 1 : y) / static_cast<double>(FSizeY) * 100));
}

void TQvImageFormat::SetBorderType(TQvImageBorderType BrType, float BrWidth, uint16_t ColorIndex) {
  FBorder.BrType = BrType;
  FBorder.Width = BrWidth;
  FBorder.ColorIndex = ColorIndex;
  // The upper limit gives at most 3.5 * 20 = 70 twips; the lower one keeps the integer conversion
  // in range. Infinite or NaN widths count as 0.
  const double w = std::isfinite(BrWidth) ? std::clamp<double>(BrWidth, -1e6, 3.5) : 0;
  // The low byte of the rounded twips, so a negative width gives a large
  // one, which the cap brings back to 75.
  const auto twips = static_cast<uint8_t>(static_cast<int64_t>(std::nearbyint(w * 20)) & 0xFF);
  FBorderTwips = twips > 75 ? 75 : twips;
  // A width that rounds to 0 twips, such as 0.02 points, means no border whatever type was asked
  // for.
  if (FBorderTwips == 0) FBorder.BrType = 0;
}

}  // namespace rtfreport
