#pragma once

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

/** A combo box of places in an effect file, each with an icon, a text and a value. */
class CJEXJumpList : public QComboBox
{
    Q_OBJECT

public:
    struct SDesc
    {
        QIcon icon;
        QString text;
        QVariant data;
    };

    explicit CJEXJumpList(QWidget* parent);

public slots:
    /** Inserts the entries in order at the top; entries already listed follow them. */
    void OnPopulateList(const QList<CJEXJumpList::SDesc>& Items);
};

Q_DECLARE_METATYPE(CJEXJumpList::SDesc)
