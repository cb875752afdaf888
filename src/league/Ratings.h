#pragma once

#include "league/Tally.h"

#include <cstddef>
#include <vector>

namespace league {

// What program a scored against program b.
struct PairRecord {
    std::size_t a = 0;
    std::size_t b = 0;
    Tally record;
};

struct RatingEstimate {
    // Elo points above the average of the league's programs.
    double rating = 0;
    double standardError = 0;

    double low() const;
    double high() const;
};

// Bradley-Terry ratings on the Elo scale: program a beats program b with
// probability 1 / (1 + 10^((rb - ra) / 400)), a draw counts as half a win
// for each side, and the ratings are fitted to all results at once by
// maximum likelihood with a weak Gaussian prior (mean 0, PRIOR_SD), which
// keeps the rating of a program that always wins or always loses finite.
// Standard errors come from the curvature of the log posterior at its
// maximum (the observed Fisher information plus the prior's), taken relative
// to the league's average: ratings sum to 0.
class Ratings {
public:
    static constexpr double PRIOR_SD = 1000.0;
    // Two-sided 95% interval of a normal distribution.
    static constexpr double INTERVAL_Z = 1.959963984540054;

    static std::vector<RatingEstimate> fit(std::size_t programs, const std::vector<PairRecord>& records);
};

} // namespace league
