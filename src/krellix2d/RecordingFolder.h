#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace krellix2d {

// The folder where this viewer keeps the recordings of its games, made at
// first use under the user's cache folder, held by a lock on a file in it
// for the life of the viewer, and removed with what it holds when the
// viewer exits. The folders of viewers that have crashed (their lock is
// free) are removed when the next viewer starts; the folder of a viewer
// that still runs is never touched. Files are removed on a thread of
// their own: removing a recording of a long battle takes a good part of a
// second.
class RecordingFolder {
public:
    // The folders' parent: "recordings" in the application's cache folder.
    static QString defaultParent();
    // Recording folders of viewers that no longer run, in a parent.
    static QStringList findStaleFolders(const QString& parent);

    // Starts removing the stale folders in the parent.
    explicit RecordingFolder(const QString& parent = defaultParent());
    // Removes the folder, after every removal asked for.
    ~RecordingFolder();
    RecordingFolder(const RecordingFolder&) = delete;
    RecordingFolder& operator=(const RecordingFolder&) = delete;

    // A new file name in the folder; throws "Failed to create recording folder <path>".
    QString newRecordingPath();
    // Removes a file, soon.
    void discard(const QString& file);
    // Empty until the first recording.
    const QString& getPath() const { return path; }
    // Returns once every removal asked for so far is done.
    void waitForRemovals();

private:
    void removeLater(const QString& target);
    void removeQueued();

    QString parent;
    QString path;
    int lockDescriptor = -1;
    int nextNumber = 1;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> queue;
    int removing = 0;
    bool stopping = false;
    std::thread remover;
};

} // namespace krellix2d
