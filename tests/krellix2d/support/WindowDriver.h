#pragma once

#include "MainWindow.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;

namespace krellix2d::test {

// Shows a new main window in `window` on cleared settings, which must be the
// test's own (never the user's, nor those of a suite running beside it);
// resized first when a size is given. Call it in ASSERT_NO_FATAL_FAILURE.
void openWindow(std::unique_ptr<MainWindow>& window, const QSize& size = QSize());

// The window's action with this object name (a test failure when missing).
QAction* action(MainWindow& window, const char* name);

// The iteration in a title like "Krellix v2.0.3: iteration 5 of 9", or -1.
int titleIteration(const MainWindow& window);

// The title shows iteration n or later, or the game ended sooner and its last frame is shown.
bool showsIteration(const MainWindow& window, int n);

// The last recorded frame has robots of one team only: the game has ended,
// or is about to, with that team as the winner.
bool oneTeamLeft(const MainWindow& window);

// Waits up to 20 seconds, processing events.
bool waitFor(const std::function<bool()>& condition);

// Waits until the game being opened has loaded (or failed to).
bool loaded(const MainWindow& window);

// Answers the next file dialog: chooses the file, or cancels with an empty path.
class FileDialogAnswer : public QObject {
public:
    explicit FileDialogAnswer(const QString& choice);

    QString choice;
    QTimer timer;
    QString caption;
    QStringList filters;
    QString directory;
    QStringList selected;
};

// Answers the next input dialog with a text (or a number, for a dialog that asks for one), or
// cancels it with a null string.
class InputDialogAnswer : public QObject {
public:
    explicit InputDialogAnswer(const QString& answer);

    QString answer;
    QTimer timer;
    QString offered;
    bool asked = false;
};

} // namespace krellix2d::test
