/*
 * Builds an 800 by 500 dialog whose read-only text box holds the list that GetSemanticsList
 * returns at construction, above a Close button.
 */
#include "dialogs/SemanticInfoDialog.h"

#include "engine/ProgramSemantics.h"

#include <QtGui/QFont>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

SemanticInfoDialog::SemanticInfoDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI();
    setObjectName(QStringLiteral("SemanticInfo"));
    setWindowTitle(QStringLiteral("Talvora Effect File: Uniform Semantics"));
}

void SemanticInfoDialog::CreateUI()
{
    resize(800, 500);
    auto* layout = new QVBoxLayout(this);

    auto* text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    // A wrapped row would run into the columns of the next one; long rows scroll sideways instead.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier"));
    // Where no Courier is installed, the stand-in must be fixed-pitch too, or the columns break.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    text->setFont(font);
    const CMOXTString list = GetSemanticsList();
    // A null pointer is replaced by an empty string before decoding, and the length counts bytes,
    // as fromUtf8 expects.
    text->setPlainText(QString::fromUtf8(list.c_str() ? list.c_str() : "", int(list.length())));
    layout->addWidget(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    // The box's rejected signal is not connected, so this connection is what makes the button
    // close the window.
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(buttons);
}
