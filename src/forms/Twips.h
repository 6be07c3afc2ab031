#pragma once

// Window places are laid out in twips, 15 to the pixel as at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}
constexpr int twips(int pixels)
{
    return pixels * kTwipsPerPixel;
}
