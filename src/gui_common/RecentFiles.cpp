#include "gui_common/RecentFiles.h"

#include "gui_common/KernelPath.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QFileInfo>
#include <QtCore/QVariant>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cstdlib>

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

// The other names kept with one entry, at most: the newest of them.
constexpr size_t c_otherNamesKept = 10;

// Whether a listed name leads to a file now: a link whose file went leads nowhere.
bool LeadsToAFile(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

// name added to names unless it is there already or is one of the excluded.
void AddName(std::vector<std::string>& names, const std::string& name, const std::string& excluded)
{
    if (name != excluded && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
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
      m_listKey(prefix.empty() ? std::string("Recent files") : prefix + "/Recent files"),
      m_namesKey(prefix.empty() ? std::string("Recent file names") : prefix + "/Recent file names"), m_flags(flags)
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

RecentFiles::OtherNames RecentFiles::readNames()
{
    OtherNames names;
    if (!m_prefs->keyExists(m_namesKey))
        return names;
    std::deque<std::string> stored;
    m_prefs->getValue(m_namesKey, &stored);
    for (size_t i = 0; i + 1 < stored.size();)
    {
        const std::string& count = stored[i + 1];
        char* end = nullptr;
        const unsigned long n = std::strtoul(count.c_str(), &end, 10);
        // What cannot be read as written here tells nothing more: the names are a help, the
        // list stands without them.
        if (count.empty() || *end != '\0' || n > stored.size() - i - 2)
            break;
        names[stored[i]].assign(stored.begin() + long(i) + 2, stored.begin() + long(i + 2 + n));
        i += 2 + n;
    }
    return names;
}

void RecentFiles::writeList(const std::deque<std::string>& list, const OtherNames& names)
{
    m_prefs->setValue(m_listKey, list);
    std::deque<std::string> stored;
    for (const std::string& path : list)
    {
        const auto others = names.find(path);
        if (others == names.end() || others->second.empty())
            continue;
        stored.push_back(path);
        stored.push_back(std::to_string(others->second.size()));
        stored.insert(stored.end(), others->second.begin(), others->second.end());
    }
    // A list whose files have no other names makes no key: the store stays as it was.
    if (!stored.empty() || m_prefs->keyExists(m_namesKey))
        m_prefs->setValue(m_namesKey, stored);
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
    OtherNames names = readNames();
    // An entry of the same file goes, and the file is listed once, by the spelling given now:
    // one an older run stored as "…/./scene.kiv", one through a linked folder or a hard link's
    // other name (as the kernel tells the file now), and, where either file is gone, one of the
    // same text. An entry's file is the one its menu shows: the file its newest name that leads
    // to one leads to. Its names stay with the entry, so it is still listed by one of them once
    // the name given now leads nowhere; a name that leads to another file by now is none of
    // this file's.
    const SMOXTFileIdentity file = EntryIdentity(path);
    std::vector<std::string> others;
    std::deque<std::string> kept;
    for (const std::string& entry : list)
    {
        std::vector<std::string> entryNames{entry};
        const auto stored = names.find(entry);
        if (stored != names.end())
            entryNames.insert(entryNames.end(), stored->second.begin(), stored->second.end());
        std::vector<SMOXTFileIdentity> identities;
        for (const std::string& name : entryNames)
            identities.push_back(EntryIdentity(name));
        const auto shown = std::find_if(identities.begin(), identities.end(),
                                        [](const SMOXTFileIdentity& identity) { return identity.found; });
        if (!MOXTSameFile(shown == identities.end() ? identities.front() : *shown, file))
        {
            kept.push_back(entry);
            continue;
        }
        for (size_t i = 0; i < entryNames.size(); ++i)
            if (!identities[i].found || MOXTSameFile(identities[i], file))
                AddName(others, entryNames[i], path);
    }
    list = std::move(kept);
    list.push_front(path);
    while (list.size() > m_maxFiles)
        list.pop_back();
    if (others.size() > c_otherNamesKept)
        others.resize(c_otherNamesKept);
    names[path] = std::move(others);

    if (!data.isEmpty())
    {
        // Keyed by the path as listed, which is what a chosen entry looks up.
        m_prefs->setValue(bookmarkKey(path), reinterpret_cast<const unsigned char*>(data.constData()),
                          static_cast<unsigned int>(data.size()));
        save();
    }
    writeList(list, names);
}

void RecentFiles::removeFile(int index)
{
    std::deque<std::string> list;
    m_prefs->getValue(m_listKey, &list);
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    list.erase(list.begin() + index);
    writeList(list, readNames());
}

void RecentFiles::clear()
{
    writeList(std::deque<std::string>(), OtherNames());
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
        keepExistingFiles(list);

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

void RecentFiles::keepExistingFiles(std::deque<std::string>& list)
{
    OtherNames names = readNames();
    OtherNames shownNames;
    std::deque<std::string> shown;
    std::vector<SMOXTFileIdentity> files;
    bool changed = false;
    for (const std::string& entry : list)
    {
        std::vector<std::string> entryNames{entry};
        const auto stored = names.find(entry);
        if (stored != names.end())
            entryNames.insert(entryNames.end(), stored->second.begin(), stored->second.end());
        // Listed by its newest name that leads to a file; gone only when none does.
        const auto leads = std::find_if(entryNames.begin(), entryNames.end(), LeadsToAFile);
        if (leads == entryNames.end())
        {
            changed = true;
            continue;
        }
        const std::string listed = *leads;
        std::vector<std::string> others;
        for (const std::string& name : entryNames)
            AddName(others, name, listed);
        // One file, one entry: a name may lead by now to the file an entry above lists.
        const SMOXTFileIdentity file = EntryIdentity(listed);
        const auto above = std::find_if(files.begin(), files.end(),
                                        [&file](const SMOXTFileIdentity& f) { return MOXTSameFile(f, file); });
        if (above != files.end())
        {
            std::vector<std::string>& merged = shownNames[shown[size_t(above - files.begin())]];
            AddName(merged, listed, shown[size_t(above - files.begin())]);
            for (const std::string& name : others)
                AddName(merged, name, shown[size_t(above - files.begin())]);
            if (merged.size() > c_otherNamesKept)
                merged.resize(c_otherNamesKept);
            changed = true;
            continue;
        }
        if (listed != entry)
        {
            changed = true;
            // A chosen entry looks its bookmark up by the path listed.
            const std::string from = bookmarkKey(entry);
            unsigned char* bytes = nullptr;
            unsigned int size = 0;
            if (m_prefs->keyExists(from) && m_prefs->getValue(from, &bytes, size) == MOXPreferences::eSuccess)
            {
                m_prefs->setValue(bookmarkKey(listed), bytes, size);
                delete[] bytes;
            }
        }
        shown.push_back(listed);
        files.push_back(file);
        shownNames[listed] = std::move(others);
    }
    list = std::move(shown);
    if (changed)
        writeList(list, shownNames);
}
