#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace krellix {

class GameSession;

// Creates sessions with ids that are never reused and keeps them until they are removed.
class GameSessionManager {
public:
    GameSessionManager() = default;
    ~GameSessionManager();
    GameSessionManager(const GameSessionManager&) = delete;
    GameSessionManager& operator=(const GameSessionManager&) = delete;

    // Valid until the session is removed.
    GameSession* createSession();
    // Stops the session, then forgets it if it is one of ours; null is ignored.
    void removeSession(GameSession* session);
    // Stops every session in id order, then forgets them all.
    void clear();

    GameSession* findSession(std::int32_t id) const;
    std::size_t getSessionCount() const { return sessions.size(); }

private:
    std::map<std::int32_t, std::shared_ptr<GameSession>> sessions;
    std::int32_t nextId = 0;
};

} // namespace krellix
