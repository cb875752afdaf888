#pragma once

#include "krellix/GameInitState.h"
#include "krellix/GameResult.h"
#include "krellix/GameState.h"
#include "krellix/ReplayMetadata.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class MyGraphicsView;
class NativeLibraryMenu;
class QDockWidget;
class QLabel;
class QProgressBar;
class QSlider;

namespace krellix {
class GameSessionManager;
} // namespace krellix

namespace krellix2d {
class Inspector;
class Player;
class Recording;
class RecordingFolder;
class ReplayFeeder;
class ReplaySaver;
class Scene;
class SessionWrapper;
class StrengthPlot;
} // namespace krellix2d

// The viewer's window: opens a game, runs it in a session (or reads it from
// a replay file), records every turn to disk and plays the recording back
// in the graphics view, with an inspector for one robot or base and a plot
// of the teams' strength. Long work (playing turns, reading a replay,
// saving one, removing a recording) runs off the GUI thread.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // What the battle is doing, as the status bar shows it at a glance.
    enum class RunState { None, Loading, Computing, Reading, Won, TurnLimit, Stopped, Failed, Read };

    // The default of Game > Turn limit...: a stalemate stops after this many turns.
    static constexpr int DEFAULT_TURN_LIMIT = 100000;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opens a game file or a replay as if it had been chosen in the Open
    // dialog; a game's bases are placed with the seed if one is given. A
    // game is loaded in the background (isLoading); a loading error is
    // shown in the "Error" box once it is known.
    void openFile(const QString& path, std::optional<unsigned int> seed = std::nullopt);
    bool isLoading() const;
    // Starts writing the battle recorded so far to a replay file; false
    // (after the "Error" box) when nothing has been recorded or a save is
    // still going on. A failure later shows the box too.
    bool saveReplay(const QString& path);
    bool isSavingReplay() const { return replaySaver != nullptr; }
    // The turn limit for battles (0: none), as stored in the settings.
    int getTurnLimit() const;
    void setTurnLimit(int turns);

    // Null until a game has been opened; a replay has no session wrapper.
    krellix2d::SessionWrapper* getSessionWrapper() const { return sessionWrapper.get(); }
    krellix2d::Scene* getScene() const { return scene.get(); }
    krellix2d::Player* getPlayer() const { return player.get(); }
    krellix2d::Recording* getRecording() const { return recording.get(); }
    // Null unless a replay is being read.
    krellix2d::ReplayFeeder* getReplayFeeder() const { return replayFeeder.get(); }
    krellix2d::RecordingFolder* getRecordingFolder() const { return recordingFolder.get(); }
    MyGraphicsView* getGraphicsView() const;
    QSlider* getFrameSlider() const { return frameSlider; }
    QSlider* getFpsSlider() const { return fpsSlider; }
    QLabel* getFpsValueLabel() const { return fpsValueLabel; }
    QLabel* getStatusLabel() const { return statusLabel; }
    QLabel* getSeedLabel() const { return seedLabel; }
    // The teams that forfeited up to the frame shown; hidden while there are none.
    QLabel* getForfeitLabel() const { return forfeitLabel; }
    NativeLibraryMenu* getNativeLibraryMenu() const { return nativeLibraryMenu; }
    QLabel* getRunStateLabel() const { return runStateLabel; }
    QLabel* getNoticeLabel() const { return noticeLabel; }
    QLabel* getSaveLabel() const { return saveLabel; }
    QProgressBar* getSaveProgress() const { return saveProgress; }
    krellix2d::Inspector* getInspector() const { return inspector; }
    krellix2d::StrengthPlot* getStrengthPlot() const { return strengthPlot; }
    const QString& getGamePath() const { return gamePath; }
    // What a replay saved now would say about the game.
    const krellix::ReplayMetadata& getReplayMetadata() const { return replayMetadata; }
    RunState getRunState() const { return runState; }
    // The lines of the notice under the field: the winner, the error that stopped the battle, the turn limit.
    const QStringList& getNotices() const { return notices; }

public slots:
    void onGameStarted(const krellix::GameInitState& state);
    void onGameStateChanged(const krellix::GameState& state);

private slots:
    void on_actionOpen_triggered();
    void on_actionOpenWithSeed_triggered();
    void on_actionSaveReplay_triggered();
    void on_actionTurnLimit_triggered();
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
    void on_actionFit_triggered();
    void on_actionClearSelection_triggered();
    void changeFrame(int index);
    void selectAt(const QPointF& scenePos);

private:
    struct Form;

    void openGame(const QString& path, std::optional<unsigned int> seed);
    void openReplay(const std::string& path);
    // Ends the game shown: stops its session or replay, discards its recording.
    void closeGame();
    // Lets a thread of its own free what a large game leaves behind.
    void disposeLater(std::shared_ptr<const void> leftovers);
    void startPlayer();
    void onRecordingStarted(const krellix::GameInitState& init);
    void onFramesAdded(const std::vector<std::int32_t>& counts);
    void onRecordingFinished();
    void onRunFinished(const krellix::GameResult& result);
    void onReplayFailed(const QString& message);
    void onReplaySaved(const QString& error);
    void onGameLoaded(const QString& error);
    void showSaveProgress();
    void setRunState(RunState state);
    void showNotices(const QStringList& lines, const QColor& background);
    // The frame count in the title and the slider, and the turns in the run state, as frames arrive.
    void refreshProgress();
    void showError(const QString& message);
    void showSeed(unsigned int seed);
    void updateTeamTable(const krellix::GameState& state);
    QString getApplicationTitle() const;
    QString askForGameFile();

    std::unique_ptr<Form> ui;
    std::unique_ptr<krellix::GameSessionManager> sessionManager;
    std::unique_ptr<krellix2d::RecordingFolder> recordingFolder;
    std::unique_ptr<krellix2d::SessionWrapper> sessionWrapper;
    std::unique_ptr<krellix2d::Scene> scene;
    std::unique_ptr<krellix2d::Recording> recording;
    std::unique_ptr<krellix2d::Player> player;
    std::unique_ptr<krellix2d::ReplayFeeder> replayFeeder;
    std::unique_ptr<krellix2d::ReplaySaver> replaySaver;
    QSlider* frameSlider = nullptr;
    QSlider* fpsSlider = nullptr;
    QLabel* fpsValueLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* seedLabel = nullptr;
    QLabel* forfeitLabel = nullptr;
    NativeLibraryMenu* nativeLibraryMenu = nullptr;
    QLabel* runStateLabel = nullptr;
    QLabel* saveLabel = nullptr;
    QProgressBar* saveProgress = nullptr;
    QLabel* noticeLabel = nullptr;
    QDockWidget* inspectorDock = nullptr;
    krellix2d::Inspector* inspector = nullptr;
    QDockWidget* strengthDock = nullptr;
    krellix2d::StrengthPlot* strengthPlot = nullptr;
    std::thread disposer;
    QTimer progressTimer;
    QTimer saveTimer;
    QElapsedTimer saveClock;
    QString gamePath;
    // The game file being loaded.
    std::string loadingPath;
    // False once Stop was asked for while the game was loading.
    bool startWhenLoaded = true;
    // The seed the current game was opened with; Restart uses it again.
    std::optional<unsigned int> gameSeed;
    // The seed in the status bar.
    std::optional<unsigned int> shownSeed;
    krellix::ReplayMetadata replayMetadata;
    RunState runState = RunState::None;
    // Numbers the games and the saves, so that a queued report of one gone is recognised.
    int gameNumber = 0;
    int saveNumber = 0;
    // Whether the player of this game has shown a frame: until it has, the
    // title and the slider still show what they showed before.
    bool playerHasShown = false;
    // The turns the run played, once it has ended.
    std::optional<int> turnsPlayed;
    QStringList notices;
};
