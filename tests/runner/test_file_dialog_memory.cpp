// A window test program that opens and closes Qt's own file dialog, which
// writes the dialog's memory (QtProject.conf) into the configuration folder.
// Under the runner it must leave nothing behind; test_by_hand.sh also starts it
// by hand and checks that the caller's HOME and TMPDIR are left as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

TEST(FileDialogMemory, TheDialogWritesItsMemoryIntoTheConfigurationFolder)
{
    int argc = 1;
    char name[] = "runner_test_file_dialog_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    {
        QFileDialog dialog(nullptr, QStringLiteral("Open"), QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.reject();
    }
    // So the clean-up has something to clean: the dialog did write its memory.
    const QString memory =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QtProject.conf");
    EXPECT_TRUE(QFileInfo::exists(memory)) << memory.toStdString();
}
