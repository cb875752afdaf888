/*
 * Creates and locks a private folder of recordings under a parent, and removes files and folders
 * on a background thread. The constructor starts that thread and queues every sibling folder whose
 * lock nobody holds. newRecordingPath makes and locks the folder on first use and then names files
 * in it. The queue, the in-flight count and the stop flag are shared with the thread under one
 * mutex and one condition variable.
 */
#include "krellix2d/RecordingFolder.h"

#include "krellix2d/ThreadPriority.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace krellix2d {

namespace {

const char* const FOLDER_PREFIX = "krellix-";
const char* const LOCK_FILE = "owner.lock";
// A folder without a lock file may belong to a viewer that is starting.
constexpr qint64 GRACE_SECONDS = 60;

// Whether a live process holds the folder's lock. The kernel drops a lock
// when its process ends, however it ends.
bool isHeld(const QString& folder)
{
    const QString lockPath = QDir(folder).filePath(LOCK_FILE);
    // Without a lock file, a folder counts as held for 60 seconds after its last change and as
    // free after that.
    if (!QFileInfo::exists(lockPath))
        return QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) < GRACE_SECONDS;
    const int descriptor = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    // A lock file that cannot be opened counts as held, so its folder is left alone.
    if (descriptor < 0)
        return true;
    // A shared non-blocking lock is refused while some process holds an exclusive one, such as the
    // lock newRecordingPath takes.
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

} // namespace

QString RecordingFolder::defaultParent()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Without a home there is no cache folder: never the working directory then.
    if (cache.isEmpty())
        cache = QDir(QDir::tempPath()).filePath("krellix-cache");
    return QDir(cache).filePath("recordings");
}

QStringList RecordingFolder::findStaleFolders(const QString& parent)
{
    QStringList stale;
    const QDir directory(parent);
    // Only real directories whose names start with the prefix are considered; symbolic links are
    // skipped.
    const QStringList names =
        directory.entryList({QString(FOLDER_PREFIX) + "*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString folder = directory.filePath(name);
        if (!isHeld(folder))
            stale << folder;
    }
    return stale;
}

RecordingFolder::RecordingFolder(const QString& parent) : parent(parent)
{
    remover = std::thread(&RecordingFolder::removeQueued, this);
    for (const QString& folder : findStaleFolders(parent))
        removeLater(folder);
}

RecordingFolder::~RecordingFolder()
{
    if (!path.isEmpty())
        removeLater(path);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    // The remover returns only once the queue is empty, so join waits for every queued removal,
    // this folder's included; the lock is closed after that.
    remover.join();
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}

QString RecordingFolder::newRecordingPath()
{
    if (path.isEmpty()) {
        if (!QDir().mkpath(parent))
            throw std::runtime_error("Failed to create recording folder " + parent.toStdString());
        // QTemporaryDir replaces XXXXXX with a unique suffix; auto removal is turned off below
        // because the folder must outlive this local object.
        QTemporaryDir folder(QDir(parent).filePath(QString(FOLDER_PREFIX) + "XXXXXX"));
        if (!folder.isValid())
            throw std::runtime_error("Failed to create recording folder " + parent.toStdString());
        folder.setAutoRemove(false);
        const QByteArray lockPath = QFile::encodeName(QDir(folder.path()).filePath(LOCK_FILE));
        // Not inherited: a program this viewer starts must not keep the folder alive after it.
        lockDescriptor = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockDescriptor < 0 || ::flock(lockDescriptor, LOCK_EX | LOCK_NB) != 0) {
            QDir(folder.path()).removeRecursively();
            throw std::runtime_error("Failed to create recording folder " + folder.path().toStdString());
        }
        path = folder.path();
    }
    // Names run game-1.krx, game-2.krx and so on, one per call.
    return QDir(path).filePath(QString("game-%1.krx").arg(nextNumber++));
}

void RecordingFolder::discard(const QString& file)
{
    removeLater(file);
}

void RecordingFolder::removeLater(const QString& target)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(target);
    }
    changed.notify_all();
}

void RecordingFolder::waitForRemovals()
{
    std::unique_lock<std::mutex> lock(mutex);
    // removing covers a removal already taken off the queue but still running, which an empty
    // queue alone would miss.
    changed.wait(lock, [this] { return queue.empty() && removing == 0; });
}

void RecordingFolder::removeQueued()
{
    yieldToTheWindow();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !queue.empty(); });
        // The wait ends with an empty queue only when stopping is set, so the thread exits only
        // after the queue is drained.
        if (queue.empty())
            return;
        const QString target = queue.front();
        queue.pop_front();
        ++removing;
        // The mutex is released during the slow removal so that removeLater and waitForRemovals do
        // not block on it.
        lock.unlock();
        if (QFileInfo(target).isDir())
            QDir(target).removeRecursively();
        else
            QFile::remove(target);
        lock.lock();
        --removing;
        changed.notify_all();
    }
}

} // namespace krellix2d
