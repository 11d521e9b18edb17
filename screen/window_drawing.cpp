// Drawing a window: its fill, frame, shadow and opening effect. Every cell goes through fillRect, clipped to the
// page so that a window or shadow reaching past an edge never spills into the next row or out of the page.
#include <algorithm>
#include <array>

#include "screen/window_stack.h"

namespace vx {

namespace {

struct FrameChars {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, sides, topEdge, bottomEdge;
};

// Code page 437 characters of frame styles 0-16; style 17 is the custom character everywhere.
constexpr std::array<FrameChars, 17> kFrames{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xC4},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xCD},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4, 0xC4},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD, 0xCD},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    {0xDF, 0xDF, 0x20, 0x20, 0x20, 0xDF, 0x20},
    {0xDF, 0xDF, 0xDC, 0xDC, 0x20, 0xDF, 0xDC},
    {0xC4, 0xC4, 0xC4, 0xC4, 0x20, 0xC4, 0xC4},
    {0xCD, 0xCD, 0xCD, 0xCD, 0x20, 0xCD, 0xCD},
    {0xB3, 0xB3, 0xB3, 0xB3, 0xB3, 0x20, 0x20},
    {0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0x20, 0x20},
    {0x11, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xC4},
    {0x11, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xCD},
}};

constexpr int kCustomFrame = 17;
constexpr int kFirstCustomCharacterStyle = 256;
constexpr int kShadowAttribute = 0x88;  // blinking dark grey on black: shows as black

// The wait between two growth steps of an opening effect: a full-screen window opens in 12 steps, about 0.15 s.
constexpr std::int64_t kGrowthStepMs = 12;

}  // namespace

void WindowStack::drawFrame(int row, int column, int height, int width, int attribute, int frameStyle) {
  if (frameStyle >= kFirstCustomCharacterStyle) {
    customFrameChar_ = static_cast<std::uint8_t>(frameStyle & 0xFF);
    frameStyle = kCustomFrame;
  }
  if (height < 1 || width < 1) return;
  FrameChars f = kFrames[0];  // styles outside the table draw blanks
  if (frameStyle == kCustomFrame) {
    const std::uint8_t x = customFrameChar_;
    f = FrameChars{x, x, x, x, x, x, x};
  } else if (frameStyle >= 0 && frameStyle < static_cast<int>(kFrames.size())) {
    f = kFrames[static_cast<std::size_t>(frameStyle)];
  }
  const int bottom = row + height - 1;
  const int right = column + width - 1;
  fillOnPage(row, column + 1, 1, width - 2, attribute, f.topEdge);
  fillOnPage(bottom, column + 1, 1, width - 2, attribute, f.bottomEdge);
  fillOnPage(row, column, height - 1, 1, attribute, f.sides);
  fillOnPage(row, right, height - 1, 1, attribute, f.sides);
  fillOnPage(row, column, 1, 1, attribute, f.topLeft);
  fillOnPage(row, right, 1, 1, attribute, f.topRight);
  fillOnPage(bottom, column, 1, 1, attribute, f.bottomLeft);
  fillOnPage(bottom, right, 1, 1, attribute, f.bottomRight);
}

void WindowStack::drawShadow(int row, int column, int height, int width, int shadowStyle) {
  // The vertical strip first, then the horizontal one.
  switch (shadowStyle) {
    case 1:
      fillOnPage(row + 1, column - 1, height, 1, kShadowAttribute, ' ');
      fillOnPage(row + height, column - 1, 1, width, kShadowAttribute, ' ');
      break;
    case 2:
      fillOnPage(row + 1, column + width, height, 1, kShadowAttribute, ' ');
      fillOnPage(row + height, column + 1, 1, width, kShadowAttribute, ' ');
      break;
    case 3:
      fillOnPage(row - 1, column - 1, height, 1, kShadowAttribute, ' ');
      fillOnPage(row - 1, column - 1, 1, width, kShadowAttribute, ' ');
      break;
    case 4:
      fillOnPage(row - 1, column + width, height, 1, kShadowAttribute, ' ');
      fillOnPage(row - 1, column + 1, 1, width, kShadowAttribute, ' ');
      break;
    default: break;
  }
}

void WindowStack::drawWindow(int row, int column, int height, int width, int attribute, int frameStyle,
                             int shadowStyle, int effect) {
  if (height < 1 || width < 1) return;
  const int r = row, c = column, h = height, w = width;
  // The growing rectangle covers rows t to b - 1 and columns l to e - 1; it starts as the whole window.
  int t = r, b = r + h, l = c, e = c + w;
  switch (effect) {
    case 0: break;
    case 2: b = r; e = c; break;             // top-left corner
    case 3: b = r; break;                    // top edge
    case 4: b = r; l = c + w; break;         // top-right corner
    case 5: e = c; break;                    // left edge
    case 6: l = c + w; break;                // right edge
    case 7: t = r + h; e = c; break;         // bottom-left corner
    case 8: t = r + h; break;                // bottom edge
    case 9: t = r + h; l = c + w; break;     // bottom-right corner
    default:                                 // 1 and every other value: the centre point
      t = r + h / 2;
      b = r + h - h / 2;
      l = c + w / 2;
      e = c + w - w / 2;
      break;
  }
  // One row per step, and as many columns as keep the growth roughly even, but at most 4.
  const int step = std::min(w / h + 1, 4);
  for (;;) {
    if (t > r) --t;
    if (b < r + h) ++b;
    if (l > c) l = std::max(l - step, c);
    if (e < c + w) e = std::min(e + step, c + w);
    if (frameStyle == 0)
      fillOnPage(t, l, b - t, e - l, attribute, ' ');
    else
      fillOnPage(t + 1, l + 1, b - t - 2, e - l - 2, attribute, ' ');
    drawFrame(t, l, b - t, e - l, attribute, frameStyle);
    if (shadowStyle != 0) drawShadow(t, l, b - t, e - l, shadowStyle);
    if (t == r && b == r + h && l == c && e == c + w) break;
    machine_.pause(kGrowthStepMs);
  }
}

}  // namespace vx
