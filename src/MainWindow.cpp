#include "MainWindow.h"

#include "MyGraphicsView.h"
#include "krellix/GameSession.h"
#include "krellix/GameSessionManager.h"
#include "krellix/GameWorld.h"
#include "krellix/ReplayReader.h"
#include "krellix/ReplayRecorder.h"
#include "krellix/ReplayWriter.h"
#include "krellix2d/Inspector.h"
#include "krellix2d/Player.h"
#include "krellix2d/ReplayFeeder.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/SnapshotMetaTypes.h"
#include "krellix2d/StrengthPlot.h"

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
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

const char* const LAST_OPEN_DIR = "last_open_dir";
const char* const REPLAY_SUFFIX = "krx";

// What a replay of a game just loaded says about it; the game is played from now.
krellix::ReplayMetadata describeGame(const krellix::GameWorld& world, const std::string& gameFile)
{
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

} // namespace

// The widgets of the window; they are children of the window and go with it.
struct MainWindow::Form {
    QAction* actionOpen;
    QAction* actionOpenWithSeed;
    QAction* actionSaveReplay;
    QAction* actionRestart;
    QAction* actionStop;
    QAction* actionExit;
    QAction* actionPlay;
    QAction* actionPause;
    QAction* actionNext;
    QAction* actionPrev;
    QAction* actionFirst;
    QAction* actionLast;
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

    void setupUi(QMainWindow* window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName("MainWindow");
        window->resize(800, 600);
        window->setWindowTitle("Krellix");

        actionOpen = makeAction(window, "actionOpen", "Open...", "Ctrl+O");
        actionOpenWithSeed = makeAction(window, "actionOpenWithSeed", "Open with seed...", "Ctrl+Shift+O");
        actionSaveReplay = makeAction(window, "actionSaveReplay", "Save replay...", "Ctrl+S");
        actionRestart = makeAction(window, "actionRestart", "Restart", "Ctrl+R");
        actionStop = makeAction(window, "actionStop", "Stop", "Ctrl+Q");
        actionExit = makeAction(window, "actionExit", "Exit", "Ctrl+X");
        actionPlay = makeAction(window, "actionPlay", "Play", "Return");
        actionPlay->setToolTip("Play");
        actionPause = makeAction(window, "actionPause", "Pause", "Space");
        actionPause->setToolTip("Pause");
        actionNext = makeAction(window, "actionNext", "Next", "Right");
        actionPrev = makeAction(window, "actionPrev", "Prev", "Left");
        actionFirst = makeAction(window, "actionFirst", "First", "Home");
        actionLast = makeAction(window, "actionLast", "Last", "End");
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
        menuFile->addSeparator();
        menuFile->addAction(actionExit);
        menuPlayer->addAction(actionPlay);
        menuPlayer->addAction(actionPause);
        menuPlayer->addAction(actionNext);
        menuPlayer->addAction(actionPrev);
        menuPlayer->addAction(actionFirst);
        menuPlayer->addAction(actionLast);
        menuPlayer->addSeparator();
        menuPlayer->addAction(actionClearSelection);
        menuHelp->addAction(actionAbout);
        toolBar->addAction(actionPlay);
        toolBar->addAction(actionPause);
        toolBar->addAction(actionNext);
        toolBar->addAction(actionPrev);

        QMetaObject::connectSlotsByName(window);
    }

    static QAction* makeAction(QMainWindow* window, const char* name, const QString& text, const QString& shortcut)
    {
        auto* action = new QAction(window);
        action->setObjectName(name);
        action->setText(text);
        action->setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
        return action;
    }
};

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Form>())
{
    krellix2d::registerSnapshotMetaTypes();
    ui->setupUi(this);

    ui->graphicsView->setMouseTracking(true);
    ui->graphicsView->setDragMode(QGraphicsView::ScrollHandDrag);
    ui->graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    frameSlider = new QSlider(Qt::Horizontal, this);
    frameSlider->setRange(0, 10);
    connect(frameSlider, &QSlider::sliderMoved, this, &MainWindow::changeFrame);
    fpsSlider = new QSlider(Qt::Horizontal, this);
    fpsSlider->setRange(1, 100);
    fpsSlider->setMaximumWidth(100);
    fpsSlider->setValue(1);
    auto* fpsLabel = new QLabel("FPS:", this);
    fpsLabel->setMargin(5);
    ui->toolBar->addWidget(frameSlider);
    ui->toolBar->addWidget(fpsLabel);
    ui->toolBar->addWidget(fpsSlider);

    statusLabel = new QLabel(this);
    statusLabel->setTextFormat(Qt::RichText);
    statusLabel->setStyleSheet("padding: 0px 0px 5px 5px");
    ui->statusBar->addWidget(statusLabel, 0);
    seedLabel = new QLabel(this);
    seedLabel->setObjectName("seedLabel");
    seedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->statusBar->addPermanentWidget(seedLabel);

    inspector = new krellix2d::Inspector(this);
    inspector->setFocusPolicy(Qt::NoFocus);
    inspectorDock = new QDockWidget("Inspector", this);
    inspectorDock->setObjectName("inspectorDock");
    inspectorDock->setWidget(inspector);
    addDockWidget(Qt::RightDockWidgetArea, inspectorDock);
    strengthPlot = new krellix2d::StrengthPlot(this);
    connect(strengthPlot, &krellix2d::StrengthPlot::frameClicked, this, &MainWindow::changeFrame);
    strengthDock = new QDockWidget("Strength", this);
    strengthDock->setObjectName("strengthDock");
    strengthDock->setWidget(strengthPlot);
    addDockWidget(Qt::BottomDockWidgetArea, strengthDock);
    ui->menuPlayer->addSeparator();
    ui->menuPlayer->addAction(inspectorDock->toggleViewAction());
    ui->menuPlayer->addAction(strengthDock->toggleViewAction());
    connect(ui->graphicsView, &MyGraphicsView::clicked, this, &MainWindow::selectAt);

    sessionManager = std::make_unique<krellix::GameSessionManager>();
    setWindowTitle(getApplicationTitle());
}

MainWindow::~MainWindow()
{
    ui.reset();
    replayFeeder.reset();
    inspector->setGame(nullptr, nullptr);
    player.reset();
    scene.reset();
    sessionWrapper.reset(); // stops the session and waits for its worker thread
    sessionManager.reset();
}

MyGraphicsView* MainWindow::getGraphicsView() const
{
    return ui ? ui->graphicsView : nullptr;
}

void MainWindow::openFile(const QString& path, std::optional<unsigned int> seed)
{
    openGame(path, seed);
    QSettings().setValue(LAST_OPEN_DIR, QDir::current().absoluteFilePath(path));
    gamePath = path;
    gameSeed = seed;
}

void MainWindow::openGame(const QString& path, std::optional<unsigned int> seed)
{
    replayFeeder.reset();
    initState.reset();
    replayMetadata = krellix::ReplayMetadata();
    inspector->setGame(nullptr, nullptr);
    strengthPlot->setTeams({});
    try {
        auto newScene = std::make_unique<krellix2d::Scene>(ui->graphicsView);
        scene = std::move(newScene);

        auto newPlayer = std::make_unique<krellix2d::Player>();
        connect(newPlayer.get(), &krellix2d::Player::frameChanged, this, &MainWindow::onGameStateChanged);
        connect(fpsSlider, &QSlider::sliderMoved, newPlayer.get(), &krellix2d::Player::setFPS);
        player = std::move(newPlayer);
        inspector->setGame(scene.get(), player.get());

        // Chosen by content: a replay may have any name.
        const std::string file = path.toUtf8().toStdString();
        if (krellix::ReplayReader::isReplayFile(file)) {
            sessionWrapper.reset();
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
            openReplay(file);
        } else {
            auto newWrapper = std::make_unique<krellix2d::SessionWrapper>(sessionManager.get());
            connect(newWrapper.get(), &krellix2d::SessionWrapper::gameStarted, this, &MainWindow::onGameStarted);
            connect(newWrapper.get(), &krellix2d::SessionWrapper::gameUpdated, this, &MainWindow::onGameUpdateReceived);
            sessionWrapper = std::move(newWrapper);
            // The previous session has ended now, but its last snapshots may still
            // wait in the queue; they belong to the old game, not to the new player.
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);

            krellix::GameSession* session = sessionWrapper->getSession();
            session->setPlacementSeed(seed);
            sessionWrapper->load(file);
            replayMetadata = describeGame(*session->getWorld(), file);
            showSeed(replayMetadata.seed);
            sessionWrapper->start();
        }
        player->start();
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
}

void MainWindow::openReplay(const std::string& path)
{
    auto reader = std::make_unique<krellix::ReplayReader>(path);
    replayMetadata = reader->getMetadata();
    const krellix::GameInitState init = reader->getInitState();
    if (reader->isInterrupted()) {
        try {
            const QString notice = QString("Replay ends at turn %1: the recording was interrupted");
            const QString text = notice.arg(reader->getLastTurn());
            QMetaObject::invokeMethod(
                this, [this, text] { QMessageBox::information(this, "Replay", text); }, Qt::QueuedConnection);
        } catch (const std::exception&) {
            // A last frame that does not decode is shown as the error it is when playback reaches it.
        }
    }
    replayFeeder = std::make_unique<krellix2d::ReplayFeeder>(std::move(reader));
    connect(replayFeeder.get(), &krellix2d::ReplayFeeder::frameRead, this, &MainWindow::onGameUpdateReceived);
    // Queued: the box waits until the feeder has finished its slice.
    connect(replayFeeder.get(), &krellix2d::ReplayFeeder::failed, this, &MainWindow::showError, Qt::QueuedConnection);
    showSeed(replayMetadata.seed);
    onGameStarted(init);
    replayFeeder->start();
}

bool MainWindow::saveReplay(const QString& path)
{
    if (!initState || !player || player->getFrameCount() == 0) {
        showError("No battle recorded yet");
        return false;
    }
    // Written beside the target and renamed over it at the end: a failed
    // save leaves any earlier file whole, and a replay still being read
    // from the target keeps its own copy.
    const std::string target = path.toUtf8().toStdString();
    const std::string partial = target + ".part";
    try {
        {
            krellix::ReplayWriter writer(partial, replayMetadata);
            writer.writeInitState(*initState);
            const int frameCount = player->getFrameCount();
            for (int i = 0; i < frameCount; ++i)
                writer.writeFrame(player->getFrame(i));
            writer.finish();
        }
        if (std::rename(partial.c_str(), target.c_str()) != 0)
            throw std::runtime_error("Failed to create replay file " + target);
    } catch (const std::exception& error) {
        std::remove(partial.c_str());
        showError(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

void MainWindow::showError(const QString& message)
{
    QMessageBox::critical(this, "Error", message, QMessageBox::Ok);
}

void MainWindow::showSeed(unsigned int seed)
{
    shownSeed = seed;
    seedLabel->setText(QString("Seed: %1").arg(seed));
}

void MainWindow::onGameStarted(const krellix::GameInitState& state)
{
    if (!scene)
        return;
    scene->init(state);
    ui->graphicsView->fitScene();
    initState = state;
    std::vector<krellix2d::StrengthPlot::Team> teams;
    for (std::int32_t id : scene->getTeamIds())
        teams.push_back({id, scene->getTeamName(id), scene->getTeamColor(id)});
    strengthPlot->setTeams(std::move(teams));
}

void MainWindow::onGameUpdateReceived(const krellix::GameState& state)
{
    if (!player)
        return;
    player->newFrame(state);
    strengthPlot->addFrame(state);
}

void MainWindow::onGameStateChanged(const krellix::GameState& state)
{
    if (scene)
        scene->update(state);
    updateTeamTable(state);
    const int frameCount = player ? player->getFrameCount() : 0;
    frameSlider->setMaximum(frameCount - 1);
    frameSlider->setValue(state.iteration);
    setWindowTitle(QString("%1: iteration %2 of %3").arg(getApplicationTitle()).arg(state.iteration).arg(frameCount));
    if (player) {
        const int index = player->getCurrentIndex();
        strengthPlot->setCurrentFrame(index);
        inspector->showFrame(index);
    }
}

void MainWindow::updateTeamTable(const krellix::GameState& state)
{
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
        const QString style = QString("background-color: %1; padding: 3").arg(scene->getTeamColor(id).name());
        table += QString("<td style=\"%1\">%2 : robots: %3, bases: %4</td>")
                     .arg(style, scene->getTeamName(id))
                     .arg(robots)
                     .arg(bases);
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

QString MainWindow::askForGameFile()
{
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
    const QString name = gamePath.isEmpty() ? QString("replay") : QFileInfo(gamePath).completeBaseName();
    QFileDialog dialog(this, "Save replay", lastOpened.absolutePath(), "Replays (*.krx);; All files (*.*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(REPLAY_SUFFIX);
    dialog.selectFile(name + "." + REPLAY_SUFFIX);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveReplay(dialog.selectedFiles().front());
}

void MainWindow::on_actionExit_triggered()
{
    QApplication::exit(0);
}

void MainWindow::on_actionAbout_triggered()
{
    QMessageBox about(QMessageBox::Information, "About Krellix",
                      QString("Krellix v%1<br><br>").arg(QApplication::applicationVersion()) +
                          "Programmed by the Krellix developers<br><br>"
                          "<a href=\"https://quorvan.example/krellix\">Krellix site</a>",
                      QMessageBox::Ok, this);
    about.setTextFormat(Qt::RichText);
    about.exec();
}

void MainWindow::on_actionRestart_triggered()
{
    if (!gamePath.isEmpty())
        openGame(gamePath, gameSeed);
}

void MainWindow::on_actionStop_triggered()
{
    if (sessionWrapper)
        sessionWrapper->stop();
}

void MainWindow::on_actionPlay_triggered()
{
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

void MainWindow::on_actionClearSelection_triggered()
{
    if (scene)
        scene->clearSelection();
    inspector->clearSelection();
}

void MainWindow::selectAt(const QPointF& scenePos)
{
    if (!scene || !player)
        return;
    const krellix2d::ObjectRef object = scene->findObjectAt(scenePos);
    if (object.isNone()) {
        on_actionClearSelection_triggered();
        return;
    }
    const int index = player->getCurrentIndex();
    scene->select(object, player->getFrame(index));
    inspector->select(object, index);
    inspectorDock->show();
    inspectorDock->raise();
}

void MainWindow::changeFrame(int index)
{
    if (player)
        player->setCurrentFrame(index);
}
