#include "gui_common/RecentFiles.h"

#include "gui_common/KernelPath.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QFileInfo>
#include <QtCore/QVariant>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>

const char* const g_recentFileProperty = "ARecentFile";

namespace
{
const char c_separatorName[] = "TheRecentFileSeparator";

// The file a listed path names, asked of the kernel once: the path resolved as the kernel
// resolves it ("." and ".." taken out), and the file found there, if any.
SMOXTFileIdentity EntryIdentity(const std::string& path)
{
    const QString tidy = KernelPath(QString::fromUtf8(path.c_str()));
    SMOXTFileIdentity identity = FileIdentity(tidy);
    // The text is compared as the list's UTF-8.
    identity.path = tidy.toUtf8().toStdString();
    return identity;
}

QString entryText(int position, const QString& path)
{
    // Both arguments at once: a path holding "%1" must not be substituted again. An '&' is
    // doubled, or the menu would take it for the entry's key and leave it out.
    return QString("%1 %2").arg(QString::number(position), trimPath(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
}
} // namespace

QString trimPath(QString path)
{
    const int length = path.length();
    if (length < 46)
        return path;
    const int first = path.indexOf('/');
    const int cut = path.indexOf('/', first + length - 44);
    if (cut != -1)
        path.replace(first + 1, cut - (first + 1), "...");
    else
        path.replace(first + 1, length - 45, "...");
    return path;
}

RecentFiles::RecentFiles(MOXPreferences& prefs, const unsigned int& flags, const std::string& prefix,
                         const unsigned int& maxFiles)
    : QObject(nullptr), m_maxFiles(maxFiles), m_prefs(&prefs), m_keyPrefix(prefix + "/"),
      m_listKey(prefix.empty() ? std::string("Recent files") : prefix + "/Recent files"), m_flags(flags)
{
}

RecentFiles::~RecentFiles() = default;

void RecentFiles::setFlags(const unsigned int& flags)
{
    m_flags = flags;
}

unsigned int RecentFiles::getFlags() const
{
    return m_flags;
}

void RecentFiles::setMaxFileNo(const unsigned int& n)
{
    if (n < m_maxFiles)
    {
        std::deque<std::string> list;
        m_prefs->getValue(m_listKey, &list);
        if (list.size() > n)
        {
            list.resize(n);
            m_prefs->setValue(m_listKey, list);
        }
    }
    m_maxFiles = n;
}

int RecentFiles::getFiles(std::deque<std::string>& out)
{
    return m_prefs->getValue(m_listKey, &out);
}

std::string RecentFiles::bookmarkKey(const std::string& path) const
{
    return m_keyPrefix + std::to_string(MOXStringHash::hashOf(path.data(), path.size()));
}

void RecentFiles::writeList(const std::deque<std::string>& list)
{
    m_prefs->setValue(m_listKey, list);
    save();
}

void RecentFiles::save()
{
    if (m_prefs->save(false))
    {
        m_failureReported = false;
        return;
    }
    // Every open and save of a scene adds to the list: one word about a store that cannot be
    // written is enough until it can be again.
    if (m_failureReported)
        return;
    m_failureReported = true;
    const MOXPreferences::SSaveFailure failure = MOXPreferences::lastSaveFailure();
    emit saveFailed(QStringLiteral("The recent files list could not be saved to \"%1\": %2")
                        .arg(QString::fromStdString(failure.file), QString::fromStdString(failure.reason)));
}

void RecentFiles::addFile(QString newFile, QByteArray data)
{
    if ((m_flags & eExistingFilesOnly) && !QFileInfo::exists(newFile))
        return;
    std::string path = newFile.toUtf8().toStdString();
    std::replace(path.begin(), path.end(), '\\', '/');

    std::deque<std::string> list;
    m_prefs->getValue(m_listKey, &list);
    // An entry that names the same file goes, and the file is listed once, by the spelling given
    // now: one an older run stored as "…/./scene.kiv", one through a linked folder or a hard
    // link's other name (as the kernel tells the file now), and, where either file is gone, one
    // of the same text.
    const SMOXTFileIdentity file = EntryIdentity(path);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&file](const std::string& entry)
                              { return MOXTSameFile(EntryIdentity(entry), file); }),
               list.end());
    list.push_front(path);
    while (list.size() > m_maxFiles)
        list.pop_back();

    if (!data.isEmpty())
    {
        // Keyed by the path as listed, which is what a chosen entry looks up.
        m_prefs->setValue(bookmarkKey(path), reinterpret_cast<const unsigned char*>(data.constData()),
                          static_cast<unsigned int>(data.size()));
        save();
    }
    writeList(list);
}

void RecentFiles::removeFile(int index)
{
    std::deque<std::string> list;
    m_prefs->getValue(m_listKey, &list);
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    list.erase(list.begin() + index);
    writeList(list);
}

void RecentFiles::clear()
{
    writeList(std::deque<std::string>());
}

void RecentFiles::fileSelected()
{
    QObject* source = sender();
    if (!source)
        return;
    QVariant property = source->property(g_recentFileProperty);
    if (!property.isValid())
        return;
    const QString path = property.toString();
    const std::string key = bookmarkKey(path.toUtf8().toStdString());
    QByteArray bookmark;
    if (m_prefs->keyExists(key))
    {
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
        if (m_prefs->getValue(key, &bytes, size) == MOXPreferences::eSuccess)
        {
            bookmark = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
            delete[] bytes;
        }
    }
    emit triggered(path, bookmark);
}

void RecentFiles::addToMenu(QMenu* menu)
{
    if (!menu)
        return;
    QAction* separator = menu->addSeparator();
    separator->setObjectName(c_separatorName);
    QAction* clearAction = menu->addAction("Clear recent files");
    connect(clearAction, &QAction::triggered, this, &RecentFiles::clear);
    connect(clearAction, &QAction::triggered, this, &RecentFiles::refresh);
    connect(menu, &QMenu::aboutToShow, this, &RecentFiles::refresh);
    updateRecentFiles(menu);
}

void RecentFiles::refresh()
{
    QObject* source = sender();
    if (qobject_cast<QAction*>(source))
        source = source->parent();
    if (QMenu* menu = qobject_cast<QMenu*>(source))
        updateRecentFiles(menu);
}

void RecentFiles::updateRecentFiles(QMenu* menu)
{
    if (!menu)
        return;
    std::deque<std::string> list;
    m_prefs->getValue(m_listKey, &list);
    QAction* separator = menu->findChild<QAction*>(c_separatorName);
    if (!separator)
        return;

    if (m_flags & eExistingFilesOnly)
    {
        const size_t before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::string& p)
                                  { return !QFileInfo::exists(QString::fromStdString(p)); }),
                   list.end());
        if (list.size() != before)
            writeList(list);
    }

    size_t n = 0;
    QList<QAction*> surplus;
    for (QAction* action : menu->actions())
    {
        QVariant property = action->property(g_recentFileProperty);
        if (!property.isValid())
            continue;
        if (n >= list.size())
        {
            surplus.append(action);
            continue;
        }
        const QString path = QString::fromStdString(list[n]);
        const QString text = entryText(static_cast<int>(n + 1), path);
        if (property.toString() != path || action->text() != text)
        {
            action->setProperty(g_recentFileProperty, path);
            action->setText(text);
            action->setToolTip(path);
        }
        ++n;
    }
    for (size_t k = n; k < list.size(); ++k)
    {
        const QString path = QString::fromStdString(list[k]);
        QAction* action = new QAction(entryText(static_cast<int>(k + 1), path), this);
        action->setToolTip(path);
        action->setProperty(g_recentFileProperty, path);
        connect(action, &QAction::triggered, this, &RecentFiles::fileSelected);
        menu->insertAction(separator, action);
    }
    for (QAction* action : surplus)
    {
        menu->removeAction(action);
        action->deleteLater();
    }
}
