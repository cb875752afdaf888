#pragma once

#include "krellix/GameListener.h"
#include "krellix2d/SessionListener.h"
#include "krellix2d/SnapshotMetaTypes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <thread>

namespace krellix {
class GameSession;
class GameWorld;
class GameSessionManager;
} // namespace krellix

Q_DECLARE_INTERFACE(krellix::GameListener, "krellix::GameListener")

namespace krellix2d {

// One session of the manager, seen from Qt: the listener calls arrive on the
// session's worker thread and leave as signals, which reach receivers on the
// GUI thread queued, each with its own copy of the snapshot.
class SessionWrapper : public QObject, public SessionListener {
    Q_OBJECT
    Q_INTERFACES(krellix::GameListener)

public:
    explicit SessionWrapper(krellix::GameSessionManager* manager);
    // Stops the session and waits for its worker thread (and for a load under way) before going.
    ~SessionWrapper() override;
    SessionWrapper(const SessionWrapper&) = delete;
    SessionWrapper& operator=(const SessionWrapper&) = delete;

    // Loading errors propagate unchanged.
    void load(const std::string& path);
    // Loads on a thread of its own (a large map takes a good part of a
    // second, scripts take their compiler's time); gameLoaded says how it
    // went, on the GUI thread.
    void loadInBackground(const std::string& path);
    bool isLoading() const { return loader.joinable(); }
    void start();
    void stop();

    krellix::GameSession* getSession() const { return session; }

signals:
    void gameStarted(krellix::GameInitState state);
    void gameUpdated(krellix::GameState state);
    // How the run ended: the winner, the error that stopped it, a stop or the turn limit.
    void gameFinished(krellix::GameResult result);
    // A load in the background has ended: with the loader's message when it failed, else empty.
    void gameLoaded(QString error);

protected:
    void onGameStarted(const krellix::GameInitState& state) override;
    void onGameUpdated(const krellix::GameState& state) override;
    void onGameFinished() override;

private:
    void finishLoading(std::shared_ptr<krellix::GameWorld> world, const QString& error);

    krellix::GameSessionManager* manager;
    krellix::GameSession* session;
    std::thread loader;
};

} // namespace krellix2d
