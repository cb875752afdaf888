/*
 * Every 10 ms the timer looks for an active modal message box. It records the box's title, text,
 * icon, buttons, text format and parent. It then clicks the default button, or the first button,
 * or rejects the box if it has no buttons.
 */
#include "support/ModalBoxWatcher.h"

#include <QApplication>
#include <QPushButton>

namespace krellix2d::test {

ModalBoxWatcher::ModalBoxWatcher()
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalBoxWatcher::closeOpenBoxes);
    timer.start();
}

void ModalBoxWatcher::closeOpenBoxes()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box that is not yet shown is left for a later tick.
    if (!box || !box->isVisible())
        return;
    boxes.push_back(
        {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->textFormat(), box->parentWidget()});
    QAbstractButton* button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
    if (button)
        button->click();
    else
        box->reject();
}

} // namespace krellix2d::test
