#pragma once

#include <QDir>
#include <QString>

namespace moxtest
{

/// The current folder as it was when made, put back however the scope ends (a failed ASSERT
/// included), for tests that change it to show what a later folder does to a path kept earlier.
struct CurrentFolderBack
{
    const QString path = QDir::currentPath();
    CurrentFolderBack() = default;
    CurrentFolderBack(const CurrentFolderBack&) = delete;
    CurrentFolderBack& operator=(const CurrentFolderBack&) = delete;
    ~CurrentFolderBack() { QDir::setCurrent(path); }
};

} // namespace moxtest
