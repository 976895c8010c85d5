// A long session of the program in one run: playback frames, effect reloads
// after the effect file changed, the view's renderer made anew, the scene
// closed and opened again, a texture
// viewer opened and closed, with resident memory, open descriptors and the GL
// objects alive in the view's context recorded as it goes.
//
//   moxkalmir_soak [--frames=N] [--reloads=N] [--rebuilds=N] [--reopens=N] [--viewers=N]
//
// The controller's commands are driven through their slots, as the window's
// actions call them.
//
// Runs the program's own start on a scene it writes into a temporary folder,
// with HOME there too, so no setting of the user's is touched. Prints one CSV
// row per sample, then the growth of each measure from the sample after the
// first 1,000 frames to the end; exits 1 when memory grew by more than 1 MB or
// any descriptor or GL object was left behind.

#include "SoakProbe.h"
#include "SoakScene.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/KalmirEntry.h"
#include "dialogs/TextureViewerDialog.h"
#include "engine/CTexture.h"
#include "engine/CTextureManager.h"
#include "panels/CScenePanel.h"
#include "panels/CTaskList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace
{

struct SOptions
{
    unsigned frames = 10000;
    unsigned reloads = 100;
    unsigned rebuilds = 50;
    unsigned reopens = 50;
    unsigned viewers = 50;
};

struct SRun
{
    SOptions options;
    SSoakFiles files;
    SSoakSample baseline;
    bool haveBaseline = false;
    SSoakSample last;
    int boxes = 0;
    int failures = 0;
};

SRun g_run;

bool ParseOptions(int argc, char** argv, SOptions* options)
{
    for (int i = 1; i < argc; ++i)
    {
        unsigned value = 0;
        if (std::sscanf(argv[i], "--frames=%u", &value) == 1)
            options->frames = value;
        else if (std::sscanf(argv[i], "--reloads=%u", &value) == 1)
            options->reloads = value;
        else if (std::sscanf(argv[i], "--rebuilds=%u", &value) == 1)
            options->rebuilds = value;
        else if (std::sscanf(argv[i], "--reopens=%u", &value) == 1)
            options->reopens = value;
        else if (std::sscanf(argv[i], "--viewers=%u", &value) == 1)
            options->viewers = value;
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--frames=N] [--reloads=N] [--rebuilds=N] [--reopens=N] [--viewers=N]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

// Runs the event loop until ready() holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& ready, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets posted work and deferred deletes run.
void Settle()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

KalmirController* Controller()
{
    return KalmirController::GetController();
}

void Sample(const char* phase, unsigned step)
{
    Settle();
    SSoakSample sample = SampleProcess();
    if (CScenePanel* view = Controller()->GetMainScenePanel())
    {
        view->makeCurrent();
        SampleGLObjects(&sample);
    }
    int taskRows = -1;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (CTaskList* list = w->findChild<CTaskList*>())
            taskRows = list->Items().size();
    std::printf("%s,%u,%s,%d\n", phase, step, sample.Row().c_str(), taskRows);
    std::fflush(stdout);
    g_run.last = sample;
}

void MarkBaseline()
{
    g_run.baseline = g_run.last;
    g_run.haveBaseline = true;
}

bool SceneShown()
{
    KalmirController* c = Controller();
    return c->GetScene() && c->GetMainScenePanel() && c->GetMainScenePanel()->isVisible();
}

void PaintFrame()
{
    if (CScenePanel* view = Controller()->GetMainScenePanel())
        view->repaint();
    QCoreApplication::processEvents();
}

void Frames()
{
    KalmirController* c = Controller();
    c->GetKalmirData()->SetPlay(true);
    for (unsigned f = 1; f <= g_run.options.frames; ++f)
    {
        QMetaObject::invokeMethod(c, "OnAnimationTimeout", Qt::DirectConnection);
        PaintFrame();
        if (f % 500 == 0 || f == g_run.options.frames)
        {
            Sample("frames", f);
            if (f == 1000 || (!g_run.haveBaseline && f == g_run.options.frames))
                MarkBaseline();
        }
    }
    c->GetKalmirData()->SetPlay(false);
}

// The effect file is rewritten with a later time, as an editor saves it, then
// applied as a user does after every edit.
void Reloads()
{
    QFile effect(g_run.files.effect);
    if (!effect.open(QIODevice::ReadOnly))
    {
        ++g_run.failures;
        return;
    }
    const QByteArray text = effect.readAll();
    effect.close();
    const QDateTime start = QDateTime::currentDateTime();
    for (unsigned r = 1; r <= g_run.options.reloads; ++r)
    {
        if (!effect.open(QIODevice::WriteOnly | QIODevice::Truncate) || effect.write(text) != text.size())
            ++g_run.failures;
        effect.close();
        if (effect.open(QIODevice::ReadWrite))
        {
            effect.setFileTime(start.addSecs(r), QFileDevice::FileModificationTime);
            effect.close();
        }
        QMetaObject::invokeMethod(Controller(), "OnApplyShaders", Qt::DirectConnection);
        PaintFrame();
        if (r % 10 == 0)
            Sample("reloads", r);
    }
}

// The view's renderer made anew, as a change of the rendering API type does.
void Rebuilds()
{
    for (unsigned r = 1; r <= g_run.options.rebuilds; ++r)
    {
        if (CScenePanel* view = Controller()->GetMainScenePanel())
            view->OnUpdate(CScenePanel::eRecreateRenderer);
        PaintFrame();
        if (r % 10 == 0)
            Sample("rebuilds", r);
    }
}

void Reopens()
{
    KalmirController* c = Controller();
    for (unsigned r = 1; r <= g_run.options.reopens; ++r)
    {
        QMetaObject::invokeMethod(c, "OnCloseKIV", Qt::DirectConnection);
        Settle();
        QMetaObject::invokeMethod(c, "OnOpenFile", Qt::DirectConnection, Q_ARG(QString, g_run.files.scene));
        if (!WaitFor(SceneShown))
        {
            std::fprintf(stderr, "soak: the scene did not open again (round %u)\n", r);
            ++g_run.failures;
            return;
        }
        PaintFrame();
        if (r % 10 == 0)
            Sample("reopens", r);
    }
}

const CTexture* SoakTexture()
{
    std::shared_ptr<CTextureManager> textures = Controller()->GetTextureManager();
    if (!textures)
        return nullptr;
    for (const auto& texture : textures->GetTextures())
        if (std::strstr(texture->GetFilename().c_str(), "kalmir_basemap") != nullptr)
            return texture.get();
    return nullptr;
}

void Viewers()
{
    KalmirController* c = Controller();
    for (unsigned v = 1; v <= g_run.options.viewers; ++v)
    {
        const CTexture* texture = SoakTexture();
        if (!texture)
        {
            std::fprintf(stderr, "soak: the effect's texture is not loaded\n");
            ++g_run.failures;
            return;
        }
        c->OpenInTextureViewer(texture);
        TextureViewerDialog* viewer = c->TextureViewer(QString::fromUtf8(texture->GetFilename().c_str()));
        if (!viewer || !WaitFor([viewer] { return viewer->isVisible(); }))
        {
            std::fprintf(stderr, "soak: no texture viewer came up (round %u)\n", v);
            ++g_run.failures;
            return;
        }
        viewer->repaint();
        viewer->close();
        Settle();
        PaintFrame();
        if (v % 10 == 0)
            Sample("viewers", v);
    }
}

// Questions the program asks (save changes on close) are answered as a user who
// keeps nothing would: Discard, else the box is closed.
void AnswerBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets())
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        ++g_run.boxes;
        if (QAbstractButton* discard = box->button(QMessageBox::Discard))
            discard->click();
        else
        {
            std::fprintf(stderr, "soak: a box said: %s %s\n", qPrintable(box->text()),
                         qPrintable(box->informativeText()));
            box->reject();
        }
    }
}

int Growth(int end, int start)
{
    return end - start;
}

void Report()
{
    const SSoakSample& a = g_run.baseline;
    const SSoakSample& b = g_run.last;
    const long long memory = (long long)b.residentTrimmedKB - (long long)a.residentTrimmedKB;
    std::printf(
        "growth since frame 1000: resident %+lld KB (as held %+lld KB), descriptors %+d, textures %+d, "
        "buffers %+d, programs %+d, shaders %+d, framebuffers %+d, renderbuffers %+d; boxes answered %d\n",
        memory, (long long)b.residentKB - (long long)a.residentKB, Growth(b.descriptors, a.descriptors),
        Growth(b.textures, a.textures), Growth(b.buffers, a.buffers), Growth(b.programs, a.programs),
        Growth(b.shaders, a.shaders), Growth(b.framebuffers, a.framebuffers),
        Growth(b.renderbuffers, a.renderbuffers), g_run.boxes);
    const bool objectsKept = b.descriptors == a.descriptors && b.textures == a.textures &&
                             b.buffers == a.buffers && b.programs == a.programs && b.shaders == a.shaders &&
                             b.framebuffers == a.framebuffers && b.renderbuffers == a.renderbuffers;
    if (memory > 1024 || !objectsKept || g_run.failures != 0)
    {
        std::printf("soak: FAILED (%d steps failed)\n", g_run.failures);
        g_run.failures = std::max(g_run.failures, 1);
    }
    else
        std::printf("soak: passed\n");
}

void Script(QApplication& app)
{
    QTimer* answerer = new QTimer(&app);
    QObject::connect(answerer, &QTimer::timeout, &app, AnswerBoxes);
    answerer->start(20);

    if (!WaitFor(SceneShown))
    {
        std::fprintf(stderr, "soak: the scene did not open\n");
        g_run.failures = 1;
        app.exit(1);
        return;
    }
    PaintFrame();
    std::printf("phase,step,%s,task_rows\n", SSoakSample::Header().c_str());
    Sample("start", 0);
    Frames();
    Reloads();
    Rebuilds();
    Reopens();
    Viewers();
    Sample("end", 0);
    Report();
    // For a heap profiler: end here, so that what the session holds shows as
    // never freed.
    if (qEnvironmentVariableIsSet("MOX_SOAK_EXIT_AT_END"))
        std::_Exit(g_run.failures == 0 ? 0 : 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    app.exit(g_run.failures == 0 ? 0 : 1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!ParseOptions(argc, argv, &g_run.options))
        return 2;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    // The program keeps its settings under HOME: a folder of the run's own.
    const QByteArray home = folder.filePath(QStringLiteral("home")).toUtf8();
    QDir().mkpath(QString::fromUtf8(home));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    if (!WriteSoakFiles(folder.path(), 120, &g_run.files))
        return 2;

    QByteArray scene = g_run.files.scene.toUtf8();
    char* programArgs[] = {argv[0], scene.data(), nullptr};
    int programArgc = 2;
    QApplication app(programArgc, programArgs);
    KalmirPrepareApplication(app);
    QTimer::singleShot(0, &app, [&app] { Script(app); });
    const int result = KalmirRun(app);
    return result != 0 ? result : (g_run.failures == 0 ? 0 : 1);
}
