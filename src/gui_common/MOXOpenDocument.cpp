#include "gui_common/MOXOpenDocument.h"

#include "gui_common/MOXBundlePath.h"
#include "gui_common/MOXProgramFailure.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QSocketNotifier>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
// The desktop's "open with the default application" command.
const char c_documentOpener[] = "xdg-open";

// What of the opener's output a failure shows: its last words, as an opener
// says why it failed last, within a box of bounded size.
constexpr int c_keptOutputBytes = 4096;
constexpr int c_shownLines = 10;
constexpr int c_shownLineChars = 200;

// Starting is the kernel's exec, which ends before any of the opener's own
// code runs; the bound only keeps a stuck exec from holding the window.
constexpr int c_startBoundMs = 10000;

QString NotStartedText(const QString& path)
{
    return MOXNotStartedSentence(c_documentOpener) + "\nPlease open the file another way: " + path + "\n";
}

// The opener's last lines, each cut to a shown length; "…" marks what was left out.
QString LastWords(const QByteArray& tail, bool cutAtFront)
{
    // With its size: Qt 5 reads a QByteArray only up to its first NUL byte.
    QString text = QString::fromLocal8Bit(tail.constData(), tail.size());
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control && c != '\n' && c != '\t')
            c = ' ';
    QStringList lines = text.split('\n');
    // The first line of a tail cut at its front is a part of a line.
    if (cutAtFront && lines.size() > 1)
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    bool more = cutAtFront;
    if (lines.size() > c_shownLines)
    {
        lines = lines.mid(lines.size() - c_shownLines);
        more = true;
    }
    for (QString& line : lines)
        if (line.size() > c_shownLineChars)
            line = line.left(c_shownLineChars) + QChar(0x2026);
    if (more && !lines.isEmpty())
        lines.prepend(QString(QChar(0x2026)));
    return lines.join('\n');
}

/**
 * The read end of the pipe that the opener and whatever it starts write their
 * output to. It is read as output comes, keeping only the last few kilobytes,
 * until every writer has closed it, also after the opener itself has ended: a
 * viewer the opener started inherits the pipe, and must not meet a closed pipe
 * while this program runs.
 */
class OutputDrain : public QObject
{
public:
    /** The last bytes read, and whether more came before them. */
    struct STail
    {
        QByteArray bytes;
        bool cut = false;
    };

    OutputDrain(QObject* owner, int fd)
        : QObject(owner), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this),
          m_tail(std::make_shared<STail>())
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { ReadAvailable(); });
    }
    ~OutputDrain() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    /**
     * Reads what is in the pipe now, without waiting; at most a few pipe
     * loads, so a writer faster than the reads cannot hold the caller.
     */
    void ReadAvailable()
    {
        char chunk[65536];
        for (int loads = 0; m_fd >= 0 && loads < 16; ++loads)
        {
            const ssize_t n = ::read(m_fd, chunk, sizeof(chunk));
            if (n > 0)
            {
                QByteArray& bytes = m_tail->bytes;
                bytes.append(chunk, static_cast<int>(n));
                if (bytes.size() > c_keptOutputBytes)
                {
                    bytes.remove(0, bytes.size() - c_keptOutputBytes);
                    m_tail->cut = true;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // End of file (every writer is gone) or a failed read: nothing more will come.
            m_notifier.setEnabled(false);
            ::close(m_fd);
            m_fd = -1;
            deleteLater();
        }
    }

    /** Kept by the opener's run too: the drain may see its end of file first, and go. */
    std::shared_ptr<const STail> Tail() const { return m_tail; }

private:
    int m_fd;
    QSocketNotifier m_notifier;
    std::shared_ptr<STail> m_tail;
};

// Owns the drains still reading.
QObject* OpenDrains()
{
    static QObject* const owner = new QObject;
    return owner;
}

/**
 * One run of the opener. It lives until the opener ends, then goes: a running
 * opener is never waited for and never stopped, not even when the program
 * ends (a QProcess destroyed while its program runs would kill it and wait).
 * Its standard output and error go to `outputFd`, the write end of a drain's
 * pipe (-1 for none). An opener that ends in failure is said in a box over the
 * parent, if that is still there, with the last words the drain kept.
 */
class OpenerRun : public QProcess
{
public:
    OpenerRun(QObject* owner, QWidget* parent, const QString& path, int outputFd, OutputDrain* drain)
        : QProcess(owner), m_parent(parent), m_path(path), m_outputFd(outputFd), m_drain(drain),
          m_tail(drain ? drain->Tail() : nullptr)
    {
        long maxFd = ::sysconf(_SC_OPEN_MAX);
        m_maxFd = maxFd < 0 || maxFd > 65536 ? 65536 : static_cast<int>(maxFd);
        // QProcess's own pipes would close when the opener ends, under a viewer it started.
        setStandardInputFile(QProcess::nullDevice());
        setStandardOutputFile(QProcess::nullDevice());
        setStandardErrorFile(QProcess::nullDevice());
        connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &OpenerRun::Ended);
        connect(this, &QProcess::errorOccurred, this,
                [this](QProcess::ProcessError error)
                {
                    // A start that failed within the bound was said by the caller.
                    if (error == QProcess::FailedToStart && m_startReported)
                    {
                        MOXShowProgramFailure(MOXProgramFailureBox(m_parent, "Document Opener Not Started",
                                                                   NotStartedText(m_path)));
                        deleteLater();
                    }
                });
    }

    /** From now on a failed start is said here, not by the caller. */
    void ReportStartFromNowOn() { m_startReported = true; }

protected:
    // Between fork and exec: only calls that are safe there.
    void setupChildProcess() override
    {
        // Its own session: a signal to the program's terminal or group is not the opener's.
        ::setsid();
        if (m_outputFd >= 0)
        {
            ::dup2(m_outputFd, STDOUT_FILENO);
            ::dup2(m_outputFd, STDERR_FILENO);
        }
        // The opener inherits no descriptor but standard input, output and
        // error (a pipe of the program held open by a long-lived viewer would
        // never end). Close-on-exec keeps QProcess's own report of a failed exec.
#ifdef SYS_close_range
        if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
            for (int fd = 3; fd < m_maxFd; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        // The output pipe closes when this program ends: a viewer the opener
        // started and left running then gets an error from a write, not its end.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }

private:
    void Ended(int exitCode, QProcess::ExitStatus status)
    {
        deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0)
            return;
        QString text = MOXEndedSentence(c_documentOpener, exitCode, status);
        // What the opener wrote is in the pipe by now: it wrote before it ended.
        if (m_drain)
            m_drain->ReadAvailable();
        const QString words = m_tail ? LastWords(m_tail->bytes, m_tail->cut) : QString();
        if (!words.isEmpty())
            text += "\nIt said:\n" + words;
        text += "\nPlease open the file another way: " + m_path + "\n";
        MOXShowProgramFailure(MOXProgramFailureBox(m_parent, "Document Opener Failed", text));
    }

    QPointer<QWidget> m_parent;
    QString m_path;
    int m_outputFd;
    QPointer<OutputDrain> m_drain;
    std::shared_ptr<const OutputDrain::STail> m_tail;
    bool m_startReported = false;
    int m_maxFd = 65536;
};

// Owns the runs still going, so that nothing ever destroys one while its opener runs.
QObject* RunningOpeners()
{
    static QObject* const owner = new QObject;
    return owner;
}

// Starts the opener on `argument`; false when it could not be started. Its end is watched.
bool StartOpener(QWidget* parent, const QString& argument, const QString& path)
{
    // Looked up here: a bare name that PATH lacks would otherwise be run from the current folder.
    const QString program = QStandardPaths::findExecutable(c_documentOpener);
    if (program.isEmpty())
        return false;
    // Without a pipe (no descriptor left) the opener still runs, only its words are not kept.
    int output[2] = {-1, -1};
    OutputDrain* drain = nullptr;
    if (::pipe2(output, O_CLOEXEC) == 0)
        drain = new OutputDrain(OpenDrains(), output[0]);
    auto* run = new OpenerRun(RunningOpeners(), parent, path, output[1], drain);
    run->start(program, {argument}, QIODevice::ReadOnly);
    const bool started = run->waitForStarted(c_startBoundMs) || run->state() != QProcess::NotRunning;
    // The opener holds the write end now; with no writer left the drain reads its end of file.
    if (output[1] >= 0)
        ::close(output[1]);
    if (!started)
    {
        delete run;
        delete drain;
        return false;
    }
    run->ReportStartFromNowOn();
    return true;
}
} // namespace

void OpenDocsRunnablePath(QString& out)
{
    out = MOXApplicationBundlePath();
}

MOXOpenDocument::MOXOpenDocument(QWidget* parent, MOXPreferences& prefs, const std::string& fileName,
                                 const std::string& folder, const std::string& key)
    : m_parent(parent), m_prefs(prefs)
{
    const std::string keyPath = "OpenDocs/" + key;
    std::string remembered;
    m_prefs.getValue(keyPath, &remembered, std::string());

    QString bundle;
    OpenDocsRunnablePath(bundle);
    const QString qFolder = QString::fromStdString(folder);
    std::vector<std::string> places;
    if (!remembered.empty())
        places.push_back(remembered);
    if (!bundle.isEmpty())
        places.push_back((bundle + "/Contents/Resources/" + QString::fromStdString(fileName)).toStdString());
    places.push_back(QDir(qFolder).filePath(QString::fromStdString(fileName)).toStdString());
    for (const std::string& place : places)
    {
        if (openDocs(place))
            return;
        // The file is there: asking the user for it would not help, and the
        // next place would fail the same way.
        if (m_openerFailed)
        {
            ReportOpenerFailure(place);
            return;
        }
    }

    QMessageBox box(QMessageBox::Warning, "Documentation File Not Found",
                    "Please locate the file: " + QString::fromStdString(fileName) + "\n",
                    QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    while (box.exec() == QMessageBox::Ok)
    {
        const QString chosen =
            QFileDialog::getOpenFileName(m_parent, "Open Source File", qFolder,
                                         "HTML document (*.html);;Portable Document Format (*.pdf)");
        if (chosen.isEmpty())
            break;
        const std::string absolute = QFileInfo(chosen).absoluteFilePath().toStdString();
        if (openDocs(absolute))
        {
            m_prefs.setValue(keyPath, absolute);
            m_prefs.save(false);
            break;
        }
        if (m_openerFailed)
        {
            ReportOpenerFailure(absolute);
            break;
        }
        box.setWindowTitle("File Open Failed");
    }
}

bool MOXOpenDocument::openDocs(const std::string& path)
{
    m_openerFailed = false;
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path)))
        return false;
    // A path starting with '-' would read as an option of the opener.
    std::string argument = path;
    if (argument[0] == '-')
        argument = "./" + argument;
    m_openerFailed = !StartOpener(m_parent, QString::fromStdString(argument), QString::fromStdString(path));
    return !m_openerFailed;
}

int MOXOpenDocument::runningOpeners()
{
    return RunningOpeners()->children().size();
}

void MOXOpenDocument::ReportOpenerFailure(const std::string& path)
{
    // Guarded: a parent destroyed while the box runs takes the box with it.
    QPointer<QMessageBox> box = MOXProgramFailureBox(m_parent, "Document Opener Not Started",
                                                     NotStartedText(QString::fromStdString(path)));
    box->exec();
    delete box.data();
}

bool MOXOpenDocument::tryOpen(std::string& found, const std::string& folder, const std::string& nameFilter)
{
    const QStringList entries = QDir(QString::fromStdString(folder))
                                    .entryList({QString::fromStdString(nameFilter)},
                                               QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    if (entries.isEmpty())
        return false;
    found = entries.first().toStdString();
    return true;
}
