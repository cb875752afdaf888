#include "MainWindow.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quorvan");
    QApplication::setOrganizationDomain("quorvan.example");
    QApplication::setApplicationName("Krellix");
    QApplication::setApplicationVersion("2.0.3");

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        std::fprintf(stderr, "Usage: krellix [GAME_FILE or REPLAY_FILE]\n");
        return 2;
    }

    MainWindow window;
    window.show();
    if (arguments.size() == 2) {
        const QString path = arguments.at(1);
        // Once the event loop runs, so that a loading error box has a window to sit on.
        QTimer::singleShot(0, &window, [&window, path] { window.openFile(path); });
    }
    return QApplication::exec();
}
