/*
 * Creates one session from the manager and forwards its listener calls as Qt signals. A background
 * load runs the session's loadWorld on its own std::thread and posts the world, or the exception's
 * message, back to the wrapper's thread. There finishLoading joins the thread, installs the world
 * and emits gameLoaded. Because the destructor joins the loader first, the posted call can never
 * run on a destroyed wrapper.
 */
#include "krellix2d/SessionWrapper.h"

#include "krellix/GameSession.h"
#include "krellix/GameSessionManager.h"
#include "krellix/GameWorld.h"
#include "krellix2d/ThreadPriority.h"

#include <exception>

namespace krellix2d {

SessionWrapper::SessionWrapper(krellix::GameSessionManager* manager)
    : QObject(nullptr), manager(manager), session(manager->createSession())
{
    // The wrapper has two bases, QObject and SessionListener, so the cast picks the listener base
    // for the pointer the session stores.
    session->addListener(static_cast<krellix::GameListener*>(this));
}

SessionWrapper::~SessionWrapper()
{
    if (loader.joinable())
        loader.join();
    if (session)
        manager->removeSession(session);
}

void SessionWrapper::load(const std::string& path)
{
    session->load(path);
}

void SessionWrapper::loadInBackground(const std::string& path)
{
    // A request made while a load is running, or has finished but not yet been joined by
    // finishLoading, is dropped and produces no gameLoaded.
    if (loader.joinable())
        return;
    // The path is captured by value, so the caller's string may go away before the thread reads
    // it.
    loader = std::thread([this, path] {
        yieldToTheWindow();
        std::shared_ptr<krellix::GameWorld> world;
        QString error;
        try {
            world = session->loadWorld(path);
        } catch (const std::exception& failure) {
            // Only exceptions derived from std::exception are turned into a message; the world
            // then stays null.
            error = QString::fromUtf8(failure.what());
        }
        // Dropped, unanswered, if the wrapper is gone by then: it waited for this thread.
        QMetaObject::invokeMethod(
            this, [this, world, error] { finishLoading(world, error); }, Qt::QueuedConnection);
    });
}

void SessionWrapper::finishLoading(std::shared_ptr<krellix::GameWorld> world, const QString& error)
{
    // The thread has already posted this call, so the join waits at most for it to return. Joining
    // also makes isLoading false before the signal, so a receiver of gameLoaded can start another
    // load at once.
    loader.join();
    // If the load failed, the session keeps whatever world it had before.
    if (world)
        session->setWorld(std::move(world));
    emit gameLoaded(error);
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
    // The result is read from the session at the moment the finish call arrives.
    emit gameFinished(session->getResult());
}

} // namespace krellix2d
