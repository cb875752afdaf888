#pragma once

#include "krellix/GameListener.h"
#include "krellix2d/SessionListener.h"
#include "krellix2d/SnapshotMetaTypes.h"

#include <QObject>

#include <string>

namespace krellix {
class GameSession;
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
    // Stops the session and waits for its worker thread before going.
    ~SessionWrapper() override;
    SessionWrapper(const SessionWrapper&) = delete;
    SessionWrapper& operator=(const SessionWrapper&) = delete;

    // Loading errors propagate unchanged.
    void load(const std::string& path);
    void start();
    void stop();

    krellix::GameSession* getSession() const { return session; }

signals:
    void gameStarted(krellix::GameInitState state);
    void gameUpdated(krellix::GameState state);
    // How the run ended: the winner, the error that stopped it, a stop or the turn limit.
    void gameFinished(krellix::GameResult result);

protected:
    void onGameStarted(const krellix::GameInitState& state) override;
    void onGameUpdated(const krellix::GameState& state) override;
    void onGameFinished() override;

private:
    krellix::GameSessionManager* manager;
    krellix::GameSession* session;
};

} // namespace krellix2d
