/*
 * Shows where feedback goes, with a text to copy into the message. The constructor builds the
 * form, fills in links and text, connects the signals and calls translateUI for the labels and
 * title; a clicked link comes back through launchLink, which passes it to the desktop.
 */
#include "gui_common/FeedbackDialog.h"

#include "gui_common/CCommonGUIStrings.h"
#include "gui_common/CommonGUILinks.h"
#include "gui_common/CommonGUIResources.h"
#include "ui_Feedback.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeySequence>

namespace
{
// The keys that select all and copy on the desktop the dialog runs on, as its menus name them:
// the label asks the user to press them in the text above it.
QString SelectAndCopyText()
{
    const auto keys = [](QKeySequence::StandardKey key)
    { return QKeySequence(key).toString(QKeySequence::NativeText); };
    // Both keys go in with one arg call, so a "%" in the first is not read as a place marker.
    // Ctrl+A and Ctrl+C give "Select text [Ctrl+A] and copy [Ctrl+C]".
    return QStringLiteral("Select text [%1] and copy [%2]")
        .arg(keys(QKeySequence::SelectAll), keys(QKeySequence::Copy));
}
} // namespace

FeedbackDialog::FeedbackDialog(const QString& title, const QString& extraText, QWidget* parent,
                               Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui_FeedbackClass)
{
    MOXRegisterCommonGUIResources();
    m_ui->setupUi(this);

    m_ui->ForumURL->setText(QString("<a href=\"%1\">%1</a>").arg(MOX_LINK_FORUM));
    m_ui->SupportURL->setText(QString("<a href=\"%1\">Talvora Circle Support</a>").arg(MOX_LINK_SUPPORT));

    m_ui->RequiredText->clear();
    m_ui->RequiredText->appendPlainText(title + " (SDK build 21.2@6162260)");
    m_ui->RequiredText->appendPlainText(extraText);

    connect(m_ui->ForumURL, &QLabel::linkActivated, this, &FeedbackDialog::launchLink);
    connect(m_ui->SupportURL, &QLabel::linkActivated, this, &FeedbackDialog::launchLink);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);

    translateUI(0);
    // Changing the flags hides a widget already shown, so this is done before the dialog first
    // appears.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

FeedbackDialog::~FeedbackDialog()
{
    // The widgets are children of the dialog and go with it; only the form object is deleted here.
    delete m_ui;
}

void FeedbackDialog::translateUI(int lang)
{
    // A positive language keeps the present texts, which the constructor's call with 0 has set.
    if (lang > 0)
        return;
    using S = CCommonGUIStrings;
    m_ui->ForumLabel->setText(S::QtText(S::ePostFeedbackInForum));
    m_ui->SupportEmailLabel->setText(S::QtText(S::eSendFeedbackToSupport));
    m_ui->RequiredTextLabel->setText(S::QtText(S::eIncludeTextInFeedback));
    m_ui->SelectAndCopyLabel->setText(SelectAndCopyText());
    setWindowTitle(S::QtText(S::eFeedback));
}

void FeedbackDialog::launchLink(QString link)
{
    QDesktopServices::openUrl(QUrl(link));
}
