#pragma once

namespace league {

// Wins, draws and losses of one side of a count of games.
struct Tally {
    int wins = 0;
    int draws = 0;
    int losses = 0;

    int games() const { return wins + draws + losses; }
    // A draw is worth half a win.
    double points() const { return wins + 0.5 * draws; }
    Tally& operator+=(const Tally& other)
    {
        wins += other.wins;
        draws += other.draws;
        losses += other.losses;
        return *this;
    }
    Tally reversed() const { return Tally{losses, draws, wins}; }
    bool operator==(const Tally& other) const
    {
        return wins == other.wins && draws == other.draws && losses == other.losses;
    }
};

} // namespace league
