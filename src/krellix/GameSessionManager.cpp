/*
 * Keeps each session in an id-keyed map of shared pointers and hands callers the raw pointer.
 * Every path that drops an entry calls stop on the session first.
 */
#include "krellix/GameSessionManager.h"

#include "krellix/GameSession.h"

namespace krellix {

GameSessionManager::~GameSessionManager()
{
    clear();
}

GameSession* GameSessionManager::createSession()
{
    // Ids count up from 0 and are never handed out twice by one manager.
    const std::int32_t id = nextId++;
    auto session = std::make_shared<GameSession>(id);
    GameSession* result = session.get();
    sessions.emplace(id, std::move(session));
    return result;
}

void GameSessionManager::removeSession(GameSession* session)
{
    if (!session)
        return;
    session->stop();
    // A session of another manager may carry the id of one of ours.
    auto found = sessions.find(session->getId());
    if (found != sessions.end() && found->second.get() == session)
        sessions.erase(found);
}

void GameSessionManager::clear()
{
    for (auto& entry : sessions)
        entry.second->stop();
    sessions.clear();
}

GameSession* GameSessionManager::findSession(std::int32_t id) const
{
    auto found = sessions.find(id);
    // Null for an id never issued or already removed.
    return found == sessions.end() ? nullptr : found->second.get();
}

} // namespace krellix
