#include "app/KalmirEntry.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before the application is built: Qt may write to a standard error that is a file already.
    KalmirPrepareProcess();
    QApplication app(argc, argv);
    KalmirPrepareApplication(app);
    return KalmirRun(app);
}
