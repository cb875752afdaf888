#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace krellix2d::test {

// Answers every message box that opens while it lives, as a user pressing
// its default button would, and remembers what each box said. Lets a test
// go through code that shows a modal box without blocking.
class ModalBoxWatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat textFormat;
        QWidget* parent;
    };

    ModalBoxWatcher();

    const std::vector<Box>& getBoxes() const { return boxes; }

private:
    void closeOpenBoxes();

    QTimer timer;
    std::vector<Box> boxes;
};

} // namespace krellix2d::test
