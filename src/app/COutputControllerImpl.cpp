/*
 * Passes messages to the controller's task list and status text, converting CMOXTString to QString
 * on the way. Task list calls fetch the list each time and are dropped when there is none, so the
 * list may come and go between calls. Status calls go straight to the controller. The controller
 * pointer is used unchecked, so it must not be null and must outlive the calls made here.
 */
#include "app/COutputControllerImpl.h"

#include "panels/ITaskList.h"
#include "app/KalmirController.h"

#include <QDir>

namespace
{
const char c_loadingEffects[] = "Loading Effects ... ";

// A null character pointer gives a null QString. Otherwise the length is passed along, so the
// conversion does not depend on finding a terminating NUL.
QString FromUtf8(const CMOXTString& text)
{
    return text.c_str() ? QString::fromUtf8(text.c_str(), static_cast<int>(text.length())) : QString();
}
} // namespace

COutputControllerImpl::COutputControllerImpl(KalmirController* controller) : m_controller(controller) {}

void COutputControllerImpl::TaskListAddItemParseJEXString(CMOXTString text, CMOXTString file)
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->AddItemParseJEXString(FromUtf8(text), FromUtf8(file));
}

void COutputControllerImpl::TaskListAddItemParseMSFXString(CMOXTString text, CMOXTString file)
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->AddItemParseMSFXString(FromUtf8(text), FromUtf8(file));
}

void COutputControllerImpl::TaskListClearAllItems()
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->ClearAllItems();
}

void COutputControllerImpl::TaskListBeginGroup(TaskListGroup::EGroup group, const CMOXTString& key)
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->BeginGroup(group, FromUtf8(key));
}

void COutputControllerImpl::TaskListEndGroup()
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->EndGroup();
}

void COutputControllerImpl::StatusSet(CMOXTString text)
{
    m_controller->SetStatus(FromUtf8(text));
}

void COutputControllerImpl::StatusLoadingEffects()
{
    m_controller->SetStatus(QString::fromLatin1(c_loadingEffects));
}

// Builds the status text without setting it; StatusLoadingEffectsFile does that. A relative path
// is shown below the working directory: with /work current, "a.fx" gives "Loading Effects ...
// /work/a.fx", and an empty path shows "/work/". An absolute path is shown unchanged.
QString COutputControllerImpl::LoadingEffectsText(const QString& path)
{
    QString shown = path;
    if (path.isEmpty() || QDir::isRelativePath(path))
        shown = QDir::currentPath() + QDir::separator() + path;
    return QString::fromLatin1(c_loadingEffects) + shown;
}

void COutputControllerImpl::StatusLoadingEffectsFile(CMOXTString path)
{
    m_controller->SetStatus(LoadingEffectsText(FromUtf8(path)));
}

void COutputControllerImpl::StatusReady()
{
    m_controller->SetStatus(QStringLiteral("Ready."));
}

void COutputControllerImpl::TaskListAddItem(const CMOXTString& text, TaskListType::EType type)
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->AddItem(FromUtf8(text), type);
}

// Adds the file and line to the entry, which the overload above leaves out.
void COutputControllerImpl::TaskListAddItem(const CMOXTString& text, const CMOXTString& file, int line,
                                            TaskListType::EType type)
{
    if (ITaskList* list = m_controller->GetTaskList())
        list->AddItem(FromUtf8(text), FromUtf8(file), line, type);
}
