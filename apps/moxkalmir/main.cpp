#include "app/KalmirEntry.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    KalmirPrepareApplication(app);
    return KalmirRun(app);
}
