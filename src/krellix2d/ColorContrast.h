#pragma once

#include <QColor>

namespace krellix2d {

// Contrast between colours as the web's accessibility guidelines measure it:
// from 1 (the same luminance) to 21 (black on white). Text wants 4.5, lines
// and shapes 3.
class ColorContrast {
public:
    static constexpr double TEXT = 4.5;
    static constexpr double LINES = 3.0;

    static double relativeLuminance(const QColor& color);
    static double ratio(const QColor& first, const QColor& second);
    // Black or white, whichever stands out more on the background.
    static QColor textOn(const QColor& background);
    // The colour itself if it stands out enough on the background, else the
    // same hue made lighter or darker until it does.
    static QColor readableOn(const QColor& color, const QColor& background, double minimumRatio = LINES);
};

} // namespace krellix2d
