#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class MyGraphicsView;
class QLabel;
class QSlider;

namespace krellix {
class GameSessionManager;
} // namespace krellix

namespace krellix2d {
class Player;
class Scene;
class SessionWrapper;
} // namespace krellix2d

// The viewer's window: opens a game, runs it in a session, records every turn
// and plays the recording back in the graphics view.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opens a game file as if it had been chosen in the Open dialog.
    void openFile(const QString& path);

    // Null until a game has been opened.
    krellix2d::SessionWrapper* getSessionWrapper() const { return sessionWrapper.get(); }
    krellix2d::Scene* getScene() const { return scene.get(); }
    krellix2d::Player* getPlayer() const { return player.get(); }
    MyGraphicsView* getGraphicsView() const;
    QSlider* getFrameSlider() const { return frameSlider; }
    QSlider* getFpsSlider() const { return fpsSlider; }
    QLabel* getStatusLabel() const { return statusLabel; }
    const QString& getGamePath() const { return gamePath; }

public slots:
    void onGameStarted(const krellix::GameInitState& state);
    void onGameUpdateReceived(const krellix::GameState& state);
    void onGameStateChanged(const krellix::GameState& state);

private slots:
    void on_actionOpen_triggered();
    void on_actionExit_triggered();
    void on_actionAbout_triggered();
    void on_actionRestart_triggered();
    void on_actionStop_triggered();
    void on_actionPlay_triggered();
    void on_actionPause_triggered();
    void on_actionNext_triggered();
    void on_actionPrev_triggered();
    void changeFrame(int index);

private:
    struct Form;

    void openGame(const QString& path);
    void updateTeamTable(const krellix::GameState& state);
    QString getApplicationTitle() const;

    std::unique_ptr<Form> ui;
    std::unique_ptr<krellix::GameSessionManager> sessionManager;
    std::unique_ptr<krellix2d::SessionWrapper> sessionWrapper;
    std::unique_ptr<krellix2d::Scene> scene;
    std::unique_ptr<krellix2d::Player> player;
    QSlider* frameSlider = nullptr;
    QSlider* fpsSlider = nullptr;
    QLabel* statusLabel = nullptr;
    QString gamePath;
};
