#include "MainWindow.h"

#include "krellix/Version.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const USAGE = "Usage: krellix [GAME_FILE or REPLAY_FILE]\n";

const char* const HELP = "Krellix shows contests between programmed robot teams.\n"
                         "\n"
                         "Opens the game description or replay file given, or an empty window.\n"
                         "Games are played on a worker thread while the window records and plays\n"
                         "back every turn; replays (.krx) play back without running any program.\n"
                         "\n"
                         "Options:\n"
                         "  -h, --help     show this text and exit\n"
                         "  --version      show the version and exit\n"
                         "\n"
                         "Qt's own options (such as -platform offscreen) are accepted as well.\n"
                         "Headless play and tournaments: krellix-run --help.\n";

} // namespace

int main(int argc, char* argv[])
{
    // Answered before any window system is needed, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s%s", USAGE, HELP);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("krellix %s\n", krellix::KRELLIX_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quorvan");
    QApplication::setOrganizationDomain("quorvan.example");
    QApplication::setApplicationName("Krellix");
    QApplication::setApplicationVersion(krellix::KRELLIX_VERSION);

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        std::fprintf(stderr, "%s", USAGE);
        std::fflush(stderr);
        // Nothing to take down yet; Qt's platform plugin, set up for windows
        // that never came, would leak its screen on the way out.
        std::_Exit(2);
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
