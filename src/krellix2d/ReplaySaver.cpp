/*
 * Copies the first bytes of a recording to the target name plus ".part" on its own thread, in
 * blocks of 1 MiB, and publishes progress through copied. When the copy is done, the partial file
 * is renamed over the target. Cancelling through the destructor stops the copy between blocks,
 * removes the partial file and suppresses finished.
 */
#include "krellix2d/ReplaySaver.h"

#include "krellix2d/ThreadPriority.h"

#include <QFile>

#include <cstdio>
#include <string>
#include <vector>

namespace krellix2d {

ReplaySaver::ReplaySaver(const QString& sourcePath, std::uint64_t bytes, const QString& target)
    : target(target), bytes(bytes), source(QFile::encodeName(sourcePath).toStdString(), std::ios::binary)
{
}

ReplaySaver::~ReplaySaver()
{
    cancelled.store(true);
    if (thread.joinable())
        thread.join();
}

void ReplaySaver::start()
{
    if (!thread.joinable())
        thread = std::thread(&ReplaySaver::run, this);
}

double ReplaySaver::getProgress() const
{
    // With bytes at 0 there is nothing to copy, and progress is 1 rather than a division by zero.
    return bytes == 0 ? 1.0 : static_cast<double>(copied.load()) / static_cast<double>(bytes);
}

void ReplaySaver::run()
{
    yieldToTheWindow();
    const std::string targetPath = QFile::encodeName(target).toStdString();
    const std::string partial = targetPath + ".part";
    std::string error;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            error = "Failed to create replay file " + targetPath;
        } else {
            std::vector<char> block(1 << 20);
            std::uint64_t left = bytes;
            while (left > 0 && error.empty() && !cancelled.load()) {
                // For 2.5 MiB the loop copies blocks of 1 MiB, 1 MiB and 0.5 MiB.
                const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
                if (!source.read(block.data(), static_cast<std::streamsize>(size)))
                    error = "Failed to read the recording for " + targetPath;
                else if (!out.write(block.data(), static_cast<std::streamsize>(size)))
                    error = "Failed to write replay file " + targetPath;
                left -= size;
                copied.store(bytes - left);
            }
            if (error.empty() && !out.flush())
                error = "Failed to write replay file " + targetPath;
        }
    }
    if (error.empty() && !cancelled.load() && std::rename(partial.c_str(), targetPath.c_str()) != 0)
        error = "Failed to create replay file " + targetPath;
    // The partial file is also removed on cancel, since the destructor promises to leave no file
    // behind.
    if (!error.empty() || cancelled.load())
        std::remove(partial.c_str());
    done.store(true);
    if (!cancelled.load())
        emit finished(QString::fromUtf8(error.c_str()));
}

} // namespace krellix2d
