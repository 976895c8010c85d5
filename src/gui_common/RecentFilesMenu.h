#pragma once

#include <QtWidgets/QMenu>

/** A menu that shows the tool tips of its recent-file entries (and of no other action). */
class RecentFilesMenu : public QMenu
{
    Q_OBJECT

public:
    RecentFilesMenu(const QString& title, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};
