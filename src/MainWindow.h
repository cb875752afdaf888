#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <QMainWindow>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class MyGraphicsView;
class NativeLibraryMenu;
class QDockWidget;
class QLabel;
class QSlider;

namespace krellix {
class GameSessionManager;
} // namespace krellix

namespace krellix2d {
class Inspector;
class Player;
class ReplayFeeder;
class Scene;
class SessionWrapper;
class StrengthPlot;
} // namespace krellix2d

// The viewer's window: opens a game, runs it in a session (or reads it from
// a replay file), records every turn and plays the recording back in the
// graphics view, with an inspector for one robot or base and a plot of the
// teams' strength.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opens a game file or a replay as if it had been chosen in the Open
    // dialog; a game's bases are placed with the seed if one is given.
    void openFile(const QString& path, std::optional<unsigned int> seed = std::nullopt);
    // Writes the recorded battle to a replay file; false (after the "Error"
    // box) when it cannot be written or nothing has been recorded.
    bool saveReplay(const QString& path);

    // Null until a game has been opened; a replay has no session wrapper.
    krellix2d::SessionWrapper* getSessionWrapper() const { return sessionWrapper.get(); }
    krellix2d::Scene* getScene() const { return scene.get(); }
    krellix2d::Player* getPlayer() const { return player.get(); }
    // Null unless a replay is being read.
    krellix2d::ReplayFeeder* getReplayFeeder() const { return replayFeeder.get(); }
    MyGraphicsView* getGraphicsView() const;
    QSlider* getFrameSlider() const { return frameSlider; }
    QSlider* getFpsSlider() const { return fpsSlider; }
    QLabel* getStatusLabel() const { return statusLabel; }
    QLabel* getSeedLabel() const { return seedLabel; }
    // The teams that forfeited up to the frame shown; hidden while there are none.
    QLabel* getForfeitLabel() const { return forfeitLabel; }
    NativeLibraryMenu* getNativeLibraryMenu() const { return nativeLibraryMenu; }
    krellix2d::Inspector* getInspector() const { return inspector; }
    krellix2d::StrengthPlot* getStrengthPlot() const { return strengthPlot; }
    const QString& getGamePath() const { return gamePath; }
    // What a replay saved now would say about the game.
    const krellix::ReplayMetadata& getReplayMetadata() const { return replayMetadata; }

public slots:
    void onGameStarted(const krellix::GameInitState& state);
    void onGameUpdateReceived(const krellix::GameState& state);
    void onGameStateChanged(const krellix::GameState& state);

private slots:
    void on_actionOpen_triggered();
    void on_actionOpenWithSeed_triggered();
    void on_actionSaveReplay_triggered();
    void on_actionExit_triggered();
    void on_actionAbout_triggered();
    void on_actionRestart_triggered();
    void on_actionStop_triggered();
    void on_actionPlay_triggered();
    void on_actionPause_triggered();
    void on_actionNext_triggered();
    void on_actionPrev_triggered();
    void on_actionFirst_triggered();
    void on_actionLast_triggered();
    void on_actionClearSelection_triggered();
    void changeFrame(int index);
    void selectAt(const QPointF& scenePos);

private:
    struct Form;

    void openGame(const QString& path, std::optional<unsigned int> seed);
    void openReplay(const std::string& path);
    void showError(const QString& message);
    void showSeed(unsigned int seed);
    void updateTeamTable(const krellix::GameState& state);
    QString getApplicationTitle() const;
    QString askForGameFile();

    std::unique_ptr<Form> ui;
    std::unique_ptr<krellix::GameSessionManager> sessionManager;
    std::unique_ptr<krellix2d::SessionWrapper> sessionWrapper;
    std::unique_ptr<krellix2d::Scene> scene;
    std::unique_ptr<krellix2d::Player> player;
    std::unique_ptr<krellix2d::ReplayFeeder> replayFeeder;
    QSlider* frameSlider = nullptr;
    QSlider* fpsSlider = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* seedLabel = nullptr;
    QLabel* forfeitLabel = nullptr;
    NativeLibraryMenu* nativeLibraryMenu = nullptr;
    QDockWidget* inspectorDock = nullptr;
    krellix2d::Inspector* inspector = nullptr;
    QDockWidget* strengthDock = nullptr;
    krellix2d::StrengthPlot* strengthPlot = nullptr;
    QString gamePath;
    // The seed the current game was opened with; Restart uses it again.
    std::optional<unsigned int> gameSeed;
    // The seed in the status bar.
    std::optional<unsigned int> shownSeed;
    // What the scene was given first; written to a saved replay.
    std::optional<krellix::GameInitState> initState;
    krellix::ReplayMetadata replayMetadata;
};
