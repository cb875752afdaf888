/*
 * Computes relative luminance from linearised sRGB channels and the contrast ratio between two
 * luminances. From these it picks black or white text, or steps a colour toward white or black
 * until it reaches a required ratio.
 */
#include "krellix2d/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace krellix2d {

namespace {

double linear(double channel)
{
    // Undoes the sRGB transfer curve: linear below the threshold, a power curve above it. A
    // channel of 0.5 gives about 0.214.
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double ColorContrast::relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ColorContrast::ratio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The 0.05 keeps the divisor above zero for black. White on black gives (1 + 0.05) / (0 +
    // 0.05) = 21, and equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ColorContrast::textOn(const QColor& background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a tie black is chosen.
    return ratio(black, background) >= ratio(white, background) ? black : white;
}

QColor ColorContrast::readableOn(const QColor& color, const QColor& background, double minimumRatio)
{
    if (ratio(color, background) >= minimumRatio)
        return color;
    // Away from the background: lighter on a dark one, darker on a light one.
    const QColor target = relativeLuminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor rgb = color.toRgb();
    // Mixes toward the target in twenty steps of 5% and returns the first mix that reaches the
    // ratio; step 20 is the target itself.
    for (int step = 1; step <= 20; ++step) {
        const double share = step / 20.0;
        const QColor mixed = QColor::fromRgbF(rgb.redF() + (target.redF() - rgb.redF()) * share,
                                              rgb.greenF() + (target.greenF() - rgb.greenF()) * share,
                                              rgb.blueF() + (target.blueF() - rgb.blueF()) * share);
        if (ratio(mixed, background) >= minimumRatio)
            return mixed;
    }
    return target;
}

} // namespace krellix2d
