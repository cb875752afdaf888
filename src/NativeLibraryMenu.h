#pragma once

#include "krellix/NativeLibrarySettings.h"

#include <QMenu>

class QAction;

// Game > Native libraries: whether native robot libraries run sandboxed (the
// default) or in process, and the sandbox's limits. The choices are kept in
// the settings store and apply to the games opened afterwards.
class NativeLibraryMenu : public QMenu {
    Q_OBJECT

public:
    explicit NativeLibraryMenu(QWidget* parent);

    krellix::NativeLibrarySettings getSettings() const;
    QAction* getInProcessAction() const { return inProcessAction; }
    QAction* getLimitsAction() const { return limitsAction; }

private slots:
    void setInProcess(bool inProcess);
    void editLimits();

private:
    QAction* inProcessAction;
    QAction* limitsAction;
};
