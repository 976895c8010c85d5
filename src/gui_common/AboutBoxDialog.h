#pragma once

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <memory>
#include <string>

class MOXPreferences;
class MOXStats;
class Ui_AboutBoxClass;

/**
 * The about box, which also serves as the start-up splash: a frameless black
 * window with a banner, a header line, an information panel (or a caller's
 * widget), two check boxes bound to preferences and a small logo. The image
 * must be at least 600 x 155: the banner is its top 600 x 90, the logo the
 * 240 x 65 below it on the left. The flags live under
 * "<title>/About/ShowSplash" and "<title>/About/CollectUsageStats".
 */
class AboutBoxDialog : public QDialog
{
    Q_OBJECT

public:
    AboutBoxDialog(const QString& title, const QImage& image, MOXPreferences* prefs,
                   const QString& disclaimers, QWidget* parent = nullptr, QWidget* customWidget = nullptr);
    AboutBoxDialog(const QString& title, const QImage& image, MOXPreferences* prefs,
                   std::shared_ptr<MOXStats> stats, const QString& disclaimers, QWidget* parent = nullptr,
                   QWidget* customWidget = nullptr);
    ~AboutBoxDialog() override;

    /** Shows the box centred on its parent's window when forced or when it shows at start-up. */
    void tryShow(bool force);
    void centerOnParent();
    void hideCheckBox(bool hide);
    void hideProgress(bool hide);
    void statusStringChanged(QString text);
    QWidget* getCustomWidget();
    /** Scales the banner to the banner label's width and the logo by the same factor. */
    void fitImages();
    static QString getAboutStyleSheet();

public slots:
    void onCheckBoxStateChanged(int state);

protected slots:
    void launchLink(QString link);
    QWidget* infoWidget(QString disclaimers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build(const QString& title, const QString& disclaimers, QWidget* customWidget);

    Ui_AboutBoxClass* m_ui;
    MOXPreferences* m_prefs;
    std::shared_ptr<MOXStats> m_stats;
    std::string m_showSplashKey;
    std::string m_usageStatsKey;
    QPixmap m_banner;
    QPixmap m_logo;
    bool m_showAtStartUp;
};
