// A run of the application's start and exit without a window: builds the
// controller singleton from the process's arguments, applies the changes named
// in MOX_PROBE_SET ("name=value;..."), prints the settings as "name=value"
// lines and returns, so the singleton's destruction at exit writes them back.

#include "AppTestSupport.h"
#include "app/KalmirController.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace
{
// Joins the four components with commas in x, y, z, w order, the same layout Floats reads, so a
// printed geometry has the form that "sceneGeom" and "editorGeom" take in MOX_PROBE_SET.
QString Vec(const MOXTVec4& v)
{
    return QStringLiteral("%1,%2,%3,%4").arg(double(v.x)).arg(double(v.y)).arg(double(v.z)).arg(double(v.w));
}

// Reads comma-separated numbers into a list of at least four, so the setters below can index f[0]
// to f[3] without checking the size. A part that is not a number becomes 0, and parts beyond those
// a setter uses are ignored.
QList<float> Floats(const QString& text)
{
    QList<float> out;
    for (const QString& part : text.split(','))
        out.append(part.toFloat());
    // Pads short input with zeros: "0.2,0.4" becomes 0.2, 0.4, 0, 0, and an empty text, which
    // splits into one empty part, becomes four zeros.
    while (out.size() < 4)
        out.append(0.0f);
    return out;
}

// Only the exact text "1" means on; "true", "01" and an empty value all mean off.
bool On(const QString& v)
{
    return v == QLatin1String("1");
}

// Applies one change by looking its name up in a table of setters, each of which parses the text
// into the type its setting takes. The lambdas hold d by reference, which is sound because the
// table lives no longer than this call.
void Apply(CKalmirData& d, const QString& name, const QString& v)
{
    using Setter = std::function<void(const QString&)>;
    // The names are matched exactly, including case. Grid colours are read as hexadecimal, so "ff"
    // is 255, while "interval" is decimal.
    const std::map<QString, Setter> setters = {
        {"depth", [&](const QString& x) { d.SetDepthTest(On(x)); }},
        {"cullFront", [&](const QString& x) { d.SetCullFront(On(x)); }},
        {"cullBack", [&](const QString& x) { d.SetCullBack(On(x)); }},
        {"aa", [&](const QString& x) { d.SetAntialiasing(On(x)); }},
        {"lighting", [&](const QString& x) { d.SetDefaultLighting(On(x)); }},
        {"interval", [&](const QString& x) { d.SetAnimationInterval(x.toUInt()); }},
        {"rotateSel", [&](const QString& x) { d.SetRotateAroundSelected(On(x)); }},
        {"invert", [&](const QString& x) { d.SetInvertMouse(On(x)); }},
        {"sensitivity", [&](const QString& x) { d.SetMouseSensitivity(x.toDouble()); }},
        {"texTool", [&](const QString& x) { d.SetPathTexToolGUI(x.toStdString()); }},
        {"exporter", [&](const QString& x) { d.SetPathCollada2KIV(x.toStdString()); }},
        {"api", [&](const QString& x) { d.SetApiName(x.toStdString()); }},
        {"viewMode", [&](const QString& x) { d.SetViewMode(static_cast<EViewMode>(x.toInt())); }},
        {"drawLC", [&](const QString& x) { d.SetDrawLightsAndCameras(On(x)); }},
        {"overrideFps", [&](const QString& x) { d.OverideKivFPS(On(x)); }},
        {"grid", [&](const QString& x) { d.SetShowGrid(On(x)); }},
        {"axis", [&](const QString& x) { d.SetShowAxisHelper(On(x)); }},
        {"gridA", [&](const QString& x) { d.SetGridColourA(x.toUInt(nullptr, 16)); }},
        {"gridB", [&](const QString& x) { d.SetGridColourB(x.toUInt(nullptr, 16)); }},
        {"ambient", [&](const QString& x) { auto f = Floats(x); d.SetDefaultAmbient({f[0], f[1], f[2]}); }},
        {"diffuse", [&](const QString& x) { auto f = Floats(x); d.SetDefaultDiffuse({f[0], f[1], f[2]}); }},
        {"specular", [&](const QString& x) { auto f = Floats(x); d.SetDefaultSpecular({f[0], f[1], f[2]}); }},
        {"shininess", [&](const QString& x) { d.SetDefaultShininess(x.toFloat()); }},
        {"window", [&](const QString& x) { d.SetMainWindowState(x.toInt()); }},
        {"sceneGeom",
         [&](const QString& x) { auto f = Floats(x); d.SetFloatingSceneGeometry({f[0], f[1], f[2], f[3]}); }},
        {"editorGeom",
         [&](const QString& x) { auto f = Floats(x); d.SetFloatingEditorGeometry({f[0], f[1], f[2], f[3]}); }},
        {"kiv", [&](const QString& x) { d.SetKivFilename(x.toStdString(), std::string()); }},
    };
    auto it = setters.find(name);
    // A misspelt name ends the run with status 2, so it cannot pass for a change that had no
    // effect.
    if (it == setters.end())
    {
        std::fprintf(stderr, "unknown setting %s\n", qPrintable(name));
        std::exit(2);
    }
    it->second(v);
}

void Print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}
} // namespace

int main(int argc, char** argv)
{
    {
        // Created before the first GetController call, since the controller is built from the
        // process's arguments. The enclosing block destroys it before main returns.
        QCoreApplication app(argc, argv);
        KalmirController* controller = KalmirController::GetController();
        std::shared_ptr<CKalmirData> d = controller->GetKalmirData();
        // Changes are applied in the order written. An unset variable or a trailing ';' yields no
        // change, because empty parts are skipped.
        for (const QString& change : qEnvironmentVariable("MOX_PROBE_SET").split(';', Qt::SkipEmptyParts))
        {
            // Splits at the first '=', so a value may contain more: "texTool=/opt/a=b" gives the
            // value "/opt/a=b". Without any '=', eq is -1 and both name and value are the whole
            // text, so "grid" alone turns the grid off.
            const int eq = change.indexOf('=');
            Apply(*d, change.left(eq), change.mid(eq + 1));
        }

        // Asks for the controller a second time, after the changes, to show that the same object
        // is returned.
        Print("singleton", KalmirController::GetController() == controller ? "same" : "differs");
        Print("screenshot", controller->GetScreenshot() ? "1" : "0");
        Print("screenshotFile", controller->GetScreenshotFileName());
        for (const auto& field : SettingsFields(*d))
            Print(field.first.c_str(), QString::fromStdString(field.second));
        Print("sceneGeom", Vec(d->FloatingSceneGeometry()));
        Print("editorGeom", Vec(d->FloatingEditorGeometry()));
        // Pushes the lines out before the exit work starts, so they reach a piped reader even if
        // that work fails.
        std::fflush(stdout);
    }
    // The controller outlives the application object and writes the settings at exit.
    return 0;
}
