// The texture viewer and its dialog under Xvfb with Mesa, pixels read back from what the viewer
// saves: placement at each zoom, the pan limits per axis, the truncated drag steps, odd sizes,
// the wheel and the zoom box in step, the title, and a texture released and loaded again with
// another size. Textures live in a texture manager on a second GL widget whose objects the
// viewer shares, as the scene view's do.
#include "GuiFixture.h"

#include "../support/FileSizeLimit.h"
#include "../support/FolderContents.h"
#include "../support/QtTextPrinting.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include "app/KalmirResources.h"

#include "dialogs/KivInfoText.h"
#include "dialogs/TextureViewer.h"
#include "dialogs/TextureViewerDialog.h"
#include "dialogs/TextureViewerMaths.h"
#include "engine/COGLRenderer.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "toolkit_gl/MOXTContext.h"

#include <gtest/gtest.h>

#include <QGLWidget>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

// Texel (x, y) of a test image: red and green the low bytes of x and y, blue 0x80 with the high
// bits of x and y, so no texel is black.
QRgb TexelColour(int x, int y)
{
    return qRgb(x & 0xFF, y & 0xFF, 0x80 | ((x >> 8) << 2) | (y >> 8));
}

struct STexel
{
    int x, y;
    bool operator==(const STexel& o) const { return x == o.x && y == o.y; }
    bool operator!=(const STexel& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& out, const STexel& t)
{
    return out << "(" << t.x << ", " << t.y << ")";
}

// The texel a pixel shows, or (-1, -1) for black.
STexel TexelAt(const QImage& frame, int x, int y)
{
    const QRgb p = frame.pixel(x, y);
    if ((qBlue(p) & 0x80) == 0)
        return {-1, -1};
    return {qRed(p) + 256 * ((qBlue(p) >> 2) & 3), qGreen(p) + 256 * (qBlue(p) & 3)};
}

const STexel c_black{-1, -1};

class ViewerHost : public IEngineHost
{
public:
    std::shared_ptr<CTextureManager> textures;

    COutputController* GetOutputController() override { return COutputControllerNull::Instance(); }
    std::shared_ptr<IEngineSettings> GetEngineSettings() override { return nullptr; }
    void HandleUpdate(unsigned) override {}
    CScene* GetScene() const override { return nullptr; }
    std::shared_ptr<CTextureManager> GetTextureManager() override { return textures; }
};

void Mouse(QWidget* w, QEvent::Type type, QPointF p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, w->mapToGlobal(p.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Drag(QWidget* w, QPointF from, std::initializer_list<QPointF> path)
{
    Mouse(w, QEvent::MouseButtonPress, from);
    for (QPointF p : path)
        Mouse(w, QEvent::MouseMove, p);
    Mouse(w, QEvent::MouseButtonRelease, path.size() ? *(path.end() - 1) : from);
}

void Wheel(QWidget* w, int delta)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(p, w->mapToGlobal(p.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}
} // namespace

class TextureViewerTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        // The tool buttons' icons and the drag cursor are the program's images.
        MOXRegisterKalmirResources();
        share = std::make_unique<QGLWidget>();
        share->resize(64, 64);
        share->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(share.get()));
        share->makeCurrent();
        renderer = std::make_unique<COGLRenderer>(nullptr, nullptr, nullptr);
        context.pglesExt = renderer->APIInit(false, nullptr);
        host.textures = std::make_shared<CTextureManager>(&context, nullptr);
        IEngineHost::Set(&host);
    }
    void TearDown() override
    {
        IEngineHost::Set(nullptr);
        if (share)
        {
            share->makeCurrent();
            host.textures.reset();
            renderer.reset();
            share.reset();
        }
        GuiFixture::TearDown();
    }

    // Writes a test image of that size and loads it into the manager, on the shared context.
    const CTexture* Load(const QString& name, int width, int height)
    {
        const QString path = home() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, TexelColour(x, y));
        EXPECT_TRUE(image.save(path, "PNG"));
        share->makeCurrent();
        return host.textures->LoadTexture(CMOXTString(path.toUtf8().constData()), 1, 1, 3, false, 0, 0, 0,
                                          false);
    }

    // Deletes every texture, as an effect reload does with those no effect uses any more.
    void Release()
    {
        share->makeCurrent();
        host.textures->Empty();
    }

    static std::unique_ptr<CTextureViewer> Viewer(const CTexture* texture, QGLWidget* share, int width,
                                                  int height)
    {
        auto viewer = std::make_unique<CTextureViewer>(texture, share);
        viewer->resize(width, height);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        return viewer;
    }

    // What the viewer shows now, through its own save.
    QImage Frame(CTextureViewer* viewer)
    {
        const QString file = home() + "/frame.png";
        EXPECT_TRUE(viewer->SaveTextureAs(file));
        return QImage(file);
    }

    std::unique_ptr<QGLWidget> share;
    std::unique_ptr<COGLRenderer> renderer;
    SMOXTContext context;
    ViewerHost host;
};

TEST_F(TextureViewerTest, ASmallTextureSitsCentredOneToOneOnBlackAndDoesNotMove)
{
    const CTexture* texture = Load("small.png", 256, 256);
    ASSERT_NE(texture, nullptr);
    auto viewer = Viewer(texture, share.get(), 512, 512);
    const QImage frame = Frame(viewer.get());
    ASSERT_EQ(frame.size(), QSize(512, 512));
    EXPECT_EQ(TexelAt(frame, 128, 128), (STexel{0, 0}));
    EXPECT_EQ(TexelAt(frame, 383, 383), (STexel{255, 255}));
    EXPECT_EQ(TexelAt(frame, 200, 140), (STexel{72, 12}));
    for (QPoint black : {QPoint(127, 128), QPoint(128, 127), QPoint(384, 383), QPoint(383, 384), QPoint(0, 0),
                         QPoint(511, 511)})
        EXPECT_EQ(TexelAt(frame, black.x(), black.y()), c_black) << black.x() << "," << black.y();
    // The border is opaque black, at the viewer's size.
    EXPECT_EQ(frame.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_FALSE(viewer->PanCursorShown());
    EXPECT_EQ(viewer->cursor().shape(), Qt::ArrowCursor);

    Drag(viewer.get(), {100, 100}, {{150, 120}, {300, 300}});
    EXPECT_EQ(viewer->PanX(), 0.0f);
    EXPECT_EQ(viewer->PanY(), 0.0f);
    EXPECT_EQ(Frame(viewer.get()), frame);
}

TEST_F(TextureViewerTest, ALargeTexturePansUntilAnEdgeReachesTheBorderEachAxisOnItsOwn)
{
    // 1024 x 768 in 512 x 512: x may move 256 texels either way, y 128.
    auto viewer = Viewer(Load("large.png", 1024, 768), share.get(), 512, 512);
    QImage frame = Frame(viewer.get());
    EXPECT_TRUE(viewer->PanCursorShown());
    // The drag cursor is the program's hand image.
    EXPECT_EQ(viewer->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(viewer->cursor().pixmap().size(), QSize(16, 16));
    EXPECT_EQ(TexelAt(frame, 0, 0), (STexel{256, 128}));

    // Dragging right and down by 64 pixels at a time: y stops after two steps, x after four.
    Mouse(viewer.get(), QEvent::MouseButtonPress, {100, 100});
    const float expected[][2] = {{64, 64}, {128, 128}, {192, 128}, {256, 128}, {256, 128}, {256, 128}};
    for (int step = 0; step < 6; ++step)
    {
        Mouse(viewer.get(), QEvent::MouseMove, {100.0 + 64 * (step + 1), 100.0 + 64 * (step + 1)});
        EXPECT_EQ(viewer->PanX(), expected[step][0]) << step;
        EXPECT_EQ(viewer->PanY(), expected[step][1]) << step;
    }
    Mouse(viewer.get(), QEvent::MouseButtonRelease, {484, 484});
    frame = Frame(viewer.get());
    // The image's top-left texel has reached the top-left pixel; nothing black shows.
    EXPECT_EQ(TexelAt(frame, 0, 0), (STexel{0, 0}));
    EXPECT_EQ(TexelAt(frame, 511, 511), (STexel{511, 511}));

    // Back left and up: both axes move while the image still covers the viewer.
    Drag(viewer.get(), {400, 400}, {{0, 380}});
    EXPECT_EQ(viewer->PanX(), -144.0f);
    EXPECT_EQ(viewer->PanY(), 108.0f);
    // A step that would pull the right edge inside is refused whole.
    Drag(viewer.get(), {400, 300}, {{0, 300}});
    EXPECT_EQ(viewer->PanX(), -144.0f);
    frame = Frame(viewer.get());
    EXPECT_EQ(TexelAt(frame, 0, 0), (STexel{400, 20}));
}

TEST_F(TextureViewerTest, SmallDragStepsAtAHighZoomAreDroppedNotCarried)
{
    auto viewer = Viewer(Load("small.png", 256, 256), share.get(), 512, 512);
    viewer->OnZoom(3);
    const QImage before = Frame(viewer.get());
    EXPECT_TRUE(viewer->PanCursorShown());
    EXPECT_EQ(TexelAt(before, 256, 256), (STexel{128, 128}));

    Mouse(viewer.get(), QEvent::MouseButtonPress, {200, 200});
    Mouse(viewer.get(), QEvent::MouseMove, {202, 200});
    Mouse(viewer.get(), QEvent::MouseMove, {204, 198});
    EXPECT_EQ(viewer->PanX(), 0.0f);
    EXPECT_EQ(viewer->PanY(), 0.0f);
    EXPECT_EQ(Frame(viewer.get()), before);
    Mouse(viewer.get(), QEvent::MouseMove, {207, 198});
    Mouse(viewer.get(), QEvent::MouseButtonRelease, {207, 198});
    EXPECT_EQ(viewer->PanX(), 1.0f);
    EXPECT_EQ(viewer->PanY(), 0.0f);

    // Choosing a zoom recentres.
    viewer->OnZoom(3);
    EXPECT_EQ(viewer->PanX(), 0.0f);
    EXPECT_EQ(Frame(viewer.get()), before);
    // Back at 100% the image fits again and the ordinary cursor returns.
    viewer->OnZoom(0);
    EXPECT_FALSE(viewer->PanCursorShown());
    EXPECT_EQ(viewer->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextureViewerTest, AnOddWidthIsHalvedWithTruncation)
{
    // 513 pixels wide map x from -256 to 256: a 512-texel image covers every column.
    auto viewer = Viewer(Load("wide.png", 512, 256), share.get(), 513, 512);
    const QImage frame = Frame(viewer.get());
    ASSERT_EQ(frame.size(), QSize(513, 512));
    EXPECT_NE(TexelAt(frame, 0, 256), c_black);
    EXPECT_NE(TexelAt(frame, 512, 256), c_black);
    EXPECT_EQ(TexelAt(frame, 256, 127), c_black);
    EXPECT_NE(TexelAt(frame, 256, 128), c_black);
    EXPECT_FALSE(viewer->PanCursorShown());
}

TEST_F(TextureViewerTest, WheelAndZoomBoxStayInStep)
{
    TextureViewerDialog dialog(Load("brick.png", 512, 512), share.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CTextureViewer* viewer = dialog.Viewer();
    auto* box = dialog.findChild<QComboBox*>("zoomCombobox");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), "100%");
    EXPECT_EQ(box->itemText(3), "300%");
    EXPECT_EQ(box->currentIndex(), 0);

    box->setCurrentIndex(2);
    EXPECT_EQ(viewer->ZoomIndex(), 2);
    viewer->updateGL();
    ASSERT_TRUE(viewer->PanCursorShown());
    Drag(viewer, {300, 300}, {{340, 300}});
    ASSERT_EQ(viewer->PanX(), 20.0f);

    // Up at 200%: 300% in the box, and the box's change recentres.
    Wheel(viewer, 120);
    EXPECT_EQ(viewer->ZoomIndex(), 3);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(viewer->PanX(), 0.0f);
    // Up again at 300%: nothing changes, the offset stays.
    viewer->updateGL();
    Drag(viewer, {300, 300}, {{330, 300}});
    ASSERT_EQ(viewer->PanX(), 10.0f);
    Wheel(viewer, 120);
    EXPECT_EQ(viewer->ZoomIndex(), 3);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(viewer->PanX(), 10.0f);
    // Down to 100% and beyond: the image is centred.
    for (int step : {2, 1, 0, 0})
    {
        Wheel(viewer, -120);
        EXPECT_EQ(viewer->ZoomIndex(), step);
        EXPECT_EQ(box->currentIndex(), step);
        EXPECT_EQ(viewer->PanX(), 0.0f);
    }
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
    {
        box->setCurrentIndex(1);
        // A widget grab leaves the GL area empty: the viewer's own frame goes on top.
        QImage picture = dialog.grab().toImage();
        QPainter(&picture).drawImage(viewer->mapTo(&dialog, QPoint(0, 0)), Frame(viewer));
        picture.save(grabs + "/texture_viewer_dialog.png");
    }
}

TEST_F(TextureViewerTest, AReleasedTextureIsNeverDrawnAndAReloadIsFollowed)
{
    const CTexture* texture = Load("brick.png", 256, 128);
    const QString name = home() + "/brick.png";
    TextureViewerDialog dialog(texture, share.get());
    // An even size keeps the pixels one to one with the texels.
    dialog.Viewer()->setFixedSize(512, 512);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnRefresh();
    EXPECT_EQ(dialog.windowTitle(), "Texture Viewer - " + name + " (256x128)");
    EXPECT_EQ(QString::fromUtf8(dialog.TextureName().c_str()), name);
    CTextureViewer* viewer = dialog.Viewer();
    const int w = viewer->width(), h = viewer->height();
    EXPECT_EQ(TexelAt(Frame(viewer), w / 2 - 128, h / 2 - 64), (STexel{0, 0}));

    // Released: black only, and the title keeps the last size.
    Release();
    dialog.OnRefresh();
    const QImage empty = Frame(viewer);
    for (int y = 0; y < empty.height(); y += 7)
        for (int x = 0; x < empty.width(); x += 7)
            ASSERT_EQ(empty.pixel(x, y), qRgba(0, 0, 0, 255)) << x << "," << y;
    EXPECT_EQ(dialog.windowTitle(), "Texture Viewer - " + name + " (256x128)");

    // Loaded again under the same name with another size: shown, and the title follows.
    ASSERT_NE(Load("brick.png", 64, 32), nullptr);
    dialog.OnRefresh();
    EXPECT_EQ(dialog.windowTitle(), "Texture Viewer - " + name + " (64x32)");
    const QImage reloaded = Frame(viewer);
    EXPECT_EQ(TexelAt(reloaded, w / 2 - 32, h / 2 - 16), (STexel{0, 0}));
    EXPECT_EQ(TexelAt(reloaded, w / 2 + 31, h / 2 + 15), (STexel{63, 31}));
    EXPECT_EQ(TexelAt(reloaded, w / 2 - 33, h / 2), c_black);
}

TEST_F(TextureViewerTest, CtrlSRefreshesAndTheSaveButtonAsksForAFile)
{
    TextureViewerDialog dialog(Load("a.png", 128, 128), share.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const QString name = home() + "/a.png";
    dialog.OnRefresh();
    ASSERT_EQ(dialog.windowTitle(), "Texture Viewer - " + name + " (128x128)");

    // The new size shows only once the viewer paints again: Ctrl+S is the refresh.
    Release();
    Load("a.png", 32, 16);
    bool asked = false;
    whenModal(
        [&asked](QWidget* w)
        {
            asked = true;
            qobject_cast<QDialog*>(w)->reject();
        },
        1000);
    EXPECT_EQ(dialog.findChild<QToolButton*>("refreshButton")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(dialog.findChild<QToolButton*>("saveButton")->shortcut(), QKeySequence());
    QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
    // The button's shortcut clicks it a moment later.
    const QString resized = "Texture Viewer - " + name + " (32x16)";
    for (int waited = 0; dialog.windowTitle() != resized && waited < 5000; waited += 10)
        QTest::qWait(10);
    EXPECT_EQ(dialog.windowTitle(), resized);
    EXPECT_FALSE(asked);
    stopModalWatchers();

    const QString saved = home() + "/saved/shown.png";
    QDir().mkpath(home() + "/saved");
    whenModal(
        [&saved](QWidget* w)
        {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), "Save Texture As");
            chooseFile(files, saved);
        });
    dialog.findChild<QToolButton*>("saveButton")->click();
    const QImage image(saved);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), dialog.Viewer()->size());
}

namespace
{
using moxtest::Bytes;
using moxtest::Names;

// Save As through the dialog's button: path is chosen in the file dialog, then afterChoosing
// runs. Returns the message box that followed as "title|text|informative text", or an empty text
// when none came.
QString SaveAs(TextureViewerDialog& dialog, const QString& path,
               const std::function<void()>& afterChoosing = nullptr)
{
    struct Watch : GuiFixture
    {
        using GuiFixture::chooseFile;
        using GuiFixture::stopModalWatchers;
        using GuiFixture::whenModals;
        void TestBody() override {}
    };
    auto box = std::make_shared<QString>();
    Watch::whenModals({[path, afterChoosing](QWidget* w)
                       {
                           auto* files = qobject_cast<QFileDialog*>(w);
                           ASSERT_NE(files, nullptr);
                           // The file dialog's own question about a file already there would
                           // wait inside this answer, where no watcher can reach it.
                           files->setOption(QFileDialog::DontConfirmOverwrite);
                           Watch::chooseFile(files, path);
                           if (afterChoosing)
                               afterChoosing();
                       },
                       [box](QWidget* w)
                       {
                           auto* b = qobject_cast<QMessageBox*>(w);
                           ASSERT_NE(b, nullptr);
                           *box = b->windowTitle() + "|" + b->text() + "|" + b->informativeText();
                           b->button(QMessageBox::Ok)->click();
                       }});
    dialog.findChild<QToolButton*>("saveButton")->click();
    Watch::stopModalWatchers();
    return *box;
}
} // namespace

TEST_F(TextureViewerTest, SaveAsOffersOnlyTheFormatsThatCanBeWritten)
{
    TextureViewerDialog dialog(Load("a.png", 64, 64), share.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QStringList filters;
    whenModal(
        [&filters](QWidget* w)
        {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            filters = files->nameFilters();
            files->reject();
        });
    dialog.findChild<QToolButton*>("saveButton")->click();

    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QStringList all, each;
    const struct
    {
        const char* suffix;
        const char* filter;
    } types[] = {{"bmp", "Bitmap files (*.bmp)"}, {"gif", "GIF files (*.gif)"},
                 {"tga", "TARGA files (*.tga)"},  {"pcx", "PCX files (*.pcx)"},
                 {"jpg", "JPEG files (*.jpg)"},   {"png", "PNG files (*.png)"}};
    for (const auto& type : types)
        if (writable.contains(type.suffix))
        {
            all << QStringLiteral("*.") + type.suffix;
            each << type.filter;
        }
    EXPECT_TRUE(all.contains("*.png") && all.contains("*.bmp"));
    EXPECT_EQ(filters, QStringList{"Supported Formats (" + all.join(' ') + ")"} + each);
}

TEST_F(TextureViewerTest, AFailedSaveAsIsReportedAndTheOlderFileKept)
{
    TextureViewerDialog dialog(Load("a.png", 128, 128), share.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString folder = home() + "/saved";
    QDir().mkpath(folder);
    const QString older = folder + "/older.png";
    const QByteArray olderBytes(3000, 'o');
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(olderBytes), olderBytes.size());
    }
    const QString notSaved = "Texture Not Saved|The texture could not be saved as:\n\n";
    const QStringList before = Names(folder);

    // A format no writer here has (the filter no longer offers it, but a name can be typed).
    if (!QImageWriter::supportedImageFormats().contains("gif"))
    {
        const QString gif = folder + "/shown.gif";
        EXPECT_EQ(SaveAs(dialog, gif), notSaved + gif + "|Images cannot be written as .gif");
        EXPECT_EQ(Names(folder), before);
    }

    // The chosen folder deleted before the write.
    const QString gone = home() + "/gone";
    QDir().mkpath(gone);
    EXPECT_EQ(SaveAs(dialog, gone + "/shown.png", [gone] { QDir(gone).removeRecursively(); }),
              notSaved + gone + "/shown.png|" + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(QFileInfo::exists(gone));

    // A disk that fills while the older file is replaced.
    {
        moxtest::FileSizeLimit limit{16};
        ASSERT_TRUE(limit.Held());
        EXPECT_EQ(SaveAs(dialog, older),
                  notSaved + older + "|" + QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_TRUE(Bytes(older) == olderBytes) << "the older file is kept byte for byte";
    EXPECT_EQ(Names(folder), before) << "no temporary file is left";

    // A folder that is a file.
    const QString file = makeFile("afile", "not a folder");
    QString error;
    EXPECT_FALSE(dialog.Viewer()->SaveTextureAs(file + "/shown.png", error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_EQ(Bytes(file), QByteArray("not a folder"));

    // With room, the older file is replaced by the whole image, without a message.
    EXPECT_EQ(SaveAs(dialog, older), QString());
    const QImage image(older);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), dialog.Viewer()->size());
    EXPECT_EQ(Names(folder), before);
}

// Save As writes the file a chosen link leads to and keeps the link, and refuses a file its owner
// made read-only, saying why; run without the power that lets root write any file.
TEST_F(TextureViewerTest, SaveAsWritesWhereTheLinksLeadAndRefusesAReadOnlyFile)
{
    TextureViewerDialog dialog(Load("a.png", 64, 64), share.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    int n = 0;
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        const std::string root =
            QFile::encodeName(home() + QStringLiteral("/rules%1").arg(++n)).toStdString();
        const std::string named = root + "/project/shown.png";
        const std::string file = root + "/shared/shown.png";
        moxtest::LaySaveRuleCase(c, named, file, "an older picture");
        const auto before = moxtest::SaveRuleTree(root);
        QString error;
        bool saved = false;
        {
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            saved = dialog.Viewer()->SaveTextureAs(QFile::decodeName(named.c_str()), error);
        }
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, root, before, written, saved, error.toStdString());
        if (!c.readOnly)
        {
            EXPECT_EQ(QImage(QFile::decodeName(written.c_str())).size(), dialog.Viewer()->size());
        }
    }
}

TEST_F(TextureViewerTest, ALongFileNameShowsWholeInTheTitle)
{
    QString folder;
    for (int i = 0; i < 4; ++i)
        folder += QString(100, QChar('a' + i)) + "/";
    const QString name = folder + "texture.png";
    TextureViewerDialog dialog(Load(name, 16, 8), share.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnRefresh();
    EXPECT_GT(name.size(), 400);
    EXPECT_EQ(dialog.windowTitle(), "Texture Viewer - " + home() + "/" + name + " (16x8)");
}

TEST_F(TextureViewerTest, SceneInformationListsLoadedFileTexturesWithTheKivFolderInFront)
{
    const QString kiv = home() + "/scenes/teapot.kiv";
    QDir().mkpath(home() + "/scenes");
    CScene("__teapot.kiv").SaveKiv(kiv.toStdString());
    CScene scene(kiv.toStdString());
    scene.Load();

    ASSERT_NE(Load("bare.png", 4, 4), nullptr);
    const QString start = QDir::currentPath();
    QDir::setCurrent(home());
    share->makeCurrent();
    host.textures->LoadTexture(CMOXTString("bare.png"), 1, 1, 3, false, 0, 0, 0, false);
    QDir::setCurrent(start);
    ASSERT_NE(Load("maps/full.png", 4, 4), nullptr);
    host.textures->LoadTexture(CMOXTString("TARGET"), 1, 1, 3, true, 8, 8, 0, false);
    ASSERT_EQ(host.textures->GetTextures().size(), 4u);

    // A bare name (loaded against the current folder) gets the KIV file's folder in front; a
    // path is listed as it is; a render target not at all.
    EXPECT_EQ(BuildKivInfoResources(scene, host),
              QStringList({home() + "/bare.png", home() + "/scenes/bare.png", home() + "/maps/full.png"}));
}

TEST(TextureViewerMaths, ProjectionAndPanSteps)
{
    // A pixel offset from the centre lands at clip coordinates, y downwards.
    float x = 0, y = 0;
    TransformCoordinates(-128, 64, TextureViewerModel(2.0f, 10, 0), TextureViewerProjection(256, 128), x, y);
    EXPECT_FLOAT_EQ(x, -0.921875f);
    EXPECT_FLOAT_EQ(y, -1.0f);

    const MOXTMat4 projection = TextureViewerProjection(256, 256);
    const struct
    {
        STextureViewerPan from;
        float dx, dy, zoom;
        int w, h;
        float x, y;
    } cases[] = {
        {{0, 0}, 10, 10, 1.0f, 256, 256, 0, 0},           // fits: nothing moves
        {{0, 0}, 256, -256, 1.0f, 1024, 1024, 256, -256}, // edges reach the border
        {{0, 0}, 257, 0, 1.0f, 1024, 1024, 0, 0},         // one texel too far: refused
        {{0, 0}, 2.9f, -2.9f, 3.0f, 256, 256, 0, 0},      // truncated to nothing
        {{0, 0}, -4, 4, 3.0f, 256, 256, -1, 1},           // truncated towards zero
        {{0, 0}, 100, 100, 1.0f, 1024, 256, 100, 0},      // only x overflows
    };
    for (const auto& c : cases)
    {
        const STextureViewerPan p = PanTextureViewer(c.from, c.dx, c.dy, c.zoom, c.w, c.h, projection);
        EXPECT_EQ(p.x, c.x) << c.dx << " " << c.zoom;
        EXPECT_EQ(p.y, c.y) << c.dy << " " << c.zoom;
    }
}
