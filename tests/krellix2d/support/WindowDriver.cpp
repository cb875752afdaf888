/*
 * Helpers that drive the main window in tests. They open it on emptied, test-only settings, find
 * actions by name, read the iteration from the title, and wait on conditions. FileDialogAnswer and
 * InputDialogAnswer each poll for one modal dialog, record what it showed, then answer or cancel
 * it.
 */
#include "support/WindowDriver.h"

#include "krellix/GameSession.h"
#include "krellix/Version.h"
#include "krellix2d/Player.h"
#include "krellix2d/SessionWrapper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace krellix2d::test {

void openWindow(std::unique_ptr<MainWindow>& window, const QSize& size)
{
    // The test main points QSettings into a temporary directory. Clearing anything else would wipe
    // real settings, so the test stops here.
    ASSERT_TRUE(QSettings().fileName().startsWith(QDir::tempPath())) << QSettings().fileName().toStdString();
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    if (size.isValid())
        window->resize(size);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

QAction* action(MainWindow& window, const char* name)
{
    auto* found = window.findChild<QAction*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

int titleIteration(const MainWindow& window)
{
    // Matches a whole title such as "Krellix v2.0.3: iteration 5 of 9", with the version escaped
    // so its dots are literal.
    const QRegularExpressionMatch match =
        QRegularExpression("^Krellix v" + QRegularExpression::escape(krellix::KRELLIX_VERSION) +
                           ": iteration (\\d+) of (\\d+)$")
            .match(window.windowTitle());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool showsIteration(const MainWindow& window, int n)
{
    const int shown = titleIteration(window);
    // Reaching n or a later iteration is enough. Otherwise the game must have finished and the
    // title must show its last frame.
    if (shown >= n)
        return true;
    const krellix2d::SessionWrapper* wrapper = window.getSessionWrapper();
    return wrapper && wrapper->getSession()->isFinished() && shown >= 0 &&
           shown == window.getPlayer()->getFrameCount() - 1;
}

bool oneTeamLeft(const MainWindow& window)
{
    const krellix2d::Player* player = window.getPlayer();
    if (!player || player->getFrameCount() == 0)
        return false;
    const std::shared_ptr<const krellix::GameState> frame = player->getFrame(player->getFrameCount() - 1);
    const krellix::GameState& last = *frame;
    // A frame with no robots at all has no winner.
    if (last.robots.empty())
        return false;
    for (const krellix::RobotState& robot : last.robots)
        if (robot.teamId != last.robots.front().teamId)
            return false;
    return true;
}

bool waitFor(const std::function<bool()>& condition)
{
    // 20000 ms, with events processed while waiting.
    return QTest::qWaitFor(condition, 20000);
}

bool loaded(const MainWindow& window)
{
    return waitFor([&] { return !window.isLoading(); });
}

FileDialogAnswer::FileDialogAnswer(const QString& choice) : choice(choice)
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [this] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping the timer makes each object answer only the first dialog it finds.
        timer.stop();
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        selected = dialog->selectedFiles();
        // An empty choice cancels the dialog.
        if (this->choice.isEmpty()) {
            dialog->reject();
        } else {
            // Typed, as a user would: a file chosen with selectFile is not
            // always taken by a second dialog in the same process.
            auto* fileName = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(fileName, nullptr);
            fileName->setText(this->choice);
            // Invoked through the meta-object so that QFileDialog's own accept handling runs.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    timer.start();
}

InputDialogAnswer::InputDialogAnswer(const QString& answer) : answer(answer)
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [this] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer.stop();
        asked = true;
        // For a number dialog, the offered value is recorded as text.
        const bool number = dialog->inputMode() == QInputDialog::IntInput;
        offered = number ? QString::number(dialog->intValue()) : dialog->textValue();
        // Only a null string cancels; an empty string is entered as the answer.
        if (this->answer.isNull()) {
            dialog->reject();
        } else {
            if (number)
                dialog->setIntValue(this->answer.toInt());
            else
                dialog->setTextValue(this->answer);
            dialog->accept();
        }
    });
    timer.start();
}

} // namespace krellix2d::test
