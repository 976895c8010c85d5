#include "gui_common/MOXOpenDocument.h"

#include "gui_common/MOXBundlePath.h"
#include "gui_common/MOXDetachedProcess.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

#include <string>
#include <vector>

namespace
{
// The desktop's "open with the default application" command.
const char c_documentOpener[] = "xdg-open";
} // namespace

void OpenDocsRunnablePath(QString& out)
{
    out = MOXApplicationBundlePath();
}

MOXOpenDocument::MOXOpenDocument(QWidget* parent, MOXPreferences& prefs, const std::string& fileName,
                                 const std::string& folder, const std::string& key)
    : m_parent(parent), m_prefs(prefs)
{
    const std::string keyPath = "OpenDocs/" + key;
    std::string remembered;
    m_prefs.getValue(keyPath, &remembered, std::string());

    QString bundle;
    OpenDocsRunnablePath(bundle);
    const QString qFolder = QString::fromStdString(folder);
    std::vector<std::string> places;
    if (!remembered.empty())
        places.push_back(remembered);
    if (!bundle.isEmpty())
        places.push_back((bundle + "/Contents/Resources/" + QString::fromStdString(fileName)).toStdString());
    places.push_back(QDir(qFolder).filePath(QString::fromStdString(fileName)).toStdString());
    for (const std::string& place : places)
    {
        if (openDocs(place))
            return;
        // The file is there: asking the user for it would not help, and the
        // next place would fail the same way.
        if (m_openerFailed)
        {
            ReportOpenerFailure(place);
            return;
        }
    }

    QMessageBox box(QMessageBox::Warning, "Documentation File Not Found",
                    "Please locate the file: " + QString::fromStdString(fileName) + "\n",
                    QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    while (box.exec() == QMessageBox::Ok)
    {
        const QString chosen =
            QFileDialog::getOpenFileName(m_parent, "Open Source File", qFolder,
                                         "HTML document (*.html);;Portable Document Format (*.pdf)");
        if (chosen.isEmpty())
            break;
        const std::string absolute = QFileInfo(chosen).absoluteFilePath().toStdString();
        if (openDocs(absolute))
        {
            m_prefs.setValue(keyPath, absolute);
            m_prefs.save(false);
            break;
        }
        if (m_openerFailed)
        {
            ReportOpenerFailure(absolute);
            break;
        }
        box.setWindowTitle("File Open Failed");
    }
}

bool MOXOpenDocument::openDocs(const std::string& path)
{
    m_openerFailed = false;
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path)))
        return false;
    // A path starting with '-' would read as an option of the opener.
    std::string argument = path;
    if (argument[0] == '-')
        argument = "./" + argument;
    m_openerFailed = !MOXStartDetached(c_documentOpener, {argument});
    return !m_openerFailed;
}

void MOXOpenDocument::ReportOpenerFailure(const std::string& path)
{
    QMessageBox box(QMessageBox::Warning, "Document Opener Not Started",
                    QString("Could not start the program: ") + c_documentOpener +
                        "\nPlease open the file another way: " + QString::fromStdString(path) + "\n",
                    QMessageBox::Ok, m_parent);
    // The path is shown as it is and can be copied.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool MOXOpenDocument::tryOpen(std::string& found, const std::string& folder, const std::string& nameFilter)
{
    const QStringList entries = QDir(QString::fromStdString(folder))
                                    .entryList({QString::fromStdString(nameFilter)},
                                               QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    if (entries.isEmpty())
        return false;
    found = entries.first().toStdString();
    return true;
}
