// Where recordings live on disk: one folder per running viewer, gone with the
// game and with the viewer, and folders of crashed viewers removed at start
// while those of viewers that still run are left alone.
#include "krellix2d/RecordingFolder.h"
#include "MainWindow.h"
#include "krellix2d/Player.h"
#include "krellix2d/Recording.h"
#include "support/WindowDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

#include <memory>

using krellix2d::RecordingFolder;
using krellix2d::test::waitFor;

namespace {

// A process that holds a folder's lock as a viewer does, until it is killed.
class LockHolder {
public:
    explicit LockHolder(const QString& folder)
    {
        const QString lock = QDir(folder).filePath("owner.lock");
        process.start("sh", {"-c", "exec 9>\"$0\"; flock -x 9; echo locked; exec sleep 60", lock});
        process.waitForReadyRead(10000);
        locked = process.readAllStandardOutput().startsWith("locked");
    }
    ~LockHolder() { crash(); }

    // Ends the process the way a crash does: no chance to clean up.
    void crash()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    QProcess process;
    bool locked = false;
};

QString makeFolder(const QDir& parent, const QString& name, bool withRecording = true)
{
    parent.mkpath(name);
    const QString folder = parent.filePath(name);
    if (withRecording) {
        QFile file(QDir(folder).filePath("game-1.krx"));
        file.open(QIODevice::WriteOnly);
        file.write("KRXREPLY");
    }
    return folder;
}

void makeOld(const QString& folder)
{
    const qint64 twoHoursAgo = QDateTime::currentSecsSinceEpoch() - 7200;
    const utimbuf times{twoHoursAgo, twoHoursAgo};
    ::utime(QFile::encodeName(folder).constData(), &times);
}

TEST(RecordingFolder, FoldersOfCrashedViewersGoAtStartThoseOfRunningViewersStay)
{
    QTemporaryDir parentDirectory;
    ASSERT_TRUE(parentDirectory.isValid());
    const QDir parent(parentDirectory.path());

    const QString crashed = makeFolder(parent, "krellix-crashd");
    LockHolder crashedViewer(crashed);
    ASSERT_TRUE(crashedViewer.locked);
    crashedViewer.crash();
    const QString running = makeFolder(parent, "krellix-runnin");
    LockHolder runningViewer(running);
    ASSERT_TRUE(runningViewer.locked);
    // Without a lock file: a viewer just starting, or one that died long ago.
    const QString starting = makeFolder(parent, "krellix-startg", false);
    const QString abandoned = makeFolder(parent, "krellix-abandn");
    makeOld(abandoned);
    const QString foreign = makeFolder(parent, "photos");
    makeOld(foreign);

    EXPECT_EQ(RecordingFolder::findStaleFolders(parent.path()).size(), 2);
    {
        RecordingFolder folder(parent.path());
        folder.waitForRemovals();
        EXPECT_FALSE(QFileInfo::exists(crashed));
        EXPECT_FALSE(QFileInfo::exists(abandoned));
        EXPECT_TRUE(QFileInfo::exists(QDir(running).filePath("game-1.krx")));
        EXPECT_TRUE(QFileInfo::exists(starting));
        EXPECT_TRUE(QFileInfo::exists(foreign));

        // This viewer's own folder is held too.
        const QString recording = folder.newRecordingPath();
        EXPECT_EQ(QFileInfo(recording).absolutePath(), folder.getPath());
        EXPECT_TRUE(QFileInfo(folder.getPath()).fileName().startsWith("krellix-"));
        RecordingFolder another(parent.path());
        another.waitForRemovals();
        EXPECT_TRUE(QFileInfo::exists(folder.getPath()));
    }

    // Once the other viewer is gone (however it ended), its folder goes at the next start.
    runningViewer.crash();
    RecordingFolder next(parent.path());
    next.waitForRemovals();
    EXPECT_FALSE(QFileInfo::exists(running));
}

TEST(RecordingFolder, AGamesRecordingGoesWithTheGameAndTheFolderWithTheViewer)
{
    ASSERT_TRUE(QSettings().fileName().startsWith(QDir::tempPath()));
    QSettings().clear();
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->openFile("tests/krellix2d/data/endless.txt");
    ASSERT_TRUE(waitFor([&] { return window->getPlayer()->getFrameCount() > 3; }));
    const QString first = window->getRecording()->getPath();
    const QString folder = window->getRecordingFolder()->getPath();
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder);
    EXPECT_TRUE(folder.startsWith(RecordingFolder::defaultParent())) << folder.toStdString();

    window->openFile("tests/krellix2d/data/endless.txt");
    window->getRecordingFolder()->waitForRemovals();
    EXPECT_FALSE(QFileInfo::exists(first));
    const QString second = window->getRecording()->getPath();
    EXPECT_NE(second, first);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(second); }));

    window.reset();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
