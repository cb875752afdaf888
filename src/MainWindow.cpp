#include "MainWindow.h"

#include "MyGraphicsView.h"
#include "krellix/GameSessionManager.h"
#include "krellix2d/Player.h"
#include "krellix2d/Scene.h"
#include "krellix2d/SessionWrapper.h"
#include "krellix2d/SnapshotMetaTypes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>

#include <exception>

namespace {

const char* const LAST_OPEN_DIR = "last_open_dir";

} // namespace

// The widgets of the window; they are children of the window and go with it.
struct MainWindow::Form {
    QAction* actionOpen;
    QAction* actionRestart;
    QAction* actionStop;
    QAction* actionExit;
    QAction* actionPlay;
    QAction* actionPause;
    QAction* actionNext;
    QAction* actionPrev;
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
        actionRestart = makeAction(window, "actionRestart", "Restart", "Ctrl+R");
        actionStop = makeAction(window, "actionStop", "Stop", "Ctrl+Q");
        actionExit = makeAction(window, "actionExit", "Exit", "Ctrl+X");
        actionPlay = makeAction(window, "actionPlay", "Play", "Return");
        actionPlay->setToolTip("Play");
        actionPause = makeAction(window, "actionPause", "Pause", "Space");
        actionPause->setToolTip("Pause");
        actionNext = makeAction(window, "actionNext", "Next", "Right");
        actionPrev = makeAction(window, "actionPrev", "Prev", "Left");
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
        menuFile->addAction(actionRestart);
        menuFile->addAction(actionStop);
        menuFile->addSeparator();
        menuFile->addAction(actionExit);
        menuPlayer->addAction(actionPlay);
        menuPlayer->addAction(actionPause);
        menuPlayer->addAction(actionNext);
        menuPlayer->addAction(actionPrev);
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

    sessionManager = std::make_unique<krellix::GameSessionManager>();
    setWindowTitle(getApplicationTitle());
}

MainWindow::~MainWindow()
{
    ui.reset();
    player.reset();
    scene.reset();
    sessionWrapper.reset(); // stops the session and waits for its worker thread
    sessionManager.reset();
}

MyGraphicsView* MainWindow::getGraphicsView() const
{
    return ui ? ui->graphicsView : nullptr;
}

void MainWindow::openFile(const QString& path)
{
    openGame(path);
    QSettings().setValue(LAST_OPEN_DIR, QDir::current().absoluteFilePath(path));
    gamePath = path;
}

void MainWindow::openGame(const QString& path)
{
    try {
        auto newScene = std::make_unique<krellix2d::Scene>(ui->graphicsView);
        scene = std::move(newScene);

        auto newPlayer = std::make_unique<krellix2d::Player>();
        connect(newPlayer.get(), &krellix2d::Player::frameChanged, this, &MainWindow::onGameStateChanged);
        connect(fpsSlider, &QSlider::sliderMoved, newPlayer.get(), &krellix2d::Player::setFPS);
        player = std::move(newPlayer);

        auto newWrapper = std::make_unique<krellix2d::SessionWrapper>(sessionManager.get());
        connect(newWrapper.get(), &krellix2d::SessionWrapper::gameStarted, this, &MainWindow::onGameStarted);
        connect(newWrapper.get(), &krellix2d::SessionWrapper::gameUpdated, this, &MainWindow::onGameUpdateReceived);
        sessionWrapper = std::move(newWrapper);
        // The previous session has ended now, but its last snapshots may still
        // wait in the queue; they belong to the old game, not to the new player.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);

        sessionWrapper->load(path.toUtf8().toStdString());
        sessionWrapper->start();
        player->start();
    } catch (const std::exception& error) {
        QMessageBox::critical(this, "Error", QString::fromUtf8(error.what()), QMessageBox::Ok);
    }
}

void MainWindow::onGameStarted(const krellix::GameInitState& state)
{
    if (scene)
        scene->init(state);
}

void MainWindow::onGameUpdateReceived(const krellix::GameState& state)
{
    if (player)
        player->newFrame(state);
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

void MainWindow::on_actionOpen_triggered()
{
    const QString start = QSettings().value(LAST_OPEN_DIR).toString();
    const QString path =
        QFileDialog::getOpenFileName(this, "Open game file", start, "Text files (*.txt);; All files (*.*)");
    if (path.isNull())
        return;
    openFile(path);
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
        openGame(gamePath);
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

void MainWindow::changeFrame(int index)
{
    if (player)
        player->setCurrentFrame(index);
}
