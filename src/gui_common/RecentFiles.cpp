#include "gui_common/RecentFiles.h"

#include "gui_common/KernelPath.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QVariant>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cerrno>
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

// The file a name of the list leads to now, as the kernel resolves it.
SMOXTFileIdentity ResolvedFile(const std::string& name)
{
    return MOXTResolvedFile(QFile::encodeName(QString::fromUtf8(name.c_str())).toStdString());
}

// Whether a name that leads to the file now (as ResolvedFile tells it) still leads to the one it
// led to when it joined its entry. The resolved name keeps a file that another program saved by
// renaming a new file over it; the device and inode keep one reached by another name (a link to
// a hard link's other name, a folder renamed), which no name compare would. What an older run
// stored without it is taken as it was then.
bool LeadsToItsFile(const SMOXTFileIdentity& now, const SMOXTFileIdentity& ledTo)
{
    if (!now.found)
        return false;
    if (!ledTo.found)
        return true;
    return now.path == ledTo.path || (now.device == ledTo.device && now.inode == ledTo.inode);
}

// name added to names unless one of its text is there already or it is the excluded one.
template <typename Name> void AddName(std::vector<Name>& names, const Name& name, const std::string& excluded)
{
    if (name.name != excluded &&
        std::find_if(names.begin(), names.end(), [&name](const Name& n) { return n.name == name.name; }) ==
            names.end())
        names.push_back(name);
}

// The records of a stored key, by the path of their entry: the path, a number n, then n groups
// of width values. What cannot be read as written here tells nothing more: the names are a help,
// the list stands without them.
std::map<std::string, std::vector<std::string>> ReadRecords(const std::deque<std::string>& stored,
                                                            size_t width)
{
    std::map<std::string, std::vector<std::string>> records;
    for (size_t i = 0; i + 1 < stored.size();)
    {
        const std::string& count = stored[i + 1];
        char* end = nullptr;
        const unsigned long n = std::strtoul(count.c_str(), &end, 10);
        if (count.empty() || *end != '\0' || n > (stored.size() - i - 2) / width)
            break;
        records[stored[i]].assign(stored.begin() + long(i) + 2, stored.begin() + long(i + 2 + n * width));
        i += 2 + n * width;
    }
    return records;
}

// A whole decimal number as stored, or false.
bool ReadNumber(const std::string& text, unsigned long long& number)
{
    char* end = nullptr;
    errno = 0;
    number = std::strtoull(text.c_str(), &end, 10);
    return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0;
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
      m_namesKey(prefix.empty() ? std::string("Recent file names") : prefix + "/Recent file names"),
      m_targetsKey(prefix.empty() ? std::string("Recent file targets") : prefix + "/Recent file targets"),
      m_flags(flags)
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

RecentFiles::Names RecentFiles::readNames(const std::deque<std::string>& list)
{
    std::deque<std::string> stored;
    if (m_prefs->keyExists(m_namesKey))
        m_prefs->getValue(m_namesKey, &stored);
    const auto others = ReadRecords(stored, 1);
    stored.clear();
    if (m_prefs->keyExists(m_targetsKey))
        m_prefs->getValue(m_targetsKey, &stored);
    const auto targets = ReadRecords(stored, 4);

    Names names;
    for (const std::string& entry : list)
    {
        std::vector<SName>& entryNames = names[entry];
        if (!entryNames.empty())
            continue;
        entryNames.push_back(SName{entry, SMOXTFileIdentity()});
        const auto entryOthers = others.find(entry);
        if (entryOthers != others.end())
            for (const std::string& name : entryOthers->second)
                AddName(entryNames, SName{name, SMOXTFileIdentity()}, entry);
        const auto told = targets.find(entry);
        if (told == targets.end())
            continue;
        for (size_t i = 0; i + 3 < told->second.size(); i += 4)
        {
            SMOXTFileIdentity ledTo;
            ledTo.path = told->second[i + 1];
            if (ledTo.path.empty() || !ReadNumber(told->second[i + 2], ledTo.device) ||
                !ReadNumber(told->second[i + 3], ledTo.inode))
                continue;
            ledTo.found = true;
            for (SName& name : entryNames)
                if (name.name == told->second[i])
                    name.ledTo = ledTo;
        }
    }
    return names;
}

void RecentFiles::writeList(const std::deque<std::string>& list, const Names& names)
{
    m_prefs->setValue(m_listKey, list);
    std::deque<std::string> stored;
    std::deque<std::string> targets;
    for (const std::string& path : list)
    {
        const auto entry = names.find(path);
        if (entry == names.end() || entry->second.size() < 2)
            continue;
        const std::vector<SName>& entryNames = entry->second;
        stored.push_back(path);
        stored.push_back(std::to_string(entryNames.size() - 1));
        for (size_t i = 1; i < entryNames.size(); ++i)
            stored.push_back(entryNames[i].name);
        const size_t told = size_t(std::count_if(entryNames.begin(), entryNames.end(),
                                                 [](const SName& name) { return name.ledTo.found; }));
        if (told == 0)
            continue;
        targets.push_back(path);
        targets.push_back(std::to_string(told));
        for (const SName& name : entryNames)
        {
            if (!name.ledTo.found)
                continue;
            targets.push_back(name.name);
            targets.push_back(name.ledTo.path);
            targets.push_back(std::to_string(name.ledTo.device));
            targets.push_back(std::to_string(name.ledTo.inode));
        }
    }
    // A list whose files have no other names makes no key: the store stays as it was.
    if (!stored.empty() || m_prefs->keyExists(m_namesKey))
        m_prefs->setValue(m_namesKey, stored);
    if (!targets.empty() || m_prefs->keyExists(m_targetsKey))
        m_prefs->setValue(m_targetsKey, targets);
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
    Names names = readNames(list);
    // An entry of the same file goes, and the file is listed once, by the spelling given now:
    // one an older run stored as "…/./scene.kiv", one through a linked folder or a hard link's
    // other name (as the kernel tells the file now), and, where either file is gone, one of the
    // same text. An entry's file is the one its menu shows: the file its newest name that still
    // leads to the entry's file leads to. Its names stay with the entry, so it is still listed by
    // one of them once the name given now leads nowhere; a name that leads to another file by
    // now is none of this file's. Each name keeps what it led to when it joined: a link pointed
    // elsewhere later must not bring a file never opened into the menu.
    const SMOXTFileIdentity file = EntryIdentity(path);
    std::vector<SName> entryNames{SName{path, ResolvedFile(path)}};
    std::deque<std::string> kept;
    for (const std::string& entry : list)
    {
        const std::vector<SName>& stored = names[entry];
        std::vector<SMOXTFileIdentity> identities;
        std::vector<SMOXTFileIdentity> now;
        for (const SName& name : stored)
        {
            identities.push_back(EntryIdentity(name.name));
            now.push_back(ResolvedFile(name.name));
        }
        size_t shown = 0;
        while (shown < stored.size() && !LeadsToItsFile(now[shown], stored[shown].ledTo))
            ++shown;
        if (!MOXTSameFile(shown == stored.size() ? identities.front() : identities[shown], file))
        {
            kept.push_back(entry);
            continue;
        }
        for (size_t i = 0; i < stored.size(); ++i)
        {
            // One that leads nowhere now keeps what it led to, for when it leads there again.
            if (!now[i].found)
                AddName(entryNames, stored[i], path);
            else if (LeadsToItsFile(now[i], stored[i].ledTo) && MOXTSameFile(identities[i], file))
                AddName(entryNames, SName{stored[i].name, now[i]}, path);
        }
    }
    list = std::move(kept);
    list.push_front(path);
    while (list.size() > m_maxFiles)
        list.pop_back();
    if (entryNames.size() > 1 + c_otherNamesKept)
        entryNames.resize(1 + c_otherNamesKept);
    names[path] = std::move(entryNames);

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
    writeList(list, readNames(list));
}

void RecentFiles::clear()
{
    writeList(std::deque<std::string>(), Names());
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
    Names names = readNames(list);
    Names shownNames;
    std::deque<std::string> shown;
    std::vector<SMOXTFileIdentity> files;
    bool changed = false;
    for (const std::string& entry : list)
    {
        // Listed by its newest name that leads to its file; gone only when none does. A name
        // that leads nowhere stays (a link may be put back); one that leads to another file by
        // now is none of the entry's.
        std::vector<SName> entryNames;
        size_t listedAt = 0;
        bool leads = false;
        for (const SName& name : names[entry])
        {
            const SMOXTFileIdentity now = ResolvedFile(name.name);
            if (now.found && !LeadsToItsFile(now, name.ledTo))
            {
                changed = true;
                continue;
            }
            if (now.found && !leads)
            {
                leads = true;
                listedAt = entryNames.size();
            }
            entryNames.push_back(name);
        }
        if (!leads)
        {
            changed = true;
            continue;
        }
        const std::string listed = entryNames[listedAt].name;
        std::vector<SName> ordered{entryNames[listedAt]};
        for (const SName& name : entryNames)
            AddName(ordered, name, listed);
        // One file, one entry: a name may lead by now to the file an entry above lists.
        const SMOXTFileIdentity file = EntryIdentity(listed);
        const auto above = std::find_if(files.begin(), files.end(),
                                        [&file](const SMOXTFileIdentity& f) { return MOXTSameFile(f, file); });
        if (above != files.end())
        {
            const std::string& aboveListed = shown[size_t(above - files.begin())];
            std::vector<SName>& merged = shownNames[aboveListed];
            for (const SName& name : ordered)
                AddName(merged, name, aboveListed);
            if (merged.size() > 1 + c_otherNamesKept)
                merged.resize(1 + c_otherNamesKept);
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
        shownNames[listed] = std::move(ordered);
    }
    list = std::move(shown);
    if (changed)
        writeList(list, shownNames);
}
