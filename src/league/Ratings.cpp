/*
 * Fits Bradley-Terry ratings by Newton's method on the log posterior. derivatives builds the
 * gradient and the information matrix from each pair's points. cholesky factors the information,
 * solve applies its inverse to the gradient to give the step, and logPosterior judges whether a
 * step climbs. After the loop, the factor at the final ratings gives each rating's variance as a
 * diagonal entry of the inverse information. The prior adds to every diagonal entry, which keeps
 * the information positive definite even for a program without games.
 */
#include "league/Ratings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace league {

namespace {

// d/dr of a logistic in Elo points: ln(10) / 400.
const double SCALE = std::log(10.0) / 400.0;
constexpr int MAX_ITERATIONS = 100;
constexpr double CONVERGED_STEP = 1e-9;

using Matrix = std::vector<std::vector<double>>;

double winProbability(double ratingA, double ratingB)
{
    // Example: a is 400 points above b, so 1 / (1 + e^-ln(10)) = 1 / 1.1, about 0.909.
    return 1.0 / (1.0 + std::exp(-SCALE * (ratingA - ratingB)));
}

double logPosterior(const std::vector<double>& ratings, const std::vector<PairRecord>& records)
{
    double sum = 0;
    for (const PairRecord& pair : records) {
        const double difference = SCALE * (ratings[pair.a] - ratings[pair.b]);
        // log p = -log(1 + e^-d), log(1 - p) = -log(1 + e^d), both without overflow.
        const auto logLogistic = [](double x) {
            // Each branch takes exp only of a non-positive number. The else branch uses the
            // identity -log(1 + e^-x) = x - log(1 + e^x).
            return x > 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
        };
        sum +=
            pair.record.points() * logLogistic(difference) + pair.record.reversed().points() * logLogistic(-difference);
    }
    for (double rating : ratings)
        sum -= rating * rating / (2 * Ratings::PRIOR_SD * Ratings::PRIOR_SD);
    return sum;
}

// The lower triangle of the Cholesky factor of a symmetric positive definite matrix.
Matrix cholesky(const Matrix& matrix)
{
    // The factor L has L * L^T equal to the input. Writing the test as !(diagonal > 0) also
    // rejects NaN.
    const std::size_t n = matrix.size();
    Matrix factor(n, std::vector<double>(n, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        double diagonal = matrix[j][j];
        for (std::size_t k = 0; k < j; ++k)
            diagonal -= factor[j][k] * factor[j][k];
        if (!(diagonal > 0))
            throw std::runtime_error("Rating fit: the information matrix is not positive definite");
        factor[j][j] = std::sqrt(diagonal);
        for (std::size_t i = j + 1; i < n; ++i) {
            double value = matrix[i][j];
            for (std::size_t k = 0; k < j; ++k)
                value -= factor[i][k] * factor[j][k];
            factor[i][j] = value / factor[j][j];
        }
    }
    return factor;
}

// Solves (L * L^T) x = right by forward substitution with L, then back substitution with L^T.
// right is taken by value and overwritten with x.
std::vector<double> solve(const Matrix& factor, std::vector<double> right)
{
    const std::size_t n = factor.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < i; ++k)
            right[i] -= factor[i][k] * right[k];
        right[i] /= factor[i][i];
    }
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t k = i + 1; k < n; ++k)
            right[i] -= factor[k][i] * right[k];
        right[i] /= factor[i][i];
    }
    return right;
}

// Gradient of the log posterior and its negated Hessian (the information).
void derivatives(const std::vector<double>& ratings, const std::vector<PairRecord>& records,
                 std::vector<double>& gradient, Matrix& information)
{
    const std::size_t n = ratings.size();
    const double priorPrecision = 1.0 / (Ratings::PRIOR_SD * Ratings::PRIOR_SD);
    gradient.assign(n, 0.0);
    information.assign(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        // The prior contributes -r / sd^2 to the gradient and its precision 1 / sd^2 to the
        // diagonal.
        gradient[i] = -ratings[i] * priorPrecision;
        information[i][i] = priorPrecision;
    }
    for (const PairRecord& pair : records) {
        const double games = pair.record.games();
        const double p = winProbability(ratings[pair.a], ratings[pair.b]);
        // This is the derivative of the pair's log likelihood with respect to a's rating. It is
        // the points scored minus the points expected, scaled to Elo points, and b gets its
        // negative.
        const double slope = SCALE * (pair.record.points() - games * p);
        gradient[pair.a] += slope;
        gradient[pair.b] -= slope;
        // Each pair adds the same amount to both diagonal entries and subtracts it from both
        // off-diagonal entries. Rows sum to the prior alone, so only the prior makes the matrix
        // definite along the all-ones direction.
        const double curvature = SCALE * SCALE * games * p * (1 - p);
        information[pair.a][pair.a] += curvature;
        information[pair.b][pair.b] += curvature;
        information[pair.a][pair.b] -= curvature;
        information[pair.b][pair.a] -= curvature;
    }
}

} // namespace

// Example: rating 50 with standard error 10 gives an interval of about 30.4 to 69.6.
double RatingEstimate::low() const
{
    return rating - Ratings::INTERVAL_Z * standardError;
}

double RatingEstimate::high() const
{
    return rating + Ratings::INTERVAL_Z * standardError;
}

std::vector<RatingEstimate> Ratings::fit(std::size_t programs, const std::vector<PairRecord>& records)
{
    // Records are checked before the empty case returns, so with zero programs any record at all
    // throws.
    for (const PairRecord& pair : records)
        if (pair.a >= programs || pair.b >= programs || pair.a == pair.b)
            throw std::invalid_argument("Rating fit: a record names no pair of two of the programs");
    if (programs == 0)
        return {};
    std::vector<double> ratings(programs, 0.0);
    std::vector<double> gradient;
    Matrix information;
    // Newton's method on a strictly concave function, halving a step that
    // would not climb.
    for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
        derivatives(ratings, records, gradient, information);
        // The Newton step is the inverse information times the gradient.
        const std::vector<double> step = solve(cholesky(information), gradient);
        const double current = logPosterior(ratings, records);
        double fraction = 1.0;
        std::vector<double> next(programs);
        // Tries at most 60 halvings of the step. When none climbs, next still holds the last point
        // tried, and the ratings move there.
        for (int halving = 0; halving < 60; ++halving, fraction /= 2) {
            for (std::size_t i = 0; i < programs; ++i)
                next[i] = ratings[i] + fraction * step[i];
            if (logPosterior(next, records) >= current)
                break;
        }
        ratings = next;
        // Convergence is judged by the largest move actually taken, so a step that was halved
        // counts as smaller.
        double largest = 0;
        for (double value : step)
            largest = std::max(largest, std::fabs(fraction * value));
        if (largest < CONVERGED_STEP)
            break;
    }

    // The derivatives are recomputed at the final ratings, because the loop last computed them one
    // step earlier.
    derivatives(ratings, records, gradient, information);
    const Matrix factor = cholesky(information);
    // The information's inverse holds the prior's uncertainty about the
    // league's average too (the all-ones direction, variance PRIOR_SD^2 / n);
    // ratings are relative to that average, so it is taken out.
    const double averageVariance = PRIOR_SD * PRIOR_SD / static_cast<double>(programs);
    std::vector<RatingEstimate> estimates(programs);
    for (std::size_t i = 0; i < programs; ++i) {
        std::vector<double> unit(programs, 0.0);
        unit[i] = 1.0;
        // solve with a unit vector gives column i of the inverse, whose entry i is the variance of
        // rating i. Example: 2 programs, no games: 1e6 - 1e6/2 = 5e5, a standard error of about
        // 707.
        const double variance = solve(factor, unit)[i] - averageVariance;
        estimates[i].rating = ratings[i];
        // Clamping to 0 keeps a slightly negative difference left by rounding out of sqrt.
        estimates[i].standardError = std::sqrt(std::max(variance, 0.0));
    }
    return estimates;
}

} // namespace league
