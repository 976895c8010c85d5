/*
 * Fills a combo box without clearing it, so a second call puts its batch first.
 */
#include "shader_editor/JEXJumpList.h"

CJEXJumpList::CJEXJumpList(QWidget* parent) : QComboBox(parent) {}

void CJEXJumpList::OnPopulateList(const QList<CJEXJumpList::SDesc>& Items)
{
    int position = 0;
    for (const SDesc& item : Items)
        insertItem(position++, item.icon, item.text, item.data);
}
