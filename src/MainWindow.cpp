/*
 * Builds the main window of a game viewer and drives one game at a time through it. openGame
 * closes the previous game, then creates a Scene, a Recording in the recording folder and a Player
 * over the recording's frames. It either feeds a replay file into the recording on a ReplayFeeder
 * thread, or loads a game in the background through a SessionWrapper whose session reports each
 * turn to the recording. The recording's signals update the player's frame count, the strength
 * plot and the status bar, and the player's frameChanged drives the scene, team table, slider,
 * title and inspector. Handlers for signals from other threads capture the gameNumber or
 * saveNumber current when they were connected, and do nothing once closeGame or a newer save has
 * moved that number on.
 */
#include "MainWindow.h"

#include "MyGraphicsView.h"
#include "NativeLibraryMenu.h"
#include "krellix/GameSession.h"
#include "krellix/GameSessionManager.h"
#include "krellix/GameWorld.h"
#include "krellix/ReplayReader.h"
#include "krellix/ReplayRecorder.h"
#include "krellix2d/ColorContrast.h"
#include "krellix2d/Inspector.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "krellix2d/RecordingFolder.h"
#include "krellix2d/ReplayFeeder.h"
#include "krellix2d/ReplaySaver.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/SnapshotMetaTypes.h"
#include "krellix2d/StrengthPlot.h"
#include "krellix2d/ThreadPriority.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>

#include <climits>
#include <exception>

namespace {

// Keys in the application's QSettings. LAST_OPEN_DIR holds the absolute path of the last file
// opened, not only its folder.
const char* const LAST_OPEN_DIR = "last_open_dir";
const char* const TURN_LIMIT = "turn_limit";
const char* const WINDOW_GEOMETRY = "window_geometry";
const char* const WINDOW_STATE = "window_state";
// The save dialog adds this suffix when the typed name has none, and uses it in the proposed file
// name.
const char* const REPLAY_SUFFIX = "krx";
// The player's own first pace: one frame every 500 ms.
constexpr int FIRST_FPS = 2;
// How often the frame count and the turns computed are brought up to date while frames arrive.
constexpr int PROGRESS_MS = 100;
// A save that takes longer than this shows its progress.
constexpr qint64 SAVE_PROGRESS_AFTER_MS = 1000;

// Backgrounds of the run-state label, chosen per state in refreshProgress; colorStyle picks the
// text colour to go on them.
const QColor COMPUTING_COLOR(46, 125, 50);
const QColor FINISHED_COLOR(21, 101, 192);
const QColor STOPPED_COLOR(117, 117, 117);
const QColor FAILED_COLOR(198, 40, 40);
const QColor LIMIT_COLOR(239, 108, 0);
// Backgrounds of the notice strip under the view, passed to showNotices.
const QColor WINNER_NOTICE(200, 230, 201);
const QColor FAILED_NOTICE(255, 205, 210);
const QColor LIMIT_NOTICE(255, 224, 178);

// What a replay of a game just loaded says about it; the game is played from now.
krellix::ReplayMetadata describeGame(const krellix::GameWorld& world, const std::string& gameFile)
{
    // Teams are listed in the world's order, each with its id, name and program name. The date is
    // the current UTC time in ISO form, and the version is the application's own.
    krellix::ReplayMetadata metadata;
    metadata.gameFile = gameFile;
    for (const krellix::Team* team : world.getTeams())
        metadata.teams.push_back(krellix::ReplayTeam{team->getId(), team->getName(), team->getProgramName()});
    metadata.seed = world.getPlacementSeed();
    metadata.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    metadata.krellixVersion = QApplication::applicationVersion().toStdString();
    metadata.map = krellix::ReplayRecorder::describeMap(world);
    return metadata;
}

// Pairs a count with a singular or plural noun: 1 gives "1 turn", while 0 and 2 give "0 turns" and
// "2 turns".
QString turns(int count)
{
    return QString("%1 %2").arg(count).arg(count == 1 ? "turn" : "turns");
}

// Style sheet for a coloured label: the given background, a text colour that ColorContrast picks
// for it, and padding.
QString colorStyle(const QColor& background)
{
    return QString("background-color: %1; color: %2; padding: 2px 6px")
        .arg(background.name(), krellix2d::ColorContrast::textOn(background).name());
}

} // namespace

// The widgets of the window; they are children of the window and go with it.
struct MainWindow::Form {
    QAction* actionOpen;
    QAction* actionOpenWithSeed;
    QAction* actionSaveReplay;
    QAction* actionRestart;
    QAction* actionStop;
    QAction* actionTurnLimit;
    QAction* actionExit;
    QAction* actionPlay;
    QAction* actionPause;
    QAction* actionNext;
    QAction* actionPrev;
    QAction* actionFirst;
    QAction* actionLast;
    QAction* actionFit;
    QAction* actionClearSelection;
    QAction* actionAbout;
    QWidget* centralWidget;
    QGridLayout* gridLayout;
    MyGraphicsView* graphicsView;
    QMenuBar* menuBar;
    QMenu* menuFile;
    QMenu* menuPlayer;
    QMenu* menuHelp;
    QStatusBar* statusBar;
    QToolBar* toolBar;

    // Creates the actions, the central view in a grid layout, the menus, the status bar and the
    // tool bar, then wires them together. Each object gets an object name, because slots are
    // matched by name and the window state is restored by name.
    void setupUi(QMainWindow* window)
    {
        // A name the window already has is kept.
        if (window->objectName().isEmpty())
            window->setObjectName("MainWindow");
        window->resize(800, 600);
        window->setWindowTitle("Krellix");

        actionOpen = makeAction(window, "actionOpen", "Open...", "Ctrl+O");
        actionOpenWithSeed = makeAction(window, "actionOpenWithSeed", "Open with seed...", "Ctrl+Shift+O");
        actionSaveReplay = makeAction(window, "actionSaveReplay", "Save replay...", "Ctrl+S");
        actionRestart = makeAction(window, "actionRestart", "Restart", "Ctrl+R");
        actionStop = makeAction(window, "actionStop", "Stop", "Ctrl+Q");
        actionTurnLimit = makeAction(window, "actionTurnLimit", "Turn limit...", "Ctrl+L");
        actionExit = makeAction(window, "actionExit", "Exit", "Ctrl+X");
        actionPlay = makeAction(window, "actionPlay", "Play", "Return");
        actionPlay->setToolTip("Play");
        actionPause = makeAction(window, "actionPause", "Pause", "Space");
        actionPause->setToolTip("Pause");
        actionNext = makeAction(window, "actionNext", "Next", "Right");
        actionPrev = makeAction(window, "actionPrev", "Prev", "Left");
        actionFirst = makeAction(window, "actionFirst", "First", "Home");
        actionLast = makeAction(window, "actionLast", "Last", "End");
        actionFit = makeAction(window, "actionFit", "Fit", "Ctrl+0");
        actionClearSelection = makeAction(window, "actionClearSelection", "Clear selection", "Esc");
        actionAbout = makeAction(window, "actionAbout", "About...", "Ctrl+A");

        centralWidget = new QWidget(window);
        centralWidget->setObjectName("centralWidget");
        gridLayout = new QGridLayout(centralWidget);
        gridLayout->setObjectName("gridLayout");
        gridLayout->setSpacing(6);
        gridLayout->setContentsMargins(11, 11, 11, 11);
        graphicsView = new MyGraphicsView(centralWidget);
        graphicsView->setObjectName("graphicsView");
        gridLayout->addWidget(graphicsView, 0, 0, 1, 1);
        window->setCentralWidget(centralWidget);

        menuBar = new QMenuBar(window);
        menuBar->setObjectName("menuBar");
        // Menus stay inside the window instead of going to a platform menu bar.
        menuBar->setNativeMenuBar(false);
        menuFile = new QMenu("Game", menuBar);
        menuFile->setObjectName("menuFile");
        menuPlayer = new QMenu("Viewer", menuBar);
        menuPlayer->setObjectName("menuPlayer");
        menuHelp = new QMenu("Help", menuBar);
        menuHelp->setObjectName("menuHelp");
        window->setMenuBar(menuBar);

        statusBar = new QStatusBar(window);
        statusBar->setObjectName("statusBar");
        window->setStatusBar(statusBar);

        toolBar = new QToolBar(window);
        toolBar->setObjectName("toolBar");
        toolBar->setWindowTitle("toolBar");
        window->addToolBar(Qt::TopToolBarArea, toolBar);

        menuBar->addAction(menuFile->menuAction());
        menuBar->addAction(menuPlayer->menuAction());
        menuBar->addAction(menuHelp->menuAction());
        menuFile->addAction(actionOpen);
        menuFile->addAction(actionOpenWithSeed);
        menuFile->addAction(actionSaveReplay);
        menuFile->addAction(actionRestart);
        menuFile->addAction(actionStop);
        menuFile->addAction(actionTurnLimit);
        menuFile->addSeparator();
        menuFile->addAction(actionExit);
        menuPlayer->addAction(actionPlay);
        menuPlayer->addAction(actionPause);
        menuPlayer->addAction(actionNext);
        menuPlayer->addAction(actionPrev);
        menuPlayer->addAction(actionFirst);
        menuPlayer->addAction(actionLast);
        menuPlayer->addAction(actionFit);
        menuPlayer->addSeparator();
        menuPlayer->addAction(actionClearSelection);
        menuHelp->addAction(actionAbout);
        // The tool bar gets only Play, Pause, Next and Prev here; the constructor adds the frame
        // and FPS sliders after them.
        toolBar->addAction(actionPlay);
        toolBar->addAction(actionPause);
        toolBar->addAction(actionNext);
        toolBar->addAction(actionPrev);

        // Connects each signal to a slot named on_<objectName>_<signal>, so actionOpen's triggered
        // reaches on_actionOpen_triggered. Renaming an action or its slot breaks that link without
        // any error.
        QMetaObject::connectSlotsByName(window);
    }

    // Each action is a child of the window and is freed with it. The shortcut string is parsed as
    // QKeySequence::NativeText.
    static QAction* makeAction(QMainWindow* window, const char* name, const QString& text, const QString& shortcut)
    {
        auto* action = new QAction(window);
        action->setObjectName(name);
        action->setText(text);
        action->setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
        return action;
    }
};

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Form>()), progressTimer(this), saveTimer(this)
{
    // Called first, before any object that carries snapshot types is created or connected.
    krellix2d::registerSnapshotMetaTypes();
    ui->setupUi(this);

    ui->graphicsView->setMouseTracking(true);
    // Dragging with the mouse pans the view.
    ui->graphicsView->setDragMode(QGraphicsView::ScrollHandDrag);
    ui->graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    // Every change of a slider's value counts: a drag, a click in the groove, the wheel, the keys.
    frameSlider = new QSlider(Qt::Horizontal, this);
    // refreshProgress and onGameStateChanged later set the maximum to the frame count less one.
    frameSlider->setRange(0, 10);
    // Code that sets the slider itself blocks its signals, so only changes made by the user reach
    // changeFrame.
    connect(frameSlider, &QSlider::valueChanged, this, &MainWindow::changeFrame);
    fpsSlider = new QSlider(Qt::Horizontal, this);
    // FPS runs from 1 to 100. The label beside the slider mirrors its value through setNum, and
    // startPlayer connects each new player to it.
    fpsSlider->setRange(1, 100);
    fpsSlider->setMaximumWidth(100);
    fpsSlider->setValue(FIRST_FPS);
    auto* fpsLabel = new QLabel("FPS:", this);
    fpsLabel->setMargin(5);
    fpsValueLabel = new QLabel(QString::number(FIRST_FPS), this);
    fpsValueLabel->setObjectName("fpsValueLabel");
    fpsValueLabel->setMargin(5);
    // Wide enough for "100" plus the margins, so the tool bar does not shift as the number grows.
    fpsValueLabel->setMinimumWidth(fpsValueLabel->fontMetrics().horizontalAdvance("100") + 10);
    connect(fpsSlider, &QSlider::valueChanged, fpsValueLabel, qOverload<int>(&QLabel::setNum));
    ui->toolBar->addWidget(frameSlider);
    ui->toolBar->addWidget(fpsLabel);
    ui->toolBar->addWidget(fpsSlider);
    ui->toolBar->addWidget(fpsValueLabel);

    // The notice strip sits in row 1 of the grid, under the view. It stays hidden while there is
    // nothing to show.
    noticeLabel = new QLabel(ui->centralWidget);
    noticeLabel->setObjectName("noticeLabel");
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->setWordWrap(true);
    noticeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeLabel->hide();
    ui->gridLayout->addWidget(noticeLabel, 1, 0, 1, 1);

    statusLabel = new QLabel(this);
    statusLabel->setTextFormat(Qt::RichText);
    statusLabel->setStyleSheet("padding: 0px 0px 5px 5px");
    // Stretch 0 keeps the team table at its own width; the forfeit label, added with stretch 1,
    // takes the space left over.
    ui->statusBar->addWidget(statusLabel, 0);
    saveLabel = new QLabel(this);
    saveLabel->setObjectName("saveLabel");
    // Permanent widgets sit on the right of the status bar in the order they are added: save
    // message, save progress, run state, seed.
    ui->statusBar->addPermanentWidget(saveLabel);
    saveProgress = new QProgressBar(this);
    saveProgress->setObjectName("saveProgress");
    saveProgress->setRange(0, 100);
    saveProgress->setMaximumWidth(120);
    saveProgress->hide();
    ui->statusBar->addPermanentWidget(saveProgress);
    runStateLabel = new QLabel(this);
    runStateLabel->setObjectName("runStateLabel");
    runStateLabel->hide();
    ui->statusBar->addPermanentWidget(runStateLabel);
    seedLabel = new QLabel(this);
    seedLabel->setObjectName("seedLabel");
    seedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->statusBar->addPermanentWidget(seedLabel);
    forfeitLabel = new QLabel(this);
    forfeitLabel->setObjectName("forfeitLabel");
    forfeitLabel->setStyleSheet("color: #b00000; font-weight: bold; padding: 0px 5px 5px 5px");
    forfeitLabel->hide();
    ui->statusBar->addWidget(forfeitLabel, 1);
    // Inserted just before the first separator of the Game menu, which puts it above Exit. If the
    // menu had no separator, it would not be added at all.
    nativeLibraryMenu = new NativeLibraryMenu(this);
    for (QAction* entry : ui->menuFile->actions())
        if (entry->isSeparator()) {
            ui->menuFile->insertMenu(entry, nativeLibraryMenu);
            break;
        }

    inspector = new krellix2d::Inspector(this);
    inspector->setFocusPolicy(Qt::NoFocus);
    inspectorDock = new QDockWidget("Inspector", this);
    inspectorDock->setObjectName("inspectorDock");
    inspectorDock->setWidget(inspector);
    addDockWidget(Qt::RightDockWidgetArea, inspectorDock);
    strengthPlot = new krellix2d::StrengthPlot(this);
    // Clicking the plot jumps the player to that frame.
    connect(strengthPlot, &krellix2d::StrengthPlot::frameClicked, this, &MainWindow::changeFrame);
    strengthDock = new QDockWidget("Strength", this);
    strengthDock->setObjectName("strengthDock");
    strengthDock->setWidget(strengthPlot);
    addDockWidget(Qt::BottomDockWidgetArea, strengthDock);
    // The dock toggles let the user bring back a dock after closing it.
    ui->menuPlayer->addSeparator();
    ui->menuPlayer->addAction(inspectorDock->toggleViewAction());
    ui->menuPlayer->addAction(strengthDock->toggleViewAction());
    connect(ui->graphicsView, &MyGraphicsView::clicked, this, &MainWindow::selectAt);

    // Single-shot, and onFramesAdded starts it only when it is idle. Refreshes therefore come at
    // most once every PROGRESS_MS, however fast frames arrive.
    progressTimer.setSingleShot(true);
    progressTimer.setInterval(PROGRESS_MS);
    connect(&progressTimer, &QTimer::timeout, this, &MainWindow::refreshProgress);
    // Repeats every 100 ms while a save runs; showSaveProgress ignores it for the first second.
    saveTimer.setInterval(100);
    connect(&saveTimer, &QTimer::timeout, this, &MainWindow::showSaveProgress);

    sessionManager = std::make_unique<krellix::GameSessionManager>();
    recordingFolder = std::make_unique<krellix2d::RecordingFolder>();
    setWindowTitle(getApplicationTitle());

    // restoreState finds docks and tool bars by the object names set above. On the first run the
    // stored values are empty and the default layout stays.
    const QSettings settings;
    restoreGeometry(settings.value(WINDOW_GEOMETRY).toByteArray());
    restoreState(settings.value(WINDOW_STATE).toByteArray());
}

MainWindow::~MainWindow()
{
    // Saved first, while the docks and tool bar still exist.
    QSettings settings;
    settings.setValue(WINDOW_GEOMETRY, saveGeometry());
    settings.setValue(WINDOW_STATE, saveState());
    // Only the form struct is freed here; its widgets are children of the window and go with it.
    ui.reset();
    // The saver is destroyed before closeGame discards the recording whose path it was given.
    replaySaver.reset();
    closeGame();
    scene.reset();
    sessionManager.reset();
    // closeGame may just have handed the old world to the disposer thread. Joining here means that
    // thread is done before the recording folder is removed.
    if (disposer.joinable())
        disposer.join();
    recordingFolder.reset(); // removes the recordings left and the folder
}

MyGraphicsView* MainWindow::getGraphicsView() const
{
    // Returns null once the destructor has released the form.
    return ui ? ui->graphicsView : nullptr;
}

void MainWindow::openFile(const QString& path, std::optional<unsigned int> seed)
{
    // openGame reports its own errors. The path is still stored below for Restart and for the name
    // Save replay proposes, even when opening failed.
    openGame(path, seed);
    QSettings().setValue(LAST_OPEN_DIR, QDir::current().absoluteFilePath(path));
    gamePath = path;
    gameSeed = seed;
}

bool MainWindow::isLoading() const
{
    // True only while a game file, not a replay, is loading in the background.
    return sessionWrapper && sessionWrapper->isLoading();
}

// Frees the given object on its own thread so the window does not stall. The object is freed there
// only if this was its last owner.
void MainWindow::disposeLater(std::shared_ptr<const void> leftovers)
{
    // One at a time: the one before has long finished when a game is closed again.
    if (disposer.joinable())
        disposer.join();
    // The lambda owns the pointer; mutable lets the thread reset its own copy.
    disposer = std::thread([leftovers = std::move(leftovers)]() mutable {
        krellix2d::yieldToTheWindow();
        leftovers.reset();
    });
}

// Tears down the current game in this order: the feeder thread, then the session and its worker,
// then the game number, the player and the recording. Works with no game open, since each part is
// checked or reset on its own. The world is taken from the session before the wrapper goes, so it
// is freed later on the disposer thread.
void MainWindow::closeGame()
{
    replayFeeder.reset(); // waits for its thread
    // Freeing the world of a large map takes longer than the window may wait.
    std::shared_ptr<const void> world = sessionWrapper ? sessionWrapper->getSession()->getWorld() : nullptr;
    sessionWrapper.reset(); // stops the session and waits for its worker thread (and a load under way)
    if (world)
        disposeLater(std::move(world));
    // What the old game's threads still have in the queue is dropped by its number.
    ++gameNumber;
    // The inspector lets go of the scene and player before the player is destroyed.
    inspector->setGame(nullptr, nullptr);
    player.reset();
    // The recording object goes first, then its file is discarded from the folder.
    if (recording) {
        const QString file = recording->getPath();
        recording.reset();
        recordingFolder->discard(file);
    }
    // A progress refresh still pending for the old game is dropped.
    progressTimer.stop();
}

// Resets everything a game shows, then builds the scene, recording and player, and chooses between
// a replay and a game by the file's content. A replay starts playing at once. A game file returns
// early and starts in onGameLoaded. Any exception thrown while building these is shown in an error
// box.
void MainWindow::openGame(const QString& path, std::optional<unsigned int> seed)
{
    closeGame();
    // Cleared so that a game failing to load keeps no metadata from the previous one.
    replayMetadata = krellix::ReplayMetadata();
    strengthPlot->setTeams({});
    turnsPlayed.reset();
    // refreshProgress leaves the slider and the title alone until the player has shown a frame of
    // this game.
    playerHasShown = false;
    setRunState(RunState::None);
    showNotices({}, QColor());
    try {
        scene = std::make_unique<krellix2d::Scene>(ui->graphicsView);
        // Starts with empty metadata. onGameLoaded fills it in for a game, and onRecordingStarted
        // reads a replay's metadata back from the recording.
        recording =
            std::make_unique<krellix2d::Recording>(recordingFolder->newRecordingPath(), krellix::ReplayMetadata());
        connect(recording.get(), &krellix2d::Recording::started, this, &MainWindow::onRecordingStarted);
        // The first argument is dropped; only the counts are passed on.
        connect(recording.get(), &krellix2d::Recording::framesAdded, this,
                [this](int, const std::vector<std::int32_t>& counts) { onFramesAdded(counts); });
        connect(recording.get(), &krellix2d::Recording::finished, this, &MainWindow::onRecordingFinished);
        // The player exists before either source starts, so it counts frames from the first one.
        startPlayer();

        // Chosen by content: a replay may have any name.
        const std::string file = path.toUtf8().toStdString();
        if (krellix::ReplayReader::isReplayFile(file)) {
            openReplay(file);
        } else {
            sessionWrapper = std::make_unique<krellix2d::SessionWrapper>(sessionManager.get());
            // Queued from the worker thread: the end of a game closed meanwhile is not this game's.
            connect(sessionWrapper.get(), &krellix2d::SessionWrapper::gameFinished, this,
                    [this, game = gameNumber](const krellix::GameResult& result) {
                        // Example: a game opened as number 3 and then closed makes gameNumber 4,
                        // so its late gameFinished is ignored.
                        if (game == gameNumber)
                            onRunFinished(result);
                    });
            connect(sessionWrapper.get(), &krellix2d::SessionWrapper::gameLoaded, this, &MainWindow::onGameLoaded);
            krellix::GameSession* session = sessionWrapper->getSession();
            session->setPlacementSeed(seed);
            // The limit comes from settings; setTurnLimit later pushes any change to the running
            // session.
            session->setTurnLimit(getTurnLimit());
            session->setNativeLibrarySettings(nativeLibraryMenu->getSettings());
            // The recording listens to the session, so each computed turn becomes a frame the
            // player can show.
            session->addListener(recording.get());
            // Kept for onGameLoaded, which names this file in the metadata.
            loadingPath = file;
            // Stop clears this during loading, so the game then loads but does not start.
            startWhenLoaded = true;
            setRunState(RunState::Loading);
            sessionWrapper->loadInBackground(file);
            return;
        }
        // Only replays reach this line; for a game, onGameLoaded starts the player.
        player->start();
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
}

// Runs after the background load. On an error it clears the run state and shows the message.
// Otherwise it takes the metadata and seed from the loaded world, and starts computing unless Stop
// was pressed in the meantime.
void MainWindow::onGameLoaded(const QString& error)
{
    if (!error.isEmpty()) {
        setRunState(RunState::None);
        showError(error);
        return;
    }
    krellix::GameSession* session = sessionWrapper->getSession();
    replayMetadata = describeGame(*session->getWorld(), loadingPath);
    recording->setMetadata(replayMetadata);
    // The world's placement seed is shown even when none was asked for, so Open with seed can
    // offer it again.
    showSeed(replayMetadata.seed);
    if (!startWhenLoaded) {
        setRunState(RunState::None);
        return;
    }
    sessionWrapper->start();
    setRunState(RunState::Computing);
    player->start();
}

void MainWindow::startPlayer()
{
    // Needs recording to be set; the player reads the recording's frame store.
    player = std::make_unique<krellix2d::Player>(recording->getFrames());
    connect(player.get(), &krellix2d::Player::frameChanged, this, &MainWindow::onGameStateChanged);
    // Queued: the box waits until the player has finished emitting.
    connect(
        player.get(), &krellix2d::Player::readFailed, this,
        [this, game = gameNumber](const QString& message) {
            if (game == gameNumber)
                showError(message);
        },
        Qt::QueuedConnection);
    // Each new player follows the FPS slider and takes its current value at once.
    connect(fpsSlider, &QSlider::valueChanged, player.get(), &krellix2d::Player::setFPS);
    player->setFPS(fpsSlider->value());
    // The inspector gets the new scene and player; closeGame cleared the old ones.
    inspector->setGame(scene.get(), player.get());
}

void MainWindow::openReplay(const std::string& path)
{
    // Reads the replay into the recording on the feeder's thread. sessionWrapper stays null, and
    // other handlers use that to tell a replay from a game.
    replayFeeder = std::make_unique<krellix2d::ReplayFeeder>(path, recording.get());
    // Queued: the feeder reports from its own thread.
    connect(
        replayFeeder.get(), &krellix2d::ReplayFeeder::failed, this,
        [this, game = gameNumber](const QString& message) {
            if (game == gameNumber)
                onReplayFailed(message);
        },
        Qt::QueuedConnection);
    connect(
        replayFeeder.get(), &krellix2d::ReplayFeeder::interrupted, this,
        [this, game = gameNumber](int lastTurn) {
            if (game == gameNumber)
                showNotices({QString("Replay ends at turn %1: the recording was interrupted").arg(lastTurn)},
                            LIMIT_NOTICE);
        },
        Qt::QueuedConnection);
    replayFeeder->start();
    // The status shows "Reading replay" until the recording finishes or the feeder fails.
    setRunState(RunState::Reading);
}

void MainWindow::onRecordingStarted(const krellix::GameInitState& init)
{
    onGameStarted(init);
    // For a replay, the metadata and seed come from the recording; for a game, onGameLoaded has
    // already set them.
    if (!sessionWrapper) {
        replayMetadata = recording->getMetadata();
        showSeed(replayMetadata.seed);
    }
}

void MainWindow::onGameStarted(const krellix::GameInitState& state)
{
    // Does nothing once the scene is gone.
    if (!scene)
        return;
    // Lays out the scene for the first state and fits it in the view. The plot then gets one team
    // per scene team id, in the scene's order, with that team's name and colour.
    scene->init(state);
    ui->graphicsView->fitScene();
    std::vector<krellix2d::StrengthPlot::Team> teams;
    for (std::int32_t id : scene->getTeamIds())
        teams.push_back({id, scene->getTeamName(id), scene->getTeamColor(id)});
    strengthPlot->setTeams(std::move(teams));
}

void MainWindow::onFramesAdded(const std::vector<std::int32_t>& counts)
{
    // The player learns the new total at once, while the status text waits for the throttled
    // refresh.
    if (player)
        player->setFrameCount(recording->getFrameCount());
    strengthPlot->addCounts(counts);
    if (!progressTimer.isActive())
        progressTimer.start();
}

void MainWindow::onRecordingFinished()
{
    // A final refresh shows the last frame count. For a replay still reading, the state becomes
    // Read; for a game, onRunFinished sets the state.
    refreshProgress();
    if (!sessionWrapper && runState == RunState::Reading)
        setRunState(RunState::Read);
}

void MainWindow::onReplayFailed(const QString& message)
{
    // The state moves from Reading to Read before the error box is shown.
    if (runState == RunState::Reading)
        setRunState(RunState::Read);
    showError(message);
}

void MainWindow::onRunFinished(const krellix::GameResult& result)
{
    // The turn count now comes from the result instead of the frame count.
    turnsPlayed = result.turns;
    const QString after = turns(result.turns);
    // The outcome is tested in this order: error, then winner, then turn limit, else a plain stop.
    // Example: result.turns 1, with no error, no winner and the limit reached, shows "No winner
    // after 1 turn (turn limit reached)".
    if (!result.error.empty()) {
        setRunState(RunState::Failed);
        showNotices({QString("Stopped on an error after %1: %2").arg(after, QString::fromUtf8(result.error.c_str()))},
                    FAILED_NOTICE);
    } else if (result.hasWinner()) {
        setRunState(RunState::Won);
        showNotices({QString("Winner: %1 after %2").arg(QString::fromUtf8(result.winnerName.c_str()), after)},
                    WINNER_NOTICE);
    } else if (result.turnLimitReached) {
        setRunState(RunState::TurnLimit);
        showNotices({QString("No winner after %1 (turn limit reached)").arg(after)}, LIMIT_NOTICE);
    } else {
        setRunState(RunState::Stopped);
    }
}

void MainWindow::showNotices(const QStringList& lines, const QColor& background)
{
    // An empty list hides the strip and clears its style, whatever colour is passed. Otherwise
    // each line gets its own row.
    notices = lines;
    noticeLabel->setText(lines.join('\n'));
    noticeLabel->setStyleSheet(lines.isEmpty() ? QString() : colorStyle(background));
    noticeLabel->setVisible(!lines.isEmpty());
}

void MainWindow::setRunState(RunState state)
{
    runState = state;
    // Each state change refreshes the status at once instead of waiting for the timer.
    refreshProgress();
}

void MainWindow::refreshProgress()
{
    const int frameCount = player ? player->getFrameCount() : 0;
    const int shownIteration = player ? player->getShownFrame()->iteration : 0;
    if (player && playerHasShown) {
        // Blocks valueChanged, because a maximum below the current value would clamp the slider
        // and move the player.
        const QSignalBlocker blocker(frameSlider);
        frameSlider->setMaximum(frameCount - 1);
        setWindowTitle(
            QString("%1: iteration %2 of %3").arg(getApplicationTitle()).arg(shownIteration).arg(frameCount));
    }
    // Frame 0 is the world before the first turn.
    const int turnsRecorded = turnsPlayed ? *turnsPlayed : std::max(0, frameCount - 1);
    QString text;
    QColor color;
    switch (runState) {
    case RunState::None:
        break;
    case RunState::Loading:
        text = "Loading the game";
        color = STOPPED_COLOR;
        break;
    case RunState::Computing:
        text = QString("Computing: turn %1").arg(turnsRecorded);
        color = COMPUTING_COLOR;
        break;
    case RunState::Reading:
        text = QString("Reading replay: %1").arg(turns(turnsRecorded));
        color = COMPUTING_COLOR;
        break;
    case RunState::Won:
        text = QString("Finished after %1").arg(turns(turnsRecorded));
        color = FINISHED_COLOR;
        break;
    case RunState::TurnLimit:
        text = QString("Turn limit reached after %1").arg(turns(turnsRecorded));
        color = LIMIT_COLOR;
        break;
    case RunState::Stopped:
        text = QString("Stopped after %1").arg(turns(turnsRecorded));
        color = STOPPED_COLOR;
        break;
    case RunState::Failed:
        text = QString("Stopped on an error after %1").arg(turns(turnsRecorded));
        color = FAILED_COLOR;
        break;
    case RunState::Read:
        text = QString("Replay of %1").arg(turns(turnsRecorded));
        color = FINISHED_COLOR;
        break;
    }
    runStateLabel->setText(text);
    // Style sheets are costly to apply; the colour changes only with the state.
    const QString style = text.isEmpty() ? QString() : colorStyle(color);
    if (runStateLabel->styleSheet() != style)
        runStateLabel->setStyleSheet(style);
    // State None gives no text, which hides the label.
    runStateLabel->setVisible(!text.isEmpty());
}

// Starts saving the recording to path in the background and returns at once. Returns false, with
// the reason shown, if nothing is recorded yet or an earlier save is still running.
bool MainWindow::saveReplay(const QString& path)
{
    if (!recording || recording->getFrames()->getFrameCount() == 0) {
        showError("No battle recorded yet");
        return false;
    }
    if (replaySaver) {
        showError("A replay is still being saved to " + replaySaver->getTarget());
        return false;
    }
    // The saver is given the recording's file path, the complete byte count of its frames and the
    // target path.
    replaySaver = std::make_unique<krellix2d::ReplaySaver>(recording->getPath(),
                                                           recording->getFrames()->getCompleteBytes(), path);
    // Queued from the saver's thread.
    krellix2d::ReplaySaver* saver = replaySaver.get();
    // saveNumber goes up with each save and is captured here. Only the finish of the current save,
    // while a saver is still held, reaches onReplaySaved.
    connect(saver, &krellix2d::ReplaySaver::finished, this, [this, save = ++saveNumber](const QString& error) {
        if (save == saveNumber && replaySaver)
            onReplaySaved(error);
    });
    saveLabel->setText("Saving replay to " + QFileInfo(path).fileName());
    saveProgress->setValue(0);
    // saveClock times the save from here, so a short save never shows the bar.
    saveClock.start();
    saveTimer.start();
    saver->start();
    return true;
}

void MainWindow::showSaveProgress()
{
    if (!replaySaver)
        return;
    // Example: after the first second, a progress of 0.429 sets the bar to 42, since the cast
    // drops the fraction.
    if (saveClock.elapsed() < SAVE_PROGRESS_AFTER_MS)
        return;
    saveProgress->setValue(static_cast<int>(replaySaver->getProgress() * 100));
    saveProgress->show();
}

void MainWindow::onReplaySaved(const QString& error)
{
    // The target is read before the saver is destroyed. The timer and the bar stop in either case;
    // the label then shows the saved path with native separators, or nothing after an error.
    const QString target = replaySaver->getTarget();
    replaySaver.reset();
    saveTimer.stop();
    saveProgress->hide();
    if (!error.isEmpty()) {
        saveLabel->clear();
        showError(error);
        return;
    }
    saveLabel->setText("Replay saved: " + QDir::toNativeSeparators(target));
}

void MainWindow::showError(const QString& message)
{
    // Modal: returns only once the user closes the box.
    QMessageBox::critical(this, "Error", message, QMessageBox::Ok);
}

void MainWindow::showSeed(unsigned int seed)
{
    // Remembered so Open with seed can offer it as the default.
    shownSeed = seed;
    seedLabel->setText(QString("Seed: %1").arg(seed));
}

void MainWindow::onGameStateChanged(const krellix::GameState& state)
{
    // Lets refreshProgress touch the slider and the title from now on.
    playerHasShown = true;
    if (scene) {
        // The player's frame is kept as it is, not copied.
        const bool fromPlayer = player && player->getShownFrame().get() == &state;
        // A state that is not the player's own is copied into a new shared pointer for the scene.
        scene->update(fromPlayer ? player->getShownFrame() : std::make_shared<const krellix::GameState>(state));
    }
    updateTeamTable(state);
    QStringList forfeits;
    for (const krellix::TeamForfeit& forfeit : state.getForfeits())
        forfeits << QString::fromUtf8(forfeit.describe().c_str());
    forfeitLabel->setText(forfeits.join("\n"));
    forfeitLabel->setVisible(!forfeits.isEmpty());
    const int frameCount = player ? player->getFrameCount() : 0;
    // With no player, the state's iteration is used as the index.
    const int index = player ? player->getCurrentIndex() : state.iteration;
    {
        // Blocked so that setting the slider does not call changeFrame and send the player back to
        // the same frame.
        const QSignalBlocker blocker(frameSlider);
        frameSlider->setMaximum(frameCount - 1);
        frameSlider->setValue(index);
    }
    setWindowTitle(QString("%1: iteration %2 of %3").arg(getApplicationTitle()).arg(state.iteration).arg(frameCount));
    if (player) {
        strengthPlot->setCurrentFrame(index);
        inspector->showFrame(index);
    }
    // Painted now, with the title: the window never shows another frame than the one it names.
    ui->graphicsView->viewport()->repaint();
}

void MainWindow::updateTeamTable(const krellix::GameState& state)
{
    // Builds an HTML table with one cell per team: the team's escaped name and how many of its
    // robots and bases are in the state. Example: 7 teams give rows of 3, 3 and 1, and no empty
    // row follows the last.
    QString table = "<table><tr>";
    const std::vector<std::int32_t> teamIds = scene ? scene->getTeamIds() : std::vector<std::int32_t>();
    for (std::size_t k = 1; k <= teamIds.size(); ++k) {
        const std::int32_t id = teamIds[k - 1];
        int robots = 0;
        for (const krellix::RobotState& robot : state.robots)
            robots += robot.teamId == id;
        int bases = 0;
        for (const krellix::BaseState& base : state.bases)
            bases += base.teamId == id;
        const QColor color = scene->getTeamColor(id);
        const QString style = QString("background-color: %1; color: %2; padding: 3")
                                  .arg(color.name(), krellix2d::ColorContrast::textOn(color).name());
        table += QString("<td style=\"%1\">%2 : robots: %3, bases: %4</td>")
                     .arg(style, scene->getTeamName(id).toHtmlEscaped())
                     .arg(robots)
                     .arg(bases);
        // k counts from 1, so k % 3 == 0 ends every third cell's row; the k < size test keeps an
        // empty row off the end.
        if (k % 3 == 0 && k < teamIds.size())
            table += "</tr><tr>";
    }
    table += "</tr></table>";
    statusLabel->setText(table);
}

QString MainWindow::getApplicationTitle() const
{
    return QString("%1 v%2").arg(QApplication::applicationName(), QApplication::applicationVersion());
}

int MainWindow::getTurnLimit() const
{
    // DEFAULT_TURN_LIMIT applies when nothing is stored; a negative stored value reads as 0.
    return std::max(0, QSettings().value(TURN_LIMIT, DEFAULT_TURN_LIMIT).toInt());
}

void MainWindow::setTurnLimit(int limit)
{
    // Stored clamped at 0, then read back through getTurnLimit, so the session gets the same
    // value.
    QSettings().setValue(TURN_LIMIT, std::max(0, limit));
    // The battle under way stops at its next turn once it is past the new limit.
    if (sessionWrapper)
        sessionWrapper->getSession()->setTurnLimit(getTurnLimit());
}

QString MainWindow::askForGameFile()
{
    // Starts from the last file opened. Returns a null string when the dialog is cancelled, which
    // the callers test with isNull.
    const QString start = QSettings().value(LAST_OPEN_DIR).toString();
    return QFileDialog::getOpenFileName(this, "Open game file", start,
                                        "Text files (*.txt);; Replays (*.krx);; All files (*.*)");
}

void MainWindow::on_actionOpen_triggered()
{
    const QString path = askForGameFile();
    if (path.isNull())
        return;
    openFile(path);
}

void MainWindow::on_actionOpenWithSeed_triggered()
{
    const QString path = askForGameFile();
    if (path.isNull())
        return;
    // Offers the seed shown, so that the game on screen is one Enter away.
    const QString shown = shownSeed ? QString::number(*shownSeed) : QString();
    bool accepted = false;
    const QString text = QInputDialog::getText(
        this, "Open with seed", "Seed for base placement (0 to 4294967295):", QLineEdit::Normal, shown, &accepted);
    if (!accepted)
        return;
    bool valid = false;
    // Surrounding spaces are trimmed, so " 42 " opens with seed 42. Text that is not a number, or
    // is above 4294967295, fails toUInt and shows an error.
    const unsigned int seed = text.trimmed().toUInt(&valid);
    if (!valid) {
        showError("Invalid seed " + text);
        return;
    }
    openFile(path, seed);
}

void MainWindow::on_actionSaveReplay_triggered()
{
    const QFileInfo lastOpened(QSettings().value(LAST_OPEN_DIR).toString());
    // Proposes the game file's base name with the replay suffix, in the folder of the last file
    // opened. Example: maps/duel.txt proposes duel.krx.
    const QString name = gamePath.isEmpty() ? QString("replay") : QFileInfo(gamePath).completeBaseName();
    QFileDialog dialog(this, "Save replay", lastOpened.absolutePath(), "Replays (*.krx);; All files (*.*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(REPLAY_SUFFIX);
    dialog.selectFile(name + "." + REPLAY_SUFFIX);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveReplay(dialog.selectedFiles().front());
}

void MainWindow::on_actionTurnLimit_triggered()
{
    bool accepted = false;
    // Spin box from 0 to INT_MAX that steps by 1000 and starts at the current limit.
    const int limit = QInputDialog::getInt(this, "Turn limit",
                                           "Stop a battle after this many turns (0 for no limit):", getTurnLimit(), 0,
                                           INT_MAX, 1000, &accepted);
    if (accepted)
        setTurnLimit(limit);
}

void MainWindow::on_actionExit_triggered()
{
    // Ends the application's event loop with exit code 0.
    QApplication::exit(0);
}

void MainWindow::on_actionAbout_triggered()
{
    QMessageBox about(QMessageBox::Information, "About Krellix",
                      QString("Krellix v%1<br><br>").arg(QApplication::applicationVersion()) +
                          "Programmed by the Krellix developers<br><br>"
                          "<a href=\"https://quorvan.example/krellix\">Krellix site</a>",
                      QMessageBox::Ok, this);
    // Rich text, so the link in the box is shown as a link.
    about.setTextFormat(Qt::RichText);
    about.exec();
}

void MainWindow::on_actionRestart_triggered()
{
    // Reopens the last file with the same seed request; does nothing before any file has been
    // opened.
    if (!gamePath.isEmpty())
        openGame(gamePath, gameSeed);
}

void MainWindow::on_actionStop_triggered()
{
    // A replay has no session, so Stop does nothing for it.
    if (!sessionWrapper)
        return;
    // Stopping during a load also cancels the start that onGameLoaded would make.
    if (sessionWrapper->isLoading())
        startWhenLoaded = false;
    sessionWrapper->stop();
}

void MainWindow::on_actionPlay_triggered()
{
    // The player controls do nothing while no game is open.
    if (player)
        player->start();
}

void MainWindow::on_actionPause_triggered()
{
    if (player)
        player->pause();
}

void MainWindow::on_actionNext_triggered()
{
    if (player)
        player->next();
}

void MainWindow::on_actionPrev_triggered()
{
    if (player)
        player->prev();
}

void MainWindow::on_actionFirst_triggered()
{
    if (player)
        player->first();
}

void MainWindow::on_actionLast_triggered()
{
    if (player)
        player->last();
}

void MainWindow::on_actionFit_triggered()
{
    ui->graphicsView->fitScene();
}

void MainWindow::on_actionClearSelection_triggered()
{
    // The scene's highlight is cleared when a scene exists; the inspector is always cleared.
    if (scene)
        scene->clearSelection();
    inspector->clearSelection();
}

void MainWindow::selectAt(const QPointF& scenePos)
{
    // A click on empty space clears the selection. A click on an object highlights it, gives the
    // inspector the object and the current frame, and brings the inspector dock to the front.
    if (!scene || !player)
        return;
    const krellix2d::ObjectRef object = scene->findObjectAt(scenePos);
    if (object.isNone()) {
        on_actionClearSelection_triggered();
        return;
    }
    scene->select(object);
    inspector->select(object, player->getCurrentIndex());
    inspectorDock->show();
    inspectorDock->raise();
}

void MainWindow::changeFrame(int index)
{
    // Reached from the frame slider and from clicks in the strength plot.
    if (player)
        player->setCurrentFrame(index);
}
