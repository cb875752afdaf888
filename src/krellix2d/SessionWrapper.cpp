#include "krellix2d/SessionWrapper.h"

#include "krellix/GameSession.h"
#include "krellix/GameSessionManager.h"
#include "krellix2d/ThreadPriority.h"

namespace krellix2d {

SessionWrapper::SessionWrapper(krellix::GameSessionManager* manager)
    : QObject(nullptr), manager(manager), session(manager->createSession())
{
    session->addListener(static_cast<krellix::GameListener*>(this));
}

SessionWrapper::~SessionWrapper()
{
    if (session)
        manager->removeSession(session);
}

void SessionWrapper::load(const std::string& path)
{
    session->load(path);
}

void SessionWrapper::start()
{
    session->start();
}

void SessionWrapper::stop()
{
    session->stop();
}

void SessionWrapper::onGameStarted(const krellix::GameInitState& state)
{
    // Called on the worker thread, which plays as fast as it can: the window comes first.
    yieldToTheWindow();
    emit gameStarted(state);
}

void SessionWrapper::onGameUpdated(const krellix::GameState& state)
{
    emit gameUpdated(state);
}

void SessionWrapper::onGameFinished()
{
    emit gameFinished(session->getResult());
}

} // namespace krellix2d
