/*
 * Shows a frameless about box with scaled artwork, links and two stored choices. The constructors
 * end in build, which reads the preferences, fills the form and only then connects the check
 * boxes. tryShow centres the box over its parent and shows it. While it is visible it filters the
 * whole application's events, to follow the parent and to hide at a click in the parent's window.
 */
#include "gui_common/AboutBoxDialog.h"

#include "gui_common/CommonGUILinks.h"
#include "gui_common/MOXStats.h"
#include "prefs/MOXPreferences.h"
#include "ui_AboutBox.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

namespace
{
// Both parts are escaped, so an ampersand or a quote in the address stays inside the attribute and
// the text shows as written.
QString anchor(const QString& url, const QString& text)
{
    return QString("<a href=\"%1\" style=\"color:#337ede;\">%2</a>")
        .arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

// The label does not open the address itself; it emits linkActivated, which the caller has to
// connect.
QLabel* linkLabel(const QString& url, const QString& text, QWidget* parent)
{
    QLabel* label = new QLabel(anchor(url, text), parent);
    label->setTextFormat(Qt::RichText);
    label->setToolTip(url);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}
} // namespace

// Without a stats object the usage choice is still shown and stored, but nothing is started or
// stopped.
AboutBoxDialog::AboutBoxDialog(const QString& title, const QImage& image, MOXPreferences* prefs,
                               const QString& disclaimers, QWidget* parent, QWidget* customWidget)
    : AboutBoxDialog(title, image, prefs, std::shared_ptr<MOXStats>(), disclaimers, parent, customWidget)
{
}

// The image is a sheet of two pictures: the banner in the top 600 x 90 pixels and the logo in the
// 240 x 65 pixels below its left end. Both are kept at full size as sources for fitImages. prefs
// may be null and stays the caller's; the destructor does not delete it.
AboutBoxDialog::AboutBoxDialog(const QString& title, const QImage& image, MOXPreferences* prefs,
                               std::shared_ptr<MOXStats> stats, const QString& disclaimers, QWidget* parent,
                               QWidget* customWidget)
    : QDialog(parent, Qt::FramelessWindowHint), m_ui(new Ui_AboutBoxClass), m_prefs(prefs),
      m_stats(std::move(stats)), m_banner(QPixmap::fromImage(image.copy(0, 0, 600, 90))),
      m_logo(QPixmap::fromImage(image.copy(0, 90, 240, 65))), m_showAtStartUp(true)
{
    m_ui->setupUi(this);
    build(title, disclaimers, customWidget);
}

void AboutBoxDialog::build(const QString& title, const QString& disclaimers, QWidget* customWidget)
{
    const std::string prefix = title.toUtf8().toStdString();
    // The title is part of both keys, so a changed title no longer finds the choices stored under
    // the old one.
    m_showSplashKey = prefix + "/About/ShowSplash";
    m_usageStatsKey = prefix + "/About/CollectUsageStats";

    bool collect = true;
    if (m_prefs)
    {
        m_prefs->getValue(m_showSplashKey, &m_showAtStartUp, true);
        m_prefs->getValue(m_usageStatsKey, &collect, true);
    }
    // Set before the signals are connected below, so restoring the stored state does not write it
    // back.
    m_ui->ShowAtStartUpCB->setChecked(m_showAtStartUp);
    m_ui->CollectUsageStatsCB->setChecked(collect);
    // Collecting has to be started by hand here, because the check box's signal is not connected
    // yet.
    if (m_stats && collect)
        m_stats->startCollecting();

    m_ui->Header_label->setText("<big>" + title + " (Build 21.2@6162260)</big>");

    if (QLayout* old = m_ui->custom_widget->layout())
    {
        // Deleting a layout leaves its widgets alive, so they are deleted first. The layout must
        // go as well, since a widget that still has one does not accept another. findChildren
        // returns a list of its own, which the deletions do not disturb.
        for (QWidget* child :
             m_ui->custom_widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        delete old;
    }
    QHBoxLayout* area = new QHBoxLayout;
    // The disclaimers appear only in the default panel; a custom widget replaces that panel
    // entirely. Either one becomes a child of custom_widget through setLayout and is deleted with
    // it.
    area->addWidget(customWidget ? customWidget : infoWidget(disclaimers));
    m_ui->custom_widget->setLayout(area);

    connect(m_ui->ShowAtStartUpCB, &QCheckBox::stateChanged, this, &AboutBoxDialog::onCheckBoxStateChanged);
    connect(m_ui->CollectUsageStatsCB, &QCheckBox::stateChanged, this,
            &AboutBoxDialog::onCheckBoxStateChanged);

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setAutoFillBackground(true);
    setPalette(black);

    // Hidden until hideCheckBox(false) is called; the stored value still decides in tryShow.
    m_ui->ShowAtStartUpCB->hide();
    repaint();
    // Non-modal, so the parent still receives the clicks that eventFilter hides the box on.
    setModal(false);
}

AboutBoxDialog::~AboutBoxDialog()
{
    // Only the form structure needs deleting; the widgets it points to are children of the dialog
    // and go with it.
    delete m_ui;
}

QWidget* AboutBoxDialog::infoWidget(QString disclaimers)
{
    QWidget* panel = new QWidget;
    QWidget* left = new QWidget(panel);
    QWidget* right = new QWidget(panel);
    left->setStyleSheet(getAboutStyleSheet());
    right->setStyleSheet(getAboutStyleSheet());

    QLabel* version = new QLabel(
        QString("Uses Qt version %1  %2").arg(qVersion(), anchor(MOX_LINK_QT_LICENSING, "license")), left);
    version->setTextFormat(Qt::RichText);
    version->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QLabel* notice = new QLabel("Copyright \u00a9 Talvora Zodizovud Technology. All rights reserved.", left);

    struct Row
    {
        const char* caption;
        const char* url;
        QString text;
    } rows[] = {
        {"License:", MOX_LINK_LICENCE, "Talvora Tools Software Licence Agreement"},
        {"Support:", MOX_LINK_SUPPORT, QUrl(MOX_LINK_SUPPORT).host()},
        {"Zodizovud Portal:", MOX_LINK_PORTAL, QUrl(MOX_LINK_PORTAL).host()},
        {"Website:", MOX_LINK_WEBSITE, QUrl(MOX_LINK_WEBSITE).host()},
    };
    QVBoxLayout* captions = new QVBoxLayout;
    QVBoxLayout* links = new QVBoxLayout;
    // The version label carries the licence link, so it is connected along with the rows' labels.
    QList<QLabel*> linkLabels{version};
    for (const Row& row : rows)
    {
        captions->addWidget(new QLabel(row.caption, left));
        QLabel* link = linkLabel(row.url, row.text, left);
        links->addWidget(link);
        linkLabels.append(link);
    }
    QHBoxLayout* table = new QHBoxLayout;
    table->addLayout(captions);
    table->addLayout(links, 1);

    QVBoxLayout* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(version);
    leftLayout->addWidget(notice);
    leftLayout->addLayout(table);
    // The expanding spacer takes up the spare height, which keeps the rows together at the top.
    leftLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    QTextBrowser* browser = new QTextBrowser(right);
    // The browser opens its links itself, so it needs no connection to launchLink.
    browser->setOpenExternalLinks(true);
    browser->setCursorWidth(0);
    browser->setHtml(disclaimers);
    QVBoxLayout* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(browser);
    // Read after the left column is filled, since the minimum depends on its labels.
    right->setMinimumWidth(leftLayout->minimumSize().width());

    QHBoxLayout* layout = new QHBoxLayout(panel);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);

    for (QLabel* label : linkLabels)
        connect(label, &QLabel::linkActivated, this, &AboutBoxDialog::launchLink);
    return panel;
}

QString AboutBoxDialog::getAboutStyleSheet()
{
    return tr(
        "QLabel{border:0px; padding:0px;background:#000000;color:#F0F0F0}"
        "QToolTip{border:0px; background:#19232D;color:#F0F0F0;}"
        "QTextEdit,QListView,QTreeWidget{color:#F0F0F0;  background-color:black; border: 0px;}"
        "QScrollBar, QScrollBar::add-page, QScrollBar::sub-page {border: 0px; background: #000000; }"
        "QScrollBar::handle { border:0px; background: #19232D; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
        "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical, QScrollBar::left-arrow:horizonal, "
        "QScrollBar::right-arrow:horizontal { width: 0px; height: 0px; }"
        "QCheckBox {background:#000000;color:#F0F0F0}");
}

void AboutBoxDialog::tryShow(bool force)
{
    // force overrides the stored choice for this call only and does not change it.
    if (!force && !m_showAtStartUp)
        return;
    centerOnParent();
    show();
}

void AboutBoxDialog::centerOnParent()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // The layout may still have to grow the box to its minimum size; centre
    // the size it will show with.
    if (layout())
        layout()->activate();
    // The parent may be a nested widget, so its top-level window is what the box is centred on.
    QWidget* window = parent->window();
    const QRect frame = window->frameGeometry();
    // Centres by half extents: with the frame's left edge at 100, a window 1001 wide and a box 601
    // wide, x is 100 + 500 - 300 = 300.
    move(frame.left() + (window->width() - 1) / 2 - (width() - 1) / 2,
         frame.top() + (window->height() - 1) / 2 - (height() - 1) / 2);
}

// Sees the events of every object in the application while the box is visible. None is swallowed
// here: a click that hides the box still reaches the widget under it.
bool AboutBoxDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (QWidget* parent = parentWidget())
    {
        if (event->type() == QEvent::MouseButtonPress)
        {
            QWidget* widget = qobject_cast<QWidget*>(watched);
            // The box is a window of its own, so presses inside it do not match the parent's
            // window and leave it open. Objects that are not widgets fail the cast and are passed
            // over.
            if (widget && widget->window() == parent->window())
                hide();
        }
        else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == parent)
        {
            centerOnParent();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBoxDialog::showEvent(QShowEvent* event)
{
    // Installed only while the box is shown, so a hidden box costs nothing per event. Qt keeps a
    // filter object once per target, so a repeated show event does not double the calls.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void AboutBoxDialog::hideEvent(QHideEvent* event)
{
    // Also runs from within eventFilter, when a click hides the box; Qt allows a filter to be
    // removed while it is active.
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void AboutBoxDialog::resizeEvent(QResizeEvent* event)
{
    fitImages();
    QDialog::resizeEvent(event);
}

// Scales the banner to the width of its label and the logo by the same factor: a label 300 wide
// gives 300 / 600 = 0.5, so the logo becomes 120 wide. Scaling starts from the stored originals
// each time, so repeated resizing does not add up blur.
void AboutBoxDialog::fitImages()
{
    const int width = m_ui->App_Logo->contentsRect().width();
    // Before the layout has given the label a width there is nothing to fit, and a null banner
    // would make the factor a division by zero.
    if (width <= 0 || m_banner.isNull() || m_banner.width() <= 0)
        return;
    const double factor = static_cast<double>(width) / m_banner.width();
    m_ui->App_Logo->setPixmap(m_banner.scaledToWidth(width, Qt::SmoothTransformation));
    if (!m_logo.isNull())
        m_ui->KVN_Logo->setPixmap(
            m_logo.scaledToWidth(static_cast<int>(m_logo.width() * factor), Qt::SmoothTransformation));
}

// Serves both check boxes and tells them apart by sender(), so it works only when called through a
// signal; a direct call finds no match, leaves key null and stores nothing.
void AboutBoxDialog::onCheckBoxStateChanged(int state)
{
    const bool checked = state == Qt::Checked;
    const std::string* key = nullptr;
    if (sender() == m_ui->ShowAtStartUpCB)
    {
        m_showAtStartUp = checked;
        key = &m_showSplashKey;
    }
    else if (sender() == m_ui->CollectUsageStatsCB)
    {
        if (m_stats)
        {
            if (checked)
                m_stats->startCollecting();
            else
                m_stats->stopCollecting();
        }
        // The choice is stored even without a stats object, so a later box that has one follows
        // it.
        key = &m_usageStatsKey;
    }
    if (key && m_prefs)
    {
        // Stored and saved at each change, so there is no separate step when the box closes.
        m_prefs->setValue(*key, checked);
        m_prefs->save(false);
    }
}

void AboutBoxDialog::hideCheckBox(bool hide)
{
    m_ui->ShowAtStartUpCB->setHidden(hide);
    repaint();
}

void AboutBoxDialog::hideProgress(bool hide)
{
    m_ui->Progress->setHidden(hide);
    repaint();
}

void AboutBoxDialog::statusStringChanged(QString text)
{
    m_ui->Progress->setText(tr("<big>") + text + tr("</big>"));
    repaint();
}

// Gives the widget that build put in the area, which is the default information panel when no
// custom widget was passed. It stays owned by the form.
QWidget* AboutBoxDialog::getCustomWidget()
{
    QLayout* layout = m_ui->custom_widget->layout();
    QLayoutItem* item = layout ? layout->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

void AboutBoxDialog::launchLink(QString link)
{
    QDesktopServices::openUrl(QUrl(link));
}
